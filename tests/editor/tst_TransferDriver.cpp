/*
 * Drives TTransferDriver through whole transfer runs, to a plain folder and to FTP servers on this
 * machine, and judges each run by the files left at the destination, the counts handed to the
 * summary, the error texts and the log. init() builds a project, log, FTP client and driver in a
 * new temporary folder and routes the driver's callbacks into members of the test class, so that a
 * test sees what would otherwise be a dialog. A test fills proj/ and the destination, calls run()
 * or an Action method, waits in an event loop while the run works on its own thread, and then
 * reads m_summaries, m_errors and logLines(). For FTP, startFtp() or startFaulty() has to come
 * first, because they start the server, point the project at it and set m_remoteRoot.
 */
#include "editor/ProjectDlg.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "foundation/GnuGetText.h"
#include "foundation/dialogs/PwdDlg.h"
#include "platform/Win1252.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FtpTestServers;

namespace {

// Sets the modification time through an open file, as setFileTime() works on an open handle only.
// Call it after the content is written, since a later write would move the time to now again.
// ReadWrite keeps the content, but it would also create a missing file. A failed QVERIFY here
// leaves just this helper: the test is marked as failed, yet its caller goes on.
void setTime(const QString &file, const QDateTime &when)
{
    QFile f(file);
    QVERIFY2(f.open(QIODevice::ReadWrite), qPrintable(file));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Presses the first visible push button of the status window, so it depends on the cancel button
// being the visible one while a run goes. Hidden buttons are passed over, and without a visible
// button nothing is clicked. Tests that use it therefore also check that the run really stopped.
void clickCancel(TTransferStatus &status)
{
    for (QPushButton *b : status.findChildren<QPushButton *>())
        if (b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows for the slot
// without that ending, and init() and cleanup() surround each row, not just each function. A row
// can thus rely on an empty destination, an empty log and fresh callbacks. What is not reset
// there, such as m_remoteRoot, keeps its value from the row before.
class tst_TransferDriver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileInProject_data();
    void fileInProject();
    void timeStampText();
    void maskMatches_data();
    void maskMatches();

    void directCopyTimeSkew_data();
    void directCopyTimeSkew();
    void directFailingFileStopsRun();
    void directSync();
    void syncWithEmptyTypeListDeletesNothing();
    void stopDuringSyncIsFailure();
    void directCancelDuringCopy();
    void directFullDiskLeavesNoTemporaryFile();
    void caseRuleBelowDestinationOnly();
    void folderScopeKeepsMask();
    void changedFilesScope();
    void nothingToDoWithoutDocument();
    void fileOutsideProjectIsRefused();
    void logLinesFormat();
    void logSwitchedOffWritesNothing();
    void logKeepsEveryLetter();
    void oldLogStaysReadable();
    void missingLocalFolderIsRefused_data();
    void missingLocalFolderIsRefused();
    void syncOfEmptyFolderAsks_data();
    void syncOfEmptyFolderAsks();
    void destinationInsideProjectIsRefused_data();
    void destinationInsideProjectIsRefused();
    void summaryNamesTheFailure_data();
    void summaryNamesTheFailure();
    void refusedPasswordIsNotStored();
    void clearLocalDir();
    void clearWithEmptyPathDoesNothing();

    void ftpOnlyNewerAndSync_data();
    void ftpOnlyNewerAndSync();
    void ftpTimeSkew_data();
    void ftpTimeSkew();
    void ftpCancelDuringUpload();
    void ftpClearServer();
    void ftpConnectionFailure();
    void ftpPasswordPrompt_data();
    void ftpPasswordPrompt();
    void ftpCertificatePrompt_data();
    void ftpCertificatePrompt();
    void ftpCutOffUploadIsSentAgain_data();
    void ftpCutOffUploadIsSentAgain();
    void ftpFailureSaysWhy_data();
    void ftpFailureSaysWhy();
    void ftpUnencryptedConnectionIsLogged();
    void ftpRefusedLoginAsksAgain_data();
    void ftpRefusedLoginAsksAgain();
    void ftpCertificateQuestion_data();
    void ftpCertificateQuestion();
    void ftpDotFilesOnVsftpd();
    void ftpEndlessFolderChain_data();
    void ftpEndlessFolderChain();
    void ftpRoundTrips();
    void ftpNamesBeyondLatin1();
    void ftpLatin1NamesOfAnOlderRun();
    void ftpTwoFilesOneRemoteName();
    void ftpListedTimes_data();
    void ftpListedTimes();
    void ftpExactTimesAskedTogether_data();
    void ftpExactTimesAskedTogether();
    void ftpThrottledUploadArrivesWhole_data();
    void ftpThrottledUploadArrivesWhole();
    void ftpFailureInEveryPhase_data();
    void ftpFailureInEveryPhase();
    void ftpCancelInEveryPhase_data();
    void ftpCancelInEveryPhase();
    void ftpNameWithBlanksRoundTrips_data();
    void ftpNameWithBlanksRoundTrips();
    void ftpChangesInSeveralFolders_data();
    void ftpChangesInSeveralFolders();
    void ftpRunAfterFailedOrCancelledRun_data();
    void ftpRunAfterFailedOrCancelledRun();
    void ftpEachFolderListedOnce_data();
    void ftpEachFolderListedOnce();
    void ftpCaseRuleOverFolders_data();
    void ftpCaseRuleOverFolders();
    void ftpWindowAnswersInEveryPhase_data();
    void ftpWindowAnswersInEveryPhase();
    void destroyedDuringRun();

private:
    // A site of several folders, published once with synchronize on; its files are an hour old.
    void publishSite(const QStringList &files);
    // The files below the folder, with their contents, by relative path.
    static QMap<QString, QByteArray> tree(const QString &dir);
    // The files the run's log says were sent.
    QStringList copiedInLastRun() const;
    void startFaulty(const QJsonObject &options);
    // Without an argument the path ends in a slash, ".../proj/", and this form is the project's
    // ProjPath. Tests that look for the folder in a message pass it through QDir::cleanPath()
    // first, because the messages show it without the slash.
    QString proj(const QString &rel = QString()) const { return m_dir->filePath("proj/" + rel); }
    QString dest(const QString &rel = QString()) const { return m_dir->filePath("dest/" + rel); }
    // Tests count on missing parent folders being made on the way, so write(proj("sub/b.css"))
    // needs no mkpath() before it. The default content of one byte serves where only the presence
    // of a file matters.
    void write(const QString &file, const QByteArray &data = "x") { QVERIFY(TestSupport::writeAll(file, data)); }
    QStringList logLines() const;
    void run(int mode, const QString &directory = QString(), const QString &mask = QString());
    void waitRun();
    // The server numbers used in the data tables: 0 is vsftpd, 1 pyftpdlib, 2 pyftpdlib that reads
    // at 256 KB/s, 3 pure-ftpd. A rate above zero, in bytes per second, replaces the read limit of
    // the pyftpdlib servers and has no effect on the other two. altNames goes into the
    // certificate, so it counts only together with tls.
    void startFtp(int server, bool tls, const QString &altNames = QString(), int rate = 0);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The driver holds plain pointers to the project, status window, log and FTP client, so these
    // objects must outlive it. A test that replaces one of them has to update the pointer in Env()
    // before the next run.
    std::unique_ptr<TProjectInfo> m_project;
    std::unique_ptr<TTransferStatus> m_status;
    std::unique_ptr<TTransferLog> m_log;
    std::unique_ptr<TExtFtp> m_ftp;
    std::unique_ptr<TTransferDriver> m_driver;
    // Kept as the base class so that one member can own any kind of server. Tests that need the
    // command record of the scripted server cast it back to Faulty.
    std::unique_ptr<ServerBase> m_server;
    // Set by startFtp() and startFaulty() only. It is a path on the local disk, which lets a test
    // prepare and inspect the server's files without using FTP, while the project's RemotePath is
    // the same folder as the server names it.
    QString m_remoteRoot; // the server's folder of the project's remote path
    // What the driver is told when it asks for the active file; empty means that no document is
    // open.
    QString m_active;
    // The open documents, each with its path and whether it was changed. run() passes the list to
    // Transfer(), and the Documents callback returns the same list.
    std::vector<TTransferDoc> m_docs;
    // One pair per reported run: files deleted, then files copied. A first number of -1 marks a
    // run that failed or was cancelled, while the second still counts the files copied before
    // that. A run refused before it starts adds no pair, so an empty list is a result as well.
    QList<QPair<int, int>> m_summaries;
    QStringList m_errors;
    // The progress handler of the current test. Such handlers often capture local variables by
    // reference, so one must not outlive its test; init() clears it, and tests that go on with a
    // further run clear it or guard it against a second click.
    std::function<void(qint64, qint64)> m_onProgress;
};

// Builds the starting state of each row: a folder-to-folder project whose destination does not
// exist yet, and callbacks that answer yes, accept a certificate and supply a password. FTP tests
// then overwrite the connection settings through startFtp() or startFaulty(). Tests change single
// callbacks through Env(), which acts on the driver made here.
void tst_TransferDriver::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The project folder has to exist even when a test puts nothing in it, because a run over a
    // missing local folder is refused instead of being treated as an empty one.
    QDir().mkpath(proj());
    m_project = std::make_unique<TProjectInfo>();
    m_project->ProjPath = proj();
    m_project->TransferMode = tmDirect;
    m_project->RemotePath = m_dir->filePath("dest");
    // Besides describing the project's files, these lists limit what synchronizing may delete: a
    // remote file of an unlisted type stays. "htm*" covers both htm and html, and txt is left out
    // on purpose by the tests that use it as a foreign type.
    m_project->TextTypes = "htm*,htt,css,js";
    m_project->BinTypes = "gif,jpg,png";
    m_status = std::make_unique<TTransferStatus>();
    m_log = std::make_unique<TTransferLog>();
    m_log->LogName = m_dir->filePath("quelto.log");
    m_log->ProgName = "Quelto";
    m_log->ProgVersion = "1.0.0";
    m_ftp = std::make_unique<TExtFtp>(m_dir->filePath("prog"), "root.pem", "", "", "");
    m_active.clear();
    m_docs.clear();
    m_summaries.clear();
    m_errors.clear();
    m_onProgress = nullptr;
    TTransferEnv env;
    env.Project = m_project.get();
    env.Status = m_status.get();
    env.Log = m_log.get();
    env.Ftp = m_ftp.get();
    env.ActiveFile = [this] { return m_active; };
    env.Documents = [this] { return m_docs; };
    // Error texts are collected instead of shown. A modal message box would hold up the run until
    // somebody closed it.
    env.ShowError = [this](const QString &m) { m_errors << m; };
    env.Confirm = [](const QString &) { return true; };
    env.ConfirmCert = [](const TCerticateInfo &) { return true; };
    // Answers each password question with the same word and never cancels. Tests about the login
    // put their own answer here, or clear the callback to get the real dialog.
    env.AskPassword = [](const QString &, const QString &, QString &pwd) {
        pwd = "guest";
        return true;
    };
    // Stands in for the final message. It hides the status window as the end of a run would, so a
    // test that expects a hidden window after a refused run, where no summary arrives, is checking
    // the driver itself.
    env.Summary = [this](int nDel, int nCop) {
        m_summaries << qMakePair(nDel, nCop);
        m_status->hide();
    };
    // Goes through m_onProgress at call time, so a test can install, change or remove its handler
    // after the driver was built without touching Env().
    env.OnProgress = [this](qint64 b, qint64 s) {
        if (m_onProgress)
            m_onProgress(b, s);
    };
    m_driver = std::make_unique<TTransferDriver>(env);
}

// The driver goes first, since its environment points to the FTP client and the status window. The
// folder goes last, because the log and the test's certificates lie in it and nothing should still
// be using them when it is deleted. The project and the log object stay until init() replaces
// them.
void tst_TransferDriver::cleanup()
{
    m_driver.reset();
    m_ftp.reset();
    m_server.reset();
    m_status.reset();
    m_dir.reset();
}

// Returns the lines of the whole log, from all runs of the test so far, not just the last one. As
// the text ends with CR LF, the last entry is an empty string. If the byte-order mark is missing,
// the one line returned says so, which then shows up in the message of the failing check. The mark
// is three bytes long, hence mid(3).
QStringList tst_TransferDriver::logLines() const
{
    const QByteArray bytes = TestSupport::readAll(m_log->LogName);
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {"(the log does not start with the UTF-8 byte-order mark)"};
    return QString::fromUtf8(bytes.mid(3)).split("\r\n");
}

// One complete run from start to end. The worker thread must be gone afterwards, because the next
// run or cleanup() would otherwise meet it. Transfer() may refuse the run at once; waitRun() then
// has nothing to wait for and the check still holds.
void tst_TransferDriver::run(int mode, const QString &directory, const QString &mask)
{
    m_driver->Transfer(mode, directory, mask, m_docs);
    waitRun();
    QVERIFY(!m_driver->CopyThread());
}

void tst_TransferDriver::waitRun()
{
    // the run goes on its own thread; the test's events go on meanwhile
    if (!m_driver->Running())
        return;
    // The limit of ten minutes has to cover the slowest row: 20,000,000 bytes at 100,000 bytes per
    // second take about 200 seconds. A shorter limit would make that upload look like a hang.
    QSignalSpy finished(m_driver.get(), &TTransferDriver::runFinished);
    QVERIFY(finished.wait(600000));
    QVERIFY(!m_driver->Running());
}

void tst_TransferDriver::fileInProject_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("inside");
    QTest::newRow("file in the root") << "/web/site/index.html" << true;
    QTest::newRow("file in a sub-folder") << "/web/site/img/a.png" << true;
    // The slash at the end of the project path matters here: "/web/site" is a prefix of
    // "/web/site2/index.html", but "/web/site/" is not.
    QTest::newRow("a sibling folder with the same prefix") << "/web/site2/index.html" << false;
    QTest::newRow("other case is another folder") << "/web/Site/index.html" << false;
    // The text begins with the project path, so a plain prefix test would accept it. Only after
    // the dots are resolved, to "/web/x.html", does it turn out to lie outside.
    QTest::newRow("dot-dot leaves the project") << "/web/site/../x.html" << false;
    QTest::newRow("empty file name") << "" << false;
}

void tst_TransferDriver::fileInProject()
{
    QFETCH(QString, file);
    QFETCH(bool, inside);
    QCOMPARE(TTransferDriver::FileInProject("/web/site/", file), inside);
}

void tst_TransferDriver::timeStampText()
{
    // The number counts days from 30 December 1899, with the time of day as the fraction. 45000 is
    // therefore 15 March 2023 and .5 is noon, while 0.5 falls on day zero, which counts as no time
    // at all.
    QCOMPARE(TTransferDriver::TimeStampText(0.5), QString("invalid timestamp"));
    QCOMPARE(TTransferDriver::TimeStampText(45000.5), QString("2023-03-15 12:00:00"));
}

void tst_TransferDriver::maskMatches_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // The old file-mask convention: "*.*" means every file, not only names with a dot. Read as an
    // ordinary wildcard, it would pass over README.
    QTest::newRow("*.* matches a name without dot") << "*.*" << "README" << true;
    QTest::newRow("wildcard ignores case") << "*.htm" << "A.HTM" << true;
    QTest::newRow("wildcard other extension") << "*.htm" << "a.html" << false;
    // A mask without wildcards is compared as a whole name, upper and lower case included, whereas
    // the wildcard rows ignore case. Both rules have to hold side by side.
    QTest::newRow("a plain name is exact") << "Index.html" << "index.html" << false;
}

