/*
 * Tests for the code page list and for the lookup of a code page's character set name.
 * GetCodePageList fills the caller's list with display texts and numbers, sorted by text without
 * regard to case, and puts an optional default entry with number 0 in front.
 */
#include "foundation/WinApiUtils.h"

#include <QTest>

#include <algorithm>

class tst_WinApiUtils : public QObject
{
    Q_OBJECT

private slots:
    void codePageList();
    void codePageName_data();
    void codePageName();
};

void tst_WinApiUtils::codePageList()
{
    QList<TCodePageEntry> list;
    QVERIFY(GetCodePageList(list, QStringLiteral("System default")));
    // The default entry's text gets a blank put before it.
    QCOMPARE(list.first().text, QStringLiteral(" System default"));
    QCOMPARE(list.first().codePage, 0);
    auto has = [&](int cp, const QString &text) {
        return std::any_of(list.begin(), list.end(), [&](const TCodePageEntry &e) { return e.codePage == cp && e.text == text; });
    };
    QVERIFY(has(1252, QStringLiteral("ANSI - Latin I - (1252)")));
    QVERIFY(has(1250, QStringLiteral("ANSI - Central European - (1250)")));
    QVERIFY(has(65001, QStringLiteral("Unicode (UTF-8) - (65001)")));
    // The loop compares entries 1 and 2 first, leaving the default entry at index 0 out of the
    // order check.
    for (int i = 2; i < list.size(); ++i)
        QVERIFY(list[i - 1].text.compare(list[i].text, Qt::CaseInsensitive) <= 0);

    QList<TCodePageEntry> plain;
    QVERIFY(GetCodePageList(plain, QString()));
    // With a null default text the extra entry is left out, so the list is one shorter.
    QCOMPARE(plain.size(), list.size() - 1);
    QVERIFY(std::none_of(plain.begin(), plain.end(), [](const TCodePageEntry &e) { return e.codePage == 0; }));
}

void tst_WinApiUtils::codePageName_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("name");
    QTest::newRow("cyrillic") << 1251 << "windows-1251";
    QTest::newRow("oem us") << 437 << "IBM437";
    QTest::newRow("utf-16 big endian") << 1201 << "UTF-16BE";
    QTest::newRow("koi8-r") << 20866 << "KOI8-R";
    QTest::newRow("utf-8") << 65001 << "UTF-8";
    // An unknown number gives an empty name, as does 0.
    QTest::newRow("unknown number") << 4711 << "";
    QTest::newRow("default entry has none") << 0 << "";
}

void tst_WinApiUtils::codePageName()
{
    QFETCH(int, codePage);
    QFETCH(QString, name);
    QCOMPARE(CodePageName(codePage), name);
}

QTEST_GUILESS_MAIN(tst_WinApiUtils)
#include "tst_WinApiUtils.moc"
