/*
 * Tests the reading of GNU gettext catalogues (mo files) and the engine that looks texts up in
 * them. TMoFile is fed catalogues from memory, good and damaged. The engine tests write catalogues
 * below a folder of their own in m_dir, sorted by language, LC_MESSAGES and domain, then build a
 * TGnuGettextInstance on that folder, choose a language and compare the look-ups. A text that
 * cannot be translated has to come back as it was given. Tests that change the language of the
 * shared global engine set it back to C at their end.
 */
#include "foundation/GnuGetText.h"

#include "support/I18nCatalogues.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <thread>

using I18nCatalogues::TEntry;

namespace {

// Collects the reported problems so that a test can count them.
struct TProblems {
    QStringList texts;
    GnuGetText::TProblemReporter reporter()
    {
        // The function keeps a pointer to this object, so the object has to stay in place for as
        // long as an engine may report to it.
        return [this](const QString &caption, const QString &text) { texts.append(caption + QStringLiteral(": ") + text); };
    }
};

// Makes "key 000" with "Wert 0" and so on. The keys are padded to three digits, so up to 1000
// entries their byte order is the order of their numbers; the values are not padded.
QList<TEntry> someEntries(int count)
{
    QList<TEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("key %1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("Wert %1").arg(i)});
    return entries;
}

// A catalogue written by hand: magic, revision, N, O, T and the given tables.
QByteArray craftedMo(quint32 n, quint32 o, quint32 t, qsizetype totalSize)
{
    QByteArray b(totalSize, '\0');
    // Writes without a check of the bounds, so totalSize must be at least 20 for the five header
    // fields. What is not set stays zero.
    auto put = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    put(0, 0x950412de);
    put(4, 0);
    put(8, n);
    put(12, o);
    put(16, t);
    return b;
}

// Records the codes it is told; looks a text up at that moment when asked to.
struct TLanguageRecorder : IGnuGettextInstanceWhenNewLanguageListener {
    QStringList codes;
    QStringList seenTexts;
    TGnuGettextInstance *engine = nullptr;
    // Needs engine to be set. It makes the listener leave while the engine is still telling the
    // others.
    bool unregisterWhenTold = false;
    void LanguageChanged(const QString &languageCode) override
    {
        codes.append(languageCode);
        if (engine)
            seenTexts.append(engine->dgettext(u"app"_qs, u"File"_qs));
        if (unregisterWhenTold)
            engine->UnregisterWhenNewLanguageListener(this);
    }
};

// An engine that records the calls of its change hooks.
class THookedEngine : public TGnuGettextInstance
{
public:
    using TGnuGettextInstance::TGnuGettextInstance;
    QStringList calls;

protected:
    void NotifyLanguageChanged(const QString &languageCode) override
    {
        // The base call has to stay: engineHooksFollowTheirChange expects a registered listener to
        // be told through this engine as well.
        calls.append(u"language "_qs + languageCode);
        TGnuGettextInstance::NotifyLanguageChanged(languageCode);
    }
    void DomainChanged(const QString &domain) override
    {
        // Asks the engine for its current domain at this moment, which shows whether the hook runs
        // before or after the change.
        calls.append(u"domain "_qs + domain + u" now "_qs + getcurrenttextdomain());
    }
    void DomainDirectoryChanged(const QString &domain, const QString &directory) override
    {
        calls.append(u"directory "_qs + domain + u' ' + directory);
    }
};

} // namespace

class tst_GnuGetText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void byteOrders_data();
    void byteOrders();
    void everyStoredKeyIsFound_data();
    void everyStoredKeyIsFound();
    void unusableCatalogueIsRefused_data();
    void unusableCatalogueIsRefused();
    void brokenCatalogueFallsBackToEnglishOnce();
    void foreignCharsetDisablesDomain();
    void languageCodeFallsBackToTwoLetters_data();
    void languageCodeFallsBackToTwoLetters();
    void lineEndsFollowTheMessageId();
    void pluralRules_data();
    void pluralRules();
    void pluralLookUp_data();
    void pluralLookUp();
    void emptyCodeTakesLangVariable();
    void embeddedCatalogueWinsOverDisk();
    void programCataloguesAreEmbedded_data();
    void programCataloguesAreEmbedded();
    void appendedCatalogueTable();
    void concurrentLookUps();
    void listOfLanguagesAndHeaderProperty();
    void resourceStringsTakeFirstDifferingDomain();
    void problemWithoutReporterIsOnlyLogged();
    void newLanguageListenersAreTold();
    void engineHooksFollowTheirChange();
    void noExtractLooksUpNoOpDoesNot_data();
    void noExtractLooksUpNoOpDoesNot();

private:
    // Shared by the tests and removed with the test object. Each test takes a subfolder with its
    // own name, so the catalogues of one cannot answer the look-ups of another.
    QTemporaryDir m_dir;
    TProblems m_problems;
};

