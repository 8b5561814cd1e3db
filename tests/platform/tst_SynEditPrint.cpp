/*
 * Tests macro expansion, the check of the margins and whole print jobs. A print job fills an
 * editor, asks for the page count, prints to a PDF in a temporary directory and then has pdfinfo
 * report the pages and their size and pdftotext give back the text. initTestCase must find both
 * tools first; if it fails, Qt Test runs none of the tests.
 */
#include "platform/SynEdit.h"
#include "platform/SynEditPrint.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Printing an editor's text to a PDF printer, read back with poppler's tools.
class tst_SynEditPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void expandMacros();
    void marginsFit_data();
    void marginsFit();
    void printsPagesWithHeaderAndFooter_data();
    void printsPagesWithHeaderAndFooter();
    void refusesMarginsWithoutRoom();

private:
    static QString run(const QString &tool, const QStringList &args);
    QString m_pdftotext;
    QString m_pdfinfo;
};

void tst_SynEditPrint::initTestCase()
{
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    QVERIFY2(!m_pdftotext.isEmpty() && !m_pdfinfo.isEmpty(),
             "pdftotext or pdfinfo is missing (Debian package poppler-utils)");
}

// Returns what the tool wrote to standard output. A tool that does not start or takes longer than
// 30 seconds gives an empty string, which the callers notice as missing text.
QString tst_SynEditPrint::run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

void tst_SynEditPrint::expandMacros()
{
    QCOMPARE(SynEditPrint::ExpandMacros(QStringLiteral("$PAGENUM$/$PAGECOUNT$"), 2, 5), QStringLiteral("2/5"));
    QCOMPARE(SynEditPrint::ExpandMacros(QStringLiteral("page"), 2, 5), QStringLiteral("page"));
}

void tst_SynEditPrint::marginsFit_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("gutter");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("fits");
    QTest::newRow("defaults") << 25.0 << 15.0 << 0.0 << 20.0 << true;
    // 105 + 100 leaves 5 of the 210 wide page, which still counts as no room, so a remainder above
    // zero is not enough.
    QTest::newRow("left and right fill the width") << 105.0 << 100.0 << 0.0 << 20.0 << false;
    QTest::newRow("gutter takes the rest") << 100.0 << 50.0 << 60.0 << 20.0 << false;
    QTest::newRow("top fills the height") << 25.0 << 15.0 << 0.0 << 290.0 << false;
}

void tst_SynEditPrint::marginsFit()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, gutter);
    QFETCH(double, top);
    QFETCH(bool, fits);
    TSynPrintSettings s;
    s.LeftMargin = left;
    s.RightMargin = right;
    s.Gutter = gutter;
    s.TopMargin = top;
    QCOMPARE(SynEditPrint::MarginsFit(s, QSizeF(210, 297)), fits);
}

void tst_SynEditPrint::printsPagesWithHeaderAndFooter_data()
{
    QTest::addColumn<QString>("options"); // header, numbers, landscape, range:F-T
    QTest::newRow("all pages with header and line numbers") << "header numbers";
    QTest::newRow("no header") << "numbers";
    QTest::newRow("only page 2") << "header range:2-2";
    QTest::newRow("landscape") << "header landscape";
}

void tst_SynEditPrint::printsPagesWithHeaderAndFooter()
{
    QFETCH(QString, options);
    QTemporaryDir dir;
    TSynEdit editor;
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("line%1").arg(i);
    // 60 words, 309 characters with both ends, make the line too wide for a page, so it has to
    // wrap.
    lines << QStringLiteral("long ") + QStringList(60, QStringLiteral("word")).join(u' ') + QStringLiteral(" tail");
    editor.SetText(lines.join(u'\n'));

    TSynPrintSettings s;
    s.Title = QStringLiteral("/web/page.html");
    s.Date = QStringLiteral("16.12.2026");
    s.HeaderDistance = options.contains(QLatin1String("header")) ? 5 : 0;
    s.LineNumbers = options.contains(QLatin1String("numbers"));
    s.Landscape = options.contains(QLatin1String("landscape"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    // Asked for before the range is set, so this counts the pages of the whole text. The header is
    // expected to show this total even when one page is printed.
    const int count = SynEditPrint::PageCount(editor, s, printer);
    QVERIFY2(count >= 2, qPrintable(QString::number(count)));
    const QRegularExpression range(QStringLiteral("range:(\\d+)-(\\d+)"));
    const auto m = range.match(options);
    if (m.hasMatch())
        printer.setFromTo(m.captured(1).toInt(), m.captured(2).toInt());
    QString error;
    QVERIFY2(SynEditPrint::Print(editor, s, printer, &error), qPrintable(error));

    const QString info = run(m_pdfinfo, {pdf});
    // The one row with a range asks for a single page, 2-2; a wider range would need its own
    // number here.
    const int printed = m.hasMatch() ? 1 : count;
    // The word boundary keeps an expected 1 from matching a count such as 12.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(printed))), qPrintable(info));
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    QVERIFY(size.hasMatch());
    QCOMPARE(size.captured(1).toDouble() > size.captured(2).toDouble(), s.Landscape);

    const QString text = run(m_pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString firstShown = m.hasMatch() ? QStringLiteral("%1/%2").arg(m.captured(1)).arg(count)
                                            : QStringLiteral("1/%1").arg(count);
    QCOMPARE(text.contains(firstShown), s.HeaderDistance > 0);
    QCOMPARE(text.contains(QStringLiteral("/web/page.html")), s.HeaderDistance > 0);
    // The date is expected with or without a header. It also makes an empty text from pdftotext
    // fail, which the two comparisons above would accept in the row without a header.
    QVERIFY2(text.contains(QStringLiteral("16.12.2026")), qPrintable(text));
    if (!m.hasMatch()) {
        // The character after line1 matters: a bare search would also find line10.
        QVERIFY(text.contains(QStringLiteral("line1\n")) || text.contains(QStringLiteral("line1 ")));
        QVERIFY(text.contains(QStringLiteral("tail")));
        // The long line is wrapped: its words continue on a line of their own.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n\\s*(\\d+\\s+)?word word"))), qPrintable(text));
    } else {
        QVERIFY(!text.contains(QStringLiteral("line1\n")));
    }
    if (s.LineNumbers)
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b42\\s+line42\\b"))), qPrintable(text));
    else
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\b42\\s+line42\\b"))));
}

void tst_SynEditPrint::refusesMarginsWithoutRoom()
{
    QTemporaryDir dir;
    TSynEdit editor;
    editor.SetText(QStringLiteral("text"));
    TSynPrintSettings s;
    // 150 + 100 exceeds the 210 of an upright A4 page, so no width is left for text.
    s.LeftMargin = 150;
    s.RightMargin = 100;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    QString error;
    QVERIFY(!SynEditPrint::Print(editor, s, printer, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
}

// Drawing text needs a GUI application object, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(tst_SynEditPrint)
#include "tst_SynEditPrint.moc"
