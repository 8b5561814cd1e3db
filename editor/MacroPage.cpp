/*
 * Shows a list of text macros beside a preview and lets the user create, change, reorder and
 * insert them. The list items hold the macros: the description is the item's text, the macro's
 * text sits under kTextRole with CR LF line ends, and Macros() collects both for saving. Text
 * comes in from the active editor's selection or from the preview while it is editable, and goes
 * out with the document's own line ends. An edit lives only in the preview until EndEdit() stores
 * it, so that has to happen before another macro is shown. Changes are announced by macrosChanged.
 */
#include "editor/MacroPage.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/InpText.h"
#include "platform/SynEdit.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kToolIcon = 16;
constexpr int kToolButtons = 6;
// Item data slot of the macro's text. Description and text share one item, so they stay together
// when it is moved.
constexpr int kTextRole = Qt::UserRole + 1;
} // namespace

TMacroPage::TMacroPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsMacros"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("MacroSplitter"));
    // Neither pane can be dragged down to nothing, so list and preview both stay reachable.
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter);

    m_listPanel = new QWidget(m_splitter);
    m_listPanel->setObjectName(QStringLiteral("pnlMacroList"));
    auto *lv = new QVBoxLayout(m_listPanel);
    lv->setContentsMargins(2, 2, 2, 2);
    lv->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Macros:"), m_listPanel);
    m_lbMacros = new QListWidget(m_listPanel);
    m_lbMacros->setObjectName(QStringLiteral("lbMacros"));
    m_lbMacros->setSelectionMode(QAbstractItemView::SingleSelection);
    caption->setBuddy(m_lbMacros);
    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(2);
    auto *moveButtons = new QVBoxLayout;
    moveButtons->setSpacing(2);
    m_btnUp = new QToolButton(m_listPanel);
    m_btnUp->setObjectName(QStringLiteral("btnMacroUp"));
    m_btnUp->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    m_btnUp->setToolTip(QStringLiteral("Move macro up "));
    m_btnUp->setAutoRaise(true);
    m_btnDown = new QToolButton(m_listPanel);
    m_btnDown->setObjectName(QStringLiteral("btnMacroDown"));
    m_btnDown->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
    m_btnDown->setToolTip(QStringLiteral("Move macro down"));
    m_btnDown->setAutoRaise(true);
    moveButtons->addWidget(m_btnUp);
    moveButtons->addWidget(m_btnDown);
    moveButtons->addStretch(1);
    listRow->addWidget(m_lbMacros, 1);
    listRow->addLayout(moveButtons);
    m_toolBar = new QToolBar(m_listPanel);
    m_toolBar->setObjectName(QStringLiteral("tbMacros"));
    m_toolBar->setIconSize(QSize(kToolIcon, kToolIcon));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lv->addWidget(caption);
    lv->addLayout(listRow, 1);
    lv->addWidget(m_toolBar);

    auto *previewPanel = new QWidget(m_splitter);
    auto *pv = new QVBoxLayout(previewPanel);
    pv->setContentsMargins(2, 2, 2, 2);
    pv->setSpacing(2);
    auto *previewCaption = new QLabel(QStringLiteral("Preview:"), previewPanel);
    m_memPreview = new QPlainTextEdit(previewPanel);
    m_memPreview->setObjectName(QStringLiteral("memPreview"));
    m_memPreview->setReadOnly(true);
    m_memPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    previewCaption->setBuddy(m_memPreview);
    pv->addWidget(previewCaption);
    pv->addWidget(m_memPreview, 1);

    m_splitter->addWidget(m_listPanel);
    m_splitter->addWidget(previewPanel);
    // Only the preview has a stretch factor, so it takes the extra width when the page grows.
    m_splitter->setStretchFactor(1, 1);
    {
        // The panel is never narrower than the tool bar with all six buttons in one row: its
        // frame, margins and the spacing between the buttons, else the last one goes to the
        // overflow. The stored list width keeps its own rule (MinListWidth).
        const QStyle *st = m_toolBar->style();
        const int spacing = st->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_toolBar);
        const int margin = st->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_toolBar)
                           + st->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, m_toolBar);
        const QMargins panel = lv->contentsMargins();
        // MinListWidth() - 6 is the bare width of the six buttons. With buttons 24 wide, spacing 1
        // and margin plus frame 3, the sum is 144 + 5 + 6 + 4 + 2 = 161, which wins over a
        // MinListWidth() of 150.
        m_listPanel->setMinimumWidth(qMax(MinListWidth(), MinListWidth() - 6 + (kToolButtons - 1) * spacing
                                                             + 2 * margin + panel.left() + panel.right() + 2));
    }
    m_listWidth = MinListWidth();
    // eventFilter() depends on this to notice that the preview loses the focus.
    m_memPreview->installEventFilter(this);
    // A change of the current row refreshes the preview here; methods that change a macro's text
    // in place call ShowPreview() themselves.
    connect(m_lbMacros, &QListWidget::currentRowChanged, this, [this] { ShowPreview(); });
    connect(m_lbMacros, &QListWidget::itemDoubleClicked, this, [this] { InsertMacro(); });
    connect(m_btnUp, &QToolButton::clicked, this, [this] {
        // Goes through the command's action, so a disabled action also stops the button. Until
        // SetActions() supplies one, a click does nothing.
        if (m_actions.Up)
            m_actions.Up->trigger();
    });
    connect(m_btnDown, &QToolButton::clicked, this, [this] {
        if (m_actions.Down)
            m_actions.Down->trigger();
    });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // A drag of the handle arrives here, but setSizes() does not emit splitterMoved, so
        // restoring a width with SetListWidth() is not announced as a change.
        m_listWidth = m_splitter->sizes().value(0, m_listWidth);
        emit listWidthChanged(m_listWidth);
    });
}

