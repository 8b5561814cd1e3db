/*
 * Checks how name anchors are found in page text and in files, and how an export of them is laid
 * out and encoded. ReadAnchorsInText gets strings made here; ReadAnchorsFromFile gets files
 * written to a temporary folder, so that decoding is checked along with the scan. The export tests
 * don't depend on a scan: they hand ready entry texts to AnchorExportLines and plain lines to
 * AnchorExportBytes.
 */
#include "editor/AnchorReader.h"

#include "platform/SynUnicode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_AnchorReader : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void positions();
    void fromFile();
    void fromFileOfEveryEncoding_data();
    void fromFileOfEveryEncoding();
    void exportLines();
    void exportBytes_data();
    void exportBytes();
};

void tst_AnchorReader::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("name and link text on line 3")
        << "a\nb\n<a name=\"top\">Start</a>" << QStringList{"|top| (3): Start"};
    QTest::newRow("capitals, two blanks, end tag in capitals") << "<A  NAME=\"x\">X</A>" << QStringList{"|x| (1): X"};
    QTest::newRow("line breaks between <a and the name")
        << "<a\r\n\tname=\"n1\">one</a>\n<a\nname=\"n2\">two</a>" << QStringList{"|n1| (2): one", "|n2| (4): two"};
    // Only a tag whose first attribute is name counts. The abbr tag is there because it starts
    // with the same letter.
    QTest::newRow("href first, or only an id, is no anchor")
        << "<a href=\"a\" name=\"n\">l</a><a id=\"i\">l</a><abbr>" << QStringList{};
    QTest::newRow("tags removed, line break made a blank")
        << "<a name=\"p\"><b>Part</b>\r\none</a>" << QStringList{"|p| (1): Part one"};
    QTest::newRow("no end tag gives an empty text") << "<a name=\"e\">open" << QStringList{"|e| (1): "};
    QTest::newRow("no closing quote ends the scan") << "<a name=\"bad>x</a>" << QStringList{};
}

void tst_AnchorReader::entries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, result);
    TAnchorList anchors;
    // True is expected for the rows without anchors too: finding none is no failure.
    QVERIFY(ReadAnchorsInText(text, anchors));
    QStringList texts;
    for (const TAnchorEntry &a : anchors)
        texts << a.Text;
    QCOMPARE(texts, result);
}

void tst_AnchorReader::positions()
{
    TAnchorList anchors;
    ReadAnchorsInText(QStringLiteral("x\r\n  <a name=\"top\">t</a>"), anchors);
    QCOMPARE(anchors.size(), 1);
    // Columns and lines count from 1. Two blanks and the nine characters up to the opening quote
    // come first, so the name starts in column 12. The parentheses keep the macro from splitting
    // its argument at the comma.
    QCOMPARE(anchors[0].Pos.BBegin, (TBufferCoord{12, 2}));
    QCOMPARE(anchors[0].Pos.BEnd, (TBufferCoord{15, 2})); // the closing quote, just before ">"
    QCOMPARE(AnchorNameOfEntry(QStringLiteral("|top| (12): Start")), QStringLiteral("top"));
}

void tst_AnchorReader::fromFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.html"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<p>\xC3\xBC</p>\n<a name=\"\xC3\xBC\">x</a>\n");
    f.close();
    TAnchorList anchors;
    QVERIFY(ReadAnchorsFromFile(name, anchors));
    QCOMPARE(anchors.value(0).Text, QStringLiteral("|\u00FC| (2): x"));
    TAnchorList none;
    QVERIFY(!ReadAnchorsFromFile(dir.filePath(QStringLiteral("missing.html")), none));
    QVERIFY(none.isEmpty());
}

void tst_AnchorReader::fromFileOfEveryEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::newRow("UTF-8 with BOM") << int(seUTF8) << true;
    QTest::newRow("UTF-16 LE") << int(seUTF16LE) << true;
    QTest::newRow("UTF-16 BE") << int(seUTF16BE) << true;
    // Without a BOM the bytes have to tell this from UTF-8: E4 followed by the letter s is not
    // valid UTF-8.
    QTest::newRow("Windows-1252") << int(seAnsi) << false;
}

void tst_AnchorReader::fromFileOfEveryEncoding()
{
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.html"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(SynUnicode::Encode(QStringLiteral("<p>K\u00e4se</p>\r\n<a name=\"k\u00e4se\">K\u00e4se</A>\r\n"),
                               TSynEncoding(encoding), bom));
    f.close();
    TAnchorList anchors;
    QVERIFY(ReadAnchorsFromFile(name, anchors));
    QCOMPARE(anchors.value(0).Text, QStringLiteral("|k\u00e4se| (2): K\u00e4se"));
    QCOMPARE(anchors.value(0).Pos.BBegin, (TBufferCoord{10, 2}));
}

void tst_AnchorReader::exportLines()
{
    // True marks a file, false an anchor below the file before it. The bars around and inside a
    // name are dropped in the export, so |x|y| becomes xy.
    const QList<TAnchorExportNode> nodes = {{true, "a.html"}, {false, "|top| (3): Start"}, {false, "|x|y| (9): "},
                                            {true, "sub/b.html"}, {false, "|b| (1): B"}};
    const QString longName = QString(300, QLatin1Char('p'));
    const QStringList lines = AnchorExportLines(longName, "/w/p/", nodes, "Project: ", "Directory: ", "File: ",
                                                "Lokale Anker:");
    // The rule is as long as the line above it: 9 characters of label and 300 of name make 309. An
    // empty line parts two files, with none after the last.
    const QStringList expected = {"Project: " + longName,
                                  QString(309, QLatin1Char('=')),
                                  "Directory: /w/p/",
                                  "",
                                  "Lokale Anker:",
                                  "-------------",
                                  "  File: a.html",
                                  "    -> top (3): Start",
                                  "    -> xy (9): ",
                                  "",
                                  "  File: sub/b.html",
                                  "    -> b (1): B"};
    QCOMPARE(lines, expected);
}

void tst_AnchorReader::exportBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Windows-1252 with CR LF") << QStringList{"K\u00e4se", "\u20ac"} << QByteArray("K\xe4se\r\n\x80\r\n");
    // One character outside Windows-1252 turns the whole export to UTF-8, so the umlaut of the
    // first line takes two bytes here and one in the row above.
    QTest::newRow("outside Windows-1252: UTF-8 with BOM")
        << QStringList{"K\u00e4se", "\u03a9"} << QByteArray("\xef\xbb\xbfK\xc3\xa4se\r\n\xce\xa9\r\n");
}

void tst_AnchorReader::exportBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AnchorExportBytes(lines), bytes);
}

QTEST_MAIN(tst_AnchorReader)
#include "tst_AnchorReader.moc"
