#pragma once

#include "platform/Result.h"
#include "platform/SynEditKeyCmds.h"

#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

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
// Goes up whenever a key of any action is set.
quint64 ShortCutGeneration();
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
// A failure carries errno and "Error writing to ..." with the system's reason.
TResult<> SaveToFile(const QString &fileName, const TSynEditKeyStrokes &ks);
// Start-up: the file when valid (completed by the missing commands), else the defaults.
// True when the file was used.
bool InitKeyStrokes(TSynEditKeyStrokes &ks, const QString &fileName, const TActionList &mainActions,
                    const TActionList &docActions);
// The action a key press triggers: the first one whose own key it is, else the first one
// whose second key it is. The keys of a list are read once and read again after any
// action's key was set.
class TShortCutIndex {
public:
    QAction *Find(const TActionList &actions, quint16 shortCut);

private:
    QHash<quint16, QAction *> m_first;
    QHash<quint16, QAction *> m_second;
    quint64 m_generation = 0;
    qsizetype m_size = -1;
    QAction *m_front = nullptr;
};
} // namespace KeyLayout

// ---- keyboard layout dialogs ----

// A field that reads one key press, with or without modifiers, as a 16-bit shortcut.
// Every key counts, Tab, Enter and Esc too; a modifier alone changes nothing.
class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget *parent = nullptr);
    quint16 HotKey() const { return m_hotKey; }
    void SetHotKey(quint16 shortCut);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint16 m_hotKey = 0;
};

// "Keyboard layout - Overview": every stroke with a key, sorted by the column whose
// header was clicked last (the key text until then), for the whole run.
class TShowKeyCodes : public QDialog
{
    Q_OBJECT
public:
    explicit TShowKeyCodes(QWidget *parent = nullptr);
    // Fills the list; runs modal unless `modal` is false (the list stays filled).
    void Show(const TSynEditKeyStrokes &keyStrokes, bool modal = true);
    QTreeWidget *KeyList() const { return m_list; }
    int SortColumn() const { return m_sortColumn; }

private:
    QTreeWidget *m_list = nullptr;
    int m_sortColumn = 0;
};

// "Keyboard layout": edits a private copy of the key-stroke table.
class TKeyboardDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyboardDialog(QWidget *parent = nullptr);

    // True for OK: the edited table is copied into keyStrokes; false leaves it untouched.
    bool Execute(TSynEditKeyStrokes &keyStrokes);

    // Adds what a loaded layout lacks (the commands of the editor and of the actions).
    std::function<void(TSynEditKeyStrokes &ks)> CompleteLayout;
    // Where "Load" and "Save" start.
    QString StartFolder;
    // The overview window "Overview" shows (created with the dialog when not set).
    TShowKeyCodes *Overview = nullptr;

    const TSynEditKeyStrokes &Strokes() const { return m_ks; }
    QComboBox *CategoryBox() const { return m_cbKat; }
    QTreeWidget *CommandList() const { return m_keyCmdList; }
    THotKeyEdit *KeyField() const { return m_hkKeystroke; }
    QLabel *CommandLabel() const { return m_stxCommand; }
    QPushButton *Button(const QString &objectName) const;
    // The file filter of Load and Save: "Keyboard layout (*.key);;all (*)".
    static QString LayoutFilter();

private:
    void fillCommandList(int row);
    void showRow();
    int strokeOfRow(int row) const;
    void changeCode();
    void deleteCode();
    void loadLayout();
    void saveLayout();

    TSynEditKeyStrokes m_ks;
    QComboBox *m_cbKat = nullptr;
    QTreeWidget *m_keyCmdList = nullptr;
    QLabel *m_stxCommand = nullptr;
    THotKeyEdit *m_hkKeystroke = nullptr;
};
