/*
 * Checks the HtmlConvert functions as plain text conversions: entities to characters and back, tag
 * case, word ranges, wrapping, script arguments, coded mail addresses and HTML to text. Qt Test
 * calls a _data slot before the slot of the same name, which then runs once per row, fetches the
 * columns by name, calls the function under test and compares. The conversions that need entities
 * get a list made anew from kList, so their expected results hold for that small list alone. A
 * mail code is proved by decoding it again, and wrapKeepsEveryCharacter loops over margins instead
 * of rows.
 */
#include "editor/InsertUtils.h"
#include "editor/insert/HtmlCharList.h"
#include "editor/insert/HtmlConvert.h"

#include <QtTest>

// Lets the options struct be a column type in htmlToText_data, since addColumn and QFETCH go
// through Qt's meta-types. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(TRemoveTagsOptions)

namespace {

// A small list: "&amp;" in the ISO group (as a list may have it), "&lt;" outside it.
const char *const kList = "#Markup\n"
                          "less-than|&lt;|60\n"
                          "greater-than|&gt;|62\n"
                          "quote|&quot;|34\n"
                          "##ISO\n"
                          "ampersand|&amp;|38\n"
                          "no-break space|&nbsp;|160\n"
                          "small u with diaeresis|&uuml;|252\n"
                          "sharp s|&szlig;|223\n"
                          "copyright|&copy;|169\n"
                          "long name|&abcdefgh;|174\n"
                          "#Other\n"
                          "euro|&euro;|8364\n"
                          "smile|&smile;|128512\n";

// A new list per call, so no row can see what another row did to it. Each entry of kList reads
// description|entity|decimal code point.
THtmlCharList makeList()
{
    THtmlCharList list;
    list.LoadFromText(QString::fromLatin1(kList));
    return list;
}

// Takes the bytes of the literal as UTF-8, so "ü" becomes one QChar and the carets and margins in
// the rows count characters, not bytes.
QString u8(const char *s) { return QString::fromUtf8(s); }

// The values are matched to the fields by position: wrap first, six line options, then the length.
// A field added to or moved in TRemoveTagsOptions changes what these values mean.
TRemoveTagsOptions allOn(bool wrap = false, int length = 80)
{
    return TRemoveTagsOptions{wrap, true, true, true, true, true, true, length};
}

} // namespace

class tst_HtmlConvert : public QObject
{
    Q_OBJECT
private slots:
    void entitiesToChars_data();
    void entitiesToChars();
    void charsToEntities_data();
    void charsToEntities();
    void tagCase_data();
    void tagCase();
    void entityWordRange_data();
    void entityWordRange();
    void wrapText_data();
    void wrapText();
    void wrapKeepsEveryCharacter();
    void jsArgument_data();
    void jsArgument();
    void mailCodeDecodesBack_data();
    void mailCodeDecodesBack();
    void htmlToText_data();
    void htmlToText();
};

void tst_HtmlConvert::entitiesToChars_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // The & made from &amp; is not looked at again. A second pass would turn the result into "<".
    QTest::newRow("one pass: &amp;lt;") << u8("&amp;lt;") << u8("&lt;");
    QTest::newRow("two in a word") << u8("Gr&uuml;&szlig;e") << u8("Grüße");
    // Counted after the &, the ; is the tenth character here and the ninth in the next row. The
    // name is not in the list either; the point is that the scan goes on and still converts the
    // &uuml; behind it.
    QTest::newRow("more than nine characters before the ;") << u8("&abcdefghi;&uuml;") << u8("&abcdefghi;ü");
    QTest::newRow("the ; as the ninth character") << u8("&abcdefgh;") << u8("®");
    // Both names are in kList, but under #Markup. Converting them would turn text that shows a tag
    // into a real tag.
    QTest::newRow("entity outside the ISO group stays") << u8("&lt;p&gt;") << u8("&lt;p&gt;");
    QTest::newRow("unknown and unterminated stay") << u8("&foo; & &uuml") << u8("&foo; & &uuml");
    QTest::newRow("case counts") << u8("&UUML;") << u8("&UUML;");
    QTest::newRow("& as the last character") << u8("a&") << u8("a&");
    QTest::newRow("no-break space") << u8("a&nbsp;b") << u8("a\u00A0b");
}

