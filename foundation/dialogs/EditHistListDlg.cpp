/*
 * Lets the user remove, rename and reorder the entries of a list. Execute copies the caller's list
 * into m_entries, the buttons change that copy, and showEntries fills the list widget from it
 * again, so a widget row is always the index of its entry. Removed entries gather in m_delList.
 * Only an accepted dialog writes the list, the removed entries and the index back to the caller.
 */
#include "foundation/dialogs/EditHistListDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/StringUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/InputString.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Moves the selected rows by delta and returns their new positions in ascending order, one for
// each selected row. The selected rows must be valid indexes of entries, since only the target is
// checked.
QList<int> MoveSelectedRows(TEntryList &entries, const QList<int> &selected, int delta)
{
    QList<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    // The row nearest the end they move to must go first. Moving rows 0 and 1 of A B C down takes
    // row 1 first (A C B), then row 0 (C A B), so A and B keep their order; the other way round A
    // would be swapped twice.
    if (delta > 0)
        std::reverse(rows.begin(), rows.end());
    QList<int> result;
    QList<int> stayed;
    for (const int row : std::as_const(rows)) {
        const int target = row + delta;
        const bool atEnd = target < 0 || target >= entries.count();
        // A row also stays when the one before it could not move. With rows 0 and 1 moving up, row
        // 0 is at the end and row 1 would otherwise swap with it and change their order.
        if (atEnd || stayed.contains(target)) {
            stayed << row;
            result << row;
            continue;
        }
        entries.swapItemsAt(row, target);
        result << target;
    }
    std::sort(result.begin(), result.end());
    return result;
}

