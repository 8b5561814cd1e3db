/*
 * Drives the real TMDIForm document window through loading, typing, saving, autosaving and
 * closing, and compares the files it leaves in a temporary folder byte by byte with what is
 * expected. FakeMain takes the place of the main window: it records the form's calls and sends a
 * save request straight back into the form's SaveText, so closing with "yes" writes a real file.
 * Before a test function or data row runs, init() makes a new folder, a reset FakeMain and an
 * empty answer queue. Message boxes take their answers from that queue, so a test queues the
 * answer before the call that asks, and cleanup() fails when one is left over. The program paths
 * are set in main() before the tests run, because the default HTML template is looked up beside
 * the program.
 */
#include "editor/QueltoMDI.h"

#include "foundation/InitProg.h"
#include "platform/DialogTypes.h"
#include "support/EditorDialogAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The main window as the document window sees it.
class FakeMain : public TMainWindowLink
{
public:
    // Ids start at 1 and rise by one with each request. init() assigns a new FakeMain, so the
    // numbering starts again for the next test.
    int GetId() override { return ++lastId; }
    // Keeps the file name alone; autosaveNamesAndDeletion compares the list to see that a closed
    // window reported itself once.
    void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status) override
    {
        closed.append(fileName);
        Q_UNUSED(index); Q_UNUSED(docId); Q_UNUSED(status);
    }
    void ShowStatus(bool updateTabs) override { ++statusCalls; Q_UNUSED(updateTabs); }
    // Closing with "yes" arrives here. The result goes back to the form and decides whether the
    // close goes on: in closeQuery a false from SaveText leaves the window open. The three flags
    // have no effect.
    bool SaveTextFromMDI(TMDIForm *child, bool, bool, bool) override
    {
        ++saveCalls;
        // On the close path the test does not call SaveText itself, so the error text is kept in
        // lastError for closeQuery to read afterwards.
        QString err;
        const bool ok = child->SaveText(&err);
        lastError = err;
        return ok;
    }
    void PreviousMDI(int id) override { previous.append(id); }
    void NextMDI(int id) override { next.append(id); }
    // Runs the real key layout code instead of recording the call, so keysOfTheDocument meets the
    // key assignments the program itself works out.
    void UpdateKeyStrokes(const TSynEditKeyStrokes &ks, const TActionList &actions) override
    {
        KeyLayout::UpdateKeyStrokes(ks, actions);
    }
    QString HtmPath() const override { return htmPath; }
    QString ProgVers() const override { return QStringLiteral("6.4"); }
    bool DynTB() const override { return dynTB; }
    void SetDynTB(bool on) override { dynTB = on; }
    void ShowFolderInTree(const QString &folder) override { shownFolder = folder; }

    // Incremented before it is returned, so 0 means that no id has been given out yet.
    int lastId = 0;
    int statusCalls = 0;
    int saveCalls = 0;
    QString lastError;
    QStringList closed;
    QList<int> previous, next;
    // Project folder in which a new HTML document finds ~template.html. It is empty after init(),
    // which stands for "no project"; tests that need a template set it themselves, with or without
    // a trailing slash.
    QString htmPath;
    bool dynTB = false;
    QString shownFolder;
};

// Holds traps on purpose: CR LF and LF line ends are mixed, the last line has no line end, and the
// euro sign does not exist in ISO-8859-1 although the meta names it. It can be stored because
// seAnsi is Windows-1252, where the euro sign is the single byte 80 hex.
const QString kMetaAnsi = QStringLiteral(
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    "</head>\n<body>Gr\u00FC\u00DFe \u20AC</body></html>");
// Both non-ASCII characters change size with the encoding: one byte each in Windows-1252, two and
// three bytes in UTF-8. A file read or saved in the wrong encoding therefore cannot come out with
// the same bytes.
const QString kPlain = QStringLiteral("body { content: \"\u00E9\u20AC\"; }\r\n\r\np {}\n");

// The expected bytes come from SynUnicode as well, so tests built on this helper prove that
// reading and writing agree. What an encoding looks like on disk is pinned by the tests with
// literal bytes, such as utf16AlwaysWithBom.
QByteArray encoded(const QString &text, TSynEncoding enc, bool bom)
{
    return SynUnicode::Encode(text, enc, bom);
}

// Takes the text by value because replace() changes the string in place; the shared constant stays
// as it is. A text without that exact charset comes back unchanged.
QString withCharset(QString text, const QString &charset)
{
    return text.replace(QStringLiteral("charset=ISO-8859-1"), QStringLiteral("charset=") + charset);
}

} // namespace

// QTest pairs a slot with its _data partner by name and runs it once per row, with init() and
// cleanup() around each row. A renamed slot needs its partner renamed too, or the QFETCH calls
// find no data.
class tst_QueltoMDI : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editorPopupItems_data();
    void editorPopupItems();
    void loadAndSaveEncodings_data();
    void loadAndSaveEncodings();
    void typedAtStartKeepsEveryOtherByte_data();
    void typedAtStartKeepsEveryOtherByte();
    void templateKeepsItsEncodingWhenProjectCannotHoldText();
    void templateTakesTheProjectEncoding();
    void utf16AlwaysWithBom();
    void htmlWithoutMetaKeepsText();
    void headerEncoding_data();
    void headerEncoding();
    void rewriteIsUndoableAndMarksModified();
    void templateKeepsOtherDollarLines();
    void defaultHtmlFillsCharsetAndCaret();
    void noTemplateInChosenFolderTellsUser();
    void skeletons_data();
    void skeletons();
    void saveTemplateKeepsModifiedFlag();
    void autosaveNamesAndDeletion();
    void closeQuery_data();
    void closeQuery();
    void readOnlyFile();
    void loadErrorShowsMessage();
    void reloadWhenChangedOutside();
    void highlightedDocumentByAttribute();
    void keysOfTheDocument();
    void popupItems();
    void applyOptionsToOneType();
    void textName();
    void failedSaveKeepsDocumentModified_data();
    void failedSaveKeepsDocumentModified();

private:
    // Owns the folder on disk: replacing the pointer in init() deletes the previous folder with
    // all files a test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The forms keep a pointer to this object. As a member it outlives the forms that tests create
    // as locals, and init() assigns to it in place, so its address does not change.
    FakeMain m_main;
    // Answers the message boxes: Queue() adds the next answer, Texts() lists the messages shown so
    // far and Pending() counts the answers not yet used.
    std::unique_ptr<TEditorDialogAnswer> m_answer;
    // Builds the name only; the file or folder need not exist.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void tst_QueltoMDI::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Clears the counters, lists and htmPath, so that a project folder set by one test cannot
    // decide which template the next one loads.
    m_main = FakeMain();
    m_answer = std::make_unique<TEditorDialogAnswer>();
}

void tst_QueltoMDI::cleanup()
{
    // An answer still waiting means that a question the test expected was never asked. That would
    // otherwise pass unnoticed in tests which do not look at Texts().
    QCOMPARE(m_answer->Pending(), 0);
    m_answer.reset();
}

