/*
 * Drives the TSynEdit widget through its calls and through key events, and checks text, caret,
 * undo, files, highlighting and accessibility. Positions come as a zero-based offset or as a
 * TBufferCoord whose column and line start at 1; both count UTF-16 units. File tests put known
 * bytes on disk, load or save them through the editor and compare bytes again, some under limits
 * that make the save fail. Highlighting goes on in the event loop after painting, so its tests
 * wait for progress. The accessibility tests share one global event list, which TScreenReader
 * empties and connects.
 */
#include "platform/SynEdit.h"
#include "platform/SynUnicode.h"
#include "platform/Win1252.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// Qt Test runs the private slots in the order declared here and feeds a slot from the one of the
// same name ending in _data. There is no init(), so each test builds its own editor and, where
// needed, its own folder.
class tst_SynEdit : public QObject
{
    Q_OBJECT
private slots:
    void positionsCountUtf16Units_data();
    void positionsCountUtf16Units();
    void offsetsCountLineEnds();
    void caretPastLineEnd();
    void caretApartFromSelection();
    void keysRunOurCommands_data();
    void keysRunOurCommands();
    void unboundCtrlKeyDoesNothing();
    void insertLineKeepsCaret();
    void bookmarksKeepCharPosition();
    void searchAndReplaceAskPerMatch();
    void replaceAllWithoutPrompt();
    void replaceAllAsksWhenPrompting_data();
    void replaceAllAsksWhenPrompting();
    void searchWholeWordAndCase();
    void attributeAtPosition_data();
    void attributeAtPosition();
    void loadSaveKeepsBytes_data();
    void loadSaveKeepsBytes();
    void saveIntoFolderFails();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void ansiSaveOfUnstorableCharWritesNothing_data();
    void ansiSaveOfUnstorableCharWritesNothing();
    void modifiedFlag();
    void conversionIsAChange_data();
    void conversionIsAChange();
    void upperCaseWordAtCaret();
    void blockIndent();
    void gutterNumbers();
    void screenReaderText();
    void screenReaderEvents();
    void contentChangedAfterTheChange();
    void ansiSaveInPlaceReservesItsOwnSize();
    void bigDocumentHighlightsItsPageFirst();
    void highlightingWaitsWhileTyping();
    void closeDuringBackgroundHighlighting();
    void loadInPiecesGivesTheWholeFileResult_data();
    void loadInPiecesGivesTheWholeFileResult();
    void failedReadKeepsTheText_data();
    void failedReadKeepsTheText();
    void fileChangingBetweenReadsLoadsOneReading();
};

namespace {
// One recorded event. The text is empty for caret moves. The defaulted comparison takes in all
// three fields, so contains() finds an event only if type, position and text match.
struct TSeenEvent {
    QAccessible::Event type;
    int position;
    QString text;
    bool operator==(const TSeenEvent &) const = default;
};
// Global because recordEvent is a free function with no object of its own to write to.
// TScreenReader empties it at both ends of a test.
QList<TSeenEvent> seenEvents;

// Writes the list as type in hex, "@", position, ":" and text, so that a failed wait for an event
// shows what arrived instead.
QByteArray seenText()
{
    QStringList out;
    for (const TSeenEvent &e : seenEvents)
        out << QStringLiteral("%1@%2:%3").arg(int(e.type), 0, 16).arg(e.position).arg(e.text);
    return out.join(QStringLiteral(", ")).toUtf8();
}

// The text of a file of the test's own bytes (no mark, or a UTF-8 one), as UTF-8.
QByteArray utf8Body(const QByteArray &bytes, TSynEncoding encoding)
{
    // ANSI bytes are decoded to characters first and then written as UTF-8; bytes above 0x7F would
    // otherwise not be valid UTF-8. The other branch only drops a three-byte mark.
    if (encoding == seAnsi)
        return Win1252::decode(bytes).toUtf8();
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

// The type of the event decides which class it is cast to, so the case and the cast must be kept
// in step. Other kinds of event are dropped, which lets tests look at the first entries of the
// list without meeting unrelated ones.
void recordEvent(QAccessibleEvent *ev)
{
    switch (ev->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(ev);
        seenEvents.append({ev->type(), e->changePosition(), e->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(ev);
        seenEvents.append({ev->type(), e->changePosition(), e->textRemoved()});
        break;
    }
    case QAccessible::TextCaretMoved:
        seenEvents.append({ev->type(), static_cast<QAccessibleTextCursorEvent *>(ev)->cursorPosition(), {}});
        break;
    default:
        break;
    }
}

// A listening screen reader for the test's duration (the events reach it as they would
// reach the platform's bridge).
struct TScreenReader {
    TScreenReader()
    {
        // Emptied before the sink is set, so the list holds only what is sent while this object
        // lives.
        seenEvents.clear();
        TSynEdit::SetAccessibleEventSink(recordEvent);
    }
    ~TScreenReader()
    {
        // The sink is set on the class and not on one editor, so it has to be taken back here or
        // later tests would go on filling the list.
        TSynEdit::SetAccessibleEventSink(nullptr);
        seenEvents.clear();
    }
};
} // namespace

void tst_SynEdit::positionsCountUtf16Units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("chr");
    // U+1F600 is two UTF-16 units and four UTF-8 bytes; U+00E9 one unit and two bytes.
    const QString t = QStringLiteral("a\U0001F600b\r\n\u00E9\u4E2Dx\nend");
    QTest::newRow("start") << t << 0 << 1 << 1;
    // One unit for "a" and two for the emoji stand before this place, which gives offset 3 and
    // column 4. Counted in UTF-8 bytes it would be 5.
    QTest::newRow("after the emoji") << t << 3 << 1 << 4;
    QTest::newRow("end of first line") << t << 4 << 1 << 5;
    QTest::newRow("second line start after CR LF") << t << 6 << 2 << 1;
    QTest::newRow("after two multibyte chars") << t << 8 << 2 << 3;
    QTest::newRow("third line after LF") << t << 10 << 3 << 1;
    QTest::newRow("end of text") << t << 13 << 3 << 4;
}

// Takes each place there and back: offset to coordinate, coordinate to offset, and then through
// the caret, which must report the same pair. A conversion wrong in one direction only would fail
// here.
void tst_SynEdit::positionsCountUtf16Units()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, chr);
    TSynEdit ed;
    ed.SetText(text);
    QCOMPARE(ed.TextLength(), int(text.size()));
    const TBufferCoord c = ed.CharIndexToRowCol(offset);
    QCOMPARE(c.Line, line);
    QCOMPARE(c.Char, chr);
    // A TBufferCoord is written column first, then line, the reverse of the order in which the
    // data rows give them.
    QCOMPARE(ed.RowColToCharIndex({chr, line}), offset);
    ed.SetCaretXY({chr, line});
    QCOMPARE(ed.SelStart(), offset);
    QCOMPARE(ed.CaretXY(), (TBufferCoord{chr, line}));
}

void tst_SynEdit::offsetsCountLineEnds()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("ab\r\n\U0001F600cd\r\n"));
    ed.Select(4, 3);
    QCOMPARE(ed.SelText(), QStringLiteral("\U0001F600c"));
    QCOMPARE(ed.BlockBegin(), (TBufferCoord{1, 2}));
    QCOMPARE(ed.BlockEnd(), (TBufferCoord{4, 2}));
    ed.SetSelText(QStringLiteral("\u00E9"));
    QCOMPARE(ed.Text(), QStringLiteral("ab\r\n\u00E9d\r\n"));
    QCOMPARE(ed.LineText(2), QStringLiteral("\u00E9d"));
    // The empty line behind the last line break counts: two breaks make three lines.
    QCOMPARE(ed.LineCount(), 3);
}

