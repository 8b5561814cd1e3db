/*
 * Shows a list of strings to choose from and, depending on the options, to edit, reorder or clear.
 * Every public entry that opens the dialog ends in Execute, which configures the widgets from its
 * arguments, runs the dialog and copies results out only after OK or Prompt. In between, the list
 * widget is the only working copy: the edit handlers change its items directly, and Cancel simply
 * leaves the caller's strings alone. Lists kept as one delimited string pass through
 * SplitDelimited on the way in and JoinDelimited on the way out.
 */
#include "foundation/dialogs/SelectFromListDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/InputString.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QString dialogsText(const char *text)
{
    return GnuGetText::dgettext(QStringLiteral("dialogs"), text);
}

} // namespace

// Walks the text once, with quoted telling whether a delimiter counts as text. With comma and
// double quote, a,"b,c",,d gives four items: a, then b,c, then an empty one, then d. Quotes may
// open in the middle of an item, and one that is never closed runs to the end of the text.
QStringList SplitDelimited(const QString &text, QChar delimiter, QChar quote)
{
    QStringList items;
    QString current;
    bool quoted = false;
    // Separates an empty text, which gives no items, from a text such as "" in quotes, which gives
    // one empty item.
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == quote) {
                // Inside quotes a doubled quote stands for one quote character; the second is
                // skipped so that it does not end the quoted part.
                if (i + 1 < text.size() && text.at(i + 1) == quote) {
                    current += quote;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += ch;
            }
        } else if (ch == quote && !quote.isNull()) {
            quoted = true;
            any = true;
        } else if (ch == delimiter) {
            items << current;
            current.clear();
            any = true;
        } else {
            current += ch;
            any = true;
        }
    }
    // The last item has no delimiter after it and is added here; a text ending in a delimiter
    // therefore ends with an empty item.
    if (any)
        items << current;
    return items;
}

QString JoinDelimited(const QStringList &items, QChar delimiter, QChar quote)
{
    QStringList parts;
    for (const QString &item : items) {
        // Quotes are added only where the item contains the delimiter, a quote or a space. The
        // item say "hi" becomes "say ""hi""", which SplitDelimited reads back unchanged. With a
        // null quote the items are joined as they are.
        if (!quote.isNull() && (item.contains(delimiter) || item.contains(quote) || item.contains(QLatin1Char(' ')))) {
            QString doubled = item;
            doubled.replace(quote, QString(2, quote));
            parts << quote + doubled + quote;
        } else {
            parts << item;
        }
    }
    return parts.join(delimiter);
}

QString SelectionText(const QStringList &selected)
{
    // The items are joined without quoting, so a caller can split the text again only if no item
    // contains the bar.
    return selected.join(QLatin1Char('|'));
}

