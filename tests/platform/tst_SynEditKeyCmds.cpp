/*
 * Checks that packed shortcut codes become key names in the language of the installed Qt
 * translator. A data row pairs a language and a code with the expected text; the test loads Qt's
 * catalogue for that language, converts the code and compares. An empty language loads no
 * catalogue, so such a row expects the English names.
 */
#include "platform/SynEditKeyCmds.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

class TestSynEditKeyCmds : public QObject
{
    Q_OBJECT

private slots:
    void keyTextsInTheInterfaceLanguage_data();
    void keyTextsInTheInterfaceLanguage();
};

void TestSynEditKeyCmds::keyTextsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("shortCut");
    QTest::addColumn<QString>("text");
    const int ctrl = scCtrl, shift = scShift, alt = scAlt;
    QTest::newRow("English modifiers and Home") << "" << (ctrl | shift | 0x24) << "Ctrl+Shift+Home";
    QTest::newRow("English page down keeps its short name") << "" << 0x22 << "PgDn";
    QTest::newRow("English letter") << "" << (ctrl | 'S') << "Ctrl+S";
    QTest::newRow("German modifiers and Home") << "de" << (ctrl | shift | 0x24) << "Strg+Umschalt+Pos1";
    QTest::newRow("German Alt+Backspace") << "de" << (alt | 0x08) << "Alt+Rücktaste";
    QTest::newRow("German page down") << "de" << 0x22 << "Bild abwärts";
    QTest::newRow("German Delete") << "de" << (ctrl | 0x2E) << "Strg+Entf";
    QTest::newRow("German function key") << "de" << (shift | 0x71) << "Umschalt+F2";
    QTest::newRow("German symbol key") << "de" << (ctrl | 0xBC) << "Strg+,";
    QTest::newRow("Hungarian arrow") << "hu" << (ctrl | 0x25) << "Ctrl+Bal";
    QTest::newRow("Hungarian space") << "hu" << (ctrl | 0x20) << "Ctrl+Szóköz";
}

void TestSynEditKeyCmds::keyTextsInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    QFETCH(int, shortCut);
    QFETCH(QString, text);
    QTranslator qt;
    // A failed load ends the row before anything is installed, so a missing catalogue is not
    // mistaken for a wrong key name.
    if (!lang.isEmpty()) {
        QVERIFY2(qt.load(QStringLiteral("qtbase_") + lang, QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                 "Qt's catalogues missing (package qt6-translations-l10n)");
        QCoreApplication::installTranslator(&qt);
    }
    QCOMPARE(SynKeys::ShortCutToText(quint16(shortCut)), text);
    // The next row must start without this language. A failed comparison returns before this line,
    // and then the translator's destructor removes it.
    QCoreApplication::removeTranslator(&qt);
}

QTEST_GUILESS_MAIN(TestSynEditKeyCmds)
#include "tst_SynEditKeyCmds.moc"