// Whatever the row, the saved bytes equal the bytes read. What differs is how the encoding is
// found: from a mark, from the bytes, from a declaration or, when none of these decides, from the
// window.
void tst_QueltoMDI::loadAndSaveEncodings_data()
{
    struct Row {
        const char *name;
        TFileTypes type;
        TSynEncoding fileEnc;
        bool fileBom;
        TSynEncoding windowEnc;
        bool windowBom;
    };
    // Whatever the window's (the project's) encoding and mark, a file read from disk is saved
    // in the encoding and with the mark it was read in, and its meta charset stays.
    const Row rows[] = {
        {"css utf-8 bom in ansi window", ftCss, seUTF8, true, seAnsi, false},
        {"css utf-8 in utf-8 bom window", ftCss, seUTF8, false, seUTF8, true},
        {"css utf-8 in ansi bom window", ftCss, seUTF8, false, seAnsi, true},
        {"css utf-16 le in ansi window", ftCss, seUTF16LE, true, seAnsi, false},
        {"css utf-16 be in utf-8 window", ftCss, seUTF16BE, true, seUTF8, false},
        {"css ansi in utf-16 window", ftCss, seAnsi, false, seUTF16LE, true},
        {"css unchanged ansi gives same bytes", ftCss, seAnsi, false, seAnsi, true},
        {"html utf-8 in utf-8 window", ftHtml, seUTF8, false, seUTF8, false},
        {"html ansi in ansi window", ftHtml, seAnsi, false, seAnsi, false},
        {"html utf-16 le in utf-16 le window", ftHtml, seUTF16LE, true, seUTF16LE, true},
        {"html ansi in utf-8 window", ftHtml, seAnsi, false, seUTF8, false},
        {"html ansi in utf-8 bom window", ftHtml, seAnsi, false, seUTF8, true},
        {"html utf-8 with ansi meta in ansi window", ftHtml, seUTF8, false, seAnsi, false},
        {"html utf-8 with ansi meta in ansi bom window", ftHtml, seUTF8, false, seAnsi, true},
        {"html utf-16 be in utf-16 le window", ftHtml, seUTF16BE, true, seUTF16LE, false},
        {"html utf-8 bom in utf-16 be window", ftHtml, seUTF8, true, seUTF16BE, false},
        {"html utf-16 le in ansi window", ftHtml, seUTF16LE, true, seAnsi, false},
    };
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<int>("windowEnc");
    QTest::addColumn<bool>("windowBom");
    QTest::addColumn<int>("savedEnc");
    QTest::addColumn<QByteArray>("savedBytes");
    for (const Row &r : rows) {
        // The HTML text declares ISO-8859-1 even in the UTF-8 and UTF-16 rows, so the bytes have
        // to win over the declaration. In UTF-8 the word "Grüße" contains C3 BC and C3 9F, which
        // are valid sequences, and the file must be taken as seUTF8 despite its meta.
        const QString text = r.type == ftHtml ? kMetaAnsi : kPlain;
        const QByteArray bytes = encoded(text, r.fileEnc, r.fileBom);
        // The expected encoding is the file's own and the expected bytes are the input itself; the
        // window's two values appear only as input.
        QTest::newRow(r.name) << int(r.type) << bytes << int(r.windowEnc) << r.windowBom << int(r.fileEnc) << bytes;
    }
    // ASCII bytes read the same in ANSI and UTF-8: the declaration decides, else the window;
    // never with a mark the file did not have.
    const QByteArray asciiHtml("<html><head><meta charset=\"utf-8\"></head><body>a</body></html>\r\n");
    const QByteArray asciiLatin("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n");
    const QByteArray asciiCss("@charset \"UTF-8\";\r\np { margin: 0 }\r\n");
    const QByteArray plain("p { margin: 0 }\n");
    QTest::newRow("ascii html declaring utf-8 in ansi bom window")
        << int(ftHtml) << asciiHtml << int(seAnsi) << true << int(seUTF8) << asciiHtml;
    QTest::newRow("ascii html declaring iso-8859-1 in utf-8 bom window")
        << int(ftHtml) << asciiLatin << int(seUTF8) << true << int(seAnsi) << asciiLatin;
    QTest::newRow("ascii css with @charset utf-8 in ansi bom window")
        << int(ftCss) << asciiCss << int(seAnsi) << true << int(seUTF8) << asciiCss;
    QTest::newRow("ascii css without declaration in utf-8 bom window")
        << int(ftCss) << plain << int(seUTF8) << true << int(seUTF8) << plain;
    QTest::newRow("ascii css without declaration in ansi bom window")
        << int(ftCss) << plain << int(seAnsi) << true << int(seAnsi) << plain;
    // One byte per character cannot be UTF-16, so the window's preference has to be dropped here.
    // Following it would double the size of the file on saving.
    QTest::newRow("ascii css in utf-16 window: ansi, no byte changes")
        << int(ftCss) << plain << int(seUTF16LE) << true << int(seAnsi) << plain;
    QTest::newRow("ascii html declaring utf-16 in ansi window: the bytes are no utf-16")
        << int(ftHtml) << QByteArray("<meta charset=\"utf-16\">\n") << int(seAnsi) << false << int(seAnsi)
        << QByteArray("<meta charset=\"utf-16\">\n");
    // With no bytes to judge, the window's UTF-8 is taken, but its "Use BOM" is not: the saved
    // file must stay at zero bytes and not grow to the three bytes of a mark.
    QTest::newRow("empty css file in utf-8 bom window")
        << int(ftCss) << QByteArray() << int(seUTF8) << true << int(seUTF8) << QByteArray();
}

void tst_QueltoMDI::loadAndSaveEncodings()
{
    QFETCH(int, type);
    QFETCH(QByteArray, fileBytes);
    QFETCH(int, windowEnc);
    QFETCH(bool, windowBom);
    QFETCH(int, savedEnc);
    QFETCH(QByteArray, savedBytes);
    const QString file = path(type == ftHtml ? QStringLiteral("page.html") : QStringLiteral("style.css"));
    QVERIFY(TestSupport::writeAll(file, fileBytes));
    TMDIForm form(&m_main, TFileTypes(type), nullptr);
    // The window's encoding and mark are set before LoadText, because loading uses them as the
    // fallback for bytes that fit several encodings. Set afterwards, they would replace what was
    // detected.
    form.SetEncoding(TSynEncoding(windowEnc));
    form.SetUseBom(windowBom);
    QVERIFY(form.LoadText(file));
    // Checked before saving: a wrong guess could still write the same bytes, for instance with
    // pure ASCII, where ANSI and UTF-8 do not differ.
    QCOMPARE(int(form.Encoding()), savedEnc);
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(form.Status(), tsOld);
    QCOMPARE(form.Caption(), file);
    QString err;
    QVERIFY2(form.SaveText(&err), qPrintable(err));
    QCOMPARE(TestSupport::readAll(file), savedBytes);
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(form.TextPath(), m_dir->path() + u'/');
}

