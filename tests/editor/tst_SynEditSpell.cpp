/*
 * Checks the spell checker and the editor features built on it: underlines, search for the next
 * misspelling, popup offer and whole-text check. German (1031), English (1033) and Hungarian
 * (1038) dictionaries are copied once into a shared folder, while the folder for the user's word
 * lists is new for each test. A typical test makes a checker, selects a dictionary by id and then
 * asks about words; destroying, closing or switching the checker is what writes the word list, so
 * files are read after that. Dictionaries can also be built ahead by a worker, and tests of that
 * and of the underlines wait with the QTRY macros, which process events meanwhile.
 */
#include "editor/QueltoMDI.h"
#include "editor/SynEditSpell.h"
#include "editor/insert/HtmlCharDlg.h"
#include "foundation/GnuGetText.h"
#include "platform/HunspellLib.h"
#include "platform/SynEdit.h"

#include "support/SpellTestDicts.h"
#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qsciscintilla.h>

namespace {

// The set most tests start from. A test that needs one flag off removes it with "& ~", so that the
// others stay as they are.
const TSynSpellCheckOptions editorOptions =
    sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords;

// For texts with letters outside ASCII: the bytes of the literal are decoded as UTF-8, so ß or ű
// arrives as one character and positions count letters.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A word and a misspelling in German, Hungarian and English, each after switching to it.
void checksInEachLanguage(TSynEditSpellCheck &checker)
{
    // The cast picks the overload that takes a language id; another one takes a name. A failed
    // QVERIFY returns from this helper only, so callers ask QTest::currentTestFailed() before they
    // go on.
    QVERIFY(checker.SelectDictionary(quint16(1031)));
    QVERIFY(checker.CheckWord(u8("Straße")));
    QVERIFY(!checker.CheckWord(u8("Strase")));
    QVERIFY(checker.SelectDictionary(quint16(1038)));
    QVERIFY(checker.CheckWord(u8("tükörfúrógép")));
    QVERIFY(!checker.CheckWord(u8("árvíztűrö")));
    QVERIFY(checker.SelectDictionary(quint16(1033)));
    QVERIFY(checker.CheckWord(QStringLiteral("receive")));
    QVERIFY(!checker.CheckWord(QStringLiteral("recieve")));
}

} // namespace

class tst_SynEditSpell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadsEveryDictionaryOfTheFolder();
    void loadsTheProgramsDictFolder();
    void languageNamesAreTranslated_data();
    void languageNamesAreTranslated();
    void loadsByIds_data();
    void loadsByIds();
    void acceptsBothLocaleNameForms_data();
    void acceptsBothLocaleNameForms();
    void unknownNameCannotBeSelected();
    void missingFolderLoadsNothing();
    void leavesOutAPairWithoutDic();
    void preparedDictionariesNeedNoFilesLater();
    void onlyTheLanguagesAskedForAreBuiltAhead_data();
    void onlyTheLanguagesAskedForAreBuiltAhead();
    void selectionWaitsForItsDictionary_data();
    void selectionWaitsForItsDictionary();
    void dictionaryThatCannotBeBuiltIsReportedWhenSelected();
    void endingWhileDictionariesAreBuilt_data();
    void endingWhileDictionariesAreBuilt();
    void checkAndSuggest_data();
    void checkAndSuggest();
    void wordsAreTrimmed();
    void singleCharactersAreCorrect();
    void idZeroSwitchesOffAndBackOn();
    void unloadedIdDisablesChecking();
    void addedWordSurvivesARestart();
    void addingTwiceChangesNothing();
    void userListIsCleanedOnClose();
    void switchingKeepsEachUserList();
    void removingTheLastWordEmptiesTheList();
    void unwritableUserFolderIsReported();
    void unreadableUserListIsNotOverwritten();
    void failedSaveKeepsOldList_data();
    void failedSaveKeepsOldList();
    void runsWithoutTheLibrary();
    void checkedAttributes_data();
    void checkedAttributes();
    void defaultUserFolderIsBelowTheRoamingFolder();
    void spellWords_data();
    void spellWords();
    void underlinesOnlyTextOfHtml();
    void underlinesEveryWordWithoutHighlighter();
    void underlinesFollowTheChecker();
    void underlinesFollowEdits();
    void keyRepaintsOnceAndKeepsTheMarks();
    void wordAtTheLastCharacterIsNotUnderlined();
    void documentWindowUnderlinesItsText();
    void noUnderlinesWithoutTheLibrary();
    void underlineIsPaintedUnderTheWord();
    void findsTheNextMisspelling();
    void entitiesAreCheckedAsTheLettersShown_data();
    void entitiesAreCheckedAsTheLettersShown();
    void wordAtCaret();
    void popupOffer_data();
    void popupOffer();
    void suggestionMenuReplacesTheWord();
    void nextMisspellingSelectsEachInTurn();
    void wholeTextCheck_data();
    void wholeTextCheck();

private:
    // An offscreen editor showing text, with a painter on the checker.
    struct TShownEditor {
        // The struct owns the editor. The painter is made on that editor and must not be used once
        // the editor has gone.
        std::unique_ptr<TSynEdit> editor;
        TDrawAutoSpellCheckPlugin *painter = nullptr;
    };
    TShownEditor showEditor(TSynEditSpellCheck *checker, const QString &text, const TSynCustomHighlighter *hl);
    // The underlined words of the editor's text.
    static QStringList underlined(const TShownEditor &shown);
    // A checker on the test folder with the editor's options.
    std::unique_ptr<TSynEditSpellCheck> makeChecker(const TIdArray &ids = {}, THunspellLib *lib = nullptr);
    QString userFile(const QString &dict) const;

    // Shared by the whole run. Tests that delete or damage dictionary files work on a copy of
    // their own, or later tests would miss them.
    QTemporaryDir m_dicts;
    // Held by pointer so that init() can replace it, which also deletes the folder of the test
    // before.
    std::unique_ptr<QTemporaryDir> m_user;
};

// Runs once before the tests. If it fails, Qt Test runs none of them, so a missing library or
// dictionary shows up as one clear message and not as a failure in each test.
void tst_SynEditSpell::initTestCase()
{
    QVERIFY(m_dicts.isValid());
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(m_dicts.path(), &error), qPrintable(error));
    QVERIFY2(THunspellLib::Instance().Available(),
             qPrintable(QStringLiteral("libhunspell-1.7.so.0 is missing: ") + THunspellLib::Instance().ErrorString()));
}

// Qt Test calls this before each test function and again for each data row, so words added in one
// row cannot make a word correct in the next.
void tst_SynEditSpell::init()
{
    m_user = std::make_unique<QTemporaryDir>();
    QVERIFY(m_user->isValid());
}

// Sets the user folder before a dictionary can be selected, because the word list is read from
// there on selection. An empty ids list loads the whole folder. The result of loading is not
// checked here; tests that care call LoadDictionaries themselves. lib lets a test hand in a
// library that cannot be loaded, and it must outlive the checker.
std::unique_ptr<TSynEditSpellCheck> tst_SynEditSpell::makeChecker(const TIdArray &ids, THunspellLib *lib)
{
    auto checker = std::make_unique<TSynEditSpellCheck>(nullptr, caText, lib);
    checker->SetOptions(editorOptions);
    checker->SetUserDirectory(m_user->path());
    checker->LoadDictionaries(m_dicts.path(), ids);
    return checker;
}

// The list is named after the dictionary file: "de_DE" gives "de_DE.user.dic" in the folder init()
// made.
QString tst_SynEditSpell::userFile(const QString &dict) const
{
    return QDir(m_user->path()).filePath(dict + QStringLiteral(".user.dic"));
}

void tst_SynEditSpell::loadsEveryDictionaryOfTheFolder()
{
    TSynEditSpellCheck checker(nullptr);
    QSignalSpy loads(&checker, &TSynEditSpellCheck::DictLoad);
    QVERIFY(checker.LoadDictionaries(m_dicts.path()));
    // The checker adds the closing slash to the path it was given.
    QCOMPARE(checker.DictionaryPath(), m_dicts.path() + QLatin1Char('/'));
    QCOMPARE(checker.AllDictionaries().size(), size_t(3));
    // The order is that of the names in the folder, de_DE, en_US, hu_HU, and so the ids come as
    // 1031, 1033, 1038. Later tests rely on it, for example to know that German is built first.
    QCOMPARE(checker.AllDictionaries()[0].Shortname, QStringLiteral("de_DE"));
    QCOMPARE(checker.AllDictionaries()[0].Id, quint16(1031));
    QCOMPARE(checker.AllDictionaries()[1].Id, quint16(1033));
    QCOMPARE(checker.AllDictionaries()[2].Id, quint16(1038));
    // One progress report per dictionary, in load order.
    QCOMPARE(loads.count(), 3);
    QCOMPARE(loads.at(0).at(0).value<quint16>(), quint16(1031));
    QCOMPARE(loads.at(2).at(0).value<quint16>(), quint16(1038));
    QList<TDictLanguage> langs;
    QVERIFY(checker.GetDictLanguages(langs));
    QCOMPARE(langs.size(), 3);
    QCOMPARE(langs[1].Name, QStringLiteral("English (United States)"));
    QCOMPARE(langs[1].Id, quint16(1033));
    QCOMPARE(langs[2].Name, QStringLiteral("Hungarian (Hungary)"));
    // Loading again does not list the dictionaries twice.
    QVERIFY(checker.LoadDictionaries(m_dicts.path()));
    QCOMPARE(checker.AllDictionaries().size(), size_t(3));
    QCOMPARE(checker.LoadedDictionaries().size(), size_t(3));
}

