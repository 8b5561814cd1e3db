#include "editor/AnchorReader.h"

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
};

void tst_AnchorReader::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("name and link text on line 3")
        << "a\nb\n<a name=\"top\">Start</a>" << QStringList{"|top| (3): Start"};
    QTest::newRow("capitals, two blanks") << "<A  NAME=\"x\">X</A>" << QStringList{"|x| (1): "};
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

QTEST_MAIN(tst_AnchorReader)
#include "tst_AnchorReader.moc"