// Loading and saving without an edit could hide damage if the original bytes were merely written
// back. Here one "ä" is typed, so the whole file is encoded anew, and the result may differ only
// by the bytes of that character.
void tst_QueltoMDI::typedAtStartKeepsEveryOtherByte_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("windowEnc");
    QTest::addColumn<bool>("windowBom");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("detected");
    QTest::addColumn<int>("at");            // where the typed bytes go: behind the byte-order mark
    QTest::addColumn<QByteArray>("typed"); // "\u00E4" in the file's encoding
    QTest::addColumn<QString>("lastLine");  // as the window shows it
    // Begins with valid UTF-8 (C3 A9) but goes on with E9 before a line feed, which UTF-8 does not
    // allow, so the whole file has to count as ANSI. Windows-1252 leaves 81, 8D, 8F, 90 and 9D
    // undefined, and these must survive as well. The last byte is a lone C3, shown as "Ã", and the
    // CR before "end" has to count as a line break for the last line to match.
    const QByteArray mixed("Andr\xC3\xA9 \xC2\xA9\r\ncaf\xE9\n\x81\x8D\x8F\x90\x9D\rend \xC3");
    QByteArray late;
    // Fills at least 20,480 bytes with plain ASCII. A detection that looked only at the start of a
    // file would see nothing but ASCII and could pick ANSI for what is UTF-8.
    while (late.size() < 20 * 1024)
        late += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n";
    late += "\xC2\xA9 2024 Andr\xC3\xA9";
    const QByteArray metaUtf8 = "<html><head><meta charset=\"utf-8\"></head>\r\n<body>" + late + "</body></html>\r\n";
    struct Row {
        const char *name;
        TFileTypes type;
        TSynEncoding windowEnc;
        QByteArray bytes;
        TSynEncoding detected;
        int at;
        QByteArray typed;
        QString lastLine;
    };
    // With a mark that counts, typing goes behind it: position 3 for UTF-8, 2 for UTF-16. In the
    // CSS row the byte FF makes the text invalid as UTF-8, so its three mark bytes are ordinary
    // ANSI characters and E4 goes to position 0, before them. In the UTF-16 row the second FF FE
    // is text and has to stay behind the typed character. The UTF-16 arrays give their length
    // because they contain zero bytes, and "caf" is a literal of its own because its letters would
    // otherwise extend the hex escape.
    const Row rows[] = {
        {"text: valid UTF-8, then invalid bytes, the five undefined bytes, CR LF, LF and CR", ftText, seAnsi, mixed,
         seAnsi, 0, "\xE4", QStringLiteral("end \u00C3")},
        {"html in an ANSI window: valid UTF-8, then invalid bytes", ftHtml, seAnsi, mixed, seAnsi, 0, "\xE4",
         QStringLiteral("end \u00C3")},
        {"text: first non-ASCII character at 20 KiB", ftText, seAnsi, late, seUTF8, 0, "\xC3\xA4",
         QStringLiteral("\u00A9 2024 Andr\u00E9")},
        {"html in a UTF-8 project: first non-ASCII character at 20 KiB", ftHtml, seUTF8, late, seUTF8, 0, "\xC3\xA4",
         QStringLiteral("\u00A9 2024 Andr\u00E9")},
        {"html in an ANSI window: UTF-8 without declaration, first non-ASCII character at 20 KiB", ftHtml, seAnsi,
         late, seUTF8, 0, "\xC3\xA4", QStringLiteral("\u00A9 2024 Andr\u00E9")},
        {"html in an ANSI window: UTF-8 declared by meta charset", ftHtml, seAnsi, metaUtf8, seUTF8, 0, "\xC3\xA4",
         QString()},
        {"text: UTF-8 with its byte-order mark", ftText, seAnsi, "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", seUTF8, 3,
         "\xC3\xA4", QString()},
        {"css: UTF-8 byte-order mark, then an invalid byte", ftCss, seAnsi,
         "\xEF\xBB\xBFp { content: \"\xC3\xA9\xFF\" }\n", seAnsi, 0, "\xE4", QString()},
        {"text: UTF-16 LE holding U+FEFF behind its mark", ftText, seAnsi, QByteArray("\xFF\xFE\xFF\xFE" "a\0\n\0", 8),
         seUTF16LE, 2, QByteArray("\xE4\0", 2), QString()},
    };
    // "Use BOM" on is the Default project of the first start.
    for (const bool bom : {false, true}) {
        // Each row runs with both settings and the same expectation, since "Use BOM" must neither
        // add a mark to a file that had none nor move the typed bytes.
        for (const Row &r : rows) {
            const QByteArray name = QByteArray(r.name) + (bom ? " (Use BOM on)" : " (Use BOM off)");
            QTest::newRow(name.constData()) << int(r.type) << int(r.windowEnc) << bom << r.bytes << int(r.detected)
                                            << r.at << r.typed << r.lastLine;
        }
    }
}

