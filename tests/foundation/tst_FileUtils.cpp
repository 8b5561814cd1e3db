/*
 * Tests the file routines and date conversions on real files in temporary folders. The first group
 * converts between TDateTime (days since 1899-12-30), TFileTime (100 ns steps since 1601) and Unix
 * seconds, with the time zone fixed by initTestCase so that local times can be predicted. The
 * second reads sizes, times and attributes through files, links, dangling links and folders. The
 * third deletes trees that hold links to m_outside, a folder shared by the tests, to prove that a
 * deletion stays inside its tree.
 */
#include "foundation/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

// The distance from 1601-01-01 to 1970-01-01 in steps of 100 ns: 11644473600 seconds times
// 10000000.
constexpr TFileTime UnixEpoch = 116444736000000000ULL;

// Creates the missing folders above the file first, because QFile::open does not. A short write
// counts as failure. The file is closed on return, so a caller can change its permissions or time
// straight away.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The expected value, reckoned without the routines under test: one millisecond is 10000 steps.
// Dates before 1970 have negative milliseconds and still work out: 1601-01-01 is -11644473600000
// ms, which cancels UnixEpoch and gives 0.
TFileTime fileTimeOfUtc(const QDateTime &utc)
{
    return UnixEpoch + TFileTime(utc.toMSecsSinceEpoch()) * 10000;
}

// Makes a file undeletable for the test and undoes it in every case: as root
// only the immutable flag stops a deletion, otherwise a read-only folder does.
class TUndeletable
{
public:
    // The file must exist already. A caller has to check ok() before it relies on the protection,
    // since without it the deletion would simply succeed.
    explicit TUndeletable(const QString &file) : m_file(file), m_dir(QFileInfo(file).absolutePath())
    {
        // Permission bits do not hold back root, so the flag on the file is needed there.
        if (geteuid() == 0) {
            m_ok = QProcess::execute("chattr", {"+i", m_file}) == 0;
            m_message = "chattr +i failed (needs e2fsprogs and a file system with the immutable flag)";
        } else {
            // Removing a file needs write permission on its folder, not on the file. This
            // therefore protects the other files of the folder too.
            m_ok = QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
            m_message = "chmod of the folder failed";
        }
    }
    // Runs on an early return from a failed check too. Without it QTemporaryDir could not remove
    // its folder afterwards.
    ~TUndeletable()
    {
        if (geteuid() == 0)
            QProcess::execute("chattr", {"-i", m_file});
        else
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool ok() const { return m_ok; }
    const char *message() const { return m_message; }

private:
    QString m_file;
    QString m_dir;
    bool m_ok = false;
    const char *m_message = "";
};

} // namespace

class tst_FileUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unixTime_data();
    void unixTime();
    void calendarConversions_data();
    void calendarConversions();
    void failedConversionsReportFailure();
    void localTimeUsesOffsetOfThatDate();
    void tryFormat();
    void sizesAndTimesFollowLinks();
    void missingFile();
    void attributeData();
    void searchRecToFileInfo();
    void reparseTargetAndFinalPath();
    void deleteDirTreeKeepsRootAndLinkTargets_data();
    void deleteDirTreeKeepsRootAndLinkTargets();
    void deleteDirTreeFailureKeepsFoldersAbove();
    void deleteDirTreeOnLinkRemovesOnlyTheLink();
    void longPathRoutines();

private:
    // Holds the targets of links that lie outside the trees being deleted. It lives as long as the
    // test object, so each test and row needs its own name in it.
    QTemporaryDir m_outside;
};

void tst_FileUtils::initTestCase()
{
    // Berlin has a different offset in winter and summer, which localTimeUsesOffsetOfThatDate
    // needs. tzset makes the C library take the new value over.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QVERIFY(m_outside.isValid());
}

void tst_FileUtils::unixTime_data()
{
    QTest::addColumn<double>("dt");
    QTest::addColumn<qlonglong>("unix");
    // 25569 is the number of days from 1899-12-30 to 1970-01-01.
    QTest::newRow("epoch") << 25569.0 << 0LL;
    QTest::newRow("one day later") << 25570.0 << 86400LL;
    QTest::newRow("noon") << 25569.5 << 43200LL;
    // 1/256 day is exactly 337.5 s, 3/256 day 1012.5 s
    QTest::newRow("half second rounds to even (up)") << 25569.0 + 1.0 / 256 << 338LL;
    // Fractions with a power of two below the line are exact in a double, so these are true
    // halves. Rounding them upwards would give 1013 here.
    QTest::newRow("half second rounds to even (down)") << 25569.0 + 3.0 / 256 << 1012LL;
    QTest::newRow("before the epoch") << 25568.0 << -86400LL;
}