void tst_HtmlConvert::entitiesToChars()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(HtmlConvert::EntitiesToChars(input, makeList()), output);
}

void tst_HtmlConvert::charsToEntities_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("a Grüße line") << u8("Grüße an alle\r\n") << u8("Gr&uuml;&szlig;e an alle\r\n");
    // Covers a character directly before CRLF, before a lone LF and at the very end, and shows
    // that each kind of line end is kept as it was.
    QTest::newRow("last character of each line too") << u8("ü\r\nü\nü") << u8("&uuml;\r\n&uuml;\n&uuml;");
    QTest::newRow("character the list does not name stays") << u8("café ©") << u8("café &copy;");
    // The euro sign has code 8364 and an entry under #Other, yet it is left alone.
    QTest::newRow("above 255 stays even when listed") << u8("5 €") << u8("5 €");
    // The & stays although kList names it in the ISO group, so being in that group is not enough
    // for this conversion.
    QTest::newRow("markup characters stay") << u8("<a & b>") << u8("<a & b>");
}

void tst_HtmlConvert::charsToEntities()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(HtmlConvert::CharsToEntities(input, makeList()), output);
}

void tst_HtmlConvert::tagCase_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("start tag, attribute, end tag")
        << true << u8("<a href=\"x.html\">Link text</a> more") << u8("<A HREF=\"x.html\">Link text</A> more");
    QTest::newRow("tag at the end of the text") << false << u8("line<BR>") << u8("line<br>");
    QTest::newRow("single-quoted and bare values keep their case")
        << false << u8("<IMG SRC='Pic.GIF' ALT=Big WIDTH=\"10\">") << u8("<img src='Pic.GIF' alt=Big width=\"10\">");
    // The > inside the quotes must not end the tag: only then is the x after it still an attribute
    // name and put in capitals, while its bare value y stays.
    QTest::newRow("value with > inside quotes") << true << u8("<a title=\"a>b\" x=y>t</a>")
                                                << u8("<A TITLE=\"a>b\" X=y>t</A>");
    // Neither a<b nor the quoted <b> counts as a tag; case changes resume at the closing script
    // tag.
    QTest::newRow("script contents stay")
        << true << u8("<script>if (a<b) x='<b>';</script><p>") << u8("<SCRIPT>if (a<b) x='<b>';</SCRIPT><P>");
    QTest::newRow("style contents stay") << false << u8("<STYLE>P.Big { }</STYLE>") << u8("<style>P.Big { }</style>");
    QTest::newRow("comment and doctype stay")
        << false << u8("<!DOCTYPE HTML><!-- <B>Note</B> --><B>x</B>") << u8("<!DOCTYPE HTML><!-- <B>Note</B> --><b>x</b>");
    QTest::newRow("php block stays") << false << u8("<?php Echo \"<B>\"; ?><B>") << u8("<?php Echo \"<B>\"; ?><b>");
    // A < followed by a blank is text, but a < directly before a letter opens a tag, so the d of
    // c<d is changed.
    QTest::newRow("less-than in text is no tag") << true << u8("a < b and c<d") << u8("a < b and c<D");
    // Full Unicode upper case would make "SS" of the ß and lengthen the text.
    QTest::newRow("only ASCII letters") << true << u8("<straße>") << u8("<STRAßE>");
    QTest::newRow("unterminated tag") << true << u8("<p class=x") << u8("<P CLASS=x");
}

void tst_HtmlConvert::tagCase()
{
    QFETCH(bool, upper);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(HtmlConvert::TagCase(input, upper), output);
}

void tst_HtmlConvert::entityWordRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("word");
    // The caret stands before the second u, index 5. The range goes back to the & at 3 and on to
    // the < at 12, so it is start 3, length 9.
    QTest::newRow("between tags") << u8("<b>&uuml;ber</b>") << 5 << u8("&uuml;ber");
    QTest::newRow("reaches the end of the text") << u8("x &uuml;") << 4 << u8("&uuml;");
    QTest::newRow("stops at line ends") << u8("a\n&copy;\nb") << 4 << u8("&copy;");
    QTest::newRow("caret at the start") << u8("&copy; x") << 0 << u8("&copy;");
    // Blanks on both sides of the caret give an empty range, not the nearest word.
    QTest::newRow("after a blank") << u8("a  b") << 2 << u8("");
}