void tst_SynEditSpell::loadsTheProgramsDictFolder()
{
    // The build links the system's dictionaries into dict/ beside the program.
    const QString dictDir = TestSupport::binDir() + QStringLiteral("/dict");
    TSynEditSpellCheck checker(nullptr);
    checker.SetUserDirectory(m_user->path());
    QVERIFY2(checker.LoadDictionaries(dictDir), qPrintable(dictDir + QStringLiteral(" holds no dictionary")));
    QList<TDictLanguage> langs;
    QVERIFY(checker.GetDictLanguages(langs));
    QList<quint16> ids;
    for (const TDictLanguage &l : langs)
        ids << l.Id;
    // Asks for presence and not for a count, so further dictionaries in the folder do not disturb
    // the test. The loop ends with 1038, which leaves Hungarian selected for the word checked
    // after it.
    for (quint16 id : {quint16(1031), quint16(1033), quint16(1038)}) {
        QVERIFY2(ids.contains(id), qPrintable(QStringLiteral("no dictionary for language %1 in ").arg(id) + dictDir));
        QVERIFY(checker.SelectDictionary(id));
    }
    QVERIFY(checker.CheckWord(u8("tükörfúrógép")));
}

void tst_SynEditSpell::languageNamesAreTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("addCaption");
    QTest::newRow("German") << "de"
                            << QStringList{"Deutsch (Deutschland)", "Englisch (Vereinigte Staaten)", "Ungarisch (Ungarn)"}
                            << u8("\"wrold\" zum Wörterbuch &hinzufügen");
    QTest::newRow("Hungarian") << "hu"
                               << QStringList{u8("Német (Németország)"), u8("Angol (Egyesült Államok)"),
                                              u8("Magyar (Magyarország)")}
                               << u8("\"wrold\" &felvétele a szótárba");
}

void tst_SynEditSpell::languageNamesAreTranslated()
{
    QFETCH(QString, language);
    QFETCH(QStringList, names);
    QFETCH(QString, addCaption);
    // The language is a setting of the whole program and not of the checker, so it has to be set
    // back below.
    GnuGetText::UseLanguage(language);
    auto checker = makeChecker();
    QList<TDictLanguage> langs;
    QVERIFY(checker->GetDictLanguages(langs));
    QStringList found;
    for (const TDictLanguage &l : langs)
        found << l.Name;
    QVERIFY(checker->SelectDictionary(quint16(1038)));
    // Compared with names.last() because Hungarian comes last in load order.
    const QString hungarian = checker->LanguageName();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    TSynEdit editor;
    editor.SetText(QStringLiteral("wrold\n"));
    const QString caption = GetSpellMenuOffer(editor, *checker).AddCaption;
    // Set back before the comparisons: a failed one returns at once and would leave the later
    // tests in this language, where they expect English captions and names.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QCOMPARE(found, names);
    QCOMPARE(hungarian, names.last());
    QCOMPARE(caption, addCaption);
}

void tst_SynEditSpell::loadsByIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("empty list loads all") << QList<int>{} << QStringList{"de_DE", "en_US", "hu_HU"};
    QTest::newRow("one id") << QList<int>{1038} << QStringList{"hu_HU"};
    QTest::newRow("folder order, not list order") << QList<int>{1033, 1031} << QStringList{"de_DE", "en_US"};
    QTest::newRow("id of no installed dictionary") << QList<int>{2057} << QStringList{};
}

// LoadDictionaries reports whether anything was loaded. With ids 1033 and 1031 it loads de_DE and
// en_US in folder order; AllDictionaries still lists the three installed ones, but 1038 cannot be
// selected. An id without a dictionary, such as 2057, loads nothing and gives false.
void tst_SynEditSpell::loadsByIds()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, loaded);
    TIdArray idArray;
    for (int id : ids)
        idArray.push_back(quint16(id));
    TSynEditSpellCheck checker(nullptr);
    QCOMPARE(checker.LoadDictionaries(m_dicts.path(), idArray), !loaded.isEmpty());
    QStringList names;
    for (const TLoadedDict &d : checker.LoadedDictionaries())
        names << d.Shortname;
    QCOMPARE(names, loaded);
    QCOMPARE(checker.AllDictionaries().size(), size_t(3));
    // Only loaded dictionaries can be selected.
    QCOMPARE(checker.SelectDictionary(quint16(1038)), loaded.contains(QStringLiteral("hu_HU")));
}

void tst_SynEditSpell::acceptsBothLocaleNameForms_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("underscore") << "de_DE";
    QTest::newRow("hyphen") << "de-DE";
}

void tst_SynEditSpell::acceptsBothLocaleNameForms()
{
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("de_DE"), &error, fileName), qPrintable(error));
    TSynEditSpellCheck checker(nullptr);
    checker.SetUserDirectory(m_user->path());
    QVERIFY(checker.LoadDictionaries(dir.path()));
    QCOMPARE(checker.AllDictionaries()[0].Id, quint16(1031));
    // The underscore name finds the dictionary even when its files are called de-DE.
    QVERIFY(checker.SelectDictionary(QStringLiteral("de_DE")));
    QVERIFY(checker.CheckWord(u8("Straße")));
    QVERIFY(!checker.CheckWord(u8("Strase")));
    // The word list follows the spelling of the file name and not the one used for selecting, so
    // de-DE files use "de-DE.user.dic".
    QCOMPARE(checker.UserFileName(), fileName + QStringLiteral(".user.dic"));
}

// A file name that is no known locale is loaded with id 0. Filtering by 1033 does not find it,
// although its words are English.
void tst_SynEditSpell::unknownNameCannotBeSelected()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("en_US"), &error, QStringLiteral("en_US-custom")),
             qPrintable(error));
    TSynEditSpellCheck checker(nullptr);
    QVERIFY(checker.LoadDictionaries(dir.path()));
    QCOMPARE(checker.LoadedDictionaries().size(), size_t(1));
    QCOMPARE(checker.LoadedDictionaries()[0].Id, quint32(0));
    QVERIFY(!checker.LoadDictionaries(dir.path(), {1033}));
    // Id 0 means "checking off" in a selection, so this succeeds but does not open the dictionary
    // that happens to carry id 0.
    QVERIFY(checker.SelectDictionary(quint16(0)));
    QVERIFY(!checker.Enabled());
}

// A missing folder is an ordinary failure: false, an empty list and nothing to select. No user
// folder was set either, so the default one applies.
void tst_SynEditSpell::missingFolderLoadsNothing()
{
    TSynEditSpellCheck checker(nullptr);
    QVERIFY(!checker.LoadDictionaries(m_dicts.path() + QStringLiteral("/nothing")));
    QVERIFY(checker.AllDictionaries().empty());
    QVERIFY(!checker.SelectDictionary(quint16(1033)));
    QCOMPARE(checker.UserDirectory(), TSynEditSpellCheck::DefaultUserDirectory());
}

// An .aff file whose .dic is missing must not stop the rest: loading still succeeds with en_US,
// and the missing file is named in LoadErrors.
void tst_SynEditSpell::leavesOutAPairWithoutDic()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("en_US"), &error), qPrintable(error));
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("de_DE"), &error), qPrintable(error));
    QVERIFY(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("de_DE.dic"))));
    TSynEditSpellCheck checker(nullptr);
    QVERIFY(checker.LoadDictionaries(dir.path()));
    QCOMPARE(checker.LoadedDictionaries().size(), size_t(1));
    QCOMPARE(checker.LoadedDictionaries()[0].Shortname, QStringLiteral("en_US"));
    QCOMPARE(checker.LoadErrors().size(), 1);
    QVERIFY2(checker.LoadErrors()[0].contains(QStringLiteral("de_DE.dic")), qPrintable(checker.LoadErrors()[0]));
    QVERIFY(!checker.SelectDictionary(quint16(1031)));
    QVERIFY(checker.SelectDictionary(quint16(1033)));
}

void tst_SynEditSpell::preparedDictionariesNeedNoFilesLater()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(dir.path(), &error), qPrintable(error));
    TSynEditSpellCheck checker(nullptr);
    checker.SetOptions(editorOptions);
    checker.SetUserDirectory(m_user->path());
    QVERIFY(checker.LoadDictionaries(dir.path()));
    QSignalSpy ready(&checker, &TSynEditSpellCheck::DictReady);
    checker.PrepareDictionaries();
    // Asked directly after the start, before any event has been processed. The wait that follows
    // processes events and allows up to a minute for the three reports.
    QVERIFY(!checker.AllDictionariesReady());
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 60000);
    QVERIFY(checker.AllDictionariesReady());
    // In load order.
    QCOMPARE(ready.at(0).at(0).value<quint16>(), quint16(1031));
    QCOMPARE(ready.at(2).at(0).value<quint16>(), quint16(1038));
    // Built: switching the language reads no file any more.
    QVERIFY(QDir(dir.path()).removeRecursively());
    // The second round switches back to dictionaries that were in use before, which shows that
    // they are kept and not read again; the folder is already gone.
    for (int round = 0; round < 2; ++round) {
        checksInEachLanguage(checker);
        if (QTest::currentTestFailed())
            return;
    }
}