void tst_FileUtils::unixTime()
{
    QFETCH(double, dt);
    QFETCH(qlonglong, unix);
    QCOMPARE(DateTimeToUnixTime(dt), unix);
}

void tst_FileUtils::calendarConversions_data()
{
    QTest::addColumn<double>("dt");
    QTest::addColumn<QDateTime>("utc");
    QTest::newRow("1970") << 25569.0 << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("2024 with time") << 45292.75 << QDateTime(QDate(2024, 1, 1), QTime(18, 0), Qt::UTC);
    QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The day part counts backwards but the fraction still counts forwards: day -1 is 1899-12-29,
    // and 0.25 of a day is 06:00. Plain arithmetic would land at 18:00 on the 28th.
    QTest::newRow("negative keeps time of day") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    QTest::newRow("1601") << -109205.0 << QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
}

void tst_FileUtils::calendarConversions()
{
    QFETCH(double, dt);
    QFETCH(QDateTime, utc);
    const TFileTime ft = DateTimeToFileTime(dt);
    QCOMPARE(ft, fileTimeOfUtc(utc));
    // A value that none of the rows expects, so an output left unwritten shows.
    TDateTime back = 12345;
    QVERIFY(FileTimeToDateTime(ft, back));
    QCOMPARE(back, dt);
    int y, m, d, h, mi, s, ms;
    QVERIFY(DecodeDateTime(dt, y, m, d, h, mi, s, ms));
    QCOMPARE(QDate(y, m, d), utc.date());
    QCOMPARE(QTime(h, mi, s, ms), utc.time());
    TDateTime encoded = 0;
    QVERIFY(TryEncodeDateTime(y, m, d, h, mi, s, ms, encoded));
    QCOMPARE(encoded, dt);
    const auto unix = FileTimeToUnixTime(ft);
    QVERIFY(unix.has_value());
    QCOMPARE(*unix, utc.toSecsSinceEpoch());
    // Unix time holds whole seconds, so this way back is exact only because the rows have no
    // fraction of a second.
    QCOMPARE(UnixTimeToFileTime(*unix), ft);
}

void tst_FileUtils::failedConversionsReportFailure()
{
    // The top bit is set, which makes the value negative as a signed 64-bit number.
    const TFileTime bad = 0x8000000000000000ULL;
    TDateTime dt = 42.0;
    QVERIFY(!FileTimeToDateTime(bad, dt));
    QCOMPARE(dt, 42.0); // not replaced by the current time
    QVERIFY(!FileTimeToLocalDateTime(bad, dt));
    QCOMPARE(dt, 42.0);
    QCOMPARE(FileTimeToLocalDateTimeDef(bad), DefaultFileDate);
    QVERIFY(!FileTimeToUnixTime(bad).has_value());
    // beyond year 9999 there is no TDateTime
    const TFileTime year30000 = 0x7FFFFFFFFFFFFFFFULL;
    QVERIFY(!FileTimeToDateTime(year30000, dt));
    // 0 stands for failure here but is also the valid time 1601-01-01. The Try form below returns
    // an empty optional instead and keeps the two apart.
    QCOMPARE(DateTimeToFileTime(-200000.0), TFileTime(0)); // before 1601
    QCOMPARE(DateTimeToFileTime(qQNaN()), TFileTime(0));
    QVERIFY(!TryDateTimeToFileTime(-200000.0).has_value());
    QCOMPARE(TryDateTimeToFileTime(-109205.0), std::optional<TFileTime>(0)); // 1601 itself is valid
    // 2023 is no leap year.
    QVERIFY(!TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, dt));
}