int TMacroPage::MinListWidth() const
{
    // One tool button as the tool bar lays it out.
    QToolButton probe;
    probe.setIconSize(QSize(kToolIcon, kToolIcon));
    probe.setToolButtonStyle(Qt::ToolButtonIconOnly);
    probe.setIcon(QIcon::fromTheme(QStringLiteral("document-new")));
    // The size hint depends on the widget style, so it is measured and not fixed: a hint of 24
    // gives 6 * 24 + 6 = 150.
    return kToolButtons * probe.sizeHint().width() + 6;
}

int TMacroPage::ListWidth() const
{
    return m_listWidth;
}

void TMacroPage::SetListWidth(int width)
{
    const int w = qMax(width, MinListWidth());
    m_listWidth = w;
    // Leaves the preview at least 100 pixels even while the splitter is still too narrow: for a
    // list of 150 in a splitter of 200 the total is 250 and the sizes are 150 and 100, which
    // QSplitter fits to its real width.
    const int total = qMax(m_splitter->width(), w + 100);
    m_splitter->setSizes({w, total - w});
}

void TMacroPage::SetActions(const TMacroActions &actions)
{
    m_actions = actions;
    // A second call replaces the buttons instead of adding to them. The bar does not own the
    // actions, so they must outlive their use here.
    m_toolBar->clear();
    for (QAction *a : {actions.New, actions.Replace, actions.Insert, actions.Rename, actions.Delete, actions.Edit})
        if (a)
            m_toolBar->addAction(a);
}

QWidget *TMacroPage::buttonOf(QAction *action) const
{
    QWidget *w = action ? m_toolBar->widgetForAction(action) : nullptr;
    // An action that is null or not in the bar has no button; the list then serves as the place
    // for the dialogs.
    return w ? w : m_lbMacros;
}

QString TMacroPage::caption() const
{
    return Caption ? Caption() : _("Quelto");
}

bool TMacroPage::LoadMacros(const QString &fileName, QString *errorText)
{
    // Stores a running edit in the old list before that is emptied; left open, the preview would
    // stay editable on a macro of the new list.
    EndEdit();
    m_lbMacros->clear();
    QList<TMacro> macros;
    const bool ok = MacroFile::Load(fileName, macros, errorText);
    for (const TMacro &m : std::as_const(macros))
        addMacro(m.Description, m.Text);
    if (m_lbMacros->count() > 0)
        m_lbMacros->setCurrentRow(0);
    // Needed for an empty list too: no row is selected above, and this empties the preview.
    ShowPreview();
    return ok;
}

TResult<> TMacroPage::SaveMacros(const QString &fileName)
{
    EndEdit();
    return MacroFile::Save(fileName, Macros());
}

QList<TMacro> TMacroPage::Macros() const
{
    QList<TMacro> out;
    for (int i = 0; i < m_lbMacros->count(); ++i) {
        const QListWidgetItem *item = m_lbMacros->item(i);
        out.append({item->text(), item->data(kTextRole).toString()});
    }
    return out;
}

int TMacroPage::Count() const { return m_lbMacros->count(); }
int TMacroPage::CurrentIndex() const { return m_lbMacros->currentRow(); }
void TMacroPage::SetCurrentIndex(int index) { m_lbMacros->setCurrentRow(index); }