// Each row gives the languages asked for and those that must have been built in the end. Doubled
// ids and ids that are not installed must not add anything: 1031 asked for twice is built once,
// and 1049 not at all.
void tst_SynEditSpell::onlyTheLanguagesAskedForAreBuiltAhead_data()
{
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("askedLater"); // a second call
    QTest::addColumn<bool>("laterWhenReady");   // made once the first ones are there, else at once
    QTest::addColumn<QList<int>>("built");      // once the worker is through
    QTest::addColumn<int>("chosenMeanwhile");   // a language not asked for, chosen while the worker builds
    const QList<int> none;
    QTest::newRow("one language") << QList<int>{1033} << none << false << QList<int>{1033} << 0;
    QTest::newRow("two languages") << QList<int>{1038, 1031} << none << false << QList<int>{1031, 1038} << 0;
    QTest::newRow("the same language twice") << QList<int>{1031, 1031} << none << false << QList<int>{1031} << 0;
    QTest::newRow("a language that is not installed") << QList<int>{1049} << none << false << none << 0;
    QTest::newRow("none") << none << none << false << none << 0;
    QTest::newRow("another chosen while the worker builds") << QList<int>{1038} << none << false
                                                             << QList<int>{1038} << 1031;
    QTest::newRow("more asked for while the worker builds")
        << QList<int>{1038} << QList<int>{1031, 1038} << false << QList<int>{1031, 1038} << 0;
    QTest::newRow("more asked for after the worker ended")
        << QList<int>{1033} << QList<int>{1031, 1033} << true << QList<int>{1031, 1033} << 0;
}

void tst_SynEditSpell::onlyTheLanguagesAskedForAreBuiltAhead()
{
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, askedLater);
    QFETCH(bool, laterWhenReady);
    QFETCH(QList<int>, built);
    QFETCH(int, chosenMeanwhile);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(dir.path(), &error), qPrintable(error));
    // Hungarian twice: only the first of an id is the one a selection opens.
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("hu_HU"), &error, QStringLiteral("hu-HU")),
             qPrintable(error));
    TSynEditSpellCheck checker(nullptr);
    checker.SetOptions(editorOptions);
    checker.SetUserDirectory(m_user->path());
    QVERIFY(checker.LoadDictionaries(dir.path()));
    // Three languages plus the second Hungarian pair, which carries the same id 1038.
    QCOMPARE(checker.LoadedDictionaries().size(), size_t(4));
    QSignalSpy ready(&checker, &TSynEditSpellCheck::DictReady);
    // Turns the plain ints of the data table into the id list the checker takes.
    const auto idsOf = [](const QList<int> &list) {
        TIdArray ids;
        for (int id : list)
            ids.push_back(quint16(id));
        return ids;
    };
    checker.PrepareDictionaries(idsOf(asked));
    if (!askedLater.isEmpty()) {
        if (laterWhenReady)
            QTRY_VERIFY_WITH_TIMEOUT(checker.AllDictionariesReady(), 60000);
        checker.PrepareDictionaries(idsOf(askedLater));
    }
    if (chosenMeanwhile) {
        // Built there and then, one object after the other with the worker's.
        QVERIFY(checker.SelectDictionary(quint16(chosenMeanwhile)));
        QVERIFY(checker.DictionaryBuilt(quint16(chosenMeanwhile)));
        QVERIFY(!checker.CheckWord(u8("Strase")));
        QVERIFY(checker.CheckWord(u8("Straße")));
    }
    // Must also become true when there was nothing to build, as in the rows "none" and "a language
    // that is not installed".
    QTRY_VERIFY_WITH_TIMEOUT(checker.AllDictionariesReady(), 60000);
    // Reports count what the worker built. In the row that asks for 1038 and chooses 1031
    // meanwhile, two dictionaries exist in the end but just one report is due, since 1031 was
    // built by the selection. A language asked for in both calls is also reported once.
    QCOMPARE(ready.count(), built.size());
    const QList<int> all{1031, 1033, 1038};
    for (int id : all)
        QCOMPARE(checker.DictionaryBuilt(quint16(id)), built.contains(id) || id == chosenMeanwhile);
    // Every dictionary stays listed.
    QList<TDictLanguage> langs;
    checker.GetDictLanguages(langs);
    QCOMPARE(langs.size(), 4);
    // Those built need their files no more.
    for (int id : built) {
        const QString name = id == 1031 ? QStringLiteral("de_DE") : id == 1033 ? QStringLiteral("en_US") : QStringLiteral("hu_HU");
        QVERIFY(QFile::remove(QDir(dir.path()).filePath(name + QStringLiteral(".aff"))));
        QVERIFY(QFile::remove(QDir(dir.path()).filePath(name + QStringLiteral(".dic"))));
    }
    // Each other one is built when it is first chosen, then kept.
    for (int round = 0; round < 2; ++round) {
        // The first round builds the languages not prepared from the files still there. Then the
        // folder is removed, so the second round can succeed only with what was kept. With just
        // 1033 asked for, German and Hungarian are built here.
        checksInEachLanguage(checker);
        if (QTest::currentTestFailed())
            return;
        if (round == 0)
            QVERIFY(QDir(dir.path()).removeRecursively());
    }
    for (int id : all)
        QVERIFY(checker.DictionaryBuilt(quint16(id)));
    // An id that is not installed answers false, even after the others have been built.
    QVERIFY(!checker.DictionaryBuilt(quint16(1049)));
}

void tst_SynEditSpell::selectionWaitsForItsDictionary_data()
{
    QTest::addColumn<QList<int>>("selections"); // made while the dictionaries are built
    QTest::addColumn<int>("langId");            // open at the end
    QTest::addColumn<bool>("enabled");
    QTest::newRow("selected") << QList<int>{1033} << 1033 << true;
    QTest::newRow("selected twice") << QList<int>{1033, 1033} << 1033 << true;
    QTest::newRow("switched off meanwhile") << QList<int>{1033, 0} << 1033 << false;
    QTest::newRow("another one meanwhile") << QList<int>{1033, 1038} << 1038 << true;
}

// A selection made while the worker is busy is remembered and carried out when its dictionary
// arrives; the last one made counts. Selecting 1033 and then 1038 ends with 1038 open. Selecting
// 1033 and then 0 opens 1033 but leaves checking off.
void tst_SynEditSpell::selectionWaitsForItsDictionary()
{
    QFETCH(QList<int>, selections);
    QFETCH(int, langId);
    QFETCH(bool, enabled);
    // Both lists hold the same word, so the check for user words below fits whichever of the two
    // dictionaries is open at the end.
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("en_US")), "Queltoish\r\n"));
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("hu_HU")), "Queltoish\r\n"));
    auto checker = makeChecker();
    QSignalSpy selected(checker.get(), &TSynEditSpellCheck::DictSelect);
    checker->PrepareDictionaries();
    // de_DE comes first: nothing after it is there yet.
    for (int id : selections)
        checker->SelectDictionary(quint16(id));
    // While the selection waits, checking is off and a wrong word passes as correct. Otherwise a
    // text would be marked wrong throughout until the dictionary arrives.
    QVERIFY(checker->SelectionPending());
    QVERIFY(!checker->Enabled());
    QVERIFY(checker->CheckWord(QStringLiteral("recieve")));
    QTRY_VERIFY_WITH_TIMEOUT(checker->AllDictionariesReady(), 60000);
    QVERIFY(!checker->SelectionPending());
    QCOMPARE(checker->LangId(), quint16(langId));
    QVERIFY(checker->HasDictionary());
    QCOMPARE(checker->Enabled(), enabled);
    QVERIFY(selected.count() >= 1);
    if (enabled) {
        // With the user's words, as a selection made later.
        QVERIFY(checker->CheckWord(QStringLiteral("Queltoish")));
        QVERIFY(!checker->CheckWord(langId == 1033 ? QStringLiteral("recieve") : QStringLiteral("xqzwvk")));
        QCOMPARE(checker->UserDict(), QStringList{QStringLiteral("Queltoish")});
    } else {
        // The dictionary is open but switched off, so the wrong word passes. Selecting the same id
        // again turns checking on without a further wait.
        QVERIFY(checker->CheckWord(QStringLiteral("recieve")));
        QVERIFY(checker->SelectDictionary(quint16(1033)));
        QVERIFY(!checker->CheckWord(QStringLiteral("recieve")));
    }
}

