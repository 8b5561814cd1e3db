/*
 * Checks the search and replace over many files: collecting names, reading and decoding, finding
 * matches, replacing them in the file's own encoding, and reading ahead on worker threads. A file
 * is read into a TSearchFile, and a TFileSearchRequest that points to a finder, and perhaps to a
 * replacement, is run on it. Many results are compared with a second way to the same answer: the
 * editor control's search, the search on decoded text, or a plain serial run. The finder, filter
 * and replacement are passed by pointer, so the tests declare them before whatever uses them.
 */
#include "editor/SearchInFiles.h"
#include "foundation/TextFilter.h"
#include "platform/SynEdit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

using TestSupport::readAll;
using TestSupport::writeAll;

namespace {

QByteArray encoded(const QString &text, TSynEncoding enc, bool bom)
{
    return SynUnicode::Encode(text, enc, bom);
}

// "12,3-12,7" for every match of the engine.
QString engineMatches(const QString &text, const QString &what, bool matchCase, bool word)
{
    const TTextFinder finder(what, TSearchOptions{matchCase, word});
    // Turns offsets in the text into line and column. The offsets asked for only rise, as each
    // match starts at or behind the end of the one before.
    TLineCursor lines(text);
    QStringList out;
    qsizetype p = 0;
    // FindNext gives a negative offset when there is no further match.
    while ((p = finder.FindNext(text, p)) >= 0) {
        const TBufferCoord a = lines.CoordOf(p);
        const TBufferCoord b = lines.CoordOf(p + finder.Length());
        out << QStringLiteral("%1,%2-%3,%4").arg(a.Line).arg(a.Char).arg(b.Line).arg(b.Char);
        // Goes on behind the match, so matches do not overlap: "aa" would be found once in "aaa".
        p += finder.Length();
    }
    return out.join(QLatin1Char(' '));
}

// The same through the real editor control's search.
QString editorMatches(const QString &text, const QString &what, bool matchCase, bool word)
{
    TSynEdit ed;
    ed.SetText(text);
    // The search starts from the caret, so it is put at the first character to cover the whole
    // text.
    ed.SetCaretXY({1, 1});
    QStringList out;
    const int options = (matchCase ? ssoMatchCase : 0) | (word ? ssoWholeWord : 0);
    // Each successful call selects its match, and the next call goes on from there. The
    // selection's ends are therefore the match's coordinates.
    while (ed.SearchReplace(what, QString(), options) > 0) {
        const TBufferCoord a = ed.BlockBegin();
        const TBufferCoord b = ed.BlockEnd();
        out << QStringLiteral("%1,%2-%3,%4").arg(a.Line).arg(a.Char).arg(b.Line).arg(b.Char);
    }
    return out.join(QLatin1Char(' '));
}

// Every hit as one line: "12: text |match| [12,3-12,7 s1 m4+4]".
QStringList hitDump(const TFileSearchResult &r)
{
    // The dump holds both coordinate systems of a hit: the position counts columns in the line as
    // it stands in the file, while the mark counts from 0 in the text shown, with line number and
    // opening bar. In "1: <p>Haus |haus| HAUS</p>" the match is at column 9 but its mark starts at
    // 12.
    QStringList out;
    for (const TSearchHit &h : r.Hits)
        out << QStringLiteral("%1 [%2,%3-%4,%5 s%6 m%7+%8]")
                   .arg(h.Text)
                   .arg(h.Pos.BBegin.Line)
                   .arg(h.Pos.BBegin.Char)
                   .arg(h.Pos.BEnd.Line)
                   .arg(h.Pos.BEnd.Char)
                   .arg(h.Pos.FSpaces)
                   .arg(h.MarkStart)
                   .arg(h.MarkLength);
    return out;
}

// The file searched as read (bytes where they allow it) and searched on its whole decoded text.
struct TBothWays {
    QStringList read;
    QStringList decoded;
    // Set when the finder says that it can search these raw bytes without decoding them.
    bool onBytes = false;
};

TBothWays searchBothWays(const QString &name, const QString &what, bool matchCase, bool word)
{
    const TTextFinder finder(what, TSearchOptions{matchCase, word});
    TFileSearchRequest request;
    request.Finder = &finder;
    TBothWays both;
    TSearchFile file;
    // A file that cannot be read leaves both lists empty and equal, so callers also compare with
    // expected hits or check onBytes.
    if (ReadSearchFile(name, file) != slOk)
        return both;
    both.onBytes = finder.MatchesBytes(file.Bytes);
    both.read = hitDump(SearchReadFile(file, request));
    // A second object, loaded anew, so that the decoded search takes over nothing from the first
    // one.
    TSearchFile whole;
    if (LoadSearchFile(name, whole) == slOk)
        both.decoded = hitDump(SearchFile(whole, request));
    return both;
}

} // namespace

class tst_SearchInFiles : public QObject
{
    Q_OBJECT

private slots:
    void collectFiles_data();
    void collectFiles();
    void oneNamePerFile();
    void loadKinds_data();
    void loadKinds();
    void matchesAsTheEditorFinds_data();
    void matchesAsTheEditorFinds();
    void byteLookNeverMissesAMatch_data();
    void byteLookNeverMissesAMatch();
    void hitLines_data();
    void hitLines();
    void replaceChangesOnlyMatchedBytes_data();
    void replaceChangesOnlyMatchedBytes();
    void replaceRefusedFilesStayUnchanged_data();
    void replaceRefusedFilesStayUnchanged();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void matchesNeverCutAUtf8Character_data();
    void matchesNeverCutAUtf8Character();
    void replacementInDeclaredEncoding_data();
    void replacementInDeclaredEncoding();
    void fileChangedSinceItWasRead_data();
    void fileChangedSinceItWasRead();
    void byteSearchGivesTheDecodedResult_data();
    void byteSearchGivesTheDecodedResult();
    void byteSearchAgreesOnMixedText_data();
    void byteSearchAgreesOnMixedText();
    void oneBufferForFileAfterFile();
    void readThroughTheOpenFolder();
    void readAheadGivesTheSerialResultInOrder_data();
    void readAheadGivesTheSerialResultInOrder();
    void readAheadEndsWhileReading();
};

void tst_SearchInFiles::collectFiles_data()
{
    QTest::addColumn<QString>("masks");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    // alias.htm and sub/up.html lead to files that are in the list themselves, so they are left
    // out. "other link.html" is the second link to the outside file whose first link, link.html,
    // is kept. n.txt does not fit the mask, so textlink.html stays as the only name for it.
    QTest::newRow("htm* recursive: subfolders first, no ~, link to file kept, linked folder not entered, "
                  "links to listed files left out")
        << "htm*" << true
        << QStringList{"sub/deep/d.htm", "sub/b.html", "a.htm", "link.html", "textlink.html", "x.HTML"};
    // The bar separates masks. Without subfolders sub/b.html is not listed, so its link
    // uplink.html now stays.
    QTest::newRow("two masks") << "htm*|css" << false
                               << QStringList{"a.htm", "link.html", "s.css", "textlink.html", "uplink.html", "x.HTML"};
    QTest::newRow("top folder only: a link to a file of a subfolder is kept")
        << "html" << false << QStringList{"link.html", "textlink.html", "uplink.html", "x.HTML"};
    // With txt among the masks n.txt is listed under its own name, and textlink.html becomes a
    // second name for it.
    QTest::newRow("the text file listed itself: its link left out")
        << "htm*|txt" << false << QStringList{"a.htm", "link.html", "n.txt", "uplink.html", "x.HTML"};
}

