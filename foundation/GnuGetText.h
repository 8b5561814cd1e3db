#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Look-up of translated texts. Message ids are the English texts of the program.
namespace GnuGetText {

// "Save %s?" -> "%s speichern?" in the current default domain ("default").
QString gettext(const char *msgId);
QString gettext(const QString &msgId);
// Look-up in a named domain ("dialogs", "Runtime10", "Indy10", "Units", "languages").
QString dgettext(const QString &domain, const char *msgId);
QString dgettext(const QString &domain, const QString &msgId);
// Plural look-up: the singular for n == 1 or -1 when untranslated.
QString ngettext(const char *singular, const char *plural, qint64 n);
QString dngettext(const QString &domain, const char *singular, const char *plural, qint64 n);

QString GetCurrentLanguage();
// Activates a language: "de", "de_DE", "pt_BR", "C"; empty = $LANG, else the system's language.
void UseLanguage(const QString &languageCode);

// Resource strings of the platform and the foundation: the first of the domains
// "default", then those added by AddResourceStringDomain, that has a different text.
QString LoadResString(const char *msgId);
QString LoadResString(const QString &msgId);
void AddResourceStringDomain(const QString &domain);
QStringList ResourceStringDomains();

// Where "Localization problem" and similar notices go besides the warning log; with no
// reporter they are only logged (the program installs a message box, GnuGetTextForms.h).
using TProblemReporter = std::function<void(const QString &caption, const QString &text)>;
void SetProblemReporter(TProblemReporter reporter);

// For the form translation (GnuGetTextForms): a text through the component domain list,
// and whether the engine has been torn down at exit (texts then stay English).
QString ComponentText(const QString &text);
bool UnitEnded();

// Plural form index of a language code for a number: PluralFormIndex("pl", 22) == 1.
int PluralFormIndex(const QString &languageCode, qint64 n);

} // namespace GnuGetText

// One opened catalogue in the GNU MO format, either byte order. Every offset and
// length is checked against the data's size when it is opened.
class TMoFile
{
public:
    // Opens a catalogue; null with the reason in *error for a file that is not one.
    static std::shared_ptr<TMoFile> FromData(QByteArray data, const QString &name, QString *error);
    static std::shared_ptr<TMoFile> FromFile(const QString &fileName, QString *error);
    ~TMoFile();

    // The translation of a UTF-8 key, nullopt when the catalogue has none.
    std::optional<QByteArray> gettext(const QByteArray &msgId) const;
    bool isSwappedArchitecture() const { return m_doSwap; }
    quint32 count() const { return m_n; }

private:
    struct TPrivate { explicit TPrivate() = default; }; // only the factories create catalogues

public:
    explicit TMoFile(TPrivate);

private:
    bool open(QString *error);
    quint32 word(quint32 offset) const;
    QByteArray stringAt(quint32 tableOffset, quint32 index) const;

    QByteArray m_data;                 // embedded catalogue, or empty when mapped
    std::unique_ptr<class QFile> m_file; // disk catalogue, mapped
    const uchar *m_mem = nullptr;
    quint64 m_size = 0;
    QString m_name;
    bool m_doSwap = false;
    bool m_bigEndianFile = false;
    quint32 m_n = 0;
    quint32 m_o = 0;
    quint32 m_t = 0;
    quint32 m_startIndex = 0;
    quint32 m_startStep = 0;
};

// Catalogues served as virtual files: the embedded resources IDR_TRANS_<LANG>_<DOMAIN>
// appear as <program folder>/locale/<lang>/LC_MESSAGES/<domain>.mo; they win over real files.
class TFileLocator
{
public:
    TFileLocator() = default;
    // Registers every Qt resource ":/IDR_TRANS_*" below the given base folder.
    void AnalyzeVirtualResources(const QString &baseDirectory);
    // Reads the catalogue table appended to a program file at the given offset.
    bool Analyze(const QString &programFile, quint64 tableOffset);
    // A virtual file backed by a resource path or by bytes (tests).
    void RegisterResource(const QString &virtualName, const QString &resourcePath);
    void RegisterData(const QString &virtualName, const QByteArray &data);
    bool FileExists(const QString &fileName) const;
    QStringList VirtualFiles() const;
    // The shared catalogue of a virtual or disk file; null with *error when unusable.
    std::shared_ptr<TMoFile> GetMoFile(const QString &fileName, QString *error);

private:
    struct TEmbeddedFileInfo {
        QString resourcePath; // ":/IDR_TRANS_DE_DEFAULT", empty for data or a program file
        QString containerFile;
        quint64 offset = 0;
        quint64 size = 0;
        QByteArray data;
    };
    mutable QReadWriteLock m_filesLock;
    QHash<QString, TEmbeddedFileInfo> m_fileList; // key: lower-case virtual name
    QReadWriteLock m_moFilesCS;
    QHash<QString, std::weak_ptr<TMoFile>> m_moFiles;
};

