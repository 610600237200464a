#include "mainwindow/projectfilecommands.h"

#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "mainwindow/holefileadder.h"
#include "numeric/miscutils_numeric.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedPointer>
#include <QThread>
#include <QStandardPaths>
#include <QWindow>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The remembered folder when it still exists, else the fallback folder (remembered at once).
QString startFolder(const QString &remembered, void (*remember)(const QString &))
{
    return StartFolder::resolve(remembered, remember);
}

// While an add runs, the window's input is dropped rather than held back: held back, a click would act after
// the add on a file list that the new file has re-sorted. The add's own questions (modal boxes) take input as
// usual, and so does the progress while it offers to cancel a wait. A close of the window is remembered and done
// once the add has ended.
class AddInputGuard : public QObject
{
public:
    AddInputGuard(QWidget *window, QProgressDialog *progress) : m_window(window), m_progress(progress)
    {
        qApp->installEventFilter(this);
    }
    ~AddInputGuard() override
    {
        // Input still queued by the add's last steps reaches the filter, not the re-sorted list.
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
    }
    bool closeAsked() const { return m_closeAsked; }
    // The step text, with the note that the program closes afterwards once a close was asked for.
    QString stepText(const QString &text) const
    {
        return m_closeAsked
                   ? text + QLatin1Char('\n') + QCoreApplication::translate("MainWindow", "加入完成后将关闭程序。")
                   : text;
    }
    // Whether the progress takes input (its cancel button while the add waits for another program).
    void setProgressTakesInput(bool on) { m_progressTakesInput = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (watched == m_window && event->spontaneous()) {
                m_closeAsked = true;
                event->ignore();
                if (m_progress)
                    m_progress->setLabelText(stepText(m_progress->labelText()));
                return true;
            }
            if (watched == m_progress) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return !takesInput(watched);
        default:
            return false;
        }
    }

private:
    bool takesInput(QObject *watched) const
    {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && belongsTo(watched, modal))
            return true;
        return m_progressTakesInput && m_progress && belongsTo(watched, m_progress);
    }
    // Input from the window system reaches the top-level widget's QWindow first (it has no QObject parent), then the
    // widget under the pointer or with the focus.
    static bool belongsTo(QObject *watched, QWidget *top)
    {
        if (watched->isWindowType())
            return watched == static_cast<QObject *>(top->windowHandle());
        for (QObject *o = watched; o; o = o->parent())
            if (o == top)
                return true;
        return false;
    }

    QPointer<QWidget> m_window;
    QPointer<QProgressDialog> m_progress;
    bool m_closeAsked = false;
    bool m_progressTakesInput = false;
};

} // namespace

QString ProjectFileCommands::desktopFolder()
{
    return StartFolder::fallbackFolder();
}

QString ProjectFileCommands::databaseFilter()
{
    return QStringLiteral("%1 (*%2)").arg(tr("成像数据库文件"), QStringLiteral(".db"));
}

QString ProjectFileCommands::dataFileFilter()
{
    return QStringLiteral("%1 (*%2)").arg(tr("成像仪数据文件"), QStringLiteral(".qsi"));
}

QString ProjectFileCommands::chooseNewProject(QWidget *parent)
{
    const QString proposed = desktopFolder() + QLatin1Char('/') + tr("新建数据库");
    // A name typed without a suffix takes ".db", or 打开数据库 (which lists *.db) would never show the project;
    // the dialog adds it before it asks about an existing file, so that question names the file replaced.
    QFileDialog dialog(parent, tr("新建数据库"), proposed, databaseFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("db"));
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().first()
                             : QString();
    qDebug("新建数据库文件 ... %s", path.toUtf8().constData());
    if (path.isEmpty()) {
        qDebug("文件路径不存在，直接返回");
        return QString();
    }
    SystemConfig::setLastDbOpenFilePath(QFileInfo(path).absolutePath());
    return path;
}