void tst_FileUtils::localTimeUsesOffsetOfThatDate()
{
    struct Case {
        QDateTime utc;
        QTime local;
    };
    // Noon UTC is 13:00 in January and 14:00 in July. Using today's offset for both dates would
    // fail one of them, whatever the season of the run.
    const Case cases[] = {
        {QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC), QTime(13, 0)},
        {QDateTime(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC), QTime(14, 0)},
    };
    for (const Case &c : cases) {
        TDateTime dt = 0;
        QVERIFY(FileTimeToLocalDateTime(fileTimeOfUtc(c.utc), dt));
        int y, m, d, h, mi, s, ms;
        QVERIFY(DecodeDateTime(dt, y, m, d, h, mi, s, ms));
        QCOMPARE(QTime(h, mi, s, ms), c.local);
        const auto back = LocalDateTimeToFileTime(dt);
        QVERIFY(back.has_value());
        // 13/24 and 14/24 of a day have no exact double, so this equality holds only if the
        // conversion absorbs the rounding error.
        QCOMPARE(*back, fileTimeOfUtc(c.utc));
    }
}

void tst_FileUtils::tryFormat()
{
    QCOMPARE(TryFormat("%s has %d files", QString("web"), 3), QString("web has 3 files"));
    // An argument of the wrong type, like too few arguments, yields a text with the format in it
    // instead of an exception, so a faulty message can still be shown.
    QCOMPARE(TryFormat("%d files", QString("x")), QString("Format error: %d files"));
    QCOMPARE(TryFormat("%s and %s", {QString("one")}), QString("Format error: %s and %s"));
    QCOMPARE(TryFormat("100%%"), QString("100%"));
}

void tst_FileUtils::sizesAndTimesFollowLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("a/data.bin");
    QVERIFY(writeFile(target, QByteArray(1234, 'x')));
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        // Set after the content is written, because writing changes the time. ReadWrite opens
        // without truncating, which would reset the size.
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QVERIFY(QDir().mkpath(dir.filePath("b")));
    const QString link = dir.filePath("b/rel-link");
    QVERIFY(QFile::link("../a/data.bin", link)); // relative to the link's folder

    QCOMPARE(FileSize64(target), 1234);
    // The link itself has a size of 13, the length of "../a/data.bin", so 1234 proves that it was
    // followed.
    QCOMPARE(FileSize64(link), 1234);
    QCOMPARE(GetFileWriteTime(target), fileTimeOfUtc(stamp));
    QCOMPARE(GetFileWriteTime(link), fileTimeOfUtc(stamp));
}

void tst_FileUtils::missingFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("nothing.txt");
    // Size and time report a missing file as 0, the same size as an empty file has. Callers that
    // must know the difference need the error code of GetFileAttributesFollow, which is an errno
    // value and 0 on success.
    QCOMPARE(FileSize64(missing), 0);
    QCOMPARE(GetFileWriteTime(missing), TFileTime(0));
    TFileAttributeData data;
    QCOMPARE(GetFileAttributesFollow(missing, data, true), ENOENT);
    TFileInfo info;
    QVERIFY(!FindFileData(missing, info));
    QVERIFY(!FindFileData(dir.path(), info)); // a folder is not found
}

void tst_FileUtils::attributeData()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.txt");
    QVERIFY(writeFile(target, "12345"));
    const QString link = dir.filePath("l");
    QVERIFY(QFile::link("t.txt", link));
    const QString dangling = dir.filePath("dangling");
    QVERIFY(QFile::link("no-such-file", dangling));

    TFileAttributeData data;
    QCOMPARE(GetFileAttributesFollow(link, data, true), 0);
    QCOMPARE(data.Size, 5);
    QCOMPARE(data.Attr & faSymLink, 0u);
    QCOMPARE(data.LastWriteTime, GetFileWriteTime(target));

    // With false the call describes the link instead of its target. That is why the dangling link
    // below fails with true and succeeds with false.
    QCOMPARE(GetFileAttributesFollow(link, data, false), 0);
    QVERIFY(data.Attr & faSymLink);

    QCOMPARE(GetFileAttributesFollow(dangling, data, true), ENOENT);
    QCOMPARE(GetFileAttributesFollow(dangling, data, false), 0);

    QCOMPARE(GetFileAttributesFollow(dir.path(), data, true), 0);
    QVERIFY(data.Attr & faDirectory);
}

