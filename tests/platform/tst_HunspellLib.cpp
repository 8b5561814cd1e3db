/*
 * Exercises THunspellLib, which loads the Hunspell library at run time, and THunspellDict, which
 * opens an .aff and .dic pair through it and checks, suggests, adds and removes words.
 * initTestCase copies the test dictionaries into one temporary folder, and the later slots open
 * them from there through the shared library instance. Separate THunspellLib objects test loading
 * itself, with the default name and with names that must fail. The last slot writes its own
 * Latin-2 dictionary to check the conversion between QString and the dictionary's encoding.
 */
#include "platform/HunspellLib.h"

#include "support/SpellTestDicts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class tst_HunspellLib : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsTheSystemLibrary();
    void missingLibrary_data();
    void missingLibrary();
    void openRefusesUnreadableFiles_data();
    void openRefusesUnreadableFiles();
    void spell_data();
    void spell();
    void suggest_data();
    void suggest();
    void addAndRemove();
    void eightBitDictionary();

private:
    // Null when the pair cannot be opened; callers verify the pointer before they use it.
    std::unique_ptr<THunspellDict> open(const QString &name);
    // Shared by all slots for the life of the test object, so files one slot adds are still there
    // for the next.
    QTemporaryDir m_dir;
};

void tst_HunspellLib::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(m_dir.path(), &error), qPrintable(error));
    // QTest runs this slot first and skips the others when it fails, so a machine without the
    // library gets this one message and not a failure per test.
    QVERIFY2(THunspellLib::Instance().Available(),
             qPrintable(QStringLiteral("libhunspell is missing (package libhunspell-1.7-0): ")
                        + THunspellLib::Instance().ErrorString()));
}

std::unique_ptr<THunspellDict> tst_HunspellLib::open(const QString &name)
{
    const QString base = QDir(m_dir.path()).filePath(name);
    QString error;
    auto dict = THunspellDict::Open(THunspellLib::Instance(), base + QStringLiteral(".aff"),
                                    base + QStringLiteral(".dic"), &error);
    // The reason is printed here because the caller sees only a null pointer.
    if (!dict)
        qWarning("%s", qPrintable(error));
    return dict;
}

void tst_HunspellLib::loadsTheSystemLibrary()
{
    // An object of its own, so the test goes through a first Load whatever the shared instance has
    // already done.
    THunspellLib lib;
    QVERIFY2(lib.Load(), qPrintable(lib.ErrorString()));
    QVERIFY(lib.Available());
    QVERIFY(lib.Load()); // a second load answers at once
    QVERIFY(lib.ErrorString().isEmpty());
    QVERIFY(lib.EntryPoints().Spell);
    QVERIFY(lib.EntryPoints().GetDicEncoding);
}

void tst_HunspellLib::missingLibrary_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such library") << "libhunspell-does-not-exist.so.0";
    // This library can exist and open, yet it lacks the Hunspell functions, so success must depend
    // on the entry points and not only on opening the file.
    QTest::newRow("library without the entry points") << "libz.so.1";
}

void tst_HunspellLib::missingLibrary()
{
    QFETCH(QString, name);
    THunspellLib lib(name);
    QVERIFY(!lib.Load());
    QVERIFY(!lib.Available());
    QVERIFY(!lib.ErrorString().isEmpty());
    QString error;
    const QString base = QDir(m_dir.path()).filePath(QStringLiteral("en_US"));
    // Both dictionary files exist, so the refusal can only come from the library. The message must
    // name that library and not a dictionary.
    QVERIFY(!THunspellDict::Open(lib, base + QStringLiteral(".aff"), base + QStringLiteral(".dic"), &error));
    QVERIFY2(error.contains(name), qPrintable(error));
}

void tst_HunspellLib::openRefusesUnreadableFiles_data()
{
    QTest::addColumn<QString>("aff");
    QTest::addColumn<QString>("dic");
    // The part of the path that the error message has to contain, which shows that the right one
    // of the two files is blamed.
    QTest::addColumn<QString>("named");
    QTest::newRow("missing .aff") << "none.aff" << "en_US.dic" << "none.aff";
    QTest::newRow("missing .dic") << "en_US.aff" << "none.dic" << "none.dic";
    QTest::newRow(".dic is a folder") << "en_US.aff" << "folder.dic" << "folder.dic";
}