void tst_HtmlConvert::entityWordRange()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, word);
    // The pair is start and length, as mid() takes them.
    const auto r = HtmlConvert::EntityWordRange(text, caret);
    QCOMPARE(text.mid(r.first, r.second), word);
}

void tst_HtmlConvert::wrapText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("output");
    // The first line has 17 characters with its indent. Adding " eee" would make 21, over the
    // margin of 20, so the break comes there and the new line gets the indent too.
    QTest::newRow("margin 20, six words, indent 2") << u8("aaa bbb ccc ddd eee fff") << 2 << 2 << 20
                                                    << u8("  aaa bbb ccc ddd\r\n  eee fff");
    // LF, CRLF and a lone CR each count as one blank. Dropping them would join the words.
    QTest::newRow("LF line ends are blanks, not glue") << u8("one\ntwo\r\nthree\rfour") << 0 << 0 << 80
                                                       << u8("one two three four");
    // A quote matters only inside a tag. If the apostrophe opened a quoted part here, no later
    // blank would be a place to break.
    QTest::newRow("apostrophe does not stop the wrap")
        << u8("don't stop here please go on") << 0 << 0 << 12 << u8("don't stop\r\nhere please\r\ngo on");
    // The tag has 14 characters and a blank in its quoted value, but it stays whole beyond the
    // margin of 8. A break is allowed right after it, though the input has no blank there.
    QTest::newRow("no break inside a tag") << u8("ab <a href=\"x y\">c</a> d") << 0 << 0 << 8
                                           << u8("ab\r\n<a href=\"x y\">\r\nc</a> d");
    QTest::newRow("long word is split") << u8("abcdefghijkl") << 0 << 0 << 5 << u8("abcde\r\nfghij\r\nkl");
    QTest::newRow("starts with a tag: no indent") << u8("<p>x</p>") << 0 << 4 << 20 << u8("<p>x</p>");
    QTest::newRow("blank runs collapse") << u8("  a   b  ") << 0 << 1 << 20 << u8(" a b");
}

void tst_HtmlConvert::wrapText()
{
    QFETCH(QString, input);
    QFETCH(int, column);
    QFETCH(int, indent);
    QFETCH(int, margin);
    QFETCH(QString, output);
    const QString got = HtmlConvert::WrapText(input, column, indent, margin);
    QCOMPARE(got, output);
}

// Compares input and output without their blanks, so a lost, doubled or swapped character shows up
// at whatever margin it happens.
void tst_HtmlConvert::wrapKeepsEveryCharacter()
{
    const QString in = u8("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                          "incididunt ut labore et dolore magna aliqua <a href=\"https://example.org/a/very/long/path\">"
                          "link</a> supercalifragilisticexpialidocious end.");
    // The small margins force words to be split: "consectetur" has 11 letters. At 40 the link tag
    // is still longer than a line.
    for (int margin : {5, 10, 20, 40, 80}) {
        const QString out = HtmlConvert::WrapText(in, 0, 2, margin);
        QString joined = out;
        // Takes out each break together with its indent of 2, which joins split words again. A
        // break without that indent would leave its CRLF behind and fail the comparison.
        joined.remove(QLatin1String("\r\n  "));
        QString squeezed = in;
        squeezed.remove(u' ');
        joined.remove(u' ');
        QCOMPARE(joined, squeezed);
    }
}