void tst_SearchInFiles::collectFiles()
{
    QFETCH(QString, masks);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    for (const char *name : {"root/a.htm", "root/~a.htm", "root/x.HTML", "root/s.css", "root/n.txt",
                             "root/sub/b.html", "root/sub/~c.html", "root/sub/deep/d.htm", "outside/o.html",
                             "outside/folder/f.html"})
        QVERIFY(writeAll(dir.filePath(QString::fromLatin1(name)), "x"));
    // Three links out of the searched tree: to a file, which is listed; to a folder, which is not
    // entered; and to nothing, which is left out.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/o.html")), root + QStringLiteral("/link.html")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/folder")), root + QStringLiteral("/linkdir")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/gone.html")), root + QStringLiteral("/dangling.html")));
    // a second link to the same outside file, links to files of the tree (one of them through
    // the folder's own name, one into a subfolder), a link to a file the filter may leave out
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/o.html")), root + QStringLiteral("/other link.html")));
    QVERIFY(QFile::link(QStringLiteral("a.htm"), root + QStringLiteral("/alias.htm")));
    QVERIFY(QFile::link(QStringLiteral("../x.HTML"), root + QStringLiteral("/sub/up.html")));
    QVERIFY(QFile::link(root + QStringLiteral("/sub/b.html"), root + QStringLiteral("/uplink.html")));
    QVERIFY(QFile::link(QStringLiteral("n.txt"), root + QStringLiteral("/textlink.html")));
    // A named pipe with a matching name must not be listed, since it is no regular file and
    // opening it could block.
    QVERIFY(mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.html")).constData(), 0600) == 0);

    TTextFilter filter(false, true);
    filter.SetMode(fmInclude);
    filter.SetFilter(masks);
    QStringList list;
    CollectFiles(root, QString(), list, recursive, filter);
    // Cuts off the root and its slash, so the expected names do not depend on the temporary
    // folder.
    QStringList relative;
    for (const QString &f : std::as_const(list))
        relative << f.mid(root.size() + 1);
    QCOMPARE(relative, expected);
}

void tst_SearchInFiles::oneNamePerFile()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("w/a, 100%.html"));
    const QString b = dir.filePath(QStringLiteral("w/b.html"));
    QVERIFY(writeAll(a, "a"));
    QVERIFY(writeAll(b, "b"));
    // Two sorts of second name: a link to the file itself, and a way through a linked folder. Both
    // have to lead back to the one file.
    QVERIFY(QFile::link(QStringLiteral("a, 100%.html"), dir.filePath(QStringLiteral("w/alink.html"))));
    QVERIFY(QFile::link(QStringLiteral("w"), dir.filePath(QStringLiteral("linked"))));
    const QString gone = dir.filePath(QStringLiteral("w/gone.html"));
    // the first place of each file, its own name where one of the names is that
    const QStringList names{dir.filePath(QStringLiteral("w/alink.html")), dir.filePath(QStringLiteral("linked/b.html")),
                            gone, a, b, dir.filePath(QStringLiteral("linked/a, 100%.html")), gone};
    // alink.html takes the first place and is replaced by the file's own name, which comes later
    // in the list; linked/b.html likewise becomes b. The remaining names of a and b are dropped as
    // repeats. The missing file cannot be compared with another, so both of its entries stay.
    QCOMPARE(OneNamePerFile(names), (QStringList{a, b, gone, gone}));
}

void tst_SearchInFiles::loadKinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("load");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("text");
    const QString t = QStringLiteral("K\u00e4se\r\n");
    QTest::newRow("UTF-8 with BOM") << encoded(t, seUTF8, true) << int(slOk) << int(seUTF8) << true << t;
    QTest::newRow("UTF-8 without BOM") << encoded(t, seUTF8, false) << int(slOk) << int(seUTF8) << false << t;
    QTest::newRow("UTF-16 LE") << encoded(t, seUTF16LE, true) << int(slOk) << int(seUTF16LE) << true << t;
    QTest::newRow("UTF-16 BE") << encoded(t, seUTF16BE, true) << int(slOk) << int(seUTF16BE) << true << t;
    QTest::newRow("Windows-1252") << encoded(t, seAnsi, false) << int(slOk) << int(seAnsi) << false << t;
    // The length is given because the literal would otherwise end at its NUL.
    QTest::newRow("NUL byte: not text") << QByteArray("<p>\0x</p>", 9) << int(slNotText) << 0 << false << QString();
    // Without the mark the zero high bytes of the ASCII letters look like any other NUL, so the
    // file is taken for binary.
    QTest::newRow("UTF-16 without BOM: not text")
        << encoded(t, seUTF16LE, false) << int(slNotText) << 0 << false << QString();
    // Five bytes: the mark, one whole unit and half of the next. The odd rest makes it no valid
    // UTF-16.
    QTest::newRow("UTF-16 LE cut in the middle of a unit: not text")
        << QByteArray("\xFF\xFE" "a\0b", 5) << int(slNotText) << 0 << false << QString();
    // The start is pure ASCII and fits several encodings, so the decision must not be made on the
    // first few KiB alone.
    QTest::newRow("UTF-8 whose first non-ASCII character lies at 20 KiB")
        << QByteArray(20 * 1024, 'a') + "\xC2\xA9" << int(slOk) << int(seUTF8) << false
        << QString(20 * 1024, QLatin1Char('a')) + QStringLiteral("\u00A9");
    // One bad byte at the end turns the whole file to Windows-1252, and the valid pair C3 A9
    // before it then reads as two characters.
    QTest::newRow("valid UTF-8, then an invalid byte: Windows-1252")
        << QByteArray("Andr\xC3\xA9 \xE9") << int(slOk) << int(seAnsi) << false << QStringLiteral("Andr\u00C3\u00A9 \u00E9");
    // 70000 bytes lie beyond the 65536 of the first 64 KiB, so the NUL shows up only when the rest
    // is read.
    QTest::newRow("NUL byte behind the first 64 KiB: not text")
        << QByteArray(70000, 'a') + QByteArray("\0b", 2) << int(slNotText) << 0 << false << QString();
    // Five UTF-16 units repeated 20000 times make 100000 units, or 200000 bytes behind the mark.
    const QString big = QStringLiteral("K\u00e4se ").repeated(20000);
    QTest::newRow("UTF-16 LE of 200 KB: NUL bytes from the start, read whole")
        << encoded(big, seUTF16LE, true) << int(slOk) << int(seUTF16LE) << true << big;
    // One more byte makes the length odd. The zero byte must not be forgiven just because the file
    // begins with a UTF-16 mark.
    QTest::newRow("UTF-16 LE mark, then a NUL in a unit cut at the end: not text")
        << encoded(big, seUTF16LE, true) + QByteArray("\0", 1) << int(slNotText) << 0 << false << QString();
    // Only the first mark is taken off. The second one belongs to the text and has to stay there
    // as U+FEFF.
    QTest::newRow("UTF-8 BOM, then U+FEFF")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFK\xC3\xA4se") << int(slOk) << int(seUTF8) << true
        << QStringLiteral("\uFEFFK\u00E4se");
}

void tst_SearchInFiles::loadKinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, load);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.html"));
    QVERIFY(writeAll(name, bytes));
    TSearchFile file;
    QCOMPARE(int(LoadSearchFile(name, file)), load);
    // For a refused file only the load result is defined by the rows; encoding, mark and text are
    // not compared.
    if (load != slOk)
        return;
    QCOMPARE(int(file.Detected.encoding), encoding);
    QCOMPARE(file.Detected.hasBom, bom);
    QCOMPARE(file.Text, text);
    // Reuses the object of a successful load: a missing file must be reported even when old
    // contents are at hand.
    QCOMPARE(int(LoadSearchFile(dir.filePath(QStringLiteral("none.html")), file)), int(slMissing));
}

void tst_SearchInFiles::matchesAsTheEditorFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("count"); // matches both must find
    QTest::newRow("ignoring case") << "Haus haus HAUS" << "haus" << false << false << 3;
    QTest::newRow("matching case") << "Haus haus HAUS" << "haus" << true << false << 1;
    // Only the first and the last word count. Hausboot continues behind the match and Bootshaus
    // differs in case and has letters before it; the full stop ends a word.
    QTest::newRow("whole words skip parts") << "Haus Hausboot Bootshaus Haus." << "Haus" << true << true << 2;
    // Of the five places only the third and the last "ab" stand alone; the others touch an
    // underscore or a digit.
    QTest::newRow("underscore and digits are word characters") << "a_b ab1 ab _ab ab" << "ab" << true << true << 2;
    QTest::newRow("umlauts are word characters") << "\u00e4ab ab\u00e4 ab" << "ab" << true << true << 1;
    // The whole-word rule holds for signs as well: a "<" beside another "<" is no word, only the
    // one between blanks is.
    QTest::newRow("punctuation word") << "a<<b < c <<" << "<" << true << true << 1;
    // One match behind the CR LF, one behind the LF and two behind the CR: each kind of line end
    // bounds a word and starts a new line.
    QTest::newRow("CR LF, LF and CR lines") << "x\r\nab\nab\rab ab" << "ab" << true << true << 4;
    // The emoji takes two columns, so the first match begins at column 3. Both searches have to
    // count in the same units.
    QTest::newRow("surrogate pair counts two units") << "\U0001F600ab ab \U0001F600 ab" << "ab" << true << false << 3;
    QTest::newRow("non-breaking space ends a word") << "ab\u00a0ab" << "ab" << true << true << 2;
    // Must give nothing in both searches: with whole words asked for, the leading blank of the
    // search text finds no word start here.
    QTest::newRow("blank at the start of the search text") << "a b  b" << " b" << true << true << 0;
}