TSelectFromListDialog::TSelectFromListDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectFromListDialog"));
    setWindowTitle(QStringLiteral("Select item from list"));
    lbDesc = new QLabel(this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    lbxStringList = new QListWidget(this);
    lbxStringList->setObjectName(QStringLiteral("lbxStringList"));
    lbDesc->setBuddy(lbxStringList);

    gbEdit = new QGroupBox(QStringLiteral("Edit items"), this);
    gbEdit->setObjectName(QStringLiteral("gbEdit"));
    const auto button = [](QWidget *parent, const char *name, const char *text, const char *hint) {
        auto *b = new QPushButton(QLatin1String(text), parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        // Keeps Enter with the OK button, the dialog's only default, when the focus moves to one
        // of these.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button(gbEdit, "btnAdd", "Add", "Add item");
    btnRemove = button(gbEdit, "btnRemove", "Remove", "Remove selected items");
    btnChange = button(gbEdit, "btnChange", "Change", "Edit item");
    btnDefault = button(gbEdit, "btnDefault", "Default", "Reset to default values");
    auto *editLayout = new QVBoxLayout(gbEdit);
    for (QPushButton *b : {btnAdd, btnRemove, btnChange, btnDefault})
        editLayout->addWidget(b);
    btnRemoveAll = button(this, "btnRemoveAll", "Remove all", "Remove all items");

    gbMove = new QGroupBox(QStringLiteral("Move item"), this);
    gbMove->setObjectName(QStringLiteral("gbMove"));
    btnUp = new QToolButton(gbMove);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setToolTip(QStringLiteral("Move item up"));
    btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnDown = new QToolButton(gbMove);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setToolTip(QStringLiteral("Move item down"));
    btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto *moveLayout = new QHBoxLayout(gbMove);
    moveLayout->addWidget(btnUp);
    moveLayout->addWidget(btnDown);

    btnPrompt = button(this, "btnPrompt", "Prompt", "");
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = button(this, "btnCancel", "Cancel", "");

    connect(btnAdd, &QPushButton::clicked, this, &TSelectFromListDialog::addItem);
    connect(btnChange, &QPushButton::clicked, this, &TSelectFromListDialog::changeItem);
    connect(btnRemove, &QPushButton::clicked, this, &TSelectFromListDialog::removeItems);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TSelectFromListDialog::removeAll);
    connect(btnDefault, &QPushButton::clicked, this, &TSelectFromListDialog::resetDefault);
    // The handler takes a step, so both arrows share moveItem.
    connect(btnUp, &QToolButton::clicked, this, [this]() { moveItem(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this]() { moveItem(1); });
    // The code given to done is what exec returns, and that is how Execute tells Prompt from OK.
    connect(btnPrompt, &QPushButton::clicked, this, [this]() { done(mrYes); });
    connect(btnOk, &QPushButton::clicked, this, [this]() { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this]() { done(mrCancel); });
    connect(lbxStringList, &QListWidget::itemDoubleClicked, this, &TSelectFromListDialog::doubleClicked);

    auto *right = new QVBoxLayout;
    right->addWidget(gbEdit);
    right->addWidget(btnRemoveAll);
    right->addWidget(gbMove);
    right->addStretch();
    right->addWidget(btnPrompt);
    right->addWidget(btnOk);
    right->addWidget(btnCancel);
    auto *left = new QVBoxLayout;
    left->addWidget(lbDesc);
    left->addWidget(lbxStringList);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

QStringList TSelectFromListDialog::Entries() const
{
    QStringList entries;
    // Reads the widget, so it reflects edits, order and case changes made so far, also after the
    // dialog has closed.
    for (int i = 0; i < lbxStringList->count(); ++i)
        entries << lbxStringList->item(i)->text();
    return entries;
}

TModalResult TSelectFromListDialog::Execute(QPoint pos, const QString &titel, const QString &desc,
                                            const QString &hint, TSelectOptions options, int cols,
                                            TTextChange convert, const QString &defaultEntries,
                                            QStringList &sList, QString &aText, bool showCancel,
                                            const TCheckEntry &checkEntry)
{
    Q_UNUSED(hint);
    setWindowTitle(titel);
    btnCancel->setVisible(showCancel);
    m_checkEntry = checkEntry;
    lbDesc->setText(desc);
    lbxStringList->setToolTip(desc);
    // Remembered beyond the button setup: it also decides what a double click does and whether
    // sList is written back.
    m_edit = options & soEdit;
    gbEdit->setVisible(m_edit);
    btnPrompt->setVisible(options & soPrompt);
    gbMove->setVisible(options & soOrder);
    btnRemoveAll->setVisible(options & soDelAll);
    m_noConfirm = options & soNoConfirm;
    // Set before the initial row is chosen below; removeItems later reads the mode back to decide
    // between one item and all selected ones.
    lbxStringList->setSelectionMode((options & soMulti) ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
    m_defDelimitedText = defaultEntries;
    btnDefault->setVisible(!defaultEntries.isEmpty());

    // The dialog can be run repeatedly, so items of an earlier run go first.
    lbxStringList->clear();
    lbxStringList->addItems(sList);
    // The number itself is not used: anything above 1 lets the items flow into as many columns as
    // fit, 1 or less gives a single column.
    if (cols > 1) {
        lbxStringList->setFlow(QListView::TopToBottom);
        lbxStringList->setWrapping(true);
        lbxStringList->setResizeMode(QListView::Adjust);
    } else {
        lbxStringList->setWrapping(false);
    }
    for (int i = 0; i < lbxStringList->count(); ++i) {
        // Only the first exact match is selected. A joined text such as a|b from a multiple choice
        // selects nothing, unless one item reads just like that.
        if (lbxStringList->item(i)->text() == aText) {
            lbxStringList->setCurrentRow(i);
            break;
        }
    }
    DlgSetPosition(this, pos);
    lbxStringList->setFocus();
    const auto result = TModalResult(exec());
    // Closing the window or pressing Escape gives neither code and counts as Cancel; sList and
    // aText are then untouched.
    if (result != mrOk && result != mrYes)
        return mrCancel;
    // The case is changed in the widget before anything is read from it, so the list, the selected
    // text and a later call to Entries all agree.
    if (convert != tcNone) {
        for (int i = 0; i < lbxStringList->count(); ++i)
            lbxStringList->item(i)->setText(ChangeTextCase(lbxStringList->item(i)->text(), convert));
    }
    // Without soEdit the caller's list keeps its old content, even if convert changed the items
    // shown.
    if (m_edit)
        sList = Entries();
    QStringList selected;
    // Going by row returns the selected items in list order, not in the order they were clicked.
    for (int i = 0; i < lbxStringList->count(); ++i) {
        if (lbxStringList->item(i)->isSelected())
            selected << lbxStringList->item(i)->text();
    }
    if (!(options & soMulti) && selected.count() > 1)
        selected = selected.mid(0, 1);
    aText = SelectionText(selected);
    return result;
}

bool TSelectFromListDialog::Select(QPoint pos, const QString &titel, const QString &desc,
                                   const QString &hint, TSelectOptions options, int cols,
                                   const QString &defaultEntries, QStringList &sList,
                                   QString &aText, bool showCancel, const TCheckEntry &checkEntry)
{
    // Prompt counts as success here too; a caller that must tell it from OK needs one of the forms
    // returning TModalResult.
    return Execute(pos, titel, desc, hint, options, cols, tcNone, defaultEntries, sList, aText,
                   showCancel, checkEntry)
           != mrCancel;
}

bool TSelectFromListDialog::Select(QPoint pos, const QString &titel, const QString &desc,
                                   const QString &hint, int cols, TTextChange convert,
                                   const QString &defaultEntries, QString &listText, QChar del,
                                   QChar quote)
{
    // The text is split, sorted without regard to case, shown, and joined again. For b,a with a
    // comma as delimiter, OK gives a,b even if the user changed nothing.
    QStringList list = SplitDelimited(listText, del, quote);
    list.sort(Qt::CaseInsensitive);
    QString text;
    const TModalResult result = Execute(pos, titel, desc, hint, 0, cols, convert, defaultEntries,
                                        list, text, true, {});
    if (result == mrCancel)
        return false;
    // Options are 0 in the call above, so Execute did not write list; reading the widget picks up
    // the case conversion.
    list = Entries();
    listText = JoinDelimited(list, del, quote);
    return true;
}

TModalResult TSelectFromListDialog::Select(QPoint pos, const QString &titel, const QString &desc,
                                           const QString &hint, bool prompt, QStringList &sList,
                                           QString &aText)
{
    // The result is passed on unreduced, so the caller sees mrYes for Prompt and mrOk for OK.
    return Execute(pos, titel, desc, hint, prompt ? soPrompt : 0, 1, tcNone, QString(), sList,
                   aText, true, {});
}

void TSelectFromListDialog::Show(QPoint pos, const QString &titel, const QString &desc,
                                 const QString &hint, int cols, QStringList &sList)
{
    QString text;
    // Display only: the selected text is dropped, and without soEdit sList is not written.
    Execute(pos, titel, desc, hint, 0, cols, tcNone, QString(), sList, text, false, {});
}

QPoint TSelectFromListDialog::inputPos(QWidget *button) const
{
    return BottomLeftPos(button, QPoint(-100, 10));
}

bool TSelectFromListDialog::confirm(QWidget *button, const TMsgText &question)
{
    // With soNoConfirm the question is never shown and the answer is yes.
    return m_noConfirm || ConfirmDialogAt(inputPos(button), question, mbYes);
}

void TSelectFromListDialog::addItem()
{
    QString text;
    if (!ExecuteInputStringDialog(inputPos(btnAdd), dialogsText("Add item"), lbDesc->text(), text))
        return;
    // An empty m_checkEntry accepts everything. A refused text leaves the list unchanged, and the
    // user has to start the entry again.
    if (m_checkEntry && !m_checkEntry(text)) {
        ErrorDialogAt(MouseCursorPos(), MsgFormat(dialogsText("Invalid entry: \"%s\""), {text}));
        return;
    }
    lbxStringList->addItem(text);
    // Earlier marks are dropped so that, with extended selection, they do not stay beside the new
    // last row.
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(lbxStringList->count() - 1);
}

void TSelectFromListDialog::changeItem()
{
    // Works on the current item alone, even when several are selected.
    QListWidgetItem *item = lbxStringList->currentItem();
    if (!item)
        return;
    QString text = item->text();
    if (!ExecuteInputStringDialog(inputPos(btnChange), dialogsText("Edit item"), lbDesc->text(), text))
        return;
    if (m_checkEntry && !m_checkEntry(text)) {
        ErrorDialogAt(MouseCursorPos(), MsgFormat(dialogsText("Invalid entry: \"%s\""), {text}));
        return;
    }
    item->setText(text);
}

void TSelectFromListDialog::doubleClicked()
{
    QListWidgetItem *item = lbxStringList->currentItem();
    if (!item)
        return;
    // In a list that is only for choosing, a double click is the same as OK; in an editable one it
    // opens the text instead.
    if (!m_edit) {
        done(mrOk);
        return;
    }
    QString text = item->text();
    if (ExecuteInputStringDialog(MouseCursorPos(QPoint(-20, 20)), dialogsText("Edit item"),
                                 lbDesc->text(), text))
        item->setText(text);
}

void TSelectFromListDialog::removeItems()
{
    if (lbxStringList->selectionMode() == QAbstractItemView::ExtendedSelection) {
        if (lbxStringList->selectedItems().isEmpty()
            || !confirm(btnRemove, dialogsText("Remove all selected items?")))
            return;
        const QList<QListWidgetItem *> selected = lbxStringList->selectedItems();
        // takeItem hands ownership to the caller, and the temporary unique_ptr deletes the item at
        // once. The row is looked up anew for each item, because every removal shifts the rows
        // behind it.
        for (QListWidgetItem *item : selected)
            std::unique_ptr<QListWidgetItem>(lbxStringList->takeItem(lbxStringList->row(item)));
        return;
    }
    const int row = lbxStringList->currentRow();
    if (row < 0)
        return;
    if (!confirm(btnRemove, MsgFormat(dialogsText("Remove item: \"%s\"?"),
                                      {lbxStringList->item(row)->text()})))
        return;
    std::unique_ptr<QListWidgetItem>(lbxStringList->takeItem(row));
    // Selects the item that moved up into the gap, or the new last one: after removing row 4 of
    // five, min(4, 3) gives row 3. An emptied list is left without a current row.
    if (lbxStringList->count() > 0)
        lbxStringList->setCurrentRow(qMin(row, lbxStringList->count() - 1));
}

void TSelectFromListDialog::removeAll()
{
    // The question mark is added after the lookup, so the text to translate is the phrase without
    // it.
    if (confirm(btnRemoveAll, dialogsText("Clear whole list") + QLatin1Char('?')))
        lbxStringList->clear();
}

void TSelectFromListDialog::resetDefault()
{
    if (!confirm(btnDefault, dialogsText("Reset to default values") + QLatin1Char('?')))
        return;
    lbxStringList->clear();
    // The defaults are always read with comma and double quote, whatever delimiters the caller
    // uses for its own list.
    lbxStringList->addItems(SplitDelimited(m_defDelimitedText, QLatin1Char(','), QLatin1Char('"')));
}

void TSelectFromListDialog::moveItem(int delta)
{
    const int row = lbxStringList->currentRow();
    const int target = row + delta;
    // Covers no current row, moving the first item up and moving the last one down. The count is
    // taken while the item is still in the list.
    if (row < 0 || target < 0 || target >= lbxStringList->count())
        return;
    QListWidgetItem *item = lbxStringList->takeItem(row);
    // Inserting at target after the removal is right in both directions: moving row 1 of three
    // down takes it out, leaves two, and inserting at 2 puts it at the end. The list owns the item
    // again from here.
    lbxStringList->insertItem(target, item);
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(target);
}
