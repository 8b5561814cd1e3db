/*
 * Lets the user reorder and drop projects by moving the rows of a list. Fill() stamps each row
 * with its index in the incoming names, and the stamp travels with the row through Move() and
 * Remove(). Order() reads the stamps back from top to bottom, whether the dialog was accepted or
 * rejected, so the caller decides by the dialog's result.
 */
#include "editor/ProjectOrderDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TProjectOrderDialog::TProjectOrderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectOrderDialog"));
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Projects"), this);
    v->addWidget(label);
    auto *h = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbxProjects"));
    label->setBuddy(m_list);
    h->addWidget(m_list, 1);
    auto *col = new QVBoxLayout;
    auto *up = new QPushButton(QStringLiteral("Up"), this);
    up->setObjectName(QStringLiteral("btnUp"));
    up->setToolTip(QStringLiteral("Move entry up"));
    auto *down = new QPushButton(QStringLiteral("Down"), this);
    down->setObjectName(QStringLiteral("btnDown"));
    down->setToolTip(QStringLiteral("Move entry down"));
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    remove->setToolTip(QStringLiteral("Remove item"));
    col->addWidget(up);
    col->addWidget(down);
    col->addWidget(remove);
    col->addStretch(1);
    h->addLayout(col);
    v->addLayout(h);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { Move(1); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    GnuGetText::TranslateComponent(this);
}

void TProjectOrderDialog::Fill(const QStringList &names, int selected, int active)
{
    m_active = active;
    m_list->clear();
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(names.at(i), m_list);
        item->setData(Qt::UserRole, i);
    }
    // An index outside the list, such as -1, is skipped instead of being passed to the list
    // widget.
    if (selected >= 0 && selected < m_list->count())
        m_list->setCurrentRow(selected);
}

// Rows stamped 0, 1, 2 with the last moved up and the first removed give 2, 1.
QList<int> TProjectOrderDialog::Order() const
{
    QList<int> out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

void TProjectOrderDialog::Move(int delta)
{
    const int row = m_list->currentRow();
    const int to = row + delta;
    // Without a current row, row is -1. With three rows, row 2 and delta 1 give 3, which is past
    // the end.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // takeItem() hands the item over undeleted, so the same item goes back in with its stamp.
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(to, item);
    m_list->setCurrentRow(to);
}

void TProjectOrderDialog::Remove()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // Compares the stamp, not the row, because rows shift while m_active stays an old position.
    if (m_list->item(row)->data(Qt::UserRole).toInt() == m_active) {
        // Releasing the project in use would leave the window without one.
        ErrorDialogAt(QCursor::pos(), _("The active project cannot be removed from the list."));
        return;
    }
    // The list no longer owns a taken item; the temporary pointer deletes it at once.
    std::unique_ptr<QListWidgetItem>(m_list->takeItem(row));
    // The following row slides into the gap; after removing row 2 of three, row 1 is chosen.
    if (m_list->count() > 0)
        m_list->setCurrentRow(qMin(row, m_list->count() - 1));
}