// With eoScrollPastEol the caret may stand in columns that hold no text, and ecRight goes on from
// 10 to 11 instead of stepping to the next line. Without the option the same request for column 10
// is cut to 4, the place just behind "abc".
void tst_SynEdit::caretPastLineEnd()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("abc\r\nx"));
    ed.SetOptions(ed.Options() | eoScrollPastEol);
    ed.SetCaretXY({10, 1});
    QCOMPARE(ed.CaretXY(), (TBufferCoord{10, 1}));
    ed.ExecuteCommand(ecRight);
    QCOMPARE(ed.CaretX(), 11);
    ed.SetOptions(ed.Options() & ~eoScrollPastEol);
    ed.SetCaretXY({10, 1});
    QCOMPARE(ed.CaretXY(), (TBufferCoord{4, 1}));
}

void tst_SynEdit::caretApartFromSelection()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("one two three"));
    // The arguments are the caret, then the start and end of the selection. The caret goes to
    // column 12 while "one" in columns 1 to 3 stays selected, so the caret need not be at an end
    // of the selection.
    ed.SetCaretAndSelection({12, 1}, {1, 1}, {4, 1});
    QCOMPARE(ed.CaretXY(), (TBufferCoord{12, 1}));
    QCOMPARE(ed.SelText(), QStringLiteral("one"));
    // An ordinary caret move gives up that separation and drops the selection.
    ed.SetCaretXY({2, 1});
    QCOMPARE(ed.CaretXY(), (TBufferCoord{2, 1}));
    QVERIFY(!ed.SelAvail());
}

void tst_SynEdit::keysRunOurCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    // Text "abc def", caret after "abc".
    QTest::newRow("ctrl+t deletes the word") << int(Qt::Key_T) << int(Qt::ControlModifier)
                                             << QStringLiteral("abcdef") << 3;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << QStringLiteral("ab def") << 2;
    QTest::newRow("ctrl+shift+u upper-cases the word") << int(Qt::Key_U)
        << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringLiteral("ABC def") << 3;
    // The text has a single line, so deleting it leaves an empty text and the caret at 0.
    QTest::newRow("ctrl+y deletes the line") << int(Qt::Key_Y) << int(Qt::ControlModifier)
                                             << QString() << 0;
    QTest::newRow("typing inserts") << int(Qt::Key_X) << 0 << QStringLiteral("abcx def") << 4;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << QStringLiteral("abc def") << 0;
    // With Shift held, a keyboard can report the 1 key as "!". The row sends that form and expects
    // neither text nor a caret move.
    QTest::newRow("shift+exclam counts as shift+1 (set marker 1, no text)")
        << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier)
        << QStringLiteral("abc def") << 3;
}

void tst_SynEdit::keysRunOurCommands()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, after);
    QFETCH(int, caret);
    TSynEdit ed;
    ed.SetText(QStringLiteral("abc def"));
    ed.SetCaretXY({4, 1});
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    // The key goes to the inner editor widget, which has the keyboard input, and not to the
    // TSynEdit around it.
    QTest::keyClick(ed.EditorWidget(), Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(ed.Text(), after);
    QCOMPARE(ed.SelStart(), caret);
}

void tst_SynEdit::unboundCtrlKeyDoesNothing()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("abc"));
    TSynEditKeyStrokes none;
    // An empty table takes away our own commands as well, so whatever the two keys still did would
    // come from bindings left in the component.
    ed.SetKeyStrokes(none);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    // QScintilla's own Ctrl+A (select all) and Ctrl+D (duplicate) are cleared.
    QTest::keyClick(ed.EditorWidget(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(ed.EditorWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ed.Text(), QStringLiteral("abc"));
    QVERIFY(!ed.SelAvail());
}

// Both commands break the line at the caret. ecInsertLine leaves the caret in front of the break,
// so it still stands behind "a". The ecLineBreak that follows therefore splits at the same place
// and gives an empty second line.
void tst_SynEdit::insertLineKeepsCaret()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("ab\ncd"));
    ed.SetCaretXY({2, 1});
    ed.ExecuteCommand(ecInsertLine);
    QCOMPARE(ed.Text(), QStringLiteral("a\nb\ncd"));
    QCOMPARE(ed.CaretXY(), (TBufferCoord{2, 1}));
    ed.ExecuteCommand(ecLineBreak);
    QCOMPARE(ed.Text(), QStringLiteral("a\n\nb\ncd"));
}

void tst_SynEdit::bookmarksKeepCharPosition()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("line1\nline2\nline3"));
    ed.SetCaretXY({4, 2});
    // The marker commands are numbered in a row, so adding 3 to the code of marker 0 addresses
    // marker 3. The jump below relies on the same rule.
    ed.ExecuteCommand(ecSetMarker0 + 3);
    int x = 0, y = 0;
    QVERIFY(ed.GetBookMark(3, x, y));
    QCOMPARE(x, 4);
    QCOMPARE(y, 2);
    ed.SetCaretXY({1, 1});
    ed.InsertText(0, QStringLiteral("new\n"));
    QVERIFY(ed.GetBookMark(3, x, y));
    QCOMPARE(y, 3);
    ed.ExecuteCommand(ecGotoMarker0 + 3);
    QCOMPARE(ed.CaretXY(), (TBufferCoord{4, 3}));
    ed.ExecuteCommand(ecSetMarker0 + 3); // same line again: toggles off
    QVERIFY(!ed.IsBookmark(3));
}

void tst_SynEdit::searchAndReplaceAskPerMatch()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("cat \U0001F600cat\ncat"));
    QList<TBufferCoord> asked;
    // One answer per expected match. takeFirst() needs a list that is not empty, so a fourth
    // question would break the test.
    QList<TSynReplaceAction> answers{raReplace, raSkip, raReplace};
    ed.OnReplaceText = [&](const QString &, const QString &, int line, int column) {
        // The callback gets the line before the column, while TBufferCoord takes the column first,
        // hence the swap.
        asked.append({column, line});
        return answers.takeFirst();
    };
    const int n = ed.SearchReplace(QStringLiteral("cat"), QStringLiteral("dog"),
                                   ssoReplace | ssoPrompt | ssoEntireScope);
    // The result counts replacements and not matches: three were found, one was skipped.
    QCOMPARE(n, 2);
    QCOMPARE(ed.Text(), QStringLiteral("dog \U0001F600cat\ndog"));
    // The second match is in column 7: "cat " takes four columns and the emoji two.
    QCOMPARE(asked, (QList<TBufferCoord>{{1, 1}, {7, 1}, {1, 2}}));
    QVERIFY(ed.CanUndo());
    // A single undo has to bring back both replaced words.
    ed.Undo();
    QCOMPARE(ed.Text(), QStringLiteral("cat \U0001F600cat\ncat"));
}

void tst_SynEdit::replaceAllWithoutPrompt()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("aXbXc"));
    // "x" matches the capital X because ssoMatchCase is not given. The replacement is longer than
    // the match, so the second match lies one unit further on after the first is replaced.
    QCOMPARE(ed.SearchReplace(QStringLiteral("x"), QStringLiteral("--"), ssoReplaceAll | ssoEntireScope), 2);
    QCOMPARE(ed.Text(), QStringLiteral("a--b--c"));
}

void tst_SynEdit::replaceAllAsksWhenPrompting_data()
{
    QTest::addColumn<QString>("answers"); // y yes, n no, a all, c cancel
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asked");
    QTest::newRow("yes and no in turn") << "ynyn" << "dog cat dog cat" << 4;
    // The first word is refused, the second is answered with "all", and the third and fourth
    // follow without a question. That makes two questions and three replacements.
    QTest::newRow("all after a no replaces the rest unasked") << "na" << "cat dog dog dog" << 2;
    QTest::newRow("cancel keeps what was replaced") << "yc" << "dog cat cat cat" << 2;
    QTest::newRow("no to every match") << "nnnn" << "cat cat cat cat" << 4;
}

