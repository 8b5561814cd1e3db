#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class TUnicodeIniFile;

// String lists and combo-box histories kept in INI sections as numbered keys
// (History0, History1, ...), and most-recently-used histories.

// Key prefix when none is given.
inline constexpr const char *DefaultListPrefix = "History";

// How a history combo box shows itself: an edit field alone (one entry or
// none), an edit field with drop-down button, or a fixed choice.
enum TComboStyle : int { csDropDown = 0, csSimple = 1, csDropDownList = 2 };

TComboStyle ComboStyle(const QComboBox *combo);
void SetComboStyle(QComboBox *combo, TComboStyle style);
// csSimple for at most one entry, else csDropDown; a fixed choice list stays as it is.
void ApplyComboStyleRule(QComboBox *combo);

// When the section exists: list = the non-empty values of Prefix0 ..
// Prefix(count-1) without duplicates (compared without case), "#" turned into
// '"' when hashToQuote. A missing section leaves list unchanged.
void LoadListFromIni(const TUnicodeIniFile &ini, const QString &section, const QString &prefix, bool hashToQuote,
                     int count, QStringList &list);
void LoadListFromIni(const QString &iniName, const QString &section, const QString &prefix, bool hashToQuote,
                     int count, QStringList &list);
// count < 0: the combo's drop-down count. Selects item 0, applies the style rule.
void LoadComboFromIni(const QString &iniName, const QString &section, QComboBox *combo, bool hashToQuote, int count);

// Writes the first min(count, size) entries as Prefix0 ..; '"' written as "#" when quoteToHash.
void SaveListToIni(TUnicodeIniFile &ini, const QString &section, const QString &prefix, bool quoteToHash, int count,
                   const QStringList &list, bool eraseSection);
// Loads the file, writes the list and saves the file; false with the reason in *error.
bool SaveListToIni(const QString &iniName, const QString &section, const QString &prefix, bool quoteToHash,
                   int count, const QStringList &list, bool eraseSection, QString *error = nullptr);
bool SaveComboToIni(const QString &iniName, const QString &section, bool eraseSection, bool quoteToHash, int count,
                    const QComboBox *combo, QString *error = nullptr);

// Most-recently-used order: text moves or goes to the top, taking its new
// spelling; the list does not grow beyond maxCount through this routine.
void AddToHistory(QStringList &list, const QString &text, int maxCount,
                  Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// AddToHistory on the combo's items with its drop-down count; selects item 0.
void AddToComboHistory(QComboBox *combo, const QString &text);
void AddComboTextToHistory(QComboBox *combo);
