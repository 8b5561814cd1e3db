/*
 * Tests for TTextFilter, which decides whether a text passes a list of masks or a regular
 * expression, and for TFileMask, which matches a single mask. The mode says whether a match lets
 * the text through, keeps it out or is ignored. SetFilter checks its input: bad masks or
 * expressions raise EFilterError and leave the filter on its match-all value. Matching then uses
 * the stored filter together with the mode that is current at that moment.
 */
#include "foundation/TextFilter.h"

#include <QTest>

class tst_TextFilter : public QObject
{
    Q_OBJECT

private slots:
    void offPassesEverything();
    void masks_data();
    void masks();
    void fileFilterAddsExtensions_data();
    void fileFilterAddsExtensions();
    void invalidMaskFallsBack();
    void regular_data();
    void regular();
    void rejectedExpressionFallsBack_data();
    void rejectedExpressionFallsBack();
    void runawayExpressionDoesNotHang();
    void assignCopiesModeAndMasks();
    void maskMatcher_data();
    void maskMatcher();
};

void tst_TextFilter::offPassesEverything()
{
    // The mode is not set here, so this also shows that a new filter is off. The first constructor
    // argument turns on the file name rules tested in fileFilterAddsExtensions.
    TTextFilter f(false, true);
    f.SetFilter("*.htm");
    QVERIFY(f.MatchesFilter("style.css"));
    f.SetRegular(true);
    f.SetFilter("^a$");
    QVERIFY(f.MatchesFilter("b"));
}

void tst_TextFilter::masks_data()
{
    QTest::addColumn<QString>("masks");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passes");
    QTest::newRow("include, case ignored") << "*.htm|*.html" << int(fmInclude) << "index.HTML" << true;
    QTest::newRow("include rejects other") << "*.htm|*.html" << int(fmInclude) << "style.css" << false;
    QTest::newRow("exclude inverts match") << "*.htm|*.html" << int(fmExclude) << "index.HTML" << false;
    QTest::newRow("exclude passes other") << "*.htm|*.html" << int(fmExclude) << "style.css" << true;
    // A leading plus sign makes the list an AND list, where the text has to satisfy both items. An
    // exclamation mark negates its item: a.html fits *.htm* and is not a *.bak.htm.
    QTest::newRow("and list passes") << "+*.htm*|!*.bak.htm" << int(fmInclude) << "a.html" << true;
    // The name fits the first mask, but the negated second one fails, which is enough to reject
    // it.
    QTest::newRow("and list rejects") << "+*.htm*|!*.bak.htm" << int(fmInclude) << "a.bak.htm" << false;
    QTest::newRow("negated passes other") << "!*.tmp" << int(fmInclude) << "a.txt" << true;
    QTest::newRow("negated rejects") << "!*.tmp" << int(fmInclude) << "a.tmp" << false;
    // An empty mask would match empty text alone, so stray separators are dropped instead of
    // becoming masks.
    QTest::newRow("empty items skipped") << "||*.css||" << int(fmInclude) << "a.css" << true;
    QTest::newRow("set") << "[a-c]*.txt" << int(fmInclude) << "B1.txt" << true;
    // Case is ignored inside sets too. The b falls into the excluded range, so the name is
    // rejected.
    QTest::newRow("negated set") << "[!a-c]*.txt" << int(fmInclude) << "b1.txt" << false;
    // A question mark stands for one character, so the two letters before the dot do not fit.
    QTest::newRow("question mark") << "?.js" << int(fmInclude) << "ab.js" << false;
    QTest::newRow("umlaut case") << QString::fromUtf8("ä*") << int(fmInclude) << QString::fromUtf8("Ärger.txt")
                                 << true;
}

void tst_TextFilter::masks()
{
    QFETCH(QString, masks);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(bool, passes);
    TTextFilter f(false, true);
    f.SetMode(TFilterMode(mode));
    f.SetFilter(masks);
    QCOMPARE(f.MatchesFilter(text), passes);
}