void tst_GnuGetText::initTestCase()
{
    // Serves the global functions. An engine built inside a test has no reporter until the test
    // sets one.
    GnuGetText::SetProblemReporter(m_problems.reporter());
}

void tst_GnuGetText::init()
{
    // Qt Test calls init before each test and each data row; a failure here skips that run.
    QVERIFY(m_dir.isValid());
}

void tst_GnuGetText::byteOrders_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little endian (native here)") << false;
    QTest::newRow("big endian (swapped)") << true;
}

void tst_GnuGetText::byteOrders()
{
    QFETCH(bool, bigEndian);
    QString error;
    // The same entries in either byte order must read alike. The reader has to notice the order by
    // itself, from the magic number.
    const QByteArray mo = I18nCatalogues::Compile(I18nCatalogues::PoText(someEntries(5)), bigEndian, &error);
    QVERIFY2(!mo.isEmpty(), qPrintable(error));
    const auto file = TMoFile::FromData(mo, QStringLiteral("x.mo"), &error);
    QVERIFY2(file, qPrintable(error));
    QCOMPARE(file->isSwappedArchitecture(), bigEndian);
    // "-" stands for a missing key, so that it cannot be mistaken for an empty translation.
    QCOMPARE(file->gettext("key 003").value_or("-"), QByteArray("Wert 3"));
    QCOMPARE(file->gettext("key 000").value_or("-"), QByteArray("Wert 0"));
    QVERIFY(!file->gettext("key 999"));
}

void tst_GnuGetText::everyStoredKeyIsFound_data()
{
    QTest::addColumn<int>("entries");
    // Many of these counts lie at or next to a power of two, where a search that halves its range
    // most easily misses the first or last entry. The header adds one to each.
    for (int n : {0, 1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 100})
        QTest::addRow("%d entries besides the header", n) << n;
}

void tst_GnuGetText::everyStoredKeyIsFound()
{
    QFETCH(int, entries);
    QString error;
    const QByteArray mo = I18nCatalogues::Compile(I18nCatalogues::PoText(someEntries(entries)), false, &error);
    QVERIFY2(!mo.isEmpty(), qPrintable(error));
    const auto file = TMoFile::FromData(mo, QStringLiteral("x.mo"), &error);
    QVERIFY2(file, qPrintable(error));
    // The header is stored as an entry of its own under the empty key.
    QCOMPARE(file->count(), quint32(entries + 1));
    for (int i = 0; i < entries; ++i) {
        const QByteArray key = QStringLiteral("key %1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(file->gettext(key).value_or("-"), QStringLiteral("Wert %1").arg(i).toUtf8());
    }
    QVERIFY(!file->gettext("a key before all"));
    QVERIFY(!file->gettext("zzz after all"));
    // The beginning of a stored key must not count as a match.
    QVERIFY(!file->gettext("key 00"));
    QVERIFY(file->gettext(QByteArray()).has_value()); // the header
}

void tst_GnuGetText::unusableCatalogueIsRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    // A sound catalogue that the rows below damage in one place each, so a refusal can be put down
    // to that damage.
    const QByteArray good = I18nCatalogues::Compile(I18nCatalogues::PoText(someEntries(3)));
    QVERIFY(!good.isEmpty());
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut inside the header") << good.left(12);
    // The header takes 28 bytes and the table 8 for each of the four entries, so byte 40 lies in
    // the middle of the table.
    QTest::newRow("cut inside the id table") << good.left(40);
    QTest::newRow("cut inside the strings") << good.left(good.size() - 5);
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QTest::newRow("bad magic number") << badMagic;
    QTest::newRow("id table beyond the end") << craftedMo(2, 1000, 28, 64);
    // 0x20000000 entries of 8 bytes are exactly 2 to the power of 32, which is 0 in 32-bit
    // arithmetic. A size check done that way would let the table pass.
    QTest::newRow("huge count overflowing the tables") << craftedMo(0x20000000, 28, 28, 64);
    // One entry: its id table fills the bytes 28 to 35 and the table of translations starts at 36,
    // so both lie inside the 64 bytes and only the string they lead to does not.
    QByteArray offsetOut = craftedMo(1, 28, 36, 64);
    qToLittleEndian<quint32>(4, offsetOut.data() + 28);          // id length
    qToLittleEndian<quint32>(0xFFFFFFF0u, offsetOut.data() + 32); // id offset far away
    QTest::newRow("string offset beyond the end") << offsetOut;
}

