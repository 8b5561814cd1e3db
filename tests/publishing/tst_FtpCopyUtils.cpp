/*
 * Checks that a local copy and an FTP upload either deliver the whole file or leave the agreed
 * state behind, and that their progress counts come in order. A test writes a random source into a
 * fresh temporary folder, starts a local server if it uploads, builds a TCopyThread or
 * TWriteFtpThread, sets the callbacks and calls RunHere(). That call does the work on the calling
 * thread and returns the code that ErrorCode() then repeats. The callbacks therefore run inside
 * RunHere(): a negative count announces a file's size, and the positive ones after it give the
 * bytes moved so far.
 */
#include "publishing/FtpCopyUtils.h"
#include "publishing/FtpUtils.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace FtpTestServers;

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// row starts with an empty folder and without a server.
class tst_FtpCopyUtils : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copyKeepsBytesAndTime();
    void copyErrors_data();
    void copyErrors();
    void cancelledCopyKeepsOldDestination_data();
    void cancelledCopyKeepsOldDestination();
    void failedCopyKeepsOldDestination_data();
    void failedCopyKeepsOldDestination();
    void uploadWithVerification_data();
    void uploadWithVerification();
    void verificationFindsShorterCopy();
    void cancelSlowUpload();
    void fileListOnOneWorker_data();
    void fileListOnOneWorker();
    void longListReportsInOrder();
    void uploadListSetsTimes();
    void cancelInsideReport();
    void countsAddUpToFileSize_data();
    void countsAddUpToFileSize();

private:
    QString makeFile(const QString &name, int size);
    // The address and login of the running m_server.
    void loginTo(TExtFtp &ftp) const;
    // A server that reads 256 KiB a second: a 16 MiB upload takes a minute.
    bool startSlowServer();
    // Calls cancel(), on a thread of its own, once `reached` was released (at most 10 s later).
    static std::thread cancelWhen(QSemaphore &reached, std::function<void()> cancel);
    // Recreated by init(); deleting the object also deletes the folder and what the test left in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PyFtpd> m_server;
};

// Fills in the login but does not connect. m_server has to be started first, because its port is
// read here.
void tst_FtpCopyUtils::loginTo(TExtFtp &ftp) const
{
    ftp.Host = "127.0.0.1";
    ftp.Port = m_server->port();
    ftp.Username = PyFtpd::user();
    ftp.Password = PyFtpd::password();
}