// Damages two of three dictionaries in different ways: German loses its .dic and Hungarian gets an
// unusable .aff. Loading still lists three, so neither fault shows before the building, and the
// error has to come with the selection.
void tst_SynEditSpell::dictionaryThatCannotBeBuiltIsReportedWhenSelected()
{
    QTemporaryDir dir;
    QString error;
    for (const char *name : {"de_DE", "en_US", "hu_HU"})
        QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QString::fromLatin1(name), &error), qPrintable(error));
    // An encoding no converter knows.
    QVERIFY(TestSupport::writeAll(QDir(dir.path()).filePath(QStringLiteral("hu_HU.aff")), "SET X-NO-SUCH-SET\n"));
    TSynEditSpellCheck checker(nullptr);
    checker.SetOptions(editorOptions);
    checker.SetUserDirectory(m_user->path());
    QVERIFY(checker.LoadDictionaries(dir.path()));
    QCOMPARE(checker.LoadedDictionaries().size(), size_t(3));
    // Gone between the look at the folder and the building.
    QVERIFY(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("de_DE.dic"))));
    QSignalSpy ready(&checker, &TSynEditSpellCheck::DictReady);
    checker.PrepareDictionaries();
    // False has two meanings here: still waiting or failed. SelectionPending tells them apart, and
    // it is true at this point.
    QVERIFY(!checker.SelectDictionary(quint16(1031)));
    QVERIFY(checker.SelectionPending());
    // Each is handed over, built or not: nothing waits for it for ever.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 60000);
    QVERIFY(checker.AllDictionariesReady());
    QVERIFY(!checker.SelectionPending());
    QVERIFY(!checker.Enabled());
    // The waiting selection ended in failure, so the id goes back to 0 and checking stays off.
    // LastError names the pair by its .aff file.
    QCOMPARE(checker.LangId(), quint16(0));
    QVERIFY2(checker.LastError().startsWith(QStringLiteral("Cannot open the dictionary: ")), qPrintable(checker.LastError()));
    QVERIFY2(checker.LastError().endsWith(QStringLiteral("de_DE.aff")), qPrintable(checker.LastError()));
    // The worker has already tried this one. Selecting it must fail again and put its own file
    // into LastError in place of the German one.
    QVERIFY(!checker.SelectDictionary(quint16(1038)));
    QVERIFY2(checker.LastError().endsWith(QStringLiteral("hu_HU.aff")), qPrintable(checker.LastError()));
    QVERIFY(checker.SelectDictionary(quint16(1033)));
    QVERIFY(!checker.CheckWord(QStringLiteral("recieve")));
    // Put back, it opens on the next selection.
    QVERIFY2(SpellTestDicts::copyDictionary(dir.path(), QStringLiteral("de_DE"), &error), qPrintable(error));
    QVERIFY(checker.SelectDictionary(quint16(1031)));
    QVERIFY(!checker.CheckWord(u8("Strase")));
}

void tst_SynEditSpell::endingWhileDictionariesAreBuilt_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("checkers");
    QTest::newRow("nothing selected") << 0 << 1;
    QTest::newRow("a selection waiting") << 1038 << 1;
    QTest::newRow("two checkers building at once") << 1033 << 2;
}

// Destroys a checker while its worker may still be building. That must neither hang nor crash nor
// stop a second checker, whose building has to run to its end.
void tst_SynEditSpell::endingWhileDictionariesAreBuilt()
{
    QFETCH(int, selected);
    QFETCH(int, checkers);
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("hu_HU")), "Queltoish\r\n"));
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("en_US")), "Queltoish\r\n"));
    std::vector<std::unique_ptr<TSynEditSpellCheck>> list;
    for (int i = 0; i < checkers; ++i) {
        list.push_back(makeChecker());
        list.back()->PrepareDictionaries();
        if (selected)
            list.back()->SelectDictionary(quint16(selected));
    }
    // The first goes while the others still build theirs.
    list.front().reset();
    // Runs only in the row with two checkers, which selects 1033; that is why English words can be
    // used here.
    for (size_t i = 1; i < list.size(); ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(list[i]->AllDictionariesReady(), 60000);
        QVERIFY(list[i]->Enabled());
        QVERIFY(!list[i]->CheckWord(QStringLiteral("recieve")));
        QVERIFY(list[i]->CheckWord(QStringLiteral("Queltoish")));
    }
    // Destroying a checker is what writes its list, so the files are compared after this.
    list.clear();
    // A list whose words were never read is not written over.
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("hu_HU"))), QByteArray("Queltoish\r\n"));
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("en_US"))), QByteArray("Queltoish\r\n"));
}

void tst_SynEditSpell::checkAndSuggest_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("suggestion");
    QTest::newRow("English") << 1033 << "receive" << "recieve" << "receive";
    QTest::newRow("German sharp s") << 1031 << u8("Straße") << u8("Strase") << u8("Straße");
    QTest::newRow("German umlauts") << 1031 << u8("Größe") << u8("Grösse") << u8("Größe");
    QTest::newRow("Hungarian double acute") << 1038 << u8("árvíztűrő") << u8("árvíztűrö") << u8("árvíztűrő");
    QTest::newRow("Hungarian compound") << 1038 << u8("tükörfúrógép") << u8("tükörfurógép") << u8("tükörfúrógép");
}

void tst_SynEditSpell::checkAndSuggest()
{
    QFETCH(int, langId);
    QFETCH(QString, good);
    QFETCH(QString, bad);
    QFETCH(QString, suggestion);
    auto checker = makeChecker();
    QSignalSpy selects(checker.get(), &TSynEditSpellCheck::DictSelect);
    QVERIFY(checker->SelectDictionary(quint16(langId)));
    // One selection gives one DictSelect, even though the dictionary has to be built first.
    QCOMPARE(selects.count(), 1);
    QVERIFY(checker->Enabled());
    QCOMPARE(checker->LangId(), quint16(langId));
    QVERIFY(checker->CheckWord(good));
    QVERIFY(!checker->CheckWord(bad));
    QStringList list{QStringLiteral("kept")};
    // The result is the length of the whole list and not the number of words added: with "kept"
    // already in it and three suggestions it would be 4.
    const int n = checker->GetSuggestions(bad, list);
    QCOMPARE(n, int(list.size()));
    QCOMPARE(list.first(), QStringLiteral("kept")); // appended, not replaced
    QVERIFY2(list.contains(suggestion), qPrintable(list.join(QLatin1Char(','))));
}

// Blanks, tabs and line ends around a word are dropped before it is checked, added or removed.
// What is then empty counts as correct, so blank text is not reported.
void tst_SynEditSpell::wordsAreTrimmed()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QVERIFY(checker->CheckWord(QStringLiteral("  house\t")));
    QVERIFY(!checker->CheckWord(QStringLiteral(" hosue\r\n")));
    QVERIFY(checker->CheckWord(QStringLiteral("   ")));
    QVERIFY(checker->CheckWord(QString()));
    checker->AddDictWord(QStringLiteral("  Queltoword \t"));
    QCOMPARE(checker->UserDict(), QStringList{QStringLiteral("Queltoword")});
    QVERIFY(checker->CheckWord(QStringLiteral("Queltoword")));
    checker->RemoveDictWord(QStringLiteral(" Queltoword "));
    QVERIFY(checker->UserDict().isEmpty());
    QVERIFY(!checker->CheckWord(QStringLiteral("Queltoword")));
}

void tst_SynEditSpell::singleCharactersAreCorrect()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    // A letter that is no English word. With sscoIgnoreSingleChars it passes unchecked; without
    // the flag the dictionary decides and refuses it.
    const QString single = u8("ŧ");
    QVERIFY(checker->CheckWord(single));
    checker->SetOptions(editorOptions & ~TSynSpellCheckOptions(sscoIgnoreSingleChars));
    QVERIFY(!checker->CheckWord(single));
}

// Id 0 is a pause and not a close. The open dictionary and its user words are kept, but words pass
// unchecked, no suggestions come and added words are dropped.
void tst_SynEditSpell::idZeroSwitchesOffAndBackOn()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    checker->AddDictWord(QStringLiteral("Queltowort"));
    QVERIFY(checker->SelectDictionary(quint16(0)));
    QVERIFY(!checker->Enabled());
    QVERIFY(checker->CheckWord(QStringLiteral("Strase")));
    QStringList list;
    QCOMPARE(checker->GetSuggestions(QStringLiteral("Strase"), list), 0);
    checker->AddDictWord(QStringLiteral("Nichtaufgenommen"));
    // The same id again turns checking back on with the open dictionary and its words.
    QSignalSpy selects(checker.get(), &TSynEditSpellCheck::DictSelect);
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    // No DictSelect, because the dictionary was open all along. The word added during the pause is
    // missing from the list below.
    QCOMPARE(selects.count(), 0);
    QVERIFY(checker->Enabled());
    QVERIFY(!checker->CheckWord(QStringLiteral("Strase")));
    QVERIFY(checker->CheckWord(QStringLiteral("Queltowort")));
    QCOMPARE(checker->UserDict(), QStringList{QStringLiteral("Queltowort")});
}

// Selecting an id that was not loaded closes the open dictionary, unlike id 0. LangId goes to 0
// and HasDictionary to false, so English does not go on checking a text that is meant to be
// German.
void tst_SynEditSpell::unloadedIdDisablesChecking()
{
    auto checker = makeChecker({1033});
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QVERIFY(!checker->SelectDictionary(quint16(1031)));
    QVERIFY(!checker->Enabled());
    QCOMPARE(checker->LangId(), quint16(0));
    QVERIFY(!checker->HasDictionary());
    QVERIFY(checker->CheckWord(QStringLiteral("hosue")));
}

void tst_SynEditSpell::addedWordSurvivesARestart()
{
    // Holds a hyphen and two letters outside ASCII, so a wrong encoding would show in the bytes of
    // the file.
    const QString word = u8("Quelto-Größe");
    {
        auto checker = makeChecker();
        QVERIFY(checker->SelectDictionary(quint16(1031)));
        // Wrong before it is added; so if it is correct later, that comes from the user's list and
        // not from the dictionary.
        QVERIFY(!checker->CheckWord(word));
        QSignalSpy added(checker.get(), &TSynEditSpellCheck::AddWord);
        checker->AddDictWord(word);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), word);
        QVERIFY(checker->Modified());
        QVERIFY(checker->CheckWord(word));
    } // destroying the checker writes the list
    const QByteArray bytes = TestSupport::readAll(userFile(QStringLiteral("de_DE")));
    QCOMPARE(bytes, word.toUtf8() + "\r\n"); // UTF-8 without BOM, CR LF
    // A second checker stands for the restart: it knows the word only if it has read the file.
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    QVERIFY(checker->CheckWord(word));
    QCOMPARE(checker->UserDict(), QStringList{word});
}

