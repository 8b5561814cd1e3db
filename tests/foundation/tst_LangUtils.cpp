/*
 * Tests how the program chooses its language and remembers it: first from the command line, then
 * from the language file, then from the system. ReadLanguageSettings returns its findings as a
 * value, while InitTranslation stores them for the process in CfgName, AppSubDir, LangCode and the
 * GnuGetText language, and SaveLanguageCode relies on that stored state. Tests that switch the
 * GnuGetText language set it back to "C" at their end, because the others run in the same process.
 * The last test starts this program again as a child, for which main has a mode that prints
 * translations instead of running tests.
 */
#include "foundation/LangUtils.h"
#include "foundation/InitProg.h"
#include "foundation/WinShell.h"

#include "foundation/GnuGetText.h"

#include "support/TestSupport.h"
#include "support/WriteFaults.h"
#include <QDir>

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Invented paths for computing names. The command line rows expect no language file there, so the
// code stays empty unless an option sets it.
const QString kCfg = QStringLiteral("/cfg/Koltrane/Quelto.cfg");
const QString kProgram = QStringLiteral("/opt/quelto");
// Relative -ini folders start here: sub/my.ini leads to /home/u/work/sub.
const QString kCwd = QStringLiteral("/home/u/work");

// Turns a menu into plain texts, with "-" for a separator and " *" after a checked item, so one
// comparison covers order, wording and mark.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? QStringLiteral(" *") : QString()));
    return texts;
}

} // namespace

class tst_LangUtils : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void languageFileIsReadWithoutCommandLineCode();
    void expandEnvVars_data();
    void expandEnvVars();
    void langIdToCode_data();
    void langIdToCode();
    void parseLanguageList();
    void initTranslationChoosesAndSaves();
    void failedSaveKeepsLanguageFile_data();
    void failedSaveKeepsLanguageFile();
    void commandLineCodeLeavesTheFileAlone();
    void systemLanguageWhenNothingElse();
    void languageMenu();
    void languageMenuInGerman();
    void menuMarksOnlyAnExactCode_data();
    void menuMarksOnlyAnExactCode();
    void languageListFromFiles();
    void restartTextIsTranslated();
    void qtDialogsSpeakTheLanguage();
    void programStartSpeaksTheChosenLanguage_data();
    void programStartSpeaksTheChosenLanguage();
};