void tst_QueltoMDI::typedAtStartKeepsEveryOtherByte()
{
    QFETCH(int, type);
    QFETCH(int, windowEnc);
    QFETCH(bool, windowBom);
    QFETCH(QByteArray, bytes);
    QFETCH(int, detected);
    QFETCH(int, at);
    QFETCH(QByteArray, typed);
    QFETCH(QString, lastLine);
    const QString file = path(type == ftHtml ? QStringLiteral("page.html") : QStringLiteral("doc.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    TMDIForm form(&m_main, TFileTypes(type), nullptr);
    form.SetEncoding(TSynEncoding(windowEnc));
    form.SetUseBom(windowBom);
    form.show();
    QVERIFY(form.LoadText(file));
    QCOMPARE(int(form.Encoding()), detected);
    TSynEdit *ed = form.TextBuffer();
    QVERIFY(!ed->Modified());
    // U+FFFD is what a decoder puts in place of bytes it cannot read. Once it is in the text the
    // original byte is gone, and saving could not bring it back.
    QVERIFY(!ed->Text().contains(QChar(0xFFFD)));
    // An empty lastLine means that the row does not check it.
    if (!lastLine.isEmpty())
        QCOMPARE(ed->LineText(ed->LineCount()), lastLine);
    QCOMPARE(ed->CaretXY(), (TBufferCoord{1, 1}));
    // Sends the event with its text directly to the editor widget, so the result does not depend
    // on a keyboard layout that has an "ä" key.
    QTest::sendKeyEvent(QTest::Click, ed->EditorWidget(), Qt::Key_Adiaeresis, QStringLiteral("\u00E4"), Qt::NoModifier);
    QVERIFY(ed->Modified());
    QString err;
    QVERIFY2(form.SaveText(&err), qPrintable(err));
    // Inserts into a copy of the original. For the UTF-8 row with its mark, EF BB BF 63 61 66 C3
    // A9 0D 0A becomes EF BB BF C3 A4 63 61 66 C3 A9 0D 0A.
    QCOMPARE(TestSupport::readAll(file), QByteArray(bytes).insert(at, typed));
}

void tst_QueltoMDI::templateKeepsItsEncodingWhenProjectCannotHoldText()
{
    // A new document from a template takes the project's encoding, unless that would lose
    // characters: then it keeps the template's and says so, once per window.
    m_main.htmPath = m_dir->path() + u'/';
    // The letters U+0150 and U+0151 have no place in Windows-1252, so the conversion to the
    // project's ANSI would lose them.
    const QString text = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                                        "\r\n<p>\u0150sz \u0151</p>\r\n");
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("~template.html")), text.toUtf8()));
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetEncoding(seAnsi);
    form.SetUseBom(false);
    // A single answer for two calls of InitNewText: the second call must not ask again, and
    // Texts() still holds one entry after it.
    m_answer->Queue(mrOk);
    form.InitNewText(QStringLiteral("*New1"), QString(), seAnsi);
    QCOMPARE(m_answer->Texts().size(), 1);
    // The encodings by the names the user's files have: ANSI is Windows-1252.
    QVERIFY2(m_answer->Texts().constFirst().contains(QStringLiteral("Windows-1252 cannot store")),
             qPrintable(m_answer->Texts().constFirst()));
    QVERIFY(m_answer->Texts().constFirst().contains(QStringLiteral("keeps its encoding UTF-8.")));
    QCOMPARE(int(form.Encoding()), int(seUTF8));
    // The meta charset still reads UTF-8. Since the encoding was not changed, the declaration must
    // not be rewritten either.
    QCOMPARE(form.TextBuffer()->Text(), text);
    QVERIFY(!form.TextBuffer()->Modified());
    form.InitNewText(QStringLiteral("*New2"), QString(), seAnsi);
    QCOMPARE(m_answer->Texts().size(), 1);
}

void tst_QueltoMDI::templateTakesTheProjectEncoding()
{
    // The template's meta charset is made to name the project's encoding, as a new document's.
    m_main.htmPath = m_dir->path() + u'/';
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("~template.html")), encoded(kMetaAnsi, seAnsi, false)));
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetEncoding(seUTF8);
    form.SetUseBom(true);
    // No answer is queued, because UTF-8 can store everything the ANSI template holds and there is
    // nothing to tell the user.
    form.InitNewText(QStringLiteral("*New1"), QString(), seUTF8);
    QCOMPARE(int(form.Encoding()), int(seUTF8));
    QVERIFY(form.UseBom());
    QCOMPARE(form.TextBuffer()->Text(), withCharset(kMetaAnsi, QStringLiteral("UTF-8")));
    // "*New1" is only a title; the document needs a real path before SaveText can write it.
    form.SetTextName(path(QStringLiteral("new.html")));
    QVERIFY(form.SaveText());
    QCOMPARE(TestSupport::readAll(path(QStringLiteral("new.html"))),
             encoded(withCharset(kMetaAnsi, QStringLiteral("UTF-8")), seUTF8, true));
}

void tst_QueltoMDI::utf16AlwaysWithBom()
{
    TMDIForm form(&m_main, ftText, nullptr);
    form.InitNewText(QStringLiteral("*New1"), m_dir->path(), seUTF16BE);
    form.TextBuffer()->SetText(QStringLiteral("a\r\n"));
    form.SetEncoding(seUTF16BE);
    form.SetUseBom(false);
    form.SetTextName(path(QStringLiteral("x.txt")));
    QVERIFY(form.SaveText());
    // UTF-16 is written with its mark although "Use BOM" is off: FE FF, then 00 61 00 0D 00 0A,
    // eight bytes in all. The length is passed because the literal contains zero bytes and would
    // otherwise be cut at the first one.
    QCOMPARE(TestSupport::readAll(path(QStringLiteral("x.txt"))), QByteArray("\xFE\xFF\0a\0\r\0\n", 8));
    // Back in ANSI the same text is three bytes with no mark, so nothing of the forced mark may
    // remain.
    form.SetEncoding(seAnsi);
    QVERIFY(form.SaveText());
    QCOMPARE(TestSupport::readAll(path(QStringLiteral("x.txt"))), QByteArray("a\r\n"));
}

void tst_QueltoMDI::htmlWithoutMetaKeepsText()
{
    // FC cannot be followed by DF in valid UTF-8, so the file is ANSI although the window asks for
    // UTF-8 with a mark. The "e" is a separate literal, as it would otherwise be read as a further
    // digit of the hex escape.
    const QByteArray bytes("<p>Gr\xFC\xDF" "e</p>\n");
    const QString file = path(QStringLiteral("nometa.html"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetEncoding(seUTF8);
    form.SetUseBom(true);
    QVERIFY(form.LoadText(file));
    QCOMPARE(int(form.Encoding()), int(seAnsi));
    QVERIFY(!form.UseBom());
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("<p>Gr\u00FC\u00DFe</p>\n"));
    // Reading it again changes nothing either.
    QVERIFY(form.ReLoadText());
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(int(form.Encoding()), int(seAnsi));
    // With no meta in the file, none may be added: the saved bytes have to be the ones read.
    QVERIFY(form.SaveText());
    QCOMPARE(TestSupport::readAll(file), bytes);
}

void tst_QueltoMDI::headerEncoding_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<int>("encoding");
    QTest::newRow("utf-8") << QStringLiteral("utf-8") << int(seUTF8);
    QTest::newRow("utf-16 is little endian") << QStringLiteral("utf-16") << int(seUTF16LE);
    QTest::newRow("latin 1") << QStringLiteral("ISO-8859-1") << int(seAnsi);
    QTest::newRow("unknown is ansi") << QStringLiteral("koi8-r") << int(seAnsi);
}

void tst_QueltoMDI::headerEncoding()
{
    QFETCH(QString, charset);
    QFETCH(int, encoding);
    TMDIForm form(&m_main, ftHtml, nullptr);
    // The charset is looked up in the editor's text, so no file is needed. The short HTML5 form of
    // the meta is used here; rewriteIsUndoableAndMarksModified has the long form with http-equiv.
    form.TextBuffer()->SetText(QStringLiteral("<meta charset=\"") + charset + QStringLiteral("\">"));
    QCOMPARE(int(form.GetEncodingFromHeader()), encoding);
}