void tst_TransferDriver::maskMatches()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(TransferMaskMatches(mask, name), matches);
}

void tst_TransferDriver::directCopyTimeSkew_data()
{
    // Positive numbers make the destination older and negative ones make it newer. As -1 means
    // that there is no file, a destination one second newer cannot be written in this table; the
    // row for a newer one uses -10.
    QTest::addColumn<int>("destOlder"); // seconds; -1: no destination file
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("copied");
    QTest::newRow("no destination") << -1 << false << true;
    // The limit between keeping and copying: a folder destination up to 2 s older counts as
    // current, and from 3 s on it is replaced. FTP destinations have a wider limit, see
    // ftpTimeSkew().
    QTest::newRow("destination 2 s older") << 2 << false << false;
    QTest::newRow("destination 3 s older") << 3 << false << true;
    QTest::newRow("destination newer") << -10 << false << false;
    QTest::newRow("overwrite all, 2 s older") << 2 << true << true;
}

// Both contents are three bytes long, so the size cannot decide and only the times or the
// overwrite flag can. With 3 in the table the source has 07:08:09 and the destination 07:08:06, so
// it is copied; with 2 the destination has 07:08:07 and stays.
void tst_TransferDriver::directCopyTimeSkew()
{
    QFETCH(int, destOlder);
    QFETCH(bool, overwrite);
    QFETCH(bool, copied);
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    write(proj("index.html"), "new");
    setTime(proj("index.html"), t);
    if (destOlder != -1) {
        write(dest("index.html"), "old");
        setTime(dest("index.html"), t.addSecs(-destOlder));
    }
    run(tmAllFiles | tmSubDirs | (overwrite ? tmOverwrite : 0));
    QCOMPARE(m_summaries.size(), 1);
    QCOMPARE(m_summaries.first(), qMakePair(0, copied ? 1 : 0));
    QCOMPARE(TestSupport::readAll(dest("index.html")), QByteArray(copied ? "new" : "old"));
    // The copy takes over the time of its source. If it kept the time of copying instead, later
    // comparisons would measure against the wrong moment.
    if (copied)
        QCOMPARE(QFileInfo(dest("index.html")).lastModified(), t);
}

// The files go in the order a, b, c. The first is copied, the second cannot be, and the third must
// not be tried any more, which gives the pair -1 and 1: failed, with one file done before the
// failure.
void tst_TransferDriver::directFailingFileStopsRun()
{
    write(proj("a.html"));
    write(proj("b.html"));
    write(proj("c.html"));
    QDir().mkpath(dest("b.html/blocker")); // a folder where the file should go
    run(tmAllFiles | tmSubDirs | tmOverwrite);
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{-1, 1}}));
    QVERIFY(QFileInfo::exists(dest("a.html")));
    QVERIFY(!QFileInfo::exists(dest("c.html")));
    const QStringList lines = logLines();
    QVERIFY(lines.contains("        *** Error copying: b.html"));
    QVERIFY(lines.contains("    Error on file transfer!"));
}

// Synchronizing deletes a destination file only if its type belongs to the project, its name does
// not begin with "~" and no local file matches it. Each file written to the destination here
// breaks or meets one of these conditions.
void tst_TransferDriver::directSync()
{
    write(proj("a.html"));
    write(proj("sub/b.css"));
    write(dest("a.html"));
    write(dest("gone.html"));
    write(dest("~keep.html"));
    write(dest("notes.txt"));     // no project file type: left alone
    write(dest("sub/old.css"));
    write(dest("old/x.js"));
    // a link below the destination is removed itself, its target stays
    write(m_dir->filePath("outside/keep.html"));
    QVERIFY(QFile::link(m_dir->filePath("outside"), dest("link")));
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.size(), 1);
    // The three are gone.html, sub/old.css and old/x.js. The link adds nothing to the count. Only
    // the deletions are compared, as the copies are not the subject here.
    QCOMPARE(m_summaries.first().first, 3);
    QVERIFY(!QFileInfo::exists(dest("gone.html")));
    QVERIFY(!QFileInfo::exists(dest("sub/old.css")));
    QVERIFY(!QFileInfo::exists(dest("old/x.js")));
    QVERIFY(QFileInfo::exists(dest("~keep.html")));
    QVERIFY(QFileInfo::exists(dest("notes.txt")));
    QVERIFY(QFileInfo::exists(dest("sub/b.css")));
    // The file behind the link must survive. Following the link while looking for files to delete
    // would empty a folder that lies outside the destination.
    QVERIFY(QFileInfo::exists(m_dir->filePath("outside/keep.html")));
    QVERIFY(logLines().contains("        File deleted: gone.html"));
}

// With both type lists empty, no remote file counts as one of the project's, so nothing may be
// deleted, not even gone.html. Reading an empty list as "all types" would wipe the destination.
void tst_TransferDriver::syncWithEmptyTypeListDeletesNothing()
{
    m_project->TextTypes.clear();
    m_project->BinTypes.clear();
    write(proj("a.html"));
    write(dest("gone.html"));
    write(dest("gone.txt"));
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.first().first, 0);
    QVERIFY(QFileInfo::exists(dest("gone.html")));
    QVERIFY(QFileInfo::exists(dest("gone.txt")));
    QVERIFY(QFileInfo::exists(dest("a.html"))); // copying takes every file
}

// The callback presses Cancel and still answers yes. The cancel has to win: otherwise the yes
// would start deleting files after the user had already stopped the run.
void tst_TransferDriver::stopDuringSyncIsFailure()
{
    // a local side without a file to publish: the synchronization asks first, and the click
    // comes while it waits for the answer
    write(proj("~draft.html"));
    write(dest("gone1.html"));
    write(dest("gone2.html"));
    // Env() gives access to the driver's own environment, so a callback replaced here is in force
    // from the next run on.
    m_driver->Env().Confirm = [this](const QString &) {
        clickCancel(*m_status);
        return true;
    };
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY(m_status->Stopped());
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{-1, 0}}));
    QVERIFY(QFileInfo::exists(dest("gone1.html")));
    QVERIFY(QFileInfo::exists(dest("gone2.html")));
    // a cancel, not an error
    QVERIFY(logLines().contains("    Canceled by user!"));
    QVERIFY2(!logLines().join('\n').contains(LogErrorMarker), qPrintable(logLines().join('\n')));
}

// Cancels in the middle of a copy and expects the half-written file to vanish. 16 MB are enough
// for progress to be reported before the copy is complete. The handler stays installed for the
// second run, but clicked is true by then, so that run goes through undisturbed.
void tst_TransferDriver::directCancelDuringCopy()
{
    write(proj("a-big.png"), QByteArray(16 * 1024 * 1024, 'b'));
    write(proj("b.html"));
    bool clicked = false;
    m_onProgress = [&](qint64 bytes, qint64) {
        if (bytes > 0 && !clicked) {
            clicked = true;
            clickCancel(*m_status);
        }
    };
    run(tmAllFiles | tmSubDirs);
    QVERIFY(clicked);
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{-1, 0}}));
    QVERIFY(!QFileInfo::exists(dest("a-big.png")));
    QVERIFY(!QFileInfo::exists(dest("b.html")));
    QVERIFY(logLines().contains("        Canceled by user: a-big.png"));
    QVERIFY(logLines().contains("    Canceled by user!"));
    QVERIFY(!logLines().join('\n').contains(LogErrorMarker));
    // Hidden files are listed too, because a temporary file may carry a hidden name that a plain
    // listing would not show.
    QCOMPARE(QDir(dest()).entryList(QDir::Files | QDir::Hidden), QStringList()); // no temporary file
    // a second run after the first one: the cancel handler meets no freed worker
    QCoreApplication::postEvent(m_driver.get(), new QEvent(WM_CANCELTRANSFER));
    // Delivers the posted cancel event now, while no run is active. Left in the queue, it would
    // arrive during the next run and cancel that one instead.
    QCoreApplication::processEvents();
    run(tmAllFiles | tmSubDirs);
    // Both files are sent, since the cancelled run had left neither of them at the destination.
    QCOMPARE(m_summaries.last(), qMakePair(0, 2));
}

// A limit on the file size takes the place of a full disk: the 5 bytes of a.html fit under 64 KB,
// the 1 MB of b-big.png do not. The old b-big.png must still be whole afterwards, so the new
// content may take its name only once it is written completely.
void tst_TransferDriver::directFullDiskLeavesNoTemporaryFile()
{
    write(proj("a.html"), "small");
    write(proj("b-big.png"), QByteArray(1 << 20, 'b'));
    write(dest("b-big.png"), "old");
    {
        // Lives in a block of its own, so that the limit covers the run and not the checks after
        // it, which may write output of their own.
        WriteFaults::TFileSizeLimit full(64 * 1024);
        QVERIFY(full.ok());
        run(tmAllFiles | tmOverwrite);
    }
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{-1, 1}}));
    // Exactly the two proper names: neither a partly written file nor a temporary one may remain
    // next to them.
    QCOMPARE(QDir(dest()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.html", "b-big.png"}));
    QCOMPARE(TestSupport::readAll(dest("b-big.png")), QByteArray("old"));
    QVERIFY2(m_status->Failure().contains("b-big.png") && m_status->Failure().contains(WriteFaults::TooLargeText()),
             qPrintable(m_status->Failure()));
}

// The case rule turns the part of a path below the destination and leaves the destination itself
// alone. "Sub/Index.HTML" arrives as "Dest/sub/index.html"; if "Dest" were turned as well, the
// files would land in a second folder "dest".
void tst_TransferDriver::caseRuleBelowDestinationOnly()
{
    m_project->RemotePath = m_dir->filePath("Dest");
    m_project->CaseMode = tcLower;
    write(proj("Sub/Index.HTML"));
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.first(), qMakePair(0, 1));
    QVERIFY(QFileInfo::exists(m_dir->filePath("Dest/sub/index.html")));
    // synchronising knows the turned names as the copies of the local files
    run(tmAllFiles | tmSubDirs | tmSync);
    // Comparing the destination with the unturned local names would find no partner for
    // sub/index.html, delete it and send it again. Zero and zero show that the rule is applied
    // before the comparison.
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    QVERIFY(QFileInfo::exists(m_dir->filePath("Dest/sub/index.html")));
}

// The mask limits deleting as well as copying. With "*.htm" the run copies a.htm and deletes
// old.htm, one of each, while b.html is not sent and old.html is not removed although it has no
// local partner.
void tst_TransferDriver::folderScopeKeepsMask()
{
    write(proj("sub/a.htm"));
    write(proj("sub/b.html"));
    write(proj("sub/c.txt"));
    write(dest("sub/old.htm"));
    write(dest("sub/old.html"));
    run(tmFolder | tmSync, proj("sub/"), "*.htm");
    QCOMPARE(m_summaries.first(), qMakePair(1, 1));
    QVERIFY(QFileInfo::exists(dest("sub/a.htm")));
    QVERIFY(!QFileInfo::exists(dest("sub/b.html")));
    QVERIFY(!QFileInfo::exists(dest("sub/old.htm")));
    QVERIFY(QFileInfo::exists(dest("sub/old.html")));
    // without a type filter, a mask that names other types is kept as well
    run(tmFolder, proj("sub/"), "*.txt");
    // The type txt is not among the project's types. A mask picked by the user still lets such
    // files through, as the type lists do not filter this kind of run.
    QVERIFY(QFileInfo::exists(dest("sub/c.txt")));
}

// Of the four documents two qualify: sub/b.html and a.html are changed and belong to the project.
// sub/c.html is unchanged, and d.html, though changed, lies outside the project folder and is
// passed over without an error.
void tst_TransferDriver::changedFilesScope()
{
    write(proj("a.html"));
    write(proj("sub/b.html"));
    write(proj("sub/c.html"));
    write(m_dir->filePath("elsewhere/d.html"));
    m_docs = {{proj("sub/b.html"), true}, {proj("sub/c.html"), false}, {proj("a.html"), true},
              {m_dir->filePath("elsewhere/d.html"), true}};
    run(tmChanged | tmSync);
    QCOMPARE(m_summaries.first(), qMakePair(0, 2));
    QVERIFY(QFileInfo::exists(dest("a.html")));
    QVERIFY(QFileInfo::exists(dest("sub/b.html")));
    QVERIFY(!QFileInfo::exists(dest("sub/c.html")));
}

// A run without an active file ends properly with zero and zero and a line in the log. Neither
// this nor the menu command may treat a missing document as an error.
void tst_TransferDriver::nothingToDoWithoutDocument()
{
    write(proj("a.html"));
    run(tmCurrentFile);
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{0, 0}}));
    QVERIFY(logLines().contains("    Nothing to do!"));
    // the command itself: no document is no error, the dialog runs
    bool dialogRan = false;
    m_driver->Env().RunDialog = [&](const QString &d, const QString &pr, int &mode, QString &dir, QString &, QString &) {
        dialogRan = true;
        // The checks stand in an inner function without a result, because QCOMPARE and QVERIFY
        // leave with a plain "return;", which would not compile in a callback that returns bool.
        [&] {
            QCOMPARE(d, m_project->RemotePath);
            QCOMPARE(pr, proj());
            QVERIFY(dir.isEmpty());
        }();
        // The current folder is chosen although dir is empty, as no document is active. The run
        // that follows must find nothing to do rather than fall back on some other folder.
        mode = tmCurrentDir;
        return true;
    };
    m_driver->ActionTransferExecute();
    waitRun();
    QVERIFY(dialogRan);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