void tst_TextFilter::fileFilterAddsExtensions_data()
{
    QTest::addColumn<QString>("masks");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passes");
    // An item without a dot gets .* appended. The name readme still passes although it has no dot,
    // which TFileMask alone would refuse, as the *.* row in maskMatcher_data shows.
    QTest::newRow("readme without extension") << "readme" << "readme.*" << "readme" << true;
    QTest::newRow("readme with extension") << "readme" << "readme.*" << "readme.txt" << true;
    QTest::newRow("star becomes star dot star") << "*" << "*.*" << "Makefile" << true;
    // This mask already contains a dot and is stored unchanged. It selects names that have no
    // extension.
    QTest::newRow("mask star dot matches names without extension") << "*." << "*." << "LICENSE" << true;
    QTest::newRow("only items without extension change") << "a|*.css" << "a.*|*.css" << "x.css" << true;
}

void tst_TextFilter::fileFilterAddsExtensions()
{
    QFETCH(QString, masks);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, passes);
    TTextFilter f(true, true);
    f.SetMode(fmInclude);
    f.SetFilter(masks);
    // Filter returns the list with the added extensions, not the text that was passed in.
    QCOMPARE(f.Filter(), stored);
    QCOMPARE(f.MatchesFilter(text), passes);
}

void tst_TextFilter::invalidMaskFallsBack()
{
    TTextFilter f(false, true);
    f.SetMode(fmInclude);
    // A valid filter comes first, so that the later checks can tell a fallback to * from a filter
    // that merely kept its old value.
    f.SetFilter("*.htm");
    try {
        // The first mask is fine, but one bad item rejects the whole list.
        f.SetFilter("*.css|[a");
        // Reached when nothing was thrown. QFAIL records the failure and returns from the test.
        QFAIL("no EFilterError");
    } catch (const EFilterError &e) {
        QCOMPARE(e.Message(), QString("Illegal mask!"));
        QVERIFY(e.Detail().contains("[a"));
    }
    QCOMPARE(f.Filter(), QString("*"));
    QVERIFY(f.MatchesFilter("anything.bin"));
    // An empty filter is no error and is stored as the match-all mask.
    f.SetFilter("");
    QCOMPARE(f.Filter(), QString("*"));
}

void tst_TextFilter::regular_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passes");
    QTest::newRow("ends in .php") << "\\.php$" << "x.php" << true;
    QTest::newRow("not .php3") << "\\.php$" << "x.php3" << false;
    // An expression may match in any part of the text unless it is anchored, whereas a mask has to
    // cover the whole text.
    QTest::newRow("match anywhere") << "dex" << "index.html" << true;
    QTest::newRow("case ignored") << "^INDEX" << "index.html" << true;
    QTest::newRow("unicode case") << QString::fromUtf8("^ő") << QString::fromUtf8("Őz") << true;
    QTest::newRow("empty means everything") << "" << "abc" << true;
}

void tst_TextFilter::regular()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(bool, passes);
    TTextFilter f(false, true);
    f.SetRegular(true);
    f.SetMode(fmInclude);
    f.SetFilter(expression);
    QCOMPARE(f.MatchesFilter(text), passes);
    f.SetMode(fmExclude);
    // Changing the mode takes effect without setting the filter again. For the empty expression
    // this means that fmExclude rejects everything the row tries.
    QCOMPARE(f.MatchesFilter(text), !passes);
}

void tst_TextFilter::rejectedExpressionFallsBack_data()
{
    // The detail column holds part of the regular expression engine's own message, in the wording
    // of PCRE2. An engine with other wording would fail these rows.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("detail");
    QTest::newRow("lone parenthesis") << "(" << "missing closing parenthesis";
    QTest::newRow("bad quantifier") << "*x" << "quantifier does not follow a repeatable item";
    QTest::newRow("unclosed class") << "[a" << "missing terminating ] for character class";
}

