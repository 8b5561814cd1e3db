/*
 * Runs ProcessTemplate on small .htt files and checks the bytes of the HTML, the returned path and
 * what is left on disk. Each test writes its input into its own QTemporaryDir, so the tests share
 * no files and need no order. Plain input and output pairs belong in the substitution table;
 * error, backup and byte order mark cases have their own slots.
 */
#include "editor/QueltofrmTemplates.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the table by the _data suffix, so both slots must be renamed together or
    // QFETCH finds no data.
    void substitution_data();
    void substitution();
    void noHeaderWritesNothing();
    void unterminatedHeaderIsAnError();
    void secondRunKeepsBackup();
    void utf8BomKept();
    void missingFile();
};

void TestTemplates::substitution_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("value, comment and indentation")
        << QByteArray("<!-- #var\r\ntitle = Home // the title\r\n-->\r\n    <h1>[%title]</h1>\r\n")
        << QByteArray("    <h1>Home</h1>\r\n");
    QTest::newRow("name in other case")
        << QByteArray("<!-- #VAR\r\nTitle=Home\r\n-->\r\n[%TITLE] [%title]\r\n") << QByteArray("Home Home\r\n");
    QTest::newRow("unknown name and open reference stay")
        << QByteArray("<!-- #var\r\na=1\r\n-->\r\n[%b] [%a] [%a\r\n") << QByteArray("[%b] 1 [%a\r\n");
    QTest::newRow("lines before the header are dropped")
        << QByteArray("junk\r\n  <!-- #var\r\n-->\r\nbody\r\n") << QByteArray("body\r\n");
    // The // after "https:" must survive, while the one after a blank starts a comment and is cut
    // off along with that blank.
    QTest::newRow("url value keeps its slashes")
        << QByteArray("<!-- #var\nsite = https://example.org/x // home\n-->\n<a href=\"[%site]\">\n")
        << QByteArray("<a href=\"https://example.org/x\">\n");
    // For "\tx  " the tab turns into one blank and the two trailing blanks go, which leaves " x".
    QTest::newRow("tabs become blanks, empty lines stay")
        << QByteArray("<!-- #var\n-->\n\tx  \n\ny\n") << QByteArray(" x\n\ny\n");
    // n stays 1 although n=2 follows. The second header adds m=3 without printing anything, so
    // [%m][%n] gives 31.
    QTest::newRow("first definition wins, second header in body")
        << QByteArray("<!-- #var\nn=1\nn=2\n-->\n[%n]\n<!-- #var\nm=3\n-->\n[%m][%n]\n")
        << QByteArray("1\n31\n");
    QTest::newRow("name without value")
        << QByteArray("<!-- #var\nempty\n-->\n<[%empty]>\n") << QByteArray("<>\n");
}

void TestTemplates::substitution()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QTemporaryDir dir;
    const QString name = dir.filePath("page.htt");
    QVERIFY(TestSupport::writeAll(name, input));
    const QString html = ProcessTemplate(name);
    QCOMPARE(html, dir.filePath("page.html"));
    QCOMPARE(TestSupport::readAll(html), output);
    QVERIFY(!QFileInfo::exists(dir.filePath("page.tmp")));
}

void TestTemplates::noHeaderWritesNothing()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("plain.htt");
    QVERIFY(TestSupport::writeAll(name, "<p>no header</p>\r\n"));
    QStringList errors;
    // Only error messages are collected, so other messages can't upset the exact comparison below.
    const QString html = ProcessTemplate(name, [&](const QString &text, bool error) {
        if (error)
            errors << text;
    });
    QVERIFY(html.isEmpty());
    QCOMPARE(errors, QStringList({"No header found in HTML template: plain.htt"}));
    // An exact listing also catches a stray output, temporary or backup file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"plain.htt"}));
}

void TestTemplates::unterminatedHeaderIsAnError()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("open.htt");
    QVERIFY(TestSupport::writeAll(name, "<!-- #var\r\na=1\r\n<p>[%a]</p>\r\n"));
    // Output from an earlier run must survive a failed one.
    QVERIFY(TestSupport::writeAll(dir.filePath("open.html"), "old"));
    bool error = false;
    // The flag is or-ed so that a later message that is no error can't clear it.
    QVERIFY(ProcessTemplate(name, [&](const QString &, bool e) { error = error || e; }).isEmpty());
    QVERIFY(error);
    QCOMPARE(TestSupport::readAll(dir.filePath("open.html")), QByteArray("old"));
}

void TestTemplates::secondRunKeepsBackup()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("t.htt");
    QVERIFY(TestSupport::writeAll(name, "<!-- #var\nv=1\n-->\n[%v]\n"));
    QVERIFY(!ProcessTemplate(name).isEmpty());
    QVERIFY(TestSupport::writeAll(name, "<!-- #var\nv=2\n-->\n[%v]\n"));
    QVERIFY(!ProcessTemplate(name).isEmpty());
    QCOMPARE(TestSupport::readAll(dir.filePath("t.html")), QByteArray("2\n"));
    QCOMPARE(TestSupport::readAll(dir.filePath("t.html.bak")), QByteArray("1\n"));
}

void TestTemplates::utf8BomKept()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("u.htt");
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // and \x9Fe would not fit a char. The mark stands before the header, which is dropped, yet the
    // output must still start with it.
    QVERIFY(TestSupport::writeAll(name, "\xEF\xBB\xBF<!-- #var\r\nw=Gr\xC3\xB6\xC3\x9F" "e\r\n-->\r\n[%w]\r\n"));
    QCOMPARE(TestSupport::readAll(ProcessTemplate(name)), QByteArray("\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e\r\n"));
}

void TestTemplates::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(ProcessTemplate(dir.filePath("none.htt")).isEmpty());
}

// No GUI application is needed here. The moc file is included below because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_QueltofrmTemplates.moc"
