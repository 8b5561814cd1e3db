/*
 * Shows a list of entries with check boxes and writes the ticks back into the caller's list.
 * Execute fills the list from sList, runs the dialog and, only after OK, stores each tick in bit 0
 * of the entry's object through TickedObject. The list sorts itself by text, so every row carries
 * the index of its entry, and that index, not the row number, leads back to sList.
 * ExecuteSelectListItemsDialog wraps this for a single use.
 */
#include "foundation/dialogs/SelectListItems.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

int TickedObject(int object, bool ticked)
{
    // ~1 has every bit set but bit 0, so 7 unticked gives 6, while ticking 7 again leaves 7.
    return ticked ? (object | 1) : (object & ~1);
}

TSelectListItemsDialog::TSelectListItemsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectListItemsDialog"));
    setWindowTitle(QStringLiteral("Select items"));
    TopPanel = new QWidget(this);
    laDesc = new QLabel(TopPanel);
    laDesc->setObjectName(QStringLiteral("laDesc"));
    laDesc->setWordWrap(true);
    auto *top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(laDesc);
    laName = new QLabel(this);
    laName->setObjectName(QStringLiteral("laName"));
    clItems = new QListWidget(this);
    clItems->setObjectName(QStringLiteral("clItems"));
    // Rows are ordered by text as they are added, so a row number says nothing about the position
    // in sList.
    clItems->setSortingEnabled(true);
    laName->setBuddy(clItems);
    auto *all = new QPushButton(QStringLiteral("Select all"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    // Push buttons in a dialog are auto-default otherwise, and Enter could then press this one
    // instead of OK.
    all->setAutoDefault(false);
    auto *none = new QPushButton(QStringLiteral("Select none"), this);
    none->setObjectName(QStringLiteral("btnNone"));
    none->setAutoDefault(false);
    const auto tickAll = [this](Qt::CheckState state) {
        for (int i = 0; i < clItems->count(); ++i)
            clItems->item(i)->setCheckState(state);
    };
    connect(all, &QPushButton::clicked, this, [tickAll]() { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll]() { tickAll(Qt::Unchecked); });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TopPanel);
    layout->addWidget(laName);
    layout->addWidget(clItems);
    layout->addLayout(row);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

bool TSelectListItemsDialog::Execute(QPoint pos, const QString &title, const QString &desc,
                                     const QString &name, TEntryList &sList)
{
    DlgSetPosition(this, pos);
    setWindowTitle(title);
    TopPanel->setVisible(!desc.isEmpty());
    laDesc->setText(desc);
    laName->setText(name);
    clItems->setToolTip(name);
    clItems->clear();
    // The index goes into UserRole before the row is sorted in. With the entries "Zeta", "Alpha",
    // row 0 shows "Alpha" and carries 1, so its tick later goes to sList[1].
    for (int i = 0; i < sList.count(); ++i) {
        auto *item = new QListWidgetItem(sList.at(i).text);
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState((sList.at(i).object.toInt() & 1) ? Qt::Checked : Qt::Unchecked);
        clItems->addItem(item);
    }
    clItems->setFocus();
    // sList has not been touched up to here, so Cancel needs no undo.
    if (exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < clItems->count(); ++i) {
        const QListWidgetItem *item = clItems->item(i);
        TListEntry &entry = sList[item->data(Qt::UserRole).toInt()];
        entry.object = TickedObject(entry.object.toInt(), item->checkState() == Qt::Checked);
    }
    return true;
}

// The dialog lives on the stack and is gone on return; the result stays in sList.
bool ExecuteSelectListItemsDialog(QPoint pos, const QString &title, const QString &desc,
                                  const QString &name, TEntryList &sList)
{
    TSelectListItemsDialog dialog(QApplication::activeWindow());
    return dialog.Execute(pos, title, desc, name, sList);
}
