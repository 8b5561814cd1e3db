/*
 * Checks the mapping between locale names, Windows language ids, display names and QLocale in both
 * directions. Most cases are fixed rows, while one test walks the whole table behind the functions
 * and checks that it agrees with itself. The id 0 stands for no language throughout: unknown input
 * gives 0, and 0 gives empty names or the C locale.
 */
#include "platform/LanguageIds.h"

#include <QSet>
#include <QTest>

using namespace LanguageIds;

class tst_LanguageIds : public QObject
{
    Q_OBJECT

private slots:
    void nameToId_data();
    void nameToId();
    void idToNames_data();
    void idToNames();
    void tableIsConsistent();
    void localeToId_data();
    void localeToId();
    void systemLanguageOfCLocale();
    void localeOfId();
};

void tst_LanguageIds::nameToId_data()
{
    QTest::addColumn<QString>("name");
    // A language id keeps the primary language in its low ten bits and the country variant above
    // them: 1031 is 0x0407, 3079 is 0x0C07 and 2055 is 0x0807, all three German with primary part
    // 7.
    QTest::addColumn<int>("id");
    QTest::newRow("hunspell file name en_US") << "en_US" << 1033;
    QTest::newRow("hunspell file name de_DE") << "de_DE" << 1031;
    QTest::newRow("hunspell file name hu_HU") << "hu_HU" << 1038;
    QTest::newRow("hyphen form de-DE") << "de-DE" << 1031;
    // The region is matched without regard to case.
    QTest::newRow("lower-case region de-de") << "de-de" << 1031;
    QTest::newRow("German Austria") << "de_AT" << 3079;
    QTest::newRow("German Switzerland") << "de-CH" << 2055;
    QTest::newRow("British English") << "en_GB" << 2057;
    QTest::newRow("French") << "fr_FR" << 1036;
    QTest::newRow("Italian") << "it_IT" << 1040;
    QTest::newRow("Spanish modern sort") << "es_ES" << 3082;
    QTest::newRow("Dutch") << "nl_NL" << 1043;
    QTest::newRow("Polish") << "pl_PL" << 1045;
    QTest::newRow("Brazilian Portuguese") << "pt_BR" << 1046;
    QTest::newRow("Portuguese") << "pt_PT" << 2070;
    QTest::newRow("Russian") << "ru_RU" << 1049;
    QTest::newRow("Czech") << "cs_CZ" << 1029;
    QTest::newRow("Slovak") << "sk_SK" << 1051;
    QTest::newRow("Swedish") << "sv_SE" << 1053;
    QTest::newRow("Danish") << "da_DK" << 1030;
    QTest::newRow("Norwegian Bokmal") << "nb_NO" << 1044;
    QTest::newRow("Finnish") << "fi_FI" << 1035;
    // The script is part of the match: 9242 is 0x241A, the id of Serbian in Latin script for
    // Serbia.
    QTest::newRow("script subtag") << "sr_Latn_RS" << 9242;
    // The codeset after the dot, like the modifier after @ in the next row, is cut off before the
    // lookup.
    QTest::newRow("POSIX codeset suffix") << "de_DE.UTF-8" << 1031;
    QTest::newRow("POSIX modifier") << "de_DE@euro" << 1031;
    QTest::newRow("surrounding blanks") << " hu_HU " << 1038;
    QTest::newRow("bare language gives main country") << "de" << 1031;
    QTest::newRow("bare English") << "en" << 1033;
    // A known language with an unlisted country gives 0 when it comes as a name. The same pair
    // given as a QLocale falls back to 1031, see localeToId_data.
    QTest::newRow("unknown country") << "de_BE" << 0;
    QTest::newRow("unknown name") << "xx_YY" << 0;
    // Only POSIX suffixes are cut, so this name is looked up with its ending and not found.
    QTest::newRow("dictionary with suffix") << "en_US-large" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_LanguageIds::nameToId()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    // The id is widened to int because QCOMPARE wants the same type on both sides.
    QCOMPARE(int(LocaleNameToLangId(name)), id);
}