void tst_LangUtils::commandLine_data()
{
    // Needed by the row with %APPDATA%. The rows are built in the same process just before the
    // test runs, so the variable is still set then.
    qputenv("APPDATA", "/roam");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cfgName");
    QTest::addColumn<bool>("fromCommandLine");
    QTest::addColumn<bool>("portable");
    QTest::newRow("nothing") << QStringList() << QString() << kCfg << false << false;
    // The option name may be shortened, written in any case and given one or two dashes. The value
    // keeps its case and is cut to two characters, so german becomes ge and not de.
    QTest::newRow("-lang:hu") << QStringList{"-lang:hu"} << "hu" << kCfg << true << false;
    QTest::newRow("-l:hu abbreviation") << QStringList{"-l:hu"} << "hu" << kCfg << true << false;
    QTest::newRow("-LANG:hu any case") << QStringList{"-LANG:hu"} << "hu" << kCfg << true << false;
    QTest::newRow("--lang:de double dash") << QStringList{"--lang:de"} << "de" << kCfg << true << false;
    QTest::newRow("-lang:HU kept as given") << QStringList{"-lang:HU"} << "HU" << kCfg << true << false;
    QTest::newRow("-lang:german two characters") << QStringList{"-lang:german"} << "ge" << kCfg << true << false;
    // An empty name counts as the shortest form of lang.
    QTest::newRow("-:de empty key is lang") << QStringList{"-:de"} << "de" << kCfg << true << false;
    QTest::newRow("later wins") << QStringList{"-lang:de", "-lang:hu"} << "hu" << kCfg << true << false;
    // A leading slash begins an absolute path here, so it must not be taken for an option.
    QTest::newRow("/lang:hu is a path") << QStringList{"/lang:hu"} << QString() << kCfg << false << false;
    QTest::newRow("bare - and -- ignored") << QStringList{"-", "--"} << QString() << kCfg << false << false;
    QTest::newRow("file arguments ignored") << QStringList{"a.html", "b.css"} << QString() << kCfg << false << false;
    // Without -portable, -ini supplies just the folder: my.ini is dropped and the name Quelto.cfg
    // from kCfg stays.
    QTest::newRow("-ini with variable") << QStringList{"-ini:%APPDATA%/x/my.ini"} << QString() << "/roam/x/Quelto.cfg" << false << false;
    QTest::newRow("-ini folder with slash") << QStringList{"-ini:/d/cfg/"} << QString() << "/d/cfg/Quelto.cfg" << false << false;
    // A bare name has no folder to offer, so it changes nothing.
    QTest::newRow("-ini bare name leaves it") << QStringList{"-ini:my.ini"} << QString() << kCfg << false << false;
    QTest::newRow("-ini relative folder") << QStringList{"-i:sub/my.ini"} << QString() << "/home/u/work/sub/Quelto.cfg" << false << false;
    QTest::newRow("-ini lone percent") << QStringList{"-ini:/a%b/my.ini"} << QString() << "/a%b/Quelto.cfg" << false << false;
    // The file moves to the program's folder, and portable is reported to the caller.
    QTest::newRow("-portable alone") << QStringList{"-portable"} << QString() << "/opt/quelto/Quelto.cfg" << false << true;
    QTest::newRow("-p abbreviation") << QStringList{"-p"} << QString() << "/opt/quelto/Quelto.cfg" << false << true;
    // With -portable the name counts too: my.ini becomes my.cfg. A relative folder now starts at
    // the program's folder, not at the working directory.
    QTest::newRow("-portable with relative ini") << QStringList{"-portable", "-ini:sub/my.ini"} << QString() << "/opt/quelto/sub/my.cfg" << false << true;
    QTest::newRow("-portable with absolute ini") << QStringList{"-portable", "-ini:/x/my.ini"} << QString() << "/x/my.cfg" << false << true;
    // The options stand in the other order here, so -ini cannot be resolved until all arguments
    // have been read.
    QTest::newRow("-portable with bare ini") << QStringList{"-ini:my.ini", "-portable"} << QString() << "/opt/quelto/my.cfg" << false << true;
    // The option takes no value, so with one it is not recognised.
    QTest::newRow("-portable:x is no option") << QStringList{"-portable:x"} << QString() << kCfg << false << false;
    QTest::newRow("language and portable") << QStringList{"-portable", "-lang:de"} << "de" << "/opt/quelto/Quelto.cfg" << true << true;
}

void tst_LangUtils::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, code);
    QFETCH(QString, cfgName);
    QFETCH(bool, fromCommandLine);
    QFETCH(bool, portable);
    // The four results are checked together, so a row also shows that an option leaves the other
    // fields alone.
    const LangUtils::TLanguageSettings s = LangUtils::ReadLanguageSettings(args, kCfg, kProgram, kCwd);
    QCOMPARE(s.langCode, code);
    QCOMPARE(s.cfgName, cfgName);
    QCOMPARE(s.fromCommandLine, fromCommandLine);
    QCOMPARE(s.portable, portable);
}