// "Replace all" with the prompt asks for every match until "All" is answered; what it
// replaced is one undo step.
void tst_SynEdit::replaceAllAsksWhenPrompting()
{
    QFETCH(QString, answers);
    QFETCH(QString, text);
    QFETCH(int, asked);
    const QString original = QStringLiteral("cat cat cat cat");
    TSynEdit ed;
    ed.SetText(original);
    int questions = 0;
    ed.OnReplaceText = [&](const QString &, const QString &, int, int) {
        // Each question takes the next letter of the answers, and the counter doubles as the
        // number of questions asked. Asking more often than the row has letters would index past
        // the end.
        const QChar a = answers.at(questions++);
        return a == u'y' ? raReplace : a == u'n' ? raSkip : a == u'a' ? raReplaceAll : raCancel;
    };
    const int n = ed.SearchReplace(QStringLiteral("cat"), QStringLiteral("dog"),
                                   ssoReplace | ssoReplaceAll | ssoPrompt | ssoEntireScope);
    QCOMPARE(questions, asked);
    QCOMPARE(ed.Text(), text);
    QCOMPARE(n, int(text.count(QStringLiteral("dog"))));
    // Skipped when nothing was replaced, since there is then no replacement to take back.
    if (n > 0) {
        ed.Undo();
        QCOMPARE(ed.Text(), original);
    }
}

// A plain search returns 1 or 0 for found or not, and leaves the match selected. The whole-word
// search passes over the start of "Table" and finds offset 6. The next search goes on from there
// to 10, and the one after it finds nothing because it does not start over. With ssoMatchCase the
// capital T rules out "Table" again, so the search from the top lands on 6.
void tst_SynEdit::searchWholeWordAndCase()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("Table tab tab"));
    QCOMPARE(ed.SearchReplace(QStringLiteral("TAB"), QString(), ssoWholeWord | ssoEntireScope), 1);
    QCOMPARE(ed.SelStart(), 6);
    QCOMPARE(ed.SearchReplace(QStringLiteral("tab"), QString(), 0), 1);
    QCOMPARE(ed.SelStart(), 10);
    QCOMPARE(ed.SearchReplace(QStringLiteral("tab"), QString(), 0), 0);
    QCOMPARE(ed.SearchReplace(QStringLiteral("tab"), QString(), ssoMatchCase | ssoEntireScope), 1);
    QCOMPARE(ed.SelStart(), 6);
}

void tst_SynEdit::attributeAtPosition_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("chr");
    QTest::addColumn<QString>("attr");
    const QString html = QStringLiteral("<p class=\"x\">Gr\u00FC\u00DF &amp; <!-- c --></p>\n<zork>");
    QTest::newRow("html tag") << int(hkHtml) << html << 1 << 2 << QStringLiteral("ReservedWord");
    QTest::newRow("html attribute") << int(hkHtml) << html << 1 << 4 << QStringLiteral("Identifier");
    QTest::newRow("html value") << int(hkHtml) << html << 1 << 11 << QStringLiteral("Value");
    QTest::newRow("html text after umlauts") << int(hkHtml) << html << 1 << 16 << QStringLiteral("Text");
    // The two umlauted letters before the entity take two bytes each in UTF-8 but one column each.
    // Column 19 is right only if units are counted; in bytes the "&" would be at 21.
    QTest::newRow("html entity") << int(hkHtml) << html << 1 << 19 << QStringLiteral("EscapeAmpersand");
    QTest::newRow("html comment") << int(hkHtml) << html << 1 << 26 << QStringLiteral("Comment");
    QTest::newRow("html unknown tag") << int(hkHtml) << html << 2 << 3 << QStringLiteral("UnknownWord");
    const QString css = QStringLiteral("/* c */ p { color: red; }");
    QTest::newRow("css comment") << int(hkCss) << css << 1 << 2 << QStringLiteral("Comment");
    QTest::newRow("css selector") << int(hkCss) << css << 1 << 9 << QStringLiteral("Selector");
    QTest::newRow("css property") << int(hkCss) << css << 1 << 13 << QStringLiteral("Property");
    QTest::newRow("css value") << int(hkCss) << css << 1 << 20 << QStringLiteral("Value");
    const QString js = QStringLiteral("var s = \"x\"; // c");
    QTest::newRow("js keyword") << int(hkJs) << js << 1 << 1 << QStringLiteral("ReservedWord");
    QTest::newRow("js string") << int(hkJs) << js << 1 << 10 << QStringLiteral("String");
    QTest::newRow("js comment") << int(hkJs) << js << 1 << 15 << QStringLiteral("Comment");
    const QString php = QStringLiteral("<?php\n$x = 'a'; echo $x; // c\n?>");
    QTest::newRow("php variable") << int(hkPhp) << php << 2 << 1 << QStringLiteral("Variable");
    QTest::newRow("php string") << int(hkPhp) << php << 2 << 6 << QStringLiteral("String");
    // Attribute names belong to the highlighter kind and are compared letter by letter: keywords
    // are "Key" in PHP, "ReservedWord" in HTML and JavaScript, and "KeyWord" in VBScript and Perl.
    QTest::newRow("php keyword") << int(hkPhp) << php << 2 << 11 << QStringLiteral("Key");
    QTest::newRow("php comment") << int(hkPhp) << php << 2 << 21 << QStringLiteral("Comment");
    const QString vbs = QStringLiteral("Dim x ' c\nx = \"s\"");
    QTest::newRow("vbs keyword") << int(hkVbs) << vbs << 1 << 1 << QStringLiteral("KeyWord");
    QTest::newRow("vbs comment") << int(hkVbs) << vbs << 1 << 8 << QStringLiteral("Comment");
    QTest::newRow("vbs string") << int(hkVbs) << vbs << 2 << 6 << QStringLiteral("String");
    const QString perl = QStringLiteral("my $v = 42; # c");
    QTest::newRow("perl keyword") << int(hkPerl) << perl << 1 << 1 << QStringLiteral("KeyWord");
    QTest::newRow("perl variable") << int(hkPerl) << perl << 1 << 4 << QStringLiteral("Variable");
    QTest::newRow("perl number") << int(hkPerl) << perl << 1 << 9 << QStringLiteral("Number");
    QTest::newRow("perl comment") << int(hkPerl) << perl << 1 << 14 << QStringLiteral("Comment");
}

void tst_SynEdit::attributeAtPosition()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, chr);
    QFETCH(QString, attr);
    // Declared before the editor, which is given its address. Locals are destroyed in reverse
    // order, so the highlighter outlives the editor.
    TSynCustomHighlighter hl{TSynHighlighterKind(kind)};
    TSynEdit ed;
    ed.SetHighlighter(&hl);
    ed.SetText(text);
    QString token, name;
    // The editor is never shown in this test, so the styles asked for here cannot depend on an
    // earlier paint.
    QVERIFY(ed.GetHighlighterAttriAtRowCol({chr, line}, token, name));
    QCOMPARE(name, attr);
    ed.SetHighlighterEnabled(false);
    QVERIFY(ed.AttributeNameAt({chr, line}).isEmpty());
}