void tst_SearchInFiles::matchesAsTheEditorFinds()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, word);
    QFETCH(int, count);
    const QString engine = engineMatches(text, what, matchCase, word);
    QCOMPARE(engine, editorMatches(text, what, matchCase, word));
    // The matches are joined by single blanks and contain none, so n matches give n - 1 blanks.
    // Checking the number too keeps two equally wrong empty results from passing.
    QCOMPARE(engine.isEmpty() ? 0 : int(engine.count(QLatin1Char(' '))) + 1, count);
}

void tst_SearchInFiles::byteLookNeverMissesAMatch_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    // True means only that a match is possible. False promises that there is none, so a wrong
    // false would lose matches.
    QTest::addColumn<bool>("mayMatch");
    QTest::newRow("ignoring case") << QByteArray("<P>ZEPHYR</P>") << "zephyr" << false << true;
    QTest::newRow("matching case rules out") << QByteArray("<P>ZEPHYR</P>") << "zephyr" << true << false;
    QTest::newRow("absent") << QByteArray("<p>lorem ipsum</p>") << "zephyr" << false << false;
    // C5 BF is the long s, U+017F, which equals s when case is ignored. A look for the plain ASCII
    // bytes alone would miss it.
    QTest::newRow("long s folds to s") << QByteArray("Hau\xc5\xbf") << "haus" << false << true;
    QTest::newRow("Kelvin sign folds to k") << QByteArray("\xe2\x84\xaaorb") << "korb" << false << true;
    // In UTF-16 a zero byte stands between the letters, so the ASCII sequence does not occur
    // although the word is there.
    QTest::newRow("UTF-16 is always decoded") << SynUnicode::Encode("zephyr", seUTF16LE, true) << "zephyr" << false
                                              << true;
    QTest::newRow("Windows-1252 letters") << QByteArray("caf\xe9 zephyr") << "ZEPHYR" << false << true;
}

void tst_SearchInFiles::byteLookNeverMissesAMatch()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, mayMatch);
    const TTextFinder finder(what, TSearchOptions{matchCase, false});
    // The expected value is checked first; the last check then tests the promise itself against
    // the decoded text.
    QCOMPARE(finder.MayMatchBytes(bytes), mayMatch);
    TSearchFile file;
    file.Bytes = bytes;
    DecodeSearchFile(file);
    // whatever the decoded text holds, the look at the bytes saw it
    if (finder.FindNext(file.Text, 0) >= 0)
        QVERIFY(finder.MayMatchBytes(bytes));
}

void tst_SearchInFiles::hitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("hits");  // text of each hit, then "mark" = the framed part
    // The blanks at both ends of the line are left out of the hit text, and every match gives its
    // own line with only that match framed.
    QTest::newRow("two matches on one line give two framed hits")
        << "\t  one Haus, two Haus  \n" << "Haus" << QStringList{"1: one |Haus|, two Haus", "1: one Haus, two |Haus|"};
    // The line has bars of its own, so the frame cannot be found by looking for bars; MarkStart
    // and MarkLength have to say where it is.
    QTest::newRow("bars of the line itself")
        << "x\r\nif (a || b) c || d\r\n" << "c" << QStringList{"2: if (a || b) |c| || d"};
    QTest::newRow("line numbers past nine") << QString("x\n").repeated(9) + "a\na\n" << "a"
                                            << QStringList{"10: |a|", "11: |a|"};
    // The leading blanks are cut, but the bar right behind them belongs to the frame and must not
    // go with them.
    QTest::newRow("match at the line's first character keeps its bar")
        << "  a b" << "a" << QStringList{"1: |a| b"};
}

void tst_SearchInFiles::hitLines()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QStringList, hits);
    // Only Text is filled: without a replacement SearchFile needs neither the bytes nor the
    // detected encoding here.
    TSearchFile file;
    file.Text = text;
    const TTextFinder finder(what, TSearchOptions{true, false});
    TFileSearchRequest request;
    request.Finder = &finder;
    const TFileSearchResult r = SearchFile(file, request);
    QStringList got;
    for (const TSearchHit &h : r.Hits) {
        got << h.Text;
        // MarkStart is the first character behind the opening bar. In "1: one |Haus|, two Haus"
        // the bar has index 7 and the mark starts at 8 with length 4, so the closing bar is at 12.
        QCOMPARE(h.Text.mid(h.MarkStart - 1, 1), QStringLiteral("|"));
        QCOMPARE(h.Text.mid(h.MarkStart, h.MarkLength), what);
        QCOMPARE(h.Text.mid(h.MarkStart + h.MarkLength, 1), QStringLiteral("|"));
    }
    QCOMPARE(got, hits);
}

void tst_SearchInFiles::replaceChangesOnlyMatchedBytes_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("lineEnds"); // the line end after each of the three lines
    const QList<QPair<const char *, QPair<int, bool>>> encodings = {
        {"UTF-8 BOM", {seUTF8, true}},      {"UTF-8", {seUTF8, false}}, {"UTF-16 LE", {seUTF16LE, true}},
        {"UTF-16 BE", {seUTF16BE, true}}, {"Windows-1252", {seAnsi, false}}};
    const QList<QPair<const char *, const char *>> ends = {
        {"LF", "\n\n\n"}, {"CR LF", "\r\n\r\n\r\n"}, {"mixed", "\r\n\n\r"}, {"no final break", "\r\n\n"}};
    for (const auto &e : encodings)
        for (const auto &l : ends)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(e.first), QLatin1String(l.first))))
                << e.second.first << e.second.second << QString::fromLatin1(l.second);
}

void tst_SearchInFiles::replaceChangesOnlyMatchedBytes()
{
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(QString, lineEnds);
    // Three whole-word matches in all: one in the first line and two in the second. Haushälter
    // only begins with the word and has to stay as it is.
    const QStringList lines = {QStringLiteral("<p>Stra\u00dfe am Haus</p>"), QStringLiteral("Haus, Haush\u00e4lter, \u00e9 Haus"),
                               QStringLiteral("Ende")};
    // Builds the file with either word in the same places, by way of a regular expression and not
    // the finder, so the expected bytes come from independent code.
    auto build = [&](const QString &word) {
        QString s;
        for (int i = 0; i < lines.size(); ++i)
            s += QString(lines.at(i)).replace(QRegularExpression(QStringLiteral("\\bHaus\\b")), word)
                + (i < lineEnds.size() ? QString(lineEnds.at(i)) : QString());
        return s;
    };
    const auto enc = TSynEncoding(encoding);
    const QByteArray before = encoded(build(QStringLiteral("Haus")), enc, bom);
    const QByteArray after = encoded(build(QStringLiteral("H\u00fctte")), enc, bom);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.html"));
    QVERIFY(writeAll(name, before));
    TSearchFile file;
    QCOMPARE(int(LoadSearchFile(name, file)), int(slOk));
    // The search text is in lower case and case is ignored, while the bytes put in are those of
    // the replacement exactly as given.
    const TTextFinder finder(QStringLiteral("haus"), TSearchOptions{false, true});
    const QString repl = QStringLiteral("H\u00fctte");
    TFileSearchRequest request;
    request.Finder = &finder;
    request.Replacement = &repl;
    const TFileSearchResult r = SearchFile(file, request);
    // The whole new file is compared byte for byte, so a changed mark, line end or neighbouring
    // character would show at once.
    QCOMPARE(r.Replaced, 3);
    QCOMPARE(r.Refusal, rrNone);
    QCOMPARE(r.NewBytes, after);
    QCOMPARE(r.Hits.size(), 3);
    // After a replacement the hit shows the new word in the frame, not the one that was found.
    QCOMPARE(r.Hits.at(0).Text, QStringLiteral("1: <p>Stra\u00dfe am |H\u00fctte|</p>"));
    // Positions count in the changed text. The first Hütte in the line is one character longer
    // than Haus, so the last match moves from column 21 to 22, and with five letters it ends at
    // 27. The coordinate is given with the column first, then the line.
    QCOMPARE(r.Hits.at(2).Pos.BBegin, (TBufferCoord{22, 2}));
    QCOMPARE(r.Hits.at(2).Pos.BEnd, (TBufferCoord{27, 2}));
}