void tst_LangUtils::languageFileIsReadWithoutCommandLineCode()
{
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Quelto.cfg"));
    // The LangID under [Other] comes first, so a search that ignores sections would return xx.
    // From hu_HU the first two letters are used.
    QVERIFY(TestSupport::writeAll(cfg, "[Other]\nLangID=xx\n\n[Language]\nLangID=hu_HU\n"));
    QCOMPARE(LangUtils::ReadLanguageSettings({}, cfg, kProgram, kCwd).langCode, QStringLiteral("hu"));
    QCOMPARE(LangUtils::ReadLanguageSettings({QStringLiteral("-lang:de")}, cfg, kProgram, kCwd).langCode, QStringLiteral("de"));
    // An empty entry and a missing file give the same empty code, which leaves the choice to the
    // next source.
    QVERIFY(TestSupport::writeAll(cfg, "[Language]\nLangID=\n"));
    QCOMPARE(LangUtils::ReadLanguageSettings({}, cfg, kProgram, kCwd).langCode, QString());
    QCOMPARE(LangUtils::ReadLanguageSettings({}, dir.filePath(QStringLiteral("missing.cfg")), kProgram, kCwd).langCode,
             QString());
}

void tst_LangUtils::expandEnvVars_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    qputenv("QUELTO_T1", "one");
    QTest::newRow("no variable") << "plain" << "plain";
    QTest::newRow("one variable") << "a%QUELTO_T1%b" << "aoneb";
    // Names match in any case, although the environment on this platform tells QUELTO_T1 and
    // quelto_t1 apart.
    QTest::newRow("every occurrence, any case") << "%QUELTO_T1%-%quelto_t1%" << "one-one";
    QTest::newRow("unknown becomes empty") << "x%QUELTO_NOT_SET%y" << "xy";
    QTest::newRow("lone percent stays") << "50%" << "50%";
    // Percent signs are paired from the left. After the first pair is replaced, one sign is left
    // without a partner and stays with the text behind it.
    QTest::newRow("text after the last pair stays") << "%QUELTO_T1%/%rest" << "one/%rest";
}

void tst_LangUtils::expandEnvVars()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(LangUtils::ExpandEnvVars(in), out);
}

void tst_LangUtils::langIdToCode_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    // The low ten bits of a Windows language id hold the language, the bits above them the region.
    // 1031 is 1 * 1024 + 7 and 3079 is 3 * 1024 + 7, so both give de.
    QTest::newRow("de-DE") << 1031 << "de";
    QTest::newRow("de-AT") << 3079 << "de";
    QTest::newRow("hu-HU") << 1038 << "hu";
    QTest::newRow("en-US") << 1033 << "en";
    QTest::newRow("pt-BR") << 1046 << "pt";
    // An id without region bits must work as well.
    QTest::newRow("ku") << 146 << "ku";
    // 1037 - 1024 = 13 has no code in the table and gives English, just as 0 does.
    QTest::newRow("unknown primary 13 (he)") << 1037 << "en";
    QTest::newRow("zero") << 0 << "en";
}

void tst_LangUtils::langIdToCode()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QCOMPARE(LangUtils::LangIdToCode(id), code);
}

void tst_LangUtils::parseLanguageList()
{
    // Three lines remain. Blank lines and comments are skipped, as are entries that lack a code, a
    // name or the equals sign. Blanks around both parts and a comment behind the name are cut off,
    // and english is shortened to en. Both kinds of line end occur on purpose.
    const auto list = LangUtils::ParseLanguageList(QStringLiteral(
        "# European language codes\r\n  de = German  \r\n\r\n#fr=French\nhu=Hungarian # comment\n=NoCode\nxx=\nenglish=English\nnot an entry\n"));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].code, QStringLiteral("de"));
    QCOMPARE(list[0].name, QStringLiteral("German"));
    QCOMPARE(list[1].name, QStringLiteral("Hungarian"));
    QCOMPARE(list[2].code, QStringLiteral("en"));
    // The length 8 has to be given because the text contains zero bytes; without it the array
    // would end after the d.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + QByteArray("d\0e\0=\0X\0", 8);
    QCOMPARE(LangUtils::DecodeListText(utf16), QStringLiteral("de=X"));
}

