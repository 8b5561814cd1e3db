/*
 * Lets the user reorder a list by moving the current line up or down one place at a time. Execute
 * works on its own copy of the entries, and the list widget shows their texts in the same order,
 * so a row number is also an index into the copy. Each click on an arrow changes both together,
 * and the caller's list is replaced only after OK.
 */
#include "foundation/dialogs/MoveListDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TMoveListDialog::TMoveListDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MoveListDialog"));
    setWindowTitle(QStringLiteral("Change order of list items"));
    lbDesc = new QLabel(this);
    lbList = new QListWidget(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    lbDesc->setBuddy(lbList);
    auto *moveBox = new QGroupBox(QStringLiteral("Move item"), this);
    btnUp = new QToolButton(moveBox);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnDown = new QToolButton(moveBox);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto *moveLayout = new QVBoxLayout(moveBox);
    moveLayout->addWidget(btnUp);
    moveLayout->addWidget(btnDown);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This calls the class's own move(int), which hides QWidget::move; moving the window from
    // inside this class would need the qualified name.
    connect(btnUp, &QToolButton::clicked, this, [this]() { move(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this]() { move(1); });
    auto *row = new QHBoxLayout;
    row->addWidget(lbList, 1);
    row->addWidget(moveBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbDesc);
    layout->addLayout(row);
    layout->addWidget(buttons);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// After Cancel, sList and aIndex are unchanged, since the moves touch only m_entries.
bool TMoveListDialog::Execute(QPoint pos, const QString &titel, const QString &desc,
                              TEntryList &sList, int &aIndex)
{
    DlgSetPosition(this, pos);
    setWindowTitle(titel);
    lbDesc->setText(desc);
    m_entries = sList;
    lbList->clear();
    for (const TListEntry &e : std::as_const(m_entries))
        lbList->addItem(e.text);
    QString remembered;
    // An index outside the list, such as -1, selects no line here and is handed back unchanged.
    if (aIndex >= 0 && aIndex < m_entries.count()) {
        lbList->setCurrentRow(aIndex);
        remembered = m_entries.at(aIndex).text;
    }
    lbList->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    sList = m_entries;
    // Looks up where the entry named at the start has gone: with A, B, C and aIndex 0, moving A
    // down once gives B, A, C and aIndex 1.
    if (!remembered.isNull()) {
        for (int i = 0; i < m_entries.count(); ++i) {
            if (m_entries.at(i).text == remembered) {
                aIndex = i;
                break;
            }
        }
    }
    return true;
}

// Does nothing when no line is current or when the move would leave the list, as with up on row 0
// or down on the last row.
void TMoveListDialog::move(int delta)
{
    const int row = lbList->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_entries.count())
        return;
    // Whole entries are swapped, so the object stays with its text. The widget then gets just the
    // two changed texts, and rows and entries match again.
    m_entries.swapItemsAt(row, target);
    lbList->item(row)->setText(m_entries.at(row).text);
    lbList->item(target)->setText(m_entries.at(target).text);
    // The selection follows the moved entry, so repeated clicks carry the same one further.
    lbList->setCurrentRow(target);
}