// "proj2" begins with the name of the project folder, so a comparison of bare prefixes would take
// the file for part of the project. The refusal has to come before the dialog opens.
void tst_TransferDriver::fileOutsideProjectIsRefused()
{
    m_active = m_dir->filePath("proj2/a.html");
    bool dialogRan = false;
    m_driver->Env().RunDialog = [&](const QString &, const QString &, int &, QString &, QString &, QString &) {
        // Assigns and returns in one step: the callback notes that it ran and confirms the dialog.
        return dialogRan = true;
    };
    m_driver->ActionTransferExecute();
    waitRun();
    QVERIFY(!dialogRan);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains("is not part of project"), qPrintable(m_errors.first()));
    QVERIFY(m_summaries.isEmpty());
}

// Two runs write to one log, so the test also shows that the second is appended after a blank
// line. The first run deletes one file and copies two; the second, for the active file only, has
// nothing to do.
void tst_TransferDriver::logLinesFormat()
{
    write(proj("index.html"));
    setTime(proj("index.html"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    write(proj("img/logo.png"));
    write(dest("gone.html"));
    run(tmAllFiles | tmSubDirs | tmSync);
    run(tmCurrentFile);
    const QStringList lines = logLines();
    // One expression for each line, in order. Root files are listed after those of img in the
    // copying part. The two empty entries at the end are the blank line that closes a run and the
    // empty rest behind the last CR LF.
    const QStringList patterns = {
        R"(^Quelto \(Vers\. 1\.0\.0\)$)",
        R"(^Transfer files to server: .+$)",
        R"(^  Direct destination ==> .*/dest$)",
        R"(^    Synchronize files$)",
        R"(^      Root directory$)",
        R"(^        File deleted: gone\.html$)",
        R"(^    Copy files$)",
        R"(^      Directory: img$)",
        R"(^        File copied: logo\.png - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)",
        R"(^      Root directory$)",
        R"(^        File copied: index\.html - 2024-01-02 03:04:05$)",
        R"(^    1 file\(s\) deleted$)",
        R"(^    2 file\(s\) copied$)",
        R"(^Finished: .+$)",
        R"(^$)",
        R"(^Quelto \(Vers\. 1\.0\.0\)$)",
        R"(^Transfer files to server: .+$)",
        R"(^  Direct destination ==> .*/dest$)",
        R"(^    Nothing to do!$)",
        R"(^Finished: .+$)",
        R"(^$)",
        R"(^$)", // the text ends with CR LF
    };
    // Compared before the loop, as lines.at(i) would run past the end if the log were shorter than
    // the list. On failure the whole log is printed.
    QVERIFY2(lines.size() == patterns.size(), qPrintable(lines.join('\n')));
    for (int i = 0; i < patterns.size(); ++i)
        QVERIFY2(QRegularExpression(patterns.at(i)).match(lines.at(i)).hasMatch(),
                 qPrintable(QString("line %1: \"%2\" against %3").arg(i).arg(lines.at(i), patterns.at(i))));
}

// The count of one copied file shows that the run did take place, so the missing log file comes
// from the switch and not from a run that never started.
void tst_TransferDriver::logSwitchedOffWritesNothing()
{
    m_log->UseLog = false;
    write(proj("a.html"));
    run(tmAllFiles);
    QCOMPARE(m_summaries.first(), qMakePair(0, 1));
    QVERIFY(!QFileInfo::exists(m_log->LogName));
}

void tst_TransferDriver::logKeepsEveryLetter()
{
    // the Hungarian interface's own texts and names beyond Windows-1252
    GnuGetText::UseLanguage("hu");
    // Holds letters of Hungarian and Cyrillic that Windows-1252 lacks, so a log kept in that code
    // page would have to lose them.
    const QString name = QString::fromUtf8("időbélyeg-ű-файл.html");
    write(proj(name));
    run(tmAllFiles);
    run(tmCurrentFile); // nothing active: nothing to do
    // Switched back before the first check. A failing check leaves the function at once, and the
    // tests after it would then compare their English texts with Hungarian ones.
    GnuGetText::UseLanguage("C");
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{0, 1}, {0, 0}}));
    const QByteArray bytes = TestSupport::readAll(m_log->LogName);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Looks for the name between colon and dash only, because the words before it are translated
    // in this run.
    QVERIFY2(bytes.contains(QString(": %1 - ").arg(name).toUtf8()), bytes.constData());
    QVERIFY2(bytes.contains(QString::fromUtf8("\r\n    Nincs teendő!\r\n").toUtf8()), bytes.constData());
    // A question mark is what a lossy conversion puts in place of a letter it cannot express. None
    // of the texts written here contains one of its own, so finding any means that a letter was
    // lost.
    QVERIFY(!bytes.contains('?'));
}

// Appending UTF-8 text to a Windows-1252 file would leave two encodings in one log. The old lines
// have to be converted before the new ones follow: logLines() checks for the mark at the start,
// and the accented name of the old entry must come back unchanged.
void tst_TransferDriver::oldLogStaysReadable()
{
    // a log of an earlier version: Windows-1252 without byte-order mark
    const QString old = QString::fromUtf8("Quelto (Vers. 0.9)\r\n        File copied: café-Über.html - 2020-01-01 00:00:00\r\n\r\n");
    write(m_log->LogName, Win1252::encode(old));
    write(proj(QString::fromUtf8("ősz.html")));
    run(tmAllFiles);
    const QStringList lines = logLines();
    QCOMPARE(lines.mid(0, 3), old.split("\r\n").mid(0, 3));
    QVERIFY2(lines.join('\n').contains(QString::fromUtf8("File copied: ősz.html - ")), qPrintable(lines.join('\n')));
}

// The column is of type int, and the rows must supply exactly that type, hence the casts of the
// mode constants.
void tst_TransferDriver::missingLocalFolderIsRefused_data()
{
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<int>("scope");
    QTest::newRow("folder destination, all files, project folder renamed") << false << int(tmAllFiles);
    QTest::newRow("folder destination, chosen folder gone") << false << int(tmFolder);
    QTest::newRow("FTP, all files, project folder renamed") << true << int(tmAllFiles);
    QTest::newRow("FTP, chosen folder gone") << true << int(tmFolder);
}

// A local folder that is gone looks like one from which all files were removed, and synchronizing
// would then delete the whole remote site. The run must be refused before anything is deleted, for
// both kinds of destination and both scopes. proj("sub") is never created in this test, so in the
// rows with a chosen folder it is the missing one.
void tst_TransferDriver::missingLocalFolderIsRefused()
{
    QFETCH(bool, ftp);
    QFETCH(int, scope);
    QString remoteRoot = dest();
    if (ftp) {
        startFtp(1, false);
        remoteRoot = m_remoteRoot;
    }
    for (const char *f : {"index.html", "sub/page.html", "img/logo.png"})
        write(remoteRoot + "/" + f);
    QString folder = proj("sub");
    if (scope == tmAllFiles) {
        QVERIFY(QDir(proj()).removeRecursively());
        // The message and the log show the folder without the slash at the end, so the text
        // searched for has to be in the same form.
        folder = QDir::cleanPath(proj());
    }
    run(scope | tmSubDirs | tmSync, folder, "*.*");
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(folder) && m_errors.first().contains("does not exist"), qPrintable(m_errors.first()));
    // A refused run reports through the error text alone: there is no summary, and NDel() gives -1
    // as it does after a failure.
    QVERIFY(m_summaries.isEmpty());
    QCOMPARE(m_driver->NDel(), -1);
    for (const char *f : {"index.html", "sub/page.html", "img/logo.png"})
        QVERIFY2(QFileInfo::exists(remoteRoot + "/" + f), f);
    QVERIFY(logLines().join('\n').contains("*** The local folder does not exist: " + folder));
}

void tst_TransferDriver::syncOfEmptyFolderAsks_data()
{
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<bool>("yes");
    QTest::newRow("folder destination, answered No") << false << false;
    QTest::newRow("folder destination, answered Yes") << false << true;
    QTest::newRow("FTP, answered No") << true << false;
    QTest::newRow("FTP, answered Yes") << true << true;
}

// An existing folder without anything to publish is not refused, but the user is asked before the
// remote files go. The question names the folder and the number of files. Answered with No, all
// three stay and the run ends with zero deletions, not as a failure; answered with Yes, all three
// are deleted.
void tst_TransferDriver::syncOfEmptyFolderAsks()
{
    QFETCH(bool, ftp);
    QFETCH(bool, yes);
    QString remoteRoot = dest();
    if (ftp) {
        startFtp(1, false);
        remoteRoot = m_remoteRoot;
    }
    const QStringList remote = {"index.html", "sub/page.html", "img/logo.png"};
    for (const QString &f : remote)
        write(remoteRoot + "/" + f);
    write(proj("~draft.html")); // never sent: the folder holds nothing to publish
    QStringList questions;
    m_driver->Env().Confirm = [&](const QString &q) {
        questions << q;
        return yes;
    };
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QDir::cleanPath(proj())) && questions.first().contains("delete 3 file(s)"),
             qPrintable(questions.first()));
    for (const QString &f : remote)
        QCOMPARE(QFileInfo::exists(remoteRoot + "/" + f), !yes);
    QCOMPARE(m_summaries.last(), qMakePair(yes ? 3 : 0, 0));
    // a folder that holds files asks nothing
    write(proj("index.html"));
    // The project now holds a file to publish, so there is no doubt about the folder and the
    // number of questions stays at one. The callback goes on writing to the local list, which is
    // still alive here.
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(questions.size(), 1);
}

void tst_TransferDriver::destinationInsideProjectIsRefused_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("clear");
    QTest::newRow("destination in the project folder") << "proj/out" << false;
    QTest::newRow("destination is the project folder") << "proj" << false;
    // An empty name stands for the temporary folder itself, which holds proj. The two folders may
    // not lie in one another in either direction.
    QTest::newRow("project folder in the destination") << "" << false;
    // As text, this path has nothing in common with the project folder. It is recognised only once
    // the link is resolved.
    QTest::newRow("through a link to the project folder") << "link/out" << false;
    QTest::newRow("deleting a destination that holds the project") << "" << true;
}

// With one folder inside the other, copies would land among the sources, and deleting at the
// destination would remove the project's own files. Both the transfer and the command that clears
// the server must therefore refuse before touching a file, which the last checks confirm on disk.
void tst_TransferDriver::destinationInsideProjectIsRefused()
{
    QFETCH(QString, destination);
    QFETCH(bool, clear);
    QVERIFY(QFile::link(proj(), m_dir->filePath("link")));
    // Cleaned, because the error message is expected to contain the destination exactly as the
    // project states it, and filePath("") leaves a slash at the end.
    m_project->RemotePath = QDir::cleanPath(m_dir->filePath(destination));
    write(proj("index.html"));
    write(proj("img/logo.png"));
    if (clear) {
        m_driver->ActionClearServerExecute();
        waitRun();
    } else
        run(tmAllFiles | tmSubDirs | tmSync | tmOverwrite);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(m_project->RemotePath) && m_errors.first().contains("lie inside one another"),
             qPrintable(m_errors.first()));
    QVERIFY(m_summaries.isEmpty());
    QVERIFY(QFileInfo::exists(proj("index.html")));
    QVERIFY(QFileInfo::exists(proj("img/logo.png")));
    QVERIFY(!QFileInfo::exists(proj("out")));
    QVERIFY(!QFileInfo::exists(proj("proj")));
}

// The fault numbers select the obstacle that the test builds. The expected texts come in two
// parts, the step that failed and the reason the system or the server gave, and the user must get
// to see both.
void tst_TransferDriver::summaryNamesTheFailure_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder destination: a folder where the file goes")
        << 0 << "Error copying: sub/b.html" << "System error: Is a directory";
    QTest::newRow("folder destination: a file where the folder goes")
        << 1 << "Error creating directory: sub" << "System error: Not a directory";
    QTest::newRow("FTP: the remote folder cannot be made") << 2 << "Error creating directory: sub" << "550";
}

// In each row the run fails on sub/b.html or its folder: a folder stands in place of the file, a
// file stands in place of the folder, or the FTP server refuses to make the folder because a file
// has that name.
void tst_TransferDriver::summaryNamesTheFailure()
{
    QFETCH(int, fault);
    QFETCH(QString, what);
    QFETCH(QString, cause);
    write(proj("a.html"));
    write(proj("sub/b.html"));
    if (fault == 0) {
        QDir().mkpath(dest("sub/b.html/blocker"));
    } else if (fault == 1) {
        write(dest("sub"));
    } else {
        startFtp(1, false);
        write(m_remoteRoot + "/sub"); // a file of the folder's name
    }
    m_driver->Env().Summary = nullptr; // the real summary
    QString shown;
    // Has to be set up before the run, since the modal window appears inside it. The text is read
    // while the window is open, and closing the window lets the run come to its end.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        shown = m_status->StatusText();
        modal->close();
    });
    run(tmAllFiles | tmSubDirs | tmOverwrite);
    QCOMPARE(m_driver->NDel(), -1);
    QVERIFY2(shown.startsWith("Error during file transfer!\n"), qPrintable(shown));
    QVERIFY2(shown.contains(what) && shown.contains(cause), qPrintable(shown));
}

// Follows a password through refusal, cancelling and success. A password the server has refused
// must reach neither the project nor the project file, and the one it accepts must be kept, so
// that no later run asks for it.
void tst_TransferDriver::refusedPasswordIsNotStored()
{
    startFaulty(QJsonObject{{"user", "u"}, {"password", "right"}});
    // startFaulty() has filled in a password of its own. It is removed so that the run has to ask
    // from the start.
    m_project->Password.clear();
    m_project->ProjFileName = m_dir->filePath("site.prj");
    int asked = 0;
    m_driver->Env().AskPassword = [&](const QString &, const QString &, QString &pwd) {
        ++asked;
        pwd = "wrong";
        // The first two calls return true with the wrong word. The third returns false, and the
        // word it also fills in must then be ignored. That makes three questions and a single
        // error for the whole run.
        return asked <= 2; // two wrong tries, then Cancel
    };
    write(proj("a.html"));
    run(tmAllFiles);
    QCOMPARE(asked, 3);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_project->Password.isEmpty());
    m_project->Changed = true;
    QVERIFY(WriteProjectFile(*m_project, TCryptSettings()));
    // A second project object is filled from the file just written, so the check looks at what was
    // really stored and not at what is still in memory.
    TProjectInfo back;
    back.ProjFileName = m_project->ProjFileName;
    ReadProjectFile(0, back, 1033, TCryptSettings());
    QVERIFY(back.Password.isEmpty());
    // the next run asks first; the accepted password is the project's then
    m_driver->Env().AskPassword = [&](const QString &, const QString &, QString &pwd) {
        ++asked;
        pwd = "right";
        return true;
    };
    run(tmAllFiles);
    // One question more than before: the refused word was not remembered, and the right one is
    // accepted on the first try.
    QCOMPARE(asked, 4);
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
    QCOMPARE(m_project->Password, QString("right"));
}

