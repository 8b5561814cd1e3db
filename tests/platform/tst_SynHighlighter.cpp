/*
 * Checks how a highlighter's styles are saved over an existing file. Both tests write the file by
 * hand, load it, set the Comment style to bold and save to the same path. One then loads the
 * result into a second highlighter and looks at the sections kept; the other makes the save fail
 * and expects the old file unchanged.
 */
#include "platform/SynHighlighter.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_SynHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void sectionLinesReadAsWritten_data();
    void sectionLinesReadAsWritten();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
};

void tst_SynHighlighter::sectionLinesReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ours"); // read as our section, so not kept as a foreign one
    // Byte A0 does not count as a blank: with it the line is a foreign section, while plain
    // blanks, tabs and another case still name ours.
    QTest::newRow("no-break space after the bracket") << QByteArray("[Comment]\xA0") << false;
    QTest::newRow("no-break space inside") << QByteArray("[Comment\xA0]") << false;
    QTest::newRow("blanks and a tab around") << QByteArray("  [Comment]\t ") << true;
    QTest::newRow("blanks inside, other case") << QByteArray("[ comment ]") << true;
}

// Reader and writer agree on what a section line is: a style edited and saved reads back
// as saved, whatever the file held before.
void tst_SynHighlighter::sectionLinesReadAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ours);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x-HTML.hlt"));
    // The tested line follows a foreign section and has its own Style=5, so the saved bytes show
    // whether it was replaced as ours or carried along.
    const QByteArray foreign = "[Foreign]\r\nStyle=3\r\n" + line + "\r\nStyle=5\r\n";
    QVERIFY(TestSupport::writeAll(file, foreign));
    TSynCustomHighlighter hl(hkHtml);
    QVERIFY(hl.LoadFromFile(file));
    hl.AttributeByName(QStringLiteral("Comment"))->Style = fsBold;
    QString err;
    QVERIFY2(hl.SaveToFile(file, &err), qPrintable(err));

    TSynCustomHighlighter back(hkHtml);
    QVERIFY(back.LoadFromFile(file));
    QCOMPARE(back.AttributeByName(QStringLiteral("Comment"))->Style, int(fsBold));
    for (int i = 0; i < hl.AttrCount(); ++i)
        QCOMPARE(back.Attribute(i), hl.Attribute(i));
    const QByteArray bytes = TestSupport::readAll(file);
    QVERIFY(bytes.contains("[Foreign]\r\nStyle=3\r\n"));
    // trimmed() takes off ASCII blanks but leaves A0, so a foreign line is looked for with that
    // byte in place.
    QCOMPARE(bytes.contains(line.trimmed() + "\r\nStyle=5\r\n"), !ours);
    // A second save changes nothing.
    QVERIFY(back.SaveToFile(file));
    QCOMPARE(TestSupport::readAll(file), bytes);
}

void tst_SynHighlighter::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("0 bytes left") << qint64(0);
    QTest::newRow("8 KiB left") << qint64(8192);
}

void tst_SynHighlighter::failedSaveKeepsOldFile()
{
    QFETCH(qint64, limit);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x-HTML.hlt"));
    // Foreign sections are kept, so the new file is larger than the space left.
    QByteArray old = "[Comment]\r\nStyle=2\r\n[Foreign]\r\n";
    for (int i = 0; old.size() < 10000; ++i)
        old += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 7919) + "\r\n";
    QVERIFY(TestSupport::writeAll(file, old));
    TSynCustomHighlighter hl(hkHtml);
    QVERIFY(hl.LoadFromFile(file));
    hl.AttributeByName(QStringLiteral("Comment"))->Style = fsBold;
    QString err;
    bool saved = true;
    {
        // The limit object lives only in this block, before the checks on the file. The old
        // content has at least 10000 bytes, so a new file that keeps it cannot fit into 8192.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = hl.SaveToFile(file, &err);
    }
    QVERIFY(!saved);
    QCOMPARE(err, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(file), old);
    // Hidden files are listed too, so a temporary file left by the failed save would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("x-HTML.hlt")}));
}

QTEST_GUILESS_MAIN(tst_SynHighlighter)
#include "tst_SynHighlighter.moc"
