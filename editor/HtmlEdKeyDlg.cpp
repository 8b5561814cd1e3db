/*
 * Connects keyboard shortcuts with the commands of menu actions and the editor, and lets the user
 * view, change, load and save them. Actions carry tag, keys and category as Qt properties; from
 * these, or from a layout file completed with them, the stroke list is built, and its keys can be
 * written back to the actions. A shared registry names the commands by category for the dialogs,
 * so actions have to be registered before a dialog can list them. The keyboard dialog edits its
 * own stroke list and hands it to the caller only on OK.
 */
#include "editor/HtmlEdKeyDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/SaveFile.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtEndian>
#include <QVariant>

namespace QueltoAction {

namespace {
// Property names under which an action carries its data; getters and setters have to use the same
// one. A property that was never set reads as 0 or an empty string.
constexpr const char *kTag = "queltoTag";
quint64 g_shortCutGeneration = 1; // counts the keys set, for TShortCutIndex
constexpr const char *kShortCut = "queltoShortCut";
constexpr const char *kCategory = "queltoCategory";
constexpr const char *kSecondShortCut = "queltoSecondShortCut";
} // namespace

int Tag(const QAction *action) { return action->property(kTag).toInt(); }
void SetTag(QAction *action, int tag) { action->setProperty(kTag, tag); }
quint16 ShortCut(const QAction *action) { return quint16(action->property(kShortCut).toUInt()); }

// Stores the key and rewrites the part of the menu text after the tab. "Save\tCtrl+S" given F2
// becomes "Save\tF2"; when the key has no text, only "Save" is left. An old key is cut off first,
// so repeated calls don't pile up keys.
void SetShortCut(QAction *action, quint16 shortCut)
{
    action->setProperty(kShortCut, uint(shortCut));
    // Raised even when the key stays the same; TShortCutIndex compares the number to know when its
    // tables are out of date.
    ++g_shortCutGeneration;
    // Menus show the key as text only.
    const QString text = SynKeys::ShortCutToText(shortCut);
    QString plain = action->text();
    const int tab = plain.indexOf(u'\t');
    if (tab >= 0)
        plain.truncate(tab);
    action->setText(text.isEmpty() ? plain : plain + u'\t' + text);
}

quint16 SecondShortCut(const QAction *action) { return quint16(action->property(kSecondShortCut).toUInt()); }
// The second key is stored for lookup only and doesn't show in the menu text.
void SetSecondShortCut(QAction *action, quint16 shortCut)
{
    action->setProperty(kSecondShortCut, uint(shortCut));
    ++g_shortCutGeneration;
}

quint64 ShortCutGeneration() { return g_shortCutGeneration; }

QString Category(const QAction *action) { return action->property(kCategory).toString(); }
void SetCategory(QAction *action, const QString &category) { action->setProperty(kCategory, category); }

// The status tip if there is one, otherwise the menu text without its key and without any "&":
// "&Open\tCtrl+O" gives "Open". Doubled ampersands vanish too.
QString Hint(const QAction *action)
{
    if (!action->statusTip().isEmpty())
        return action->statusTip();
    QString t = action->text();
    const int tab = t.indexOf(u'\t');
    if (tab >= 0)
        t.truncate(tab);
    return t.remove(u'&');
}

// An empty hint leaves the status tip as it is, so that Hint() can fall back on the menu text.
// Returns the same action, for use within an expression.
QAction *Setup(QAction *action, int tag, quint16 shortCut, const QString &category, const QString &hint)
{
    SetTag(action, tag);
    SetCategory(action, category);
    if (!hint.isEmpty())
        action->setStatusTip(hint);
    // The key joins the menu text later (SetShortCut), once the text is translated.
    action->setProperty(kShortCut, uint(shortCut));
    return action;
}

} // namespace QueltoAction

