// The main window's start-up with a project named on the command line, and its shutdown: the exit
// command, the close event and the save question for the open file's settings.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include "app/dialogkeys.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/siblingfile.h"
#include "trajectory/companionfile.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/rockczinfowidget.h"

// ---------------------------------------------------------------------------------------------------------------
// Start-up with a project on the command line

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show: restoring a minimized window must not open the project again.
    if (!m_blFirstShow)
        return;
    m_blFirstShow = false;
    if (m_strListArguments.size() == 2)
        openStartupFile(m_strListArguments.at(1));
}

QString MainWindow::startupDatabaseFor(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("db"))
        return path;
    if (suffix != QLatin1String("qsi"))
        return QString();
    // Name order: what the file system lists first on the system the projects come from, and the
    // same on every run here.
    const QDir folder = info.absoluteDir();
    const QStringList projects =
        folder.entryList(QStringList{QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    if (projects.isEmpty())
        return QString();
    return folder.absolutePath() + QLatin1Char('/') + projects.first();
}

bool MainWindow::openStartupFile(const QString &path)
{
    // A path that names nothing would open nothing without a word: the user is told which path it was.
    if (!QFileInfo::exists(path)) {
        qDebug("openStartupFile: 文件不存在 ... %s", qUtf8Printable(path));
        QMessageBox::information(
            this, tr("提示"),
            tr("命令行指定的文件不存在：\n%1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
            QMessageBox::Ok);
        return false;
    }
    const QString project = startupDatabaseFor(path);
    if (project.isEmpty())
        return false;
    SystemConfig::setLastDbOpenFilePath(QFileInfo(project).absolutePath());
    const bool opened = openDatabase(project);
    if (opened) {
        actionFileAdd->setEnabled(true);
        actionFileSub->setEnabled(true);
        activeFileRockDescDn->setEnabled(true);
        activeFileRockDescUp->setEnabled(true);
    }
    onShowStatusDBInfoMessage(tr("当前数据库: ") + project);
    setCurrentPage(1);
    return opened;
}

// ---------------------------------------------------------------------------------------------------------------
// Exit and close

void MainWindow::on_actionFileExit_triggered()
{
    // Only the Esc key may have been a slip; the menu entry was chosen on purpose. The slip is asked about before
    // anything else, so that no answer meant for another question (a Return that saves) follows a slip.
    const bool byEscKey = m_blExitByEscKey;
    m_blExitByEscKey = false;
    if (byEscKey && !confirmProgramExit())
        return;
    if (!systemShutdown())
        return;
    m_blSaveQuestionAnswered = true;
    close();
    m_blSaveQuestionAnswered = false;
}

bool MainWindow::confirmProgramExit()
{
    QMessageBox box(QMessageBox::Warning, tr("提示"), tr("您可能误碰到ESC按键，确认退出程序么？"),
                    QMessageBox::NoButton, this);
    QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    // The question is there for a slip of the finger: a second one, Return or Esc, keeps the program running.
    DialogKeys::setSafeAnswer(&box, no);
    box.exec();
    return box.clickedButton() == yes;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The exit command's Esc key asked about a slip of the finger already. Closes from the window system, or from
    // code that closes the window on purpose, ask nothing of the kind.
    // The save question comes before anything is released, so that a cancel leaves the project and
    // the playback window as they were.
    // The exit command asked the save question already; asking again would make "否" ask twice.
    if (!m_blSaveQuestionAnswered && !systemShutdown()) {
        event->ignore();
        return;
    }
    // Asked last, so that nothing refused afterwards leaves an export cancelled for nothing.
    if (pPrinterOperation && !pPrinterOperation->endForClose(this)) {
        event->ignore();
        return;
    }
    releaseForClose();
    event->accept();
}

void MainWindow::releaseForClose()
{
    if (pDataBaseOperation)
        pDataBaseOperation->releaseTableModels();
    if (pShowDataWidget)
        pShowDataWidget->closePlaybackWidget();
}

bool MainWindow::systemShutdown()
{
    if (m_strDataFilePath.isEmpty())
        return true;
    // A measurement the user keeps (取消, Esc) keeps the program running, as 取消 on the save question does.
    if (auto *panel = findChild<RockCZInfoWidget *>(); panel && !panel->settleUnstoredMeasurement()) {
        qDebug("systemShutdown: 测量尚未存储，取消关闭系统");
        return false;
    }
    const QString qsxPath = qsxFilePath();
    qDebug("systemShutdown: m_pFileHeader->blChanged ... %d", int(m_pFileHeader->blChanged));
    if (!m_pFileHeader->blChanged)
        return true;
    if (isProjectReadOnly()) {
        // Nothing can be saved: said, and the close goes on.
        QMessageBox::information(this, tr("提示"), readOnlyCompanionText() + tr("\n关闭后这些修改将丢失。"),
                                 QMessageBox::Ok);
        return true;
    }

    QMessageBox box(this);
    box.setWindowFlags((box.windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("提示"));
    box.setText(tr("保存更改到") + tr("\"") + qsxPath + tr("\""));
    QPushButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    box.addButton(tr("否"), QMessageBox::NoRole);
    QAbstractButton *cancel = box.addButton(tr("取消"), QMessageBox::RejectRole);
    // Return saves, Esc cancels the close.
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();

    if (box.clickedButton() == yes) {
        qDebug("systemShutdown: 保存文件并关闭系统!");
        // A failed write keeps the window open with the change still marked, so the user can retry
        // or discard instead of losing the settings.
        if (!saveQsxFile()) {
            qDebug("systemShutdown: 保存文件失败，取消关闭系统");
            return false;
        }
        m_pFileHeader->blChanged = 0;
        actionFileSave->setEnabled(false);
        return true;
    }
    if (box.clickedButton() == cancel) {
        qDebug("取消关闭系统");
        return false;
    }
    qDebug("不保存文件直接关闭系统!");
    return true;
}

QString MainWindow::qsxFilePath() const
{
    if (m_strDataFilePath.isEmpty())
        return QString();
    return CompanionFile::companionPath(m_strDataFilePath);
}

bool MainWindow::isProjectReadOnly() const
{
    return pDataBaseOperation && pDataBaseOperation->isReadOnly();
}

bool MainWindow::refusedAsReadOnly(const QString &what)
{
    if (!isProjectReadOnly())
        return false;
    qWarning("工程只读，拒绝执行 ... %s", qUtf8Printable(what));
    QMessageBox::information(this, tr("提示"), tr("工程数据库为只读，不能%1。").arg(what), QMessageBox::Ok);
    return true;
}

QString MainWindow::readOnlyCompanionText() const
{
    return tr("工程数据库为只读，修改只在本窗口中有效，未写入工程信息存储文件：\n%1")
        .arg(QDir::toNativeSeparators(qsxFilePath()));
}

bool MainWindow::saveQsxFile()
{
    if (m_strDataFilePath.isEmpty()) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，文件名不存在!"), QMessageBox::Ok);
        return false;
    }
    // The companion is the survey's in every project that holds it: a project opened only to look changes it
    // for none of them.
    if (isProjectReadOnly()) {
        qWarning("saveQsxFile: 工程只读，不写工程信息存储文件 ... %s", qUtf8Printable(qsxFilePath()));
        QMessageBox::information(this, tr("提示"), readOnlyCompanionText(), QMessageBox::Ok);
        return false;
    }
    const FileHeader before = *m_pFileHeader;
    const CompanionFile::Result result =
        CompanionFile::save(m_strDataFilePath, *m_pFileHeader, m_companionBaseline, CompanionFile::AllFields,
                            [this](const QVector<CompanionFile::Clash> &c) { return askCompanionClashes(c); });
    if (!result.ok) {
        QMessageBox::information(this, tr("提示"), result.message, QMessageBox::Ok);
        return false;
    }
    sayCompanionCreated(result);
    if (!result.taken.isEmpty())
        showTakenCompanionValues(before);
    return true;
}

void MainWindow::sayCompanionCreated(const CompanionFile::Result &saved)
{
    if (saved.created.isEmpty())
        return;
    QMessageBox::information(this, tr("提示"), companionCreatedText(saved.created), QMessageBox::Ok);
}

QString MainWindow::companionCreatedText(const QString &created)
{
    QString text = tr("已新建工程信息存储文件并保存参数：\n%1").arg(created);
    // The open made none either because of such namesakes or because the folder could not be written then.
    if (SiblingFile::namesakes(created).size() > 1)
        text += tr("\n同一文件夹中仅字母大小写不同的同名文件未读入，也未改动。");
    return text;
}

void MainWindow::setSaveEnabled(bool enabled)
{
    actionFileSave->setEnabled(enabled);
}

bool MainWindow::isFileHeaderChanged() const
{
    return m_pFileHeader->blChanged != 0;
}