bool ProjectFileCommands::clearNewProjectPath(QWidget *parent, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    qDebug("文件存在，删除文件 ... %s", qUtf8Printable(path));
    QFile file(path);
    if (file.remove())
        return true;
    // A file left in place would be opened as the new project: said, and nothing opened.
    qWarning("clearNewProjectPath: 无法删除 ... %s, %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    QMessageBox::warning(parent, tr("警告"),
                         tr("无法替换文件 %1（%2），未新建数据库。").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
}

QString ProjectFileCommands::chooseExistingProject(QWidget *parent)
{
    const QString folder = startFolder(SystemConfig::getLastDbOpenFilePath(), &SystemConfig::setLastDbOpenFilePath);
    const QString path = QFileDialog::getOpenFileName(parent, tr("打开文件"), folder, databaseFilter());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    SystemConfig::setLastDbOpenFilePath(QFileInfo(path).absolutePath());
    return path;
}

QStringList ProjectFileCommands::chooseDataFiles(QWidget *parent)
{
    const QString folder = startFolder(SystemConfig::getLastQsiOpenFilePath(), &SystemConfig::setLastQsiOpenFilePath);
    const QStringList files = QFileDialog::getOpenFileNames(parent, tr("添加文件"), folder, dataFileFilter());
    if (!files.isEmpty())
        SystemConfig::setLastQsiOpenFilePath(QFileInfo(files.first()).absolutePath());
    return files;
}

QString ProjectFileCommands::rebaseQuestion(double depth, const QString &path, double rebasedDepth)
{
    // The rebase takes the first row's encoder count to 0, so the whole recording moves by its first row's
    // distance from the header's start depth.
    return tr("检测到文件起测深度为 ") + MiscUtils::depthText(depth) + tr(" 米, 是否需要将文件 ") + tr("\"") + path +
           tr("\"") + tr(" 进行深度归零处理？") + QLatin1Char('\n') +
           tr("选择“是”后，文件从 %1 米（文件头中的起始深度）开始，整段记录随之平移。")
               .arg(MiscUtils::depthText(rebasedDepth));
}

QString ProjectFileCommands::mirrorQuestion(const QString &path)
{
    return tr("检测到文件为回退模式，是否需要镜像文件 ") + path + tr("？");
}

int ProjectFileCommands::addDataFiles(QWidget *parent, DataBaseOperation *db, const QStringList &files)
{
    if (!db || files.isEmpty())
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    HoleFileAdder::Prompts prompts;
    prompts.askRebase = [](double depth, const QString &path) {
        QMessageBox box(QMessageBox::Question, tr("提示"),
                        rebaseQuestion(depth, path, HoleFileAdder::surveyStartDepth(path, 0.0)));
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        return box.clickedButton() == yes;
    };
    prompts.askMirror = [parent](const QString &path) {
        QMessageBox box(QMessageBox::Question, tr("提示"), mirrorQuestion(path), QMessageBox::Ok | QMessageBox::Cancel,
                        parent);
        box.setButtonText(QMessageBox::Ok, tr("是"));
        box.setButtonText(QMessageBox::Cancel, tr("否"));
        return box.exec() == QMessageBox::Ok;
    };
    prompts.warn = [parent](const QString &text) { QMessageBox::warning(parent, tr("警告"), text); };
    // A long survey takes seconds to read and store: that runs on a thread of its own, while the window keeps
    // painting and shows a progress dialog. No user input reaches the window until the add ends. The dialog has a
    // cancel only while the add waits for another program: each file is whole or absent either way.
    QProgressDialog progress(tr("正在加入钻孔数据..."), QString(), 0, 0, parent);
    progress.setWindowTitle(tr("提示"));
    progress.setWindowModality(Qt::NonModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.reset();
    int added = 0;
    bool closeAsked = false;
    HoleFileAdder adder(db);
    {
        AddInputGuard guard(parent ? parent->window() : nullptr, &progress);
        // The step under way, and whether it waits for another program, which the user may cancel.
        QString stepShown;
        bool waiting = false;
        const auto showProgress = [&progress, &guard, &stepShown, &waiting] {
            progress.setLabelText(guard.stepText(
                waiting ? stepShown + QLatin1Char('\n') + tr("工程正被其他程序使用，正在等待 ...") : stepShown));
            progress.show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        prompts.step = [&stepShown, &showProgress](const QString &text) {
            stepShown = text;
            showProgress();
        };
        prompts.waiting = [&progress, &guard, &waiting, &showProgress](bool on) {
            if (on == waiting)
                return;
            waiting = on;
            // The pointer is of use again while the cancel can be clicked.
            QApplication::changeOverrideCursor(on ? Qt::ArrowCursor : Qt::WaitCursor);
            guard.setProgressTakesInput(on);
            if (on)
                progress.setCancelButtonText(tr("取消"));
            else
                progress.setCancelButton(nullptr);
            showProgress();
        };
        // The cancel button, or Esc, while it is shown.
        const QMetaObject::Connection cancelWait =
            QObject::connect(&progress, &QProgressDialog::canceled, [&adder, &waiting] {
                if (waiting)
                    adder.cancel();
            });
        prompts.runLong = [](const std::function<void()> &work) {
            QEventLoop loop;
            QScopedPointer<QThread> thread(QThread::create(work));
            QObject::connect(thread.data(), &QThread::finished, &loop, &QEventLoop::quit);
            thread->start();
            // finished reaches the loop as an event, even when the work ended before the loop started. Input
            // handled meanwhile is dropped by the guard.
            loop.exec();
            thread->wait();
        };
        added = adder.addFiles(files, prompts);
        QObject::disconnect(cancelWait);
        prompts.step = nullptr;
        prompts.waiting = nullptr;
        progress.hide();
        closeAsked = guard.closeAsked();
    }
    QApplication::restoreOverrideCursor();
    if (!adder.failures().isEmpty())
        QMessageBox::warning(parent, tr("警告"),
                             tr("以下文件未能加入数据库，数据库中未留下这些文件的任何数据：\n") +
                                 adder.failures().join(QLatin1Char('\n')));
    if (!adder.cancelled().isEmpty())
        QMessageBox::information(parent, tr("提示"),
                                 tr("加入已取消，以下文件未加入数据库，数据库中未留下这些文件的任何数据：\n") +
                                     adder.cancelled().join(QLatin1Char('\n')));
    if (!adder.sideFilesLeftOut().isEmpty())
        QMessageBox::warning(parent, tr("警告"),
                             tr("以下伽马或深度文件未能读入，它们所属的钻孔已加入数据库，但不含这些文件的数据：\n") +
                                 adder.sideFilesLeftOut().join(QLatin1Char('\n')));
    if (!adder.grdRecordsLeftOut().isEmpty())
        QMessageBox::warning(parent, tr("警告"),
                             tr("以下伽马文件中有记录未读入，它们所属的钻孔已加入数据库，伽马数据中不含这些记录：\n") +
                                 adder.grdRecordsLeftOut().join(QLatin1Char('\n')));
    // The close asked for during the add, with its usual questions.
    if (closeAsked && parent)
        QMetaObject::invokeMethod(parent->window(), "close", Qt::QueuedConnection);
    return added;
}
