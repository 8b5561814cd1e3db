/*
 * Checks the table that gives each file type its settings section, extensions, file filter and
 * translated description. The fixed columns are compared row by row, the descriptions after a
 * switch of language. Language and descriptions are global state, so cleanup puts both back after
 * each data row.
 */
#include "editor/HtmlOptTypes.h"

#include "foundation/GnuGetText.h"

#include <QTest>

class tst_HtmlOptTypes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fileTypeRows_data();
    void fileTypeRows();
    void descriptionsFollowTheLanguage_data();
    void descriptionsFollowTheLanguage();
};

void tst_HtmlOptTypes::cleanup()
{
    // Order matters: the language is switched first, then the descriptions are fetched anew in it.
    // Otherwise the next test would start with German or Hungarian texts.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    UpdateFileTypeDescs();
}

void tst_HtmlOptTypes::fileTypeRows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("defExt");
    QTest::newRow("html with templates") << int(ftHtml) << "HTML" << "html,htm,htt" << "*.html;*.htm;*.htt" << "html";
    QTest::newRow("css") << int(ftCss) << "CSS" << "css" << "*.css" << "css";
    QTest::newRow("javascript") << int(ftJs) << "JS" << "js" << "*.js" << "js";
    QTest::newRow("php") << int(ftPhp) << "PHP" << "php" << "*.php" << "php";
    QTest::newRow("vbscript") << int(ftVbs) << "VBS" << "vbs" << "*.vbs" << "vbs";
    QTest::newRow("perl section is PL") << int(ftPerl) << "PL" << "pl" << "*.pl" << "pl";
    QTest::newRow("text") << int(ftText) << "Text" << "txt" << "*.txt" << "txt";
    // No row of its own: the last row, never past the table.
    QTest::newRow("none gives the text row") << int(ftNone) << "Text" << "txt" << "*.txt" << "txt";
}

void tst_HtmlOptTypes::fileTypeRows()
{
    QFETCH(int, type);
    QFETCH(QString, section);
    QFETCH(QString, types);
    QFETCH(QString, filter);
    QFETCH(QString, defExt);
    // The filter is the list of types in another form: "html,htm,htt" corresponds to
    // "*.html;*.htm;*.htt", and the default extension is the first entry.
    const TFileType &row = FileTypeRow(TFileTypes(type));
    QCOMPARE(row.Section, section);
    QCOMPARE(row.Types, types);
    QCOMPARE(row.FileFilter, filter);
    QCOMPARE(row.DefExt, defExt);
}

void tst_HtmlOptTypes::descriptionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("desc");
    QTest::newRow("untranslated") << "C" << int(ftHtml) << "HTML document";
    QTest::newRow("german html") << "de" << int(ftHtml) << "HTML-Dokument";
    QTest::newRow("german css") << "de" << int(ftCss) << "Zentrale Stilvorlage";
    QTest::newRow("hungarian perl") << "hu" << int(ftPerl) << QString::fromUtf8("Perl-szkript");
}

void tst_HtmlOptTypes::descriptionsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, type);
    QFETCH(QString, desc);
    GnuGetText::UseLanguage(language);
    // The description is stored in the table, so it has to be refreshed after UseLanguage and
    // before the row is read.
    UpdateFileTypeDescs();
    QCOMPARE(FileTypeRow(TFileTypes(type)).Desc, desc);
    // The section names stored in the settings file are never translated.
    QCOMPARE(FileTypeRow(ftHtml).Section, QStringLiteral("HTML"));
}

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(tst_HtmlOptTypes)
#include "tst_HtmlOptTypes.moc"