void tst_LangUtils::initTranslationChoosesAndSaves()
{
    // The language file lies below the roaming folder ($XDG_CONFIG_HOME of the test).
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".cfg");
    const QString cfg = GetRoamingAppDataFolder() + QStringLiteral("/KoltraneTest/") + name;
    QVERIFY(TestSupport::writeAll(cfg, "[Window]\nLeft=5\n[Language]\nLangID=de\n"));
    // The empty file name stands for the program's base name with .cfg, and the relative folder is
    // placed below the roaming folder.
    InitTranslation(QStringLiteral("KoltraneTest"), QString(), {QStringLiteral("Runtime10")}, {});
    QCOMPARE(CfgName, cfg);
    QCOMPARE(AppSubDir, QStringLiteral("KoltraneTest"));
    QCOMPARE(LangCode(), QStringLiteral("de"));
    QVERIFY(!LangCodeFromCommandLine());
    QCOMPARE(GnuGetText::GetCurrentLanguage(), QStringLiteral("de"));
    QCOMPARE(GnuGetText::LoadResString("&Yes"), QStringLiteral("&Ja"));

    QString error;
    QVERIFY2(SaveLanguageCode(QStringLiteral("hu"), &error), qPrintable(error));
    // The value of LangID is exchanged and the rest of the file stays byte for byte, so settings
    // of other sections survive.
    QCOMPARE(TestSupport::readAll(cfg), QByteArray("[Window]\nLeft=5\n[Language]\nLangID=hu\n"));
    // An empty code can be saved too and is read back as empty, which leaves the choice to the
    // system at the next start.
    QVERIFY(SaveLanguageCode(QString()));
    QCOMPARE(LangUtils::ReadLangId(cfg), QString());

    // An absolute path is the folder itself; a new file gets the section.
    QTemporaryDir dir;
    InitTranslation(dir.path(), QStringLiteral("my.cfg"), {}, {});
    QCOMPARE(CfgName, dir.filePath(QStringLiteral("my.cfg")));
    QVERIFY(SaveLanguageCode(QStringLiteral("de")));
    QCOMPARE(TestSupport::readAll(dir.filePath(QStringLiteral("my.cfg"))), QByteArray("[Language]\nLangID=de\n"));
    // The chosen language holds for the whole process, so it is undone for the tests that follow.
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::failedSaveKeepsLanguageFile_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("0 bytes left") << qint64(0);
    QTest::newRow("8 KiB left") << qint64(8192);
}

void tst_LangUtils::failedSaveKeepsLanguageFile()
{
    QFETCH(qint64, limit);
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("q.cfg"));
    QByteArray old = "[Window]\n";
    // Padding to at least 10000 bytes makes the rewritten file larger than the 8 KiB limit, so
    // both rows must fail.
    for (int i = 0; old.size() < 10000; ++i)
        old += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 31) + "\n";
    // The language entry stands last, so a file cut short would lose exactly this part.
    old += "[Language]\nLangID=de\n";
    QVERIFY(TestSupport::writeAll(cfg, old));
    InitTranslation(dir.path(), QStringLiteral("q.cfg"), {}, {});
    QCOMPARE(LangCode(), QStringLiteral("de"));
    QString error;
    bool saved = true;
    {
        // The limit belongs to this block, and saved and error carry the outcome to the checks
        // after it.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = SaveLanguageCode(QStringLiteral("hu"), &error);
    }
    // Done before the checks, because a failed one leaves the function at once and would keep
    // German active.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QVERIFY(!saved);
    QCOMPARE(error, WriteFaults::TooLargeText());
    QCOMPARE(TestSupport::readAll(cfg), old);
    // Hidden files are listed too, so a leftover temporary file would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("q.cfg")}));
}