void tst_GnuGetText::unusableCatalogueIsRefused()
{
    QFETCH(QByteArray, data);
    QString error;
    QVERIFY(!TMoFile::FromData(data, QStringLiteral("bad.mo"), &error));
    // The message must name the file, since a user with many catalogues could not find the bad one
    // otherwise.
    QVERIFY2(error.contains(QLatin1String("bad.mo")), qPrintable(error));
}

void tst_GnuGetText::brokenCatalogueFallsBackToEnglishOnce()
{
    const QString base = m_dir.filePath(QStringLiteral("broken"));
    // Six bytes that start with the right magic number and stop inside the next field, so the
    // length has to be checked, not just the magic.
    QVERIFY(TestSupport::writeAll(base + QStringLiteral("/de/LC_MESSAGES/truncated.mo"), QByteArray("\xde\x12\x04\x95\0\0", 6)));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/good.mo"), {{u"Open"_qs, u"Öffnen"_qs}}));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    TProblems problems;
    engine.SetProblemReporter(problems.reporter());
    engine.bindtextdomain(u"truncated"_qs, base);
    engine.bindtextdomain(u"good"_qs, base);
    engine.UseLanguage(u"de"_qs);
    // Three rounds, yet one report is expected: the failure has to be remembered, or each text on
    // the screen would raise the message again. The good domain must go on working beside the
    // broken one.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(engine.dgettext(u"truncated"_qs, u"Open"_qs), u"Open"_qs);
        QCOMPARE(engine.dgettext(u"good"_qs, u"Open"_qs), u"Öffnen"_qs);
    }
    QCOMPARE(problems.texts.size(), 1);
    QVERIFY2(problems.texts[0].contains(u"not a valid GNU gettext mo file"_qs), qPrintable(problems.texts[0]));
}

void tst_GnuGetText::foreignCharsetDisablesDomain()
{
    const QString base = m_dir.filePath(QStringLiteral("charset"));
    // "Offen" has the same bytes in both encodings, so the refusal can only come from the charset
    // named in the header.
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/latin.mo"), {{u"Open"_qs, u"Offen"_qs}}, false,
                                    u"ISO-8859-1"_qs));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/good.mo"), {{u"Open"_qs, u"Öffnen"_qs}}));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    TProblems problems;
    engine.SetProblemReporter(problems.reporter());
    engine.bindtextdomain(u"latin"_qs, base);
    engine.bindtextdomain(u"good"_qs, base);
    engine.UseLanguage(u"de"_qs);
    QCOMPARE(engine.dgettext(u"latin"_qs, u"Open"_qs), u"Open"_qs);
    QCOMPARE(engine.dgettext(u"latin"_qs, u"Open"_qs), u"Open"_qs);
    QCOMPARE(engine.dgettext(u"good"_qs, u"Open"_qs), u"Öffnen"_qs);
    // A later language change does not enable the domain again.
    engine.UseLanguage(u"de_DE"_qs);
    QCOMPARE(engine.dgettext(u"latin"_qs, u"Open"_qs), u"Open"_qs);
    QCOMPARE(problems.texts.size(), 1);
    QVERIFY(problems.texts[0].startsWith(u"Localization problem: The translation for the language code de"_qs));
    QVERIFY(problems.texts[0].contains(u"does not have charset=utf-8"_qs));
}

void tst_GnuGetText::languageCodeFallsBackToTwoLetters_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact folder") << u"de"_qs << u"Datei"_qs;
    // There is no folder de_AT, so the part before the underscore is tried.
    QTest::newRow("de_AT uses de") << u"de_AT"_qs << u"Datei"_qs;
    // The full code comes first: a pt_BR folder must be found although there is none called pt.
    QTest::newRow("pt_BR has its own folder") << u"pt_BR"_qs << u"Arquivo"_qs;
    QTest::newRow("C finds none") << u"C"_qs << u"File"_qs;
    QTest::newRow("unknown language") << u"xx"_qs << u"File"_qs;
}

