/*
 * Tests saving through WriteFileAtomic and TSaveFile: whatever goes wrong, a file must end up with
 * its old bytes or its new ones. Normally the new bytes replace the file only on Commit; a file
 * with a second hard link, or in a folder that refuses new files, is overwritten in place while a
 * copy of the old bytes waits in the recovery folder. Size limits and locked folders from
 * WriteFaults provoke the failures. For a save killed halfway, the program starts itself as a
 * child, which saves step by step under the test's control.
 */
#include "platform/SaveFile.h"
#include "platform/FileIdentity.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using WriteFaults::Pattern;

class tst_SaveFile : public QObject
{
    Q_OBJECT

private slots:
    void failedWriteKeepsOldBytes_data();
    void failedWriteKeepsOldBytes();
    void inPlaceWriteFailingMidwayPutsOldBytesBack_data();
    void inPlaceWriteFailingMidwayPutsOldBytesBack();
    void hardLinkedFileWrittenInPlace_data();
    void hardLinkedFileWrittenInPlace();
    void refusingFolderWritesInPlace_data();
    void refusingFolderWritesInPlace();
    void streamedWriteReplacesOnCommitOnly();
    void keepsModeAndFollowsLink();
    void missingFolderGivesReason();
    void killedSaveLeavesOldOrNew_data();
    void killedSaveLeavesOldOrNew();
    void tempOfLiveWriterStays();
    void secretFileIsPrivate_data();
    void secretFileIsPrivate();
};

