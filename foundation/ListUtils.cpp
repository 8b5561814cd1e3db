/*
 * Moves string lists between INI sections and combo boxes and keeps histories with the newest
 * entry first. The combo routines copy the items into a QStringList, run the list routine on it,
 * put the result back and then settle the combo's style from the new item count. The overloads
 * that take a file name open the INI object, hand over to the overload that works on an open one,
 * and when writing also save it.
 */
#include "foundation/ListUtils.h"

#include "foundation/IniFileUtils.h"

#include <QComboBox>
#include <QVariant>

namespace {

// Dynamic property that remembers the style last set, because Qt's editable flag can't tell
// csSimple from csDropDown.
const char *const StyleProperty = "quelto_comboStyle";

// An editable combo without its drop-down button stands for the simple style.
const char *const SimpleStyleSheet = "QComboBox::drop-down { width: 0px; border: none; }"
                                     " QComboBox::down-arrow { image: none; }";

QString prefixOr(const QString &prefix)
{
    return prefix.isEmpty() ? QString::fromLatin1(DefaultListPrefix) : prefix;
}

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Selecting item 0 also puts its text into the edit field, so text typed there before is replaced.
void setItems(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

} // namespace

TComboStyle ComboStyle(const QComboBox *combo)
{
    if (!combo->isEditable())
        return csDropDownList;
    // A combo that never went through SetComboStyle has no such property; toInt() then gives 0,
    // which is csDropDown.
    return combo->property(StyleProperty).toInt() == csSimple ? csSimple : csDropDown;
}

void SetComboStyle(QComboBox *combo, TComboStyle style)
{
    combo->setProperty(StyleProperty, int(style));
    // Read while the old mode still holds, since setEditable may create or delete the edit field.
    const QString text = combo->currentText();
    combo->setEditable(style != csDropDownList);
    combo->setStyleSheet(style == csSimple ? QString::fromLatin1(SimpleStyleSheet) : QString());
    if (combo->isEditable())
        combo->setEditText(text);
}

void ApplyComboStyleRule(QComboBox *combo)
{
    if (ComboStyle(combo) == csDropDownList)
        return;
    SetComboStyle(combo, combo->count() <= 1 ? csSimple : csDropDown);
}

void LoadListFromIni(const TUnicodeIniFile &ini, const QString &section, const QString &prefix, bool hashToQuote,
                     int count, QStringList &list)
{
    // Leaving before clear() lets the caller's preset entries survive; a section that exists but
    // holds no values empties the list.
    if (!ini.SectionExists(section))
        return;
    list.clear();
    const QString p = prefixOr(prefix);
    for (int i = 0; i < count; ++i) {
        QString value = ini.ReadString(section, p + QString::number(i), QString());
        // A gap doesn't end the loop: with History0 and History2 set and count 3, the list gets
        // two entries.
        if (value.isEmpty())
            continue;
        if (hashToQuote)
            value.replace(QLatin1Char('#'), QLatin1Char('"'));
        // Compared after the replacement, and the first spelling stays: "Foo", "foo" gives "Foo".
        if (!list.contains(value, Qt::CaseInsensitive))
            list.append(value);
    }
}

void LoadListFromIni(const QString &iniName, const QString &section, const QString &prefix, bool hashToQuote,
                     int count, QStringList &list)
{
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    LoadListFromIni(*ini, section, prefix, hashToQuote, count, list);
}

void LoadComboFromIni(const QString &iniName, const QString &section, QComboBox *combo, bool hashToQuote, int count)
{
    QStringList items = itemsOf(combo);
    // items already holds the combo's entries, so they remain when the section is missing.
    LoadListFromIni(iniName, section, QString(), hashToQuote, count < 0 ? combo->maxVisibleItems() : count, items);
    setItems(combo, items);
    ApplyComboStyleRule(combo);
}

void SaveListToIni(TUnicodeIniFile &ini, const QString &section, const QString &prefix, bool quoteToHash, int count,
                   const QStringList &list, bool eraseSection)
{
    if (eraseSection)
        ini.EraseSection(section);
    const QString p = prefixOr(prefix);
    // A count of zero or less writes nothing, though the section may already be erased. Without
    // erasing, keys from a longer earlier list remain: saving 3 entries over 5 leaves History3 and
    // History4.
    const int n = qMin(count, int(list.size()));
    for (int i = 0; i < n; ++i) {
        QString value = list.at(i);
        if (quoteToHash)
            value.replace(QLatin1Char('"'), QLatin1Char('#'));
        ini.WriteString(section, p + QString::number(i), value);
    }
}

bool SaveListToIni(const QString &iniName, const QString &section, const QString &prefix, bool quoteToHash,
                   int count, const QStringList &list, bool eraseSection, QString *error)
{
    const auto ini = TUnicodeIniFile::CreateForWrite(iniName);
    SaveListToIni(*ini, section, prefix, quoteToHash, count, list, eraseSection);
    const auto saved = ini->Save();
    if (!saved && error)
        *error = saved.Message();
    return saved.Ok();
}

bool SaveComboToIni(const QString &iniName, const QString &section, bool eraseSection, bool quoteToHash, int count,
                    const QComboBox *combo, QString *error)
{
    return SaveListToIni(iniName, section, QString(), quoteToHash, count < 0 ? combo->maxVisibleItems() : count,
                         itemsOf(combo), eraseSection, error);
}

void AddToHistory(QStringList &list, const QString &text, int maxCount, Qt::CaseSensitivity cs)
{
    if (text.isEmpty())
        return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, cs) == 0) {
            found = i;
            break;
        }
    }
    // A known text frees its own place, so nothing drops off the end: "a" added to [b, A] gives
    // [a, b].
    if (found >= 0) {
        list.removeAt(found);
    } else if (!list.isEmpty() && list.size() >= maxCount) {
        // With maxCount 3, adding d to [a, b, c] gives [d, a, b]. One entry goes per call, so a
        // list that is already too long keeps its length.
        list.removeLast();
    }
    list.prepend(text);
}

void AddToComboHistory(QComboBox *combo, const QString &text)
{
    QStringList items = itemsOf(combo);
    AddToHistory(items, text, combo->maxVisibleItems());
    setItems(combo, items);
    ApplyComboStyleRule(combo);
}

void AddComboTextToHistory(QComboBox *combo)
{
    AddToComboHistory(combo, combo->currentText());
}