void tst_GnuGetText::languageCodeFallsBackToTwoLetters()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const QString base = m_dir.filePath(QStringLiteral("langs"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/app.mo"), {{u"File"_qs, u"Datei"_qs}}));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/pt_BR/LC_MESSAGES/app.mo"), {{u"File"_qs, u"Arquivo"_qs}}));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(code);
    // The engine keeps the code as it was asked for. The shorter code serves the search for the
    // folder and does not replace it.
    QCOMPARE(engine.GetCurrentLanguage(), code);
    QCOMPARE(engine.dgettext(u"app"_qs, u"File"_qs), expected);
}

void tst_GnuGetText::lineEndsFollowTheMessageId()
{
    const QString base = m_dir.filePath(QStringLiteral("crlf"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/app.mo"), {{u"one\ntwo"_qs, u"eins\nzwei"_qs}}));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(u"de"_qs);
    // The catalogue has bare line feeds. The id is matched without its carriage returns, and the
    // translation then gets the line ends of the id that was passed.
    QCOMPARE(engine.dgettext(u"app"_qs, u"one\r\ntwo"_qs), u"eins\r\nzwei"_qs);
    QCOMPARE(engine.dgettext(u"app"_qs, u"one\ntwo"_qs), u"eins\nzwei"_qs);
    // Without an entry the original comes back, with its own line ends kept.
    QCOMPARE(engine.dgettext(u"app"_qs, u"no\r\nentry"_qs), u"no\r\nentry"_qs);
}

void tst_GnuGetText::pluralRules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QList<int>>("forms");
    using N = QList<qint64>;
    using F = QList<int>;
    // Each row pairs numbers with the index of the form they take. In English 1 and -1 take the
    // singular, form 0, while 0 takes the plural, form 1.
    QTest::newRow("en") << u"en"_qs << N{0, 1, 2, -1} << F{1, 0, 1, 0};
    QTest::newRow("de_DE like en") << u"de_DE"_qs << N{1, 5} << F{0, 1};
    QTest::newRow("hu one form") << u"hu"_qs << N{0, 1, 2, 100} << F{0, 0, 0, 0};
    // 22 ends in 2 and takes form 1, but 112 ends in 12 and takes form 2: the last two digits have
    // to be looked at as well as the last one.
    QTest::newRow("pl") << u"pl"_qs << N{1, 3, 5, 22, 25, 112} << F{0, 1, 2, 1, 2, 2};
    QTest::newRow("fr") << u"fr"_qs << N{0, 1, 2} << F{0, 0, 1};
    // Brazilian Portuguese counts 0 as singular and plain pt does not, so the full code has to be
    // tested before it is cut to two letters.
    QTest::newRow("pt_BR like fr") << u"pt_BR"_qs << N{0, 1, 2} << F{0, 0, 1};
    QTest::newRow("pt like en") << u"pt"_qs << N{0, 1, 2} << F{1, 0, 1};
    // 11 and 21 both end in 1, but only 21 takes form 0.
    QTest::newRow("ru") << u"ru"_qs << N{1, 2, 5, 11, 21, 22, 25} << F{0, 1, 2, 2, 0, 1, 2};
    QTest::newRow("cs") << u"cs"_qs << N{1, 2, 4, 5} << F{0, 1, 1, 2};
    // 101 takes form 0 like 1, because the last two digits decide.
    QTest::newRow("sl") << u"sl"_qs << N{1, 2, 3, 5, 101} << F{0, 1, 2, 3, 0};
    // 0 has a form of its own here, the last one.
    QTest::newRow("lv") << u"lv"_qs << N{0, 1, 2, 11, 21} << F{2, 0, 1, 1, 0};
    QTest::newRow("ga") << u"ga"_qs << N{1, 2, 3} << F{0, 1, 2};
    QTest::newRow("lt") << u"lt"_qs << N{1, 2, 10, 11, 12, 21} << F{0, 1, 2, 2, 2, 0};
}

void tst_GnuGetText::pluralRules()
{
    QFETCH(QString, code);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QList<int>, forms);
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(GnuGetText::PluralFormIndex(code, numbers[i]), forms[i]);
}