namespace {

struct EditorCommandDef { int value; const char *name; };

// Command numbers with their English names. N_ only marks a name for translation; the lookup
// translates it later. The order, which doesn't follow the numbers, is the one in which
// EditorCommand() counts and missing commands are added. Numbers have to fit 16 bits, since they
// are cast to quint16 for the stroke list.
const EditorCommandDef kEditorCommands[] = {
    {1, N_("One character left")}, {2, N_("One character right")}, {3, N_("One line up")},
    {4, N_("One line down")}, {5, N_("Word left")}, {6, N_("Word right")},
    {7, N_("To line start")}, {8, N_("To line end")}, {9, N_("One page up")},
    {10, N_("One page down")}, {13, N_("Top of page")}, {14, N_("End of page")},
    {15, N_("Begin of text")}, {16, N_("End of text")}, {101, N_("Select character left")},
    {102, N_("Select character right")}, {103, N_("Select line up")}, {104, N_("Select line down")},
    {109, N_("Select page up")}, {110, N_("Select page down")}, {105, N_("Select word left")},
    {106, N_("Select word right")}, {107, N_("Select to line start")}, {108, N_("Select to line end")},
    {115, N_("Select to begin of text")}, {116, N_("Select to end of text")}, {199, N_("Select all")},
    {501, N_("Delete character left")}, {502, N_("Delete character")}, {503, N_("Delete word")},
    {504, N_("Delete word left")}, {507, N_("Delete line")}, {505, N_("Delete to line start")},
    {506, N_("Delete to line end")}, {508, N_("Delete all")}, {509, N_("Line break")},
    {510, N_("Insert line")}, {211, N_("Scroll up")}, {212, N_("Scroll down")}, {603, N_("Cut")},
    {201, N_("Copy")}, {604, N_("Paste")}, {223, N_("Insert/Overwrite")}, {610, N_("Block indent")},
    {611, N_("Block unindent")}, {612, N_("Tab")}, {613, N_("Back tab")}, {231, N_("Normal mode")},
    {232, N_("Column mode")}, {233, N_("Row mode")}, {490, N_("Help")},
    {301, N_("To marker 0")}, {302, N_("To marker 1")}, {303, N_("To marker 2")},
    {304, N_("To marker 3")}, {305, N_("To marker 4")}, {306, N_("To marker 5")},
    {307, N_("To marker 6")}, {308, N_("To marker 7")}, {309, N_("To marker 8")},
    {310, N_("To marker 9")},
    {351, N_("Set marker 0")}, {352, N_("Set marker 1")}, {353, N_("Set marker 2")},
    {354, N_("Set marker 3")}, {355, N_("Set marker 4")}, {356, N_("Set marker 5")},
    {357, N_("Set marker 6")}, {358, N_("Set marker 7")}, {359, N_("Set marker 8")},
    {360, N_("Set marker 9")},
    {625, N_("To upper case")}, {626, N_("To lower case")}, {198, N_("Select word")},
};

// Only tags from FirstCommandTag on become commands of the stroke list. Null entries of an action
// list are turned away here, which the callers rely on before they read the tag.
bool isCommandAction(const QAction *a) { return a && QueltoAction::Tag(a) >= QueltoAction::FirstCommandTag; }

// Clears the key of every stroke that holds it.
void releaseShortCut(TSynEditKeyStrokes &ks, quint16 sc)
{
    // 0 means "no key" and is what the loop below writes, so a search for 0 could find the stroke
    // just cleared again and not end.
    if (sc == 0)
        return;
    // Each round searches anew, because a cleared stroke no longer matches; the loop ends once no
    // stroke holds the key.
    for (int i = ks.FindShortCut(sc); i >= 0; i = ks.FindShortCut(sc))
        ks[i].SetShortCut(0);
}

} // namespace