bool tst_FtpCopyUtils::startSlowServer()
{
    // Stored in the member before the start, so that cleanup() also disposes of a server that
    // failed to start.
    m_server = std::make_unique<PyFtpd>();
    PyFtpd::Options o;
    o.readLimit = 256 * 1024; // bytes per second
    QString error;
    if (!m_server->start(o, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

std::thread tst_FtpCopyUtils::cancelWhen(QSemaphore &reached, std::function<void()> cancel)
{
    // The thread holds a reference to the semaphore, so the caller must join it before `reached`
    // goes out of scope. If the point to cancel at is not reached, the wait ends after 10 s
    // without a cancel, and the join still returns.
    return std::thread([&reached, cancel = std::move(cancel)] {
        if (reached.tryAcquire(1, 10000))
            cancel();
    });
}

QString tst_FtpCopyUtils::makeFile(const QString &name, int size)
{
    // fillRange() writes whole 32-bit words, so the buffer is rounded up and cut back after
    // filling: size 10 gives 12 bytes, filled as 3 words, then truncated to 10.
    QByteArray b((size + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    b.truncate(size);
    const QString path = m_dir->filePath(name);
    TestSupport::writeAll(path, b);
    return path;
}

void tst_FtpCopyUtils::init() { m_dir = std::make_unique<QTemporaryDir>(); }
void tst_FtpCopyUtils::cleanup()
{
    // Qt Test keeps one object for all tests; without these resets a server would live on into the
    // next test.
    m_server.reset();
    m_dir.reset();
}

void tst_FtpCopyUtils::copyKeepsBytesAndTime()
{
    const QString src = makeFile("src.bin", 700000);
    // A time in the past: a copy stamped with the moment of its writing would fail the comparison
    // below.
    const QDateTime when(QDate(2023, 3, 4), QTime(5, 6, 7));
    {
        QFile f(src);
        // setFileTime() needs an open file, and ReadWrite opens it without cutting it to zero
        // length. The block closes it before the copy begins.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString dst = m_dir->filePath("out/dst.bin");
    QDir().mkpath(m_dir->filePath("out"));
    QList<qint64> counts;
    TCopyThread t(src, dst, 65536);
    QThread *const runner = QThread::currentThread();
    t.SetOnProgress([&](TFileAction a, qint64 n, bool) {
        // A check that fails in a callback records the failure and leaves just the callback; the
        // copy itself runs on.
        QCOMPARE(QThread::currentThread(), runner); // the reports are calls on the running thread
        QCOMPARE(a, acCopy);
        counts << n;
    });
    QCOMPARE(t.RunHere(), 0);
    QVERIFY(t.Done());
    QCOMPARE(t.ErrorCode(), 0);
    QCOMPARE(TestSupport::readAll(dst), TestSupport::readAll(src));
    QCOMPARE(QFileInfo(dst).lastModified(), when);
    QCOMPARE(counts.first(), qint64(-700000));
    QCOMPARE(counts.last(), qint64(700000));
}

void tst_FtpCopyUtils::copyErrors_data()
{
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<int>("code");
    QTest::newRow("source vanished") << false << "x.bin" << (258 | 4096);
    QTest::newRow("no destination name") << true << "" << (257 | 4096);
    // The copy makes no folders of its own, which is why other tests create "out" before they copy
    // into it.
    QTest::newRow("destination folder missing") << true << "no/such/folder/x.bin" << (259 | 4096);
}

void tst_FtpCopyUtils::copyErrors()
{
    QFETCH(bool, sourceExists);
    QFETCH(QString, dest);
    QFETCH(int, code);
    const QString src = sourceExists ? makeFile("s.bin", 10) : m_dir->filePath("gone.bin");
    // filePath("") would return the folder itself, so an empty name is passed on as it is to reach
    // the check for a missing name.
    TCopyThread t(src, dest.isEmpty() ? dest : m_dir->filePath(dest), 4096);
    QCOMPARE(t.RunHere(), code);
    QCOMPARE(t.ErrorCode(), code);
}

void tst_FtpCopyUtils::cancelledCopyKeepsOldDestination_data()
{
    QTest::addColumn<bool>("otherThread");
    QTest::newRow("cancelled inside a count's call") << false;
    // as the window cancels the run's worker: the copy waits at that count until it came
    QTest::newRow("cancelled from another thread") << true;
}

void tst_FtpCopyUtils::cancelledCopyKeepsOldDestination()
{
    QFETCH(bool, otherThread);
    const QString src = makeFile("big.bin", 4 * 1024 * 1024);
    const QString dst = m_dir->filePath("dst.bin");
    TestSupport::writeAll(dst, "old content");
    TCopyThread t(src, dst, 4096);
    bool cancelled = false;
    QSemaphore reached, given;
    std::thread canceller;
    if (otherThread)
        canceller = cancelWhen(reached, [&] {
            t.RequestCancel();
            given.release();
        });
    t.SetOnProgress([&](TFileAction, qint64 n, bool) {
        // With 4096-byte buffers the first count above 65536 is 69632, the 17th, far from the end
        // at 4 MiB. The opening negative count does not pass this test, and the flag limits the
        // cancel to one.
        if (n > 65536 && !cancelled) {
            cancelled = true;
            if (otherThread) {
                // Two semaphores make the order certain: `reached` lets the other thread cancel,
                // and `given` holds the copy in this callback until RequestCancel() has returned.
                // Without the second wait a fast local copy could finish first.
                reached.release();
                QVERIFY(given.tryAcquire(1, 10000));
            } else {
                t.RequestCancel();
            }
        }
    });
    const int code = t.RunHere();
    // The thread uses both semaphores and t, so it must end before they go; destroying a joinable
    // std::thread would also terminate the program.
    if (canceller.joinable())
        canceller.join();
    QVERIFY(cancelled);
    QCOMPARE(code, 128 | 4096);
    QCOMPARE(t.ErrorCode(), 128 | 4096);
    QCOMPARE(TestSupport::readAll(dst), QByteArray("old content"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

void tst_FtpCopyUtils::failedCopyKeepsOldDestination_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refusingFolder");
    QTest::newRow("0 bytes left, 12,000 bytes") << qint64(0) << 12000 << false;
    QTest::newRow("8 KiB left, 3 MB") << qint64(8192) << (3 << 20) << false;
    // 8192 bytes are two of the copy's 4096-byte buffers, and 12,000 bytes need a third.
    QTest::newRow("folder refuses new files, 8 KiB left, 12,000 bytes") << qint64(8192) << 12000 << true;
}

void tst_FtpCopyUtils::failedCopyKeepsOldDestination()
{
    QFETCH(qint64, limit);
    QFETCH(int, size);
    QFETCH(bool, refusingFolder);
    const QString src = makeFile("src.bin", size);
    QVERIFY(QDir().mkpath(m_dir->filePath("out")));
    const QString dst = m_dir->filePath("out/dst.bin");
    const QByteArray old = WriteFaults::Pattern(3000);
    QVERIFY(TestSupport::writeAll(dst, old));
    // An optional, so that the lock exists in one row alone and then lasts to the end of the
    // function. It is taken after the old destination was written, since the folder is to refuse
    // new files from then on.
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (refusingFolder) {
        locked.emplace(m_dir->filePath("out"));
        QVERIFY2(locked->ok(), locked->message());
    }
    {
        // The limit ends with this block: it is meant for the copy alone, not for the files
        // written before it or the checks after it.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        TCopyThread t(src, dst, 4096);
        QCOMPARE(t.RunHere(), int(ftpDestWriteError) | 4096);
        QVERIFY2(t.SysErrorMsg().contains(WriteFaults::TooLargeText()), qPrintable(t.SysErrorMsg()));
    }
    QCOMPARE(TestSupport::readAll(dst), old);
    // QDir::Hidden makes a left-over temporary file show even if its name begins with a dot.
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"dst.bin"}));
}

void tst_FtpCopyUtils::uploadWithVerification_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("small file compared in memory") << 300000;
    QTest::newRow("one byte above the memory limit, compared in a temporary file")
        << int(TWriteFtpThread::MemoryCompareLimit + 1);
}

void tst_FtpCopyUtils::uploadWithVerification()
{
    QFETCH(int, size);
    // vsftpd for the big file: it moves 50 MiB far quicker than the Python server
    const bool big = size > TWriteFtpThread::MemoryCompareLimit;
    std::unique_ptr<ServerBase> server;
    QString error;
    TExtFtp ftp;
    ftp.Host = "127.0.0.1";
    QString remote;
    if (big) {
        auto s = std::make_unique<Vsftpd>();
        QVERIFY2(s->start(&error), qPrintable(error));
        ftp.Username = "anonymous";
        // A path on the disk, read from s before the move below leaves s empty. The client reaches
        // the same file as /pub/page.html.
        remote = s->uploadDir() + "/page.html";
        server = std::move(s);
    } else {
        auto s = std::make_unique<PyFtpd>();
        QVERIFY2(s->start({}, &error), qPrintable(error));
        ftp.Username = PyFtpd::user();
        ftp.Password = PyFtpd::password();
        remote = s->root() + "/page.html";
        server = std::move(s);
    }
    ftp.Port = server->port();
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir(big ? "/pub" : "/"));
    const QString tmp = m_dir->filePath("tmp");
    QDir().mkpath(tmp);
    // A folder of its own, so that a file seen in it during the read-back is the comparison file.
    ftp.SetTempDir(tmp);
    const QString src = makeFile("page.html", size);
    QSet<int> actions;
    int tempFilesSeen = 0;
    TWriteFtpThread t(&ftp, src, ftp.CurrentDir(), "page.html", true, 262144);
    QThread *const runner = QThread::currentThread();
    t.SetOnProgress([&](TFileAction a, qint64, bool) {
        QCOMPARE(QThread::currentThread(), runner);
        actions.insert(a);
        if (a == acFtpRead)
            tempFilesSeen = std::max(tempFilesSeen, int(QDir(tmp).entryList(QDir::Files).size()));
    });
    QCOMPARE(t.RunHere(), 0);
    QVERIFY(t.Done());
    QVERIFY(actions.contains(acFtpWrite));
    QVERIFY(actions.contains(acFtpRead));
    QVERIFY(actions.contains(acVerify));
    QCOMPARE(t.FileSize(), qint64(size));
    QCOMPARE(tempFilesSeen, big ? 1 : 0);
    QVERIFY(QDir(tmp).entryList(QDir::Files).isEmpty()); // the comparison file is gone again
    QVERIFY(TestSupport::readAll(remote) == TestSupport::readAll(src));
}

void tst_FtpCopyUtils::verificationFindsShorterCopy()
{
    m_server = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(m_server->start({}, &error), qPrintable(error));
    TExtFtp ftp;
    loginTo(ftp);
    QVERIFY(ftp.Connect());
    const QString src = makeFile("page.html", 100000);
    const QString remote = m_server->root() + "/page.html";
    TWriteFtpThread t(&ftp, src, "/", "page.html", true, 65536);
    // the server's copy loses its tail between upload and verification
    t.SetOnProgress([&](TFileAction a, qint64 n, bool) {
        // A negative count under acFtpRead opens the read-back, so the upload is complete here and
        // the 100000 bytes on the server can be cut to 99000 before they are compared.
        if (a == acFtpRead && n < 0)
            QFile::resize(remote, 99000);
    });
    QCOMPARE(t.RunHere(), 277 | 4096);
    QVERIFY(!QFile::exists(remote)); // a bad copy does not stay as the current one
}

void tst_FtpCopyUtils::cancelSlowUpload()
{
    QVERIFY(startSlowServer());
    TExtFtp ftp;
    loginTo(ftp);
    QVERIFY(ftp.Connect());
    const QString src = makeFile("slow.bin", 16 * 1024 * 1024); // a minute at that rate
    TWriteFtpThread t(&ftp, src, "/", "slow.bin", false, 65536);
    // as the window cancels the run: from another thread, while the upload waits on the server
    QSemaphore reached;
    // Needs no lock or atomic: the callback runs on the thread that called RunHere(), and the
    // canceller touches just the semaphore and t.
    bool released = false;
    t.SetOnProgress([&](TFileAction a, qint64 n, bool) {
        if (a == acFtpWrite && n > 256 * 1024 && !released) {
            released = true;
            reached.release();
        }
    });
    std::thread canceller = cancelWhen(reached, [&t] { t.RequestCancel(); });
    QElapsedTimer timer;
    timer.start();
    const int code = t.RunHere();
    canceller.join();
    QVERIFY(released);
    QVERIFY(t.Done());
    QCOMPARE(code, 128 | 4096);
    QCOMPARE(t.ErrorCode(), 128 | 4096);
    // At 256 KiB a second 16 MiB would take 64 s, so ending within 15 s shows that the transfer
    // was cut off and not awaited.
    QVERIFY2(timer.elapsed() < 15000, "the running upload is interrupted");
    // the partial upload was removed on the server
    QTRY_VERIFY(!QFile::exists(m_server->root() + "/slow.bin"));
}

void tst_FtpCopyUtils::fileListOnOneWorker_data()
{
    QTest::addColumn<bool>("secondMissing");
    QTest::addColumn<bool>("stopped"); // the stop flag set before the worker starts
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("code");
    QTest::newRow("all copied") << false << false << "start 0|done 0 0|start 1|done 1 0|start 2|done 2 0" << 0;
    // 4354 is 258 | 4096, the code of a missing source; the third file is not even started.
    QTest::newRow("the first failure ends the list")
        << true << false << "start 0|done 0 0|start 1|done 1 4354" << (258 | 4096);
    // A stop is no failure: the run returns 0 without one event.
    QTest::newRow("stopped before the first file") << false << true << "" << 0;
}

// One worker copies several files in turn; its events come on the running thread in order,
// each file's progress between its start and its end.
void tst_FtpCopyUtils::fileListOnOneWorker()
{
    QFETCH(bool, secondMissing);
    QFETCH(bool, stopped);
    QFETCH(QString, events);
    QFETCH(int, code);
    QDir().mkpath(m_dir->filePath("out"));
    std::vector<TCopyThread::TJob> jobs;
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("f%1.bin").arg(i);
        // The sizes differ, 1000, 1001 and 1002 bytes, so that a size can be matched to its file.
        const QString src = secondMissing && i == 1 ? m_dir->filePath("gone.bin") : makeFile(name, 1000 + i);
        jobs.push_back({src, m_dir->filePath("out/" + name), QDateTime()});
    }
    // Handed over by address, so it has to outlive the run.
    std::atomic<bool> stop {stopped};
    QStringList seen;
    QList<qint64> sizes;
    TCopyThread t(QString(), QString(), 4096);
    t.SetJobs(jobs, &stop);
    QThread *const runner = QThread::currentThread();
    t.OnFileStart = [&](int i) {
        QCOMPARE(QThread::currentThread(), runner);
        seen << QString("start %1").arg(i);
    };
    t.OnFileDone = [&](int i, int c, const QString &) {
        seen << QString("done %1 %2").arg(i).arg(c);
    };
    t.SetOnProgress([&](TFileAction, qint64 n, bool) {
        // The last event must be a start, so a count that came before its file's start or after
        // its end would fail here.
        QVERIFY(seen.last().startsWith("start"));
        if (n < 0)
            sizes << -n;
    });
    QCOMPARE(t.RunHere(), code);
    QVERIFY(t.Done());
    QCOMPARE(seen.join('|'), events);
    QCOMPARE(t.ErrorCode(), code);
    if (!stopped)
        QCOMPARE(sizes.first(), qint64(1000));
    QCOMPARE(QFile::exists(m_dir->filePath("out/f2.bin")), !secondMissing && !stopped);
    if (!stopped)
        QCOMPARE(TestSupport::readAll(m_dir->filePath("out/f0.bin")), TestSupport::readAll(m_dir->filePath("f0.bin")));
}

// A long list, some files in several counts: every file's reports come in order, its counts
// between its start and its end, and every file arrives whole.
void tst_FtpCopyUtils::longListReportsInOrder()
{
    QDir().mkpath(m_dir->filePath("out"));
    std::vector<TCopyThread::TJob> jobs;
    QStringList want;
    // Files 0, 10, 20 and so on have 200000 bytes, 49 buffers of 4096; the others have 101 to 159
    // bytes and fit into one.
    for (int i = 0; i < 60; ++i) {
        const QString name = QString("f%1.bin").arg(i);
        // every tenth file takes several counts
        jobs.push_back({makeFile(name, i % 10 == 0 ? 200000 : 100 + i), m_dir->filePath("out/" + name), QDateTime()});
        want << QString("start %1").arg(i) << QString("done %1").arg(i);
    }
    QStringList seen;
    TCopyThread t(QString(), QString(), 4096);
    t.SetJobs(jobs);
    t.OnFileStart = [&](int i) { seen << QString("start %1").arg(i); };
    t.OnFileDone = [&](int i, int code, const QString &) {
        QCOMPARE(code, 0);
        seen << QString("done %1").arg(i);
    };
    t.SetOnProgress([&](TFileAction, qint64, bool) { QVERIFY(seen.last().startsWith("start")); });
    QCOMPARE(t.RunHere(), 0);
    QVERIFY(t.Done());
    QCOMPARE(seen, want);
    for (int i = 0; i < 60; ++i) {
        const QString name = QString("f%1.bin").arg(i);
        QCOMPARE(QFileInfo(m_dir->filePath("out/" + name)).size(), QFileInfo(m_dir->filePath(name)).size());
    }
}

// A list of uploads on one worker: every file arrives with the time stamp it was given.
void tst_FtpCopyUtils::uploadListSetsTimes()
{
    m_server = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(m_server->start({}, &error), qPrintable(error));
    TExtFtp ftp;
    loginTo(ftp);
    QVERIFY(ftp.Connect());
    std::vector<TCopyThread::TJob> jobs;
    // Each file gets a stamp one second later than the one before, p19.html 07:08:28, so swapped
    // stamps would show.
    const QDateTime base(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    for (int i = 0; i < 20; ++i)
        jobs.push_back({makeFile(QString("p%1.html").arg(i), 2000 + i), QString("p%1.html").arg(i), base.addSecs(i)});
    int done = 0;
    // The names of the single upload stay empty; in each job the second field is the name on the
    // server.
    TWriteFtpThread t(&ftp, QString(), "/", QString(), false, 65536);
    t.SetJobs(jobs);
    t.OnFileDone = [&](int i, int c, const QString &) {
        QCOMPARE(i, done);
        QCOMPARE(c, 0);
        ++done;
    };
    QCOMPARE(t.RunHere(), 0);
    QCOMPARE(done, 20);
    for (int i = 0; i < 20; ++i) {
        const QFileInfo fi(m_server->root() + QString("/p%1.html").arg(i));
        QCOMPARE(fi.size(), qint64(2000 + i));
        QCOMPARE(fi.lastModified().toUTC(), base.addSecs(i));
    }
}

// A cancel from inside one of the worker's own reports returns at once, and the upload ends
// cancelled, its partial file removed.
void tst_FtpCopyUtils::cancelInsideReport()
{
    QVERIFY(startSlowServer());
    TExtFtp ftp;
    loginTo(ftp);
    QVERIFY(ftp.Connect());
    const QString src = makeFile("slow.bin", 16 * 1024 * 1024);
    bool cancelled = false;
    bool returned = false;
    TWriteFtpThread t(&ftp, src, "/", "slow.bin", false, 65536);
    t.SetOnProgress([&](TFileAction a, qint64 n, bool) {
        if (a == acFtpWrite && n > 256 * 1024 && !cancelled) {
            // Set before the call, so that a later report asks no second time. `returned` is set
            // after it: this callback runs on the uploading thread, and a RequestCancel() that
            // waited for the upload to end would wait for itself.
            cancelled = true;
            t.RequestCancel();
            returned = true;
        }
    });
    QElapsedTimer timer;
    timer.start();
    const int code = t.RunHere();
    QVERIFY(cancelled);
    QVERIFY(returned);
    QVERIFY(t.Done());
    QCOMPARE(code, 128 | 4096);
    QCOMPARE(t.ErrorCode(), 128 | 4096);
    QVERIFY2(timer.elapsed() < 15000, "the running upload is interrupted");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_server->root() + "/slow.bin"), 15000);
}

void tst_FtpCopyUtils::countsAddUpToFileSize_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("copy") << false;
    QTest::newRow("upload") << true;
}