void tst_GnuGetText::pluralLookUp_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pl 1") << u"pl"_qs << qint64(1) << u"plik"_qs;
    QTest::newRow("pl 3") << u"pl"_qs << qint64(3) << u"pliki"_qs;
    QTest::newRow("pl 5") << u"pl"_qs << qint64(5) << u"plików"_qs;
    QTest::newRow("pl 22") << u"pl"_qs << qint64(22) << u"pliki"_qs;
    QTest::newRow("pl 25") << u"pl"_qs << qint64(25) << u"plików"_qs;
    QTest::newRow("hu always form 0") << u"hu"_qs << qint64(7) << u"fájl"_qs;
    QTest::newRow("untranslated 1") << u"xx"_qs << qint64(1) << u"file"_qs;
    // Without a catalogue the choice between the two English texts follows the English rule, which
    // takes -1 as singular.
    QTest::newRow("untranslated -1") << u"xx"_qs << qint64(-1) << u"file"_qs;
    QTest::newRow("untranslated 0") << u"xx"_qs << qint64(0) << u"files"_qs;
    // German takes form 1 for the number 2, but this catalogue has one form. The last one there is
    // gets used instead of reading beyond the list.
    QTest::newRow("fewer forms than the rule: the last") << u"de"_qs << qint64(2) << u"Dateien"_qs;
}

void tst_GnuGetText::pluralLookUp()
{
    QFETCH(QString, lang);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    const QString base = m_dir.filePath(QStringLiteral("plural"));
    auto entry = [](QList<QString> forms) {
        return TEntry{u"file"_qs, QString(), u"files"_qs, std::move(forms)};
    };
    auto write = [&](const QString &l, const QList<QString> &forms, const QString &rule) {
        // The catalogue also carries a plural rule in its header, given here in the usual gettext
        // notation. It has to fit the number of forms.
        const QByteArray mo = I18nCatalogues::Compile(I18nCatalogues::PoText({entry(forms)}, u"UTF-8"_qs, rule));
        return !mo.isEmpty() && TestSupport::writeAll(base + u'/' + l + QStringLiteral("/LC_MESSAGES/app.mo"), mo);
    };
    QVERIFY(write(u"pl"_qs, {u"plik"_qs, u"pliki"_qs, u"plików"_qs},
                  u"nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);"_qs));
    QVERIFY(write(u"hu"_qs, {u"fájl"_qs}, u"nplurals=1; plural=0;"_qs));
    QVERIFY(write(u"de"_qs, {u"Dateien"_qs}, u"nplurals=1; plural=0;"_qs));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(lang);
    QCOMPARE(engine.dngettext(u"app"_qs, u"file"_qs, u"files"_qs, n), expected);
}

void tst_GnuGetText::emptyCodeTakesLangVariable()
{
    const QByteArray old = qgetenv("LANG");
    qputenv("LANG", "hu_HU.UTF-8");
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), m_dir.path());
    engine.UseLanguage(QString());
    // Put back before the check, because a failing QCOMPARE returns at once and would leave the
    // variable changed for the tests that follow.
    qputenv("LANG", old);
    // The encoding after the dot is no part of the language code and has to be cut.
    QCOMPARE(engine.GetCurrentLanguage(), u"hu_HU"_qs);
}

void tst_GnuGetText::embeddedCatalogueWinsOverDisk()
{
    const QString base = m_dir.filePath(QStringLiteral("both"));
    const QString name = base + QStringLiteral("/de/LC_MESSAGES/app.mo");
    QVERIFY(I18nCatalogues::WriteMo(name, {{u"File"_qs, u"Datei von der Platte"_qs}}));
    auto locator = std::make_shared<TFileLocator>();
    // Registered under the very path of the file on disk, so both could answer and only the order
    // of the search decides.
    locator->RegisterData(name, I18nCatalogues::Compile(I18nCatalogues::PoText({{u"File"_qs, u"Datei"_qs}})));
    TGnuGettextInstance engine(locator, base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(u"de"_qs);
    QCOMPARE(engine.dgettext(u"app"_qs, u"File"_qs), u"Datei"_qs);
}

void tst_GnuGetText::programCataloguesAreEmbedded_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("german");
    QTest::newRow("German") << u"de"_qs << u"&Ja"_qs << u"Deutsch"_qs;
    QTest::newRow("Hungarian") << u"hu"_qs << u"&Igen"_qs << u"Német"_qs;
    QTest::newRow("English") << u"en"_qs << u"&Yes"_qs << u"German"_qs;
}

void tst_GnuGetText::programCataloguesAreEmbedded()
{
    QFETCH(QString, lang);
    QFETCH(QString, yes);
    QFETCH(QString, german);
    // The global engine is shared with other tests, hence the C at the end.
    GnuGetText::UseLanguage(lang);
    QCOMPARE(GnuGetText::dgettext(u"Runtime10"_qs, "&Yes"), yes);
    QCOMPARE(GnuGetText::dgettext(u"languages"_qs, "German"), german);
    // The list must come from the embedded catalogues too, not just from folders on disk.
    QVERIFY(DefaultGettextInstance().GetListOfLanguages(u"Runtime10"_qs).contains(u"de"_qs));
    GnuGetText::UseLanguage(u"C"_qs);
}