void TCategoryItem::AddCommand(int value, const QString &name, bool translate)
{
    // A command registered again takes the newer name, in its place.
    for (TIdentMapEntry &e : FCommands)
        if (e.Value == value) {
            // Replacing in place keeps the command's position and prevents a second entry when
            // actions are registered again.
            e = {value, name, translate};
            return;
        }
    FCommands.append({value, name, translate});
}

// Translated on each call and not when registered, so the stored name stays the source text. The
// index isn't checked.
QString TCategoryItem::Name(int i) const
{
    const TIdentMapEntry &e = FCommands[i];
    return e.Translate ? GnuGetText::gettext(e.Name) : e.Name;
}

// The editor's commands come first, so their category has index 0 whatever is registered later.
TQueltoCommands::TQueltoCommands()
{
    auto editor = std::make_unique<TCategoryItem>(QStringLiteral("Editor"));
    for (const EditorCommandDef &c : kEditorCommands)
        editor->AddCommand(c.value, QString::fromLatin1(c.name), true);
    m_items.push_back(std::move(editor));
}

int TQueltoCommands::EditorCommandCount() { return int(std::size(kEditorCommands)); }
int TQueltoCommands::EditorCommand(int i) { return kEditorCommands[i].value; }

// Ignores case, so "file" and "File" are one category, shown in the spelling registered first.
// Returns -1 if there is none.
int TQueltoCommands::IndexOf(const QString &category) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Category().compare(category, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList TQueltoCommands::Categories() const
{
    QStringList list;
    for (const auto &item : m_items)
        list.append(item->Category());
    return list;
}

// A category comes into being with its first command and is appended, so the indexes of existing
// categories stay valid.
void TQueltoCommands::AddCommand(const QString &category, const QString &name, int value)
{
    int i = IndexOf(category);
    if (i < 0) {
        m_items.push_back(std::make_unique<TCategoryItem>(category));
        i = Count() - 1;
    }
    m_items[i]->AddCommand(value, name);
}

// A valid index limits the search to that category; any other, such as the -1 passed by
// changeCode(), searches them all in order. An empty result means the command isn't registered
// there, and callers use it to leave commands out.
QString TQueltoCommands::GetCommandName(int command, int categoryIndex) const
{
    auto lookIn = [command](const TCategoryItem &c) -> QString {
        for (int j = 0; j < c.Count(); ++j)
            if (c.Command(j).Value == command)
                return c.Name(j);
        return {};
    };
    if (categoryIndex >= 0 && categoryIndex < Count())
        return lookIn(*m_items[categoryIndex]);
    for (const auto &item : m_items) {
        const QString name = lookIn(*item);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

// On failure the two output values stay untouched, so the caller has to set them beforehand. If a
// command is in several categories, the first one counts.
bool TQueltoCommands::FindCommandCategory(int command, int &categoryIndex, QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCategoryItem &c = *m_items[i];
        for (int j = 0; j < c.Count(); ++j)
            if (c.Command(j).Value == command) {
                categoryIndex = i;
                name = c.Name(j);
                return true;
            }
    }
    return false;
}

// Built with the editor commands on the first call and then shared, so actions registered by one
// caller show up in both dialogs.
TQueltoCommands &QueltoCommands()
{
    static TQueltoCommands commands;
    return commands;
}

namespace KeyLayout {

// The order decides who wins a key: editor defaults first, then main actions, then document
// actions. If a main and a document action want the same key, the document action gets it and the
// main action's stroke stays without one.
void SetDefaultKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &mainActions,
                          const TActionList &docActions)
{
    ks.SetDefaultEditorKeys();
    AddActionKeyStrokes(ks, mainActions);
    AddActionKeyStrokes(ks, docActions);
}

// An action takes its key away from earlier strokes before its own is added, so a later action in
// the list wins. The strokes that lost the key stay in the list, and their commands can still be
// given another.
void AddActionKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (const QAction *a : actions) {
        if (!isCommandAction(a))
            continue;
        const quint16 sc = QueltoAction::ShortCut(a);
        releaseShortCut(ks, sc);
        ks.Add(quint16(QueltoAction::Tag(a)), sc);
    }
}

// Adds a stroke without naming a key for it, so that the dialog can list commands a loaded layout
// doesn't contain.
void AddMissingEditorCommands(TSynEditKeyStrokes &ks)
{
    for (const EditorCommandDef &c : kEditorCommands)
        if (ks.FindCommand(quint16(c.value)) < 0)
            ks.Add(quint16(c.value));
}

// Unlike AddActionKeyStrokes(), this takes no key away: the layout present goes first. If an
// action's default is F5 and the layout uses F5 elsewhere, the action is added with 0. A command
// already listed is skipped even if it has no key, so a key the user deleted doesn't come back.
void AddMissingActionCommands(TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (const QAction *a : actions) {
        if (!isCommandAction(a) || ks.FindCommand(quint16(QueltoAction::Tag(a))) >= 0)
            continue;
        const quint16 sc = QueltoAction::ShortCut(a);
        ks.Add(quint16(QueltoAction::Tag(a)), ks.FindShortCut(sc) < 0 ? sc : 0);
    }
}

// Takes the hint as the command's name. Commands not registered have no name and are left out of
// the keyboard dialog's list.
void RegisterActionCommands(TQueltoCommands &commands, const TActionList &actions)
{
    for (const QAction *a : actions)
        if (isCommandAction(a))
            commands.AddCommand(QueltoAction::Category(a), QueltoAction::Hint(a), QueltoAction::Tag(a));
}

// Carries the layout's keys back to the actions and their menu texts. An action whose stroke has
// key 0 loses its key; one without a stroke keeps what it has. Any positive tag counts here, not
// only those from FirstCommandTag on.
void UpdateKeyStrokes(const TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (QAction *a : actions) {
        if (!a)
            continue;
        const int i = ks.FindCommand(quint16(QueltoAction::Tag(a)));
        if (QueltoAction::Tag(a) > 0 && i >= 0)
            QueltoAction::SetShortCut(a, ks[i].ShortCut());
    }
}

// The file starts with a 32-bit little-endian count, followed by 10 bytes for each stroke. False
// if the file can't be opened, is too short or has the wrong size, or if FromBytes() rejects the
// content.
bool LoadFromFile(const QString &fileName, TSynEditKeyStrokes &ks)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    if (head.size() != 4)
        return false;
    // Held in 64 bits so that a huge count can't overflow in the multiplication. A count of 3 asks
    // for exactly 3 * 10 + 4 = 34 bytes; a shorter or longer file is refused.
    const qint64 n = qFromLittleEndian<qint32>(head.constData());
    if (f.size() != n * 10 + 4)
        return false;
    // The first four bytes have already been read from the file, so they are put back in front of
    // the rest.
    return ks.FromBytes(head + f.readAll());
}