void tst_SynEditSpell::addingTwiceChangesNothing()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    checker->AddDictWord(QStringLiteral("Quelto"));
    // Saving clears Modified, so the flag can show whether the next call changed anything. "
    // Quelto " is trimmed first and then found in the list: no signal, no change and nothing to
    // write.
    QVERIFY(checker->SaveUserDictionary());
    QVERIFY(!checker->Modified());
    QSignalSpy added(checker.get(), &TSynEditSpellCheck::AddWord);
    checker->AddDictWord(QStringLiteral(" Quelto "));
    QCOMPARE(added.count(), 0);
    QVERIFY(!checker->Modified());
    QCOMPARE(checker->UserDict().size(), 1);
}

// The input mixes CR LF and LF and its last line has no line end. The order is by character code:
// capitals come before small letters, and "á" (U+00E1) after "z" (U+007A), so "zöldség" stands
// before "árvíztűrőx".
void tst_SynEditSpell::userListIsCleanedOnClose()
{
    // Blank lines, surrounding blanks, duplicates and no order; read, then rewritten clean.
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("hu_HU")),
                                  u8("  zöldség \r\n\r\nQuelto\n\t\nárvíztűrőx\r\nQuelto\r\nAbc").toUtf8()));
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1038)));
    const QStringList expected{QStringLiteral("Abc"), QStringLiteral("Quelto"), u8("zöldség"), u8("árvíztűrőx")};
    QCOMPARE(checker->UserDict(), expected);
    QVERIFY(checker->CheckWord(u8("árvíztűrőx")));
    // No word was added or removed, yet closing writes the file, because the list read from it
    // differed from its clean form.
    QVERIFY(checker->CloseDictionary());
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("hu_HU"))),
             u8("Abc\r\nQuelto\r\nzöldség\r\nárvíztűrőx\r\n").toUtf8());
}

void tst_SynEditSpell::switchingKeepsEachUserList()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    checker->AddDictWord(QStringLiteral("Queltoish"));
    QVERIFY(checker->CheckWord(QStringLiteral("house")));
    QSignalSpy closes(checker.get(), &TSynEditSpellCheck::DictClose);
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    QVERIFY(closes.count() >= 1);
    // The English list is on disk as soon as German is selected, without a separate save. Then the
    // words in memory are those of the German list, which is still empty.
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("en_US"))), QByteArray("Queltoish\r\n"));
    QVERIFY(checker->UserDict().isEmpty());
    QVERIFY(!checker->CheckWord(QStringLiteral("Queltoish")));
    QVERIFY(checker->CheckWord(QStringLiteral("Haus")));
    QVERIFY(!checker->CheckWord(QStringLiteral("house")));
    checker->AddDictWord(u8("Quelto-Straße"));
    QVERIFY(checker->SelectDictionary(quint16(1038)));
    QVERIFY(checker->CheckWord(u8("tükörfúrógép")));
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QVERIFY(checker->CheckWord(QStringLiteral("Queltoish")));
    QVERIFY(!checker->CheckWord(u8("Quelto-Straße")));
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("de_DE"))), u8("Quelto-Straße\r\n").toUtf8());
    // Hungarian was open but got no word, so no empty file is made for it.
    QVERIFY(!QFile::exists(userFile(QStringLiteral("hu_HU"))));
}

// Three checkers one after the other: one adds the word, one removes it, one looks. The blocks end
// the first two so that they write their lists.
void tst_SynEditSpell::removingTheLastWordEmptiesTheList()
{
    {
        auto checker = makeChecker();
        QVERIFY(checker->SelectDictionary(quint16(1033)));
        checker->AddDictWord(QStringLiteral("Queltoish"));
    }
    QVERIFY(QFile::exists(userFile(QStringLiteral("en_US"))));
    {
        auto checker = makeChecker();
        QVERIFY(checker->SelectDictionary(quint16(1033)));
        // The emptied list has to be saved like any other. If an empty one were skipped on saving,
        // the old file would bring the word back.
        checker->RemoveDictWord(QStringLiteral("Queltoish"));
    }
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QVERIFY(!checker->CheckWord(QStringLiteral("Queltoish")));
    QVERIFY(checker->UserDict().isEmpty());
}

void tst_SynEditSpell::unwritableUserFolderIsReported()
{
    // A file where the folder should be: the folder cannot be created.
    const QString blocker = QDir(m_user->path()).filePath(QStringLiteral("blocker"));
    QVERIFY(TestSupport::writeAll(blocker, "x"));
    auto checker = makeChecker();
    // The path leads through a plain file, so making the folder fails for any user, root included.
    checker->SetUserDirectory(blocker + QStringLiteral("/SynSpell"));
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    checker->AddDictWord(QStringLiteral("Queltoish"));
    QVERIFY(!checker->SaveUserDictionary());
    QVERIFY(checker->Modified()); // kept, so that a later save can still write it
    QVERIFY2(checker->LastError().contains(QStringLiteral("en_US.user.dic")), qPrintable(checker->LastError()));
    // Once the folder can be made, the words are written.
    checker->SetUserDirectory(QDir(m_user->path()).filePath(QStringLiteral("later")));
    QVERIFY(checker->SaveUserDictionary());
    QCOMPARE(TestSupport::readAll(QDir(m_user->path()).filePath(QStringLiteral("later/en_US.user.dic"))),
             QByteArray("Queltoish\r\n"));
}

void tst_SynEditSpell::unreadableUserListIsNotOverwritten()
{
    // A folder in place of the list cannot be read (a mode bit would not stop root).
    QVERIFY(QDir(m_user->path()).mkpath(QStringLiteral("en_US.user.dic/keep")));
    auto checker = makeChecker();
    // The selection succeeds although the list cannot be read; LastError carries the problem.
    // Words can still be added and count for this session.
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QVERIFY2(checker->LastError().contains(QStringLiteral("en_US.user.dic")), qPrintable(checker->LastError()));
    checker->AddDictWord(QStringLiteral("Queltoish"));
    QVERIFY(checker->CheckWord(QStringLiteral("Queltoish")));
    // Saving is refused because the words in the file are unknown: writing now would replace them
    // with the single new one. Closing reports the same failure.
    QVERIFY(!checker->SaveUserDictionary());
    QVERIFY(!checker->CloseDictionary());
    QVERIFY(QFileInfo(userFile(QStringLiteral("en_US")) + QStringLiteral("/keep")).isDir());
}

void tst_SynEditSpell::failedSaveKeepsOldList_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("0 bytes left") << qint64(0);
    QTest::newRow("8 KiB left") << qint64(8192);
}

void tst_SynEditSpell::failedSaveKeepsOldList()
{
    QFETCH(qint64, limit);
    // A list of about 10,000 bytes, sorted and clean as the checker writes it.
    QStringList words;
    for (int i = 0; i < 1000; ++i)
        words << QStringLiteral("queltoword%1").arg(i, 4, 10, QLatin1Char('0'));
    // A line is "queltoword" with four digits and CR LF, 16 bytes, so 1000 lines make 16,000
    // bytes, more than even the larger limit of 8192. The padding with zeros makes the order of
    // the numbers the sorted order.
    const QByteArray old = (words.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("en_US")), old));
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    QCOMPARE(checker->UserDict().size(), 1000);
    checker->AddDictWord(u8("Quelto-Größe"));
    bool saved = true;
    {
        // The limit covers the save alone. It ends with the block, before the results are read.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        saved = checker->SaveUserDictionary();
    }
    QVERIFY(!saved);
    QVERIFY(checker->Modified());
    QVERIFY2(checker->LastError().contains(QStringLiteral("en_US.user.dic")), qPrintable(checker->LastError()));
    QVERIFY2(checker->LastError().endsWith(WriteFaults::TooLargeText()), qPrintable(checker->LastError()));
    // The old list must be intact byte for byte, so a failed write may not have touched it. The
    // next check lists hidden files too, to find a partly written file left beside it.
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("en_US"))), old);
    QCOMPARE(QDir(m_user->path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("en_US.user.dic")}));
}

void tst_SynEditSpell::runsWithoutTheLibrary()
{
    // Declared before the checker that uses it, so it is destroyed after it.
    THunspellLib absent(QStringLiteral("libhunspell-absent-for-test.so.0"));
    QVERIFY(!absent.Load());
    QVERIFY(TestSupport::writeAll(userFile(QStringLiteral("en_US")), "Queltoish\r\n"));
    auto checker = makeChecker({}, &absent);
    QCOMPARE(checker->LoadedDictionaries().size(), size_t(3)); // the list is still offered
    QVERIFY(!checker->SelectDictionary(quint16(1033)));
    QVERIFY(!checker->Enabled());
    // Asking again does not claim success without a dictionary.
    QVERIFY(!checker->SelectDictionary(quint16(1033)));
    QVERIFY(!checker->Enabled());
    QVERIFY(checker->CheckWord(QStringLiteral("hosue")));
    QStringList list;
    QCOMPARE(checker->GetSuggestions(QStringLiteral("hosue"), list), 0);
    QSignalSpy added(checker.get(), &TSynEditSpellCheck::AddWord);
    checker->AddDictWord(QStringLiteral("Another"));
    QCOMPARE(added.count(), 0);
    QVERIFY(checker->UserDict().isEmpty());
    // Destroying the checker must not write: the list was never read, since no dictionary was
    // opened, and saving would empty the file.
    checker.reset();
    QCOMPARE(TestSupport::readAll(userFile(QStringLiteral("en_US"))), QByteArray("Queltoish\r\n"));
}