void tst_GnuGetText::appendedCatalogueTable()
{
    // A program file: some bytes, the catalogue, then the record chain.
    const QByteArray mo = I18nCatalogues::Compile(I18nCatalogues::PoText({{u"File"_qs, u"Datei"_qs}}));
    QVERIFY(!mo.isEmpty());
    QByteArray program(100, 'P');
    const quint64 moOffset = quint64(program.size());
    program += mo;
    // The chain starts right behind the catalogue. Analyze is given this position, and the offsets
    // in the records count from the start of the file.
    const quint64 table = quint64(program.size());
    // The blanks at the end pad the name and must be removed by the reader. The name is relative
    // to the folder of the program file, which is why the engine below uses appended/locale.
    const QByteArray name = "locale/de/LC_MESSAGES/app.mo   ";
    QByteArray record(24, '\0');
    // A record is three 64-bit numbers: where the next record starts, where the catalogue starts
    // and how long it is. The name fills the space up to the next record: 24 + 31 bytes put that
    // at table + 55.
    qToLittleEndian<quint64>(table + 24 + quint64(name.size()), record.data());
    qToLittleEndian<quint64>(moOffset, record.data() + 8);
    qToLittleEndian<quint64>(quint64(mo.size()), record.data() + 16);
    // A record of zeros ends the chain.
    program += record + name + QByteArray(24, '\0');
    const QString programFile = m_dir.filePath(QStringLiteral("appended/prog"));
    QVERIFY(TestSupport::writeAll(programFile, program));

    auto locator = std::make_shared<TFileLocator>();
    QVERIFY(locator->Analyze(programFile, table));
    const QString base = m_dir.filePath(QStringLiteral("appended/locale"));
    TGnuGettextInstance engine(locator, base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(u"de"_qs);
    QCOMPARE(engine.dgettext(u"app"_qs, u"File"_qs), u"Datei"_qs);

    // A chain that points back at itself or beyond the file is refused.
    QByteArray loop = program;
    qToLittleEndian<quint64>(table, loop.data() + table);
    QVERIFY(TestSupport::writeAll(programFile, loop));
    QVERIFY(!TFileLocator().Analyze(programFile, table));
}

void tst_GnuGetText::concurrentLookUps()
{
    const QString base = m_dir.filePath(QStringLiteral("threads"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/app.mo"), someEntries(50)));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"app"_qs, base);
    engine.UseLanguage(u"de"_qs);
    // The threads count their errors here instead of using QCOMPARE, which on failure would only
    // leave the lambda, not the test. The count is read after the threads have been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&engine, &wrong, t]() {
            for (int i = 0; i < 500; ++i) {
                // 7 and 50 have no common divisor, so each thread meets all 50 keys within 50
                // steps, and t shifts the threads against each other.
                const int k = (i * 7 + t) % 50;
                const QString got = engine.dgettext(u"app"_qs, QStringLiteral("key %1").arg(k, 3, 10, QLatin1Char('0')));
                if (got != QStringLiteral("Wert %1").arg(k))
                    ++wrong;
                // Domains without a catalogue, asked for in between, so that the first use of a
                // domain happens while other threads are looking texts up.
                engine.dgettext(QStringLiteral("other%1").arg(i % 5), u"x"_qs);
            }
        });
    }
    // The threads hold references to engine and wrong, so they must have ended before this
    // function returns.
    for (std::thread &th : threads)
        th.join();
    QCOMPARE(wrong.load(), 0);
}

