/*
 * Checks how a document picks its encoding, byte order mark and line ends, and how it loads, saves
 * and watches its file. Each document is built on a TByteStore, a plain byte buffer that receives
 * the loaded text as UTF-8 through BeginText, AppendText and EndText and offers it back through
 * TextUtf8. The tests compare both sides, the form the document reports and the bytes and counters
 * in the store, with the file on disk. Those that need files work in a temporary folder that is
 * replaced before each test row.
 */
#include "platform/SynDocument.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The text as bytes, the way the editor's buffer holds it.
class TByteStore : public TSynTextStore
{
public:
    // Hands out a view and not a copy, so it is valid only until text is next changed.
    QByteArrayView TextUtf8() const override { return text; }
    bool HoldsNothing() const override { return text.isEmpty(); }
    void BeginText(qsizetype) override
    {
        text.clear();
        // failedLoadKeepsTheDocument compares this counter before and after a failed load. Equal
        // text alone would not show that the store was left untouched.
        ++begun;
    }
    void AppendText(QByteArrayView utf8) override { text.append(utf8); }
    void EndText() override { ++ended; }
    // Giving up a begun text leaves the store empty and counts as its end, as EndText does, so
    // either way out raises the same counter.
    void DropText() override
    {
        text.clear();
        ++ended;
    }
    void LineEndsChanged(TSynEolStyle style) override { lineEnds = style; }

    QByteArray text;
    int begun = 0;
    int ended = 0;
    TSynEolStyle lineEnds = eolCrLf;
};

} // namespace

class tst_SynDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void fileSaveForm_data();
    void fileSaveForm();
    void loadedFileSavesItsOwnBytes_data();
    void loadedFileSavesItsOwnBytes();
    void declarationAskedForAsciiOnly();
    void failedLoadKeepsTheDocument();
    void failedSaveKeepsTheFileAndItsState_data();
    void failedSaveKeepsTheFileAndItsState();
    void changedOnDisk();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// Qt Test calls init() before each test function and each data row. Replacing the pointer deletes
// the former QTemporaryDir, and with it the files of the row before.
void tst_SynDocument::init() { m_dir = std::make_unique<QTemporaryDir>(); }

// The first five columns are input, the last two the expected form. Rows with ascii false keep
// what was read, whatever is declared or preferred. Rows with ascii true take the declaration
// first, then the preferred encoding, and pass over UTF-16 in both places.
void tst_SynDocument::fileSaveForm_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("readBom");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<int>("declared"); // -1: none
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::newRow("utf-8 with mark, ansi preferred") << int(seUTF8) << true << false << -1 << int(seAnsi) << int(seUTF8) << true;
    QTest::newRow("utf-8 without mark, declared ansi") << int(seUTF8) << false << false << int(seAnsi) << int(seAnsi) << int(seUTF8) << false;
    QTest::newRow("ansi, utf-8 preferred") << int(seAnsi) << false << false << int(seUTF8) << int(seUTF8) << int(seAnsi) << false;
    QTest::newRow("utf-16 be, utf-16 le preferred") << int(seUTF16BE) << true << false << -1 << int(seUTF16LE) << int(seUTF16BE) << true;
    QTest::newRow("ascii declaring utf-8") << int(seAnsi) << false << true << int(seUTF8) << int(seAnsi) << int(seUTF8) << false;
    QTest::newRow("ascii declaring ansi, utf-8 preferred") << int(seAnsi) << false << true << int(seAnsi) << int(seUTF8) << int(seAnsi) << false;
    QTest::newRow("ascii without declaration: the preferred") << int(seAnsi) << false << true << -1 << int(seUTF8) << int(seUTF8) << false;
    QTest::newRow("ascii declaring utf-16: the bytes say otherwise") << int(seAnsi) << false << true << int(seUTF16LE) << int(seAnsi) << int(seAnsi) << false;
    // ASCII bytes say the same in ANSI and UTF-8, but UTF-16 would turn each of them into two. A
    // preferred UTF-16 therefore gives way to ANSI, which writes the file back unchanged.
    QTest::newRow("ascii, utf-16 preferred: ansi keeps the bytes") << int(seAnsi) << false << true << -1 << int(seUTF16BE) << int(seAnsi) << false;
}