TResult<> SaveToFile(const QString &fileName, const TSynEditKeyStrokes &ks)
{
    const auto written = WriteFileAtomic(fileName, ks.ToBytes());
    if (written)
        return written;
    // The file name goes in before the system's message is appended, so a "%s" within that message
    // stays as it is. The original error code is passed on.
    return TResult<>::Fail(written.Code(), GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\"")
                                                   .replace(QLatin1String("%s"), fileName)
                                               + QStringLiteral("\r\n") + written.Message());
}

// True if the layout came from the file, false if the defaults were set. After a load the main
// actions are completed first, so they get a free default key before a document action that wants
// the same one.
bool InitKeyStrokes(TSynEditKeyStrokes &ks, const QString &fileName, const TActionList &mainActions,
                    const TActionList &docActions)
{
    ks.Clear();
    if (LoadFromFile(fileName, ks)) {
        AddMissingEditorCommands(ks);
        AddMissingActionCommands(ks, mainActions);
        AddMissingActionCommands(ks, docActions);
        return true;
    }
    SetDefaultKeyStrokes(ks, mainActions, docActions);
    return false;
}

// Finds the action for a key through two hash tables instead of walking the list at each key
// press. Null for key 0 or a key no action holds.
QAction *TShortCutIndex::Find(const TActionList &actions, quint16 shortCut)
{
    if (shortCut == 0)
        return nullptr;
    QAction *front = actions.isEmpty() ? nullptr : actions.front();
    // The tables are rebuilt when a key was set through one of the setters, or when the list
    // differs in length or first action. The key counter is global, so a change to an action of
    // another list causes a rebuild too.
    if (m_generation != QueltoAction::ShortCutGeneration() || m_size != actions.size() || m_front != front) {
        m_first.clear();
        m_second.clear();
        for (QAction *a : actions) {
            if (!a)
                continue;
            // the first action holding a key keeps it
            if (const quint16 sc = QueltoAction::ShortCut(a); sc && !m_first.contains(sc))
                m_first.insert(sc, a);
            if (const quint16 sc = QueltoAction::SecondShortCut(a); sc && !m_second.contains(sc))
                m_second.insert(sc, a);
        }
        m_generation = QueltoAction::ShortCutGeneration();
        m_size = actions.size();
        m_front = front;
    }
    // A first key goes before a second key: if one action has F3 as its second key and another as
    // its first, the latter is found, whatever their order in the list.
    if (QAction *a = m_first.value(shortCut))
        return a;
    return m_second.value(shortCut);
}

} // namespace KeyLayout