void tst_LangUtils::commandLineCodeLeavesTheFileAlone()
{
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("q.cfg"));
    QVERIFY(TestSupport::writeAll(cfg, "[Language]\nLangID=de\n"));
    // The file says de and the argument hu; the argument wins.
    InitTranslation(dir.path(), QStringLiteral("q.cfg"), {}, {QStringLiteral("-lang:hu")});
    QCOMPARE(LangCode(), QStringLiteral("hu"));
    QVERIFY(LangCodeFromCommandLine());
    QCOMPARE(GnuGetText::dgettext(QStringLiteral("Runtime10"), "&Yes"), QStringLiteral("&Igen"));
    // Success is reported but nothing is written: while the language comes from the command line,
    // the saved choice stays as it is.
    QVERIFY(SaveLanguageCode(QStringLiteral("en")));
    QCOMPARE(TestSupport::readAll(cfg), QByteArray("[Language]\nLangID=de\n"));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::systemLanguageWhenNothingElse()
{
    // The test runs with LANG=C.UTF-8: the system's language is English.
    QTemporaryDir dir;
    // The file does not exist and there are no arguments, so the system's language is the one
    // source left.
    InitTranslation(dir.path(), QStringLiteral("none.cfg"), {}, {});
    QCOMPARE(LangCode(), QStringLiteral("en"));
    QCOMPARE(LangUtils::SystemLanguageCode(), QStringLiteral("en"));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::languageMenu()
{
    GnuGetText::UseLanguage(QStringLiteral("en"));
    QMenu menu;
    menu.addAction(QStringLiteral("Existing"));
    TLanguageList list{QString(), QString()};
    list.SetMenu(&menu);
    QVERIFY(list.LoadLanguageNames(QStringLiteral("en")));
    // The list goes behind existing items, set off by a separator. Index 0 is the system default
    // with an empty code, and the languages follow in the order of their shown names.
    QCOMPARE(actionTexts(menu), QStringList({QStringLiteral("Existing"), QStringLiteral("-"),
                                             QStringLiteral("&System default"), QStringLiteral("English *"),
                                             QStringLiteral("German"), QStringLiteral("Hungarian")}));
    QCOMPARE(list.CurrentLanguage(), QStringLiteral("English"));
    QCOMPARE(list.GetLangCode(0), QString());
    QCOMPARE(list.GetLangCode(2), QStringLiteral("de"));

    QString clicked;
    QObject *sender = nullptr;
    // The handler receives the menu as sender, not the clicked item, so the language has to be
    // taken from the code.
    list.OnLanguageItemClick = [&](QObject *s, const TLangCodeString &code) { sender = s; clicked = code; };
    list.languageActions()[3]->trigger();
    QCOMPARE(clicked, QStringLiteral("hu"));
    QCOMPARE(sender, &menu);
    // clicked still holds "hu", so the empty text proves that the handler ran again with the code
    // of the system default.
    list.languageActions()[0]->trigger();
    QCOMPARE(clicked, QString());

    // An unknown or upper-case code checks nothing new.
    list.SetSelectedLanguageCode(QStringLiteral("de"));
    QVERIFY(list.languageActions()[2]->isChecked());
    // The mark stays on German here. LoadLanguageNames treats an unknown code differently: it
    // leaves no item marked.
    list.SetSelectedLanguageCode(QStringLiteral("DE"));
    QVERIFY(list.languageActions()[2]->isChecked());
    QCOMPARE(list.CurrentLanguage(), QStringLiteral("German"));

    // Moving to another menu removes the items from the first.
    QMenu other;
    list.SetMenu(&other);
    QCOMPARE(actionTexts(menu), QStringList({QStringLiteral("Existing")}));
    // The system default and three languages, without a separator because this menu was empty.
    QCOMPARE(other.actions().size(), 4);
    // An empty code has no names to load, which is reported as false.
    QVERIFY(!list.LoadLanguageNames(QString()));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::languageMenuInGerman()
{
    GnuGetText::AddResourceStringDomain(QStringLiteral("Units"));
    GnuGetText::UseLanguage(QStringLiteral("de"));
    QMenu menu;
    TLanguageList list{QString(), QString()};
    list.SetMenu(&menu);
    QVERIFY(list.LoadLanguageNames(QStringLiteral("de")));
    // Items are sorted by their translated names, so positions shift: Hungarian is last in German
    // but second to last in Hungarian. Use the code to identify a language, not its index.
    QCOMPARE(actionTexts(menu), QStringList({QStringLiteral("&Systemvorgabe"), QStringLiteral("Deutsch *"),
                                             QStringLiteral("Englisch"), QStringLiteral("Ungarisch")}));
    GnuGetText::UseLanguage(QStringLiteral("hu"));
    // Loading again replaces the former items, so the menu still has four.
    QVERIFY(list.LoadLanguageNames(QStringLiteral("hu")));
    QCOMPARE(actionTexts(menu), QStringList({QStringLiteral("&Rendszer alapértelmezése"), QStringLiteral("Angol"),
                                             QStringLiteral("Magyar *"), QStringLiteral("Német")}));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::menuMarksOnlyAnExactCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("menu");
    const QString none = QStringLiteral("&System default");
    QTest::newRow("hu: its entry") << "hu" << QStringList{none, "English", "German", "Hungarian *"};
    // -lang:HU keeps its upper case when the command line is read, so such a code can reach the
    // menu.
    QTest::newRow("HU (from the command line): none") << "HU" << QStringList{none, "English", "German", "Hungarian"};
    QTest::newRow("unknown code: none") << "fr" << QStringList{none, "English", "German", "Hungarian"};
}

// The list compares codes exactly: a code that matches no entry marks no item, not the
// system's entry (whose code is empty).
void tst_LangUtils::menuMarksOnlyAnExactCode()
{
    QFETCH(QString, code);
    QFETCH(QStringList, menu);
    GnuGetText::UseLanguage(QStringLiteral("en"));
    QMenu items;
    TLanguageList list{QString(), QString()};
    list.SetMenu(&items);
    QVERIFY(list.LoadLanguageNames(code));
    QCOMPARE(actionTexts(items), menu);
    // reloading for another code moves the mark
    QVERIFY(list.LoadLanguageNames(QStringLiteral("de")));
    // The filter finds a single marked item, which shows that the old mark is gone as well.
    QCOMPARE(actionTexts(items).filter(QStringLiteral(" *")), QStringList{"German *"});
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_LangUtils::languageListFromFiles()
{
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("langs.txt")), "de=German\nfr=French\n"));
    // Translated names lie below locale/<code>/LC_MESSAGES under the same file name. zz is not in
    // the main list, so its name must not add an entry.
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("locale/fr/LC_MESSAGES/langs.txt")),
                                  "de=Allemand\nfr=Français\nzz=Unknown\n"));
    TLanguageList list(dir.path(), QStringLiteral("langs.txt"));
    // Two languages and the system default.
    QCOMPARE(list.count(), 3);
    QVERIFY(list.LoadLanguageNames(QStringLiteral("fr")));
    QCOMPARE(list.name(1), QStringLiteral("Allemand"));
    QCOMPARE(list.name(2), QStringLiteral("Français"));
    QCOMPARE(list.CurrentLanguage(), QStringLiteral("Français"));
    // Without a names file for the code the result is false and the names of the main list return.
    // They are sorted anew, so index 1 is now French and no longer the German entry.
    QVERIFY(!list.LoadLanguageNames(QStringLiteral("de"))); // no German names file
    QCOMPARE(list.name(1), QStringLiteral("French"));

    TLanguageList missing(dir.filePath(QStringLiteral("nowhere")), QStringLiteral("langs.txt"));
    // If the main list cannot be read, even the system default is left out.
    QCOMPARE(missing.count(), 0);
}