void tst_SynEditSpell::checkedAttributes_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::newRow("text") << int(caText) << "Text" << true;
    QTest::newRow("case does not matter") << int(caText) << "text" << true;
    QTest::newRow("comment not asked for") << int(caText) << "Comment" << false;
    QTest::newRow("comment asked for") << int(caText | caComment) << "Comment" << true;
    QTest::newRow("tag name") << int(caText | caComment | caString | caDocumentation) << "Reserved Word" << false;
}

// The highlighter's name for a piece of text is matched against the chosen flags. "Reserved Word",
// the name given for tag names, belongs to none of the four flags in the table, so tags stay
// unchecked.
void tst_SynEditSpell::checkedAttributes()
{
    QFETCH(int, attributes);
    QFETCH(QString, name);
    QFETCH(bool, checked);
    TSynEditSpellCheck checker(nullptr, TCheckAttributes(attributes));
    QCOMPARE(checker.CheckHighlighterAttribute(name), checked);
}

void tst_SynEditSpell::defaultUserFolderIsBelowTheRoamingFolder()
{
    // The test runner sets XDG_CONFIG_HOME.
    const QString roaming = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Without this check an unset variable would make the expected path "/SynSpell/".
    QVERIFY(!roaming.isEmpty());
    QCOMPARE(TSynEditSpellCheck::DefaultUserDirectory(), roaming + QStringLiteral("/SynSpell/"));
    TSynEditSpellCheck checker(nullptr);
    QCOMPARE(checker.UserDirectory(), roaming + QStringLiteral("/SynSpell/"));
    // The folder need not exist to be set; the closing slash is added here too.
    checker.SetUserDirectory(QStringLiteral("/some/where"));
    QCOMPARE(checker.UserDirectory(), QStringLiteral("/some/where/"));
}

void tst_SynEditSpell::spellWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks and punctuation") << "Hello, world! (again)" << QStringList{"Hello", "world", "again"};
    QTest::newRow("inner apostrophe") << "don't 'quoted' it's" << QStringList{"don't", "quoted", "it's"};
    QTest::newRow("typographic apostrophe") << u8("isn’t") << QStringList{u8("isn’t")};
    QTest::newRow("accented letters") << u8("Größe—Straße árvíztűrő") << QStringList{u8("Größe"), u8("Straße"), u8("árvíztűrő")};
    QTest::newRow("hyphen splits") << "well-known" << QStringList{"well", "known"};
    QTest::newRow("tags are words too") << "<p>Text</p>" << QStringList{"p", "Text", "p"};
    QTest::newRow("no word") << " ... " << QStringList{};
    // A word is returned as written in the source, with its entities. An entity that stands for a
    // letter joins its neighbours into one word, while others such as &amp; or &nbsp; part them.
    QTest::newRow("letter entities inside") << "Caf&eacute; Gr&ouml;&szlig;e" << QStringList{"Caf&eacute;", "Gr&ouml;&szlig;e"};
    QTest::newRow("numeric letter entities") << "Caf&#233; &#x41;&#66;C" << QStringList{"Caf&#233;", "&#x41;&#66;C"};
    QTest::newRow("entities of no letter part words") << "Tom&amp;Jim q&nbsp;w &hellip;k"
                                                      << QStringList{"Tom", "Jim", "q", "w", "k"};
    // A name that is not in the list is plain text, so "&" and ";" part it and "nope" is a word of
    // its own.
    QTest::newRow("unknown entity is no letter") << "x&nope;y" << QStringList{"x", "nope", "y"};
}

void tst_SynEditSpell::spellWords()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    // The named entities are known from this list; it must be loaded before a line such as
    // "Caf&eacute;" can be split rightly.
    HtmlCharDialog()->LoadCharList(QStringLiteral(QUELTO_BIN_DIR), QStringLiteral("html-codes.txt"),
                                   QStringLiteral("html-codes.txt"));
    QStringList found;
    // The search goes on from the end of the word found, and a negative Start ends it. For
    // "well-known" it finds "well" at 0, then searches from 4 and finds "known" at 5.
    for (TSpellWord w = NextSpellWord(line, 0); w.Start >= 0; w = NextSpellWord(line, w.Start + w.Length))
        found << line.mid(w.Start, w.Length);
    QCOMPARE(found, words);
    // From any index inside a word, the same word is found.
    for (const QString &word : words) {
        const int at = int(line.indexOf(word));
        // The index just behind the last character is included: a caret standing right after a
        // word still belongs to it.
        for (int i = at; i <= at + word.size(); ++i) {
            const TSpellWord w = SpellWordAt(line, i);
            QCOMPARE(line.mid(w.Start, w.Length), word);
        }
    }
}

// The highlighter is set before the text; with none, the text is plain and each word counts.
// Editor and painter keep using the highlighter and the checker, so the caller must keep both
// alive longer than the result.
tst_SynEditSpell::TShownEditor tst_SynEditSpell::showEditor(TSynEditSpellCheck *checker, const QString &text,
                                                            const TSynCustomHighlighter *hl)
{
    TShownEditor shown;
    shown.editor = std::make_unique<TSynEdit>();
    shown.editor->resize(900, 400);
    if (hl)
        shown.editor->SetHighlighter(hl);
    shown.editor->SetText(text);
    shown.painter = new TDrawAutoSpellCheckPlugin(shown.editor.get(), checker);
    shown.editor->show();
    // A warning and not QVERIFY, because QVERIFY returns without a value and this function has to
    // return one.
    if (!QTest::qWaitForWindowExposed(shown.editor.get()))
        qWarning("editor not exposed");
    return shown;
}

// The ranges count characters of the whole text, not bytes, so they can be cut out of it directly
// even after letters such as ß.
QStringList tst_SynEditSpell::underlined(const TShownEditor &shown)
{
    QStringList words;
    const QString text = shown.editor->Text();
    for (const auto &[start, length] : shown.painter->UnderlinedRanges())
        words << text.mid(start, length);
    return words;
}

// Words in attributes, comments and scripts are wrong here on purpose and must stay unmarked. The
// "x" after &nbsp; is skipped as a single character, and neither entity counts as a word.
void tst_SynEditSpell::underlinesOnlyTextOfHtml()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TSynCustomHighlighter html(hkHtml);
    const QString text = QStringLiteral(
        "<html><body class=\"wrongclas\">\r\n"
        "<p title=\"Baad tittle\">This sentance has a misteak.</p>\r\n"
        "<!-- a commment with errrors -->\r\n"
        "<script>var speling = \"wrongg\";</script>\r\n"
        "<p>Last wrold &amp; &nbsp;x</p>\r\n"
        "</body></html>\r\n");
    const TShownEditor shown = showEditor(checker.get(), text, &html);
    // Marks are set when the editor paints, which happens some time after show(), so the result is
    // waited for.
    QTRY_COMPARE(underlined(shown), (QStringList{"sentance", "misteak", "wrold"}));
}

void tst_SynEditSpell::underlinesEveryWordWithoutHighlighter()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    // Offsets after multi-byte characters must land on the right word.
    const QString text = u8("Die Straße ist groß, aber die Strasze nicht.\r\nÜberall <b>Grösse</b> Größe\r\n");
    const TShownEditor shown = showEditor(checker.get(), text, nullptr);
    // Tags count as words in plain text. The "b" of the tags is not marked because single
    // characters are ignored.
    QTRY_COMPARE(underlined(shown), (QStringList{"Strasze", u8("Grösse")}));
}

void tst_SynEditSpell::underlinesFollowTheChecker()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TShownEditor shown = showEditor(checker.get(), QStringLiteral("One wrold and Quelto here\n"), nullptr);
    QTRY_COMPARE(underlined(shown), (QStringList{"wrold", "Quelto"}));
    checker->AddDictWord(QStringLiteral("Quelto"));
    // The test asks for a repaint after each change of the checker, as the marks are worked out
    // anew when the editor paints.
    shown.editor->update();
    QTRY_COMPARE(underlined(shown), QStringList{"wrold"});
    QVERIFY(checker->SelectDictionary(quint16(0)));
    shown.editor->update();
    QTRY_COMPARE(underlined(shown), QStringList{});
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    shown.editor->update();
    QTRY_COMPARE(underlined(shown), QStringList{"wrold"});
    // The same text is wrong in German in other places.
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    shown.editor->update();
    // In German all five words are wrong, also "One" and "here". The marks must follow the
    // dictionary now selected and not keep results of the English one.
    QTRY_COMPARE(underlined(shown), (QStringList{"One", "wrold", "and", "Quelto", "here"}));
    checker->SetOptions(checker->Options() & ~TSynSpellCheckOptions(sscoAutoSpellCheck));
    shown.editor->update();
    QTRY_COMPARE(underlined(shown), QStringList{});
}