// The five deletions are a.html, sub/b.html, sub/deeper/c.html and the two links. Folders are
// logged but not counted. A link is removed as a link, so the file and the folder behind it stay.
void tst_TransferDriver::clearLocalDir()
{
    write(dest("a.html"));
    write(dest("sub/b.html"));
    write(dest("sub/deeper/c.html"));
    write(m_dir->filePath("outside/keep.html"));
    QVERIFY(QFile::link(m_dir->filePath("outside"), dest("sub/link")));
    QVERIFY(QFile::link(m_dir->filePath("outside/keep.html"), dest("filelink.html")));
    m_driver->ActionClearServerExecute();
    waitRun();
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{5, 0}}));
    // On a folder destination the destination folder itself goes as well. On an FTP server it
    // stays, see ftpClearServer().
    QVERIFY(!QFileInfo::exists(dest()));
    QVERIFY(QFileInfo::exists(m_dir->filePath("outside/keep.html")));
    const QStringList lines = logLines();
    QVERIFY(lines.at(1).startsWith("Delete files on server: "));
    QVERIFY(lines.contains("      Directory deleted: sub/deeper"));
    QVERIFY(lines.contains("    5 file(s) deleted"));
}

// An empty path can easily come to mean the current folder. The test therefore moves into its
// temporary folder first: if the command did delete there, it would hit keep.html and nothing of
// value.
void tst_TransferDriver::clearWithEmptyPathDoesNothing()
{
    m_project->RemotePath.clear();
    const QString here = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    write(m_dir->filePath("keep.html"));
    m_driver->ActionClearServerExecute();
    waitRun();
    // Restored before the checks, because a failing check would leave the function with the
    // current folder still inside a directory that cleanup() removes.
    QDir::setCurrent(here);
    QVERIFY(QFileInfo::exists(m_dir->filePath("keep.html")));
    QCOMPARE(m_summaries, (QList<QPair<int, int>>{{0, 0}}));
}

// ---- FTP ------------------------------------------------------------------------------

void tst_TransferDriver::startFtp(int server, bool tls, const QString &altNames, int rate)
{
    // Each branch starts its server and only then reads users, paths and port from it. A failed
    // check returns from this helper alone, so after a failed start the calling test goes on
    // without a server and fails at its own checks.
    QString error;
    Certificate cert;
    if (tls)
        QVERIFY2(makeCertificate(m_dir->path(), "server", false, cert, &error, altNames), qPrintable(error));
    m_project->TransferMode = tmFtp;
    m_project->Host = "127.0.0.1";
    m_project->Passive = true;
    // 2 insists on TLS and 0 does without it. The value 1, which uses TLS only if the server
    // offers it, is set by the test for that case.
    m_project->SecureMode = tls ? 2 : 0;
    if (server == 3) {
        auto s = std::make_unique<PureFtpd>();
        PureFtpd::Options o;
        o.tls = tls ? PureFtpd::TlsRequired : PureFtpd::NoTls;
        o.cert = cert;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        m_project->Username = PureFtpd::user();
        m_project->Password = PureFtpd::password();
        // the login folder is the server's path of root()
        m_project->RemotePath = s->root() + "/site";
        m_remoteRoot = s->root() + "/site";
        m_server = std::move(s);
    } else if (server == 0) {
        // vsftpd serves anonymous users here and no password is set in the project. If the driver
        // asks for one, the callback from init() answers.
        auto s = std::make_unique<Vsftpd>();
        QVERIFY2(s->start(tls ? Vsftpd::ExplicitTls : Vsftpd::NoTls, cert, &error), qPrintable(error));
        m_project->Username = "anonymous";
        m_project->RemotePath = "/pub/site";
        m_remoteRoot = s->uploadDir() + "/site";
        m_server = std::move(s);
    } else {
        auto s = std::make_unique<PyFtpd>();
        PyFtpd::Options o;
        o.tls = tls;
        o.cert = cert;
        // A given rate comes first: with 40000 the server reads 40,000 bytes per second. Without
        // one, server 2 gets 262,144 and server 1 gets 0. The limit makes an upload last long
        // enough to be cancelled half way.
        o.readLimit = rate > 0 ? rate : server == 2 ? 256 * 1024 : 0;
        // a slow link: little in flight (see ftpThrottledUploadArrivesWhole)
        if (rate > 0)
            o.receiveBuffer = 64 * 1024;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        m_project->Username = PyFtpd::user();
        m_project->Password = PyFtpd::password();
        m_project->RemotePath = "/site";
        m_remoteRoot = s->root() + "/site";
        m_server = std::move(s);
    }
    // Read from the running server, as the port is known only after the start.
    m_project->Port = m_server->port();
}

void tst_TransferDriver::ftpOnlyNewerAndSync_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("tls");
    QTest::newRow("vsftpd plain") << 0 << false;
    QTest::newRow("vsftpd TLS") << 0 << true;
    QTest::newRow("pyftpdlib plain") << 1 << false;
    QTest::newRow("pyftpdlib TLS") << 1 << true;
}

// Walks one site through its usual life: first upload, a run without changes, one changed file,
// two removed files. Each count depends on the run before it, so the steps cannot be reordered.
// The files are an hour old at first, which leaves room for a newer time that still lies in the
// past.
void tst_TransferDriver::ftpOnlyNewerAndSync()
{
    QFETCH(int, server);
    QFETCH(bool, tls);
    startFtp(server, tls);
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *f : {"index.html", "sub/page.html", "sub/deeper/style.css", "img/logo.png", "~draft.html"}) {
        write(proj(f), QByteArray("content of ") + f);
        setTime(proj(f), t);
    }
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_errors, QStringList());
    // Four of the five files: a name that begins with "~" is a draft and never leaves the machine.
    QCOMPARE(m_summaries.last(), qMakePair(0, 4));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/sub/deeper/style.css"), QByteArray("content of sub/deeper/style.css"));
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/~draft.html"));
    QVERIFY(logLines().contains("      Directory: sub/deeper"));

    // nothing changed: nothing sent
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));

    // one file newer: only that one
    write(proj("sub/page.html"), "changed");
    // Ten minutes newer is far beyond the few seconds that count as equal on FTP, so this file
    // alone has to be sent.
    setTime(proj("sub/page.html"), t.addSecs(600));
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/sub/page.html"), QByteArray("changed"));

    // synchronising removes what no longer exists locally, and nothing above the destination
    QVERIFY(QFile::remove(proj("img/logo.png")));
    QVERIFY(QFile::remove(proj("sub/deeper/style.css")));
    // Lies one level above the destination and has no local partner. Synchronizing must not look
    // there, and the file is checked for at the end.
    write(QFileInfo(m_remoteRoot).path() + "/beside.html");
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_summaries.last(), qMakePair(2, 0));
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/img/logo.png"));
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/sub/deeper/style.css"));
    QVERIFY(QFileInfo::exists(m_remoteRoot + "/index.html"));
    QVERIFY(QFileInfo::exists(QFileInfo(m_remoteRoot).path() + "/beside.html"));
    const QStringList lines = logLines();
    QVERIFY(lines.contains(QString("  FTP: 127.0.0.1 ==> %1").arg(m_project->RemotePath)));
    QVERIFY(lines.contains("        File deleted: logo.png"));
    QVERIFY(lines.contains("    2 file(s) deleted"));
}

// An FTP destination may be up to 5 s older and still count as current, while a folder destination
// gets only 2 s. At 3 s the remote file stays, at 10 s it is replaced, and the overwrite flag
// sends it regardless of the times.
void tst_TransferDriver::ftpTimeSkew_data()
{
    QTest::addColumn<int>("remoteOlder");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("sent");
    QTest::newRow("remote 3 s older") << 3 << false << false;
    QTest::newRow("remote 10 s older") << 10 << false << true;
    QTest::newRow("remote 3 s older, overwrite all") << 3 << true << true;
}

void tst_TransferDriver::ftpTimeSkew()
{
    QFETCH(int, remoteOlder);
    QFETCH(bool, overwrite);
    QFETCH(bool, sent);
    startFtp(1, false);
    const QDateTime t = QDateTime::currentDateTime().addSecs(-7200);
    write(proj("a.html"), "local!"); // the size of the remote file: only the time differs
    setTime(proj("a.html"), t);
    write(m_remoteRoot + "/a.html", "remote");
    setTime(m_remoteRoot + "/a.html", t.addSecs(-remoteOlder));
    run(tmAllFiles | (overwrite ? tmOverwrite : 0));
    QCOMPARE(m_summaries.last(), qMakePair(0, sent ? 1 : 0));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/a.html"), QByteArray(sent ? "local!" : "remote"));
}

// 2 MB at 256 KB per second need about eight seconds, so the click on the first progress report
// falls well inside the upload. Only the -1 is compared. b.html must never have been started, and
// the log must record a cancel rather than an error.
void tst_TransferDriver::ftpCancelDuringUpload()
{
    startFtp(2, false); // slow data connections
    write(proj("a-big.png"), QByteArray(2 * 1024 * 1024, 'b'));
    write(proj("b.html"));
    bool clicked = false;
    m_onProgress = [&](qint64 bytes, qint64) {
        if (bytes > 0 && !clicked) {
            clicked = true;
            clickCancel(*m_status);
        }
    };
    run(tmAllFiles);
    QVERIFY(clicked);
    QVERIFY(m_status->Stopped());
    QCOMPARE(m_summaries.last().first, -1);
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/b.html"));
    QVERIFY(logLines().contains("        Canceled by user: a-big.png"));
    QVERIFY(logLines().contains("    Canceled by user!"));
    QVERIFY(!logLines().join('\n').contains(LogErrorMarker));
}

// Turning the listed names by the case rule would ask the server for "sub/deep/c.html", which does
// not exist there. With the names as listed, all three files go, and the destination folder
// remains, empty.
void tst_TransferDriver::ftpClearServer()
{
    startFtp(1, false);
    write(m_remoteRoot + "/a.html");
    write(m_remoteRoot + "/sub/b.html");
    write(m_remoteRoot + "/sub/Deep/C.html");
    m_project->CaseMode = tcLower; // listed names are used as they are
    m_driver->ActionClearServerExecute();
    waitRun();
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_summaries.last(), qMakePair(3, 0));
    QVERIFY(QFileInfo(m_remoteRoot).isDir());
    QCOMPARE(QDir(m_remoteRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_TransferDriver::ftpConnectionFailure()
{
    m_project->TransferMode = tmFtp;
    m_project->Host = "127.0.0.1";
    m_project->Port = freePort();
    m_project->Username = "nobody";
    m_project->Password = "x";
    write(proj("a.html"));
    run(tmAllFiles);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains("Connection to FTP server:"), qPrintable(m_errors.first()));
    QVERIFY(m_summaries.isEmpty());
    QCOMPARE(m_driver->NDel(), -1);
    QVERIFY(!m_status->isVisible());
}

void tst_TransferDriver::ftpPasswordPrompt_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("typed password is used for the upload") << true;
    QTest::newRow("cancelled prompt sends nothing") << false;
}

// Runs the real password dialog. The handler has to finish the dialog in every case, also when an
// unexpected window turns up, because an open modal window would keep the run waiting. The prompt
// must name server, port and user, so that one knows which password is meant.
void tst_TransferDriver::ftpPasswordPrompt()
{
    QFETCH(bool, typed);
    startFtp(1, false);
    m_project->Password.clear();
    m_driver->Env().AskPassword = nullptr; // the real dialog
    write(proj("index.html"), "<p>hi</p>");
    QString title;
    QString prompt;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TPasswordDialog *>(modal);
        if (!dialog) {
            qWarning("the modal window is not the password dialog");
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        prompt = dialog->lblPrompt->text();
        if (typed) {
            QTest::keyClicks(dialog->edtPwd, PyFtpd::password());
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
        }
    });
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(title, QString("FTP connection"));
    QVERIFY2(prompt.contains(QString("127.0.0.1:%1").arg(m_project->Port)) && prompt.contains("\"tester\""),
             qPrintable(prompt));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    if (typed) {
        QCOMPARE(m_summaries, (QList<QPair<int, int>>{{0, 1}}));
        QCOMPARE(TestSupport::readAll(m_remoteRoot + "/index.html"), QByteArray("<p>hi</p>"));
        QCOMPARE(m_project->Password, PyFtpd::password());
    } else {
        QVERIFY(m_summaries.isEmpty());
        // After a cancelled prompt the remote folder has not even been created, so the run ended
        // before it changed anything on the server.
        QVERIFY(!QFileInfo::exists(m_remoteRoot));
        QVERIFY(m_project->Password.isEmpty());
        QVERIFY(!m_status->isVisible());
        const QStringList lines = logLines();
        QVERIFY2(lines.contains("    *** No password entered: the connection was not made"), qPrintable(lines.join('\n')));
    }
}

void tst_TransferDriver::ftpCertificatePrompt_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("accept");
    QTest::newRow("vsftpd, certificate accepted") << 0 << true;
    QTest::newRow("vsftpd, certificate refused") << 0 << false;
    QTest::newRow("pyftpdlib, certificate accepted") << 1 << true;
    QTest::newRow("pyftpdlib, certificate refused") << 1 << false;
}

// Runs the real certificate question. The certificate is new in each row, so nothing accepted
// earlier can answer for it. A refusal must look like any failed connection: one error text, no
// summary and no file sent.
void tst_TransferDriver::ftpCertificatePrompt()
{
    QFETCH(int, server);
    QFETCH(bool, accept);
    startFtp(server, true); // a self-signed certificate: nothing vouches for it
    m_driver->Env().ConfirmCert = nullptr; // the real question
    write(proj("index.html"), "<p>tls</p>");
    QString text;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        text = TransferDialogDriver::MessageText(modal);
        // The buttons are found by their object names, "Yes" and "No". Should they be missing, the
        // window is closed with a warning so that the run does not wait forever.
        auto *button = modal->findChild<QPushButton *>(accept ? "Yes" : "No");
        if (!button) {
            qWarning("the modal window has no Yes and No buttons");
            modal->close();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    });
    run(tmAllFiles | tmSubDirs);
    QVERIFY2(text.contains("Accept the certificate of this server?"), qPrintable(text));
    QVERIFY2(text.contains(QString("127.0.0.1:%1").arg(m_project->Port)), qPrintable(text));
    // What the user reads must be the fingerprint that the client really received. The second
    // condition is needed because any text contains an empty string.
    QVERIFY2(text.contains(m_ftp->Fingerprint()) && !m_ftp->Fingerprint().isEmpty(), qPrintable(text));
    if (accept) {
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        QCOMPARE(m_summaries, (QList<QPair<int, int>>{{0, 1}}));
        QCOMPARE(TestSupport::readAll(m_remoteRoot + "/index.html"), QByteArray("<p>tls</p>"));
    } else {
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains("Connection to FTP server:"), qPrintable(m_errors.first()));
        QVERIFY(m_summaries.isEmpty());
        QVERIFY(!QFileInfo::exists(m_remoteRoot + "/index.html"));
        QCOMPARE(m_driver->NDel(), -1);
    }
}

