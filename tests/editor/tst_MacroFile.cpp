/*
 * Checks the text format of macro files in both directions. One test loads raw bytes from disk,
 * compares the macros and saves them again, which shows that differing encodings and line ends all
 * come out as UTF-8 with mark and CR LF. Others compare Format and Parse in memory, convert line
 * breaks, load a missing file and make a save fail. A line beginning with # starts a macro, and a
 * text line that itself begins with # is written with one more.
 */
#include "editor/MacroFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(QList<TMacro>)

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

QByteArray utf16le(const QString &s)
{
    QByteArray out("\xFF\xFE");
    for (QChar c : s) {
        // Low byte first: Ω is U+03A9 and goes out as A9 03.
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QByteArray utf16be(const QString &s)
{
    QByteArray out("\xFE\xFF");
    for (QChar c : s) {
        // High byte first: the same Ω goes out as 03 A9.
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xFF);
    }
    return out;
}
} // namespace

// The text macro file: what is read from which bytes, and what is written again.
class TestMacroFile : public QObject
{
    Q_OBJECT
private slots:
    void readAndWrite_data();
    void readAndWrite();
    void writtenFileReadsBack_data();
    void writtenFileReadsBack();
    void lineBreaks_data();
    void lineBreaks();
    void missingFileIsEmptyList();
    void saveFailureKeepsOldFile();
};

void TestMacroFile::readAndWrite_data()
{
    // file bytes -> macros read -> bytes written from them
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<TMacro>>("macros");
    QTest::addColumn<QByteArray>("written");
    const QByteArray abc = kBom + "#A\r\nx\r\n\r\ny\r\n";
    QTest::newRow("empty line inside text, macro without text dropped")
        << kBom + "#A\r\nx\r\n\r\ny\r\n#B\r\n" << QList<TMacro>{{"A", "x\r\n\r\ny"}} << abc;
    QTest::newRow("no # line gives empty list") << kBom + "x\r\ny\r\n" << QList<TMacro>{} << kBom;
    QTest::newRow("text before the first # line dropped")
        << QByteArray("lost\r\n#A\r\nkept\r\n") << QList<TMacro>{{"A", "kept"}} << kBom + "#A\r\nkept\r\n";
    QTest::newRow("empty description dropped")
        << QByteArray("#   \r\nx\r\n#B\r\ny\r\n") << QList<TMacro>{{"B", "y"}} << kBom + "#B\r\ny\r\n";
    QTest::newRow("description trimmed, leading empty lines dropped")
        << QByteArray("#  Head  \r\n\r\n\r\n<h1>\r\n") << QList<TMacro>{{"Head", "<h1>"}}
        << kBom + "#Head\r\n<h1>\r\n";
    QTest::newRow("last line without line end") << QByteArray("#A\r\nx") << QList<TMacro>{{"A", "x"}}
                                                << kBom + "#A\r\nx\r\n";
    // The text is the lines joined by CR LF without the last line end: the lines "x" and "" give
    // "x\r\n". Saving adds that one line end again, so the bytes match the file.
    QTest::newRow("text ending with a line break keeps it")
        << kBom + "#A\r\nx\r\n\r\n" << QList<TMacro>{{"A", "x\r\n"}} << kBom + "#A\r\nx\r\n\r\n";
    // The lone # ends the CSS text and starts a macro without description. That one is dropped, so
    // its line is missing from the written bytes.
    QTest::newRow("doubled # is a text line with one #")
        << kBom + "#CSS\r\n##main { color: red }\r\n#\r\n"
        << QList<TMacro>{{"CSS", "#main { color: red }"}} << kBom + "#CSS\r\n##main { color: red }\r\n";
    QTest::newRow("# line alone starts a macro without description")
        << QByteArray("#\r\nx\r\n") << QList<TMacro>{} << kBom;
    // The blank after the first # carries meaning: "##id" would be a text line "#id" and not the
    // start of a macro.
    QTest::newRow("description beginning with # after a blank")
        << kBom + "# #id\r\nx\r\n" << QList<TMacro>{{"#id", "x"}} << kBom + "# #id\r\nx\r\n";
    QTest::newRow("LF file") << QByteArray("#A\nx\ny\n#B\nz\n") << QList<TMacro>{{"A", "x\r\ny"}, {"B", "z"}}
                             << kBom + "#A\r\nx\r\ny\r\n#B\r\nz\r\n";
    QTest::newRow("CR file") << QByteArray("#A\rx\ry\r") << QList<TMacro>{{"A", "x\r\ny"}}
                             << kBom + "#A\r\nx\r\ny\r\n";
    // The e of Grüße is written as \x65 because a plain e after \xDF would be read as a further
    // hex digit of that escape.
    QTest::newRow("Windows-1252 without mark")
        << QByteArray("#Gr\xFC\xDF\x65\r\n\x80 \x93quoted\x94\r\n")
        << QList<TMacro>{{QString::fromUtf8("Grüße"), QString::fromUtf8("€ “quoted”")}}
        << kBom + QString::fromUtf8("#Grüße\r\n€ “quoted”\r\n").toUtf8();
    QTest::newRow("UTF-8 with mark")
        << kBom + QString::fromUtf8("#Ω\r\n→ ő\r\n").toUtf8()
        << QList<TMacro>{{QString::fromUtf8("Ω"), QString::fromUtf8("→ ő")}}
        << kBom + QString::fromUtf8("#Ω\r\n→ ő\r\n").toUtf8();
    QTest::newRow("UTF-16 LE") << utf16le(QString::fromUtf8("#Ω\r\nx ő\r\n"))
                               << QList<TMacro>{{QString::fromUtf8("Ω"), QString::fromUtf8("x ő")}}
                               << kBom + QString::fromUtf8("#Ω\r\nx ő\r\n").toUtf8();
    QTest::newRow("UTF-16 BE") << utf16be(QString::fromUtf8("#A\ny ő\n"))
                               << QList<TMacro>{{"A", QString::fromUtf8("y ő")}}
                               << kBom + QString::fromUtf8("#A\r\ny ő\r\n").toUtf8();
}