void tst_HtmlConvert::jsArgument_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("output");
    // The result starts with a blank, the line end becomes a blank and the < an entity.
    QTest::newRow("two lines a<b and c") << u8("a<b\r\nc") << 80 << u8(" a&lt;b c");
    QTest::newRow("LF alone is a blank") << u8("a\nb") << 80 << u8(" a b");
    QTest::newRow("backslash doubled") << u8("C:\\dir\\x") << 80 << u8(" C:\\\\dir\\\\x");
    // Neither kind of quote is left in the text, so it cannot end the script string it is put
    // into.
    QTest::newRow("quotes as entities") << u8("it's \"so\"") << 80 << u8(" it&lsquo;s &quot;so&quot;");
    // " aaa bbb" would take 8 characters, over the margin of 7. A backslash at the line end
    // continues a script string and adds nothing to it, so the blank must open the next line to
    // keep the words apart.
    QTest::newRow("continued at the margin") << u8("aaa bbb ccc") << 7 << u8(" aaa\\\r\n bbb\\\r\n ccc");
    QTest::newRow("blank runs collapse") << u8("a   b") << 80 << u8(" a b");
}

void tst_HtmlConvert::jsArgument()
{
    QFETCH(QString, clipboard);
    QFETCH(int, margin);
    QFETCH(QString, output);
    QCOMPARE(HtmlConvert::JsArgument(clipboard, margin), output);
}

void tst_HtmlConvert::mailCodeDecodesBack_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("key");
    QTest::newRow("plain, lowest key") << u8("info@example.org") << 128;
    QTest::newRow("highest key") << u8("a.b-c_d@sub.example.com") << 255;
    QTest::newRow("digits and plus") << u8("x+1@9.de") << 200;
}

void tst_HtmlConvert::mailCodeDecodesBack()
{
    QFETCH(QString, address);
    QFETCH(int, key);
    const QString code = HtmlConvert::MailCode(address, key);
    // The code starts with its key in decimal, up to the first colon.
    QCOMPARE(code.section(u':', 0, 0).toInt(), key);
    // DecodeText gets the code between single quotes, the way a script argument stands in a page.
    QCOMPARE(InsertUtils::DecodeText(u'\'' + code + u'\''), address);
    QVERIFY(!code.contains(address.left(3)));
}