void tst_QueltoMDI::rewriteIsUndoableAndMarksModified()
{
    TMDIForm form(&m_main, ftHtml, nullptr);
    const QString text = QStringLiteral("<head>\r\n<meta content=\"text/html; charset=ISO-8859-1\" http-equiv=\"Content-Type\">\r\n</head><body>abc</body>");
    form.TextBuffer()->SetText(text);
    // Starting at the ">" of the body tag skips the "b" in its name, so the selection is the "bc"
    // of "abc". Replacing the 10 characters of ISO-8859-1 by the 5 of UTF-8 moves this text 5
    // places forward, and the selection has to move with it.
    form.TextBuffer()->Select(int(text.indexOf(u'b', text.indexOf(QStringLiteral("<body>")) + 5)), 2);
    form.ChangeEncoding(seUTF8);
    QCOMPARE(form.TextBuffer()->Text(), withCharset(text, QStringLiteral("UTF-8")));
    QCOMPARE(form.TextBuffer()->SelText(), QStringLiteral("bc"));
    QVERIFY(form.TextBuffer()->Modified());
    QCOMPARE(int(form.Encoding()), int(seUTF8));
    // The menu has to follow a change made in code. Tag 2033 is the entry checked for UTF-8, as
    // 2034 is for UTF-16 LE and 2036 for ANSI in popupItems.
    QVERIFY(form.ActionByTag(2033)->isChecked());
    // A single Undo must bring back the old charset, so the rewrite has to be one step in the undo
    // list.
    form.TextBuffer()->Undo();
    QCOMPARE(form.TextBuffer()->Text(), text);
}

void tst_QueltoMDI::templateKeepsOtherDollarLines()
{
    m_main.htmPath = m_dir->path() + u'/';
    const QByteArray tmpl("<script>\r\n$(function() {});\r\n</script>\r\n<?php $a = 1; ?>\r\n$2,3\r\n");
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("~template.html")), tmpl));
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetEncoding(seAnsi);
    form.InitNewText(QStringLiteral("*New3"), QString(), seAnsi);
    QCOMPARE(form.TextBuffer()->Text(),
             QStringLiteral("<script>\r\n$(function() {});\r\n</script>\r\n<?php $a = 1; ?>\r\n"));
    QCOMPARE(form.TextBuffer()->CaretXY(), (TBufferCoord{3, 2}));
    QCOMPARE(form.Status(), tsNew);
    QCOMPARE(form.TextName(), QStringLiteral("*New3"));
    QCOMPARE(form.Caption(), QStringLiteral("*New3"));
    QCOMPARE(form.TimeStamp(), qint64(0));
    QCOMPARE(form.TextPath(), m_dir->path() + u'/');
    QVERIFY(!form.TextBuffer()->Modified());
    // Filling in the template must not count as an edit; otherwise the first Undo would empty the
    // new document.
    QVERIFY(!form.TextBuffer()->CanUndo());
}

void tst_QueltoMDI::defaultHtmlFillsCharsetAndCaret()
{
    // No project: the program's default.html is used.
    const QString def = PrgPath + QStringLiteral("default.html");
    QVERIFY2(QFileInfo::exists(def), qPrintable(def + QStringLiteral(" is missing beside the program")));
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetEncoding(seUTF8);
    form.InitNewText(QStringLiteral("*New1"), QString(), seUTF8);
    const QString text = form.TextBuffer()->Text();
    QVERIFY2(text.contains(QStringLiteral("charset=UTF-8\"")), qPrintable(text));
    // A remaining "%s" would mean that the charset was not filled in, and a remaining "$" that the
    // caret line was left in the text.
    QVERIFY(!text.contains(QStringLiteral("%s"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(u'$'));
    // The position belongs to the default.html that comes with the program, so a change to that
    // template can require a change here.
    QCOMPARE(form.TextBuffer()->CaretXY(), (TBufferCoord{1, 8}));
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(form.TextBuffer()->EolStyle(), eolCrLf);
}

void tst_QueltoMDI::noTemplateInChosenFolderTellsUser()
{
    m_main.htmPath = m_dir->path() + u'/';
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    // This is the project's template, one level above the chosen folder. "sub" stays empty, so the
    // form has to fall back to this file and say so.
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("~template.html")), "<root/>\r\n$1,3\r\n"));
    TMDIForm form(&m_main, ftHtml, nullptr);
    TScriptedPrompts prompts;
    // Two dialogs follow one another: the folder question, answered through prompts, and then the
    // message that the project's template is used, answered by the queued mrOk.
    prompts.ExpectChooseFolder(path(QStringLiteral("sub")));
    m_answer->Queue(mrOk);
    form.InitNewText(QStringLiteral("*New2"), path(QStringLiteral("sub")), seAnsi);
    QCOMPARE(prompts.Last().Title, QStringLiteral("Select subdirectory of template for new document"));
    QCOMPARE(prompts.Last().Dir, path(QStringLiteral("sub")));
    QCOMPARE(prompts.Last().Home, m_main.htmPath);
    QCOMPARE(m_answer->Texts().size(), 1);
    QVERIFY(m_answer->Texts().constFirst().contains(QStringLiteral("Using project default template!")));
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("<root/>\r\n"));
    QCOMPARE(form.TextBuffer()->CaretXY(), (TBufferCoord{3, 1}));
    // Cancelled folder question: no template, the program's default.
    TMDIForm other(&m_main, ftHtml, nullptr);
    // An empty folder name plays the user cancelling. No mrOk is queued, because in this case no
    // message may follow.
    prompts.ExpectChooseFolder(QString());
    other.InitNewText(QStringLiteral("*New3"), path(QStringLiteral("sub")), seAnsi);
    QVERIFY(other.TextBuffer()->Text().contains(QStringLiteral("ISO-8859-1")));
    // The document still belongs to the folder it was created for, although the question about the
    // template's folder was cancelled.
    QCOMPARE(other.TextPath(), path(QStringLiteral("sub")) + u'/');
}

void tst_QueltoMDI::skeletons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    // The charset depends on the seUTF16LE that skeletons() passes to InitNewText; CSS names it
    // "UTF-16" without the byte order. The line column holds where the caret must be, with column
    // 1 expected throughout.
    QTest::newRow("css") << int(ftCss) << QStringLiteral("@charset \"UTF-16\";\r\n") << 2;
    QTest::newRow("php") << int(ftPhp) << QStringLiteral("<?php\r\n\r\n?>") << 2;
    QTest::newRow("vbs") << int(ftVbs) << QStringLiteral("' Visual Basic Script\r\n") << 2;
    QTest::newRow("perl") << int(ftPerl) << QStringLiteral("#!/bin/perl\r\nrequire \"cgi-lib.pl\";\r\n") << 2;
    QTest::newRow("js") << int(ftJs) << QString() << 1;
    QTest::newRow("text") << int(ftText) << QString() << 1;
}

void tst_QueltoMDI::skeletons()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, line);
    TMDIForm form(&m_main, TFileTypes(type), nullptr);
    form.InitNewText(QStringLiteral("*New1"), m_dir->path(), seUTF16LE);
    QCOMPARE(form.TextBuffer()->Text(), text);
    QCOMPARE(form.TextBuffer()->CaretXY(), (TBufferCoord{1, line}));
    QVERIFY(!form.TextBuffer()->Modified());
    QCOMPARE(form.Status(), tsNew);
}