void tst_SearchInFiles::replaceRefusedFilesStayUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QByteArray>("result"); // empty when refused
    // Omega has no byte in Windows-1252. The file has to be refused as a whole and no new bytes
    // offered.
    QTest::newRow("Windows-1252 cannot hold the replacement")
        << QByteArray("caf\xe9 Haus\r\n") << QStringLiteral("\u03a9") << int(rrEncoding) << QByteArray();
    // The euro sign does have a place there, byte 80, although it lies outside Latin-1.
    QTest::newRow("Windows-1252 holds the euro sign")
        << QByteArray("caf\xe9 Haus\r\n") << QStringLiteral("\u20ac") << int(rrNone) << QByteArray("caf\xe9 \x80\r\n");
    // not UTF-8 throughout: Windows-1252, whose every byte comes back
    const QByteArray tail = QByteArray(20000, 'x') + "\xff\r";
    // Both matches are replaced although the invalid byte lies 20000 bytes behind the first. The
    // pair C3 A9 was read as two characters and has to be written back as the same two bytes.
    QTest::newRow("valid UTF-8, then an invalid byte far behind")
        << QByteArray("caf\xc3\xa9 Haus ") + tail + "Haus\n" << QStringLiteral("Hof") << int(rrNone)
        << QByteArray("caf\xc3\xa9 Hof ") + tail + "Hof\n";
}

void tst_SearchInFiles::replaceRefusedFilesStayUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, replacement);
    QFETCH(int, refusal);
    QFETCH(QByteArray, result);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.html"));
    QVERIFY(writeAll(name, bytes));
    TSearchFile file;
    QCOMPARE(int(LoadSearchFile(name, file)), int(slOk));
    const TTextFinder finder(QStringLiteral("Haus"), TSearchOptions{true, true});
    TFileSearchRequest request;
    request.Finder = &finder;
    request.Replacement = &replacement;
    const TFileSearchResult r = SearchFile(file, request);
    QCOMPARE(int(r.Refusal), refusal);
    // For a refused file this compares with an empty array: a half-replaced result must not be
    // handed out.
    QCOMPARE(r.NewBytes, result);
    if (refusal == rrNone) {
        // Without questions every hit listed is also a replacement made.
        QCOMPARE(r.Replaced, int(r.Hits.size()));
    } else {
        QCOMPARE(r.Replaced, 0);
        QVERIFY(!r.Hits.isEmpty()); // the matches are still listed
    }
}

void tst_SearchInFiles::confirmationAnswers_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("result");  // empty: cancelled, nothing to write
    QTest::addColumn<int>("hits");
    // The list holds three answers for four matches; the fourth gets the default, maNo. Replaced
    // matches alone are listed as hits, which makes two.
    QTest::newRow("yes no yes") << QList<int>{maYes, maNo, maYes} << "b x b x" << 2;
    // The "all" answer counts for the match asked about and for those behind it, but not for the
    // first, which was already declined.
    QTest::newRow("all in this file after the first no") << QList<int>{maNo, maAllInFile} << "x b b b" << 3;
    // The first match had been accepted, but a cancel takes back the whole file: no hits and
    // nothing to write.
    QTest::newRow("cancel drops the file's replacements") << QList<int>{maYes, maCancel} << "" << 0;
    QTest::newRow("no to all") << QList<int>{maNo, maNo, maNo, maNo} << "x x x x" << 0;
}

void tst_SearchInFiles::confirmationAnswers()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, result);
    QFETCH(int, hits);
    TSearchFile file;
    file.Bytes = "x x x x";
    // The bytes do not go through the decoder here, so encoding and text are set by hand and have
    // to agree with the bytes.
    file.Detected = {seAnsi, false};
    file.Text = QString::fromLatin1(file.Bytes);
    const TTextFinder finder(QStringLiteral("x"), TSearchOptions{true, true});
    const QString repl = QStringLiteral("b");
    TFileSearchRequest request;
    request.Finder = &finder;
    request.Replacement = &repl;
    QStringList lines;
    // Called for each match that still needs an answer. It keeps the line shown, so that it can be
    // checked afterwards.
    request.Confirm = [&](const QString &line) {
        lines << line;
        return answers.isEmpty() ? maNo : TMatchAnswer(answers.takeFirst());
    };
    const TFileSearchResult r = SearchFile(file, request);
    QCOMPARE(r.Cancelled, result.isEmpty());
    QCOMPARE(r.Hits.size(), hits);
    // When every match was declined there are no new bytes to compare, and the file's own bytes
    // are the result.
    if (!result.isEmpty())
        QCOMPARE(QString::fromLatin1(r.Replaced ? r.NewBytes : file.Bytes), result);
    // the dialog shows the line as it stands, with the replacements made so far
    if (lines.size() >= 2 && result == QLatin1String("b x b x"))
        QCOMPARE(lines.at(1), QStringLiteral("b x x x"));
}

void tst_SearchInFiles::matchesNeverCutAUtf8Character_data()
{
    // Files that are not valid UTF-8 throughout are read as Windows-1252, byte for byte.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("passedOver");
    // The byte A9 occurs three times. The first two are the second byte of a valid UTF-8 pair and
    // are passed over; only the third stands alone and is replaced. The lone E9 at the end makes
    // the file Windows-1252 in the first place.
    QTest::newRow("copyright sign: not in Andr\u00E9, not in a UTF-8 sign, a Windows-1252 one")
        << QByteArray("Andr\xC3\xA9 \xC2\xA9 \xA9 caf\xE9") << QStringLiteral("\u00A9") << QStringLiteral("(c)")
        << QByteArray("Andr\xC3\xA9 \xC2\xA9 (c) caf\xE9") << 1 << 2;
    // The same from the other side: the first C3 leads the pair C3 A9 and is passed over, while
    // the second is followed by a blank and so stands for itself.
    QTest::newRow("lead byte of a UTF-8 character, a lone one")
        << QByteArray("Andr\xC3\xA9 \xC3 x\xFF") << QStringLiteral("\u00C3") << QStringLiteral("A")
        << QByteArray("Andr\xC3\xA9 A x\xFF") << 1 << 1;
    // The match covers both bytes of the pair, so it begins and ends at character bounds and may
    // be replaced.
    QTest::newRow("whole UTF-8 characters are text like any other")
        << QByteArray("Andr\xC3\xA9 \xFF") << QStringLiteral("\u00C3\u00A9") << QStringLiteral("e")
        << QByteArray("Andre \xFF") << 1 << 0;
    // The search text stands for the bytes 78 F0 9F, which end after two of the emoji's four
    // bytes. A replacement would leave 98 80 behind as rubbish, so there is no hit and no new
    // file.
    QTest::newRow("a match ending inside a four-byte character")
        << QByteArray("x\xF0\x9F\x98\x80 \xFF") << QStringLiteral("x\u00F0\u0178") << QStringLiteral("y")
        << QByteArray() << 0 << 1;
    // ASCII bytes never occur within a longer UTF-8 character, so such a search passes nothing
    // over.
    QTest::newRow("ASCII is never inside a character")
        << QByteArray("Andr\xC3\xA9 caf\xE9") << QStringLiteral("caf") << QStringLiteral("Caf")
        << QByteArray("Andr\xC3\xA9 Caf\xE9") << 1 << 0;
}

