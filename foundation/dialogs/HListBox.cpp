/*
 * Keeps a most-recently-used list of texts with an object for each, and feeds it to menus, a
 * string list, an INI section and a combo box. m_items and m_objects run in parallel and must
 * change together. Adding or removing a text takes the menu items out, changes the lists, then
 * rebuilds the menu items and the mirror. History items are found in the menu by position, counted
 * from the number of actions present when SetMenu was called. The combo box owns such a list and
 * copies it into its own items through UpdateList after a change.
 */
#include "foundation/dialogs/HListBox.h"

#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

// Key prefix; the entry's 0-based index is appended to it.
const QString kHistoryKey = QStringLiteral("History");

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The number is 1-based and hexadecimal, and HistoryMenuNumber reads it back, so the two must keep
// the same format. With hot keys off the doubled "&" makes Qt show the character instead of
// underlining the next one.
QString HistoryMenuCaption(int index, const QString &text, bool showHotKeys)
{
    // "%1x %s" below 15, "%2x %s" from then on: both just the hex number without padding.
    QString caption = QString::number(index + 1, 16).toUpper() + QLatin1Char(' ') + text;
    if (!showHotKeys)
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

// Reads the part before the first blank as hexadecimal, after taking out one "&" that marks a hot
// key. "10 foo" gives 16; text that is no hex number gives 0, which MenuItemClick ignores.
int HistoryMenuNumber(const QString &caption)
{
    QString number = caption.section(QLatin1Char(' '), 0, 0);
    const int amp = number.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        number.remove(amp, 1);
    bool ok = false;
    const int n = number.toInt(&ok, 16);
    return ok ? n : 0;
}

// ---------------------------------------------------------------------------------------------

THistoryList::THistoryList() = default;

// The items' click handlers capture this object, so they leave the menu with it. Mirrored strings
// stay in the caller's list.
THistoryList::~THistoryList()
{
    removeMenuItems();
}

int THistoryList::IndexOf(const QString &s) const
{
    for (int i = 0; i < m_items.count(); ++i) {
        if (sameText(m_items.at(i), s))
            return i;
    }
    return -1;
}

void THistoryList::AddString(const QString &s)
{
    // An entry that already exists loses its former object, because the empty one passed here
    // replaces it.
    AddStringObject(s, QVariant());
}

// Puts the text at the front; an equal entry, ignoring case, is removed first, so the new spelling
// and object win. Adding "A" to (b, a) gives (A, b). Empty text is ignored, and the oldest entry
// goes when the list exceeds m_maxLen.
void THistoryList::AddStringObject(const QString &s, const QVariant &object)
{
    if (s.isEmpty())
        return;
    const int found = IndexOf(s);
    // Must come before the lists change: it looks up the checked entry in m_items by its menu
    // position.
    removeMenuItems();
    if (found >= 0) {
        m_items.removeAt(found);
        m_objects.removeAt(found);
    }
    m_items.prepend(s);
    m_objects.prepend(object);
    if (m_items.count() > m_maxLen) {
        m_items.removeLast();
        m_objects.removeLast();
    }
    buildMenuItems();
    removeMirror();
    addMirror();
}

// Removes the entry that equals the text, ignoring case. Menu and mirror are rebuilt even when
// there is none.
void THistoryList::RemString(const QString &s)
{
    const int found = IndexOf(s);
    removeMenuItems();
    if (found >= 0) {
        m_items.removeAt(found);
        m_objects.removeAt(found);
    }
    buildMenuItems();
    removeMirror();
    addMirror();
}

void THistoryList::ClearAll()
{
    removeMenuItems();
    removeMirror();
    m_items.clear();
    m_objects.clear();
}

// Checks the menu item of an entry and returns whether the text is an entry, even when no menu is
// set.
bool THistoryList::SelectMenuItem(const QString &s)
{
    const int i = IndexOf(s);
    if (i < 0)
        return false;
    if (m_menu) {
        const QList<QAction *> actions = m_menu->actions();
        // Entries follow the menu's earlier actions and the separator. With three earlier actions
        // and a separator, entry 0 is at 0 + 3 + 1 = 4.
        const int pos = i + m_menuSizeBefore + m_separatorCount;
        if (pos < actions.count()) {
            actions.at(pos)->setCheckable(true);
            actions.at(pos)->setChecked(true);
        }
    }
    return true;
}

// Takes over at most m_maxLen texts in the given order, each with an empty object. Menu and mirror
// are not rebuilt here; AddString rebuilds both.
void THistoryList::AssignList(const QStringList &list)
{
    m_items = list.mid(0, m_maxLen);
    m_objects = QList<QVariant>(m_items.count());
}

void THistoryList::SaveToIni(TUnicodeIniFile &iniFile, const QString &iniSection, bool erase) const
{
    // Without erasing, a list that shrank from five entries to three leaves the old History3 and
    // History4 unwritten by the loop below.
    if (erase)
        iniFile.EraseSection(iniSection);
    for (int i = 0; i < m_items.count(); ++i) {
        // A lone blank would read back as an empty value.
        const QString value = m_items.at(i) == QLatin1String(" ") ? QStringLiteral("?") : m_items.at(i);
        iniFile.WriteString(iniSection, kHistoryKey + QString::number(i), value);
    }
}

TResult<> THistoryList::SaveToIni(const QString &iniName, const QString &iniSection, bool erase) const
{
    const auto ini = TUnicodeIniFile::CreateForWrite(iniName);
    SaveToIni(*ini, iniSection, erase);
    return ini->Save();
}

// Replaces the list with the stored texts and empty objects. Empty or absent keys are skipped and
// the rest close up: with History0 and History2 set, they become entries 0 and 1.
void THistoryList::LoadFromIni(const TUnicodeIniFile &iniFile, const QString &iniSection)
{
    m_items.clear();
    m_objects.clear();
    for (int i = 0; i < m_maxLen; ++i) {
        QString value = iniFile.ReadString(iniSection, kHistoryKey + QString::number(i), QString());
        if (value == QLatin1String("?"))
            value = QStringLiteral(" ");
        if (!value.isEmpty()) {
            m_items.append(value);
            m_objects.append(QVariant());
        }
    }
}

void THistoryList::LoadFromIni(const QString &iniName, const QString &iniSection)
{
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    LoadFromIni(*ini, iniSection);
}

// Values outside 1 to 100 are ignored. A smaller limit drops the oldest entries, which are at the
// end.
void THistoryList::SetMaxLen(int value)
{
    if (value < 1 || value > 100)
        return;
    m_maxLen = value;
    while (m_items.count() > m_maxLen) {
        m_items.removeLast();
        m_objects.removeLast();
    }
}

// Moves the history items to another menu, or just removes them for null. Actions the menu holds
// now are kept; those added behind them later count as history items and go at the next rebuild.
void THistoryList::SetMenu(QMenu *menu)
{
    // Needs the old menu and its old size, so it runs before both are replaced.
    removeMenuItems();
    m_menu = menu;
    m_separatorCount = 0;
    m_menuSizeBefore = menu ? int(menu->actions().count()) : 0;
    buildMenuItems();
}

// The list stays the caller's and must outlive its use here; null detaches it. Strings present now
// are kept, and everything after them is treated as the mirror.
void THistoryList::SetStrList(QStringList *list)
{
    removeMirror();
    m_list = list;
    m_listSizeBefore = list ? int(list->count()) : 0;
    addMirror();
}

void THistoryList::SetShowHotKeys(bool value)
{
    if (value == m_showHotKeys)
        return;
    m_showHotKeys = value;
    removeMenuItems();
    buildMenuItems();
}

void THistoryList::SetRadioMenu(bool value)
{
    if (value == m_radioMenu)
        return;
    m_radioMenu = value;
    removeMenuItems();
    buildMenuItems();
}

// Finds the entry through the number in the caption. The text callback has precedence; the index
// callback gets the 0-based index and is used only when the first is not set.
void THistoryList::MenuItemClick(QAction *item)
{
    if (!item)
        return;
    // Qt toggles a checkable action before it emits triggered, so clicking a checked one outside a
    // radio group would otherwise leave it unchecked.
    if (item->isCheckable())
        item->setChecked(true);
    const int n = HistoryMenuNumber(item->text());
    if (n <= 0)
        return;
    if (OnAutoItemClick) {
        if (n - 1 < m_items.count())
            OnAutoItemClick(m_menu, m_items.at(n - 1));
    } else if (OnAutoItemClickIndex) {
        OnAutoItemClickIndex(m_menu, n - 1);
    }
}

// Takes away everything behind the first m_menuSizeBefore actions, working from the end, and
// remembers the checked entry's text so that buildMenuItems can check it again in radio mode.
void THistoryList::removeMenuItems()
{
    m_checkedItem.clear();
    if (m_menu) {
        QList<QAction *> actions = m_menu->actions();
        while (actions.count() > m_menuSizeBefore) {
            QAction *last = actions.takeLast();
            if (last->isChecked()) {
                // After takeLast the count equals the index of the removed action. With three
                // earlier actions and a separator, index 5 gives 5 - 3 - 1 = 1, so entry 1 was
                // checked.
                const int pos = int(actions.count()) - m_menuSizeBefore - m_separatorCount;
                m_checkedItem = m_items.value(pos);
            }
            m_menu->removeAction(last);
            // Deletion is deferred, as the action may still be emitting its triggered signal.
            last->deleteLater(); // created by buildMenuItems with the menu as parent
        }
        const QList<QActionGroup *> groups = m_menu->findChildren<QActionGroup *>(
            QStringLiteral("historyGroup"), Qt::FindDirectChildrenOnly);
        for (QActionGroup *group : groups) {
            // Without its name, a group still waiting for deletion is not found by the next
            // search.
            group->setObjectName(QString());
            group->deleteLater();
        }
    }
    if (Menu2)
        Menu2->clear(); // deletes the copies it owns
}

// Appends one item per entry and expects the earlier ones to be gone. With two actions of the
// menu's own and entries (b, a), index 2 is the separator, 3 is "1 b" and 4 is "2 a". Menu2 is
// filled only when the main menu exists.
void THistoryList::buildMenuItems()
{
    if (!m_menu)
        return;
    QList<QAction *> created;
    if (m_menuSizeBefore > 0) {
        created.append(m_menu->addSeparator());
        m_separatorCount = 1;
    }
    QActionGroup *group = nullptr;
    if (m_radioMenu) {
        group = new QActionGroup(m_menu);
        group->setObjectName(QStringLiteral("historyGroup"));
        group->setExclusive(true);
    }
    for (int i = 0; i < m_items.count(); ++i) {
        auto *item = new QAction(HistoryMenuCaption(i, m_items.at(i), m_showHotKeys), m_menu);
        item->setEnabled(true);
        if (m_radioMenu) {
            item->setCheckable(true);
            item->setActionGroup(group);
            item->setChecked(m_items.at(i) == m_checkedItem);
        }
        QObject::connect(item, &QAction::triggered, item, [this, item]() { MenuItemClick(item); });
        m_menu->addAction(item);
        created.append(item);
    }
    // Menu2 is emptied completely, so it cannot keep actions of its own. Copying starts behind the
    // main menu's own actions.
    if (Menu2) {
        Menu2->clear();
        const QList<QAction *> actions = m_menu->actions();
        for (int i = m_menuSizeBefore; i < actions.count(); ++i) {
            QAction *source = actions.at(i);
            if (source->isSeparator()) {
                Menu2->addSeparator();
                continue;
            }
            auto *copy = new QAction(source->text(), Menu2);
            copy->setCheckable(source->isCheckable());
            copy->setChecked(source->isChecked());
            copy->setEnabled(source->isEnabled());
            copy->setVisible(source->isVisible());
            copy->setToolTip(source->toolTip());
            // A click on the copy triggers the original, so both menus end in the same
            // MenuItemClick call.
            QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
            Menu2->addAction(copy);
        }
    }
}

void THistoryList::removeMirror()
{
    if (!m_list)
        return;
    while (m_list->count() > m_listSizeBefore)
        m_list->removeLast();
}

void THistoryList::addMirror()
{
    if (m_list)
        m_list->append(m_items);
}

// ---------------------------------------------------------------------------------------------

THistoryCombo::THistoryCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The box completes from its own list of entries; Qt's completer would pick case-sensitively.
    setCompleter(nullptr);
    UpdateList();
    // Writes into the file the hub passes in; the stored file name is just a condition here. With
    // this box as context, the connection ends when the box is destroyed.
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, [this](TUnicodeIniFile &ini) {
        if (!m_iniFileName.isEmpty() && !m_iniSection.isEmpty())
            m_historyList.SaveToIni(ini, m_iniSection, m_eraseSection);
    });
}