void tst_HunspellLib::openRefusesUnreadableFiles()
{
    QFETCH(QString, aff);
    QFETCH(QString, dic);
    QFETCH(QString, named);
    // Runs for each row; from the second row on the folder is already there and mkdir returns
    // false, which is why its result is not checked.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.dic"));
    QString error;
    const QDir dir(m_dir.path());
    QVERIFY(!THunspellDict::Open(THunspellLib::Instance(), dir.filePath(aff), dir.filePath(dic), &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

void tst_HunspellLib::spell_data()
{
    QTest::addColumn<QString>("dict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    QTest::newRow("English word") << "en_US" << "house" << true;
    QTest::newRow("English typo") << "en_US" << "hosue" << false;
    QTest::newRow("English capitalised") << "en_US" << "House" << true;
    QTest::newRow("German sharp s") << "de_DE" << QString::fromUtf8("Straße") << true;
    QTest::newRow("German umlaut") << "de_DE" << QString::fromUtf8("Größe") << true;
    QTest::newRow("German umlaut missing") << "de_DE" << QString::fromUtf8("Grösse") << false;
    QTest::newRow("German typo") << "de_DE" << QString::fromUtf8("Strasze") << false;
    QTest::newRow("Hungarian double acute") << "hu_HU" << QString::fromUtf8("árvíztűrő") << true;
    QTest::newRow("Hungarian compound") << "hu_HU" << QString::fromUtf8("tükörfúrógép") << true;
    // Only the last letter differs from the correct word, ö for ő, so a conversion that merges the
    // two letters would be noticed.
    QTest::newRow("Hungarian wrong accent") << "hu_HU" << QString::fromUtf8("árvíztűrö") << false;
    QTest::newRow("English word in Hungarian") << "hu_HU" << "house" << false;
}

void tst_HunspellLib::spell()
{
    QFETCH(QString, dict);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    auto d = open(dict);
    QVERIFY(d);
    QCOMPARE(d->Encoding(), QStringLiteral("UTF-8"));
    QCOMPARE(d->Spell(word), correct);
}

void tst_HunspellLib::suggest_data()
{
    QTest::addColumn<QString>("dict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "en_US" << "hosue" << "house";
    QTest::newRow("German sharp s") << "de_DE" << QString::fromUtf8("Strase") << QString::fromUtf8("Straße");
    QTest::newRow("German umlaut") << "de_DE" << QString::fromUtf8("Grösse") << QString::fromUtf8("Größe");
    QTest::newRow("Hungarian") << "hu_HU" << QString::fromUtf8("árvíztűrö") << QString::fromUtf8("árvíztűrő");
}

void tst_HunspellLib::suggest()
{
    QFETCH(QString, dict);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    auto d = open(dict);
    QVERIFY(d);
    const QStringList list = d->Suggest(word);
    // Asks only that the word is among the suggestions, since their order and number depend on
    // Hunspell and the dictionary. On a failure the whole list is printed.
    QVERIFY2(list.contains(expected), qPrintable(list.join(QLatin1Char(','))));
}

void tst_HunspellLib::addAndRemove()
{
    auto d = open(QStringLiteral("de_DE"));
    QVERIFY(d);
    const QString word = QString::fromUtf8("Quelto-Größenwahn");
    // The word must be unknown at first, or the check after Add would prove nothing.
    QVERIFY(!d->Spell(word));
    QVERIFY(d->Add(word));
    QVERIFY(d->Spell(word));
    QVERIFY(d->Remove(word));
    QVERIFY(!d->Spell(word));
    // Added words live only as long as the handle.
    QVERIFY(d->Add(word));
    // The new dictionary is opened before the assignment destroys the old one, so for a moment
    // both handles exist and the added word still must not pass from one to the other.
    d = open(QStringLiteral("de_DE"));
    QVERIFY(!d->Spell(word));
}

void tst_HunspellLib::eightBitDictionary()
{
    // A Latin-2 dictionary: words must reach Hunspell in ISO-8859-2, not UTF-8.
    QStringEncoder latin2("ISO-8859-2");
    // SET tells Hunspell the encoding of both files. TRY lists the letters it tries when it builds
    // suggestions; ő has to be among them for the step from ö to ő further down.
    const QByteArray aff = "SET ISO8859-2\nTRY " + latin2.encode(QString::fromUtf8("őöoóűüuúaáeéiírtzvpgfk")) + "\n";
    // The first line of a .dic file is the word count, then one word follows per line.
    const QByteArray dic = "2\n" + latin2.encode(QString::fromUtf8("árvíztűrő\ntükörfúrógép\n"));
    const QDir dir(m_dir.path());
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("hu_L2.aff")), aff));
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("hu_L2.dic")), dic));
    auto d = open(QStringLiteral("hu_L2"));
    QVERIFY(d);
    // The name comes back as the SET line spells it, without the hyphen after ISO that the
    // encoder's name above has.
    QCOMPARE(d->Encoding(), QStringLiteral("ISO8859-2"));
    QVERIFY(d->Spell(QString::fromUtf8("árvíztűrő")));
    QVERIFY(d->Spell(QString::fromUtf8("tükörfúrógép")));
    QVERIFY(!d->Spell(QString::fromUtf8("árvíztűrö")));
    QVERIFY(!d->Spell(QString::fromUtf8("árvíztűrő€"))); // not in Latin-2 at all
    const QStringList list = d->Suggest(QString::fromUtf8("árvíztűrö"));
    QVERIFY2(list.contains(QString::fromUtf8("árvíztűrő")), qPrintable(list.join(QLatin1Char(','))));
    // A word that Latin-2 can hold survives the way through Add and Spell.
    QVERIFY(d->Add(QString::fromUtf8("őrült")));
    QVERIFY(d->Spell(QString::fromUtf8("őrült")));
    // Latin-2 has no euro sign, so Add must refuse the word and not store a damaged form of it.
    QVERIFY(!d->Add(QString::fromUtf8("€uró")));
}

QTEST_GUILESS_MAIN(tst_HunspellLib)
#include "tst_HunspellLib.moc"