namespace {

// The reason of a failure into *reason, as the assertions below read it.
bool writeAtomic(const QString &name, const QByteArray &bytes, QString *reason,
                 TFileAccess access = TFileAccess::Keep)
{
    // Overwrites *reason on success too, so an old text cannot pass for the reason of a later
    // call.
    const auto written = WriteFileAtomic(name, bytes, access);
    *reason = written.Message();
    return written.Ok();
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are included so that a leftover temporary cannot escape the comparison. The
    // list is sorted by name, which the expected lists have to follow, and a folder that does not
    // exist gives an empty one.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The recovery folder of a test: a cache folder of its own while the object lives.
class TOwnCache
{
public:
    // The old value is saved before the variable is changed, as members are set up before the
    // constructor body runs. A child process started meanwhile inherits the new value and so uses
    // the same recovery folder as the test.
    TOwnCache() : m_old(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", m_dir.path().toUtf8()); }
    ~TOwnCache() { qputenv("XDG_CACHE_HOME", m_old); }
    // A copy would put the old variable back while the original is still in use.
    TOwnCache(const TOwnCache &) = delete;
    TOwnCache &operator=(const TOwnCache &) = delete;
    QString path() const { return m_dir.path(); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

constexpr qsizetype kPieces = 6;

// The child of killedSaveLeavesOldOrNew: saves `size` bytes to the file in kPieces writes,
// names each step on stdout and waits for a line on stdin before the next one.
int runSavingChild(const QString &fileName, qsizetype size)
{
    QFile in;
    // Each failure has an exit code of its own, 2 to 5, so the step that failed can be told apart.
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    // Stops the child at a known point. A pipe is block-buffered, so without the flush the parent
    // would never see the line. The read then blocks until the parent answers, and a parent that
    // is about to kill the child gives no answer.
    auto step = [&in](const char *name) {
        std::fprintf(stdout, "%s\n", name);
        std::fflush(stdout);
        in.readLine();
    };
    // The same size and letter as the content the parent builds, which lets it recognise a
    // completed save.
    const QByteArray content = Pattern(size, 'N');
    TSaveFile f(fileName);
    if (!f.Open(content.size()))
        return 3;
    step("opened");
    // The extra byte keeps the number of pieces at kPieces when the division leaves a rest:
    // 4,194,304 / 6 is 699,050, so with 699,051 there are five full pieces and a last one of
    // 699,049 bytes. Without it a seventh piece of 4 bytes would follow.
    const qsizetype piece = content.size() / kPieces + 1;
    for (qsizetype at = 0; at < content.size(); at += piece) {
        if (!f.Write(content.constData() + at, std::min(piece, content.size() - at)))
            return 4;
        // Only the first piece has a name of its own, as the one point between two writes where
        // the tests kill the child.
        step(at == 0 ? "first piece" : "piece");
    }
    step("all written");
    if (!f.Commit())
        return 5;
    // The child still waits here, so a kill after the commit also hits a living process that has
    // not cleaned up by ending normally.
    step("committed");
    return 0;
}

} // namespace

void tst_SaveFile::failedWriteKeepsOldBytes_data()
{
    // The largest size in bytes a file may reach while the save runs, which stands in for the
    // space left on a full disk.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("inPlace"); // why the file is written in place, if it is
    // A 2,442-byte old file, as a small settings file.
    QTest::newRow("0 bytes left, 12,000 bytes") << qint64(0) << qsizetype(12000) << "";
    QTest::newRow("8 KiB left, 12,000 bytes") << qint64(8192) << qsizetype(12000) << "";
    // 3 << 20 is 3,145,728 bytes, far beyond the limit, so the failure comes after some bytes
    // could already be written.
    QTest::newRow("8 KiB left, 3 MB") << qint64(8192) << qsizetype(3 << 20) << "";
    QTest::newRow("1 MiB and 8 KiB left, 3 MB") << qint64((1 << 20) + 8192) << qsizetype(3 << 20) << "";
    // The limit is 3,145,727, so everything but the last byte fits.
    QTest::newRow("just 1 byte short, 3 MB") << qint64((3 << 20) - 1) << qsizetype(3 << 20) << "";
    QTest::newRow("in place, 0 bytes left, 12,000 bytes") << qint64(0) << qsizetype(12000) << "refusing folder";
    QTest::newRow("in place, 8 KiB left, 12,000 bytes") << qint64(8192) << qsizetype(12000) << "refusing folder";
    QTest::newRow("in place, 8 KiB left, 3 MB") << qint64(8192) << qsizetype(3 << 20) << "refusing folder";
    // The new bytes would fit, the copy of the old ones does not: nothing is overwritten.
    QTest::newRow("in place, no room for the old bytes, 1,000 bytes")
        << qint64(1024) << qsizetype(1000) << "refusing folder";
    QTest::newRow("hard link, 0 bytes left, 12,000 bytes") << qint64(0) << qsizetype(12000) << "hard link";
    QTest::newRow("hard link, 8 KiB left, 3 MB") << qint64(8192) << qsizetype(3 << 20) << "hard link";
    QTest::newRow("hard link, no room for the old bytes, 1,000 bytes")
        << qint64(1024) << qsizetype(1000) << "hard link";
}

void tst_SaveFile::failedWriteKeepsOldBytes()
{
    QFETCH(qint64, limit);
    QFETCH(qsizetype, size);
    QFETCH(QString, inPlace);
    QTemporaryDir dir;
    const QString name = dir.filePath("file.txt");
    // All limits in the table are meant against this size too: 8,192 leaves room for a copy of the
    // old bytes, 1,024 and 0 do not.
    const QByteArray old = Pattern(2442);
    QVERIFY(TestSupport::writeAll(name, old));
    QStringList names{"file.txt"};
    if (inPlace == "hard link") {
        // A second name for the same file. Replacing the file by rename would leave this name with
        // the old one, so such a file is written in place.
        QVERIFY(::link(QFile::encodeName(name).constData(), QFile::encodeName(dir.filePath("other.txt")).constData()) == 0);
        names << "other.txt";
    }
    // Declared after dir and therefore destroyed before it, so the folder is unlocked before the
    // temporary folder is removed, also when a check leaves the slot early.
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (inPlace == "refusing folder") {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }
    QString reason;
    bool written = true;
    {
        // The limit holds only inside this block. Result and reason are copied out so that the
        // checks below run without it.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        const auto result = WriteFileAtomic(name, Pattern(size, 'A'));
        written = result.Ok();
        reason = result.Message();
        // A write beyond the file-size limit fails with EFBIG, and this code must reach the caller
        // unchanged.
        QCOMPARE(result.Code(), EFBIG);
    }
    QVERIFY(!written);
    QCOMPARE(reason, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(name), old);
    // No temporary file may be left beside the document, and no other name may be missing.
    QCOMPARE(filesIn(dir.path()), names);
    for (const QString &n : names)
        QCOMPARE(TestSupport::readAll(dir.filePath(n)), old);
    // The copy of the old bytes, if one was begun, must be gone as well.
    QCOMPARE(filesIn(SaveRecoveryFolder()), QStringList());
}

void tst_SaveFile::inPlaceWriteFailingMidwayPutsOldBytesBack_data()
{
    QTest::addColumn<QString>("inPlace");
    QTest::newRow("refusing folder") << "refusing folder";
    QTest::newRow("hard link") << "hard link";
}

// The disk fills up after the first new bytes went over the old ones (a write beyond the
// file-size limit): the old bytes come back under every name, and no copy is left.
void tst_SaveFile::inPlaceWriteFailingMidwayPutsOldBytesBack()
{
    QFETCH(QString, inPlace);
    QTemporaryDir dir;
    const QString name = dir.filePath("file.txt");
    const QString other = dir.filePath("other.txt");
    const QByteArray old = Pattern(2442);
    QVERIFY(TestSupport::writeAll(name, old));
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (inPlace == "hard link") {
        QVERIFY(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()) == 0);
    } else {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }
    // Sized against the limit of 4,096: one piece of 3,000 fits and covers all 2,442 old bytes,
    // while a second would end at 6,000 and fail.
    const QByteArray piece = Pattern(3000, 'A');
    {
        WriteFaults::TFileSizeLimit full(4096);
        QVERIFY(full.ok());
        TSaveFile f(name);
        // Only one piece is announced although two are written, so the shortage cannot be foreseen
        // here and appears in the middle of the writing.
        QVERIFY2(f.Open(piece.size()), qPrintable(f.Reason()));
        QVERIFY(f.Write(piece));
        // New bytes visible before Commit prove that the file is written in place; otherwise the
        // test would miss the case it is for.
        QCOMPARE(TestSupport::readAll(name).left(piece.size()), piece); // written over the old bytes
        QVERIFY(!f.Write(piece));
        QCOMPARE(f.Error(), EFBIG);
        // A failed Write cannot be made good by Commit, which must report the failure again.
        QVERIFY(!f.Commit());
    }
    locked.reset();
    // The TSaveFile has left its scope by now, so everything it does on failure and on destruction
    // has been done.
    QCOMPARE(TestSupport::readAll(name), old);
    if (inPlace == "hard link")
        QCOMPARE(TestSupport::readAll(other), old);
    QCOMPARE(filesIn(dir.path()), inPlace == "hard link" ? QStringList({"file.txt", "other.txt"})
                                                         : QStringList({"file.txt"}));
    QCOMPARE(filesIn(SaveRecoveryFolder()), QStringList());
    QVERIFY(PendingSaveRecoveries().isEmpty());
}

void tst_SaveFile::hardLinkedFileWrittenInPlace_data()
{
    QTest::addColumn<qsizetype>("oldSize");
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<bool>("throughSymlink");
    QTest::newRow("grows") << qsizetype(100) << qsizetype(70000) << false;
    // Writing 100 bytes over 70,000 is not enough: the file must also be cut, or the old tail
    // would stay behind the new content.
    QTest::newRow("shrinks") << qsizetype(70000) << qsizetype(100) << false;
    // No bytes at all are a valid content, and the file must end up empty and not unchanged.
    QTest::newRow("emptied") << qsizetype(500) << qsizetype(0) << false;
    QTest::newRow("named by a symbolic link") << qsizetype(100) << qsizetype(3000) << true;
}

void tst_SaveFile::hardLinkedFileWrittenInPlace()
{
    QFETCH(qsizetype, oldSize);
    QFETCH(qsizetype, newSize);
    QFETCH(bool, throughSymlink);
    QTemporaryDir dir;
    const QString name = dir.filePath("page.html");
    const QString other = dir.filePath("other name.html");
    const QString symlink = dir.filePath("link.html");
    QVERIFY(TestSupport::writeAll(name, Pattern(oldSize)));
    QVERIFY(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()) == 0);
    QStringList names{"other name.html", "page.html"};
    if (throughSymlink) {
        QVERIFY(QFile::link(name, symlink));
        // Put first because the folder listing is sorted and "link.html" comes before "other
        // name.html".
        names.insert(0, "link.html");
    }
    // Remembers which file this is, so that the checks below can tell writing in place from
    // replacing.
    const TFileState before = FileStateOf(name);
    const QByteArray content = Pattern(newSize, 'K');
    QString reason;
    QVERIFY2(writeAtomic(throughSymlink ? symlink : name, content, &reason), qPrintable(reason));
    // One file under both names, with the new bytes.
    QCOMPARE(TestSupport::readAll(name), content);
    QCOMPARE(TestSupport::readAll(other), content);
    // A save by rename would put a new file under one name and fail here, even if the bytes were
    // right.
    QVERIFY(FileStateOf(name).SameFile(before));
    QVERIFY(FileStateOf(other).SameFile(before));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
    // Both names still count as links to the one file.
    QCOMPARE(int(st.st_nlink), 2);
    if (throughSymlink)
        QVERIFY(QFileInfo(symlink).isSymLink());
    QCOMPARE(filesIn(dir.path()), names);
    QCOMPARE(filesIn(SaveRecoveryFolder()), QStringList());

    // The other name alone again: the next write is the usual one by rename, the name that
    // was written keeps its old bytes elsewhere no more.
    QVERIFY(QFile::remove(other));
    QVERIFY2(writeAtomic(name, "single", &reason), qPrintable(reason));
    QCOMPARE(TestSupport::readAll(name), QByteArray("single"));
    // The replaced file still exists while its successor is written, so the two cannot be taken
    // for the same one.
    QVERIFY(!FileStateOf(name).SameFile(before));
}

void tst_SaveFile::refusingFolderWritesInPlace_data()
{
    QTest::addColumn<qsizetype>("oldSize");
    QTest::addColumn<qsizetype>("newSize");
    QTest::newRow("grows") << qsizetype(100) << qsizetype(70000);
    QTest::newRow("shrinks") << qsizetype(70000) << qsizetype(100);
    QTest::newRow("emptied") << qsizetype(500) << qsizetype(0);
}

void tst_SaveFile::refusingFolderWritesInPlace()
{
    QFETCH(qsizetype, oldSize);
    QFETCH(qsizetype, newSize);
    QTemporaryDir dir;
    const QString name = dir.filePath("file.txt");
    QVERIFY(TestSupport::writeAll(name, Pattern(oldSize)));
    const QByteArray content = Pattern(newSize, 'K');
    QString reason;
    {
        // The folder takes no new entries, so no temporary can be made next to the file; the
        // existing file itself can still be written.
        WriteFaults::TRefusingFolder locked(dir.path());
        QVERIFY2(locked.ok(), locked.message());
        QVERIFY2(writeAtomic(name, content, &reason), qPrintable(reason));
        // A new file cannot be made there at all.
        QVERIFY(!writeAtomic(dir.filePath("new.txt"), content, &reason));
        // With no old file to write over there is no way round the folder, and the caller has to
        // learn why.
        QVERIFY(!reason.isEmpty());
    }
    QCOMPARE(TestSupport::readAll(name), content);
    // Also shows that the refused new.txt has left nothing behind.
    QCOMPARE(filesIn(dir.path()), QStringList({"file.txt"}));
    QCOMPARE(filesIn(SaveRecoveryFolder()), QStringList());
}

void tst_SaveFile::streamedWriteReplacesOnCommitOnly()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("copy.bin");
    const QByteArray old = Pattern(3000);
    QVERIFY(TestSupport::writeAll(name, old));
    const QByteArray part1 = Pattern(100000, 'P');
    const QByteArray part2 = Pattern(50000, 'Q');
    {
        // A save that is given up: going out of scope without Commit has to discard the new bytes
        // and the temporary file.
        TSaveFile cancelled(name);
        QVERIFY(cancelled.Open(part1.size()));
        QVERIFY(cancelled.Write(part1));
    } // dropped without Commit
    QCOMPARE(TestSupport::readAll(name), old);
    QCOMPARE(filesIn(dir.path()), QStringList({"copy.bin"}));

    TSaveFile f(name);
    QVERIFY(f.Open(part1.size() + part2.size()));
    QVERIFY(f.Write(part1));
    QVERIFY(f.Write(part2));
    // All bytes are written, yet readers of the name still see the old file until Commit.
    QCOMPARE(TestSupport::readAll(name), old);
    const QDateTime when = QDateTime::fromString("2021-03-04T05:06:07.089Z", Qt::ISODateWithMs);
    // Set after the last Write and before Commit, since a later write would move the time again.
    f.SetModificationTime(when);
    QVERIFY2(f.Commit(), qPrintable(f.Reason()));
    QCOMPARE(TestSupport::readAll(name), part1 + part2);
    // Compared with its milliseconds, 07.089 s, so a time cut to whole seconds would fail.
    QCOMPARE(QFileInfo(name).lastModified().toUTC(), when);
    QCOMPARE(filesIn(dir.path()), QStringList({"copy.bin"}));
}

void tst_SaveFile::keepsModeAndFollowsLink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    QVERIFY(TestSupport::writeAll(real, "old"));
    // Mode 0640, which a new file under a usual umask would not get by itself: reading by others
    // would be on. That makes the checks below show that the mode was taken over from the old
    // file.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, link));
    QString reason;
    QVERIFY2(writeAtomic(link, "new", &reason), qPrintable(reason));
    // Replacing the link itself would leave real.txt with its old bytes and turn the link into a
    // plain file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TestSupport::readAll(real), QByteArray("new"));
    const QFile::Permissions mode = QFileInfo(real).permissions();
    QVERIFY(mode.testFlag(QFile::ReadGroup));
    QVERIFY(!mode.testFlag(QFile::WriteGroup));
    QVERIFY(!mode.testFlag(QFile::ReadOther));
}

