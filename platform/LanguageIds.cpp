/*
 * Translates between Windows language ids, locale names such as "de-DE" and QLocale objects. The
 * lookups scan one constant table, and the private find functions return a pointer into it or
 * null. Names are first brought to the table's form by normalizedName, then matched whole, and by
 * language alone where that is allowed. An id of 0 means that nothing matched, except in
 * SystemLangId, which falls back to 1033.
 */
#include "platform/LanguageIds.h"

#include <QRegularExpression>

namespace LanguageIds {

// Row order matters: findByLanguage takes the first row of a language, so de-DE must stay ahead of
// de-AT for "de" to give 1031. New ids can be checked by the formula: en-GB is 2 << 10 | 9 = 2057.
const std::vector<TLanguageIdEntry> &AllLanguageIds()
{
    // Id = sub-language << 10 | primary language, as Windows numbers them.
    static const std::vector<TLanguageIdEntry> table = {
        {1033, "en-US", "English (United States)"},
        {2057, "en-GB", "English (United Kingdom)"},
        {3081, "en-AU", "English (Australia)"},
        {4105, "en-CA", "English (Canada)"},
        {5129, "en-NZ", "English (New Zealand)"},
        {6153, "en-IE", "English (Ireland)"},
        {7177, "en-ZA", "English (South Africa)"},
        {16393, "en-IN", "English (India)"},
        {1031, "de-DE", "German (Germany)"},
        {3079, "de-AT", "German (Austria)"},
        {2055, "de-CH", "German (Switzerland)"},
        {4103, "de-LU", "German (Luxembourg)"},
        {5127, "de-LI", "German (Liechtenstein)"},
        {1038, "hu-HU", "Hungarian (Hungary)"},
        {1036, "fr-FR", "French (France)"},
        {2060, "fr-BE", "French (Belgium)"},
        {3084, "fr-CA", "French (Canada)"},
        {4108, "fr-CH", "French (Switzerland)"},
        {5132, "fr-LU", "French (Luxembourg)"},
        {1040, "it-IT", "Italian (Italy)"},
        {2064, "it-CH", "Italian (Switzerland)"},
        {3082, "es-ES", "Spanish (Spain)"},
        {2058, "es-MX", "Spanish (Mexico)"},
        {11274, "es-AR", "Spanish (Argentina)"},
        {1043, "nl-NL", "Dutch (Netherlands)"},
        {2067, "nl-BE", "Dutch (Belgium)"},
        {1045, "pl-PL", "Polish (Poland)"},
        {2070, "pt-PT", "Portuguese (Portugal)"},
        {1046, "pt-BR", "Portuguese (Brazil)"},
        {1049, "ru-RU", "Russian (Russia)"},
        {1029, "cs-CZ", "Czech (Czech Republic)"},
        {1051, "sk-SK", "Slovak (Slovakia)"},
        {1053, "sv-SE", "Swedish (Sweden)"},
        {2077, "sv-FI", "Swedish (Finland)"},
        {1030, "da-DK", "Danish (Denmark)"},
        {1044, "nb-NO", "Norwegian Bokmål (Norway)"},
        {2068, "nn-NO", "Norwegian Nynorsk (Norway)"},
        {1035, "fi-FI", "Finnish (Finland)"},
        {1032, "el-GR", "Greek (Greece)"},
        {1055, "tr-TR", "Turkish (Turkey)"},
        {1058, "uk-UA", "Ukrainian (Ukraine)"},
        {1048, "ro-RO", "Romanian (Romania)"},
        {1026, "bg-BG", "Bulgarian (Bulgaria)"},
        {1050, "hr-HR", "Croatian (Croatia)"},
        {9242, "sr-Latn-RS", "Serbian (Latin, Serbia)"},
        {1060, "sl-SI", "Slovenian (Slovenia)"},
        {1061, "et-EE", "Estonian (Estonia)"},
        {1062, "lv-LV", "Latvian (Latvia)"},
        {1063, "lt-LT", "Lithuanian (Lithuania)"},
        {1027, "ca-ES", "Catalan (Catalan)"},
        {1069, "eu-ES", "Basque (Basque)"},
        {1110, "gl-ES", "Galician (Galician)"},
        {1039, "is-IS", "Icelandic (Iceland)"},
        {2108, "ga-IE", "Irish (Ireland)"},
        {1106, "cy-GB", "Welsh (United Kingdom)"},
        {1134, "lb-LU", "Luxembourgish (Luxembourg)"},
        {1047, "rm-CH", "Romansh (Switzerland)"},
        {1122, "fy-NL", "Frisian (Netherlands)"},
        {1080, "fo-FO", "Faroese (Faroe Islands)"},
        {1082, "mt-MT", "Maltese (Malta)"},
        {1078, "af-ZA", "Afrikaans (South Africa)"},
        {1052, "sq-AL", "Albanian (Albania)"},
        {1071, "mk-MK", "Macedonian (North Macedonia)"},
        {1059, "be-BY", "Belarusian (Belarus)"},
        {1067, "hy-AM", "Armenian (Armenia)"},
        {1079, "ka-GE", "Georgian (Georgia)"},
        {1087, "kk-KZ", "Kazakh (Kazakhstan)"},
        {1068, "az-Latn-AZ", "Azerbaijani (Latin, Azerbaijan)"},
        {1037, "he-IL", "Hebrew (Israel)"},
        {1025, "ar-SA", "Arabic (Saudi Arabia)"},
        {1065, "fa-IR", "Persian (Iran)"},
        {1081, "hi-IN", "Hindi (India)"},
        {1054, "th-TH", "Thai (Thailand)"},
        {1066, "vi-VN", "Vietnamese (Vietnam)"},
        {1057, "id-ID", "Indonesian (Indonesia)"},
        {1086, "ms-MY", "Malay (Malaysia)"},
        {1089, "sw-KE", "Kiswahili (Kenya)"},
        {1041, "ja-JP", "Japanese (Japan)"},
        {1042, "ko-KR", "Korean (Korea)"},
        {2052, "zh-CN", "Chinese (Simplified, PRC)"},
        {1028, "zh-TW", "Chinese (Traditional, Taiwan)"},
    };
    return table;
}

namespace {

// The returned pointer stays valid while the program runs, since the table is static and constant.
const TLanguageIdEntry *findById(quint16 langId)
{
    for (const TLanguageIdEntry &e : AllLanguageIds())
        if (e.Id == langId)
            return &e;
    return nullptr;
}

// Compares the whole name without regard to case, so "DE-de" finds the de-DE row.
const TLanguageIdEntry *findByName(const QString &name)
{
    for (const TLanguageIdEntry &e : AllLanguageIds())
        if (name.compare(QLatin1String(e.LocaleName), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// The main country of a language: its first entry in the table.
const TLanguageIdEntry *findByLanguage(const QString &language)
{
    // The hyphen makes the whole language part count; without it "e" would find en-US. An empty
    // language finds nothing, as no name in the table starts with a hyphen.
    const QString prefix = language + QLatin1Char('-');
    for (const TLanguageIdEntry &e : AllLanguageIds())
        if (QLatin1String(e.LocaleName).startsWith(prefix, Qt::CaseInsensitive))
            return &e;
    return nullptr;
}

// "de_DE.UTF-8@euro" -> "de-DE"
QString normalizedName(const QString &localeName)
{
    QString name = localeName.trimmed();
    // Cuts at whichever of "." and "@" comes first, so a codeset and a modifier go together:
    // "sr_RS@latin" becomes "sr-RS".
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        name.truncate(cut);
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

} // namespace

quint16 LocaleNameToLangId(const QString &localeName)
{
    const QString name = normalizedName(localeName);
    if (name.isEmpty())
        return 0;
    if (const TLanguageIdEntry *e = findByName(name))
        return e->Id;
    // Only a bare language falls back to its main country: "de" gives 1031, while "de-IT" names a
    // country absent from the table and gives 0.
    if (!name.contains(QLatin1Char('-')))
        if (const TLanguageIdEntry *e = findByLanguage(name))
            return e->Id;
    return 0;
}

QString LangIdToLocaleName(quint16 langId)
{
    const TLanguageIdEntry *e = findById(langId);
    return e ? QString::fromLatin1(e->LocaleName) : QString();
}

QString LangIdToLanguageName(quint16 langId)
{
    const TLanguageIdEntry *e = findById(langId);
    // Display names hold UTF-8, as "Bokmål" needs, unlike the plain ASCII locale names.
    return e ? QString::fromUtf8(e->DisplayName) : QString();
}

QLocale LangIdToLocale(quint16 langId)
{
    const QString name = LangIdToLocaleName(langId);
    // An unknown id, 0 included, gives the C locale, which LocaleToLangId turns into 1033, so such
    // an id does not survive the round trip.
    if (name.isEmpty())
        return QLocale::c();
    // QLocale gets its parts joined by underscores: "sr-Latn-RS" becomes "sr_Latn_RS". The
    // replacement works in place, hence the copy of the constant name.
    return QLocale(QString(name).replace(QLatin1Char('-'), QLatin1Char('_')));
}

quint16 LocaleToLangId(const QLocale &locale)
{
    // The name "C" would match no row, so the C locale is given US English directly.
    if (locale.language() == QLocale::C)
        return 1033;
    if (const quint16 id = LocaleNameToLangId(locale.name()))
        return id;
    // Unlike LocaleNameToLangId, this accepts an unlisted country and gives the language's main
    // one: "en_SG" gives 1033. It also serves names without a script: "sr_RS" has no whole match
    // but reaches sr-Latn-RS.
    const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
    if (const TLanguageIdEntry *e = findByLanguage(language))
        return e->Id;
    return 0;
}

quint16 SystemLangId()
{
    // Zero, for a system language absent from the table, becomes US English, so callers get an id
    // that the table holds.
    const quint16 id = LocaleToLangId(QLocale::system());
    return id ? id : 1033;
}

} // namespace LanguageIds