// ---- keyboard layout dialogs ----

namespace {

// Rows compared by their text in the sort column, ignoring case.
class TTextRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // An item not yet in a tree has no sort column, so the first one is used.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }
};

// Builds a read-only table with whole rows selected, one at a time. Its minimum width is the sum
// of the column widths plus 24: for 180 and 115 that is 319.
QTreeWidget *reportList(QWidget *parent, const QStringList &headers, const QList<int> &widths)
{
    auto *list = new QTreeWidget(parent);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths.at(i));
    list->setMinimumWidth([&widths] {
        int w = 24;
        for (int x : widths)
            w += x;
        return w;
    }());
    return list;
}

} // namespace

// Read-only, so that typing doesn't enter characters; the text changes through SetHotKey() and
// always shows the key held in m_hotKey.
THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void THotKeyEdit::SetHotKey(quint16 shortCut)
{
    m_hotKey = shortCut;
    setText(SynKeys::ShortCutToText(shortCut));
}

bool THotKeyEdit::event(QEvent *event)
{
    // Tab, Enter and Esc belong to the field, not to focus moves, buttons or shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // An accepted override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Called directly, since the base class would use Tab to move the focus before the key
        // handler sees it.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    // A press that gives no shortcut leaves the previous key standing. The event is accepted even
    // so, because otherwise it would go on to the dialog, where Esc closes and Enter presses the
    // default button.
    if (sc != 0)
        SetHotKey(sc);
    event->accept();
}