void tst_SynDocument::fileSaveForm()
{
    QFETCH(int, read);
    QFETCH(bool, readBom);
    QFETCH(bool, ascii);
    QFETCH(int, declared);
    QFETCH(int, preferred);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    const SynUnicode::TDetected detected{TSynEncoding(read), readBom, ascii};
    const std::optional<TSynEncoding> decl = declared < 0 ? std::nullopt : std::optional(TSynEncoding(declared));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(TSynDocument::FileSaveForm(detected, decl, TSynEncoding(preferred)),
             (TSynSaveForm{TSynEncoding(encoding), bom}));
}

void tst_SynDocument::loadedFileSavesItsOwnBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("preferred"); // the document's encoding before, the project's
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<int>("lineEnds");
    QTest::addColumn<QByteArray>("text"); // in the store
    // The literal is split after the mark because a hex escape takes as many hex digits as follow,
    // and c, a and f are hex digits.
    QTest::newRow("utf-8 with mark, CR LF") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\nx") << int(seAnsi)
                                            << int(seUTF8) << true << int(eolCrLf) << QByteArray("caf\xC3\xA9\r\nx");
    // The first line end decides the style: the LF after "a" wins over the CR LF behind it. Both
    // stay in the store as they were.
    QTest::newRow("utf-8 without mark, LF") << QByteArray("a\n\xC2\xA9\r\n") << int(seAnsi) << int(seUTF8) << false
                                            << int(eolLf) << QByteArray("a\n\xC2\xA9\r\n");
    // 0xE9 would open a three-byte UTF-8 sequence, but a CR follows, so the file is ANSI in spite
    // of the preferred UTF-8. The store receives the letter as C3 A9.
    QTest::newRow("ansi, CR") << QByteArray("caf\xE9\rx\r\n") << int(seUTF8) << int(seAnsi) << false << int(eolCr)
                              << QByteArray("caf\xC3\xA9\rx\r\n");
    // The length is given because the bytes contain NULs, at which the constructor would otherwise
    // stop.
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE" "a\0\n\0", 6) << int(seAnsi) << int(seUTF16LE) << true
                               << int(eolLf) << QByteArray("a\n");
    QTest::newRow("ascii, one line: the preferred, CR LF for new lines") << QByteArray("plain") << int(seUTF8)
                                                                         << int(seUTF8) << false << int(eolCrLf)
                                                                         << QByteArray("plain");
    QTest::newRow("a second mark behind the first stays text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << int(seAnsi) << int(seUTF8) << true << int(eolCrLf)
        << QByteArray("\xEF\xBB\xBFx");
}

void tst_SynDocument::loadedFileSavesItsOwnBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, preferred);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(int, lineEnds);
    QFETCH(QByteArray, text);
    const QString file = path(QStringLiteral("f.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    TByteStore store;
    TSynDocument doc(store);
    doc.SetEncoding(TSynEncoding(preferred));
    // Set beforehand so that the rows expecting no mark show that Load replaces the earlier
    // choice.
    doc.SetUseBom(true);
    QString err;
    QVERIFY2(doc.Load(file, err), qPrintable(err));
    QCOMPARE(store.text, text);
    QCOMPARE(int(doc.Encoding()), encoding);
    QCOMPARE(doc.UseBom(), bom);
    QCOMPARE(int(doc.EolStyle()), lineEnds);
    QCOMPARE(int(store.lineEnds), lineEnds);
    QCOMPARE(doc.FileName(), file);
    QVERIFY(doc.OwnsFile());
    QVERIFY(!doc.ChangedOnDisk());
    // With the loaded file gone, the bytes read back below can only come from Save.
    QVERIFY(QFile::remove(file));
    QVERIFY2(doc.Save(err), qPrintable(err));
    QCOMPARE(TestSupport::readAll(file), bytes);
    QVERIFY(!doc.ChangedOnDisk());
}

void tst_SynDocument::declarationAskedForAsciiOnly()
{
    TByteStore store;
    TSynDocument doc(store);
    int asked = 0;
    // Counts its calls, so the test sees whether the document asked at all and not just which
    // encoding came out.
    const TSynDocument::TDeclared declared = [&] {
        ++asked;
        return std::optional(seUTF8);
    };
    QString err;
    // The lone 0xE9 at the end is no valid UTF-8, so the bytes settle on ANSI and the UTF-8 answer
    // must not be asked for.
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("ansi.html")), "caf\xE9"));
    QVERIFY(doc.Load(path(QStringLiteral("ansi.html")), err, declared));
    QCOMPARE(asked, 0);
    QCOMPARE(doc.Encoding(), seAnsi);
    QVERIFY(TestSupport::writeAll(path(QStringLiteral("ascii.html")), "<meta charset=\"utf-8\">"));
    QVERIFY(doc.Load(path(QStringLiteral("ascii.html")), err, declared));
    QCOMPARE(asked, 1);
    QCOMPARE(doc.Encoding(), seUTF8);
    QVERIFY(!doc.UseBom());
}