void tst_SynEdit::loadSaveKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<int>("eol");
    // The first line end, CR LF, names the style, but the single LF and CR behind it must come
    // back from the save as they were.
    QTest::newRow("utf-8 mixed line ends, no final break")
        << QByteArray("a\xC3\xA9\r\nb\nc\rd") << int(seUTF8) << false << int(eolCrLf);
    QTest::newRow("utf-8 bom, LF") << QByteArray("\xEF\xBB\xBFx\ny\n") << int(seUTF8) << true << int(eolLf);
    QTest::newRow("ansi with NUL byte") << QByteArray("a\0b\xE9\r\n", 6) << int(seAnsi) << false << int(eolCrLf);
    QTest::newRow("utf-16 le CR") << QByteArray("\xFF\xFE" "a\0\r\0b\0", 8) << int(seUTF16LE) << true << int(eolCr);
    // The four bytes after the mark are one surrogate pair, U+1F600, in big-endian order. There is
    // no line break, so the style is the CR LF that a text without one gets.
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6) << int(seUTF16BE) << true << int(eolCrLf);
    // A valid sequence early on does not settle the matter: one invalid byte later makes the whole
    // file ANSI. 81, 8D, 8F, 90 and 9D have no printable character in Windows-1252 and still have
    // to survive the round trip.
    QTest::newRow("valid utf-8, then invalid bytes: ansi")
        << QByteArray("Andr\xC3\xA9\ncaf\xE9 \x81\x8D\x8F\x90\x9D \xC3") << int(seAnsi) << false << int(eolLf);
    QTest::newRow("utf-8 whose first sequence lies at 20 KiB")
        << QByteArray(20 * 1024, 'a') + "\r\n\xC2\xA9" << int(seUTF8) << false << int(eolCrLf);
    // Only the first mark is taken off. The same two bytes behind it are a character of the text
    // and must be written again.
    QTest::newRow("utf-16 le holding U+FEFF behind its mark")
        << QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6) << int(seUTF16LE) << true << int(eolCrLf);
    // Three bytes follow the mark, which is one and a half units. The file then counts as ANSI
    // without a mark, and the bytes FF FE become ordinary text.
    QTest::newRow("utf-16 le cut in the middle of a unit: ansi")
        << QByteArray("\xFF\xFE" "a\0\n", 5) << int(seAnsi) << false << int(eolLf);
}

void tst_SynEdit::loadSaveKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(int, eol);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QVERIFY(TestSupport::writeAll(in, bytes));
    TSynEdit ed;
    SynUnicode::TDetected d;
    QString err;
    QVERIFY2(ed.LoadFromFile(in, d, err), qPrintable(err));
    QCOMPARE(int(d.encoding), encoding);
    QCOMPARE(d.hasBom, bom);
    QCOMPARE(int(ed.EolStyle()), eol);
    // A load is no change by the user: the text starts unmodified and with nothing to undo.
    QVERIFY(!ed.Modified());
    QVERIFY(!ed.CanUndo());
    // Saved under a second name in the form that was detected, so the bytes compared are those of
    // the save and not the input left in place.
    QVERIFY2(ed.SaveToFile(out, d.encoding, d.hasBom, err), qPrintable(err));
    QCOMPARE(TestSupport::readAll(out), bytes);
}

void tst_SynEdit::saveIntoFolderFails()
{
    QTemporaryDir dir;
    TSynEdit ed;
    ed.SetText(QStringLiteral("x"));
    QString err;
    // A folder's path cannot be written as a file. The failed load below then checks that the
    // editor still has its text.
    QVERIFY(!ed.SaveToFile(dir.path(), seUTF8, false, err));
    QVERIFY(!err.isEmpty());
    SynUnicode::TDetected d;
    QVERIFY(!ed.LoadFromFile(dir.filePath(QStringLiteral("missing")), d, err));
    QCOMPARE(ed.Text(), QStringLiteral("x"));
}

void tst_SynEdit::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("encoding");
    QTest::newRow("0 bytes left, 12,000 bytes, UTF-8") << qint64(0) << 12000 << int(seUTF8);
    QTest::newRow("8 KiB left, 12,000 bytes, UTF-8") << qint64(8192) << 12000 << int(seUTF8);
    QTest::newRow("8 KiB left, 12,000 bytes, ANSI") << qint64(8192) << 12000 << int(seAnsi);
    QTest::newRow("0 bytes left, 3 MB, ANSI") << qint64(0) << (3 << 20) << int(seAnsi);
    // The limits are chosen to stop the save at different stages: at the first byte, within the
    // first kilobytes, or, as here, after 1,056,768 of 3,145,728 bytes.
    QTest::newRow("1 MiB and 8 KiB left, 3 MB, ANSI") << qint64((1 << 20) + 8192) << (3 << 20) << int(seAnsi);
    QTest::newRow("8 KiB left, 3 MB, UTF-8") << qint64(8192) << (3 << 20) << int(seUTF8);
}

void tst_SynEdit::failedSaveKeepsOldFile()
{
    QFETCH(qint64, limit);
    QFETCH(int, size);
    QFETCH(int, encoding);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("page.html"));
    const QByteArray old = WriteFaults::Pattern(5000);
    QVERIFY(TestSupport::writeAll(name, old));
    TSynEdit ed;
    ed.SetText(QString::fromLatin1(WriteFaults::Pattern(size, 'n')));
    QString err;
    // Starts as true, so the check below passes only if SaveToFile itself reported the failure.
    bool saved = true;
    {
        // Lives only as long as the inner block, so the limit object is gone before the file and
        // the folder are examined.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = ed.SaveToFile(name, TSynEncoding(encoding), false, err);
    }
    QVERIFY(!saved);
    QCOMPARE(err, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(name), old);
    // Just the old file may be there, hidden files included, so nothing half-written stays behind
    // a failed save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("page.html")}));
}

void tst_SynEdit::ansiSaveOfUnstorableCharWritesNothing_data()
{
    QTest::addColumn<int>("at"); // where U+0151 stands in a 2 MB text, -1: nowhere
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("first character") << 0 << false;
    QTest::newRow("after the first written piece") << 700000 << false;
    QTest::newRow("after the first megabyte went to the disk") << 1500000 << false;
    QTest::newRow("last character") << (2000000 - 1) << false;
    QTest::newRow("in place, after the first megabyte") << 1500000 << true;
    QTest::newRow("none: saved") << -1 << false;
    QTest::newRow("none, in place: saved") << -1 << true;
}

void tst_SynEdit::ansiSaveOfUnstorableCharWritesNothing()
{
    QFETCH(int, at);
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("page.html"));
    const QByteArray old = WriteFaults::Pattern(5000);
    QVERIFY(TestSupport::writeAll(name, old));
    // Latin-1 letters and the euro sign among the ASCII, as in a German page.
    QString text = QString::fromLatin1(WriteFaults::Pattern(2000000, 'n'));
    // Starting at 37 in steps of 101, the index is odd and even in turn: 37 gets the euro sign,
    // 138 the u with umlaut, 239 the euro sign again. Both take one byte in ANSI but three and two
    // in UTF-8, so sizes and positions differ between the two forms.
    for (int i = 37; i < text.size(); i += 101)
        text[i] = i % 2 ? QChar(0x20AC) : QChar(0xFC);
    if (at >= 0)
        text[at] = QChar(0x0151);
    TSynEdit ed;
    ed.SetText(text);
    QString err;
    bool unstorable = false;
    bool saved = false;
    {
        // An optional lets only the in-place rows hold the folder locked. It ends with the block,
        // before the folder is listed and the file read.
        std::optional<WriteFaults::TRefusingFolder> locked;
        if (inPlace) {
            locked.emplace(dir.path());
            QVERIFY2(locked->ok(), locked->message());
        }
        saved = ed.SaveToFile(name, seAnsi, false, err, &unstorable);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("page.html")}));
    if (at < 0) {
        QVERIFY2(saved, qPrintable(err));
        QVERIFY(!unstorable);
        QCOMPARE(TestSupport::readAll(name), Win1252::encode(text));
        return;
    }
    QVERIFY(!saved);
    // The flag tells this failure from one of the disk. It has to stay false when the save
    // succeeds, which the branch above checks.
    QVERIFY(unstorable);
    QVERIFY(!err.isEmpty());
    QCOMPARE(TestSupport::readAll(name), old);
}

void tst_SynEdit::modifiedFlag()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("x"));
    QVERIFY(!ed.Modified());
    ed.InsertText(1, QStringLiteral("y"));
    QVERIFY(ed.Modified());
    // Makes the present text "xy" the unchanged one. The checks below measure against this point.
    ed.SetModified(false);
    QVERIFY(!ed.Modified());
    ed.SetModified(true);
    QVERIFY(ed.Modified());
    // A text marked changed as it is (a command's output in a new window): typing and its
    // undo do not make it saved.
    ed.InsertText(0, QStringLiteral("z"));
    ed.Undo();
    QCOMPARE(ed.Text(), QStringLiteral("xy"));
    QVERIFY(ed.Modified());
    ed.SetModified(false);
    QVERIFY(!ed.Modified());
    // Typed, then undone back to the saved text: unchanged.
    ed.InsertText(0, QStringLiteral("z"));
    // The text is already modified by typing, so this call must not add a mark of its own. The
    // undo back to the saved text then leaves it unmodified, unlike the case above, where an
    // unchanged text was marked.
    ed.SetModified(true);
    ed.Undo();
    QVERIFY(!ed.Modified());
}