void tst_LanguageIds::idToNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("display");
    QTest::newRow("US English") << 1033 << "en-US" << "English (United States)";
    QTest::newRow("German") << 1031 << "de-DE" << "German (Germany)";
    QTest::newRow("Hungarian") << 1038 << "hu-HU" << "Hungarian (Hungary)";
    QTest::newRow("Austrian German") << 3079 << "de-AT" << "German (Austria)";
    QTest::newRow("non-ASCII display name") << 1044 << "nb-NO" << QString::fromUtf8("Norwegian Bokmål (Norway)");
    QTest::newRow("zero is no language") << 0 << "" << "";
    QTest::newRow("unknown id") << 0x7fff << "" << "";
}

void tst_LanguageIds::idToNames()
{
    QFETCH(int, id);
    QFETCH(QString, locale);
    QFETCH(QString, display);
    QCOMPARE(LangIdToLocaleName(quint16(id)), locale);
    QCOMPARE(LangIdToLanguageName(quint16(id)), display);
}

void tst_LanguageIds::tableIsConsistent()
{
    // Ids and names are unique, and each name maps back to its own id.
    QSet<int> ids;
    QSet<QString> names;
    for (const TLanguageIdEntry &e : AllLanguageIds()) {
        const QString name = QString::fromLatin1(e.LocaleName);
        // Checked before the insert below; the other way round every entry would count as its own
        // duplicate.
        QVERIFY2(!ids.contains(e.Id), qPrintable(QStringLiteral("duplicate id %1").arg(e.Id)));
        QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("duplicate name ") + name));
        ids.insert(e.Id);
        names.insert(name);
        QCOMPARE(int(LocaleNameToLangId(name)), int(e.Id));
        // The replacement works on a copy, as name is still needed with its hyphen in the next
        // step.
        QCOMPARE(int(LocaleNameToLangId(QString(name).replace(QLatin1Char('-'), QLatin1Char('_')))), int(e.Id));
        QVERIFY(!QString::fromUtf8(e.DisplayName).isEmpty());
        // The primary language is the same for every country of a language.
        const quint16 main = LocaleNameToLangId(name.section(QLatin1Char('-'), 0, 0));
        // For "de-AT" the section is "de", which gives 1031; its primary part 7 equals that of
        // 3079. A language whose bare name is not found would give 0 here and fail.
        QCOMPARE(int(PrimaryLangId(main)), int(PrimaryLangId(e.Id)));
    }
}

void tst_LanguageIds::localeToId_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("C locale is US English") << QLocale::c() << 1033;
    QTest::newRow("German Germany") << QLocale(QLocale::German, QLocale::Germany) << 1031;
    QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian, QLocale::Hungary) << 1038;
    QTest::newRow("German Belgium falls back to Germany") << QLocale(QLocale::German, QLocale::Belgium) << 1031;
    // The country alone is no reason to fall back to English: without the language the answer is
    // 0.
    QTest::newRow("language not in table") << QLocale(QLocale::Cherokee, QLocale::UnitedStates) << 0;
}

void tst_LanguageIds::localeToId()
{
    QFETCH(QLocale, locale);
    QFETCH(int, id);
    QCOMPARE(int(LocaleToLangId(locale)), id);
}

void tst_LanguageIds::systemLanguageOfCLocale()
{
    // The test runner sets LC_ALL=C.UTF-8.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    // The expected id rests on the check before it: only a system locale of C is mapped to US
    // English here.
    QCOMPARE(int(SystemLangId()), 1033);
}

void tst_LanguageIds::localeOfId()
{
    QCOMPARE(LangIdToLocale(1031).language(), QLocale::German);
    // The decimal comma shows that the locale carries real German number rules and not just the
    // language.
    QCOMPARE(LangIdToLocale(1031).decimalPoint(), QStringLiteral(","));
    QCOMPARE(LangIdToLocale(1038).language(), QLocale::Hungarian);
    // Not the reverse of localeToId, where the C locale gives 1033 and not 0.
    QCOMPARE(LangIdToLocale(0).language(), QLocale::C);
}

QTEST_GUILESS_MAIN(tst_LanguageIds)
#include "tst_LanguageIds.moc"