THistoryCombo::~THistoryCombo() = default;

void THistoryCombo::AddItem(const QString &s)
{
    m_historyList.AddString(s);
    UpdateList();
}

void THistoryCombo::AddItemObject(const QString &s, const QVariant &object)
{
    m_historyList.AddStringObject(s, object);
    UpdateList();
}

void THistoryCombo::DeleteItem(const QString &s)
{
    m_historyList.RemString(s);
    UpdateList();
}

// Finds the first, hence newest, entry that begins with the text, ignoring case. Empty text
// matches entry 0 if there is one.
int THistoryCombo::FindItem(const QString &text) const
{
    for (int i = 0; i < m_historyList.Count(); ++i) {
        if (m_historyList.Strings(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Rebuilds the drop-down items from the history while keeping the edit text. The blocker hides the
// intermediate states from listeners.
void THistoryCombo::UpdateList()
{
    const QString text = currentText();
    const QSignalBlocker blocker(this);
    clear();
    for (int i = 0; i < m_historyList.Count(); ++i)
        addItem(m_historyList.Strings(i), m_historyList.Objects(i));
    // Qt selects the first item added to an empty box, which would put its text into the edit; the
    // index is reset before the saved text returns.
    setCurrentIndex(-1);
    setEditText(text);
    setSimpleStyle(m_historyList.Count() == 0 || m_readOnly);
}

// The names are kept even if the file does not exist yet, so a later settings save still writes
// the history. The current list then stays unchanged.
void THistoryCombo::LoadFromIni(const QString &iniName, const QString &iniSection)
{
    m_iniFileName = iniName;
    m_iniSection = iniSection;
    if (QFileInfo::exists(iniName) && !iniSection.isEmpty()) {
        m_historyList.LoadFromIni(iniName, iniSection);
        UpdateList();
    }
}

void THistoryCombo::LoadFromIni(const TUnicodeIniFile &iniFile, const QString &iniSection)
{
    m_historyList.LoadFromIni(iniFile, iniSection);
    UpdateList();
}

void THistoryCombo::SaveToIni(TUnicodeIniFile &iniFile, const QString &iniSection, bool erase) const
{
    m_historyList.SaveToIni(iniFile, iniSection, erase);
}

void THistoryCombo::AssignList(const QStringList &list)
{
    m_historyList.AssignList(list);
    UpdateList();
}

void THistoryCombo::Loaded()
{
    if (!m_iniFileName.isEmpty() && !m_iniSection.isEmpty()) {
        m_historyList.LoadFromIni(m_iniFileName, m_iniSection);
        UpdateList();
    }
}

void THistoryCombo::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    if (lineEdit())
        lineEdit()->setReadOnly(value);
    // Updates the drop-down button too, which a read-only box does not show.
    UpdateList();
}

void THistoryCombo::showPopup()
{
    // The style sheet only hides the arrow; keys such as F4 would still open the list.
    if (!m_simple)
        QComboBox::showPopup();
}

void THistoryCombo::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // A modified text keeps its first reference value. If "abc" was left as "abd", the reference
    // stays "abc", and going back to "ABC" clears the modified flag.
    if (!m_modified)
        m_saveText = currentText();
}

void THistoryCombo::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // A popup of the box itself takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_modified = !sameText(currentText(), m_saveText);
    if (m_autoUpdate) {
        // Leaving the box makes its text the newest entry; empty text is ignored by the list.
        m_historyList.AddString(currentText());
        UpdateList();
    }
}

void THistoryCombo::setSimpleStyle(bool simple)
{
    m_simple = simple;
    // Qt has no simple combo style: hide the arrow and refuse the popup instead.
    setStyleSheet(simple ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                          " QComboBox::down-arrow { image: none; width: 0px; }")
                         : QString());
}
