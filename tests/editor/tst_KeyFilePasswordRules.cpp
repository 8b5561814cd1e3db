/*
 * Pins down which step follows each state of a key file password entry. One data-driven test feeds
 * a state per row to NextStep and compares the step it returns. The rows go from an empty entry
 * over a refused one to the results of trying the key file and of a second entry, so they also fix
 * which condition wins when several hold.
 */
#include "editor/KeyFilePasswordRules.h"

#include <QTest>

using namespace KeyFilePassword;

// Test columns look up their type in Qt's meta-type system, so the state must be registered before
// it can be a column.
Q_DECLARE_METATYPE(KeyFilePassword::TEntryState)

class tst_KeyFilePasswordRules : public QObject
{
    Q_OBJECT

private slots:
    void nextStep_data();
    void nextStep();
};

void tst_KeyFilePasswordRules::nextStep_data()
{
    QTest::addColumn<TEntryState>("state");
    QTest::addColumn<int>("step");
    // The defaults stand for no problem, a key file not checked yet and no second entry yet, so a
    // row spells out only what differs.
    auto entry = [](bool stored, const QString &entered, const QString &problem = QString(),
                    std::optional<Ftp::TClientKeyState> key = std::nullopt,
                    std::optional<QString> again = std::nullopt) {
        return TEntryState{stored, entered, problem, key, again};
    };
    QTest::newRow("empty entry, nothing stored: nothing to forget") << entry(false, "") << int(nsCancel);
    QTest::newRow("empty entry with a stored password: ask before forgetting") << entry(true, "") << int(nsConfirmForget);
    QTest::newRow("an empty entry is never checked against the key file")
        << entry(true, "", "", Ftp::ckWrongPassword) << int(nsConfirmForget);
    QTest::newRow("entry that cannot be stored is refused before the key file is read")
        << entry(false, "pw", "too long") << int(nsRefuse);
    QTest::newRow("entry not yet checked") << entry(true, "pw") << int(nsCheckKeyFile);
    QTest::newRow("no key file: ask a second time") << entry(false, "pw", "", Ftp::ckNone) << int(nsAskAgain);
    QTest::newRow("no key file, same second entry") << entry(false, "pw", "", Ftp::ckNone, QString("pw")) << int(nsStore);
    QTest::newRow("no key file, second entry differs") << entry(false, "pw", "", Ftp::ckNone, QString("pW")) << int(nsDiffer);
    // QString() fills the optional with an empty answer, which counts as given; only nullopt, the
    // default, leads to nsAskAgain.
    QTest::newRow("no key file, empty second entry differs") << entry(false, "pw", "", Ftp::ckNone, QString()) << int(nsDiffer);
    QTest::newRow("key file opens: no second question") << entry(false, "pw", "", Ftp::ckLoaded) << int(nsStore);
    QTest::newRow("key file does not open") << entry(true, "pw", "", Ftp::ckWrongPassword) << int(nsWrongPassword);
    QTest::newRow("unusable key file") << entry(false, "pw", "", Ftp::ckUnusable) << int(nsUnreadable);
    QTest::newRow("key file still asks for a password") << entry(false, "pw", "", Ftp::ckNeedsPassword) << int(nsUnreadable);
}

void tst_KeyFilePasswordRules::nextStep()
{
    QFETCH(TEntryState, state);
    QFETCH(int, step);
    QCOMPARE(int(NextStep(state)), step);
}

QTEST_GUILESS_MAIN(tst_KeyFilePasswordRules)
#include "tst_KeyFilePasswordRules.moc"
