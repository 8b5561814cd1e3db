/*
 * These tests follow TSettingsHub::Save from request to disk: the hub emits writeRequested with an
 * ini object, the connected owners write into it during the signal, and the result replaces the
 * settings file once. The hub is a single shared instance, so a test sets its own file name in a
 * temporary folder, and the owners are local objects whose connections end with them. Results are
 * read back from the file, while a write counter and simulated disk faults show how often it was
 * written and what a failure leaves behind.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"

#include "support/TestSupport.h"
#include "support/WriteCounter.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <optional>

// The one save of the settings file: every living owner writes its sections into one copy.
class tst_SettingsHub : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void ownersShareOneRewrite();
    void saveInsideSaveDoesNothing();
    void deadOwnerKeepsItsStoredSection();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void noFileNoWrite();
};

namespace {

// An owner of a section with one value, as a dialog answers the save request.
class TOwner : public QObject
{
public:
    TOwner(const QString &section, const QString &value) : m_section(section), m_value(value)
    {
        // Passing this as the context object makes Qt drop the connection when the owner is
        // destroyed, so the lambda cannot run with a dead pointer. The test with the dead owner
        // depends on it.
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { ini.WriteString(m_section, QStringLiteral("Value"), m_value); });
    }
    // This changes memory only; the value reaches the file at the next Save.
    void Set(const QString &value) { m_value = value; }

private:
    QString m_section;
    QString m_value;
};

QString valueIn(const QString &iniName, const QString &section)
{
    // A new reader is created for each call, so the check sees what is on disk and not what an
    // owner or the hub holds. A missing value reads as empty text.
    return TUnicodeIniFile::CreateForRead(iniName)->ReadString(section, QStringLiteral("Value"), QString());
}

QByteArray settingsBytes(const QString &section, const QString &value)
{
    // The object has no file name and serves only to produce the bytes, so the prepared files have
    // the format that the ini class itself writes.
    TUnicodeIniFile seed(QString(), false, false);
    seed.WriteString(section, QStringLiteral("Value"), value);
    return seed.ToBytes();
}

} // namespace

void tst_SettingsHub::cleanup()
{
    // QtTest calls this after each test and each data row, failed ones included. The hub outlives
    // them, and noFileNoWrite relies on the empty file name set here.
    TSettingsHub::Instance().SetFileName(QString());
}

void tst_SettingsHub::ownersShareOneRewrite()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Quelto a%|b,c.ini"));
    QVERIFY(TestSupport::writeAll(ini, settingsBytes(QStringLiteral("Unowned"), QStringLiteral("kept"))));
    TOwner find(QStringLiteral("Find"), QStringLiteral("needle"));
    TOwner preview(QStringLiteral("Preview"), QStringLiteral("10"));
    TSettingsHub::Instance().SetFileName(ini);
    // The counter starts after the file has been prepared, so that first write is not counted.
    TWriteCounter counter(ini);
    QVERIFY(counter.ok());

    const auto saved = TSettingsHub::Instance().Save();
    QVERIFY2(saved, qPrintable(saved.Message()));
    QCOMPARE(counter.Writes(), 1);
    QCOMPARE(valueIn(ini, QStringLiteral("Find")), QStringLiteral("needle"));
    QCOMPARE(valueIn(ini, QStringLiteral("Preview")), QStringLiteral("10"));
    // No owner writes this section, so it survives only if the save starts from the stored
    // content.
    QCOMPARE(valueIn(ini, QStringLiteral("Unowned")), QStringLiteral("kept"));

    find.Set(QStringLiteral("second"));
    QVERIFY(TSettingsHub::Instance().Save());
    // Again 1 and not 2, although the file was written a second time: a call to Writes() covers
    // only the writes since the previous call.
    QCOMPARE(counter.Writes(), 1);
    QCOMPARE(valueIn(ini, QStringLiteral("Find")), QStringLiteral("second"));
}

// A dialog that reports its change while the owners write asks for a save: the running one
// writes it, the file is not written twice.
void tst_SettingsHub::saveInsideSaveDoesNothing()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Quelto.ini"));
    TSettingsHub &hub = TSettingsHub::Instance();
    hub.SetFileName(ini);
    QObject reporter;
    int inner = 0;
    bool innerOk = false;
    // This runs inside the outer Save. The nested call must return success without emitting the
    // signal again, otherwise inner would pass 1 and the calls would recurse. The reporter as
    // context ends the connection with this test, before the captured locals could be used by a
    // later one.
    connect(&hub, &TSettingsHub::writeRequested, &reporter, [&](TUnicodeIniFile &settings) {
        ++inner;
        QVERIFY(hub.Saving());
        innerOk = hub.Save().Ok();
        settings.WriteString(QStringLiteral("Config"), QStringLiteral("Toolbar"), QStringLiteral("1"));
    });
    TWriteCounter counter(ini);
    QVERIFY(counter.ok());
    QVERIFY(hub.Save());
    QCOMPARE(inner, 1);
    QVERIFY(innerOk);
    QVERIFY(!hub.Saving());
    QCOMPARE(counter.Writes(), 1);
    QCOMPARE(TUnicodeIniFile::CreateForRead(ini)->ReadString(QStringLiteral("Config"), QStringLiteral("Toolbar"), {}),
             QStringLiteral("1"));
}

void tst_SettingsHub::deadOwnerKeepsItsStoredSection()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Quelto.ini"));
    TSettingsHub::Instance().SetFileName(ini);
    auto transfer = std::make_unique<TOwner>(QStringLiteral("TransferStatus"), QStringLiteral("stored"));
    QVERIFY(TSettingsHub::Instance().Save());
    // The new value exists only in memory when its owner dies. The next save must neither write it
    // nor remove the section stored before.
    transfer->Set(QStringLiteral("never written"));
    transfer.reset();
    TOwner other(QStringLiteral("Other"), QStringLiteral("x"));
    QVERIFY(TSettingsHub::Instance().Save());
    QCOMPARE(valueIn(ini, QStringLiteral("TransferStatus")), QStringLiteral("stored"));
    QCOMPARE(valueIn(ini, QStringLiteral("Other")), QStringLiteral("x"));
}

void tst_SettingsHub::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refusingFolder");
    QTest::newRow("disk full") << qint64(0) << false;
    QTest::newRow("file-size limit below the new size") << qint64(4096) << false;
    QTest::newRow("folder refuses new files, file-size limit") << qint64(4096) << true;
}

// One failure, one result: the text names the file and the reason, the old file stays whole.
void tst_SettingsHub::failedSaveKeepsTheOldFile()
{
    QFETCH(qint64, limit);
    QFETCH(bool, refusingFolder);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Quelto.ini"));
    const QByteArray old = settingsBytes(QStringLiteral("Find"), QStringLiteral("old"));
    QVERIFY(TestSupport::writeAll(ini, old));
    // 6000 characters need at least 6000 bytes, more than the larger limit of 4096, so each row
    // fails. The section is the one already in the file, so a partial write would show up as a
    // change to the old value.
    TOwner big(QStringLiteral("Find"), QString(6000, QChar(u'ő')));
    TSettingsHub::Instance().SetFileName(ini);
    int requests = 0;
    QObject watcher;
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, &watcher, [&](TUnicodeIniFile &) { ++requests; });
    // The folder is locked only after the old file has been written. The optional allows the lock
    // to be lifted before the checks and before the temporary folder is removed.
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (refusingFolder) {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }
    // The result lives outside the block so that the size limit has ended before anything is
    // checked or logged.
    std::optional<TResult<>> saved;
    {
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved.emplace(TSettingsHub::Instance().Save());
    }
    locked.reset();
    QVERIFY(!*saved);
    // The owners are asked once, even if the hub tries more than one way to write the file.
    QCOMPARE(requests, 1);
    // All rows simulate the fault by a file-size limit, so the code is EFBIG even for the row
    // named disk full.
    QCOMPARE(saved->Code(), EFBIG);
    QCOMPARE(saved->Message(), QStringLiteral("Error writing to \"%1\"\r\n%2").arg(ini, WriteFaults::TooLargeText()));
    QCOMPARE(TestSupport::readAll(ini), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Quelto.ini"}));

    // With the fault gone, the same hub and owner must succeed: a failure may not leave the hub in
    // its saving state.
    const auto again = TSettingsHub::Instance().Save();
    QVERIFY2(again, qPrintable(again.Message()));
    QCOMPARE(valueIn(ini, QStringLiteral("Find")), QString(6000, QChar(u'ő')));
}

void tst_SettingsHub::noFileNoWrite()
{
    QTemporaryDir dir;
    TOwner owner(QStringLiteral("Find"), QStringLiteral("x"));
    int requests = 0;
    QObject watcher;
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, &watcher, [&](TUnicodeIniFile &) { ++requests; });
    // Without a file name, Save counts as a success and does not even ask the owners.
    QVERIFY(TSettingsHub::Instance().Save());
    QCOMPARE(requests, 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(tst_SettingsHub)
#include "tst_SettingsHub.moc"