void tst_SaveFile::missingFolderGivesReason()
{
    QTemporaryDir dir;
    // Missing folders are not created on the way; the save fails with the system's own reason.
    const auto missing = WriteFileAtomic(dir.filePath("no/such/file.txt"), "x");
    QVERIFY(!missing);
    QCOMPARE(missing.Message(), QString("No such file or directory"));
    QCOMPARE(missing.Code(), ENOENT);
    // The target exists but is a folder, which gets a code of its own and not a general failure.
    const auto folder = WriteFileAtomic(dir.path(), "x");
    QVERIFY(!folder);
    QCOMPARE(folder.Message(), QString("Is a directory"));
    QCOMPARE(folder.Code(), EISDIR);
}

void tst_SaveFile::killedSaveLeavesOldOrNew_data()
{
    QTest::addColumn<QString>("inPlace"); // why the file is written in place, if it is
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<QString>("killAfter");
    QTest::addColumn<bool>("nextStart"); // the leftovers go at the next start, not the next save
    // 9 MiB against an old document of 6 MiB, and 4 MiB for the shrinking case. In place, the
    // first goes beyond the old end and the second leaves an old tail that must be dealt with.
    const qsizetype grows = 9 << 20;
    const qsizetype shrinks = 4 << 20;
    // The old document has 6 MB.
    QTest::newRow("normal, killed after opening") << "" << grows << "opened" << false;
    QTest::newRow("normal, killed after a piece") << "" << grows << "first piece" << false;
    QTest::newRow("normal, killed before the commit") << "" << shrinks << "all written" << false;
    // The same kill as in the row before, but here the cleaning of the folder removes the leftover
    // and not the next save of the file.
    QTest::newRow("normal, killed before the commit, next start") << "" << shrinks << "all written" << true;
    QTest::newRow("normal, killed after the commit") << "" << grows << "committed" << false;
    QTest::newRow("in place, grows, killed after opening") << "refusing folder" << grows << "opened" << true;
    QTest::newRow("in place, grows, killed after a piece") << "refusing folder" << grows << "first piece" << true;
    QTest::newRow("in place, grows, killed before the commit") << "refusing folder" << grows << "all written" << true;
    QTest::newRow("in place, shrinks, killed after a piece") << "refusing folder" << shrinks << "first piece" << true;
    QTest::newRow("in place, shrinks, killed before the commit") << "refusing folder" << shrinks << "all written" << true;
    QTest::newRow("in place, shrinks, killed after the commit") << "refusing folder" << shrinks << "committed" << true;
    QTest::newRow("hard link, grows, killed after a piece") << "hard link" << grows << "first piece" << true;
    QTest::newRow("hard link, shrinks, killed before the commit") << "hard link" << shrinks << "all written" << true;
    QTest::newRow("hard link, grows, killed after the commit") << "hard link" << grows << "committed" << true;
}