void tst_LangUtils::restartTextIsTranslated()
{
    GnuGetText::AddResourceStringDomain(QStringLiteral("Units"));
    GnuGetText::UseLanguage(QStringLiteral("hu"));
    QCOMPARE(RestartRequiredText(), QStringLiteral("A nyelv módosításához a programot újra kell indítani!"));
    GnuGetText::UseLanguage(QStringLiteral("C"));
    // Under "C" there is no translation and the source text itself is returned.
    QCOMPARE(RestartRequiredText(), QStringLiteral("Changing language requires the program to be restarted!"));
}

void tst_LangUtils::qtDialogsSpeakTheLanguage()
{
    // Qt's own texts are English in the source, so nothing is installed and false is no error
    // here.
    QVERIFY(!InstallQtTranslations(QStringLiteral("en")));
    QVERIFY2(InstallQtTranslations(QStringLiteral("hu")), "qtbase_hu.qm missing (package qt6-translations-l10n)");
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Back"), QStringLiteral("Vissza"));
}

void tst_LangUtils::programStartSpeaksTheChosenLanguage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("cfgText");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // expected has the three parts that main prints: the language code, a text from GnuGetText and
    // one from Qt's own translations. A start that sets up just one of the two systems fails.
    QTest::newRow("-lang:de") << QStringList{"-lang:de"} << QByteArray() << "C.UTF-8" << "de|&Ja|Zurück";
    // The file name among the arguments must not disturb the choice.
    QTest::newRow("-lang:hu") << QStringList{"-lang:hu", "doc.html"} << QByteArray() << "C.UTF-8" << "hu|&Igen|Vissza";
    QTest::newRow("language file") << QStringList() << QByteArray("[Language]\nLangID=hu\n") << "C.UTF-8"
                                   << "hu|&Igen|Vissza";
    QTest::newRow("command line over the file") << QStringList{"-l:de"} << QByteArray("[Language]\nLangID=hu\n")
                                                << "C.UTF-8" << "de|&Ja|Zurück";
    // With neither option nor file, the locale of the child process decides.
    QTest::newRow("system language") << QStringList() << QByteArray() << "de_DE.UTF-8" << "de|&Ja|Zurück";
    QTest::newRow("English otherwise") << QStringList() << QByteArray() << "C.UTF-8" << "en|&Yes|Back";
}