void tst_GnuGetText::listOfLanguagesAndHeaderProperty()
{
    const QString base = m_dir.filePath(QStringLiteral("list"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/default.mo"), {{u"File"_qs, u"Datei"_qs}}));
    // French has a catalogue for another domain only and must therefore be missing from the list
    // for default.
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/fr/LC_MESSAGES/other.mo"), {{u"File"_qs, u"Fichier"_qs}}));
    auto locator = std::make_shared<TFileLocator>();
    // The folder name is in small letters here, but the list has to give the code in its usual
    // form, pt_BR.
    locator->RegisterData(base + QStringLiteral("/pt_br/LC_MESSAGES/default.mo"),
                          I18nCatalogues::Compile(I18nCatalogues::PoText({{u"File"_qs, u"Arquivo"_qs}})));
    TGnuGettextInstance engine(locator, base);
    QStringList langs = engine.GetListOfLanguages(u"default"_qs);
    // The order of the list is not part of what is tested.
    langs.sort();
    QCOMPARE(langs, QStringList({u"de"_qs, u"pt_BR"_qs}));
    engine.UseLanguage(u"de"_qs);
    QCOMPARE(engine.GetTranslatorNameAndEmail(), u"Tester <t@example.org>"_qs);
    // Binds the domain to one given file, whatever the language: the engine is still set to de and
    // now answers in French. It also replaces the catalogue that was already in use.
    engine.bindtextdomainToFile(u"default"_qs, base + QStringLiteral("/fr/LC_MESSAGES/other.mo"));
    QCOMPARE(engine.gettext(u"File"_qs), u"Fichier"_qs);
}

void tst_GnuGetText::resourceStringsTakeFirstDifferingDomain()
{
    GnuGetText::AddResourceStringDomain(u"Runtime10"_qs);
    GnuGetText::AddResourceStringDomain(u"Units"_qs);
    // Differs from the first name only in its capitals and must not be added again. The list keeps
    // the order of the calls, with default in front.
    GnuGetText::AddResourceStringDomain(u"runtime10"_qs);
    QCOMPARE(GnuGetText::ResourceStringDomains(), QStringList({u"default"_qs, u"Runtime10"_qs, u"Units"_qs}));
    GnuGetText::UseLanguage(u"de"_qs);
    // The domains are asked in order until one gives something other than the text itself. An
    // unchanged text counts as not found, so when none translates it the text comes back as it is.
    QCOMPARE(GnuGetText::LoadResString("&Yes"), u"&Ja"_qs);
    QCOMPARE(GnuGetText::LoadResString("&System default"), u"&Systemvorgabe"_qs);
    QCOMPARE(GnuGetText::LoadResString("not in any catalogue"), u"not in any catalogue"_qs);
    // The empty key holds the header of a catalogue, so looking it up would show the header to the
    // user.
    QCOMPARE(GnuGetText::LoadResString(""), QString());
    GnuGetText::UseLanguage(u"C"_qs);
}

void tst_GnuGetText::problemWithoutReporterIsOnlyLogged()
{
    // The look-up has no window to show: a problem goes to the log, and the look-up goes on.
    const QString base = m_dir.filePath(QStringLiteral("unreported"));
    QVERIFY(TestSupport::writeAll(base + QStringLiteral("/de/LC_MESSAGES/cut.mo"), QByteArray("\xde\x12\x04\x95", 4)));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"cut"_qs, base);
    engine.UseLanguage(u"de"_qs);
    // Has to stand before the look-up that causes the message. The test fails if the warning does
    // not come. The message may run over several lines, so the dot has to match line breaks too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Localization problem: .*cut\\.mo.*shown in English\\.$"_qs,
                                                              QRegularExpression::DotMatchesEverythingOption));
    QCOMPARE(engine.dgettext(u"cut"_qs, u"Open"_qs), u"Open"_qs);
    QCOMPARE(engine.dgettext(u"cut"_qs, u"Open"_qs), u"Open"_qs); // reported once
}

void tst_GnuGetText::newLanguageListenersAreTold()
{
    const QString base = m_dir.filePath(QStringLiteral("listeners"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/app.mo"), {{u"File"_qs, u"Datei"_qs}}));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/hu/LC_MESSAGES/app.mo"), {{u"File"_qs, u"Fájl"_qs}}));
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.bindtextdomain(u"app"_qs, base);
    TLanguageRecorder first;
    first.engine = &engine;
    TLanguageRecorder leaving;
    leaving.engine = &engine;
    // This listener leaves during the first change, while the engine is going through its
    // listeners. The one registered after it must still be told of that same change.
    leaving.unregisterWhenTold = true;
    TLanguageRecorder last;
    engine.RegisterWhenNewLanguageListener(&first);
    engine.RegisterWhenNewLanguageListener(&leaving);
    engine.RegisterWhenNewLanguageListener(&first); // once is enough
    // A null pointer must be ignored, or the next change of language would call through it.
    engine.RegisterWhenNewLanguageListener(nullptr);
    engine.RegisterWhenNewLanguageListener(&last);

    engine.UseLanguage(u"de_AT"_qs);
    const QByteArray oldLang = qgetenv("LANG");
    qputenv("LANG", "hu_HU.UTF-8");
    // An empty code is resolved from LANG, and the listeners get the result hu_HU, not the empty
    // text.
    engine.UseLanguage(QString());
    qputenv("LANG", oldLang);
    engine.UnregisterWhenNewLanguageListener(&last);
    engine.UseLanguage(u"C"_qs);

    // Told with the code as it is stored, after the catalogues follow it.
    QCOMPARE(first.codes, QStringList({u"de_AT"_qs, u"hu_HU"_qs, u"C"_qs}));
    // The look-up made inside the callback already finds the new language, so a listener may
    // translate its texts again right there. For C there is no catalogue and the English text
    // returns.
    QCOMPARE(first.seenTexts, QStringList({u"Datei"_qs, u"Fájl"_qs, u"File"_qs}));
    QCOMPARE(leaving.codes, QStringList({u"de_AT"_qs}));
    QCOMPARE(last.codes, QStringList({u"de_AT"_qs, u"hu_HU"_qs}));
}