// Starts the scripted server and points the project at it. The options describe its misbehaviour,
// and an empty object gives a server that behaves. The login is always "u" with "p", so options
// that ask for another password make the first login fail. SecureMode is left alone: tests that
// use TLS set it afterwards.
void tst_TransferDriver::startFaulty(const QJsonObject &options)
{
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(options, &error), qPrintable(error));
    m_project->TransferMode = tmFtp;
    m_project->Host = "127.0.0.1";
    m_project->Port = s->port();
    m_project->Passive = true;
    m_project->Username = "u";
    m_project->Password = "p";
    m_project->RemotePath = "/site";
    m_remoteRoot = s->root() + "/site";
    m_server = std::move(s);
}

void tst_TransferDriver::ftpCutOffUploadIsSentAgain_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("the next run remembers the failure") << false;
    QTest::newRow("after a restart the size tells") << true;
}

// The piece that a broken upload leaves behind is newer than the local file, so by time alone it
// would pass as current and stay broken. Either the driver remembers the failure or, after a
// restart, the differing size gives it away. Both ways must send the file once more, and exactly
// once.
void tst_TransferDriver::ftpCutOffUploadIsSentAgain()
{
    QFETCH(bool, restart);
    // the server resets the connection 100 KB into big.png and stays away until told
    startFaulty(QJsonObject{{"dropStor", QJsonObject{{"name", "big.png"}, {"after", 100000}, {"times", 1}}}});
    auto *server = static_cast<Faulty *>(m_server.get());
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    // Every 97th byte gets a changing letter, "a" at 0, "t" at 97 (97 mod 26 is 19), so that a
    // missing or shifted stretch shows in the comparison. A file of equal bytes would hide it.
    QByteArray big(1024 * 1024, 'b');
    for (int i = 0; i < big.size(); i += 97)
        big[i] = char('a' + i % 26);
    write(proj("a.html"), "first");
    write(proj("big.png"), big);
    setTime(proj("a.html"), t);
    setTime(proj("big.png"), t);
    run(tmAllFiles);
    QCOMPARE(m_summaries.size(), 1);
    QCOMPARE(m_summaries.last().first, -1);
    // Checks the starting point for the second run: some of the file has arrived, but not all of
    // it. Otherwise the rest of the test would prove nothing.
    const qint64 piece = QFileInfo(m_remoteRoot + "/big.png").size();
    QVERIFY2(piece > 0 && piece < big.size(), qPrintable(QString::number(piece)));
    QVERIFY(m_driver->UploadFailedBefore("big.png"));
    QVERIFY(logLines().contains("    Error on file transfer!"));

    // the server is back; its piece is newer than the file
    QVERIFY(QFile::remove(server->downFlag()));
    QVERIFY(QFileInfo(m_remoteRoot + "/big.png").lastModified() > t);
    // A new driver has no memory of the failed upload, which is the state after restarting the
    // program. It is built from the environment of the old one before that is destroyed, so all
    // callbacks stay in place.
    if (restart)
        m_driver = std::make_unique<TTransferDriver>(m_driver->Env());
    run(tmAllFiles);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/big.png"), big);
    // Success must clear the memory of the failure. If it stayed, big.png would be sent again on
    // every run, and the last run here would not end with zero and zero.
    QVERIFY(!m_driver->UploadFailedBefore("big.png"));
    run(tmAllFiles);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

void tst_TransferDriver::ftpFailureSaysWhy_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("server down") << 0 << "Connection refused";
    QTest::newRow("PROT P refused with TLS required") << 1 << "refused to protect the data connections: 534";
    QTest::newRow("wrong password, new one not given") << 2 << "530 Login authentication failed";
    QTest::newRow("certificate refused") << 3 << "Error verifying server certificate";
}

// Whatever stops the connection, the error text begins with the same two lines and then gives the
// reason, and the log has the reason too. The numbers stand for a server that is not there, one
// that refuses protected data connections, a wrong password and a refused certificate.
void tst_TransferDriver::ftpFailureSaysWhy()
{
    QFETCH(int, fault);
    QFETCH(QString, cause);
    Certificate cert;
    QString error;
    QVERIFY2(makeCertificate(m_dir->path(), "server", false, cert, &error), qPrintable(error));
    const QJsonObject tls{{"cert", cert.cert}, {"key", cert.key}};
    if (fault == 0) {
        startFaulty({});
        // The server is started all the same, since that fills in the other settings. The project
        // is then pointed to a port where nothing listens.
        m_project->Port = freePort();
    } else if (fault == 1) {
        QJsonObject o = tls;
        o.insert("refuseProt", true);
        startFaulty(o);
        m_project->SecureMode = 2;
    } else if (fault == 2) {
        startFaulty(QJsonObject{{"user", "u"}, {"password", "right"}});
        m_project->Password = "wrong";
        m_driver->Env().AskPassword = [](const QString &, const QString &, QString &) { return false; };
    } else {
        startFaulty(tls);
        m_project->SecureMode = 2;
        m_driver->Env().ConfirmCert = [](const TCerticateInfo &) { return false; };
    }
    write(proj("a.html"));
    run(tmAllFiles);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith("Connection to FTP server:\r\n127.0.0.1 failed!\r\n"), qPrintable(m_errors.first()));
    QVERIFY2(m_errors.first().contains(cause), qPrintable(m_errors.first()));
    QVERIFY2(logLines().join('\n').contains(cause), qPrintable(logLines().join('\n')));
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/a.html"));
    // No data connection may even be prepared once its protection was refused. Going on from there
    // would send file contents in the clear although TLS is required.
    if (fault == 1)
        QVERIFY(!static_cast<Faulty *>(m_server.get())->commands().contains("PASV"));
}

// TLS when available, refused: the run goes on in the clear, and the log says so once, with
// the server's reply.
void tst_TransferDriver::ftpUnencryptedConnectionIsLogged()
{
    startFaulty(QJsonObject{{"refuseAuth", "534 Request denied for policy reasons."}});
    // TLS if the server offers it: the only setting under which a refused AUTH may lead to an
    // unprotected run.
    m_project->SecureMode = 1;
    write(proj("a.html"));
    run(tmAllFiles);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY(QFileInfo::exists(m_remoteRoot + "/a.html"));
    const QString log = logLines().join('\n');
    // The count comes in a wider integer type than the literal, and QCOMPARE wants equal types,
    // hence the cast.
    QCOMPARE(int(log.count("this connection is not encrypted")), 1);
    QVERIFY2(log.contains("534 Request denied for policy reasons."), qPrintable(log));
}

void tst_TransferDriver::ftpRefusedLoginAsksAgain_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("new password kept") << true;
    QTest::newRow("new password used once") << false;
}

// The stored password "old" is refused, then "still wrong" is refused, and "right" is accepted,
// which makes two prompts. Only after that is the user asked whether to keep it. With No the run
// still succeeds, but the project keeps "old" and is not marked as changed.
void tst_TransferDriver::ftpRefusedLoginAsksAgain()
{
    QFETCH(bool, keep);
    startFaulty(QJsonObject{{"user", "u"}, {"password", "right"}});
    m_project->Password = "old";
    // Cleared so that the check at the end shows whether keeping the password marked the project
    // as changed.
    m_project->Changed = false;
    QStringList prompts;
    m_driver->Env().AskPassword = [&](const QString &, const QString &prompt, QString &pwd) {
        prompts << prompt;
        pwd = prompts.size() == 1 ? "still wrong" : "right";
        return true;
    };
    QString question;
    m_driver->Env().Confirm = [&](const QString &q) {
        question = q;
        return keep;
    };
    write(proj("a.html"));
    run(tmAllFiles);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(prompts.size(), 2);
    QVERIFY2(prompts.first().contains("\"u\""), qPrintable(prompts.first()));
    QCOMPARE(question, QString("The server accepted the new password. Keep it for this project?"));
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
    QCOMPARE(m_project->Password, QString(keep ? "right" : "old"));
    QCOMPARE(m_project->Changed, keep);
    QVERIFY(logLines().contains("    *** PASS ***: 530 Login authentication failed"));
}

// The row with a certificate accepted before uses the same certificate name as the first row, so
// the warning about a difference is the only text that may change between them.
void tst_TransferDriver::ftpCertificateQuestion_data()
{
    QTest::addColumn<QString>("altNames");
    QTest::addColumn<bool>("nameMatches");
    QTest::addColumn<bool>("changed");
    QTest::newRow("self-signed for 127.0.0.1") << "" << true << false;
    QTest::newRow("self-signed for another name") << "DNS:other.example" << false << false;
    QTest::newRow("another certificate was accepted before") << "" << true << true;
}

// The real question must list each reason for doubt that applies and no other. For this reason the
// checks compare both ways: a text that should be absent fails the test just as a missing one
// does.
void tst_TransferDriver::ftpCertificateQuestion()
{
    QFETCH(QString, altNames);
    QFETCH(bool, nameMatches);
    QFETCH(bool, changed);
    startFtp(0, true, altNames);
    m_driver->Env().ConfirmCert = nullptr; // the real question
    // the settings' store of accepted fingerprints, per server
    QMap<QString, QString> stored;
    const QString server = QString("127.0.0.1:%1").arg(m_project->Port);
    if (changed) {
        // 32 pairs of digits joined by 31 colons, the shape of a real SHA-256 fingerprint. Only
        // the value differs, so the warning cannot come from a malformed entry.
        stored[server] = QString("AB:").repeated(31) + "AB";
        m_driver->Env().KnownFingerprint = [&](const QString &s) { return stored.value(s); };
        m_driver->Env().StoreFingerprint = [&](const QString &s, const QString &f) { stored[s] = f; };
    }
    write(proj("index.html"), "<p>tls</p>");
    QString text;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        text = TransferDialogDriver::MessageText(modal);
        auto *button = modal->findChild<QPushButton *>("Yes");
        if (!button) {
            qWarning("the modal window has no Yes button");
            modal->close();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    });
    run(tmAllFiles);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    const QString fingerprint = m_ftp->Fingerprint();
    QCOMPARE(fingerprint.count(':'), 31); // SHA-256: 32 bytes
    const QStringList lines = text.split(QRegularExpression("\r\n|\n"));
    QVERIFY2(lines.contains("SHA-256 fingerprint: " + fingerprint), qPrintable(text));
    // The blanks are optional because the way a certificate name is written out can differ between
    // versions of the TLS library.
    QVERIFY2(text.contains(QRegularExpression("Subject: CN ?= ?server")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Issuer: CN ?= ?server")), qPrintable(text));
    QVERIFY2(text.contains("Valid from: ") && text.contains("Valid until: "), qPrintable(text));
    QVERIFY2(text.contains("it is not trusted by the system's certificate store"), qPrintable(text));
    QCOMPARE(text.contains("its name does not match \"127.0.0.1\""), !nameMatches);
    QVERIFY2(!text.contains("expired") && !text.contains("not valid yet"), qPrintable(text));
    QCOMPARE(text.contains("it differs from the certificate accepted before for this server"), changed);
    if (changed)
        QCOMPARE(stored.value(server), fingerprint);

    // accepted once by fingerprint: a new client asks nothing for that server
    m_ftp = std::make_unique<TExtFtp>(m_dir->filePath("prog"), "root.pem", "", "", "");
    m_driver->Env().Ftp = m_ftp.get();
    int asked = 0;
    // Counts the call and refuses. An unexpected question would therefore show twice, in the
    // counter and in the missing upload.
    m_driver->Env().ConfirmCert = [&](const TCerticateInfo &) { return ++asked, false; };
    write(proj("index.html"), "<p>again</p>");
    run(tmAllFiles | tmOverwrite);
    QCOMPARE(asked, 0);
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/index.html"), QByteArray("<p>again</p>"));
}

// vsftpd leaves names that begin with a dot out of a plain listing. If the driver did not ask for
// them, they would seem to be missing on the server, be sent again on each run and never be
// removed by synchronizing.
void tst_TransferDriver::ftpDotFilesOnVsftpd()
{
    startFtp(0, false);
    // Deleting is limited to the project's types. Without this entry .htaccess would stay on the
    // server in the last step.
    m_project->TextTypes += ",htaccess";
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *f : {".htaccess", "sub/.x.css", "index.html"}) {
        write(proj(f), QByteArray("content of ") + f);
        setTime(proj(f), t);
    }
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 3));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/sub/.x.css"), QByteArray("content of sub/.x.css"));
    // seen on the server: not sent again
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    // and synchronisation can remove one
    QVERIFY(QFile::remove(proj(".htaccess")));
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(1, 0));
    QVERIFY(!QFileInfo::exists(m_remoteRoot + "/.htaccess"));
    QVERIFY(QFileInfo::exists(m_remoteRoot + "/sub/.x.css"));
}

void tst_TransferDriver::ftpEndlessFolderChain_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("delete server directory") << true;
    QTest::newRow("synchronise") << false;
}

// The scripted listing repeats in each folder, so walking down would never end. The driver has to
// give up at its depth limit and say so in the log. The number of CWD commands proves that it
// really stopped there. A synchronization cut short this way counts as failed.
void tst_TransferDriver::ftpEndlessFolderChain()
{
    QFETCH(bool, clear);
    // every folder on the server holds a folder "d"
    startFaulty(QJsonObject{{"fakeList", "drwxr-xr-x    1 ftp ftp 0 Jan 01  2020 d\r\n"}});
    write(proj("a.html"));
    if (clear) {
        m_driver->ActionClearServerExecute();
        waitRun();
    } else
        run(tmAllFiles | tmSubDirs | tmSync);
    const QStringList cmds = static_cast<Faulty *>(m_server.get())->commands();
    QVERIFY2(cmds.count("CWD d") <= TExtFtp::MaxDirDepth + 1, qPrintable(QString::number(cmds.count("CWD d"))));
    QVERIFY2(logLines().join('\n').contains("Folders nested deeper than 64 levels"), qPrintable(logLines().join('\n')));
    if (!clear)
        QCOMPARE(m_summaries.last().first, -1);
}