// Runs this program as the editor's start would: InitProgramTranslation with its arguments.
void tst_LangUtils::programStartSpeaksTheChosenLanguage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, cfgText);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // A fresh folder as XDG_CONFIG_HOME keeps the settings of the user who runs the tests out of
    // the result.
    QTemporaryDir config;
    if (!cfgText.isEmpty()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        // The child runs the same executable, so its language file has this program's base name,
        // in the folder Koltrane.
        QVERIFY(TestSupport::writeAll(config.filePath(QStringLiteral("Koltrane/") + name + QStringLiteral(".cfg")), cfgText));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("LANG"), locale);
    // LC_ALL takes precedence over LANG, so a value inherited from outside would otherwise hide
    // the row's locale.
    env.insert(QStringLiteral("LC_ALL"), locale);
    QProcess p;
    p.setProcessEnvironment(env);
    // The switch has to come first because main looks at argv[1] alone. The language options
    // follow it and must still be found.
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--print-translation")} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), expected);
}

// Written out instead of a QTEST macro because of the second mode. The switch is tested before
// qExec, which would reject it as an unknown option.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--print-translation") == 0) {
        // The application object has to exist first, since Qt installs translators into it.
        QApplication app(argc, argv);
        InitProgramTranslation();
        // qPrintable encodes for the locale; the rows use UTF-8 locales, so the parent can decode
        // the line with fromUtf8.
        std::printf("%s|%s|%s\n", qPrintable(LangCode()),
                    qPrintable(GnuGetText::dgettext(QStringLiteral("Runtime10"), "&Yes")),
                    qPrintable(QCoreApplication::translate("QFileDialog", "Back")));
        return 0;
    }
    // A full QApplication, because the menu tests create widgets.
    QApplication app(argc, argv);
    tst_LangUtils test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_LangUtils.moc"