void tst_SaveFile::killedSaveLeavesOldOrNew()
{
    QFETCH(QString, inPlace);
    QFETCH(qsizetype, newSize);
    QFETCH(QString, killAfter);
    QFETCH(bool, nextStart);
    QTemporaryDir dir;
    // Set before the child starts, so both processes look at one recovery folder that holds
    // nothing from other tests.
    const TOwnCache cache;
    const QString name = dir.filePath("page.html");
    const QString other = dir.filePath("other.html");
    const QByteArray old = Pattern(6 << 20);
    const QByteArray content = Pattern(newSize, 'N');
    QVERIFY(TestSupport::writeAll(name, old));
    QStringList names{"page.html"};
    const bool hardLink = inPlace == "hard link";
    if (hardLink) {
        QVERIFY(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()) == 0);
        // Goes first to match the sorted folder listing.
        names.prepend("other.html");
    }
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (inPlace == "refusing folder") {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }

    QProcess child;
    // The test program starts itself; main sees the first argument and runs runSavingChild in
    // place of the tests.
    child.start(QCoreApplication::applicationFilePath(), {"-saving-child", name, QString::number(newSize)});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray seen;
    for (;;) {
        // waitForReadyRead reports only new data, so a complete line that is already in the buffer
        // counts as well. A child that ends early or hangs for 30 seconds fails the test with the
        // steps seen so far.
        QVERIFY2(child.waitForReadyRead(30000) || child.canReadLine(),
                 qPrintable("the child stopped: " + seen + child.readAllStandardError()));
        bool reached = false;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            seen += line + ' ';
            // For any other step the child is told to go on. At the wanted one it gets no answer
            // and stays blocked there, so the kill hits exactly that point.
            if (line == killAfter.toUtf8())
                reached = true;
            else
                child.write("go\n");
        }
        if (reached)
            break;
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no destructor of the child runs and its files stay as they are.
    // Waiting makes sure the process is gone before its leftovers are judged, as the cleaning goes
    // by whether the writer still lives.
    QVERIFY(child.waitForFinished(30000));

    const QByteArray now = TestSupport::readAll(name);
    // Never zeros where no byte was written, never more than the larger content.
    QVERIFY(!now.contains('\0'));
    // Holds for both directions: at most 9 MiB when the document grows, 6 MiB when it shrinks.
    QVERIFY(now.size() <= std::max(old.size(), content.size()));
    const bool committed = killAfter == "committed";
    const QList<TSaveRecovery> pending = PendingSaveRecoveries();
    // Three outcomes are possible. In place and not committed, the document may be half written
    // and one recovery must be waiting. By rename and not committed, the old file is untouched.
    // After the commit the new content is complete, and no recovery is left either way.
    if (!inPlace.isEmpty() && !committed) {
        // Old bytes at hand until the new ones are complete.
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().FileName, name);
        QVERIFY(TestSupport::readAll(pending.first().CopyName) == old);
        QString reason;
        // Runs while the folder is still locked in the refusing-folder rows, so the recovery must
        // manage without making a new file next to the document.
        QVERIFY2(RestoreSaveRecovery(pending.first(), &reason), qPrintable(reason));
        QVERIFY(TestSupport::readAll(name) == old);
    } else {
        QVERIFY(pending.isEmpty());
        QVERIFY(now == (committed ? content : old));
    }
    // Every name shows the one content.
    if (hardLink)
        QVERIFY(TestSupport::readAll(other) == TestSupport::readAll(name));
    // A recovery that has been used removes its copy, or the same old bytes would be offered again
    // later.
    QVERIFY(PendingSaveRecoveries().isEmpty());
    QCOMPARE(filesIn(SaveRecoveryFolder()), QStringList());

    // Unlocked from here on, so leftovers can be deleted and the last save may use the normal way.
    locked.reset();
    if (nextStart) {
        // Does what the next program start would do for this folder. In the rows without it, the
        // save below has to remove the dead child's temporary itself.
        RemoveDeadTemporariesIn(dir.path());
        QCOMPARE(filesIn(dir.path()), names);
    }
    QString reason;
    QVERIFY2(writeAtomic(name, "next", &reason), qPrintable(reason));
    QCOMPARE(filesIn(dir.path()), names);
    QCOMPARE(TestSupport::readAll(name), QByteArray("next"));
    // The file still has two names, so this save goes in place as well and shows under both.
    if (hardLink)
        QCOMPARE(TestSupport::readAll(other), QByteArray("next"));
}