void tst_SynEdit::conversionIsAChange_data()
{
    QTest::addColumn<QByteArray>("bytes");       // the file
    QTest::addColumn<int>("encoding");            // converted to
    QTest::addColumn<int>("bom");                 // -1: the mark choice stays, else converted to
    QTest::addColumn<QByteArray>("converted");    // what the save writes
    // 0x80 is the euro sign in Windows-1252. It takes three bytes in UTF-8 and the e with accent
    // takes two, so a conversion that only copied bytes would show.
    const QByteArray ansi = "caf\xE9 \x80\r\nzwei\r\n";
    const QByteArray utf8 = "caf\xC3\xA9 \xE2\x82\xAC\r\nzwei\r\n";
    QTest::newRow("ANSI to UTF-8") << ansi << int(seUTF8) << -1 << utf8;
    QTest::newRow("ANSI to UTF-8 with mark") << ansi << int(seUTF8) << 1 << "\xEF\xBB\xBF" + utf8;
    // The mark choice stays as loaded from an ANSI file, yet the expected UTF-16 bytes begin with
    // a mark.
    QTest::newRow("ANSI to UTF-16 LE") << ansi << int(seUTF16LE) << -1
                                       << SynUnicode::Encode(QString::fromUtf8(utf8), seUTF16LE, true);
    QTest::newRow("UTF-8 to ANSI") << utf8 << int(seAnsi) << -1 << ansi;
    QTest::newRow("UTF-8 mark off") << "\xEF\xBB\xBF" + utf8 << int(seUTF8) << 0 << utf8;
    QTest::newRow("UTF-8 mark on") << utf8 << int(seUTF8) << 1 << "\xEF\xBB\xBF" + utf8;
}

// A deliberate conversion is a change until it is saved or undone by converting back, and
// the undo of typing after it does not make it unchanged.
void tst_SynEdit::conversionIsAChange()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(int, bom);
    QFETCH(QByteArray, converted);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("page.txt"));
    QVERIFY(TestSupport::writeAll(name, bytes));
    TSynEdit ed;
    TSynDocument &doc = ed.Document();
    QString err;
    QVERIFY2(doc.Load(name, err), qPrintable(err));
    QVERIFY(!ed.Modified());
    const TSynEncoding was = doc.Encoding();
    const bool wasBom = doc.UseBom();
    // Created after the load, so the signals it holds come from the conversions and edits below.
    QSignalSpy status(&ed, &TSynEdit::StatusChanged);
    auto convert = [&](TSynEncoding e, int b) {
        doc.ConvertEncoding(e);
        // -1 leaves the mark alone; 0 and 1 switch it off and on.
        if (b >= 0)
            doc.ConvertUseBom(b == 1);
    };

    convert(TSynEncoding(encoding), bom);
    QVERIFY(ed.Modified());
    QVERIFY(doc.FormChanged());
    // The first argument of the signal is a set of flags, so the modified flag is tested by itself
    // and others may be set with it.
    QVERIFY(!status.isEmpty() && (status.last().at(0).toInt() & scModified));
    // Typed and undone: the conversion stays.
    ed.InsertText(0, QStringLiteral("x"));
    ed.Undo();
    QCOMPARE(ed.Text(), QString::fromUtf8(utf8Body(bytes, was)));
    QVERIFY(ed.Modified());
    // Back to the file's form: every byte is the file's again.
    convert(was, bom >= 0 ? int(wasBom) : -1);
    QVERIFY(!ed.Modified());
    // Converted, typed, converted back: the typing counts; its undo leaves nothing changed.
    convert(TSynEncoding(encoding), bom);
    ed.InsertText(0, QStringLiteral("x"));
    // Form and text are tracked apart. Converting back clears only the change of form, so the
    // typed "x" still counts until it is undone.
    convert(was, bom >= 0 ? int(wasBom) : -1);
    QVERIFY(ed.Modified());
    ed.Undo();
    QVERIFY(!ed.Modified());

    convert(TSynEncoding(encoding), bom);
    QVERIFY2(doc.Save(err), qPrintable(err));
    // Follows the save so that the saved text is taken as unchanged. From here on the converted
    // form is the one that later conversions are measured against.
    ed.SetModified(false);
    QVERIFY(!ed.Modified());
    QCOMPARE(TestSupport::readAll(name), converted);
    // The saved form is the file's now: converting back is the change.
    convert(was, bom >= 0 ? int(wasBom) : -1);
    QVERIFY(ed.Modified());
    // Setting the form (a window taking its project's choice) is none.
    TSynEdit fresh;
    fresh.Document().SetEncoding(seUTF8);
    fresh.Document().SetUseBom(false);
    QVERIFY(!fresh.Modified());
    // A failed load must not mark the editor as changed either.
    QVERIFY(!fresh.Document().Load(dir.filePath(QStringLiteral("missing.txt")), err));
    QVERIFY(!fresh.Modified());
}

// Without a selection the command takes the whole word around the caret, even with the caret in
// its middle, and leaves the caret where it was. The accented letter has to change case too. With
// a selection the command works on that instead.
void tst_SynEdit::upperCaseWordAtCaret()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("sz\u00F3 b"));
    ed.SetCaretXY({2, 1});
    ed.ExecuteCommand(ecUpperCase);
    QCOMPARE(ed.Text(), QStringLiteral("SZ\u00D3 b"));
    QCOMPARE(ed.CaretXY(), (TBufferCoord{2, 1}));
    ed.SelectAll();
    ed.ExecuteCommand(ecLowerCase);
    QCOMPARE(ed.Text(), QStringLiteral("sz\u00F3 b"));
}

void tst_SynEdit::blockIndent()
{
    TSynEdit ed;
    ed.SetOptions(SynDefaultOptions);
    ed.SetTabWidth(2);
    ed.SetText(QStringLiteral("a\nb\nc"));
    ed.SetBlock({1, 1}, {1, 3});
    ed.ExecuteCommand(ecBlockIndent);
    QCOMPARE(ed.Text(), QStringLiteral("  a\n  b\nc"));
    // No new block is set, so the indent has to leave a selection that covers the same two lines.
    ed.ExecuteCommand(ecBlockUnindent);
    QCOMPARE(ed.Text(), QStringLiteral("a\nb\nc"));
}

// Line numbers with leading zeros, and a gutter that grows with the line count.
void tst_SynEdit::gutterNumbers()
{
    TSynEdit ed;
    ed.resize(500, 300);
    ed.show();
    // The margin's width can only be read from the QScintilla widget inside, hence the cast and
    // the check that it succeeded.
    auto *sci = qobject_cast<QsciScintilla *>(ed.EditorWidget());
    QVERIFY(sci);
    ed.SetText(QStringLiteral("a\nb\nc"));
    // As the checks show, the second argument switches the numbers, the third the leading zeros,
    // and the fourth is the least number of digits that zeros fill up.
    ed.SetGutter(true, true, false, 4);
    const int narrow = sci->marginWidth(0);
    QCOMPARE(ed.GutterText(2), QStringLiteral("2"));
    QStringList many(20000, QStringLiteral("x"));
    ed.SetText(many.join(u'\n'));
    // The margin may be widened later from the event loop, so the test waits for it. The check
    // after it asks for room for five digits.
    QTRY_VERIFY(sci->marginWidth(0) > narrow);
    QVERIFY(sci->marginWidth(0) >= sci->fontMetrics().horizontalAdvance(QStringLiteral("19641")));

    ed.SetText(QStringLiteral("a\nb\nc"));
    ed.SetGutter(true, true, true, 4);
    QTRY_COMPARE(ed.GutterText(3), QStringLiteral("0003"));
    ed.SetText(many.join(u'\n'));
    ed.SetCaretXY({1, 19641});
    QTRY_COMPARE(ed.GutterText(19641), QStringLiteral("19641"));
    ed.SetCaretXY({1, 1});
    QTRY_COMPARE(ed.GutterText(1), QStringLiteral("00001"));
    ed.SetGutter(true, false, true, 4);
    QCOMPARE(sci->marginWidth(0), 0);
    QCOMPARE(ed.GutterText(1), QString());
}