void tst_TransferDriver::ftpNamesBeyondLatin1()
{
    // vsftpd announces no UTF8: every name still goes out as UTF-8, the one a browser asks for
    startFtp(0, false);
    const QString a = QString::fromUtf8("файл.css");
    const QString b = QString::fromUtf8("фото.css");
    const QString c = QString::fromUtf8("café.css");
    write(proj(a), "a {}");
    write(proj(b), "b {}");
    write(proj(c), "c {}");
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // One count for all three names, whether or not they would fit into Latin-1.
    QCOMPARE(m_summaries.last(), qMakePair(0, 3));
    // the Cyrillic names and the one that fits Latin-1 alike: their UTF-8 bytes
    QCOMPARE(QDir(m_remoteRoot).entryList(QDir::Files, QDir::Name), (QStringList{c, a, b}));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/" + a), QByteArray("a {}"));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/" + b), QByteArray("b {}"));
    // Asks the file system for the exact bytes of the name. Qt's file functions encode a name
    // themselves and could not tell the two spellings apart. The size of 4 is that of "c {}".
    struct stat st {};
    QVERIFY(::stat((QFile::encodeName(m_remoteRoot) + "/caf\xc3\xa9.css").constData(), &st) == 0 && st.st_size == 4);
    // The same name with the single Latin-1 byte must not exist, otherwise the server would hold
    // the file twice.
    QVERIFY(::stat((QFile::encodeName(m_remoteRoot) + "/caf\xe9.css").constData(), &st) != 0);
    // the next run finds them: nothing deleted, nothing sent
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    QVERIFY(!logLines().join('\n').contains('?'));
}

// A site an older version wrote with Latin-1 names (vsftpd lists no UTF8): the synchronized
// run puts the UTF-8 names in their place and removes the Latin-1 copies by their bytes.
void tst_TransferDriver::ftpLatin1NamesOfAnOlderRun()
{
    startFtp(0, false);
    const QString cafe = QString::fromUtf8("café.css");
    write(proj(cafe), "new c {}");
    write(proj("index.html"), "<p>index</p>");
    QVERIFY(QDir().mkpath(m_remoteRoot));
    // vsftpd may write under another user than the test, so a folder made by the test has to be
    // opened to others before the run can add and delete files in it.
    QVERIFY(QFile::setPermissions(m_remoteRoot, QFile::permissions(m_remoteRoot) | QFile::WriteOther | QFile::ExeOther));
    const QByteArray root = QFile::encodeName(m_remoteRoot);
    {
        // Made through the system call because the name is a byte sequence that is not valid
        // UTF-8. QFile would encode the letter as two bytes and so create the very file the run is
        // meant to send.
        const int fd = ::open((root + "/caf\xe9.css").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "old", 3) == 3);
        ::close(fd);
    }
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    struct stat st {};
    QVERIFY(::stat((root + "/caf\xc3\xa9.css").constData(), &st) == 0);
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/" + cafe), QByteArray("new c {}"));
    QVERIFY2(::stat((root + "/caf\xe9.css").constData(), &st) != 0, qPrintable(logLines().join('\n')));
    // One deletion for the Latin-1 copy, two uploads for café.css under its UTF-8 name and
    // index.html.
    QCOMPARE(m_summaries.last(), qMakePair(1, 2));
    // and the next run has nothing to do
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

// Both names become "page.html" by the case rule. Sending both would let the later one silently
// replace the earlier, so the second must fail, and the message must name both files. Which of the
// two goes first depends on the order of the local listing, so the test accepts either content,
// but a second run must not change it.
void tst_TransferDriver::ftpTwoFilesOneRemoteName()
{
    // the case rule turns both names into "page.html"
    startFtp(1, false);
    m_project->CaseMode = tcLower;
    write(proj("Page.html"), "upper");
    write(proj("page.html"), "lower");
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_driver->NDel(), -1);
    QCOMPARE(QDir(m_remoteRoot).entryList(QDir::Files), QStringList{"page.html"});
    const QByteArray sent = TestSupport::readAll(m_remoteRoot + "/page.html");
    QVERIFY(sent == "upper" || sent == "lower");
    QVERIFY2(m_status->Failure().contains("Page.html") && m_status->Failure().contains("page.html"),
             qPrintable(m_status->Failure()));
    QVERIFY(logLines().join('\n').contains("The remote name page.html is already used by"));
    // again: the same file fails, the one sent stays as it is
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_driver->NDel(), -1);
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/page.html"), sent);
}

// Counts the commands of a run, since each one costs a round trip to the server. The delay on
// failed commands stands for servers that punish errors, which is why trying a folder first and
// making it after the refusal is accepted only for the destination itself.
void tst_TransferDriver::ftpRoundTrips()
{
    // failed commands cost 100 ms more on this server
    startFaulty(QJsonObject{{"failDelayMs", 100}});
    auto *server = static_cast<Faulty *>(m_server.get());
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *f : {"index.html", "sub/a.html", "sub/deeper/b.html"}) {
        write(proj(f), QByteArray("content of ") + f);
        setTime(proj(f), t);
    }
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 3));
    QStringList cmds = server->commands();
    // the missing destination: one refused CWD, MKD, then the CWD into it
    QCOMPARE(cmds.count("CWD /site"), 2);
    QVERIFY(cmds.indexOf("MKD /site") > cmds.indexOf("CWD /site"));
    QVERIFY(cmds.indexOf("MKD /site") < cmds.lastIndexOf("CWD /site"));
    // folders the listing does not show are made at once; a folder just made is not listed
    for (const QString &dir : {QString("sub"), QString("deeper")}) {
        // For folders below the destination, MKD has to come before the only CWD. An entry attempt
        // before it would be a failed command for each new folder.
        QVERIFY2(cmds.count("CWD " + dir) == 1 && cmds.indexOf("MKD " + dir) >= 0
                     && cmds.indexOf("MKD " + dir) < cmds.indexOf("CWD " + dir),
                 qPrintable(cmds.join('|')));
    }
    // Three folders, but a single listing: what was just created is known to be empty.
    QCOMPARE(cmds.count("LIST -a"), 1);
    // nothing changed: each folder listed once, nothing sent
    server->clearCommands();
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    cmds = server->commands();
    // The destination, sub and deeper, now that all of them exist beforehand.
    QCOMPARE(cmds.count("LIST -a"), 3);
    QVERIFY2(cmds.filter("MKD").isEmpty() && cmds.filter("STOR").isEmpty(), qPrintable(cmds.join('|')));
}

void tst_TransferDriver::ftpListedTimes_data()
{
    QTest::addColumn<int>("remoteOlderSecs");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("sent");
    // Positive seconds make the remote file older. Clocks in different zones can differ by many
    // hours but not by two days, so 172,800 seconds decide without a question, while 36,000 do
    // not.
    QTest::newRow("listed two days older: sent without asking") << 2 * 86400 << false << true;
    QTest::newRow("listed two days newer: kept without asking") << -2 * 86400 << false << false;
    QTest::newRow("listed 10 hours older: the zone may hide it, asked") << 10 * 3600 << true << true;
    QTest::newRow("listed 10 hours newer: the zone may hide it, asked") << -10 * 3600 << true << false;
    QTest::newRow("3 s older: asked, kept") << 3 << true << false;
    QTest::newRow("10 s older: asked, sent") << 10 << true << true;
}

// A LIST time (minutes, the server's zone) decides alone only far from the 5 s limit;
// otherwise MDTM asks for the exact time.
void tst_TransferDriver::ftpListedTimes()
{
    // Sets up one file of equal size on both sides, so that the time alone decides, and then looks
    // at the commands to learn whether the exact time was asked for. The result must be right in
    // both cases: a listing that cannot decide may cost a command but never a wrong decision.
    QFETCH(int, remoteOlderSecs);
    QFETCH(bool, asked);
    QFETCH(bool, sent);
    startFaulty(QJsonObject{});
    auto *server = static_cast<Faulty *>(m_server.get());
    // Ten days back keeps the remote times in the past, even for the rows where the remote file is
    // two days newer.
    const QDateTime t = QDateTime::currentDateTime().addDays(-10);
    write(proj("a.html"), "local!"); // the size of the remote file: only the time differs
    setTime(proj("a.html"), t);
    QDir().mkpath(m_remoteRoot);
    write(m_remoteRoot + "/a.html", "remote");
    setTime(m_remoteRoot + "/a.html", t.addSecs(-remoteOlderSecs));
    run(tmAllFiles);
    QCOMPARE(m_summaries.last(), qMakePair(0, sent ? 1 : 0));
    QCOMPARE(TestSupport::readAll(m_remoteRoot + "/a.html"), QByteArray(sent ? "local!" : "remote"));
    const QStringList cmds = server->commands();
    QCOMPARE(cmds.contains("MDTM a.html"), asked);
}

void tst_TransferDriver::ftpExactTimesAskedTogether_data()
{
    QTest::addColumn<int>("server"); // 0 vsftpd, 1 pyftpdlib (MLSD), 2 the scripted server
    QTest::addColumn<QJsonObject>("options");
    QTest::newRow("vsftpd") << 0 << QJsonObject{};
    QTest::newRow("pyftpdlib, exact listed times") << 1 << QJsonObject{};
    QTest::newRow("LIST in UTC") << 2 << QJsonObject{};
    QTest::newRow("LIST at UTC+05:30") << 2 << QJsonObject{{"listZoneMinutes", 330}};
    QTest::newRow("LIST at UTC-10:00") << 2 << QJsonObject{{"listZoneMinutes", -600}};
    // This server drops commands that arrive in one batch. The client has to notice this by its
    // time-out and fall back to asking one at a time.
    QTest::newRow("server loses commands sent together") << 2 << QJsonObject{{"dropPipelined", true}};
}

// Same-size files just inside and just outside the 5 s limit: each gets the decision of its
// own exact time, however the queries travel and whatever zone the listing shows.
void tst_TransferDriver::ftpExactTimesAskedTogether()
{
    QFETCH(int, server);
    QFETCH(QJsonObject, options);
    if (server == 2)
        startFaulty(options);
    else
        startFtp(server, false);
    if (options.contains("dropPipelined"))
        m_ftp->ReadTimeout = 1500; // the lost replies are waited for this long
    // remote time less local time, by name; the names' order alternates the answers
    const QList<QPair<QString, int>> offsets{{"a.html", -3},  {"b.html", -6},  {"c.html", 0},
                                             {"d.html", -10}, {"e.html", -5},  {"f.html", -59},
                                             {"g.html", 20},  {"h.html", -61}, {"i.html", -4}};
    QStringList expected;
    QDateTime t = QDateTime::currentDateTimeUtc().addDays(-10);
    // The seconds are set to 30 so that offsets from -10 to 20 stay in the same minute and look
    // equal in a listing that shows minutes only. The offsets -59 and -61 both fall into the
    // minute before.
    t = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), 30), Qt::UTC);
    QDir().mkpath(m_remoteRoot);
    QVERIFY(QFile::setPermissions(m_remoteRoot, QFile::permissions(m_remoteRoot) | QFile::WriteOther | QFile::ExeOther));
    for (const auto &[name, offset] : offsets) {
        write(proj(name), "local!");
        setTime(proj(name), t);
        write(m_remoteRoot + "/" + name, "remote");
        setTime(m_remoteRoot + "/" + name, t.addSecs(offset));
        // vsftpd writes as its own user
        QVERIFY(QFile::setPermissions(m_remoteRoot + "/" + name, QFile::ReadOwner | QFile::WriteOwner |
                                                                      QFile::ReadOther | QFile::WriteOther));
        // The strict comparison is the rule itself: five seconds older still counts as current,
        // six does not.
        if (offset < -5)
            expected << name;
    }
    run(tmAllFiles);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // vsftpd's user may not set the time of the test's files (when it is not the test's own
    // user): each is named with the server's refusal, and the run fails
    const bool refused = server == 0 && !Vsftpd::servesAsTestUser();
    // With refused times the files have still arrived, so the second number is the same, but the
    // run as a whole is marked as failed.
    QCOMPARE(m_summaries.last(), qMakePair(refused ? -1 : 0, int(expected.size())));
    if (refused)
        for (const QString &name : std::as_const(expected)) {
            const QStringList lines = logLines();
            // The step and its cause stand on two lines that follow each other, so the position of
            // the first one leads to the server's reply.
            const qsizetype at = lines.indexOf("        *** Time stamp not set: " + name);
            QVERIFY2(at >= 0 && at + 1 < lines.size() && lines.at(at + 1).contains(": 550 "),
                     qPrintable(lines.join('\n')));
        }
    QStringList sent;
    for (const auto &[name, offset] : offsets)
        if (TestSupport::readAll(m_remoteRoot + "/" + name) == "local!") {
            sent << name;
            // and got the local file's time (unless the server's user may not set it)
            if (!refused)
                QCOMPARE(QFileInfo(m_remoteRoot + "/" + name).lastModified().toUTC(), t);
        }
    QCOMPARE(sent, expected);
    // Gives null for the other servers, which keep no record of commands; the checks below are
    // then left out.
    if (auto *faulty = dynamic_cast<Faulty *>(m_server.get())) {
        const QStringList cmds = faulty->commands();
        // each asked once; after the loss the rest one by one on a new connection
        const bool lost = options.contains("dropPipelined");
        // The expression allows nothing between the command and the name. MDTM commands that set a
        // time carry the time there and are not counted.
        QCOMPARE(cmds.filter(QRegularExpression("^MDTM [a-i]\\.html$")).size(), offsets.size());
        // A second login shows that the client opened a new connection after the lost replies,
        // rather than trusting one whose answers no longer match the questions.
        QCOMPARE(cmds.count("USER u"), lost ? 2 : 1);
    }
    // and now every file counts as current
    run(tmAllFiles);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

void tst_TransferDriver::ftpThrottledUploadArrivesWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rate"); // bytes per second the server reads
    // 3,000,000 bytes at 40,000 per second take 75 seconds, and 20,000,000 at 100,000 take 200.
    // Both fit into the time waitRun() allows.
    QTest::newRow("3 MB at 40 KB/s") << 3000000 << 40000;
    QTest::newRow("20 MB at 100 KB/s") << 20000000 << 100000;
}