void tst_QueltoMDI::saveTemplateKeepsModifiedFlag()
{
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetUseBom(false);
    form.TextBuffer()->SetText(QStringLiteral("<p>\u00E9</p>\r\n<b>"));
    form.TextBuffer()->SetCaretXY({3, 2});
    form.TextBuffer()->SetModified(true);
    const QString file = path(QStringLiteral("~template.html"));
    QVERIFY(form.SaveTemplate(file));
    // The text has no final line end, so one is written before the caret line to keep "$2,3" on a
    // line of its own. The "é" is the single byte E9, as the form was given no other encoding.
    QCOMPARE(TestSupport::readAll(file), QByteArray("<p>\xE9</p>\r\n<b>\r\n$2,3\r\n"));
    // Writing a template is not saving the document: the flag keeps its value, checked here for
    // true and below for false, and the caret line must not appear in the editor.
    QVERIFY(form.TextBuffer()->Modified());
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("<p>\u00E9</p>\r\n<b>"));
    form.TextBuffer()->SetModified(false);
    QVERIFY(form.SaveTemplate(file));
    QVERIFY(!form.TextBuffer()->Modified());
    // Read back as the template of a new document.
    m_main.htmPath = m_dir->path();
    TMDIForm again(&m_main, ftHtml, nullptr);
    again.InitNewText(QStringLiteral("*New9"), QString(), seAnsi);
    // The caret line is gone, but the line end that SaveTemplate put before it stays, so the new
    // document ends with one more CR LF than the original text.
    QCOMPARE(again.TextBuffer()->Text(), QStringLiteral("<p>\u00E9</p>\r\n<b>\r\n"));
    QCOMPARE(again.TextBuffer()->CaretXY(), (TBufferCoord{3, 2}));
}

void tst_QueltoMDI::autosaveNamesAndDeletion()
{
    TMDIForm fresh(&m_main, ftHtml, nullptr);
    TScriptedPrompts prompts;
    // An HTML document in a given folder asks for the template's folder; cancelling leaves the
    // default template.
    prompts.ExpectChooseFolder(QString());
    fresh.InitNewText(QStringLiteral("*New2"), m_dir->path(), seAnsi);
    // Having nothing to write counts as success, so the result alone does not tell whether a copy
    // exists; TsvName() does.
    QVERIFY(fresh.SaveTextToTemp());
    QVERIFY(fresh.TsvName().isEmpty()); // not modified: nothing written
    fresh.TextBuffer()->InsertText(0, QStringLiteral("x"));
    QVERIFY(fresh.SaveTextToTemp());
    // A new document has no file name, so the copy takes the title without its asterisk, which
    // keeps it out of the file name, and goes into the document's folder. For an existing file
    // ".tsv" is added to the full name, as with a.html.tsv below.
    QCOMPARE(fresh.TsvName(), path(QStringLiteral("New2.tsv")));
    QVERIFY(QFileInfo::exists(fresh.TsvName()));

    const QString file = path(QStringLiteral("a.html"));
    QVERIFY(TestSupport::writeAll(file, "<p>"));
    TMDIForm doc(&m_main, ftHtml, nullptr);
    QVERIFY(doc.LoadText(file));
    doc.TextBuffer()->InsertText(3, QStringLiteral("y"));
    QVERIFY(doc.SaveTextToTemp());
    QCOMPARE(doc.TsvName(), path(QStringLiteral("a.html.tsv")));
    QCOMPARE(TestSupport::readAll(doc.TsvName()), QByteArray("<p>y"));
    // A successful save makes the autosave copy obsolete, and the form deletes it.
    QVERIFY(doc.SaveText());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.html.tsv"))));

    // Closing without saving deletes the copy too.
    doc.TextBuffer()->InsertText(0, QStringLiteral("z"));
    QVERIFY(doc.SaveTextToTemp());
    m_answer->Queue(mrNo);
    QVERIFY(doc.close());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.html.tsv"))));
    // Only doc was closed, so there is exactly one entry. The "z" was refused with "no", and the
    // file keeps its last saved text.
    QCOMPARE(m_main.closed, QStringList{file});
    QCOMPARE(TestSupport::readAll(file), QByteArray("<p>y"));
}

// Closes and saved differ only for "no", which closes the window and leaves the old file. A failed
// save has to act like "cancel", or the user would lose the text.
void tst_QueltoMDI::closeQuery_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel keeps the window") << int(mrCancel) << false << false << false;
    QTest::newRow("no closes without saving") << int(mrNo) << false << true << false;
    QTest::newRow("yes saves and closes") << int(mrYes) << false << true << true;
    QTest::newRow("yes with a failed save keeps the window") << int(mrYes) << true << false << false;
}