void tst_SynEdit::screenReaderText()
{
    // Declared before the editor and so destroyed after it: the sink stays in place for as long as
    // the editor exists.
    const TScreenReader reader;
    TSynEdit ed;
    // U+1F600 is two UTF-16 units; the offsets of the accessible text count them so.
    const QString t = QStringLiteral("ab\r\n\u00E9\U0001F600x one two\nend");
    ed.SetText(t);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ed.EditorWidget());
    QVERIFY(iface);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QVERIFY(iface->editableTextInterface());
    // Twenty units in all: the CR LF counts as two, the emoji as two.
    QCOMPARE(text->characterCount(), int(t.size()));
    QCOMPARE(text->text(4, 8), t.mid(4, 4));
    int s = 0, e = 0;
    // Offset 6 is the second half of the emoji, and its line is still found. The line runs from 4
    // to 17 and includes its line break at 16.
    QCOMPARE(text->textAtOffset(6, QAccessible::LineBoundary, &s, &e), t.mid(4, 13));
    QCOMPARE(s, 4);
    QCOMPARE(e, 17);
    QCOMPARE(text->textAfterOffset(6, QAccessible::LineBoundary, &s, &e), QStringLiteral("end"));
    QCOMPARE(text->textBeforeOffset(6, QAccessible::LineBoundary, &s, &e), QStringLiteral("ab\r\n"));
    // Offset 11 is the last letter of "one", which starts at 9. The text is trimmed because a word
    // may be returned with the space behind it.
    QCOMPARE(text->textAtOffset(11, QAccessible::WordBoundary, &s, &e).trimmed(), QStringLiteral("one"));
    QCOMPARE(s, 9);
    ed.SetCaretXY({4, 2});
    QCOMPARE(text->cursorPosition(), 7);
    // Offsets 4 to 7 hold the accented letter and both halves of the emoji. The selection is then
    // read from the editor, which shows that the call reached it.
    text->setSelection(0, 4, 7);
    QCOMPARE(ed.SelText(), t.mid(4, 3));
    QCOMPARE(text->selectionCount(), 1);
    iface->editableTextInterface()->insertText(0, QStringLiteral("\u00FC"));
    QCOMPARE(ed.LineText(1), QStringLiteral("\u00FC" "ab"));
}

void tst_SynEdit::screenReaderEvents()
{
    const TScreenReader reader;
    TSynEdit ed;
    ed.resize(400, 200);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    // The screen reader asks for the editor's text first.
    QVERIFY(QAccessible::queryAccessibleInterface(ed.EditorWidget())->textInterface());
    QStringList lines(3000, QStringLiteral("line \u00E9"));
    ed.SetText(lines.join(QStringLiteral("\r\n")));
    const int lastLineStart = 2999 * 8;
    ed.SetCaretXY({3, 3000});
    QTRY_VERIFY2(seenEvents.contains(TSeenEvent{QAccessible::TextCaretMoved, lastLineStart + 2, {}}), seenText());
    seenEvents.clear();
    QTest::keyClick(ed.EditorWidget(), Qt::Key_Z);
    QTRY_VERIFY2(seenEvents.contains(TSeenEvent{QAccessible::TextInserted, lastLineStart + 2, QStringLiteral("z")}), seenText() + " line: " + ed.LineText(3000).toUtf8());
    QTRY_VERIFY(seenEvents.contains(TSeenEvent{QAccessible::TextCaretMoved, lastLineStart + 3, {}}));
    seenEvents.clear();
    // The line now reads "lizne" plus space and accented letter, so offset 5 and length 2 take in
    // those last two. The events are compared at once and in order, the removal before the
    // insertion, both at the same position.
    ed.ReplaceRange(lastLineStart + 5, 2, QStringLiteral("\U0001F600"));
    QCOMPARE(seenEvents.value(0), (TSeenEvent{QAccessible::TextRemoved, lastLineStart + 5, QStringLiteral(" \u00E9")}));
    QCOMPARE(seenEvents.value(1), (TSeenEvent{QAccessible::TextInserted, lastLineStart + 5, QStringLiteral("\U0001F600")}));
    seenEvents.clear();
    // Undo has to report itself as a change like any other: the emoji goes and the two characters
    // return.
    ed.Undo();
    QVERIFY(seenEvents.contains(TSeenEvent{QAccessible::TextRemoved, lastLineStart + 5, QStringLiteral("\U0001F600")}));
    QVERIFY(seenEvents.contains(TSeenEvent{QAccessible::TextInserted, lastLineStart + 5, QStringLiteral(" \u00E9")}));
    QCOMPARE(ed.LineText(3000), QStringLiteral("lizne \u00E9"));
}

void tst_SynEdit::contentChangedAfterTheChange()
{
    TSynEdit ed;
    ed.resize(400, 200);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    ed.SetText(QStringLiteral("abc"));
    QStringList seen;
    // Connected after SetText, so only the typed key and the undo are recorded. Each entry is the
    // line as a receiver sees it during the signal.
    connect(&ed, &TSynEdit::ContentChanged, &ed, [&] { seen.append(ed.LineText(1)); });
    ed.SetCaretXY({4, 1});
    QTest::keyClick(ed.EditorWidget(), Qt::Key_D);
    QTRY_VERIFY(seen.contains(QStringLiteral("abcd")));
    // "abc" here would mean that the signal came before the text had changed.
    QVERIFY(!seen.contains(QStringLiteral("abc")));
    QVERIFY(ed.CanUndo());
    ed.Undo();
    QCOMPARE(seen.last(), QStringLiteral("abc"));
}

void tst_SynEdit::ansiSaveInPlaceReservesItsOwnSize()
{
    // 600,000 characters: 600,000 bytes in ANSI, twice as many in the editor's UTF-8. With room
    // for the ANSI bytes only (and the old ones' copy), the save in place still goes through.
    QTemporaryDir dir;
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // Points the cache folder at a temporary one, so the user's own is not touched during the
    // save.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString name = dir.filePath(QStringLiteral("page.html"));
    QVERIFY(TestSupport::writeAll(name, WriteFaults::Pattern(5000)));
    TSynEdit ed;
    ed.SetText(QString(600000, QChar(0xE9)));
    QString err;
    bool saved = false;
    {
        WriteFaults::TRefusingFolder locked(dir.path());
        QVERIFY2(locked.ok(), locked.message());
        // The limit lies between the two sizes: 600,000 ANSI bytes fit into 700,000, the 1,200,000
        // bytes of the same text in UTF-8 do not.
        WriteFaults::TFileSizeLimit full(700000);
        QVERIFY(full.ok());
        saved = ed.SaveToFile(name, seAnsi, false, err);
    }
    qputenv("XDG_CACHE_HOME", oldCache);
    QVERIFY2(saved, qPrintable(err));
    QVERIFY(TestSupport::readAll(name) == QByteArray(600000, char(0xE9)));
}