// On a slow link the local side finishes long before the server has read everything. Closing or
// giving up at that moment would cut the file short, so the test compares size, content and time
// on the server. It also watches that the progress shown does not run far ahead of the real state.
void tst_TransferDriver::ftpThrottledUploadArrivesWhole()
{
    QFETCH(int, size);
    QFETCH(int, rate);
    startFtp(1, false, QString(), rate);
    const QByteArray content = WriteFaults::Pattern(size);
    write(proj("big.bin"), content);
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
    setTime(proj("big.bin"), t);
    // Added so that the file counts as one of the project's types.
    m_project->BinTypes += ",bin";
    // the progress counts what the server has taken, not what waits in our send queue (the
    // server's small receive buffer: what its kernel took is close to what it wrote)
    qint64 ahead = 0;
    qint64 last = 0;
    m_onProgress = [&](qint64 bytes, qint64) {
        if (bytes <= 0)
            return;
        last = bytes;
        // The size of the file on the server's disk is read at each report. The greatest lead seen
        // must stay under 1 MB: a progress that counted bytes merely handed to the send queue
        // would exceed it at once on a large file.
        ahead = std::max(ahead, bytes - QFileInfo(m_remoteRoot + "/big.bin").size());
    };
    QElapsedTimer clock;
    clock.start();
    run(tmAllFiles | tmSubDirs);
    qInfo("%d bytes at %d bytes/s: %.1f s, summary %d/%d", size, rate, clock.elapsed() / 1000.0,
          m_summaries.isEmpty() ? 0 : m_summaries.last().first, m_summaries.isEmpty() ? 0 : m_summaries.last().second);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
    QCOMPARE(QFileInfo(m_remoteRoot + "/big.bin").size(), qint64(size));
    QVERIFY(TestSupport::readAll(m_remoteRoot + "/big.bin") == content);
    // Compared in whole seconds, because t carries milliseconds that the FTP command for setting a
    // time does not transport here.
    QCOMPARE(QFileInfo(m_remoteRoot + "/big.bin").lastModified().toUTC().toSecsSinceEpoch(), t.toSecsSinceEpoch());
    QCOMPARE(last, qint64(size));
    QVERIFY2(ahead < 1024 * 1024, qPrintable(QString("the progress ran %1 bytes ahead of the server").arg(ahead)));
    m_onProgress = nullptr;
    run(tmAllFiles | tmSubDirs);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

void tst_TransferDriver::ftpFailureInEveryPhase_data()
{
    QTest::addColumn<QJsonArray>("faults");
    QTest::addColumn<int>("size");    // of index.html
    QTest::addColumn<QString>("what");  // the failed step as the log and the summary name it
    QTest::addColumn<QString>("cause"); // part of the cause below it
    QTest::addColumn<int>("copied");
    // Makes one scripted fault: from which occurrence of the command on it applies, and how the
    // server behaves. Nine repetitions are enough to hit further attempts as well, so that a retry
    // cannot hide the fault.
    const auto fault = [](const char *verb, int nth, const char *action, const char *reply = "") {
        return QJsonObject{{"verb", verb}, {"nth", nth}, {"times", 9}, {"action", action}, {"reply", reply}};
    };
    const QString listing = "Error reading the folder listing: /site";
    const QString copying = "Error copying: index.html";
    // a synchronized run: the listing (PASV 1), gone.html deleted, the upload (PASV 2; the
    // copy reads the synchronization's listing), its time set
    QTest::newRow("listing: PASV refused")
        << QJsonArray{fault("PASV", 1, "reply", "502 PASV refused.")} << 100 << listing << "PASV: 502 PASV refused." << 0;
    QTest::newRow("listing: no reply after the data")
        << QJsonArray{fault("LIST", 1, "noEnd")} << 100 << listing << "No reply to LIST -a within 2 s" << 0;
    QTest::newRow("listing: the data connection stalls")
        << QJsonArray{fault("LIST", 1, "stall")} << 100 << listing << "No data of LIST -a came for 2 s" << 0;
    QTest::newRow("listing: control connection dropped")
        << QJsonArray{fault("PASV", 1, "drop")} << 100 << listing << "Connection reset by peer" << 0;
    // A refused deletion does not stop the run: index.html is still copied, hence the 1, although
    // the run ends as failed.
    QTest::newRow("deleting: DELE refused")
        << QJsonArray{fault("DELE", 1, "reply", "550 Permission denied.")} << 100 << "Error deleting: gone.html"
        << "DELE gone.html: 550 Permission denied." << 1;
    QTest::newRow("copying: PASV refused")
        << QJsonArray{fault("PASV", 2, "reply", "502 PASV refused.")} << 100 << copying << "PASV: 502 PASV refused." << 0;
    QTest::newRow("copying: no reply after the data")
        << QJsonArray{fault("STOR", 1, "noEnd")} << 100 << copying << "No reply to STOR index.html within 2 s" << 0;
    // 24 MB are needed here because small files would vanish into the network buffers and look
    // sent although the server reads nothing.
    QTest::newRow("copying: the data connection stalls")
        << QJsonArray{fault("STOR", 1, "stall")} << (24 << 20) << copying
        << "The server took no data of STOR index.html for 2 s" << 0;
    QTest::newRow("copying: control connection dropped")
        << QJsonArray{fault("STOR", 1, "drop")} << 100 << copying << "Connection reset by peer" << 0;
    // The upload itself is complete and counted. Only the step after it fails, and that alone
    // makes the run a failed one.
    QTest::newRow("setting times: MDTM refused")
        << QJsonArray{fault("MDTM", 1, "reply", "550 Could not set file modification time.")} << 100
        << "Time stamp not set: index.html" << "550 Could not set file modification time." << 1;
}

// A failed step of any phase ends in "Error during file transfer!" with the step and its
// cause below it, and the log names both; no error dialog stops the run.
void tst_TransferDriver::ftpFailureInEveryPhase()
{
    QFETCH(QJsonArray, faults);
    QFETCH(int, size);
    QFETCH(QString, what);
    QFETCH(QString, cause);
    QFETCH(int, copied);
    startFaulty(QJsonObject{{"faults", faults}});
    // Both limits are 2000 ms, matching the "2 s" in the expected texts. Changing them means
    // changing the table as well.
    m_driver->Env().TransferTimeoutMs = 2000;
    m_ftp->ReadTimeout = 2000;
    write(proj("index.html"), WriteFaults::Pattern(size));
    QDir().mkpath(m_remoteRoot);
    write(m_remoteRoot + "/gone.html");
    run(tmAllFiles | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(-1, copied));
    // A failure must not look like a cancel by the user, as the two are reported differently.
    QVERIFY(!m_status->Stopped());
    const QString failure = m_status->Failure();
    QVERIFY2(failure.startsWith(what + "\r\n") && failure.contains(cause), qPrintable(failure));
    const QStringList lines = logLines();
    // The step is escaped because it holds characters such as dots that mean something else in an
    // expression. The number of leading blanks is left open, since it depends on the phase.
    const qsizetype at = lines.indexOf(QRegularExpression("^ +\\*\\*\\* " + QRegularExpression::escape(what) + "$"));
    QVERIFY2(at >= 0 && at + 1 < lines.size() && lines.at(at + 1).trimmed().startsWith(LogErrorMarker)
                 && lines.at(at + 1).contains(cause),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("    Error on file transfer!"), qPrintable(lines.join('\n')));
}

void tst_TransferDriver::ftpCancelInEveryPhase_data()
{
    QTest::addColumn<bool>("listing");
    QTest::newRow("while a slow listing comes") << true;
    QTest::newRow("while a slow upload goes") << false;
}

// Cancel ends the step that runs at once and is logged as a cancel, never as an error.
void tst_TransferDriver::ftpCancelInEveryPhase()
{
    QFETCH(bool, listing);
    // At 40,000 bytes per second the upload of 3 MB would last about 78 seconds, so a run that
    // ends within five seconds of the click can only have been ended by the click.
    startFtp(1, false, QString(), 40000); // 40 KB/s each way
    QDir().mkpath(m_remoteRoot);
    if (listing) {
        // 3,000 names: a listing of a quarter megabyte, some seconds at that rate
        for (int i = 0; i < 3000; ++i)
            write(m_remoteRoot + QString("/  gone %1 %|, x.html").arg(i));
        write(proj("index.html"));
    } else {
        write(proj("big.png"), WriteFaults::Pattern(3 << 20));
    }
    QElapsedTimer clock;
    qint64 clickedAt = -1;
    // Clicks once and notes the time. Both handlers go on being called after the click, and later
    // calls must not move the time that is measured.
    const auto click = [&] {
        if (clickedAt >= 0)
            return;
        clickedAt = clock.elapsed();
        clickCancel(*m_status);
    };
    m_driver->Env().OnListing = [&](qint64) {
        QVERIFY(m_status->StatusText().startsWith("Reading the folder listing: "));
        if (listing)
            click();
    };
    m_onProgress = [&](qint64 bytes, qint64) {
        if (!listing && bytes > 0)
            click();
    };
    clock.start();
    // Synchronizing is needed in the listing row, as it makes the remote names candidates for
    // deletion. The check at the end, that the first of them still exists, would otherwise prove
    // nothing.
    run(tmAllFiles | (listing ? tmSync : 0));
    const qint64 took = clock.elapsed() - clickedAt;
    QVERIFY(clickedAt >= 0);
    QVERIFY(m_status->Stopped());
    QVERIFY2(took < 5000, qPrintable(QString("%1 ms after the click").arg(took)));
    QCOMPARE(m_summaries.last().first, -1);
    const QStringList lines = logLines();
    QVERIFY2(lines.contains("    Canceled by user!"), qPrintable(lines.join('\n')));
    QVERIFY2(!lines.join('\n').contains(LogErrorMarker), qPrintable(lines.join('\n')));
    if (listing)
        QVERIFY(QFileInfo::exists(m_remoteRoot + "/  gone 0 %|, x.html")); // nothing deleted
    else
        QVERIFY2(lines.contains("        Canceled by user: big.png"), qPrintable(lines.join('\n')));
}

void tst_TransferDriver::ftpNameWithBlanksRoundTrips_data()
{
    QTest::addColumn<int>("server");
    QTest::newRow("vsftpd (LIST)") << 0;
    QTest::newRow("pyftpdlib (MLSD)") << 1;
}

// Names that begin or end with blanks come back from the listing as the server holds them:
// a synchronized run sends them once and then finds them current.
void tst_TransferDriver::ftpNameWithBlanksRoundTrips()
{
    // If the listing lost the blanks, a remote name would match no local file. The second run
    // would then see missing and surplus files and could not end with zero and zero. The content
    // of each file is its own name, so a mix-up between the four would show too.
    QFETCH(int, server);
    startFtp(server, false);
    const QStringList names{"  two leading.html", " one leading.html", "trailing.html ", "  both.html  "};
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &name : names) {
        write(proj(name), name.toUtf8());
        setTime(proj(name), t);
    }
    run(tmAllFiles | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, int(names.size())));
    for (const QString &name : names)
        QCOMPARE(TestSupport::readAll(m_remoteRoot + "/" + name), name.toUtf8());
    // the next run deletes nothing and sends nothing
    run(tmAllFiles | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    for (const QString &name : names)
        QVERIFY2(QFileInfo::exists(m_remoteRoot + "/" + name), qPrintable(name));
    QVERIFY2(!logLines().join('\n').contains(LogErrorMarker), qPrintable(logLines().join('\n')));
}

// Gives a picture of a folder that can be compared in one step, and a difference in any name or
// content makes two pictures unequal. Hidden files are included, so left-over temporary files
// count as a difference. Empty folders do not appear and are therefore not compared.
QMap<QString, QByteArray> tst_TransferDriver::tree(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(dir).relativeFilePath(file), TestSupport::readAll(file));
    }
    return files;
}

QStringList tst_TransferDriver::copiedInLastRun() const
{
    const QStringList lines = logLines();
    // The log holds all runs of the test, and the last header marks where the latest one begins.
    // Without any header the index is -1, the loop below does not start and the result is empty.
    const qsizetype header = lines.lastIndexOf(QRegularExpression("Transfer files to server: .*"));
    QStringList copied;
    // The prefix is 21 characters long, eight blanks and "File copied: ", and the name ends before
    // " - ". A line ending in "site.css - 2024-01-02 03:04:05" thus gives "site.css". Folders are
    // not part of the line, so equal names in two folders cannot be told apart.
    for (qsizetype i = header; i >= 0 && i < lines.size(); ++i)
        if (lines.at(i).startsWith("        File copied: "))
            copied << lines.at(i).mid(21).section(" - ", 0, 0);
    return copied;
}

// Expects a started server with an empty destination, as it demands that every file is copied and
// none deleted. The times lie an hour back, so files a test changes afterwards are clearly newer.
// The final comparison wants equal names on both sides and so does not suit a project with a case
// rule.
void tst_TransferDriver::publishSite(const QStringList &files)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &f : files) {
        write(proj(f), "first " + f.toUtf8());
        setTime(proj(f), t);
    }
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, int(files.size())));
    QCOMPARE(tree(m_remoteRoot), tree(proj()));
}

void tst_TransferDriver::ftpChangesInSeveralFolders_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("sync");
    // Two modes, each without and with TLS, on three servers: twelve rows.
    for (const bool sync : {true, false})
        for (const bool tls : {false, true}) {
            const char *how = sync ? ", synchronized" : ", copy only";
            QTest::addRow("vsftpd %s%s", tls ? "FTPS" : "plain", how) << 0 << tls << sync;
            QTest::addRow("pyftpdlib %s%s", tls ? "FTPS" : "plain", how) << 1 << tls << sync;
            QTest::addRow("pure-ftpd %s%s", tls ? "FTPS" : "plain", how) << 3 << tls << sync;
        }
}

// The day's changes: a page, an image and the style sheet in three folders. Each upload is
// followed by the listing or the entering of a further folder: exactly the changed files go,
// the run ends without error, the server holds the site, and the next run has nothing to do.
void tst_TransferDriver::ftpChangesInSeveralFolders()
{
    // The first publication makes both sides equal, and then three files in three folders change
    // in size and time. The root and zeta hold no changes but are still part of the run, so the
    // driver has to move through folders in which it sends nothing.
    QFETCH(int, server);
    QFETCH(bool, tls);
    QFETCH(bool, sync);
    startFtp(server, tls);
    publishSite({"index.html", "about.html", "css/site.css", "css/print.css", "img/logo.png", "img/photo.jpg",
                 "pages/a.html", "pages/b.html", "pages/old/c.html", "zeta/z.html"});
    const QDateTime now = QDateTime::currentDateTime().addSecs(-60);
    write(proj("css/site.css"), QByteArray(10 * 1024, 'c'));
    write(proj("img/photo.jpg"), WriteFaults::Pattern(300 * 1024));
    write(proj("pages/old/c.html"), "changed page");
    for (const char *f : {"css/site.css", "img/photo.jpg", "pages/old/c.html"})
        setTime(proj(f), now);
    const int mode = tmAllFiles | tmSubDirs | (sync ? tmSync : 0);
    run(mode);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, 3));
    // The order is that of the folders css, img, pages/old. It shows that the files go folder by
    // folder and that none is sent twice.
    QCOMPARE(copiedInLastRun(), (QStringList{"site.css", "photo.jpg", "c.html"}));
    QVERIFY2(!logLines().join('\n').contains(LogErrorMarker), qPrintable(logLines().join('\n')));
    QCOMPARE(tree(m_remoteRoot), tree(proj()));

    run(mode);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    QCOMPARE(copiedInLastRun(), QStringList());
    const QStringList lines = logLines();
    // Only the part after the last header is searched, because the log still holds the runs before
    // it.
    QVERIFY2(lines.mid(lines.lastIndexOf(QRegularExpression("Transfer files to server: .*"))).contains("    Nothing to do!"),
             qPrintable(lines.join('\n')));
}