void tst_SynDocument::failedLoadKeepsTheDocument()
{
    TByteStore store;
    TSynDocument doc(store);
    const QString file = path(QStringLiteral("a.txt"));
    QVERIFY(TestSupport::writeAll(file, "\xEF\xBB\xBF" "a\n"));
    QString err;
    QVERIFY(doc.Load(file, err));
    const int begun = store.begun;
    // Two ways to fail: a path that does not exist, and a folder in place of a file.
    for (const QString &bad : {path(QStringLiteral("missing.txt")), m_dir->path()}) {
        err.clear();
        QVERIFY(!doc.Load(bad, err));
        QVERIFY(!err.isEmpty());
        QCOMPARE(store.text, QByteArray("a\n"));
        QCOMPARE(store.begun, begun);
        QCOMPARE(doc.FileName(), file);
        QCOMPARE(doc.Encoding(), seUTF8);
        QVERIFY(doc.UseBom());
        QCOMPARE(doc.EolStyle(), eolLf);
    }
}

void tst_SynDocument::failedSaveKeepsTheFileAndItsState_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("utf-8, no byte left") << int(seUTF8) << qint64(0);
    QTest::newRow("ansi, 100 bytes left") << int(seAnsi) << qint64(100);
    QTest::newRow("utf-16 le, 100 bytes left") << int(seUTF16LE) << qint64(100);
}

void tst_SynDocument::failedSaveKeepsTheFileAndItsState()
{
    QFETCH(int, encoding);
    QFETCH(qint64, limit);
    const QString file = path(QStringLiteral("page.html"));
    const QByteArray old = WriteFaults::Pattern(300);
    QVERIFY(TestSupport::writeAll(file, old));
    TByteStore store;
    TSynDocument doc(store);
    QString err;
    QVERIFY(doc.Load(file, err));
    // The new text goes straight into the store. Its 4000 bytes exceed both limits, so the save
    // has to fail in each row, with nothing or only a part written.
    store.text = WriteFaults::Pattern(4000, 'n');
    doc.SetEncoding(TSynEncoding(encoding));
    bool saved = true;
    {
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = doc.Save(err);
    }
    QVERIFY(!saved);
    QCOMPARE(err, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(file), old);
    QVERIFY(!doc.ChangedOnDisk());
    // Hidden files are listed too, so a partly written helper file left in the folder would fail
    // the test.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.html")});
}

void tst_SynDocument::changedOnDisk()
{
    TByteStore store;
    TSynDocument doc(store);
    const QString file = path(QStringLiteral("b.txt"));
    QVERIFY(TestSupport::writeAll(file, "one"));
    QString err;
    QVERIFY(doc.Load(file, err));
    QVERIFY(!doc.ChangedOnDisk());
    // Four bytes replace three, so the change shows in the size even if both writes carry the same
    // time stamp.
    QVERIFY(TestSupport::writeAll(file, "two!"));
    QVERIFY(doc.ChangedOnDisk());
    doc.TakeDiskState();
    QVERIFY(!doc.ChangedOnDisk());
    QVERIFY(QFile::remove(file));
    // A removed file counts as changed as well, although the state was taken just before.
    QVERIFY(doc.ChangedOnDisk());
    // A document that never had its file: not there before, not there now.
    doc.ForgetFile();
    QVERIFY(!doc.OwnsFile());
    QVERIFY(!doc.ChangedOnDisk());
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_SynDocument)
#include "tst_SynDocument.moc"