void tst_TextFilter::rejectedExpressionFallsBack()
{
    QFETCH(QString, expression);
    QFETCH(QString, detail);
    TTextFilter f(false, true);
    f.SetRegular(true);
    f.SetMode(fmInclude);
    // This expression would reject b, so the last check passes through the fallback and not
    // through the old filter.
    f.SetFilter("^a");
    try {
        f.SetFilter(expression);
        QFAIL("no EFilterError");
    } catch (const EFilterError &e) {
        QCOMPARE(e.Message(), QString("Illegal regular expression!"));
        QVERIFY2(e.Detail().contains(detail), qPrintable(e.Detail()));
        // The text from what() joins the message and the detail, with the detail in parentheses.
        QVERIFY(QString::fromStdString(e.what()).startsWith("Illegal regular expression! ("));
    }
    // In regular mode the match-all value is a dot, not the * used for masks.
    QCOMPARE(f.Filter(), QString("."));
    QVERIFY(f.MatchesFilter("b"));
}

void tst_TextFilter::runawayExpressionDoesNotHang()
{
    TTextFilter f(false, false);
    f.SetRegular(true);
    f.SetMode(fmInclude);
    // A run of 64 letters can be divided among the nested repeats in 2 to the power of 63 ways,
    // and the final b makes them all fail at the end anchor. Giving up counts as no match.
    f.SetFilter("(a+)+$");
    // catastrophic backtracking ends at the engine's match limit
    QVERIFY(!f.MatchesFilter(QString(64, 'a') + "b"));
    // The same filter still works after a match that was given up.
    QVERIFY(f.MatchesFilter("aaa"));
}

void tst_TextFilter::assignCopiesModeAndMasks()
{
    TTextFilter source(false, true);
    source.SetMode(fmExclude);
    // The separator is set before the list, so that the semicolon splits it into two masks.
    source.SetSeparator(';');
    source.SetFilter("*.tmp;*.bak");
    TTextFilter copy(false, true);
    copy.Assign(source);
    QCOMPARE(copy.Mode(), fmExclude);
    QCOMPARE(copy.Separator(), QChar(';'));
    QCOMPARE(copy.Filter(), QString("*.tmp;*.bak"));
    // The name fits the second mask, so the copy has working masks and not just the same filter
    // text.
    QVERIFY(!copy.MatchesFilter("x.bak"));
    copy.Reset();
    QCOMPARE(copy.Mode(), fmOff);
    QCOMPARE(copy.Filter(), QString("*"));
    QCOMPARE(copy.MatchAll(), QString("*"));
    copy.SetRegular(true);
    // MatchAll follows the kind of filter: a star for masks, a dot for regular expressions.
    QCOMPARE(copy.MatchAll(), QString("."));
}

void tst_TextFilter::maskMatcher_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star in the middle") << "a*b*c" << "aXXbYc" << true << true;
    // The first bc is followed by more text, and the end of the text is bd. A mask has to account
    // for the text up to its end.
    QTest::newRow("star needs the rest") << "a*bc" << "abcbd" << true << false;
    QTest::newRow("star dot star needs a dot") << "*.*" << "readme" << true << false;
    QTest::newRow("empty mask matches empty only") << "" << "" << true << true;
    // The hyphen has no upper bound behind it, and the set matches a hyphen.
    QTest::newRow("range end bracket") << "[a-]" << "-" << true << true;
    QTest::newRow("unclosed set") << "[ab" << "a" << false << false;
    QTest::newRow("unclosed negated set") << "x[!" << "xa" << false << false;
}

void tst_TextFilter::maskMatcher()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, matches);
    TFileMask m;
    QCOMPARE(m.SetMask(mask), valid);
    // Matches is also called after SetMask has refused the mask, and must then answer false.
    QCOMPARE(m.Matches(text), matches);
}

QTEST_GUILESS_MAIN(tst_TextFilter)
#include "tst_TextFilter.moc"
