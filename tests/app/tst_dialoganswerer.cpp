// The tests' answerer of boxes and file dialogs, itself: it answers what asks (a message box by its button's label,
// a file dialog by the name typed into it) and leaves a progress dialog, Qt's or the program's, to run and to close
// by itself, also when a box shown above it has been answered and the progress dialog is the modal one again. An
// answerer that closed the progress dialog cut off the work behind it, on a busy machine, where the dialog shows.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/progressdialog.h"
#include "support/dialoganswerer.h"
#include "support/testwait.h"

class TestDialogAnswerer : public QObject
{
    Q_OBJECT
private slots:
    void progressDialogLeftAlone_data()
    {
        QTest::addColumn<QString>("progress"); // whose progress dialog
        QTest::addColumn<QString>("answer");   // the box's answer: a label, or one the box has not
        QTest::addColumn<QString>("chosen");   // the label of the box's button that closed it, if one did
        for (const char *progress : {"Qt", "program"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 是").arg(QLatin1String(progress))))
                << QString::fromLatin1(progress) << QStringLiteral("是") << QStringLiteral("是");
            QTest::newRow(qPrintable(QStringLiteral("%1, 否").arg(QLatin1String(progress))))
                << QString::fromLatin1(progress) << QStringLiteral("否") << QStringLiteral("否");
            // No such button: the box is rejected, no button clicked.
            QTest::newRow(qPrintable(QStringLiteral("%1, no such button").arg(QLatin1String(progress))))
                << QString::fromLatin1(progress) << QStringLiteral("确定") << QString();
        }
    }
    // A long task's progress dialog, modal, and a question asked above it while it runs.
    void progressDialogLeftAlone()
    {
        QFETCH(QString, progress);
        QFETCH(QString, answer);
        QFETCH(QString, chosen);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QDialog> dialog;
        if (progress == QLatin1String("Qt")) {
            auto *qtProgress = new QProgressDialog(QStringLiteral("正在导入……"), QString(), 0, 100, &window);
            qtProgress->setWindowModality(Qt::ApplicationModal);
            qtProgress->setMinimumDuration(0);
            qtProgress->setAutoClose(false);
            qtProgress->setValue(10);
            dialog.reset(qtProgress);
        } else {
            auto *ownProgress = new ProgressDialog(&window);
            ownProgress->setPromptText(QStringLiteral("正在导入……"));
            ownProgress->setProgress(10);
            dialog.reset(ownProgress);
        }
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(QApplication::activeModalWidget(), dialog.get());

        DialogAnswerer answerer({answer});
        // Alone on the screen, it is left to run.
        const int first = answerer.looks();
        WAIT_VERIFY(answerer.looks() >= first + 3);
        QVERIFY(dialog->isVisible());
        QVERIFY(answerer.texts.isEmpty());

        // A question above it: answered.
        QString clicked;
        bool asked = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("是否继续导入？"),
                            QMessageBox::NoButton, dialog.get());
            box.setInformativeText(QStringLiteral("已导入 10%"));
            box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
            box.setEscapeButton(box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
            box.exec();
            clicked = box.clickedButton() ? box.clickedButton()->text() : QString();
            asked = true;
        });
        WAIT_VERIFY(asked);
        QCOMPARE(clicked, chosen);
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("是否继续导入？")});
        QCOMPARE(answerer.details, QStringList{QStringLiteral("已导入 10%")});

        // The progress dialog is the modal one again, and left to run while the answerer keeps looking.
        const int after = answerer.looks();
        WAIT_VERIFY(answerer.looks() >= after + 3);
        QCOMPARE(QApplication::activeModalWidget(), dialog.get());
        QVERIFY2(dialog->isVisible(), "the answerer closed the progress dialog");
        QCOMPARE(dialog->result(), 0);
        QCOMPARE(answerer.texts.size(), 1);
    }

    void fileDialogAnswered_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("answer"); // the file name typed; empty: cancelled
        QTest::newRow("save, a name typed") << true << QStringLiteral("报告.docx");
        QTest::newRow("save, cancelled") << true << QString();
        QTest::newRow("open, a name typed") << false << QStringLiteral("ZK1.qsi");
        QTest::newRow("open, cancelled") << false << QString();
    }
    void fileDialogAnswered()
    {
        QFETCH(bool, save);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        QFile existing(dir.filePath(QStringLiteral("ZK1.qsi")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const QString typed = answer.isEmpty() ? QString() : dir.filePath(answer);
        DialogAnswerer answerer({typed});
        const QString filter = save ? QStringLiteral("Word 文档 (*.docx);;所有文件 (*)")
                                    : QStringLiteral("数据文件 (*.qsi);;所有文件 (*)");
        const QString proposed = dir.filePath(save ? QStringLiteral("ZK1.docx") : QStringLiteral("ZK1.qsi"));
        QString got = QStringLiteral("<not asked>");
        QTimer::singleShot(0, [&] {
            got = save ? QFileDialog::getSaveFileName(nullptr, QStringLiteral("导出Word"), proposed, filter)
                       : QFileDialog::getOpenFileName(nullptr, QStringLiteral("打开数据文件"), proposed, filter);
        });
        WAIT_VERIFY(got != QStringLiteral("<not asked>"));
        QCOMPARE(got, typed);
        QCOMPARE(answerer.texts, QStringList{save ? QStringLiteral("导出Word") : QStringLiteral("打开数据文件")});
        QCOMPARE(answerer.proposed, QStringList{proposed});
        QCOMPARE(answerer.filters, QStringList{filter});
        QCOMPARE(answerer.details, QStringList{QString()});
    }

    // Any other dialog is closed, its title kept; answers go in order, one a dialog.
    void otherDialogsClosedInTurn()
    {
        DialogAnswerer answerer({QStringLiteral("确定")});
        int boxResult = -1;
        int dialogResult = -1;
        QTimer::singleShot(0, [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("导入完成"),
                            QMessageBox::NoButton);
            QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box.exec();
            boxResult = box.clickedButton() == ok ? 1 : 0;
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("孔径设置"));
            dialog.setModal(true);
            dialogResult = dialog.exec();
        });
        WAIT_VERIFY(dialogResult != -1);
        QCOMPARE(boxResult, 1);
        QCOMPARE(dialogResult, int(QDialog::Rejected));
        QCOMPARE(answerer.texts, (QStringList{QStringLiteral("导入完成"), QStringLiteral("孔径设置")}));
    }
};

QTEST_MAIN(TestDialogAnswerer)
#include "tst_dialoganswerer.moc"