void tst_SaveFile::tempOfLiveWriterStays()
{
    // A running writer's file (ours: the pid of this process; a parent's: pid 1), a user's own
    // file of a similar name and another user's file all stay; a dead writer's file goes.
    QTemporaryDir dir;
    const QString name = dir.filePath("a.txt");
    QVERIFY(TestSupport::writeAll(name, "old"));
    QProcess gone;
    // A command that ends at once and so provides the pid of a process that has really existed and
    // is dead by the time of the save.
    gone.start("true");
    QVERIFY(gone.waitForStarted());
    // Read while the process is still known; after waitForFinished it would be 0.
    const QString deadPid = QString::number(gone.processId());
    QVERIFY(gone.waitForFinished());
    // Each name misses one condition for removal: the first two have a living pid, then come
    // capital letters after the hyphen, no part after the pid, and no "qlt" with a pid. The last
    // one fits the pattern but belongs to b.txt, which a save of a.txt must not touch.
    const QStringList kept = {"a.txt.qlt" + QString::number(QCoreApplication::applicationPid()) + "-abc.tmp",
                              "a.txt.qlt1-abc.tmp", "a.txt.qlt" + deadPid + "-ABC.tmp",
                              "a.txt.qlt" + deadPid + ".tmp", "a.txt.5.tmp", "b.txt.qlt" + deadPid + "-abc.tmp"};
    for (const QString &k : kept)
        QVERIFY(TestSupport::writeAll(dir.filePath(k), "keep"));
    // Meets all conditions: the name of the saved file, a dead pid and small letters after the
    // hyphen.
    const QString dead = "a.txt.qlt" + deadPid + "-abc.tmp";
    QVERIFY(TestSupport::writeAll(dir.filePath(dead), "left by a killed writer"));
    QVERIFY(TestSupport::writeAll(dir.filePath("c.txt.qlt" + deadPid + "-abc.tmp"), "x"));
    // Only root may give a file away. For other users the file stays their own, which changes what
    // the last check expects.
    if (geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(dir.filePath("c.txt.qlt" + deadPid + "-abc.tmp")).constData(), 65534, 65534) == 0);
    QString reason;
    QVERIFY2(writeAtomic(name, "new", &reason), qPrintable(reason));
    QStringList expected = kept;
    expected << "a.txt" << "c.txt.qlt" + deadPid + "-abc.tmp";
    expected.sort();
    // Joined to one text so that a failure prints both lists in full and not just the first
    // difference.
    QCOMPARE(filesIn(dir.path()).join(' '), expected.join(' '));
    // The next start clears the folder of the dead writer's files that are ours.
    RemoveDeadTemporariesIn(dir.path());
    // The start of the program is not tied to one document, so here the leftover of b.txt goes
    // too.
    expected.removeAll("b.txt.qlt" + deadPid + "-abc.tmp");
    // As an ordinary user the c.txt leftover is ours and is removed; as root it was given to
    // another user above and must stay.
    if (geteuid() != 0)
        expected.removeAll("c.txt.qlt" + deadPid + "-abc.tmp");
    QCOMPARE(filesIn(dir.path()), expected);
}