void tst_SearchInFiles::matchesNeverCutAUtf8Character()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    QFETCH(QString, replacement);
    QFETCH(QByteArray, result);
    QFETCH(int, hits);
    QFETCH(int, passedOver);
    TSearchFile file;
    file.Bytes = bytes;
    DecodeSearchFile(file);
    // The rows make sense only in a file read as Windows-1252; in valid UTF-8 a match on the
    // decoded text cannot split a character.
    QCOMPARE(int(file.Detected.encoding), int(seAnsi));
    const TTextFinder finder(what, TSearchOptions{true, false});
    TFileSearchRequest request;
    request.Finder = &finder;
    // The count without a replacement has to be the same, so that a search does not announce
    // matches that a later replace leaves alone.
    QCOMPARE(SearchFile(file, request).Hits.size(), hits); // searching alone passes over the same
    request.Replacement = &replacement;
    const TFileSearchResult r = SearchFile(file, request);
    QCOMPARE(r.Replaced, hits);
    QCOMPARE(r.PassedOver, passedOver);
    QCOMPARE(r.NewBytes, result);
}

void tst_SearchInFiles::replacementInDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QByteArray>("written"); // the replacement's bytes in the file
    const QString baer = QStringLiteral("b\u00E4r");
    // Pure ASCII bytes do not tell UTF-8 from Windows-1252, so the declaration decides how the
    // first non-ASCII character is written: the ä becomes C3 A4 here and E4 without a declaration.
    QTest::newRow("ASCII declaring UTF-8 in http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n<p>bar</p>\r\n")
        << baer << QByteArray("b\xC3\xA4r");
    QTest::newRow("ASCII declaring UTF-8 in meta charset")
        << QByteArray("<meta charset='UTF-8'><p>bar</p>") << baer << QByteArray("b\xC3\xA4r");
    QTest::newRow("ASCII style sheet with @charset UTF-8")
        << QByteArray("@charset \"UTF-8\";\np::after { content: \"bar\" }\n") << baer << QByteArray("b\xC3\xA4r");
    // The letter U+0151 has no byte in Windows-1252. The replacement succeeds only because the
    // declaration leads to UTF-8.
    QTest::newRow("ASCII declaring UTF-8, replacement outside Windows-1252")
        << QByteArray("<meta charset=\"utf-8\">bar") << QStringLiteral("b\u0151r") << QByteArray("b\xC5\x91r");
    QTest::newRow("ASCII declaring ISO-8859-1")
        << QByteArray("<meta charset=\"ISO-8859-1\">bar") << baer << QByteArray("b\xE4r");
    QTest::newRow("ASCII without a declaration") << QByteArray("<p>bar</p>") << baer << QByteArray("b\xE4r");
    // A declaration that is commented out does not count, so the result is the same as without
    // one.
    QTest::newRow("ASCII declaring UTF-8 only inside a comment")
        << QByteArray("<!-- <meta charset=\"utf-8\"> --><p>bar</p>") << baer << QByteArray("b\xE4r");
    // The byte E9 followed by a blank is not valid UTF-8. Writing UTF-8 here would leave two
    // encodings in one file.
    QTest::newRow("Windows-1252 bytes declaring UTF-8: the bytes decide")
        << QByteArray("<meta charset=\"utf-8\">caf\xE9 bar") << baer << QByteArray("b\xE4r");
}

void tst_SearchInFiles::replacementInDeclaredEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, replacement);
    QFETCH(QByteArray, written);
    TSearchFile file;
    file.Bytes = bytes;
    DecodeSearchFile(file);
    const TTextFinder finder(QStringLiteral("bar"), TSearchOptions{true, true});
    TFileSearchRequest request;
    request.Finder = &finder;
    request.Replacement = &replacement;
    const TFileSearchResult r = SearchFile(file, request);
    QCOMPARE(r.Refusal, rrNone);
    QCOMPARE(r.Replaced, 1);
    // The expected bytes come from a plain byte replacement, which works because each row holds
    // "bar" exactly once.
    QCOMPARE(r.NewBytes, QByteArray(bytes).replace("bar", written));
}

void tst_SearchInFiles::fileChangedSinceItWasRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("untouched") << "none" << true;
    QTest::newRow("same size, another time") << "time" << false;
    // The time is set back after the write, so the size alone has to give the change away.
    QTest::newRow("another size, same time") << "size" << false;
    QTest::newRow("removed") << "remove" << false;
    QTest::newRow("another file renamed over it") << "rename" << false;
}

void tst_SearchInFiles::fileChangedSinceItWasRead()
{
    QFETCH(QString, change);
    QFETCH(bool, unchanged);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a, b 100%.html"));
    QVERIFY(writeAll(name, "<p>Haus</p>\n"));
    TSearchFile file;
    // Reading also records the file's state in Stamp; later checks compare the disk with it.
    QCOMPARE(int(ReadSearchFile(name, file)), int(slOk));
    QVERIFY(file.Stamp.Exists);
    struct stat was {};
    QVERIFY(::stat(QFile::encodeName(name).constData(), &was) == 0);
    // the time to the nanosecond, as the stamp holds it
    auto setTime = [](const QString &f, timespec t) {
        const timespec times[2] = {t, t};
        return ::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, 0) == 0;
    };
    if (change == "time") {
        // "Hof!" is as long as "Haus", so the size stays at 12 bytes; the time is then moved back
        // by five seconds.
        QVERIFY(writeAll(name, "<p>Hof!</p>\n"));
        QVERIFY(setTime(name, timespec{was.st_mtim.tv_sec - 5, was.st_mtim.tv_nsec}));
    } else if (change == "size") {
        QVERIFY(writeAll(name, "<p>Hof</p>\n"));
        QVERIFY(setTime(name, was.st_mtim));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(name));
    } else if (change == "rename") {
        // The new file has the same contents, size and modification time as the old one. What
        // still sets it apart is that it is another file, with another inode.
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(writeAll(other, "<p>Haus</p>\n"));
        QVERIFY(setTime(other, was.st_mtim));
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0);
    }
    // Makes sure that the write really kept the inode. Otherwise these rows could pass because of
    // the inode and say nothing about time or size.
    if (change == "time" || change == "size")
        QCOMPARE(FileStateOf(name).Inode, file.Stamp.Inode); // the same file, written in place
    QCOMPARE(FileUnchangedSince(name, file.Stamp), unchanged);
}