void tst_SynEditSpell::underlinesFollowEdits()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1038)));
    const TSynCustomHighlighter html(hkHtml);
    const TShownEditor shown = showEditor(checker.get(), u8("<p>árvíztűrő tükörfúrógép</p>\r\n"), &html);
    QTRY_COMPARE(underlined(shown), QStringList{});
    // Offset 3 is right behind "<p>", so the new word is text of the paragraph. No update() is
    // needed here, since an edit repaints by itself.
    shown.editor->InsertText(3, u8("hibáss "));
    QTRY_COMPARE(underlined(shown), QStringList{u8("hibáss")});
    shown.editor->SetText(u8("<p>tükörfurógép</p>\r\n"));
    QTRY_COMPARE(underlined(shown), QStringList{u8("tükörfurógép")});
}

void tst_SynEditSpell::keyRepaintsOnceAndKeepsTheMarks()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TShownEditor shown = showEditor(checker.get(), QStringLiteral("One wrold and Quelto here\n").repeated(15), nullptr);
    // 15 lines with two marked words each.
    QTRY_COMPARE(underlined(shown).size(), 30);
    shown.editor->SetCaretXY({1, 8});
    QSignalSpy painted(shown.editor.get(), &TSynEdit::Painted);
    QTRY_VERIFY(painted.count() > 0);
    // Lets paints still under way finish, so that the count begins from rest and what follows is
    // due to the key alone.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    painted.clear();
    // A blank typed in a line with marks: the line is painted once; the marks, unchanged, are
    // not set again (that repainted every visible line after every key).
    QTest::keyClicks(shown.editor->EditorWidget(), QStringLiteral(" "));
    // The key may already have been painted when this line is reached, and wait() would then run
    // into its timeout; so the count is looked at first.
    QVERIFY(painted.count() > 0 || painted.wait());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(painted.count(), 1);
    QStringList want;
    for (int i = 0; i < 15; ++i)
        want << QStringLiteral("wrold") << QStringLiteral("Quelto");
    QCOMPARE(underlined(shown), want);
    // A word made wrong is marked.
    QTest::keyClicks(shown.editor->EditorWidget(), QStringLiteral("q"));
    QTRY_COMPARE(underlined(shown).size(), 31);
    QCOMPARE(underlined(shown).at(14), QStringLiteral("qOne"));
}

void tst_SynEditSpell::wordAtTheLastCharacterIsNotUnderlined()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    // Single characters have to be checked here, or "ŧ" would be passed over wherever it stands.
    checker->SetOptions(editorOptions & ~TSynSpellCheckOptions(sscoIgnoreSingleChars));
    const TShownEditor shown = showEditor(checker.get(), u8("ŧ middle ŧ\nnext ŧ line\n"), nullptr);
    QTRY_COMPARE(underlined(shown), (QStringList{u8("ŧ"), u8("ŧ")}));
    const QList<QPair<int, int>> ranges = shown.painter->UnderlinedRanges();
    // "ŧ" stands at 0, 9 and 16. The one at 9 is the last character of its line and gets no mark,
    // so the ranges start at 0 and 16.
    QCOMPARE(ranges[0].first, 0);
    QCOMPARE(ranges[1].first, 16);
}

void tst_SynEditSpell::documentWindowUnderlinesItsText()
{
    // The HTML document window with its own highlighter, as the program shows it.
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.resize(900, 500);
    TSynEdit *editor = form.TextBuffer();
    editor->SetText(u8("<p class=\"Feler\">Die Strase ist lang.</p>\r\n<!-- Kommentar mit Feler -->\r\n"
                       "<p>Größe und Grösse</p>\r\n"));
    auto *painter = new TDrawAutoSpellCheckPlugin(editor, checker.get());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Does what underlined() does for an editor that belongs to the document window and not to a
    // TShownEditor.
    auto words = [&] {
        QStringList list;
        const QString text = editor->Text();
        for (const auto &[start, length] : painter->UnderlinedRanges())
            list << text.mid(start, length);
        return list;
    };
    QTRY_COMPARE(words(), (QStringList{"Strase", u8("Grösse")}));
}

void tst_SynEditSpell::noUnderlinesWithoutTheLibrary()
{
    THunspellLib absent(QStringLiteral("libhunspell-absent-for-test.so.0"));
    auto checker = makeChecker({}, &absent);
    QVERIFY(!checker->SelectDictionary(quint16(1033)));
    const TShownEditor shown = showEditor(checker.get(), QStringLiteral("Helo wrold\n"), nullptr);
    // Called directly so that the marks have certainly been worked out: an empty result then means
    // that nothing was found and not that no paint has come yet.
    shown.painter->UpdateUnderlines();
    QCOMPARE(underlined(shown), QStringList{});
}

void tst_SynEditSpell::underlineIsPaintedUnderTheWord()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TShownEditor shown = showEditor(checker.get(), QStringLiteral("Hello wrold again\n"), nullptr);
    QTRY_COMPARE(underlined(shown), QStringList{"wrold"});
    QWidget *view = shown.editor->EditorWidget();
    auto *sci = qobject_cast<QsciScintilla *>(view);
    QVERIFY(sci);
    // Scintilla counts positions in bytes. The text is plain ASCII, so bytes and characters agree:
    // "Hello" is 0 to 5, "wrold" 6 to 11, "again" 12 to 17.
    auto xOf = [sci](int bytePos) {
        return int(sci->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, long(bytePos)));
    };
    const int lineHeight = int(sci->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    // Red pixels in the lower part of the first line, by column.
    QTRY_VERIFY([&] {
        const QImage image = sci->viewport()->grab().toImage();
        auto redIn = [&](int x0, int x1) {
            int n = 0;
            for (int x = x0; x < x1; ++x)
                for (int y = lineHeight / 2; y < lineHeight + 2 && y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // Thresholds in place of one exact colour, so that smoothed edges of the line
                    // still count as red.
                    if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                        ++n;
                }
            return n;
        };
        // The whole function runs again on each try with a fresh picture. Red must show under
        // "wrold" and be absent under both neighbours, which also catches a mark that is shifted
        // or too long.
        return redIn(xOf(6), xOf(11)) > 5 && redIn(xOf(0), xOf(5)) == 0 && redIn(xOf(12), xOf(17)) == 0;
    }());
}

void tst_SynEditSpell::findsTheNextMisspelling()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TSynCustomHighlighter html(hkHtml);
    TSynEdit editor;
    editor.SetHighlighter(&html);
    editor.SetText(QStringLiteral("<p title=\"Baad\">Good sentance</p>\r\n<!-- commment -->\r\n<b>misteak</b> fine\r\n"));
    TBufferCoord start;
    int length = 0;
    QVERIFY(FindNextMisspelling(editor, *checker, TBufferCoord{1, 1}, start, length));
    // The opening tag takes 16 characters and "Good " five more, so "sentance" begins at column
    // 22. "Baad" before it is an attribute and is skipped.
    QCOMPARE(start, (TBufferCoord{22, 1}));
    QCOMPARE(length, 8);
    // From inside that word on, it is passed.
    QVERIFY(FindNextMisspelling(editor, *checker, TBufferCoord{25, 1}, start, length));
    QCOMPARE(start, (TBufferCoord{4, 3}));
    QCOMPARE(editor.LineText(3).mid(start.Char - 1, length), QStringLiteral("misteak"));
    // Past "misteak" just "fine" is left. The search ends at the end of the text and does not
    // begin again at the top.
    QVERIFY(!FindNextMisspelling(editor, *checker, TBufferCoord{12, 3}, start, length));
    // Plain text: every word counts.
    TSynEdit plain;
    plain.SetText(QStringLiteral("<!-- commment -->\n"));
    QVERIFY(FindNextMisspelling(plain, *checker, TBufferCoord{1, 1}, start, length));
    QCOMPARE(start, (TBufferCoord{6, 1}));
}

void tst_SynEditSpell::entitiesAreCheckedAsTheLettersShown_data()
{
    QTest::addColumn<int>("dict");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("misspelled"); // the first word found, as written; empty: none
    QTest::addColumn<QString>("offered");    // the popup's word at that place
    QTest::newRow("German named entities") << 1031 << "<p>Die Gr&ouml;&szlig;e z&auml;hlt.</p>" << "" << "";
    QTest::newRow("German numeric entities") << 1031 << "<p>Die Gr&#246;&#xDF;e z&#228;hlt.</p>" << "" << "";
    QTest::newRow("misspelled word with an entity") << 1031 << "<p>Die Gr&ouml;sse z&auml;hlt.</p>"
                                                    << "Gr&ouml;sse" << u8("Grösse");
    QTest::newRow("English word after an ampersand entity") << 1033 << "<p>Salt&amp;pepper sentance</p>"
                                                            << "sentance" << "sentance";
}

// Words with entities are checked as the letters they stand for, but positions and lengths refer
// to the source. "Gr&ouml;sse" is found with a length of 11, while the popup offers the six
// letters of "Grösse".
void tst_SynEditSpell::entitiesAreCheckedAsTheLettersShown()
{
    QFETCH(int, dict);
    QFETCH(QString, line);
    QFETCH(QString, misspelled);
    QFETCH(QString, offered);
    // The names come from the character list the program ships, as at start-up.
    HtmlCharDialog()->LoadCharList(QStringLiteral(QUELTO_BIN_DIR), QStringLiteral("html-codes.txt"),
                                   QStringLiteral("html-codes.txt"));
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(dict)));
    const TSynCustomHighlighter html(hkHtml);
    TSynEdit editor;
    editor.SetHighlighter(&html);
    editor.SetText(line + QStringLiteral("\r\n"));
    TBufferCoord start;
    int length = 0;
    const bool found = FindNextMisspelling(editor, *checker, TBufferCoord{1, 1}, start, length);
    QCOMPARE(found ? line.mid(start.Char - 1, length) : QString(), misspelled);
    if (!found)
        return;
    // The popup offers the word as the page shows it, with the entity's letter.
    editor.SetCaretXY(TBufferCoord{start.Char + 1, 1});
    const TSpellMenuOffer offer = GetSpellMenuOffer(editor, *checker);
    QCOMPARE(offer.Word, offered);
}