void tst_FileUtils::searchRecToFileInfo()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("page.html");
    const QString hidden = dir.filePath(".htaccess");
    QVERIFY(writeFile(plain, "<p>"));
    QVERIFY(writeFile(hidden, "x"));
    QVERIFY(QFile::setPermissions(hidden, QFile::ReadOwner));
    QVERIFY(QFile::link("page.html", dir.filePath("link.html")));

    // The same info is filled again and again, so the exact comparisons also show that nothing
    // stays behind from the call before, such as the link flag when the folder follows the link.
    TFileInfo info;
    SearchRecToFileInfo(QFileInfo(plain), info);
    QCOMPARE(info.Name, QString("page.html"));
    QCOMPARE(info.Size, 3);
    QCOMPARE(info.Attr, quint32(faNormal));
    QCOMPARE(info.Res, 0u);
    QCOMPARE(info.FileTime, GetFileWriteTime(plain));
    QCOMPARE(info.DateTime, FileTimeToLocalDateTimeDef(info.FileTime));
    QVERIFY(info.CreationTime > 0);

    SearchRecToFileInfo(QFileInfo(hidden), info);
    // The leading dot makes it hidden and the missing write permission read-only. faNormal stays
    // set beside them, so a file cannot be recognised as plain by faNormal alone.
    QCOMPARE(info.Attr, quint32(faNormal | faHidden | faReadOnly));

    SearchRecToFileInfo(QFileInfo(dir.filePath("link.html")), info);
    QVERIFY(info.Attr & faSymLink);
    QCOMPARE(info.Res, ReparseTagSymLink);

    SearchRecToFileInfo(QFileInfo(dir.path()), info);
    QCOMPARE(info.Attr, quint32(faDirectory));
}

