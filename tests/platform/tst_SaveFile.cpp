#include "platform/SaveFile.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using WriteFaults::Pattern;

class tst_SaveFile : public QObject
{
    Q_OBJECT

private slots:
    void failedWriteKeepsOldBytes_data();
    void failedWriteKeepsOldBytes();
    void refusingFolderWritesInPlace_data();
    void refusingFolderWritesInPlace();
    void streamedWriteReplacesOnCommitOnly();
    void keepsModeAndFollowsLink();
    void missingFolderGivesReason();
};

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

void tst_SaveFile::failedWriteKeepsOldBytes_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("refusingFolder");
    // A 2,442-byte old file, as a small settings file.
    QTest::newRow("0 bytes left, 12,000 bytes") << qint64(0) << qsizetype(12000) << false;
    QTest::newRow("8 KiB left, 12,000 bytes") << qint64(8192) << qsizetype(12000) << false;
    QTest::newRow("8 KiB left, 3 MB") << qint64(8192) << qsizetype(3 << 20) << false;
    QTest::newRow("1 MiB and 8 KiB left, 3 MB") << qint64((1 << 20) + 8192) << qsizetype(3 << 20) << false;
    QTest::newRow("just 1 byte short, 3 MB") << qint64((3 << 20) - 1) << qsizetype(3 << 20) << false;
    QTest::newRow("in place, 0 bytes left, 12,000 bytes") << qint64(0) << qsizetype(12000) << true;
    QTest::newRow("in place, 8 KiB left, 12,000 bytes") << qint64(8192) << qsizetype(12000) << true;
    QTest::newRow("in place, 8 KiB left, 3 MB") << qint64(8192) << qsizetype(3 << 20) << true;
}

void tst_SaveFile::failedWriteKeepsOldBytes()
{
    QFETCH(qint64, limit);
    QFETCH(qsizetype, size);
    QFETCH(bool, refusingFolder);
    QTemporaryDir dir;
    const QString name = dir.filePath("file.txt");
    const QByteArray old = Pattern(2442);
    QVERIFY(TestSupport::writeAll(name, old));
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (refusingFolder) {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }
    QString reason;
    bool written = true;
    {
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        written = WriteFileAtomic(name, Pattern(size, 'A'), &reason);
    }
    QVERIFY(!written);
    QCOMPARE(reason, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(name), old);
    QCOMPARE(filesIn(dir.path()), QStringList({"file.txt"}));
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
        WriteFaults::TRefusingFolder locked(dir.path());
        QVERIFY2(locked.ok(), locked.message());
        QVERIFY2(WriteFileAtomic(name, content, &reason), qPrintable(reason));
        // A new file cannot be made there at all.
        QVERIFY(!WriteFileAtomic(dir.filePath("new.txt"), content, &reason));
        QVERIFY(!reason.isEmpty());
    }
    QCOMPARE(TestSupport::readAll(name), content);
    QCOMPARE(filesIn(dir.path()), QStringList({"file.txt"}));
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
    QCOMPARE(TestSupport::readAll(name), old);
    const QDateTime when = QDateTime::fromString("2021-03-04T05:06:07.089Z", Qt::ISODateWithMs);
    f.SetModificationTime(when);
    QVERIFY2(f.Commit(), qPrintable(f.Reason()));
    QCOMPARE(TestSupport::readAll(name), part1 + part2);
    QCOMPARE(QFileInfo(name).lastModified().toUTC(), when);
    QCOMPARE(filesIn(dir.path()), QStringList({"copy.bin"}));
}

void tst_SaveFile::keepsModeAndFollowsLink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    QVERIFY(TestSupport::writeAll(real, "old"));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, link));
    QString reason;
    QVERIFY2(WriteFileAtomic(link, "new", &reason), qPrintable(reason));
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
    QString reason;
    QVERIFY(!WriteFileAtomic(dir.filePath("no/such/file.txt"), "x", &reason));
    QCOMPARE(reason, QString("No such file or directory"));
    QVERIFY(!WriteFileAtomic(dir.path(), "x", &reason));
    QCOMPARE(reason, QString("Is a directory"));
}

QTEST_GUILESS_MAIN(tst_SaveFile)
#include "tst_SaveFile.moc"