namespace {
// A long HTML document whose later styles depend on earlier lines: a comment and a script
// run over many lines in its middle.
QString longHtml(int rows)
{
    const QString row = QStringLiteral("<p class=\"row\">Gr\u00FC\u00DFe &amp; <a href=\"x.html\">mehr</a> <b>fett</b> \u20AC 42</p>\r\n");
    QString text = QStringLiteral("<html><body>\r\n");
    // Room for all rows plus the few extra lines, so the string need not grow while it is built.
    text.reserve(row.size() * rows + 200);
    // The comment adds three lines after a third of the rows and the script four after two thirds.
    // With the first and last line, 60,000 rows make 60,009 lines.
    for (int i = 0; i < rows; ++i) {
        if (i == rows / 3)
            text += QStringLiteral("<!-- a comment\r\nover lines\r\n-->\r\n");
        if (i == rows / 3 * 2)
            text += QStringLiteral("<script>\r\nvar s = \"x\";\r\n// js\r\n</script>\r\n");
        text += row;
    }
    return text + QStringLiteral("</body></html>");
}

// Styles of the sampled lines, every line highlighted at once in an editor of its own.
QList<QList<int>> referenceStyles(const QString &text, const TSynCustomHighlighter &hl, const QList<int> &lines)
{
    // An editor of its own, so asking for styles here cannot push the highlighting of the tested
    // one forward.
    TSynEdit ref;
    ref.SetHighlighter(&hl);
    ref.SetText(text);
    // LineStyles highlights from the start to the line when it is close enough: go in steps.
    for (int l = 1; l <= ref.LineCount(); l += 500)
        ref.LineStyles(l);
    QList<QList<int>> out;
    for (int l : lines)
        out << ref.LineStyles(l);
    return out;
}

QList<int> sampleLines(const TSynEdit &ed)
{
    QList<int> lines;
    const int n = ed.LineCount();
    for (int l = 1; l <= n; l += qMax(1, n / 60))
        lines << l;
    // Around the comment and the script, and the end.
    for (int l : {n / 3, n / 3 + 2, n / 3 + 4, n / 3 * 2 + 2, n / 3 * 2 + 4, n / 3 * 2 + 6, n - 1, n})
        lines << qBound(1, l, n);
    return lines;
}

// LineStyles may highlight up to the line it is asked for, so the callers wait until the whole
// document is highlighted before they collect styles.
QList<QList<int>> stylesOf(const TSynEdit &ed, const QList<int> &lines)
{
    QList<QList<int>> out;
    for (int l : lines)
        out << ed.LineStyles(l);
    return out;
}

// First offset after the lines in view.
int offsetAfterPage(const TSynEdit &ed)
{
    // The smaller of the two keeps the line inside the document when the view reaches its end.
    const TSynViewState v = ed.ViewState();
    return ed.RowColToCharIndex({1, qMin(ed.LineCount(), v.LastLine + 2)});
}
} // namespace

void tst_SynEdit::bigDocumentHighlightsItsPageFirst()
{
    TSynCustomHighlighter hl{hkHtml};
    const QString text = longHtml(60000);
    TSynEdit ed;
    ed.resize(600, 400);
    ed.SetHighlighter(&hl);
    ed.SetText(text);
    // Watches from before show(), because the first paint can come while the window is still being
    // waited for. The check below therefore looks at the count first and waits only if it is zero.
    QSignalSpy painted(&ed, &TSynEdit::Painted);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QVERIFY(painted.count() > 0 || painted.wait());
    // The page is highlighted as it is painted, the rest of the document not yet.
    QVERIFY(ed.HighlightedLength() >= offsetAfterPage(ed) - 200);
    // Being short of the end shows that the whole document was not highlighted before the first
    // paint.
    QVERIFY(ed.HighlightedLength() < ed.TextLength());
    // Then the rest, in the background, as the whole document highlighted at once.
    QTRY_VERIFY_WITH_TIMEOUT(ed.HighlightedLength() == ed.TextLength(), 60000);
    const QList<int> lines = sampleLines(ed);
    QCOMPARE(stylesOf(ed, lines), referenceStyles(text, hl, lines));
}

void tst_SynEdit::highlightingWaitsWhileTyping()
{
    TSynCustomHighlighter hl{hkHtml};
    TSynEdit ed;
    ed.resize(600, 400);
    ed.SetHighlighter(&hl);
    ed.SetText(longHtml(60000));
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    // Starts from a fully highlighted document, so the smaller length seen while typing can only
    // come from the edits.
    QTRY_VERIFY_WITH_TIMEOUT(ed.HighlightedLength() == ed.TextLength(), 60000);
    // Keys in the middle open a comment that runs to the end of the document.
    ed.SetCaretXY({1, ed.LineCount() / 2});
    ed.EnsureCursorVisible();
    QSignalSpy painted(&ed, &TSynEdit::Painted);
    for (QChar c : QStringLiteral("<!-- x")) {
        // Cleared before each key, so the wait below is for the paint that this key causes.
        painted.clear();
        QTest::keyClicks(ed.EditorWidget(), QString(c));
        QVERIFY(painted.count() > 0 || painted.wait());
        // Between keys nothing beyond the page is highlighted again.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Each key has to pull the highlighted length back from the whole document to the page at
        // most, and the turns of the event loop just given must not push it on.
        QVERIFY2(ed.HighlightedLength() <= offsetAfterPage(ed),
                 qPrintable(QStringLiteral("%1 highlighted, the page ends at %2")
                                .arg(ed.HighlightedLength()).arg(offsetAfterPage(ed))));
    }
    QCOMPARE(ed.LineText(ed.LineCount() / 2).left(6), QStringLiteral("<!-- x"));
    // Once typing stops, the rest follows: all of it a comment now, as highlighted at once.
    QTRY_VERIFY_WITH_TIMEOUT(ed.HighlightedLength() == ed.TextLength(), 60000);
    const QList<int> lines = sampleLines(ed);
    QCOMPARE(stylesOf(ed, lines), referenceStyles(ed.Text(), hl, lines));
    // The line before the last is an ordinary row whose second column is the "p" of its tag. It is
    // part of the comment now and a tag name again after the undo.
    QCOMPARE(ed.AttributeNameAt({2, ed.LineCount() - 1}), QStringLiteral("Comment"));
    // Undo takes the keys back, and the highlighting follows.
    while (ed.CanUndo())
        ed.Undo();
    // Undoing as far as it goes ends at the text that was set, so SetText itself is no step that
    // can be undone.
    QCOMPARE(ed.Text(), longHtml(60000));
    QTRY_VERIFY_WITH_TIMEOUT(ed.HighlightedLength() == ed.TextLength(), 60000);
    QCOMPARE(ed.AttributeNameAt({2, ed.LineCount() - 1}), QStringLiteral("ReservedWord"));
}