void tst_QueltoMDI::closeQuery()
{
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const QString file = path(QStringLiteral("doc.html"));
    QVERIFY(TestSupport::writeAll(file, "old"));
    // On the heap, because WA_DeleteOnClose makes Qt delete the form after an accepted close. The
    // QPointer turns null at that moment and shows whether it happened.
    auto *form = new TMDIForm(&m_main, ftHtml, nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TMDIForm> guard(form);
    QVERIFY(form->LoadText(file));
    form->TextBuffer()->SetText(QStringLiteral("new"));
    form->TextBuffer()->SetModified(true);
    // Writes the autosave copy first, so the test can see that closing deletes it and that a
    // window kept open also keeps it.
    QVERIFY(form->SaveTextToTemp());
    const QString tsv = form->TsvName();
    if (saveFails) {
        // Saving onto a folder fails whatever the rights (tests run as root).
        const QString folder = path(QStringLiteral("folder.html"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.html")));
        form->SetTextName(folder);
    }
    m_answer->Queue(answer);
    const bool closed = form->close();
    QCOMPARE(closed, closes);
    // The question names the file that was loaded, even in the row where SetTextName has since
    // pointed the form to the folder.
    QCOMPARE(m_answer->Texts(), QStringList{QStringLiteral("Save doc.html?").replace(QStringLiteral("doc.html"), file)});
    QCOMPARE(TestSupport::readAll(file), saved ? QByteArray("new") : QByteArray("old"));
    if (closes) {
        // The deletion is only scheduled by close() and takes place in the event loop, so the
        // check waits for it instead of looking once.
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!QFileInfo::exists(tsv));
    } else {
        QVERIFY(!guard.isNull());
        QVERIFY(form->TextBuffer()->Modified());
        QVERIFY(QFileInfo::exists(tsv));
        if (saveFails)
            QVERIFY2(m_main.lastError.startsWith(QStringLiteral("Error writing to \"")), qPrintable(m_main.lastError));
        // Without changes the form closes with no question. This matters because no second answer
        // is queued, and the form would otherwise stay alive after the test.
        form->TextBuffer()->SetModified(false);
        QVERIFY(form->close());
    }
}

void tst_QueltoMDI::readOnlyFile()
{
    const QString file = path(QStringLiteral("ro.html"));
    QVERIFY(TestSupport::writeAll(file, "<p>"));
    // The status has to follow the permission bits: for root, a trial write to this file would
    // succeed and tsReadOnly would not be found.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    TMDIForm form(&m_main, ftHtml, nullptr);
    QVERIFY(form.LoadText(file));
    QCOMPARE(form.Status(), tsReadOnly);
    QCOMPARE(form.Caption(), u'*' + file);
}

void tst_QueltoMDI::loadErrorShowsMessage()
{
    TMDIForm form(&m_main, ftCss, nullptr);
    form.SetEncoding(seUTF16BE);
    m_answer->Queue(mrOk);
    QVERIFY(!form.LoadText(path(QStringLiteral("missing.css"))));
    QCOMPARE(m_answer->Texts().size(), 1);
    QVERIFY(m_answer->Texts().constFirst().startsWith(QStringLiteral("Error: ")));
    QVERIFY(m_answer->Texts().constFirst().endsWith(QStringLiteral("Loading of ") + path(QStringLiteral("missing.css")) + QStringLiteral(" canceled!")));
    // A failed load leaves the form as it was, with the encoding set before and the status of a
    // new document.
    QCOMPARE(int(form.Encoding()), int(seUTF16BE));
    QCOMPARE(form.Status(), tsNew);
}

void tst_QueltoMDI::reloadWhenChangedOutside()
{
    const QString file = path(QStringLiteral("r.css"));
    QVERIFY(TestSupport::writeAll(file, "a {}"));
    TMDIForm form(&m_main, ftCss, nullptr);
    QVERIFY(form.LoadText(file));
    form.SetWinIndex(0);
    form.UpdateText(); // unchanged: no question
    QVERIFY(TestSupport::writeAll(file, "b {}"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Puts the time a minute ahead, since two writes in quick succession can get the same time
        // stamp on a coarse file system and the change would go unseen. setFileTime works only on
        // an open file, which is why the file is opened first.
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    }
    // "No" keeps the old text and does not renew the time stamp, so the next UpdateText asks
    // again. Only "yes" reloads the file and ends the questions.
    m_answer->Queue(mrNo);
    form.UpdateText();
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("a {}"));
    m_answer->Queue(mrYes);
    form.UpdateText();
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("b {}"));
    QCOMPARE(m_answer->Texts().size(), 2);
    QVERIFY(m_answer->Texts().constFirst().contains(QStringLiteral("was changed by another application!")));
    form.UpdateText(); // time stamp renewed: no further question
    QCOMPARE(m_answer->Texts().size(), 2);
}

void tst_QueltoMDI::highlightedDocumentByAttribute()
{
    const QString file = path(QStringLiteral("h.html"));
    // The checked columns of this line are 2 for the tag name, 4 for the attribute name, 11 for
    // its value, 15 for text, 19 for the ampersand and 26 for the comment. Any change to the text
    // shifts the numbers below.
    QVERIFY(TestSupport::writeAll(file, "<p class=\"x\">Gr\xFC\xDF &amp; <!-- c --></p>\r\n"));
    TMDIForm form(&m_main, ftHtml, nullptr);
    TSynCustomHighlighter hl(hkHtml);
    form.SetProperties(&hl, DefaultSynEditProperties(ftHtml), TSynGutterProperties());
    QVERIFY(form.LoadText(file));
    TSynEdit *ed = form.TextBuffer();
    QCOMPARE(ed->AttributeNameAt({2, 1}), QStringLiteral("ReservedWord"));
    QCOMPARE(ed->AttributeNameAt({4, 1}), QStringLiteral("Identifier"));
    QCOMPARE(ed->AttributeNameAt({11, 1}), QStringLiteral("Value"));
    QCOMPARE(ed->AttributeNameAt({15, 1}), QStringLiteral("Text"));
    QCOMPARE(ed->AttributeNameAt({19, 1}), QStringLiteral("EscapeAmpersand"));
    QCOMPARE(ed->AttributeNameAt({26, 1}), QStringLiteral("Comment"));
    TSynEditProperties off = DefaultSynEditProperties(ftHtml);
    // With highlighting off the same highlighter is passed, yet no attribute may be reported.
    off.Highlight = false;
    form.SetProperties(&hl, off, TSynGutterProperties());
    QVERIFY(ed->AttributeNameAt({2, 1}).isEmpty());
}

void tst_QueltoMDI::keysOfTheDocument()
{
    TMDIForm form(&m_main, ftHtml, nullptr);
    TSynEditKeyStrokes ks;
    // The default keys are built from this form's own actions, since some keys belong to an action
    // and not to an editor command.
    KeyLayout::SetDefaultKeyStrokes(ks, {}, form.ActionList());
    form.SetKeyStrokes(ks);
    form.TextBuffer()->SetText(QStringLiteral("abc def"));
    form.TextBuffer()->Select(4, 3);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget *w = form.TextBuffer()->EditorWidget();
    QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("abc DEF"));
    // The command replaces the selected text; the selection must still cover the result, so that a
    // further command works on the same word.
    QCOMPARE(form.TextBuffer()->SelText(), QStringLiteral("DEF"));
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(m_main.next, QList<int>{form.DocId()});
    // F6 belongs to "Find next misspelling", the later action: no document switch.
    QTest::keyClick(w, Qt::Key_F6);
    QVERIFY(m_main.previous.isEmpty());
    QTest::keyClick(w, Qt::Key_F7); // the Previous action owns F7
    QCOMPARE(m_main.previous, QList<int>{form.DocId()});
    // Undo through the action key Alt+Backspace.
    QTest::keyClick(w, Qt::Key_Backspace, Qt::AltModifier);
    // Takes back the change to capitals, the last edit made in this test.
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("abc def"));
}

void tst_QueltoMDI::popupItems()
{
    TMDIForm form(&m_main, ftHtml, nullptr);
    const QString file = path(QStringLiteral("p.html"));
    QVERIFY(TestSupport::writeAll(file, "<meta charset=\"ISO-8859-1\">"));
    QVERIFY(form.LoadText(file));
    QMenu *enc = form.EditorPopup()->findChild<QMenu *>(QStringLiteral("mnuEncoding"));
    QVERIFY(enc);
    QCOMPARE(enc->actions().size(), 4);
    QVERIFY(form.ActionByTag(2036)->isChecked());
    // Choosing an encoding from the menu does what ChangeEncoding does: the encoding changes and
    // the meta charset is rewritten. "UTF-16" carries no byte order, and headerEncoding reads it
    // back as little endian.
    form.ActionByTag(2034)->trigger();
    QCOMPARE(int(form.Encoding()), int(seUTF16LE));
    QCOMPARE(form.TextBuffer()->Text(), QStringLiteral("<meta charset=\"UTF-16\">"));
    QVERIFY(form.ActionByTag(2034)->isChecked());
    form.SetTextPath(m_dir->path() + u'/');
    form.findChild<QAction *>(QStringLiteral("actSelectPath"))->trigger();
    QCOMPARE(m_main.shownFolder, m_dir->path() + u'/');
    form.DynamicToolbarsBox()->click();
    QVERIFY(m_main.dynTB);
    // The document's keys come from its key strokes, as keysOfTheDocument shows. A shortcut on the
    // QAction itself would be a second way for the same key to take effect.
    for (const QAction *a : form.ActionList())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
}