void tst_FileUtils::reparseTargetAndFinalPath()
{
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link, so the expected path starts from its
    // canonical form.
    const QString real = QDir(dir.path()).canonicalPath() + "/sub/real.txt";
    QVERIFY(writeFile(real, "r"));
    QVERIFY(QFile::link("sub/real.txt", dir.filePath("hop1")));
    QVERIFY(QFile::link("hop1", dir.filePath("hop2")));
    QString target;
    QVERIFY(ReparseTarget(dir.filePath("hop2"), target));
    // hop2 leads to hop1 and that to sub/real.txt: the result is the end of the chain as an
    // absolute path, not the next hop.
    QCOMPARE(target, real);
    QVERIFY(!ReparseTarget(real, target));

    QFile f(dir.filePath("hop2"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString path;
    QVERIFY(FinalPathOfHandle(f.handle(), path));
    QCOMPARE(path, real);
    QVERIFY(!FinalPathOfHandle(-1, path));
}

void tst_FileUtils::deleteDirTreeKeepsRootAndLinkTargets_data()
{
    QTest::addColumn<bool>("deleteRoot");
    QTest::newRow("keep root") << false;
    QTest::newRow("delete root") << true;
}

void tst_FileUtils::deleteDirTreeKeepsRootAndLinkTargets()
{
    QFETCH(bool, deleteRoot);
    QTemporaryDir work;
    const QString root = work.filePath("tree");
    QVERIFY(writeFile(root + "/top.txt", "t"));
    QVERIFY(writeFile(root + "/ro.txt", "r"));
    QVERIFY(QFile::setPermissions(root + "/ro.txt", QFile::ReadOwner));
    QVERIFY(writeFile(root + "/sub/deeper/leaf.txt", "l"));
    QVERIFY(writeFile(root + "/sub/.hidden", "h"));
    QVERIFY(QFile::link("../top.txt", root + "/sub/rel-link"));

    // outside the tree: a folder with content and a file, both linked from inside
    const QString outDir = m_outside.filePath(QString("keep-%1").arg(deleteRoot));
    QVERIFY(writeFile(outDir + "/precious.txt", "p"));
    QVERIFY(writeFile(outDir + "/file.txt", "f"));
    QVERIFY(QFile::link(outDir, root + "/sub/out-dir-link"));
    QVERIFY(QFile::link(outDir + "/file.txt", root + "/out-file-link"));
    QVERIFY(QFile::link("missing", root + "/dangling"));

    TDeleteCounts counts;
    // The trailing slash must not change how the root is treated.
    QVERIFY(DeleteDirTree(root + "/", deleteRoot, &counts));
    QCOMPARE(counts.Failures, 0);
    // Four plain files (top.txt, ro.txt, leaf.txt, .hidden) and four links (rel-link,
    // out-dir-link, out-file-link, dangling). A link counts as a file even when it leads to a
    // folder. The folders are sub and deeper, and the root when it goes too.
    QCOMPARE(counts.Files, 8);
    QCOMPARE(counts.Folders, deleteRoot ? 3 : 2);
    if (deleteRoot) {
        QVERIFY(!QFileInfo::exists(root));
    } else {
        QVERIFY(QFileInfo(root).isDir());
        // Without Hidden and System, a left-over .hidden or dangling link would not be listed and
        // the folder would pass as empty.
        QVERIFY(QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
    QVERIFY(QFileInfo::exists(outDir + "/precious.txt"));
    QVERIFY(QFileInfo::exists(outDir + "/file.txt"));

    QVERIFY(DeleteDirTree(work.filePath("never-there"), true)); // a missing folder is no failure
}

void tst_FileUtils::deleteDirTreeFailureKeepsFoldersAbove()
{
    QTemporaryDir work;
    const QString root = work.filePath("tree");
    QVERIFY(writeFile(root + "/a/b/stuck.txt", "s"));
    QVERIFY(writeFile(root + "/a/b/other.txt", "o"));
    QVERIFY(writeFile(root + "/side/gone.txt", "g"));
    bool result = true;
    TDeleteCounts counts;
    {
        // The block ends the protection before the checks, so they and the clean-up of work find a
        // tree that can be changed again.
        TUndeletable guard(root + "/a/b/stuck.txt");
        QVERIFY2(guard.ok(), guard.message());
        result = DeleteDirTree(root, true, &counts);
    }
    QVERIFY(!result);
    // Not an exact number: as root only stuck.txt resists, otherwise the read-only folder keeps
    // other.txt as well.
    QVERIFY(counts.Failures >= 1);
    QVERIFY(QFileInfo::exists(root + "/a/b/stuck.txt"));
    QVERIFY(QFileInfo(root + "/a").isDir());
    QVERIFY(QFileInfo(root).isDir());
    // A failure in one branch does not stop the work in the others; only the folders above the
    // stuck file have to stay.
    QVERIFY(!QFileInfo::exists(root + "/side"));
}

void tst_FileUtils::deleteDirTreeOnLinkRemovesOnlyTheLink()
{
    QTemporaryDir work;
    const QString target = m_outside.filePath("link-root-target");
    QVERIFY(writeFile(target + "/keep.txt", "k"));
    const QString link = work.filePath("cache");
    QVERIFY(QFile::link(target, link));

    // Keeping the root while the root is a link leaves nothing to do: neither the link nor the
    // content behind it may go, and the result is still success.
    QVERIFY(DeleteDirTree(link, false));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(target + "/keep.txt"));

    TDeleteCounts counts;
    QVERIFY(DeleteDirTree(link, true, &counts));
    QCOMPARE(counts.Files, 1);
    // Asks for the link itself, because exists would follow it and answer for the target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(target + "/keep.txt"));
}

void tst_FileUtils::longPathRoutines()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f.txt");
    QVERIFY(writeFile(file, "x"));
    QVERIFY(QFile::link("gone", dir.filePath("dangling")));
    const QString longName = "/" + QString(300, 'a');
    // 301 characters, and the name comes back unchanged.
    QCOMPARE(MakeLongPath(longName), longName);
    QVERIFY(LongFileExists(file, true));
    // The second argument tells whether links are followed: a dangling link exists as an entry but
    // not as a file. A folder is no file in either sense.
    QVERIFY(LongFileExists(dir.filePath("dangling"), false));
    QVERIFY(!LongFileExists(dir.filePath("dangling"), true));
    QVERIFY(!LongFileExists(dir.path(), true));
    // The second argument is what a missing file returns, so callers should pass a value that
    // cannot be a real date for them.
    QCOMPARE(LongFileAge(dir.filePath("missing"), -5.0), -5.0);
    QCOMPARE(LongFileAge(file, -5.0), FileTimeToLocalDateTimeDef(GetFileWriteTime(file)));
}

QTEST_GUILESS_MAIN(tst_FileUtils)
#include "tst_FileUtils.moc"