void tst_SynEdit::closeDuringBackgroundHighlighting()
{
    TSynCustomHighlighter hl{hkHtml};
    // Held by pointer so that the editor can be destroyed in the middle of the test, while the
    // highlighter lives on.
    auto ed = std::make_unique<TSynEdit>();
    ed->resize(600, 400);
    ed->SetHighlighter(&hl);
    ed->SetText(longHtml(60000));
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
    // Waits until the highlighting has gone beyond the page, which shows that the background work
    // has begun. The next check makes sure it has not finished.
    QTRY_VERIFY(ed->HighlightedLength() > offsetAfterPage(*ed));
    QVERIFY(ed->HighlightedLength() < ed->TextLength());
    ed.reset();
    // The pieces still queued find nothing to run on.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

namespace {
// Pieces of a few bytes for the test's duration, so that the cuts fall inside what matters.
struct TSmallPieces {
    // The piece size belongs to the class and so applies to editors made later as well. The
    // destructor passes 0, which brings back the usual size.
    explicit TSmallPieces(qsizetype bytes) { TSynEdit::SetLoadPieceSize(bytes); }
    ~TSmallPieces() { TSynEdit::SetLoadPieceSize(0); }
};
} // namespace

void tst_SynEdit::loadInPiecesGivesTheWholeFileResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    const QByteArray euro("\xE2\x82\xAC");
    // In pieces of three bytes the first ends after "ab" and the lead byte E2, and the second
    // starts with the 82 AC that belong to it. A later cut also parts the CR from its LF.
    QTest::newRow("utf-8 sequences across every cut") << QByteArray("ab" + euro + euro + "c\xC3\xA9" + euro + "\r\n" + euro)
                                                       << 3 << int(seUTF8) << false;
    QTest::newRow("utf-8 with bom, sequence at the first cut")
        << QByteArray("\xEF\xBB\xBF" + euro + "x" + euro) << 4 << int(seUTF8) << true;
    // The pieces before the FF are valid UTF-8 with a mark. The verdict changes late, and then the
    // mark's three bytes have to appear as ANSI text too.
    QTest::newRow("bom, then an invalid byte pieces later: ansi")
        << QByteArray("\xEF\xBB\xBFline one\r\nline two\r\n\xFF tail") << 5 << int(seAnsi) << false;
    // The last byte opens a sequence that nothing completes. Only the end of the file shows that,
    // so the check cannot finish with the last full sequence.
    QTest::newRow("valid utf-8, a lone lead byte at the very end: ansi")
        << QByteArray("Andr\xC3\xA9 caf\xC3\xA9 \xC3") << 4 << int(seAnsi) << false;
    QTest::newRow("sequence cut off by a later piece's ascii: ansi")
        << QByteArray("abcdefgh\xE2\x82" "abcdefgh") << 6 << int(seAnsi) << false;
    // Sixty bytes without a single ASCII byte at which to cut. Eight is no multiple of three, so
    // cuts fall inside sequences.
    QTest::newRow("non-ascii run longer than a piece")
        << QByteArray(euro.repeated(20) + "\n" + euro.repeated(3)) << 8 << int(seUTF8) << false;
    // An array and not a pointer, so sizeof counts the NUL in the middle. One is taken off for the
    // terminator.
    static const char ansi[] = "caf\xE9\0 \x80\x81\x8D\x8F\x90\x9D\x9F \xFF\xA0 end\xE9";
    QTest::newRow("ansi high bytes in every piece, NUL kept")
        << QByteArray(ansi, sizeof ansi - 1) << 3 << int(seAnsi) << false;
    // The first piece ends with the CR and the next begins with its LF. They have to count as one
    // CR LF, for the style as well as for the number of lines.
    QTest::newRow("plain ascii, CR at a cut and its LF behind it")
        << QByteArray("abc\r\ndef\r\nghi") << 4 << int(seAnsi) << false;
    // The final CR has nothing behind it. A load that waits for a possible LF must still deliver
    // this CR at the end of the file.
    QTest::newRow("lone CR line ends") << QByteArray("abcdefg\rhij\r") << 3 << int(seAnsi) << false;
    // After the mark and "a" the units D83D and DE00 form one character, and the cut after six
    // bytes falls between them.
    QTest::newRow("utf-16 le bigger than a piece, surrogates across cuts")
        << QByteArray("\xFF\xFE" "a\0\x3D\xD8\x00\xDE\r\0\n\0b\0", 14) << 3 << int(seUTF16LE) << true;
    // D83D must be followed by a low surrogate, but "d" comes instead. The bytes are then no valid
    // UTF-16, and the file is loaded as ANSI with its mark as text.
    QTest::newRow("utf-16 be with a lone surrogate pieces later: ansi")
        << QByteArray("\xFE\xFF\0a\0b\0c\xD8\x3D\0d", 12) << 3 << int(seAnsi) << false;
    QTest::newRow("empty file") << QByteArray() << 3 << int(seAnsi) << false;
    // A real-sized run: 9 MiB of German UTF-8 in the usual pieces.
    QTest::newRow("9 MiB of utf-8 in 4 MiB pieces")
        << QByteArray("<p>Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln " + euro + "</p>\r\n").repeated(9 * 1024 * 1024 / 28)
        << 0 << int(seUTF8) << false;
}

// Each file loads as it did when it was read and judged in one piece: the same encoding,
// the same text, the same line-end style, saved back to the same bytes; into a new editor
// (read twice, handed over while read again) and over a text (the pieces kept).
void tst_SynEdit::loadInPiecesGivesTheWholeFileResult()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    TSmallPieces small(piece);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.html"));
    const QString out = dir.filePath(QStringLiteral("out.html"));
    QVERIFY(TestSupport::writeAll(in, bytes));
    // The same bytes judged and decoded in one go are the measure for both loads below.
    const SynUnicode::TDetected whole = SynUnicode::DetectEncoding(bytes);
    QCOMPARE(int(whole.encoding), encoding); // the table states the one-piece rule
    TSynEdit reference;
    reference.SetText(SynUnicode::Decode(bytes, whole));
    for (const bool overText : {false, true}) {
        TSynEdit ed;
        if (overText) {
            ed.SetText(QStringLiteral("old text\n"));
            // Marked as changed so that the check after the load shows that loading clears the
            // flag.
            ed.SetModified(true);
        }
        SynUnicode::TDetected d;
        QString err;
        QVERIFY2(ed.LoadFromFile(in, d, err), qPrintable(err));
        QCOMPARE(int(d.encoding), encoding);
        QCOMPARE(d.hasBom, bom);
        QVERIFY(ed.Text() == SynUnicode::Decode(bytes, whole));
        QCOMPARE(int(ed.EolStyle()), int(reference.EolStyle()));
        QCOMPARE(ed.LineCount(), reference.LineCount());
        QVERIFY(!ed.Modified());
        QVERIFY(!ed.CanUndo());
        QVERIFY2(ed.SaveToFile(out, d.encoding, d.hasBom, err), qPrintable(err));
        QVERIFY(TestSupport::readAll(out) == bytes);
    }
}

void tst_SynEdit::failedReadKeepsTheText_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<bool>("modified");
    QTest::newRow("a new editor") << QString() << false;
    QTest::newRow("a changed text") << QStringLiteral("caf\u00E9\r\nline") << true;
    QTest::newRow("a saved text") << QStringLiteral("saved") << false;
}

// The file opens, its first read fails (the process's own memory at address 0): the
// editor holds what it held.
void tst_SynEdit::failedReadKeepsTheText()
{
    QFETCH(QString, oldText);
    QFETCH(bool, modified);
    TSmallPieces small(2);
    TSynEdit ed;
    // The row for a new editor leaves out SetText altogether, so that the load meets an editor
    // that never received a text.
    if (!oldText.isEmpty())
        ed.SetText(oldText);
    // Set after the text, since SetText leaves the editor unmodified.
    ed.SetModified(modified);
    SynUnicode::TDetected d;
    QString err;
    QVERIFY(!ed.LoadFromFile(QStringLiteral("/proc/self/mem"), d, err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(ed.Text(), oldText);
    QCOMPARE(ed.Modified(), modified);
}

// /proc/self/io counts the bytes this process has read, so it differs between the judging
// read and the reading that hands it over: the editor gets one whole reading of it, not a
// mix of two.
void tst_SynEdit::fileChangingBetweenReadsLoadsOneReading()
{
    // Sixteen bytes are much less than the file holds, so it takes several pieces to read. If
    // rchar went from 999 to 1015 in between, the text behind it would move by one byte, and
    // joined pieces of two readings would not fit.
    TSmallPieces small(16);
    TSynEdit ed;
    SynUnicode::TDetected d;
    QString err;
    QVERIFY2(ed.LoadFromFile(QStringLiteral("/proc/self/io"), d, err), qPrintable(err));
    QCOMPARE(int(d.encoding), int(seAnsi));
    const QStringList lines = ed.Text().split(u'\n');
    QCOMPARE(lines.size(), 8); // seven counters and the final line break
    // The first and the last counter have to stand whole at the start of their lines, with seven
    // lines in all, which pieces from readings of different length would upset.
    QVERIFY(lines.at(0).startsWith(QStringLiteral("rchar: ")));
    QVERIFY(lines.at(6).startsWith(QStringLiteral("cancelled_write_bytes: ")));
    QVERIFY(lines.at(7).isEmpty());
    QVERIFY(!ed.Modified());
    QVERIFY(!ed.CanUndo());
}

// Creates a QApplication, which the widgets, key events and clipboard need.
QTEST_MAIN(tst_SynEdit)
#include "tst_SynEdit.moc"
