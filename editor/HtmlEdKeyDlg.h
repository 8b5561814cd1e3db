#pragma once

#include "platform/SynEditKeyCmds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;

// Properties our actions carry (a QAction never gets a QKeySequence: keys go
// through the key-stroke table).
namespace QueltoAction {
// Command number of the action; only tags above 1001 are commands.
int Tag(const QAction *action);
void SetTag(QAction *action, int tag);
// 16-bit shortcut value ($2000 Shift, $4000 Ctrl, $8000 Alt + virtual key), 0 = none.
quint16 ShortCut(const QAction *action);
// Also shows the key's text in the action's text after a tab.
void SetShortCut(QAction *action, quint16 shortCut);
// A fixed second key of the action; the key file does not change it, and any action whose
// own key it is comes first.
quint16 SecondShortCut(const QAction *action);
void SetSecondShortCut(QAction *action, quint16 shortCut);
QString Category(const QAction *action);
void SetCategory(QAction *action, const QString &category);
// The name the keyboard layout shows: the status tip, else the text without "&".
QString Hint(const QAction *action);
// Tag, shortcut, category and hint in one go; the text stays as it is (see SetShortCut).
QAction *Setup(QAction *action, int tag, quint16 shortCut, const QString &category,
               const QString &hint);
inline constexpr int FirstCommandTag = 1002;
} // namespace QueltoAction

using TActionList = QList<QAction *>;

struct TIdentMapEntry {
    int Value = 0;
    QString Name;
    bool Translate = false; // a message id, translated when shown
};

class TCategoryItem
{
public:
    explicit TCategoryItem(const QString &category) : FCategory(category) {}
    void AddCommand(int value, const QString &name, bool translate = false);
    QString Category() const { return FCategory; }
    int Count() const { return int(FCommands.size()); }
    const TIdentMapEntry &Command(int i) const { return FCommands[i]; }
    // The shown name of entry i.
    QString Name(int i) const;

private:
    QString FCategory;
    QList<TIdentMapEntry> FCommands;
};

// The command catalogue: category 0 is "Editor" with the 74 editor commands,
// then the action categories in order of first appearance.
class TQueltoCommands
{
public:
    TQueltoCommands();
    int Count() const { return int(m_items.size()); }
    QString CategoryName(int index) const { return m_items[index]->Category(); }
    const TCategoryItem &Category(int index) const { return *m_items[index]; }
    int IndexOf(const QString &category) const; // case-insensitive, -1 when none
    QStringList Categories() const;
    void AddCommand(const QString &category, const QString &name, int value);

    // Name of the command in the category (all categories for an invalid index); empty when none.
    QString GetCommandName(int command, int categoryIndex) const;
    // First category holding the command, with its name; false when none.
    bool FindCommandCategory(int command, int &categoryIndex, QString &name) const;

    static int EditorCommandCount();
    static int EditorCommand(int i);

private:
    std::vector<std::unique_ptr<TCategoryItem>> m_items;
};

// The one catalogue of the program.
TQueltoCommands &QueltoCommands();

namespace KeyLayout {
// The 77 editor strokes, then a stroke per action of each list.
void SetDefaultKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &mainActions,
                          const TActionList &docActions);
// Appends a stroke per command action; the later action takes its key from any stroke holding it.
void AddActionKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &actions);
void AddMissingEditorCommands(TSynEditKeyStrokes &ks);
void AddMissingActionCommands(TSynEditKeyStrokes &ks, const TActionList &actions);
void RegisterActionCommands(TQueltoCommands &commands, const TActionList &actions);
// Each action whose tag is the command of a stroke gets the key of its first stroke.
void UpdateKeyStrokes(const TSynEditKeyStrokes &ks, const TActionList &actions);

// Key layout file: false (ks unchanged) when missing, unreadable or not 4 + 10 * N bytes.
bool LoadFromFile(const QString &fileName, TSynEditKeyStrokes &ks);
// False with "Error writing to ..." and the system's reason in *errorText on failure.
bool SaveToFile(const QString &fileName, const TSynEditKeyStrokes &ks, QString *errorText = nullptr);
// Start-up: the file when valid (completed by the missing commands), else the defaults.
// True when the file was used.
bool InitKeyStrokes(TSynEditKeyStrokes &ks, const QString &fileName, const TActionList &mainActions,
                    const TActionList &docActions);
// The first action whose shortcut is the key; nullptr when none.
QAction *FindActionForShortCut(const TActionList &actions, quint16 shortCut);
} // namespace KeyLayout