void tst_SaveFile::secretFileIsPrivate_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no file yet
    QTest::addColumn<bool>("inPlace");
    // Private only takes rights away from group and others: 0644 and 0640 become 0600, while 0400
    // stays and does not gain the right to write.
    QTest::addColumn<int>("expected");
    QTest::newRow("new file") << -1 << false << 0600;
    QTest::newRow("0644 tightened") << 0644 << false << 0600;
    // In place no new file is made, so the mode of the existing file itself has to be changed.
    QTest::newRow("0640 tightened in place") << 0640 << true << 0600;
    QTest::newRow("0400 stays") << 0400 << false << 0400;
}

void tst_SaveFile::secretFileIsPrivate()
{
    QFETCH(int, oldMode);
    QFETCH(bool, inPlace);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const TOwnCache cache;
    const QString name = dir.filePath("project.prj");
    if (oldMode >= 0) {
        QVERIFY(TestSupport::writeAll(name, "old"));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), mode_t(oldMode)) == 0);
    }
    // Written with the usual umask: 0644 for new files.
    const mode_t oldMask = ::umask(022);
    // The mask belongs to the whole process, so it is put back right after the write, before the
    // result is checked.
    QString reason;
    bool written = false;
    {
        std::optional<WriteFaults::TRefusingFolder> locked;
        if (inPlace) {
            locked.emplace(dir.path());
            QVERIFY2(locked->ok(), locked->message());
        }
        written = writeAtomic(name, "Password=<armoured>", &reason, TFileAccess::Private);
    }
    ::umask(oldMask);
    QVERIFY2(written, qPrintable(reason));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
    // Masks out the file type, which st_mode holds in the bits above the permissions.
    QCOMPARE(int(st.st_mode & 07777), expected);
    QCOMPARE(TestSupport::readAll(name), QByteArray("Password=<armoured>"));
    // The in-place row needs a copy of the old bytes for a while, and for a secret file above all
    // it must not stay in the cache.
    QCOMPARE(filesIn(cache.path() + "/Koltrane/Recovery"), QStringList());
    // A plain write keeps what it finds.
    QVERIFY(::chmod(QFile::encodeName(name).constData(), 0644) == 0);
    // Uses the default access, Keep: being private belongs to the single call and is not
    // remembered for the file, so 0644 stays.
    QVERIFY2(writeAtomic(name, "x", &reason), qPrintable(reason));
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0644);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Decided before QTest reads the arguments, as it would take the child's option for one of its
    // own. Name and size have to follow, hence more than three arguments with the program name.
    if (argc > 3 && qstrcmp(argv[1], "-saving-child") == 0)
        return runSavingChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    tst_SaveFile tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_SaveFile.moc"