void tst_SearchInFiles::byteSearchGivesTheDecodedResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("word");
    // Fixed in each row along with the hits, so a quiet change from the byte search to decoding,
    // or the other way round, would be noticed.
    QTest::addColumn<bool>("onBytes"); // the bytes are searched, not the decoded text
    QTest::addColumn<QStringList>("hits");
    const QByteArray haus("<p>Haus haus HAUS</p>\r\n\tHausboot, Bootshaus: haus.");
    // In the second line the tab counts as column 1, so the match in Bootshaus is at column 17.
    // The text shown drops the tab and adds the prefix and the bar, which puts the mark at 19. s2
    // is the column of the first character that is not blank.
    QTest::newRow("ASCII, case") << haus << "haus" << true << false << true
                                 << QStringList{"1: <p>Haus |haus| HAUS</p> [1,9-1,13 s1 m12+4]",
                                                "2: Hausboot, Boots|haus|: haus. [2,17-2,21 s2 m19+4]",
                                                "2: Hausboot, Bootshaus: |haus|. [2,23-2,27 s2 m25+4]"};
    QTest::newRow("ASCII, ignore case") << haus << "haus" << false << false << true
                                        << QStringList{"1: <p>|Haus| haus HAUS</p> [1,4-1,8 s1 m7+4]",
                                                       "1: <p>Haus |haus| HAUS</p> [1,9-1,13 s1 m12+4]",
                                                       "1: <p>Haus haus |HAUS|</p> [1,14-1,18 s1 m17+4]",
                                                       "2: |Haus|boot, Bootshaus: haus. [2,2-2,6 s2 m4+4]",
                                                       "2: Hausboot, Boots|haus|: haus. [2,17-2,21 s2 m19+4]",
                                                       "2: Hausboot, Bootshaus: |haus|. [2,23-2,27 s2 m25+4]"};
    QTest::newRow("ASCII, whole word") << haus << "HAUS" << false << true << true
                                       << QStringList{"1: <p>|Haus| haus HAUS</p> [1,4-1,8 s1 m7+4]",
                                                      "1: <p>Haus |haus| HAUS</p> [1,9-1,13 s1 m12+4]",
                                                      "1: <p>Haus haus |HAUS|</p> [1,14-1,18 s1 m17+4]",
                                                      "2: Hausboot, Bootshaus: |haus|. [2,23-2,27 s2 m25+4]"};
    // In bytes the word begins at the 12th place of the line. The ä takes two bytes but one column
    // and the emoji four bytes but two columns, which gives column 9.
    QTest::newRow("UTF-8: columns in UTF-16 units behind two- and four-byte characters")
        << QByteArray("K\xC3\xA4se \xF0\x9F\x98\x80 Haus\nStra\xC3\x9F" "e Haus") << "haus" << false << false << true
        << QStringList{"1: K\u00e4se \U0001F600 |Haus| [1,9-1,13 s1 m12+4]", "2: Stra\u00dfe |Haus| [2,8-2,12 s1 m11+4]"};
    // The mark's three bytes are not part of the text: the word behind them starts at column 1 and
    // counts as a word start.
    QTest::newRow("UTF-8 with BOM: a word at the text's start")
        << QByteArray("\xEF\xBB\xBFHaus am Haus") << "Haus" << true << true << true
        << QStringList{"1: |Haus| am Haus [1,1-1,5 s1 m4+4]", "1: Haus am |Haus| [1,9-1,13 s1 m12+4]"};
    QTest::newRow("UTF-8 BOM: punctuation word at the text's start")
        << QByteArray("\xEF\xBB\xBF<p>x</p>") << "<p" << true << true << true
        << QStringList{"1: |<p|>x</p> [1,1-1,3 s1 m4+2]"};
    // The byte FF makes the file Windows-1252, where the same three bytes are ordinary characters.
    // The search must not skip them as a mark, so "<p" does not stand at the text's start.
    QTest::newRow("the BOM's bytes in a Windows-1252 file are text: no word start behind them")
        << QByteArray("\xEF\xBB\xBF<p>x</p>\xFF") << "<p" << true << true << true << QStringList{};
    QTest::newRow("the same as a plain match: columns count the three characters")
        << QByteArray("\xEF\xBB\xBF<p>x</p>\xFF") << "<p" << true << false << true
        << QStringList{"1: \u00ef\u00bb\u00bf|<p|>x</p>\u00ff [1,4-1,6 s1 m7+2]"};
    // UTF-16 cannot be searched for the ASCII bytes of the word, so it goes the way of the decoded
    // text even for a plain ASCII search.
    QTest::newRow("UTF-16 LE with BOM: decoded") << encoded(QStringLiteral("Haus\r\nein Haus"), seUTF16LE, true)
                                                 << "haus" << false << false << false
                                                 << QStringList{"1: |Haus| [1,1-1,5 s1 m4+4]",
                                                                "2: ein |Haus| [2,5-2,9 s1 m8+4]"};
    QTest::newRow("UTF-16 BE with BOM: decoded") << encoded(QStringLiteral("\u00e4Haus Haus"), seUTF16BE, true)
                                                 << "haus" << false << true << false
                                                 << QStringList{"1: \u00e4Haus |Haus| [1,7-1,11 s1 m10+4]"};
    QTest::newRow("Windows-1252: a letter after the match is a word character")
        << QByteArray("caf\xE9 Haus\r\nHaus\xE9 \xABHaus\xBB") << "haus" << false << true << true
        << QStringList{"1: caf\u00e9 |Haus| [1,6-1,10 s1 m9+4]", "2: Haus\u00e9 \u00ab|Haus|\u00bb [2,8-2,12 s1 m11+4]"};
    // The byte next to the word is not enough in UTF-8: the neighbour's whole character has to be
    // decoded to tell a letter from a no-break space or a quotation mark.
    QTest::newRow("UTF-8: letter neighbours are word characters, others are not")
        << QByteArray("\xC3\xA4haus haus\xC3\xA4 \xC2\xA0haus\xC2\xA0 \xC2\xABhaus\xC2\xBB") << "haus" << true << true
        << true << QStringList{"1: \u00e4haus haus\u00e4 \u00a0|haus|\u00a0 \u00abhaus\u00bb [1,14-1,18 s1 m17+4]",
                               "1: \u00e4haus haus\u00e4 \u00a0haus\u00a0 \u00ab|haus|\u00bb [1,21-1,25 s1 m24+4]"};
    // U+10400 is a letter and joins the word behind it, U+1F600 is a symbol and does not. Each
    // takes two columns, so the second word begins at 8.
    QTest::newRow("UTF-8: a four-byte letter before, a four-byte symbol after")
        << QByteArray("\xF0\x90\x90\x80haus haus\xF0\x9F\x98\x80") << "haus" << true << true << true
        << QStringList{"1: \U00010400haus |haus|\U0001F600 [1,8-1,12 s1 m11+4]"};
    QTest::newRow("hit at the end of the file") << QByteArray("lorem\r\nipsum haus") << "HAUS" << false << false
                                                << true << QStringList{"2: ipsum |haus| [2,7-2,11 s1 m10+4]"};
    // 65534 letters and a blank make 65535 bytes, so the H is the last byte of the first 64 KiB
    // and "aus" comes with the next read.
    QTest::newRow("hit across the end of the first 64 KiB read")
        << QByteArray(65534, 'x') + " Haus" << "haus" << false << true << true
        << QStringList{"1: " + QString(65534, QLatin1Char('x')) + " |Haus| [1,65536-1,65540 s1 m65539+4]"};
    QTest::newRow("hit across a CR LF") << QByteArray("x a\r\nb y\r\n") << "a\r\nb" << true << false << true
                                        << QStringList{"1: x |a| [1,3-2,2 s1 m6+1]"};
    QTest::newRow("hit from between CR and LF") << QByteArray("x a\r\nb y") << "\nb" << true << false << true
                                                << QStringList{"1: x a\r|| [1,5-2,2 s1 m8+0]"};
    // The end position counts the CR as a column, 5 and not 4, while the mark stays with the
    // visible "a".
    QTest::newRow("hit up to between CR and LF") << QByteArray("x a\r\nb y") << "a\r" << true << false << true
                                                 << QStringList{"1: x |a| [1,3-1,5 s1 m6+1]"};
    QTest::newRow("lines ended by CR alone and by LF") << QByteArray("a\rb\n\rc\r\n  haus") << "haus" << true << false
                                                       << true << QStringList{"5: |haus| [5,3-5,7 s3 m4+4]"};
    // The capital and the small ä have different bytes, and a byte comparison that folds only
    // ASCII case would miss one of them.
    QTest::newRow("non-ASCII text, ignore case, UTF-8 file: decoded")
        << QByteArray("<p>K\xC3\xA4se und K\xC3\x84SE</p>") << QStringLiteral("k\u00e4se") << false << false << false
        << QStringList{"1: <p>|K\u00e4se| und K\u00c4SE</p> [1,4-1,8 s1 m7+4]",
                       "1: <p>K\u00e4se und |K\u00c4SE|</p> [1,13-1,17 s1 m16+4]"};
    QTest::newRow("non-ASCII text, case, Windows-1252 file: decoded")
        << QByteArray("K\xE4se \xFF") << QStringLiteral("K\u00e4se") << true << true << false
        << QStringList{"1: |K\u00e4se| \u00ff [1,1-1,5 s1 m4+4]"};
    QTest::newRow("non-ASCII text that the file does not hold")
        << QByteArray("Kase K\xC3\xA9se") << QStringLiteral("K\u00e4se") << true << false << false << QStringList{};
    // A byte search for the four letters would miss the first word, since its last letter is the
    // long s. The file therefore has to be decoded.
    QTest::newRow("long s in UTF-8 stands for s when case is ignored: decoded")
        << QByteArray("Hau\xC5\xBF haus") << "haus" << false << false << false
        << QStringList{"1: |Hau\u017f| haus [1,1-1,5 s1 m4+4]", "1: Hau\u017f |haus| [1,6-1,10 s1 m9+4]"};
    QTest::newRow("Kelvin sign in UTF-8 stands for k when case is ignored: decoded")
        << QByteArray("\xE2\x84\xAAorb") << "KORB" << false << true << false
        << QStringList{"1: |\u212aorb| [1,1-1,5 s1 m4+4]"};
    // The first word is no match, as its bytes are not a Kelvin sign here. The file is still
    // decoded, for the bytes E2 84 AA occur in it.
    QTest::newRow("the same bytes in Windows-1252 are three other characters")
        << QByteArray("\xE2\x84\xAAorb korb \xFF") << "KORB" << false << false << false
        << QStringList{"1: \u00e2\u201e\u00aaorb |korb| \u00ff [1,8-1,12 s1 m11+4]"};
    // With case counting the long s is no longer an s, and the same file can be searched on its
    // bytes.
    QTest::newRow("long s matters not when case counts") << QByteArray("Hau\xC5\xBF haus") << "haus" << true << false
                                                         << true << QStringList{"1: Hau\u017f |haus| [1,6-1,10 s1 m9+4]"};
    QTest::newRow("empty file") << QByteArray() << "haus" << false << false << true << QStringList{};
    QTest::newRow("ASCII, no match") << QByteArray("<p>lorem</p>") << "haus" << false << true << true << QStringList{};
}