void tst_QueltoMDI::applyOptionsToOneType()
{
    TMDIForm html(&m_main, ftHtml, nullptr);
    TMDIForm css(&m_main, ftCss, nullptr);
    TSynEditProperties props = DefaultSynEditProperties(ftHtml);
    // The values must differ from the defaults for the check to mean anything: 7 against the tab
    // width of 2 that the CSS window keeps.
    props.TabWidth = 7;
    props.Font = QFont(QStringLiteral("Monospace"), 15);
    TSynGutterProperties gutter;
    gutter.Visible = false;
    const auto hl = CreateHighlighter(ftHtml);
    // Both windows are passed, but only those of the given type may change; the CSS window keeps
    // its tab width and its gutter.
    ApplyFileTypeOptions({&html, &css}, ftHtml, hl.get(), props, gutter);
    QCOMPARE(html.TextBuffer()->TabWidth(), 7);
    QCOMPARE(html.TextBuffer()->EditorFont().pointSize(), 15);
    QVERIFY(!html.TextBuffer()->GutterVisible());
    QCOMPARE(css.TextBuffer()->TabWidth(), 2);
    QVERIFY(css.TextBuffer()->GutterVisible());
}

void tst_QueltoMDI::textName()
{
    // The project folder is written with a capital W and the document's path without, so the
    // comparison has to ignore case for the name to be shortened. A path outside the project is
    // returned in full. No file is touched here.
    m_main.htmPath = QStringLiteral("/srv/Web/");
    TMDIForm form(&m_main, ftHtml, nullptr);
    form.SetTextName(QStringLiteral("/srv/web/site/index.html"));
    QCOMPARE(form.GetTextName(), QStringLiteral("site/index.html"));
    form.SetTextName(QStringLiteral("/other/index.html"));
    QCOMPARE(form.GetTextName(), QStringLiteral("/other/index.html"));
}

void tst_QueltoMDI::failedSaveKeepsDocumentModified_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size");
    // With 0 bytes the very first write fails. With 8,192 bytes a file of 12,000 breaks off 3,808
    // bytes short, and the 3,145,728 bytes of the last row exceed the limit many times over.
    QTest::newRow("0 bytes left, 12,000 bytes") << qint64(0) << 12000;
    QTest::newRow("8 KiB left, 12,000 bytes") << qint64(8192) << 12000;
    QTest::newRow("8 KiB left, 3 MB") << qint64(8192) << (3 << 20);
}

// A full disk: the save fails with the system's reason, the document stays modified
// and the old file keeps its bytes.
void tst_QueltoMDI::failedSaveKeepsDocumentModified()
{
    QFETCH(qint64, limit);
    QFETCH(int, size);
    const QString file = path(QStringLiteral("page.html"));
    // The old content has a length that no row uses for the new one, so a partly replaced file
    // would be noticed.
    const QByteArray old = WriteFaults::Pattern(5000);
    QVERIFY(TestSupport::writeAll(file, old));
    TMDIForm form(&m_main, ftText, nullptr);
    QVERIFY(form.LoadText(file));
    // Latin-1 turns each byte into one character, which keeps the length of the pattern.
    form.TextBuffer()->SetText(QString::fromLatin1(WriteFaults::Pattern(size, 'n')));
    form.TextBuffer()->SetModified(true);
    QString err;
    // Starts as true, so the check below passes only if SaveText really returned false.
    bool saved = true;
    {
        // The block ends the life of the limit right after the save, so that reading the files
        // back and writing the test's own output are not done under it.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = form.SaveText(&err);
    }
    QVERIFY(!saved);
    QVERIFY2(err.startsWith(QStringLiteral("Error writing to \"%1\"").arg(file)), qPrintable(err));
    QVERIFY2(err.endsWith(WriteFaults::TooLargeText()), qPrintable(err));
    QVERIFY(form.TextBuffer()->Modified());
    QCOMPARE(TestSupport::readAll(file), old);
    // Hidden files are listed too: a failed save may not leave a temporary file beside the
    // document.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("page.html")}));
}

void tst_QueltoMDI::editorPopupItems_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("items"); // shown items in order, "-" a separator, "!" before a disabled one
    // The ampersands mark the access keys and are part of the item texts. Edit tag and Image map
    // are expected disabled for all three types, as the text is just "word".
    const QString common = QStringLiteral(
        "!Edit &tag|!&Image map|File &size|&Color|&Select word|&Decode text|-|Insert &code|S&ymbols ..|-|"
        "&Uppercase|&Lowercase|&HTML entity to character|Change &encoding|-|Set &bookmark|&Goto|-|"
        "Select file &path");
    QTest::newRow("HTML document") << int(ftHtml) << common;
    QTest::newRow("text document") << int(ftText) << common;
    QTest::newRow("CSS document") << int(ftCss) << common;
}

// The popup holds its items in their order below the spelling group (its own tests show that).
void tst_QueltoMDI::editorPopupItems()
{
    QFETCH(int, type);
    QFETCH(QString, items);
    TMDIForm form(&m_main, TFileTypes(type), nullptr);
    form.TextBuffer()->SetText(QStringLiteral("word"));
    QMenu *popup = form.EditorPopup();
    // The menu is not opened, as it would wait for the user. The signal alone lets the form bring
    // the items up to date, so it has to come before they are read.
    emit popup->aboutToShow();
    QStringList shown;
    const QList<QAction *> all = popup->actions();
    const QAction *editTag = form.findChild<QAction *>(QStringLiteral("actEditTag"));
    // Starts at the Edit tag item and so skips the spelling group above it.
    for (QAction *a : all.mid(all.indexOf(editTag))) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            // Hidden items can leave separators next to each other or at the start. These are
            // joined or dropped, so the list shows what a user would see.
            if (!shown.isEmpty() && shown.last() != QLatin1String("-"))
                shown << QStringLiteral("-");
            continue;
        }
        // Cuts the text at the first tab, behind which a menu item shows its key; a changed key
        // assignment does not affect this test.
        shown << (a->isEnabled() ? QString() : QStringLiteral("!")) + a->text().section(u'\t', 0, 0);
    }
    QCOMPARE(shown.join(u'|'), items);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Has to come before the tests, because defaultHtmlFillsCharsetAndCaret builds the template's
    // name from PrgPath. The build supplies QUELTO_BIN_DIR as a string literal, which the compiler
    // joins with "/Quelto".
    InitProgramPaths(QStringLiteral(QUELTO_BIN_DIR "/Quelto"));
    tst_QueltoMDI t;
    // qExec returns the number of failed tests, so the exit code is 0 only when all of them
    // passed.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_QueltoMDI.moc"