void tst_GnuGetText::engineHooksFollowTheirChange()
{
    THookedEngine engine(std::make_shared<TFileLocator>(), m_dir.path());
    TLanguageRecorder listener;
    engine.RegisterWhenNewLanguageListener(&listener);
    engine.UseLanguage(u"de"_qs);
    engine.textdomain(u"dialogs"_qs);
    engine.bindtextdomain(u"app"_qs, m_dir.filePath(u"lang"_qs));
    // One entry for each call in the order of the calls: a hook runs once, after its change, as
    // the new domain in the second entry shows. The directory arrives with a slash added at its
    // end.
    QCOMPARE(engine.calls, QStringList({u"language de"_qs, u"domain dialogs now dialogs"_qs,
                                        u"directory app "_qs + m_dir.filePath(u"lang/"_qs)}));
    QCOMPARE(listener.codes, QStringList({u"de"_qs}));
}

void tst_GnuGetText::noExtractLooksUpNoOpDoesNot_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("gettext_NoExtract") << u"gettext_NoExtract"_qs << u"Datei"_qs;
    QTest::newRow("dgettext_NoExtract") << u"dgettext_NoExtract"_qs << u"Datei (Dialog)"_qs;
    QTest::newRow("ngettext_NoExtract, 3") << u"ngettext_NoExtract"_qs << u"Dateien"_qs;
    QTest::newRow("dngettext_NoExtract, 3") << u"dngettext_NoExtract"_qs << u"Dateien (Dialog)"_qs;
    // This text has a translation in the catalogue, so getting it back unchanged proves that no
    // look-up takes place.
    QTest::newRow("gettext_NoOp of a translated text") << u"gettext_NoOp"_qs << u"File"_qs;
}

void tst_GnuGetText::noExtractLooksUpNoOpDoesNot()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    const QString base = m_dir.filePath(QStringLiteral("noextract"));
    // The suffix marks the domain an answer came from, so a call that ignored its domain argument
    // would show. "File" and "file" are two separate entries, since ids are compared with their
    // case.
    auto write = [&](const QString &domain, const QString &suffix) {
        return I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/") + domain + QStringLiteral(".mo"),
                                       {{u"File"_qs, u"Datei"_qs + suffix},
                                        {u"file"_qs, QString(), u"files"_qs,
                                         {u"Datei"_qs + suffix, u"Dateien"_qs + suffix}}});
    };
    QVERIFY(write(u"default"_qs, QString()));
    QVERIFY(write(u"dialogs"_qs, u" (Dialog)"_qs));
    // No domain is bound here: both are found through the folder given to the constructor.
    TGnuGettextInstance engine(std::make_shared<TFileLocator>(), base);
    engine.UseLanguage(u"de"_qs);
    const QString dialogs = u"dialogs"_qs;
    QString result;
    if (operation == u"gettext_NoExtract"_qs)
        result = engine.gettext_NoExtract(u"File"_qs);
    else if (operation == u"dgettext_NoExtract"_qs)
        result = engine.dgettext_NoExtract(dialogs, u"File"_qs);
    else if (operation == u"ngettext_NoExtract"_qs)
        result = engine.ngettext_NoExtract(u"file"_qs, u"files"_qs, 3);
    else if (operation == u"dngettext_NoExtract"_qs)
        result = engine.dngettext_NoExtract(dialogs, u"file"_qs, u"files"_qs, 3);
    else
        result = engine.gettext_NoOp(u"File"_qs);
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(tst_GnuGetText)
#include "tst_GnuGetText.moc"