// Every count is reported, in order: their steps add up to the file's size.
void tst_FtpCopyUtils::countsAddUpToFileSize()
{
    QFETCH(bool, upload);
    // Not a multiple of 4096: 170 full buffers and one of 3681 bytes, so 171 counts are expected
    // of the copy.
    const int size = 700001;
    const QString src = makeFile("src.bin", size);
    TExtFtp ftp;
    std::unique_ptr<TCopyThread> t;
    if (upload) {
        m_server = std::make_unique<PyFtpd>();
        QString error;
        QVERIFY2(m_server->start({}, &error), qPrintable(error));
        loginTo(ftp);
        QVERIFY(ftp.Connect());
        t = std::make_unique<TWriteFtpThread>(&ftp, src, "/", "src.bin", false, 65536);
    } else {
        t = std::make_unique<TCopyThread>(src, m_dir->filePath("dst.bin"), 4096);
    }
    const TFileAction want = upload ? acFtpWrite : acCopy;
    qint64 last = 0;
    qint64 sum = 0;
    int counts = 0;
    int starts = 0;
    bool backwards = false;
    t->SetOnProgress([&](TFileAction a, qint64 n, bool) {
        if (a != want)
            return;
        if (n < 0) {
            ++starts;
            QCOMPARE(n, qint64(-size));
            return;
        }
        // A count equal to the last one is a repeat, a smaller one came late; both set the flag
        // for the check after the run.
        backwards = backwards || n <= last;
        sum += n - last;
        last = n;
        ++counts;
    });
    QCOMPARE(t->RunHere(), 0);
    QVERIFY(t->Done());
    QCOMPARE(starts, 1);
    QVERIFY2(!backwards, "a count came late or twice");
    QCOMPARE(sum, qint64(size));
    // The number of counts is checked for the copy alone, which reports once per buffer.
    if (!upload)
        QCOMPARE(counts, (size + 4095) / 4096); // one per buffer
}

QTEST_GUILESS_MAIN(tst_FtpCopyUtils)
#include "tst_FtpCopyUtils.moc"