void tst_SearchInFiles::byteSearchGivesTheDecodedResult()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, word);
    QFETCH(bool, onBytes);
    QFETCH(QStringList, hits);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.html"));
    QVERIFY(writeAll(name, bytes));
    const TBothWays both = searchBothWays(name, what, matchCase, word);
    // Both ways have to agree before they are compared with the row, so a failure shows which of
    // the two is meant.
    QCOMPARE(both.read, both.decoded);
    QCOMPARE(both.read, hits);
    QCOMPARE(both.onBytes, onBytes);
}

void tst_SearchInFiles::byteSearchAgreesOnMixedText_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::newRow("UTF-8") << int(seUTF8) << false;
    QTest::newRow("UTF-8 with BOM") << int(seUTF8) << true;
    QTest::newRow("Windows-1252") << int(seAnsi) << false;
}

void tst_SearchInFiles::byteSearchAgreesOnMixedText()
{
    // Pieces that meet the search texts at every offset: letters of both cases, digits,
    // line ends of the three kinds, blanks, non-ASCII letters and signs on both sides.
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    const QStringList pieces = {"ab", "AB", "aB", "b", "a", "_", "1", " ", "\t", "\r", "\n", "\r\n", "<", ".",
                                "\u00e4", "\u00c4", "\u00df", "\u00a0", "\u00ab", "\u20ac", "\u0151",
                                "\U0001F600", "\U00010400"};
    QTemporaryDir dir;
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    quint32 seed = 7;
    auto next = [&seed] {
        // The multiplication runs over and wraps at 32 bits, which is defined for unsigned numbers
        // and part of the generator.
        seed = seed * 1103515245u + 12345u;
        // Takes 15 of the upper bits, because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) & 0x7fff;
    };
    int hits = 0;
    for (int round = 0; round < 40; ++round) {
        QString text;
        // The length grows by 37 units a round, from about 300 to about 1743, so the texts end at
        // varying places.
        while (text.size() < 300 + round * 37)
            text += pieces.at(int(next() % pieces.size()));
        QByteArray bytes = SynUnicode::Encode(text, TSynEncoding(encoding), bom);
        if (encoding == seAnsi)
            bytes += "\xFF"; // never valid UTF-8
        const QString name = dir.filePath(QStringLiteral("f%1.html").arg(round));
        QVERIFY(writeAll(name, bytes));
        // The search texts are plain ASCII without k or s. Those two letters would send files with
        // a Kelvin sign or a long s to the decoder, and the check for onBytes would no longer hold
        // for all.
        for (const char *what : {"ab", "a", "AB a", "b\r\na", "b\n", "<"}) {
            for (const bool matchCase : {false, true}) {
                for (const bool word : {false, true}) {
                    const TBothWays both = searchBothWays(name, QString::fromLatin1(what), matchCase, word);
                    QVERIFY(both.onBytes);
                    // The results of 40 files, six search texts and four settings are compared,
                    // 960 pairs in all.
                    QCOMPARE(both.read, both.decoded);
                    hits += int(both.read.size());
                }
            }
        }
    }
    // Two empty lists are equal as well, so this makes sure that the comparisons had real matches
    // to work on.
    QVERIFY(hits > 1000);
}

void tst_SearchInFiles::oneBufferForFileAfterFile()
{
    // A long file, then a short one and one that is not text: nothing of the first stays.
    QTemporaryDir dir;
    const QString longFile = dir.filePath(QStringLiteral("long.html"));
    const QString shortFile = dir.filePath(QStringLiteral("short.html"));
    const QString binary = dir.filePath(QStringLiteral("bin.html"));
    QVERIFY(writeAll(longFile, QByteArray(100000, 'x') + " Haus"));
    QVERIFY(writeAll(shortFile, "ab\n"));
    QVERIFY(writeAll(binary, QByteArray("Haus\0", 5)));
    TSearchFile file;
    QCOMPARE(int(ReadSearchFile(longFile, file)), int(slOk));
    QCOMPARE(file.Bytes.size(), 100005);
    // The address of the long file's contents, kept to see whether the next read uses the same
    // memory again.
    const char *buffer = file.Bytes.constData();
    QCOMPARE(int(ReadSearchFile(shortFile, file)), int(slOk));
    QCOMPARE(file.Bytes, QByteArray("ab\n"));
    // The short file lies in the same buffer, so reading file after file does not allocate anew
    // each time. The comparison above shows that its length was still cut to three bytes.
    QCOMPARE(file.Bytes.constData(), buffer);
    QVERIFY(file.Stamp.Exists);
    QCOMPARE(int(ReadSearchFile(binary, file)), int(slNotText));
    // A refused file leaves no bytes behind, although "Haus" had been read. Otherwise a caller
    // could search what is left in the buffer.
    QVERIFY(file.Bytes.isEmpty());
    QCOMPARE(int(ReadSearchFile(dir.filePath(QStringLiteral("gone.html")), file)), int(slMissing));
    QVERIFY(file.Bytes.isEmpty());
    // The stamp must not be left over from the file before, or a missing file would seem to exist.
    QVERIFY(!file.Stamp.Exists);
}

