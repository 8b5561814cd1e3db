#pragma once

#include "platform/Result.h"

#include <QComboBox>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;

class TUnicodeIniFile;

// Caption of the menu item of history entry Index (0-based): "A foo" for the 10th entry,
// "10 foo" for the 16th; without hot keys every "&" is doubled.
QString HistoryMenuCaption(int index, const QString &text, bool showHotKeys);
// The entry number a menu caption names (1-based), 0 when none: "&A foo" -> 10.
int HistoryMenuNumber(const QString &caption);

// A most-recently-used list of texts (entry 0 is the newest). It can show its entries as
// numbered items of a menu, mirror them into a string list and keep them in an INI section
// under the keys History0, History1, ...
class THistoryList
{
public:
    using TListMenuEvent = std::function<void(QObject *sender, const QString &menuText)>;
    using TListMenuEventIndex = std::function<void(QObject *sender, int index)>;

    THistoryList();
    ~THistoryList();
    THistoryList(const THistoryList &) = delete;
    THistoryList &operator=(const THistoryList &) = delete;

    int Count() const { return m_items.count(); }
    QString Strings(int index) const { return m_items.value(index); }
    QVariant Objects(int index) const { return m_objects.value(index); }
    const QStringList &Items() const { return m_items; }
    // Position of an entry, compared ignoring case; -1 when absent.
    int IndexOf(const QString &s) const;

    void AddString(const QString &s);
    void AddStringObject(const QString &s, const QVariant &object);
    void RemString(const QString &s);
    void ClearAll();
    bool SelectMenuItem(const QString &s);
    void AssignList(const QStringList &list);

    void SaveToIni(TUnicodeIniFile &iniFile, const QString &iniSection, bool erase) const;
    // False when the file could not be written.
    TResult<> SaveToIni(const QString &iniName, const QString &iniSection, bool erase) const;
    void LoadFromIni(const TUnicodeIniFile &iniFile, const QString &iniSection);
    void LoadFromIni(const QString &iniName, const QString &iniSection);

    int MaxLen() const { return m_maxLen; }
    void SetMaxLen(int value);
    QMenu *Menu() const { return m_menu; }
    void SetMenu(QMenu *menu);
    // Receives copies of the entries' items (plain field: set before adding).
    QPointer<QMenu> Menu2;
    QStringList *StrList() const { return m_list; }
    void SetStrList(QStringList *list);
    bool ShowHotKeys() const { return m_showHotKeys; }
    void SetShowHotKeys(bool value);
    bool RadioMenu() const { return m_radioMenu; }
    void SetRadioMenu(bool value);

    TListMenuEvent OnAutoItemClick;
    TListMenuEventIndex OnAutoItemClickIndex;

    // The click handler of every item the list creates.
    void MenuItemClick(QAction *item);

private:
    void removeMenuItems();
    void buildMenuItems();
    void removeMirror();
    void addMirror();

    QStringList m_items;
    QList<QVariant> m_objects;
    QPointer<QMenu> m_menu;
    QStringList *m_list = nullptr;
    int m_separatorCount = 0;
    int m_listSizeBefore = 0;
    int m_menuSizeBefore = 0;
    bool m_showHotKeys = true;
    bool m_radioMenu = false;
    QString m_checkedItem;
    int m_maxLen = 15;
};

// A combo box whose drop-down items come from its own history list. Having loaded from a file
// and section, it writes the history back to that section at every save of the settings.
class THistoryCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit THistoryCombo(QWidget *parent = nullptr);
    ~THistoryCombo() override;

    THistoryList &HistoryList() { return m_historyList; }
    const THistoryList &HistoryList() const { return m_historyList; }

    void AddItem(const QString &s);
    void AddItemObject(const QString &s, const QVariant &object);
    void DeleteItem(const QString &s);
    int FindItem(const QString &text) const;
    void UpdateList();
    void LoadFromIni(const QString &iniName, const QString &iniSection);
    void LoadFromIni(const TUnicodeIniFile &iniFile, const QString &iniSection);
    void SaveToIni(TUnicodeIniFile &iniFile, const QString &iniSection, bool erase) const;
    void AssignList(const QStringList &list);
    // Loads from IniFileName/IniSection when both are set (after the properties are in place).
    void Loaded();

    QString Text() const { return currentText(); }
    void SetText(const QString &text) { setEditText(text); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    bool AutoUpdate() const { return m_autoUpdate; }
    void SetAutoUpdate(bool value) { m_autoUpdate = value; }
    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString &name) { m_iniFileName = name; }
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &section) { m_iniSection = section; }
    bool EraseSection() const { return m_eraseSection; }
    void SetEraseSection(bool value) { m_eraseSection = value; }
    int MaxItems() const { return m_historyList.MaxLen(); }
    void SetMaxItems(int value) { m_historyList.SetMaxLen(value); }
    // True while the box shows no drop-down button (no entries, or read-only).
    bool IsSimpleStyle() const { return m_simple; }

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setSimpleStyle(bool simple);

    THistoryList m_historyList;
    QString m_saveText;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_autoUpdate = true;
    QString m_iniFileName;
    QString m_iniSection;
    bool m_eraseSection = false;
    bool m_simple = false;
};
