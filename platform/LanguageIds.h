#pragma once

#include <QLocale>
#include <QString>

#include <vector>

// Windows language ids (LANGID), kept as numbers because settings and project
// files store them: en-US 1033, de-DE 1031, hu-HU 1038, ...
// One table maps id, locale name and English display name.
namespace LanguageIds {

struct TLanguageIdEntry {
    quint16 Id;
    const char *LocaleName;  // "de-DE"
    const char *DisplayName; // "German (Germany)"
};

// Every known language, in table order (the first entry of a language is its main country).
const std::vector<TLanguageIdEntry> &AllLanguageIds();

// "de_DE", "de-DE", "DE_de", "de_DE.UTF-8", "de_DE@euro" -> 1031; a bare language
// ("de") gives its main country; 0 when the name is unknown.
quint16 LocaleNameToLangId(const QString &localeName);

// 1031 -> "de-DE"; empty when unknown.
QString LangIdToLocaleName(quint16 langId);

// 1031 -> "German (Germany)" (English); empty when unknown.
QString LangIdToLanguageName(quint16 langId);

// The QLocale of an id (month names, decimal separator); the C locale when unknown.
QLocale LangIdToLocale(quint16 langId);

// Id of a QLocale; the C/POSIX locale is 1033; a country not in the table falls
// back to the language's main country; 0 when the language is unknown.
quint16 LocaleToLangId(const QLocale &locale);

// The user's language id from QLocale::system(); 1033 for C/POSIX or an unknown language.
quint16 SystemLangId();

// The primary language (low 10 bits): 1031 -> 7.
constexpr quint16 PrimaryLangId(quint16 langId) { return langId & 0x3ff; }

} // namespace LanguageIds