void tst_SearchInFiles::readThroughTheOpenFolder()
{
    // one name in two folders, read in turns; a folder that may not be listed; gone ones
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a, 100%"));
    const QString b = dir.filePath(QStringLiteral("b"));
    const QString hidden = dir.filePath(QStringLiteral("unlisted"));
    QVERIFY(writeAll(a + QStringLiteral("/x.html"), "in a"));
    QVERIFY(writeAll(a + QStringLiteral("/y.html"), "y in a"));
    QVERIFY(writeAll(b + QStringLiteral("/x.html"), "in b"));
    QVERIFY(writeAll(hidden + QStringLiteral("/x.html"), "unlisted"));
    // With write and execute rights but no read right, files in the folder can be opened by name
    // while the folder cannot be listed. Reading must not depend on listing it.
    QVERIFY(QFile::setPermissions(hidden, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Kept over all reads below. The folder changes between them, so a file must not be looked up
    // in the folder used before: x.html exists in three of them with different contents.
    TSearchFolder folder;
    TSearchFile file;
    const QList<QPair<QString, QByteArray>> reads = {
        {a + QStringLiteral("/x.html"), "in a"},         {b + QStringLiteral("/x.html"), "in b"},
        {a + QStringLiteral("/x.html"), "in a"},         {a + QStringLiteral("/y.html"), "y in a"},
        {hidden + QStringLiteral("/x.html"), "unlisted"}, {a + QStringLiteral("/x.html"), "in a"}};
    // Both settings have to give the same bytes; without the stamp, Stamp.Exists has to be false
    // and not keep the value from an earlier read.
    for (const bool stamp : {true, false}) {
        for (const auto &r : reads) {
            QCOMPARE(int(ReadSearchFile(r.first, file, folder, stamp)), int(slOk));
            QCOMPARE(file.Bytes, r.second);
            QCOMPARE(file.Stamp.Exists, stamp);
        }
    }
    QCOMPARE(int(ReadSearchFile(a + QStringLiteral("/gone.html"), file, folder, true)), int(slMissing));
    QCOMPARE(int(ReadSearchFile(dir.filePath(QStringLiteral("gone/x.html")), file, folder, true)), int(slMissing));
    // After a missing file and a missing folder the same object has to work again.
    QCOMPARE(int(ReadSearchFile(b + QStringLiteral("/x.html"), file, folder, false)), int(slOk));
    QCOMPARE(file.Bytes, QByteArray("in b"));
    // a file bigger than the first read, read whole without its state
    QVERIFY(writeAll(b + QStringLiteral("/big.html"), QByteArray(200000, 'b') + "end"));
    // The file state is not asked for here, and the "end" behind 200000 bytes shows that the
    // reading goes on to the real end of the file.
    QCOMPARE(int(ReadSearchFile(b + QStringLiteral("/big.html"), file, folder, false)), int(slOk));
    QCOMPARE(file.Bytes.size(), 200003);
    QVERIFY(file.Bytes.endsWith("end"));
    // Gives the read right back so that the temporary folder can list and remove its contents.
    QVERIFY(QFile::setPermissions(hidden, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

namespace {

// A tree of every kind of file a search meets, with the word in some of them.
QString readAheadTree(const QTemporaryDir &dir)
{
    const QString root = dir.filePath(QStringLiteral("tree"));
    // Seven folders of 40 files make the 280 that the test expects.
    for (int d = 0; d < 7; ++d) {
        for (int f = 0; f < 40; ++f) {
            // The number is padded to two digits so that the order of the names is also the order
            // of the numbers: f02 comes before f10.
            const QString name = QStringLiteral("%1/d%2/f%3.html").arg(root).arg(d).arg(f, 2, 10, QLatin1Char('0'));
            QByteArray bytes;
            // Runs through the six kinds across folder bounds. As 40 is no multiple of 6, folder
            // d1 begins with kind 4, so the folders do not all begin alike.
            switch ((d * 40 + f) % 6) {
            case 0: bytes = "<p>Haus und haus</p>\r\n"; break;
            case 1: bytes = QByteArray(300000, 'x') + "\nHAUS\n"; break; // read in parts
            case 2: bytes = encoded(QStringLiteral("H\u00e4user Haus\n"), seUTF16LE, true); break;
            case 3: bytes = QByteArray("Haus\0", 5); break;                      // not text
            case 4: bytes = "caf\xe9 Haus\n"; break;                              // Windows-1252
            default: bytes = "nothing\n"; break;
            }
            writeAll(name, bytes);
        }
    }
    // Neither link adds a file: the first leads to one that is listed itself, the second to a
    // folder that is not entered.
    QFile::link(root + QStringLiteral("/d0/f00.html"), root + QStringLiteral("/link.html"));
    QFile::link(root + QStringLiteral("/d1"), root + QStringLiteral("/linked"));
    return root;
}

// Every file as the search sees it: "name load opened hits...".
QString dumpFile(const TReadAheadFile &f, bool searched)
{
    // The inode shows that the right file was opened. A searched file is described by its hits,
    // one merely read by the first 20 of its bytes as 40 hex digits.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(f.Name)
        .arg(int(f.Load))
        .arg(f.File.Opened.Inode)
        .arg(searched ? hitDump(f.Result).join(QLatin1Char(';')) : QString())
        .arg(searched ? QString() : QString::fromLatin1(f.File.Bytes.toHex().left(40)));
}

} // namespace

void tst_SearchInFiles::readAheadGivesTheSerialResultInOrder_data()
{
    QTest::addColumn<bool>("walk");
    QTest::addColumn<bool>("searched");
    QTest::addColumn<int>("threads");
    // The single worker gives the plain case; with more workers files can be finished in another
    // order than they are listed, which is what the comparison is about.
    QTest::newRow("a list read by one worker") << false << false << 1;
    QTest::newRow("a list searched by two workers") << false << true << 2;
    QTest::newRow("a walked folder searched by five workers") << true << true << 5;
    QTest::newRow("a walked folder read by two workers") << true << false << 2;
}

void tst_SearchInFiles::readAheadGivesTheSerialResultInOrder()
{
    QFETCH(bool, walk);
    QFETCH(bool, searched);
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString root = readAheadTree(dir);
    TTextFilter filter(false, true);
    filter.SetMode(fmInclude);
    filter.SetFilter(QStringLiteral("html"));
    QStringList files;
    CollectFiles(root, QString(), files, true, filter);
    QCOMPARE(files.size(), 280);
    // Never created, so it stands for a file that vanished after the listing. It has to be
    // reported in its place and must not stop the rest.
    files << dir.filePath(QStringLiteral("listed, then gone.html"));
    const TTextFinder finder(QStringLiteral("haus"), TSearchOptions{false, false});
    TFileSearchRequest request;
    request.Finder = &finder;
    // one after the other, as the window searched before
    QStringList serial;
    // The expected result is made in one thread with the same read and search calls that the other
    // tests check.
    for (const QString &name : std::as_const(files)) {
        TReadAheadFile f;
        f.Name = name;
        f.Load = ReadSearchFile(name, f.File);
        if (searched && f.Load == slOk)
            f.Result = SearchReadFile(f.File, request);
        serial << dumpFile(f, searched);
    }
    // An optional, since the list or the walk is chosen only at run time. Declared behind the
    // finder, the filter and the request, it is destroyed before them, so workers never hold
    // pointers to objects that are gone.
    std::optional<TSearchReadAhead> ahead;
    // A null request makes the workers read only, without searching.
    const TFileSearchRequest *onWorkers = searched ? &request : nullptr;
    if (walk) {
        // A walk finds just what is on the disk, so the vanished name goes from both lists.
        files.removeLast();
        serial.removeLast();
        ahead.emplace(TSearchWalk{root, true, &filter}, onWorkers, threads);
    } else {
        ahead.emplace(files, onWorkers, threads);
    }
    // Waits for the listing to be complete. A walk has to find as many files as CollectFiles did.
    QCOMPARE(ahead->WaitListed(), files.size());
    QStringList taken;
    TReadAheadFile f;
    while (ahead->TakeNext(f, 10000)) {
        // Files that could not be read or are not text are handed over as well, but marked as not
        // searched.
        QCOMPARE(f.Searched, searched && f.Load == slOk);
        if (!searched && f.Load == slOk)
            QVERIFY(f.File.Stamp.Exists);
        taken << dumpFile(f, searched);
    }
    // The order counts too: however the workers finish, the files have to come out as they were
    // listed.
    QCOMPARE(taken, serial);
    // Behind the last file the answer is false again, also without any time to wait.
    QVERIFY(!ahead->TakeNext(f, 0));
}

void tst_SearchInFiles::readAheadEndsWhileReading()
{
    // A FIFO put where a listed file was would block an open; a long file is left half read
    // when the read-ahead ends, which it does while workers still read.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.html"));
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A worker stuck in that open would keep the test from ending.
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString big = dir.filePath(QStringLiteral("big.html"));
    // 32 MiB, listed eight times, so much is still left to read when the first file has been
    // taken.
    QVERIFY(writeAll(big, QByteArray(32 * 1024 * 1024, 'x')));
    QStringList files{fifo};
    for (int i = 0; i < 8; ++i)
        files << big;
    const TTextFinder finder(QStringLiteral("haus"), TSearchOptions{false, false});
    TFileSearchRequest request;
    request.Finder = &finder;
    {
        // The inner block ends the read-ahead after a single file. Its destructor then runs while
        // reading may still be going on and has to return without using the finder or the request
        // afterwards.
        TSearchReadAhead ahead(files, &request, 2);
        TReadAheadFile f;
        QVERIFY(ahead.TakeNext(f, 60000));
        // The pipe is first in the list, so it has to come out first even if the other worker is
        // done with a later file.
        QCOMPARE(f.Name, fifo);
        QCOMPARE(int(f.Load), int(slUnreadable));
    }
    TSearchFile file;
    // The plain read has to refuse the pipe in the same way, without the help of a worker thread.
    QCOMPARE(int(ReadSearchFile(fifo, file)), int(slUnreadable));
}

QTEST_MAIN(tst_SearchInFiles)
#include "tst_SearchInFiles.moc"