TEditHistListDialog::TEditHistListDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("EditHistListDialog"));
    setWindowTitle(QStringLiteral("Edit list entries"));
    setSizeGripEnabled(true);
    lbDesc = new QLabel(this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    lbList = new QListWidget(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    lbList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbDesc->setBuddy(lbList);
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setToolTip(QStringLiteral("Remove item"));
    // Without this a focused button would take over as the default, and Enter would press it
    // instead of OK.
    btnRemove->setAutoDefault(false);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setToolTip(QStringLiteral("Edit item"));
    btnEdit->setAutoDefault(false);
    auto *moveBox = new QGroupBox(QStringLiteral("Move entry"), this);
    btnUp = new QToolButton(moveBox);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnDown = new QToolButton(moveBox);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto *moveLayout = new QHBoxLayout(moveBox);
    moveLayout->addWidget(btnUp);
    moveLayout->addWidget(btnDown);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    buttons->setOrientation(Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnRemove, &QPushButton::clicked, this, &TEditHistListDialog::removeSelected);
    connect(btnEdit, &QPushButton::clicked, this, &TEditHistListDialog::editCurrent);
    connect(btnUp, &QToolButton::clicked, this, [this]() { move(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this]() { move(1); });

    auto *right = new QVBoxLayout;
    right->addWidget(btnRemove);
    right->addWidget(btnEdit);
    right->addWidget(moveBox);
    right->addStretch();
    right->addWidget(buttons);
    auto *left = new QVBoxLayout;
    left->addWidget(lbDesc);
    left->addWidget(lbList);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// Returns false on cancel and leaves hList, aIndex and removed as they were. removed may be null
// when the caller has no use for the deleted entries.
bool TEditHistListDialog::Execute(QPoint pos, const QString &titel, const QString &desc,
                                  TEntryList &hList, bool aDelete, bool aEdit, int &aIndex,
                                  TEntryList *removed)
{
    // One negative coordinate is enough to replace the whole position: (300, -5) is passed on as
    // (-1, 0).
    if (pos.x() < 0 || pos.y() < 0)
        DlgSetPosition(this, QPoint(-1, 0));
    else
        DlgSetPosition(this, pos);
    if (!titel.isEmpty())
        setWindowTitle(titel);
    lbDesc->setText(desc);
    m_entries = hList;
    m_delList.clear();
    btnRemove->setVisible(aDelete);
    btnEdit->setVisible(aEdit);
    // The text is kept because the row number may no longer fit after moves and removals. An index
    // outside the list starts with no current row and leaves this string null.
    QString remembered;
    int current = -1;
    if (aIndex >= 0 && aIndex < m_entries.count()) {
        current = aIndex;
        remembered = m_entries.at(aIndex).text;
    }
    showEntries(current >= 0 ? QList<int>{current} : QList<int>{}, current);
    lbList->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    if (removed)
        *removed = m_delList;
    hList = m_entries;
    // With editing allowed the caller gets the current row, or -1 for an empty list. Otherwise
    // aIndex follows the entry it pointed to: index 2 becomes 1 after that entry moved up once,
    // and -1 if it was removed. With several equal texts the first one counts.
    if (aEdit) {
        aIndex = lbList->currentRow();
    } else if (!remembered.isNull()) {
        aIndex = -1;
        for (int i = 0; i < m_entries.count(); ++i) {
            if (m_entries.at(i).text == remembered) {
                aIndex = i;
                break;
            }
        }
    }
    return true;
}

void TEditHistListDialog::showEntries(const QList<int> &selected, int current)
{
    lbList->clear();
    for (const TListEntry &e : std::as_const(m_entries))
        lbList->addItem(e.text);
    // NoUpdate moves the current row without touching the selection, which is then set from the
    // given rows alone. This way several rows stay selected after a move. Rows out of range are
    // skipped.
    if (current >= 0 && current < lbList->count())
        lbList->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    lbList->clearSelection();
    for (const int row : selected) {
        if (row >= 0 && row < lbList->count())
            lbList->item(row)->setSelected(true);
    }
}

// Walks from top to bottom, so the rows come out ascending; removeSelected relies on that.
QList<int> TEditHistListDialog::selectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < lbList->count(); ++i) {
        if (lbList->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

void TEditHistListDialog::removeSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Read before showEntries clears the list widget and with it the current row.
    const int current = lbList->currentRow();
    // Taking from the bottom up keeps the remaining row numbers valid, and prepending restores the
    // list order: rows 1 and 3 of A B C D are taken as D, then B, and stored as B, D. A later
    // removal goes in front of the earlier ones.
    for (int i = int(rows.count()) - 1; i >= 0; --i)
        m_delList.prepend(m_entries.takeAt(rows.at(i)));
    // The same row number stays current where it still exists, else the last row. Once the list is
    // empty this is -1 and nothing is selected.
    const int next = qMin(current, int(m_entries.count()) - 1);
    showEntries(next >= 0 ? QList<int>{next} : QList<int>{}, next);
}

void TEditHistListDialog::editCurrent()
{
    // Works on the current row, not the selection, so just one entry is edited even when several
    // are selected.
    const int row = lbList->currentRow();
    if (row < 0 || row >= m_entries.count())
        return;
    QString text = m_entries.at(row).text;
    if (!ExecuteInputStringDialog(BottomRightPos(btnEdit), GnuGetText::dgettext(QStringLiteral("dialogs"), "Edit item"),
                                  lbDesc->text(), text))
        return;
    // The entry's own row is left out, or confirming the text unchanged would be reported as a
    // duplicate. On a match the entry keeps its old text and the typed one is dropped.
    for (int i = 0; i < m_entries.count(); ++i) {
        if (i != row && SameText(m_entries.at(i).text, text)) {
            ErrorDialogAt(TopLeftPos(btnEdit),
                          MsgFormat(GnuGetText::dgettext(QStringLiteral("dialogs"), "Item \"%s\" already exists!"), {text}));
            return;
        }
    }
    // The entry and its list item are changed together, without a rebuild, so the selection stays
    // as it is.
    m_entries[row].text = text;
    lbList->item(row)->setText(text);
}

void TEditHistListDialog::move(int delta)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QList<int> moved = MoveSelectedRows(m_entries, rows, delta);
    // The rows come back sorted and are not empty here, so first() is the topmost moved row and
    // becomes the current one.
    showEntries(moved, moved.first());
}

bool ExecuteEditHistListDialog(QPoint pos, const QString &titel, const QString &desc,
                               TEntryList &hList, bool aDelete, bool aEdit, int &aIndex,
                               TEntryList *removed)
{
    TEditHistListDialog dialog(QApplication::activeWindow());
    return dialog.Execute(pos, titel, desc, hList, aDelete, aEdit, aIndex, removed);
}