TShowKeyCodes::TShowKeyCodes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowKeyCodes"));
    setWindowTitle(_("Keyboard layout - Overview"));
    auto *v = new QVBoxLayout(this);
    m_list = reportList(this, {_("Key code"), _("Category"), _("Function")}, {125, 75, 175});
    m_list->setObjectName(QStringLiteral("lvKeys"));
    m_list->setMinimumHeight(360);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    // Sorts in ascending order on each click; the column is remembered, so the next Show() sorts
    // by it as well.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_sortColumn = column;
        m_list->sortItems(m_sortColumn, Qt::AscendingOrder);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(_("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(m_list, 1);
    v->addWidget(buttons);
}

// Refills the list with the strokes that have a key. A stroke whose command isn't registered shows
// its key only. With modal false the list is filled but the window is not opened here.
void TShowKeyCodes::Show(const TSynEditKeyStrokes &keyStrokes, bool modal)
{
    m_list->clear();
    const TQueltoCommands &commands = QueltoCommands();
    for (const TSynEditKeyStroke &stroke : keyStrokes.Items()) {
        if (stroke.ShortCut() == 0)
            continue;
        auto *row = new TTextRow(m_list);
        row->setText(0, SynKeys::ShortCutToText(stroke.ShortCut()));
        int category = -1;
        QString name;
        if (commands.FindCommandCategory(stroke.Command, category, name)) {
            row->setText(1, _(commands.CategoryName(category)));
            row->setText(2, name);
        }
    }
    m_list->sortItems(m_sortColumn, Qt::AscendingOrder);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    if (modal) {
        SetFormPosition(this, ScreenCenterPos);
        exec();
    }
}

TKeyboardDialog::TKeyboardDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeyboardDialog"));
    setWindowTitle(_("Keyboard layout"));
    auto *grid = new QGridLayout(this);
    auto *catLabel = new QLabel(_("Category:"), this);
    m_cbKat = new QComboBox(this);
    m_cbKat->setObjectName(QStringLiteral("cbKat"));
    m_cbKat->setMinimumWidth(220);
    catLabel->setBuddy(m_cbKat);
    auto *btnAll = new QPushButton(_("Overview"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    m_keyCmdList = reportList(this, {_("Command"), _("Key code")}, {180, 115});
    m_keyCmdList->setObjectName(QStringLiteral("KeyCmdList"));
    m_keyCmdList->setMinimumHeight(300);
    m_keyCmdList->setAccessibleName(_("Command"));
    auto *cmdLabel = new QLabel(_("Command:"), this);
    m_stxCommand = new QLabel(this);
    m_stxCommand->setObjectName(QStringLiteral("stxCommand"));
    m_stxCommand->setFrameShape(QFrame::StyledPanel);
    m_stxCommand->setWordWrap(true);
    auto *keyLabel = new QLabel(_("Key code:"), this);
    m_hkKeystroke = new THotKeyEdit(this);
    m_hkKeystroke->setObjectName(QStringLiteral("hkKeystroke"));
    m_hkKeystroke->setMinimumWidth(141);
    keyLabel->setBuddy(m_hkKeystroke);
    auto makeButton = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then press this one
        // instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *btnChange = makeButton(_("Change code"), "btnChange");
    QPushButton *btnDelete = makeButton(_("Delete code"), "btnDelete");
    QPushButton *btnLoad = makeButton(_("   Load   "), "btnLoad");
    QPushButton *btnSave = makeButton(_("Save"), "btnSave");
    btnAll->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(_("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(_("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto *side = new QVBoxLayout;
    side->addWidget(cmdLabel);
    side->addWidget(m_stxCommand);
    side->addSpacing(8);
    side->addWidget(keyLabel);
    side->addWidget(m_hkKeystroke);
    side->addWidget(btnChange);
    side->addWidget(btnDelete);
    side->addStretch(1);
    side->addWidget(btnLoad);
    side->addWidget(btnSave);
    grid->addWidget(catLabel, 0, 0);
    grid->addWidget(m_cbKat, 0, 1);
    grid->addWidget(btnAll, 0, 2);
    grid->addWidget(m_keyCmdList, 1, 0, 1, 2);
    grid->addLayout(side, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The signal comes only when the user picks an entry, so filling the box in Execute() doesn't
    // trigger it, and Execute() fills the list itself.
    connect(m_cbKat, &QComboBox::activated, this, [this] { fillCommandList(0); });
    connect(m_keyCmdList, &QTreeWidget::currentItemChanged, this, [this] { showRow(); });
    // Needed besides the change of row: a click on the row that is already current brings its
    // stored key back in place of one typed but not applied, and moves on to the key field.
    connect(m_keyCmdList, &QTreeWidget::itemClicked, this, [this] {
        showRow();
        if (isActiveWindow())
            m_hkKeystroke->setFocus();
    });
    connect(btnChange, &QPushButton::clicked, this, &TKeyboardDialog::changeCode);
    connect(btnDelete, &QPushButton::clicked, this, &TKeyboardDialog::deleteCode);
    connect(btnLoad, &QPushButton::clicked, this, &TKeyboardDialog::loadLayout);
    connect(btnSave, &QPushButton::clicked, this, &TKeyboardDialog::saveLayout);
    connect(btnAll, &QPushButton::clicked, this, [this] {
        // Created at first use and kept as a child of the dialog. It shows the strokes being
        // edited, including changes not yet confirmed with OK.
        if (!Overview)
            Overview = new TShowKeyCodes(this);
        Overview->Show(m_ks);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

}

QString TKeyboardDialog::LayoutFilter()
{
    return _("Keyboard layout") + QStringLiteral(" (*.key);;") + _("all") + QStringLiteral(" (*)");
}

// Finds a button by the object name given in the constructor, such as "btnChange"; null if there
// is none.
QPushButton *TKeyboardDialog::Button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Works on m_ks and writes it to the caller's strokes only after OK, so Cancel drops the changes,
// a loaded layout included. Returns whether the caller's strokes were replaced.
bool TKeyboardDialog::Execute(TSynEditKeyStrokes &keyStrokes)
{
    m_ks = keyStrokes;
    m_cbKat->clear();
    const TQueltoCommands &commands = QueltoCommands();
    // Added in registry order, because fillCommandList() uses the box's index as the category
    // index. Sorting the box would break that.
    for (int i = 0; i < commands.Count(); ++i)
        m_cbKat->addItem(_(commands.CategoryName(i)));
    m_cbKat->setCurrentIndex(0);
    fillCommandList(0);
    adjustSize();
    SetFormPosition(this, ScreenCenterPos);
    if (exec() != QDialog::Accepted)
        return false;
    keyStrokes = m_ks;
    return true;
}

// The index in m_ks of the stroke shown in a row, or -1 if there is no such row.
int TKeyboardDialog::strokeOfRow(int row) const
{
    const QTreeWidgetItem *item = m_keyCmdList->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Lists the chosen category's strokes in the order of m_ks and selects the given row, or the first
// if the list has become shorter. A command with two strokes gets two rows.
void TKeyboardDialog::fillCommandList(int row)
{
    m_keyCmdList->clear();
    const int category = m_cbKat->currentIndex();
    const TQueltoCommands &commands = QueltoCommands();
    for (int i = 0; i < m_ks.Count(); ++i) {
        const QString name = commands.GetCommandName(m_ks[i].Command, category);
        if (name.isEmpty())
            continue;
        auto *item = new TTextRow;
        item->setText(0, name);
        const quint16 sc = m_ks[i].ShortCut();
        item->setText(1, sc ? SynKeys::ShortCutToText(sc) : _("(none)"));
        // Rows skip strokes of other categories, so a row number isn't a stroke number: the first
        // row may stand for stroke 60. The index is only good for the present m_ks, so the list
        // has to be refilled after m_ks is replaced.
        item->setData(0, Qt::UserRole, i);
        m_keyCmdList->addTopLevelItem(item);
    }
    const int count = m_keyCmdList->topLevelItemCount();
    if (count > 0) {
        QTreeWidgetItem *item = m_keyCmdList->topLevelItem(row < count ? row : 0);
        m_keyCmdList->setCurrentItem(item);
        m_keyCmdList->scrollToItem(item);
    }
    // An empty category selects no row; this call then clears the command and key left from
    // before.
    showRow();
}

void TKeyboardDialog::showRow()
{
    QTreeWidgetItem *item = m_keyCmdList->currentItem();
    if (!item) {
        m_stxCommand->clear();
        m_hkKeystroke->SetHotKey(0);
        return;
    }
    m_stxCommand->setText(item->text(0));
    const int i = item->data(0, Qt::UserRole).toInt();
    m_hkKeystroke->SetHotKey(i >= 0 && i < m_ks.Count() ? m_ks[i].ShortCut() : 0);
}

// Gives the selected stroke the key in the field. Key 0 skips the question, since any number of
// strokes may be without a key.
void TKeyboardDialog::changeCode()
{
    QTreeWidgetItem *item = m_keyCmdList->currentItem();
    if (!item)
        return;
    const int row = m_keyCmdList->indexOfTopLevelItem(item);
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= m_ks.Count())
        return;
    const quint16 sc = m_hkKeystroke->HotKey();
    if (sc != 0) {
        // Name another holder than the row's own stroke when there is one.
        int holder = -1;
        // Goes on while nothing, or only the row's own stroke, has been found. With the row at 2
        // and the key held by 2 and 5, holder becomes 2 and then 5; with 1 and 2 it stays at 1.
        for (int i = 0; i < m_ks.Count(); ++i)
            if (m_ks[i].ShortCut() == sc && (holder < 0 || holder == index))
                holder = i;
        if (holder >= 0) {
            const QString msg = TryFormat(_("Key code \"%s\" is used for command\r\n%s\r\nOverwrite?"),
                                          SynKeys::ShortCutToText(sc),
                                          QueltoCommands().GetCommandName(m_ks[holder].Command, -1));
            if (!ConfirmDialogAt(MouseCursorPos(), QString(), windowTitle() + u'|' + msg))
                return;
            // Every holder gives the key up, so that it runs the chosen command only.
            for (int i = 0; i < m_ks.Count(); ++i)
                if (m_ks[i].ShortCut() == sc)
                    m_ks[i].SetShortCut(0);
        }
    }
    // Has to come after the clearing loop, which also empties this stroke if it held the key
    // already.
    m_ks[index].SetShortCut(sc);
    // Refilled as a whole because other rows may have lost the key; passing the row keeps the
    // user's place.
    fillCommandList(row);
}

// Deleting is a change to key 0, so it asks nothing and the command stays in the list without a
// key.
void TKeyboardDialog::deleteCode()
{
    m_hkKeystroke->SetHotKey(0);
    changeCode();
}

void TKeyboardDialog::loadLayout()
{
    TFileQuestion question(this, _("Load keyboard layout"), StartFolder, LayoutFilter());
    question.DefaultSuffix = QStringLiteral("key");
    const QString name = Prompts().OpenFileName(question);
    if (name.isEmpty())
        return;
    // Read into a separate list, so a file that turns out invalid leaves the strokes being edited
    // as they were.
    TSynEditKeyStrokes loaded;
    if (!KeyLayout::LoadFromFile(name, loaded)) {
        // The caption goes first, so that a "|" of the name stays in the message.
        ErrorDialogAt(MouseCursorPos(), QString(),
                      windowTitle() + u'|' + TryFormat(_("File: \"%s\"\r\nis not a valid keyboard layout!"), name));
        return;
    }
    // An optional hook that can work on the loaded strokes before they replace the current ones
    // and are shown.
    if (CompleteLayout)
        CompleteLayout(loaded);
    m_ks = loaded;
    fillCommandList(0);
}

// Writes the strokes as they stand in the dialog, confirmed or not. The file stays even if the
// dialog is then cancelled.
void TKeyboardDialog::saveLayout()
{
    TFileQuestion question(this, _("Save keyboard layout"), StartFolder, LayoutFilter());
    question.DefaultSuffix = QStringLiteral("key");
    const QString name = Prompts().SaveFileName(question);
    if (name.isEmpty())
        return;
    // The text already names the file and the system's reason.
    if (const auto saved = KeyLayout::SaveToFile(name, m_ks); !saved)
        ErrorDialogAt(MouseCursorPos(), windowTitle(), TMsgText::Plain(saved.Message()));
}