void TestMacroFile::readAndWrite()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<TMacro>, macros);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("q.mac"));
    QVERIFY(TestSupport::writeAll(name, file));
    QList<TMacro> read;
    QString error;
    // The list read here is saved over the same file below, so the written bytes depend on what
    // Load returned and not on the expected macros.
    QVERIFY2(MacroFile::Load(name, read, &error), qPrintable(error));
    QCOMPARE(read, macros);
    const auto saved = MacroFile::Save(name, read);
    QVERIFY2(saved, qPrintable(saved.Message()));
    QCOMPARE(TestSupport::readAll(name), written);
}

void TestMacroFile::writtenFileReadsBack_data()
{
    QTest::addColumn<QList<TMacro>>("macros");
    QTest::addColumn<QByteArray>("written");
    // The last Perl line is a bare #. Written unchanged it would start a new macro on reading, so
    // it goes out as ##.
    QTest::newRow("CSS id and Perl comment lines")
        << QList<TMacro>{{"css", "#nav a {\r\n  color: red;\r\n}"}, {"perl", "# comment\r\nprint 1;\r\n#"}}
        << kBom + "#css\r\n##nav a {\r\n  color: red;\r\n}\r\n#perl\r\n## comment\r\nprint 1;\r\n##\r\n";
    QTest::newRow("text with ## stays") << QList<TMacro>{{"x", "##twice"}} << kBom + "#x\r\n###twice\r\n";
    QTest::newRow("descriptions beginning with #")
        << QList<TMacro>{{"#id", "a"}, {"##", "b"}} << kBom + "# #id\r\na\r\n# ##\r\nb\r\n";
    // The text already ends in two line breaks and the writer adds its own, so three line ends
    // follow the a. Parse takes away just one.
    QTest::newRow("trailing empty lines") << QList<TMacro>{{"t", "a\r\n\r\n"}} << kBom + "#t\r\na\r\n\r\n\r\n";
    QTest::newRow("names with % | , and blanks")
        << QList<TMacro>{{"50% | a, b", "<p>%s|,</p>"}} << kBom + "#50% | a, b\r\n<p>%s|,</p>\r\n";
}

void TestMacroFile::writtenFileReadsBack()
{
    QFETCH(QList<TMacro>, macros);
    QFETCH(QByteArray, written);
    const QByteArray bytes = MacroFile::Format(macros);
    // Comparing the bytes before parsing them catches an error that Format and Parse would both
    // make and that would cancel out in the round trip.
    QCOMPARE(bytes, written);
    QCOMPARE(MacroFile::Parse(bytes), macros);
}

void TestMacroFile::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("inLfDocument");
    QTest::newRow("LF selection") << "a\nb\n" << "a\r\nb\r\n" << "a\nb\n";
    QTest::newRow("CR selection") << "a\rb" << "a\r\nb" << "a\nb";
    // CR LF counts as one break, while a single LF or CR is a break of its own, so this text has
    // three breaks and not four.
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << "a\r\nb\r\nc\r\nd" << "a\nb\nc\nd";
    QTest::newRow("CR LF kept") << "a\r\n\r\nb" << "a\r\n\r\nb" << "a\n\nb";
}

void TestMacroFile::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(QString, inLfDocument);
    QCOMPARE(MacroFile::ToCrLf(text), kept);
    // The way back starts from the kept form, as a macro holds it, and not from the original
    // selection.
    QCOMPARE(MacroFile::ToLineBreak(kept, QStringLiteral("\n")), inLfDocument);
    QCOMPARE(MacroFile::ToLineBreak(kept, QStringLiteral("\r\n")), kept);
    // An LF text is not glued into one line on its way through the file.
    const QList<TMacro> back = MacroFile::Parse(MacroFile::Format({{"m", MacroFile::ToCrLf(text)}}));
    // If Parse returned no macro, value(0) would give an empty one with no breaks. Each row has at
    // least one break, so the comparison would then fail without an index out of range.
    QCOMPARE(back.value(0).Text.count(QStringLiteral("\r\n")), kept.count(QStringLiteral("\r\n")));
}

void TestMacroFile::missingFileIsEmptyList()
{
    QTemporaryDir dir;
    // The list starts with an entry so that the test shows Load clearing it, not merely leaving an
    // empty list alone.
    QList<TMacro> macros{{"old", "x"}};
    QVERIFY(MacroFile::Load(dir.filePath(QStringLiteral("none.mac")), macros));
    QVERIFY(macros.isEmpty());
}

void TestMacroFile::saveFailureKeepsOldFile()
{
    // A file-size limit below the new size: the write fails and the old file stays.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("q.mac"));
    const QByteArray old = kBom + "#old\r\nx\r\n";
    QVERIFY(TestSupport::writeAll(name, old));
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // returns an error that Save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The new file needs 3 bytes of mark, 6 for "#big" with its line end and 502 for the text, 511
    // in all. Only the soft limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = 64;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto written = MacroFile::Save(name, {{"big", QString(500, u'x')}});
    // The limit is put back before the checks, because a failed check returns at once and would
    // leave it in force for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!written);
    QVERIFY(!written.Message().isEmpty());
    QCOMPARE(TestSupport::readAll(name), old);
}

QTEST_GUILESS_MAIN(TestMacroFile)
#include "tst_MacroFile.moc"