void tst_HtmlConvert::htmlToText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<TRemoveTagsOptions>("options");
    QTest::addColumn<QString>("text");
    TRemoveTagsOptions none{};
    QTest::newRow("br gives a line") << u8("Hello<br>World") << allOn() << u8("Hello\r\nWorld\r\n");
    // Without its option a br leaves nothing, while the block tags in the rows further down still
    // leave a blank.
    QTest::newRow("br without the option") << u8("Hello<br>World") << none << u8("HelloWorld\r\n");
    QTest::newRow("paragraph with an empty line") << u8("A</p>B") << allOn() << u8("A\r\n\r\nB\r\n");
    QTest::newRow("ampersand entity") << u8("x&amp;y") << allOn() << u8("x&y\r\n");
    // Tags have to be removed before entities are decoded. In the other order the decoded <p> and
    // <b> would be dropped as tags.
    QTest::newRow("escaped markup stays text") << u8("&lt;p&gt; &lt;b&gt;") << allOn() << u8("<p> <b>\r\n");
    QTest::newRow("unknown entity stays") << u8("a &nope; b") << allOn() << u8("a &nope; b\r\n");
    QTest::newRow("blanks and tab collapse") << u8("a  \t  b") << allOn() << u8("a b\r\n");
    // "three four" would have exactly 10 characters and is still broken, so a line must stay
    // shorter than the length given.
    QTest::newRow("wrap at 10") << u8("one two three four") << allOn(true, 10) << u8("one two\r\nthree\r\nfour\r\n");
    // A word longer than the line is kept whole here, whereas WrapText cuts it.
    QTest::newRow("long word alone") << u8("a abcdefghijklmn b") << allOn(true, 10) << u8("a\r\nabcdefghijklmn\r\nb\r\n");
    QTest::newRow("LF ends are blanks") << u8("one\ntwo\r\nthree\rfour") << allOn() << u8("one two three four\r\n");
    QTest::newRow("numeric references") << u8("caf&#233; &#x263A; &#X41;") << allOn() << u8("café ☺ A\r\n");
    // Zero, a surrogate and a number above 0x10FFFF are no characters, so the reference stays as
    // text.
    QTest::newRow("invalid numeric reference stays") << u8("&#0; &#xD800; &#99999999;") << allOn()
                                                     << u8("&#0; &#xD800; &#99999999;\r\n");
    // The </p> in the script string gives no line, and the dropped parts leave no blank: a, b and
    // d come together.
    QTest::newRow("script, style and comments dropped")
        << u8("<style>p{}</style>a<script>x='</p>';</script>b<!-- c -->d") << allOn() << u8("abd\r\n");
    QTest::newRow("nbsp is a blank") << u8("a&nbsp;&nbsp;b") << allOn() << u8("a b\r\n");
    // Unlike EntitiesToChars, this takes names from #Other too. Code 128512 is 0x1F600, which a
    // QString holds as a surrogate pair.
    QTest::newRow("entity outside the ISO group") << u8("5&euro; &smile;") << allOn() << u8("5€ \U0001F600\r\n");
    QTest::newRow("headline and list lines")
        << u8("<h1>T</h1><ul><li>a</li><li>b</li></ul>") << allOn() << u8("T\r\na\r\nb\r\n");
    QTest::newRow("table data lines") << u8("<td>1</td><td>2</td>") << allOn() << u8("1\r\n2\r\n");
    QTest::newRow("pre closes like a paragraph") << u8("<pre>x</pre>y") << allOn() << u8("x\r\n\r\ny\r\n");
    QTest::newRow("quoted > in a tag") << u8("<a title=\"1 > 0\">t</a>") << allOn() << u8("t\r\n");
    QTest::newRow("less-than in text") << u8("a < b") << allOn() << u8("a < b\r\n");
    // Shapes of real pages: nothing glues two words.
    QTest::newRow("header cells are cells")
        << u8("<table><tr><th>Version</th><th>Changes</th></tr><tr><td>1.2</td><td>Faster</td></tr></table>")
        << allOn() << u8("Version\r\nChanges\r\n1.2\r\nFaster\r\n");
    QTest::newRow("header cells without line options")
        << u8("<table><tr><th>Version</th><th>Changes</th></tr><tr><td>1.2</td><td>Faster</td></tr></table>")
        << none << u8("Version Changes 1.2 Faster\r\n");
    // The inner list opens with only a blank after "Fruit". After "Pear" two list items end, which
    // gives an empty line before "Bread".
    QTest::newRow("nested lists")
        << u8("<ul><li>Fruit<ul><li>Apple</li><li>Pear</li></ul></li><li>Bread</li></ul>") << allOn()
        << u8("Fruit Apple\r\nPear\r\n\r\nBread\r\n");
    QTest::newRow("nested lists without line options")
        << u8("<ul><li>Fruit<ul><li>Apple</li><li>Pear</li></ul></li><li>Bread</li></ul>") << none
        << u8("Fruit Apple Pear Bread\r\n");
    QTest::newRow("title, heading and paragraph")
        << u8("<html><head><title>Release notes</title></head><body><h1>News</h1><p>First.</p></body></html>")
        << allOn() << u8("Release notes\r\nNews\r\nFirst.\r\n");
    QTest::newRow("title and paragraph without line options")
        << u8("<html><head><title>Release notes</title></head><body><p>First.</p></body></html>") << none
        << u8("Release notes First.\r\n");
    QTest::newRow("divs and headings without line options")
        << u8("<div>one</div><div>two</div><h2>three</h2>four") << none << u8("one two three four\r\n");
    QTest::newRow("inline tags keep the word whole") << u8("<p>W<b>or</b><i>d</i></p>") << none << u8("Word\r\n");
    // Without any text the result is empty, not the single CRLF that ends the other results.
    QTest::newRow("only tags") << u8("<html><body></body></html>") << allOn() << QString();
    QTest::newRow("only blanks and entities of blanks") << u8("<p> &nbsp; </p>") << allOn() << QString();
}

void tst_HtmlConvert::htmlToText()
{
    QFETCH(QString, html);
    QFETCH(TRemoveTagsOptions, options);
    QFETCH(QString, text);
    QCOMPARE(HtmlConvert::HtmlToText(html, options, makeList()), text);
}

// No widget is used, so a core application is enough. The moc include has to follow because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_HtmlConvert)
#include "tst_HtmlConvert.moc"
