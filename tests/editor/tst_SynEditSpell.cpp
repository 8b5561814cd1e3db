#include "editor/SynEditSpell.h"
#include "platform/HunspellLib.h"

#include "support/SpellTestDicts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const TSynSpellCheckOptions editorOptions =
    sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class tst_SynEditSpell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadsEveryDictionaryOfTheFolder();
    void loadsByIds_data();
    void loadsByIds();
    void acceptsBothLocaleNameForms_data();
    void acceptsBothLocaleNameForms();
    void unknownNameCannotBeSelected();
    void missingFolderLoadsNothing();
    void leavesOutAPairWithoutDic();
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
    void runsWithoutTheLibrary();
    void checkedAttributes_data();
    void checkedAttributes();
    void defaultUserFolderIsBelowTheRoamingFolder();

private:
    // A checker on the test folder with the editor's options.
    std::unique_ptr<TSynEditSpellCheck> makeChecker(const TIdArray &ids = {}, THunspellLib *lib = nullptr);
    QString userFile(const QString &dict) const;

    QTemporaryDir m_dicts;
    std::unique_ptr<QTemporaryDir> m_user;
};

void tst_SynEditSpell::initTestCase()
{
    QVERIFY(m_dicts.isValid());
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(m_dicts.path(), &error), qPrintable(error));
    QVERIFY2(THunspellLib::Instance().Available(),
             qPrintable(QStringLiteral("libhunspell-1.7.so.0 is missing: ") + THunspellLib::Instance().ErrorString()));
}

void tst_SynEditSpell::init()
{
    m_user = std::make_unique<QTemporaryDir>();
    QVERIFY(m_user->isValid());
}

std::unique_ptr<TSynEditSpellCheck> tst_SynEditSpell::makeChecker(const TIdArray &ids, THunspellLib *lib)
{
    auto checker = std::make_unique<TSynEditSpellCheck>(nullptr, caText, lib);
    checker->SetOptions(editorOptions);
    checker->SetUserDirectory(m_user->path());
    checker->LoadDictionaries(m_dicts.path(), ids);
    return checker;
}

QString tst_SynEditSpell::userFile(const QString &dict) const
{
    return QDir(m_user->path()).filePath(dict + QStringLiteral(".user.dic"));
}

void tst_SynEditSpell::loadsEveryDictionaryOfTheFolder()
{
    TSynEditSpellCheck checker(nullptr);
    QSignalSpy loads(&checker, &TSynEditSpellCheck::DictLoad);
    QVERIFY(checker.LoadDictionaries(m_dicts.path()));
    QCOMPARE(checker.DictionaryPath(), m_dicts.path() + QLatin1Char('/'));
    QCOMPARE(checker.AllDictionaries().size(), size_t(3));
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

void tst_SynEditSpell::loadsByIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("empty list loads all") << QList<int>{} << QStringList{"de_DE", "en_US", "hu_HU"};
    QTest::newRow("one id") << QList<int>{1038} << QStringList{"hu_HU"};
    QTest::newRow("folder order, not list order") << QList<int>{1033, 1031} << QStringList{"de_DE", "en_US"};
    QTest::newRow("id of no installed dictionary") << QList<int>{2057} << QStringList{};
}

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
    QVERIFY(checker.SelectDictionary(QStringLiteral("de_DE")));
    QVERIFY(checker.CheckWord(u8("Straße")));
    QVERIFY(!checker.CheckWord(u8("Strase")));
    QCOMPARE(checker.UserFileName(), fileName + QStringLiteral(".user.dic"));
}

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
    QVERIFY(checker.SelectDictionary(quint16(0)));
    QVERIFY(!checker.Enabled());
}

void tst_SynEditSpell::missingFolderLoadsNothing()
{
    TSynEditSpellCheck checker(nullptr);
    QVERIFY(!checker.LoadDictionaries(m_dicts.path() + QStringLiteral("/nothing")));
    QVERIFY(checker.AllDictionaries().empty());
    QVERIFY(!checker.SelectDictionary(quint16(1033)));
    QCOMPARE(checker.UserDirectory(), TSynEditSpellCheck::DefaultUserDirectory());
}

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
    QCOMPARE(selects.count(), 1);
    QVERIFY(checker->Enabled());
    QCOMPARE(checker->LangId(), quint16(langId));
    QVERIFY(checker->CheckWord(good));
    QVERIFY(!checker->CheckWord(bad));
    QStringList list{QStringLiteral("kept")};
    const int n = checker->GetSuggestions(bad, list);
    QCOMPARE(n, int(list.size()));
    QCOMPARE(list.first(), QStringLiteral("kept")); // appended, not replaced
    QVERIFY2(list.contains(suggestion), qPrintable(list.join(QLatin1Char(','))));
}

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
    const QString single = u8("ŧ");
    QVERIFY(checker->CheckWord(single));
    checker->SetOptions(editorOptions & ~TSynSpellCheckOptions(sscoIgnoreSingleChars));
    QVERIFY(!checker->CheckWord(single));
}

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
    QCOMPARE(selects.count(), 0);
    QVERIFY(checker->Enabled());
    QVERIFY(!checker->CheckWord(QStringLiteral("Strase")));
    QVERIFY(checker->CheckWord(QStringLiteral("Queltowort")));
    QCOMPARE(checker->UserDict(), QStringList{QStringLiteral("Queltowort")});
}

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
    const QString word = u8("Quelto-Größe");
    {
        auto checker = makeChecker();
        QVERIFY(checker->SelectDictionary(quint16(1031)));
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
    QVERIFY(checker->SaveUserDictionary());
    QVERIFY(!checker->Modified());
    QSignalSpy added(checker.get(), &TSynEditSpellCheck::AddWord);
    checker->AddDictWord(QStringLiteral(" Quelto "));
    QCOMPARE(added.count(), 0);
    QVERIFY(!checker->Modified());
    QCOMPARE(checker->UserDict().size(), 1);
}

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
    QVERIFY(!QFile::exists(userFile(QStringLiteral("hu_HU"))));
}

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

void tst_SynEditSpell::runsWithoutTheLibrary()
{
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
    QVERIFY(!roaming.isEmpty());
    QCOMPARE(TSynEditSpellCheck::DefaultUserDirectory(), roaming + QStringLiteral("/SynSpell/"));
    TSynEditSpellCheck checker(nullptr);
    QCOMPARE(checker.UserDirectory(), roaming + QStringLiteral("/SynSpell/"));
    checker.SetUserDirectory(QStringLiteral("/some/where"));
    QCOMPARE(checker.UserDirectory(), QStringLiteral("/some/where/"));
}

QTEST_GUILESS_MAIN(tst_SynEditSpell)
#include "tst_SynEditSpell.moc"