void tst_TransferDriver::ftpRunAfterFailedOrCancelledRun_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("vsftpd, after a failed run") << 0 << false;
    QTest::newRow("pyftpdlib, after a failed run") << 1 << false;
    QTest::newRow("pure-ftpd, after a failed run") << 3 << false;
    QTest::newRow("pyftpdlib (slow), after a cancelled run") << 2 << true;
}

// A run that failed or was cancelled half way leaves nothing behind for the next one: it
// sends what is missing, in every folder, and ends without error.
void tst_TransferDriver::ftpRunAfterFailedOrCancelledRun()
{
    // In the failing case css/site.css is sent before img/logo.png stops the run, so two files are
    // left for the next one. In the cancelled case the click falls into the first file and all
    // three are left. The run after that must find nothing to do, which shows that no wrong memory
    // of the failure remains.
    QFETCH(int, server);
    QFETCH(bool, cancel);
    startFtp(server, false);
    publishSite({"index.html", "css/site.css", "img/logo.png", "pages/a.html", "pages/b.html"});
    const QDateTime now = QDateTime::currentDateTime().addSecs(-60);
    // 1 MB at 256 KB per second takes about four seconds, enough for the click to hit the upload.
    // The failing case needs no delay and uses a small file.
    write(proj("css/site.css"), WriteFaults::Pattern(cancel ? 1 << 20 : 1000));
    write(proj("img/logo.png"), "new logo");
    write(proj("pages/b.html"), "new page");
    for (const char *f : {"css/site.css", "img/logo.png", "pages/b.html"})
        setTime(proj(f), now);
    const QString blocker = m_remoteRoot + "/img/logo.png";
    if (cancel) {
        m_onProgress = [&](qint64 bytes, qint64) {
            if (bytes > 0 && !m_status->Stopped())
                clickCancel(*m_status);
        };
    } else {
        // the server cannot take this file: a folder holds its name
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
    }
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last().first, -1);
    if (cancel) {
        QVERIFY(m_status->Stopped());
        QVERIFY(logLines().contains("    Canceled by user!"));
    } else {
        // Takes the obstacle away. As the original file was removed for it, logo.png is now
        // missing on the server and has to be sent anew.
        QVERIFY(QDir().rmdir(blocker));
    }
    // The handler clicks whenever the run is not stopped yet, so left in place it would cancel the
    // next run as well.
    m_onProgress = nullptr;
    m_errors.clear();
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, cancel ? 3 : 2));
    QStringList copied = copiedInLastRun();
    copied.sort();
    QCOMPARE(copied, cancel ? QStringList({"b.html", "logo.png", "site.css"}) : QStringList({"b.html", "logo.png"}));
    QCOMPARE(tree(m_remoteRoot), tree(proj()));
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

void tst_TransferDriver::ftpEachFolderListedOnce_data()
{
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("changes");
    QTest::newRow("synchronized, nothing changed") << true << false;
    QTest::newRow("synchronized, a file changed and one gone") << true << true;
    QTest::newRow("copy only, a file changed") << false << true;
}

// A run reads each remote folder's listing once, whatever its phases.
void tst_TransferDriver::ftpEachFolderListedOnce()
{
    // Deleting and copying both need to know what the server holds. The listing read for the first
    // must serve the second, since each one costs a data connection of its own. The site spans
    // five folders, and exactly five listings are allowed with any of the listing commands.
    QFETCH(bool, sync);
    QFETCH(bool, changes);
    startFaulty(QJsonObject{});
    auto *server = static_cast<Faulty *>(m_server.get());
    const QStringList files{"index.html", "a/a.html", "a/deep/d.html", "b/b.html", "b/gone.html", "c/c.css"};
    publishSite(files);
    if (changes) {
        write(proj("a/deep/d.html"), "changed");
        setTime(proj("a/deep/d.html"), QDateTime::currentDateTime().addSecs(-60));
        if (sync)
            QVERIFY(QFile::remove(proj("b/gone.html")));
    }
    server->clearCommands();
    run(tmAllFiles | tmSubDirs | (sync ? tmSync : 0));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // A deletion is expected only if a file went missing and the run synchronizes. A copy is
    // expected in both rows with changes.
    QCOMPARE(m_summaries.last(), qMakePair(changes && sync ? 1 : 0, changes ? 1 : 0));
    const QStringList cmds = server->commands();
    const QStringList listings = cmds.filter(QRegularExpression("^(LIST|MLSD|NLST)"));
    QVERIFY2(listings.size() == 5, qPrintable(cmds.join('|'))); // the root, a, a/deep, b, c
    QCOMPARE(tree(m_remoteRoot), tree(proj()));
}

void tst_TransferDriver::ftpCaseRuleOverFolders_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("folder");
    QTest::newRow("vsftpd plain, mixed case") << 0 << false << "Sec03";
    QTest::newRow("vsftpd FTPS, mixed case") << 0 << true << "Sec03";
    QTest::newRow("pyftpdlib plain, mixed case") << 1 << false << "Sec03";
    QTest::newRow("pyftpdlib FTPS, mixed case") << 1 << true << "Sec03";
    QTest::newRow("pure-ftpd plain, mixed case") << 3 << false << "Sec03";
    QTest::newRow("pure-ftpd FTPS, mixed case") << 3 << true << "Sec03";
    // The name has capitals outside Latin-1 and a blank, so lower-casing and encoding both have to
    // be right before the second run can enter the folder.
    QTest::newRow("vsftpd, a Greek folder") << 0 << false << QString::fromUtf8("Ελλάδα Τ");
    QTest::newRow("pure-ftpd, a Greek folder") << 3 << false << QString::fromUtf8("Ελλάδα Τ");
    QTest::newRow("vsftpd, a folder whose name fits Latin-1") << 0 << false << QString::fromUtf8("Ünnep Café");
    QTest::newRow("pyftpdlib, a folder whose name fits Latin-1") << 1 << false << QString::fromUtf8("Ünnep Café");
    QTest::newRow("pyftpdlib, a Greek folder") << 1 << false << QString::fromUtf8("Ελλάδα Τ");
}

// The case rule turns folders as well as files: every synchronized run after the first finds
// what the first one made, and enters, lists and deletes there.
void tst_TransferDriver::ftpCaseRuleOverFolders()
{
    // Three kinds of mistakes would show here: a folder created again under its unturned name, a
    // listing asked for under the wrong name, and a deletion aimed at a path that does not exist.
    // The deep file and the removed one therefore lie inside folders whose names are turned.
    QFETCH(int, server);
    QFETCH(bool, tls);
    QFETCH(QString, folder);
    startFtp(server, tls);
    m_project->CaseMode = tcLower;
    const QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
    const QStringList files{"Index.HTML", folder + "/Page.html", folder + "/Sub B/Deep.CSS", folder + "/Old.html"};
    for (const QString &f : files) {
        write(proj(f), f.toUtf8());
        setTime(proj(f), t);
    }
    // The remote picture to expect: names in lower case, contents unchanged. "Sec03/Sub
    // B/Deep.CSS" has to appear as "sec03/sub b/deep.css" and still hold its first spelling as
    // text.
    QMap<QString, QByteArray> expected;
    for (const QString &f : files)
        expected.insert(f.toLower(), f.toUtf8());
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, int(files.size())));
    QCOMPARE(tree(m_remoteRoot), expected);

    // the second run: nothing to do
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
    QVERIFY2(!logLines().join('\n').contains(LogErrorMarker), qPrintable(logLines().join('\n')));

    // the third: a file changed and one gone, both inside the turned folders
    write(proj(folder + "/Sub B/Deep.CSS"), "changed");
    setTime(proj(folder + "/Sub B/Deep.CSS"), t.addSecs(600));
    QVERIFY(QFile::remove(proj(folder + "/Old.html")));
    expected.insert((folder + "/Sub B/Deep.CSS").toLower(), "changed");
    expected.remove((folder + "/Old.html").toLower());
    run(tmAllFiles | tmSubDirs | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // One deletion for Old.html and one copy for Deep.CSS. A higher number would mean that turned
    // names were not recognised.
    QCOMPARE(m_summaries.last(), qMakePair(1, 1));
    QCOMPARE(tree(m_remoteRoot), expected);
    run(tmAllFiles | tmSubDirs | tmSync);
    QCOMPARE(m_summaries.last(), qMakePair(0, 0));
}

void tst_TransferDriver::ftpWindowAnswersInEveryPhase_data()
{
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("command"); // the phase's command, as the server logs it
    // No occurrence is given, unlike in the table of failures: the fault is meant to apply from
    // the start, as the test needs the run to hang in the phase under test.
    const auto fault = [](const char *verb, const char *action) {
        return QJsonArray{QJsonObject{{"verb", verb}, {"action", action}, {"times", 9}}};
    };
    QTest::newRow("connecting: a reply that drips")
        << QJsonObject{{"dripReply", QJsonObject{{"verb", "PWD"}, {"everyMs", 300}}}} << "PWD";
    QTest::newRow("listing at 200 B/s") << QJsonObject{{"listRate", 200}} << "LIST";
    QTest::newRow("deleting: DELE never answered") << QJsonObject{{"faults", fault("DELE", "mute")}} << "DELE";
    QTest::newRow("copying: the upload stalls") << QJsonObject{{"faults", fault("STOR", "stall")}} << "STOR";
    QTest::newRow("setting times: MDTM never answered") << QJsonObject{{"faults", fault("MDTM", "mute")}} << "MDTM";
}

// Whatever the server's pace, the window's own events go on during every phase of a run (a
// timer on the GUI thread keeps its beat), and Cancel ends the run at once, as a cancel.
void tst_TransferDriver::ftpWindowAnswersInEveryPhase()
{
    // Two timers run on the thread of the window. One measures the longest pause between its
    // beats, the other watches the server's command record and presses Cancel once the phase has
    // begun. The run is started without run(), because the spy has to be in place beforehand and a
    // shorter limit applies.
    QFETCH(QJsonObject, options);
    QFETCH(QString, command);
    startFaulty(options);
    auto *server = static_cast<Faulty *>(m_server.get());
    // Two minutes, far beyond what the checks allow. If the run ends within a second of the click,
    // it was the cancel and not a time-out that ended it.
    m_driver->Env().TransferTimeoutMs = 120000;
    m_ftp->ReadTimeout = 120000;
    write(proj("index.html"), WriteFaults::Pattern(4096));
    QDir().mkpath(m_remoteRoot);
    for (int i = 0; i < 40; ++i) // a listing of some kilobytes
        write(m_remoteRoot + QString("/gone %1.html").arg(i));
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&] {
        // The gap is measured from beat to beat. If a callback of the run blocked this thread, the
        // next beat would come late and the gap would show by how much.
        longestGap = std::max(longestGap, clock.elapsed() - lastBeat);
        lastBeat = clock.elapsed();
    });
    beat.start(20);
    qint64 clickedAt = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // Waits until the server has logged the phase's command, so the click falls into that
        // phase. The word boundary keeps a longer command with the same beginning from matching,
        // and the check of clickedAt allows only one click.
        if (clickedAt < 0 && !server->commands().filter(QRegularExpression("^" + command + "\\b")).isEmpty()) {
            clickedAt = clock.elapsed();
            clickCancel(*m_status);
        }
    });
    poll.start(20);
    QSignalSpy finished(m_driver.get(), &TTransferDriver::runFinished);
    m_driver->Transfer(tmAllFiles | tmSync, QString(), QString(), m_docs);
    QVERIFY(finished.wait(60000));
    const qint64 took = clock.elapsed() - clickedAt;
    beat.stop();
    QVERIFY2(clickedAt >= 0, qPrintable(server->commands().join('|')));
    QVERIFY2(took < 1000, qPrintable(QString("%1 ms after the click").arg(took)));
    QVERIFY2(longestGap < 1000, qPrintable(QString("the window's timer waited %1 ms").arg(longestGap)));
    QVERIFY(m_status->Stopped());
    QCOMPARE(m_summaries.last().first, -1);
    const QStringList lines = logLines();
    QVERIFY2(lines.contains("    Canceled by user!"), qPrintable(lines.join('\n')));
    QVERIFY2(!lines.join('\n').contains(LogErrorMarker), qPrintable(lines.join('\n')));

    // the next run, to a server that behaves, starts from a clear cancel
    m_server.reset();
    // Sets new connection data in the same project, while driver and FTP client stay the same. A
    // cancel still remembered in either of them would end this run at once.
    startFaulty(QJsonObject{});
    run(tmAllFiles | tmSync);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_summaries.last(), qMakePair(0, 1));
}

// The driver destroyed while a run waits on the server (the program goes): the run ends,
// nothing is left running and no report arrives afterwards.
void tst_TransferDriver::destroyedDuringRun()
{
    // At 100 bytes per second the listing of twenty names takes far longer than the test waits, so
    // the run is certain to be busy when the driver goes.
    startFaulty(QJsonObject{{"listRate", 100}});
    auto *server = static_cast<Faulty *>(m_server.get());
    write(proj("index.html"));
    QDir().mkpath(m_remoteRoot);
    for (int i = 0; i < 20; ++i)
        write(m_remoteRoot + QString("/gone %1.html").arg(i));
    m_driver->Transfer(tmAllFiles | tmSync, QString(), QString(), m_docs);
    QVERIFY(m_driver->Running());
    // Keeps events going while it waits for the server to see the command. Destroying the driver
    // before that might meet a run that is still connecting, which is another case.
    QTRY_VERIFY_WITH_TIMEOUT(!server->commands().filter(QRegularExpression("^LIST")).isEmpty(), 20000);
    QElapsedTimer clock;
    clock.start();
    // The destructor has to stop the worker and wait for it. One second is the limit, although the
    // listing alone would need many more. cleanup() later finds an empty pointer, which is
    // harmless.
    m_driver.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    // reports still queued would run now
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(m_summaries.isEmpty());
    // All twenty files are still there: a listing that was broken off must not be used to delete
    // anything.
    QCOMPARE(QDir(m_remoteRoot).entryList({"gone*"}).size(), 20);
}

// Supplies main() with an application object, which the windows and event loops need. The
// generated file is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(tst_TransferDriver)
#include "tst_TransferDriver.moc"