// Columns count from 1: "Eine" covers 1 to 4, "Größe" 6 to 10 and "isn't" 13 to 17. Column 5
// touches the end of "Eine" and still gives it; column 12 touches no word and gives an empty text.
void tst_SynEditSpell::wordAtCaret()
{
    TSynEdit editor;
    editor.SetText(u8("Eine Größe, isn't it\n"));
    editor.SetCaretXY(TBufferCoord{8, 1});
    TBufferCoord start;
    QCOMPARE(SpellWordAtCaret(editor, &start), u8("Größe"));
    QCOMPARE(start, (TBufferCoord{6, 1}));
    editor.SetCaretXY(TBufferCoord{16, 1});
    QCOMPARE(SpellWordAtCaret(editor), QStringLiteral("isn't"));
    editor.SetCaretXY(TBufferCoord{5, 1}); // right after a word
    QCOMPARE(SpellWordAtCaret(editor), QStringLiteral("Eine"));
    editor.SetCaretXY(TBufferCoord{12, 1}); // after ", "
    QCOMPARE(SpellWordAtCaret(editor), QString());
}

// In the line used, "sentance" covers columns 16 to 23, so 24 is right after it. Column 14 is the
// single "a", and 13 the blank before it.
void tst_SynEditSpell::popupOffer_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("suggestion");
    QTest::newRow("misspelled word") << 20 << true << "sentance" << "sentence";
    QTest::newRow("caret right after it") << 24 << true << "sentance" << "sentence";
    QTest::newRow("correct word") << 6 << true << "" << "";
    QTest::newRow("single character") << 14 << true << "" << "";
    QTest::newRow("between words") << 13 << true << "" << "";
    QTest::newRow("checking off") << 20 << false << "" << "";
}

void tst_SynEditSpell::popupOffer()
{
    QFETCH(int, column);
    QFETCH(bool, enabled);
    QFETCH(QString, word);
    QFETCH(QString, suggestion);
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    if (!enabled)
        QVERIFY(checker->SelectDictionary(quint16(0)));
    TSynEdit editor;
    editor.SetText(QStringLiteral("<p>Good day, a sentance.</p>\r\n"));
    editor.SetCaretXY(TBufferCoord{column, 1});
    const TSpellMenuOffer offer = GetSpellMenuOffer(editor, *checker);
    QCOMPARE(offer.Word, word);
    // The entry for adding a word follows the word itself: with no misspelling at the caret there
    // is neither an entry nor a suggestion.
    QCOMPARE(offer.ShowAdd(), !word.isEmpty());
    if (word.isEmpty()) {
        QVERIFY(offer.Suggestions.isEmpty());
        return;
    }
    QCOMPARE(offer.AddCaption, QStringLiteral("&Add \"%1\" to dictionary").arg(word));
    QVERIFY2(offer.Suggestions.contains(suggestion), qPrintable(offer.Suggestions.join(QLatin1Char(','))));
    QVERIFY(!offer.Suggestions.contains(word));
}

void tst_SynEditSpell::suggestionMenuReplacesTheWord()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1031)));
    TSynEdit editor;
    editor.SetText(u8("<p>Die Grösse zählt.</p>\r\n"));
    // "Grösse" covers columns 8 to 13, so the caret is inside it.
    editor.SetCaretXY(TBufferCoord{10, 1});
    const TSpellMenuOffer offer = GetSpellMenuOffer(editor, *checker);
    QCOMPARE(offer.Word, u8("Grösse"));
    QMenu menu;
    QMenu *sub = menu.addMenu(QStringLiteral("&Suggested corrections"));
    FillSuggestionMenu(sub, &editor, offer.Suggestions);
    QVERIFY(sub->menuAction()->isVisible());
    QCOMPARE(sub->actions().size(), offer.Suggestions.size());
    QAction *right = nullptr;
    // Looked up by the data of the action, which holds the bare word that goes into the text.
    for (QAction *a : sub->actions())
        if (a->data().toString() == u8("Größe"))
            right = a;
    QVERIFY(right);
    right->trigger();
    QCOMPARE(editor.Text(), u8("<p>Die Größe zählt.</p>\r\n"));
    // Adding the word instead: it is then correct and offers nothing.
    editor.SetText(u8("<p>Quelto-Wörter</p>\r\n"));
    editor.SetCaretXY(TBufferCoord{5, 1});
    const TSpellMenuOffer second = GetSpellMenuOffer(editor, *checker);
    // The hyphen parts the words, so the offer is for "Quelto" alone, the part the caret is in.
    QCOMPARE(second.Word, QStringLiteral("Quelto"));
    checker->AddDictWord(second.Word);
    QVERIFY(!GetSpellMenuOffer(editor, *checker).ShowAdd());
    // An empty list has to clear the entries of the call before and hide the submenu, or old
    // suggestions would be offered for another word.
    FillSuggestionMenu(sub, &editor, {});
    QVERIFY(!sub->menuAction()->isVisible());
    QVERIFY(sub->actions().isEmpty());
}

// Each call goes on behind the word it selected last, so calling it again walks through the text.
// The attribute "badd" and the comment are skipped. After the last misspelling it returns false
// and leaves the selection as it was.
void tst_SynEditSpell::nextMisspellingSelectsEachInTurn()
{
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    const TSynCustomHighlighter html(hkHtml);
    TSynEdit editor;
    editor.SetHighlighter(&html);
    editor.SetText(QStringLiteral("<p class=\"badd\">A sentance</p>\r\n<!-- nott -->\r\n<p>two misteaks</p>\r\n"));
    editor.SetCaretXY(TBufferCoord{1, 1});
    QVERIFY(SelectNextMisspelling(editor, *checker));
    QCOMPARE(editor.SelText(), QStringLiteral("sentance"));
    QVERIFY(SelectNextMisspelling(editor, *checker));
    QCOMPARE(editor.SelText(), QStringLiteral("misteaks"));
    QVERIFY(!SelectNextMisspelling(editor, *checker));
    QCOMPARE(editor.SelText(), QStringLiteral("misteaks")); // nothing moved
}

void tst_SynEditSpell::wholeTextCheck_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("caretChar");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("foundChar");
    QTest::addColumn<int>("foundLine");
    const int base = int(sscoAutoSpellCheck | sscoSuggestWords | sscoIgnoreSingleChars);
    QTest::newRow("from the start, first word counts") << base << 9 << 2 << 1 << 1;
    QTest::newRow("from the cursor") << (base | sscoStartFromCursor) << 1 << 1 << 9 << 2;
    // A wrong word that begins at the cursor is found when going down. Going up from the same
    // place, it is passed and "Wrnog" is found.
    QTest::newRow("from the cursor on the last one") << (base | sscoStartFromCursor) << 9 << 2 << 9 << 2;
    QTest::newRow("upwards from the end") << (base | sscoGoUp) << 1 << 1 << 9 << 2;
    QTest::newRow("upwards from the cursor") << (base | sscoGoUp | sscoStartFromCursor) << 9 << 2 << 1 << 1;
    QTest::newRow("painting suspended") << (base | sscoHideCursor) << 9 << 2 << 1 << 1;
}

// SpellCheck stops at the first wrong word it meets and leaves the caret at its start with nothing
// selected. Start and Done come once each, and Busy is false again afterwards.
void tst_SynEditSpell::wholeTextCheck()
{
    QFETCH(int, options);
    QFETCH(int, caretChar);
    QFETCH(int, caretLine);
    QFETCH(int, foundChar);
    QFETCH(int, foundLine);
    auto checker = makeChecker();
    QVERIFY(checker->SelectDictionary(quint16(1033)));
    checker->SetOptions(TSynSpellCheckOptions(options));
    TSynEdit editor;
    editor.SetText(QStringLiteral("Wrnog start here\nand the misteak\n"));
    editor.SetCaretXY(TBufferCoord{caretChar, caretLine});
    QSignalSpy starts(checker.get(), &TSynEditSpellCheck::Start);
    QSignalSpy dones(checker.get(), &TSynEditSpellCheck::Done);
    QVERIFY(checker->SpellCheck(editor));
    QCOMPARE(starts.count(), 1);
    QCOMPARE(dones.count(), 1);
    QVERIFY(!checker->Busy());
    QCOMPARE(editor.CaretXY(), (TBufferCoord{foundChar, foundLine}));
    QVERIFY(!editor.SelAvail());
    // Switched off, nothing happens.
    QVERIFY(checker->SelectDictionary(quint16(0)));
    QVERIFY(!checker->SpellCheck(editor));
    // Still the one Start from before: with checking off, the call returns false without
    // announcing a run.
    QCOMPARE(starts.count(), 1);
}

// Supplies main() with the QApplication that editors and menus need; the .moc file below belongs
// to the Q_OBJECT class defined above.
QTEST_MAIN(tst_SynEditSpell)
#include "tst_SynEditSpell.moc"