// Told of each language an engine activates (the code as it is stored, "de_DE").
class IGnuGettextInstanceWhenNewLanguageListener
{
public:
    virtual void LanguageChanged(const QString &languageCode) = 0;

protected:
    ~IGnuGettextInstanceWhenNewLanguageListener() = default;
};

// The translation engine: domains, current language, plural rule.
class TGnuGettextInstance
{
public:
    explicit TGnuGettextInstance(std::shared_ptr<TFileLocator> locator, const QString &defaultDirectory);
    virtual ~TGnuGettextInstance();

    QString gettext(const QString &msgId);
    QString dgettext(const QString &domain, const QString &msgId);
    QString ngettext(const QString &singular, const QString &plural, qint64 n);
    QString dngettext(const QString &domain, const QString &singular, const QString &plural, qint64 n);
    // The same look-ups under names that the text extractor does not know: for texts that
    // are not message ids of this program (a text read from a file).
    QString gettext_NoExtract(const QString &msgId) { return gettext(msgId); }
    QString dgettext_NoExtract(const QString &domain, const QString &msgId) { return dgettext(domain, msgId); }
    QString ngettext_NoExtract(const QString &singular, const QString &plural, qint64 n)
    {
        return ngettext(singular, plural, n);
    }
    QString dngettext_NoExtract(const QString &domain, const QString &singular, const QString &plural, qint64 n)
    {
        return dngettext(domain, singular, plural, n);
    }
    // Marks a text for the extractor and returns it untranslated.
    static QString gettext_NoOp(const QString &msgId) { return msgId; }

    // Listeners are not owned; one registered twice is told once. UseLanguage tells every
    // listener registered when it is called, after the language is active.
    void RegisterWhenNewLanguageListener(IGnuGettextInstanceWhenNewLanguageListener *listener);
    void UnregisterWhenNewLanguageListener(IGnuGettextInstanceWhenNewLanguageListener *listener);
    // The translation, or nullopt when the domain has none (used by the domain lists).
    std::optional<QString> lookup(const QString &domain, const QString &msgId);

    void UseLanguage(const QString &languageCode);
    QString GetCurrentLanguage() const;
    void textdomain(const QString &domain);
    QString getcurrenttextdomain() const;
    void bindtextdomain(const QString &domain, const QString &directory);
    void bindtextdomainToFile(const QString &domain, const QString &fileName);
    QStringList GetListOfLanguages(const QString &domain);
    QString GetTranslationProperty(const QString &propertyName);
    QString GetTranslatorNameAndEmail() { return GetTranslationProperty(QStringLiteral("LAST-TRANSLATOR")); }
    void SetEnabled(bool enabled);
    QString DefaultDomainDirectory() const { return m_defaultDirectory; }

    void SetProblemReporter(GnuGetText::TProblemReporter reporter);
    // Logs a problem and hands it to the installed reporter, if any.
    void ReportProblem(const QString &caption, const QString &text);

protected:
    // Called by UseLanguage with the new code: tells the listeners.
    virtual void NotifyLanguageChanged(const QString &languageCode);
    // Called by textdomain and bindtextdomain once the change is made; they do nothing here.
    virtual void DomainChanged(const QString &domain);
    virtual void DomainDirectoryChanged(const QString &domain, const QString &directory);

private:
    struct TDomain;
    TDomain *domainFor(const QString &name); // under the write lock
    std::optional<QByteArray> lookupUtf8(const QString &domain, const QByteArray &key);
    void openCatalogue(TDomain &d, QStringList *problems);
    void report(const QStringList &problems);

    std::shared_ptr<TFileLocator> m_locator;
    mutable QReadWriteLock m_lock;
    std::map<QString, std::unique_ptr<TDomain>> m_domains; // key: lower-case name
    QString m_defaultDirectory;
    QString m_curLang;
    QString m_curMsgDomain = QStringLiteral("default");
    bool m_enabled = true;
    GnuGetText::TProblemReporter m_reporter;
    QMutex m_listenersLock;
    QList<IGnuGettextInstanceWhenNewLanguageListener *> m_whenNewLanguageListeners;
};

// The engine of the program, created at first use with the program's embedded catalogues.
TGnuGettextInstance &DefaultGettextInstance();

// The short forms used throughout the code; the extractor knows them all.
#define _(S) ::GnuGetText::gettext(S)
#define N_(S) S
// A text marked for a named domain, looked up later: DN_("Runtime10", "&Yes").
#define DN_(D, S) S