void TMacroPage::addMacro(const QString &description, const QString &text)
{
    // Naming the list as parent appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(description, m_lbMacros);
    item->setData(kTextRole, text);
}

// The first match counts, whatever its case: "table ROW" finds "Table row". The result is -1 when
// there is none.
int TMacroPage::indexOfDescription(const QString &description) const
{
    for (int i = 0; i < m_lbMacros->count(); ++i)
        if (m_lbMacros->item(i)->text().compare(description, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// No editor, no selection and a selection of line ends alone all give an empty text, on which
// NewMacro() and ReplaceMacro() stop without a message.
QString TMacroPage::selectionText() const
{
    TSynEdit *editor = ActiveEditor ? ActiveEditor() : nullptr;
    if (!editor || !editor->SelAvail())
        return {};
    // Kept with CR LF whatever the document's line ends; a selection of line ends alone
    // would be dropped when the file is read again.
    const QString text = MacroFile::ToCrLf(editor->SelText());
    return QString(text).remove(QStringLiteral("\r\n")).isEmpty() ? QString() : text;
}

// Overwrites whatever the preview holds, so an edit has to be stored before this runs.
void TMacroPage::ShowPreview()
{
    m_memPreview->clear();
    // LF goes in here and EditMacro() turns it back into CR LF before comparing, so an untouched
    // text counts as unchanged.
    if (QListWidgetItem *item = m_lbMacros->currentItem())
        m_memPreview->setPlainText(MacroFile::ToLineBreak(item->data(kTextRole).toString(), QStringLiteral("\n")));
}

void TMacroPage::NewMacro()
{
    const QString text = selectionText();
    if (text.isEmpty())
        return;
    QStringList history;
    for (int i = 0; i < m_lbMacros->count(); ++i)
        history << m_lbMacros->item(i)->text();
    QString description;
    if (!ExecuteInputTextDialog(BottomRightPos(buttonOf(m_actions.New)), _("New text macro"), _("Description:"),
                                false, QString(), &history, true, description))
        return;
    // Trimmed as Parse() does it, so the name in the list equals the one read back from the file,
    // and a name of blanks counts as empty.
    description = description.trimmed();
    // A macro without description would not come back from the file.
    if (description.isEmpty()) {
        ErrorDialogAt(MouseCursorPos(), QString(), caption() + u'|' + _("A text macro needs a description!"));
        return;
    }
    const int existing = indexOfDescription(description);
    if (existing >= 0) {
        // The macro found is selected and shown before the question, so the user sees the text
        // that would be lost. After a refusal it stays selected and unchanged.
        m_lbMacros->setCurrentRow(existing);
        ShowPreview();
        if (ConfirmDialogAt(MouseCursorPos(), QString(),
                            caption() + u'|' + TryFormat(_("Replace text macro \"%s\"?"), description))) {
            QListWidgetItem *item = m_lbMacros->item(existing);
            // The match ignores case, so the new spelling is taken over together with the text.
            item->setText(description);
            item->setData(kTextRole, text);
            emit macrosChanged();
        }
    } else {
        addMacro(description, text);
        m_lbMacros->setCurrentRow(m_lbMacros->count() - 1);
        emit macrosChanged();
    }
    ShowPreview();
}

void TMacroPage::ReplaceMacro()
{
    const QString text = selectionText();
    if (text.isEmpty())
        return;
    // With no macro to replace, the selection becomes a new one.
    if (m_lbMacros->count() == 0) {
        NewMacro();
        return;
    }
    QListWidgetItem *item = m_lbMacros->currentItem();
    if (!item)
        return;
    if (ConfirmDialogAt(BottomRightPos(buttonOf(m_actions.Replace)), QString(),
                        caption() + u'|' + TryFormat(_("Replace text macro \"%s\"?"), item->text()))) {
        item->setData(kTextRole, text);
        emit macrosChanged();
    }
    ShowPreview();
}

void TMacroPage::RenameMacro()
{
    QListWidgetItem *item = m_lbMacros->currentItem();
    if (!item)
        return;
    QString description = item->text();
    if (!ExecuteInputTextDialog(BottomRightPos(buttonOf(m_actions.Rename)), _("Rename text macro"),
                                _("New description:"), false, QString(), nullptr, false, description))
        return;
    description = description.trimmed();
    if (description.isEmpty()) {
        ErrorDialogAt(MouseCursorPos(), QString(), caption() + u'|' + _("A text macro needs a description!"));
        return;
    }
    // Only the name changes; the text under kTextRole stays with the item.
    item->setText(description);
    emit macrosChanged();
}

void TMacroPage::DeleteMacro()
{
    QListWidgetItem *item = m_lbMacros->currentItem();
    if (!item)
        return;
    // Ends the edit while its macro still exists, so the preview is not left editable on the
    // neighbour that becomes current.
    EndEdit();
    if (!ConfirmDialogAt(BottomRightPos(buttonOf(m_actions.Delete)), QString(),
                         caption() + u'|' + TryFormat(_("Delete text macro \"%s\"?"), item->text())))
        return;
    const int row = m_lbMacros->row(item);
    // takeItem() gives up the list's ownership, so the item has to be deleted here.
    delete m_lbMacros->takeItem(row);
    // Selects the macro that moved into the gap, or the new last one: after deleting row 2 of
    // three, min(2, 1) selects row 1.
    if (m_lbMacros->count() > 0)
        m_lbMacros->setCurrentRow(qMin(row, m_lbMacros->count() - 1));
    ShowPreview();
    emit macrosChanged();
}

void TMacroPage::InsertMacro()
{
    TSynEdit *editor = ActiveEditor ? ActiveEditor() : nullptr;
    QListWidgetItem *item = m_lbMacros->currentItem();
    if (!editor || !item)
        return;
    // Stored before the item's text is read below, so the text just typed in the preview is the
    // one inserted.
    EndEdit();
    // The document's own line ends.
    editor->SetSelText(MacroFile::ToLineBreak(item->data(kTextRole).toString(), editor->LineBreak()));
    editor->setFocus();
}

bool TMacroPage::Editing() const
{
    // The read-only flag holds the editing state, so this also works when no Edit action is set.
    return !m_memPreview->isReadOnly();
}

void TMacroPage::EditMacro(bool on)
{
    // setChecked() emits toggled, which may lead back here if the action is connected so; the
    // comparison ends that, because the nested call finds the mark already right.
    if (m_actions.Edit && m_actions.Edit->isChecked() != on)
        m_actions.Edit->setChecked(on);
    if (on) {
        m_memPreview->setReadOnly(false);
        m_memPreview->setFocus();
        return;
    }
    // With no edit running nothing is stored, so other methods can call EndEdit() without asking
    // first.
    if (!Editing())
        return;
    // Set before anything is emitted: a macrosChanged handler that calls SaveMacros() reaches
    // EndEdit() again, finds no edit running and does not loop.
    m_memPreview->setReadOnly(true);
    if (QListWidgetItem *item = m_lbMacros->currentItem()) {
        const QString text = MacroFile::ToCrLf(m_memPreview->toPlainText());
        // An emptied text would drop the macro at the next start: the old one stays.
        if (!QString(text).remove(QStringLiteral("\r\n")).isEmpty() && text != item->data(kTextRole).toString()) {
            // Reached only for a real change, so switching Edit on and off announces nothing.
            item->setData(kTextRole, text);
            emit macrosChanged();
        }
    }
    // Brings the kept text back when an emptied one was refused.
    ShowPreview();
}

void TMacroPage::EndEdit()
{
    EditMacro(false);
}

void TMacroPage::MoveUp()
{
    const int row = m_lbMacros->currentRow();
    if (row <= 0)
        return;
    // Comes after the range check, so a move that cannot happen leaves a running edit open.
    EndEdit();
    // The same item is taken out and put back, so its text goes with it. The current row shifts on
    // the way and is set again to follow the macro.
    QListWidgetItem *item = m_lbMacros->takeItem(row);
    m_lbMacros->insertItem(row - 1, item);
    m_lbMacros->setCurrentRow(row - 1);
    emit macrosChanged();
}

void TMacroPage::MoveDown()
{
    const int row = m_lbMacros->currentRow();
    // Row -1 means that nothing is selected; of three macros only rows 0 and 1 can move down.
    if (row < 0 || row >= m_lbMacros->count() - 1)
        return;
    EndEdit();
    QListWidgetItem *item = m_lbMacros->takeItem(row);
    m_lbMacros->insertItem(row + 1, item);
    m_lbMacros->setCurrentRow(row + 1);
    emit macrosChanged();
}

// Focus lost to a popup, such as the preview's context menu, does not end the edit, so a command
// chosen there still works on the open text.
bool TMacroPage::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the preview (also by the window's deactivation) stores an edit.
    if (watched == m_memPreview && event->type() == QEvent::FocusOut && Editing()
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        EndEdit();
    // The event is only observed; the preview still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}
