/*
 * Lets the user pick one name from a list, or leave with another choice, and reports both as a
 * modal result plus an index. Execute fills the list and stores with each item its position in the
 * caller's list, so the order on screen can change without losing the link back. The buttons and a
 * double click go through Finish, whose code comes back from exec in Execute. Sort rearranges the
 * same item objects in place, both before the dialog opens and when a sort button is pressed.
 */
#include "editor/SelectProjectDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data under this role holds the name's index in the list given to Execute. It is both the
// key for the unsorted order and the value handed back in aIndex.
constexpr int PositionRole = Qt::UserRole;

} // namespace

TSelectProjectDialog::TSelectProjectDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectProjectDialog"));
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Current projects:"), this);
    v->addWidget(label);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvProjects"));
    m_list->setColumnCount(1);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(m_list);
    v->addWidget(m_list, 1);

    auto *sortRow = new QHBoxLayout;
    auto *btnAlpha = new QPushButton(QStringLiteral("Alphabetical"), this);
    btnAlpha->setObjectName(QStringLiteral("btnAlpha"));
    auto *btnUnsorted = new QPushButton(QStringLiteral("Unsorted"), this);
    btnUnsorted->setObjectName(QStringLiteral("btnUnsorted"));
    sortRow->addWidget(btnAlpha);
    sortRow->addWidget(btnUnsorted);
    sortRow->addStretch(1);
    v->addLayout(sortRow);

    auto *row = new QHBoxLayout;
    m_btnOpen = new QPushButton(QStringLiteral("Open"), this);
    m_btnOpen->setObjectName(QStringLiteral("btnOpen"));
    m_btnOpen->setDefault(true);
    auto *btnOther = new QPushButton(QStringLiteral("Other"), this);
    btnOther->setObjectName(QStringLiteral("btnOther"));
    btnOther->setToolTip(QStringLiteral("Open other project"));
    auto *btnNew = new QPushButton(QStringLiteral("New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setToolTip(QStringLiteral("Create new project"));
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(m_btnOpen);
    row->addWidget(btnOther);
    row->addWidget(btnNew);
    row->addStretch(1);
    row->addWidget(btnCancel);
    v->addLayout(row);

    connect(m_btnOpen, &QPushButton::clicked, this, [this] { Finish(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Finish(mrCancel); });
    connect(btnOther, &QPushButton::clicked, this, [this] { Finish(mrRetry); });
    connect(btnNew, &QPushButton::clicked, this, [this] { Finish(mrYes); });
    connect(btnAlpha, &QPushButton::clicked, this, [this] { SetAlpha(true); });
    connect(btnUnsorted, &QPushButton::clicked, this, [this] { SetAlpha(false); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { Finish(mrOk); });

    // Runs once the captions exist. Project names are added later, in Execute, so they are not in
    // the list at this point.
    GnuGetText::TranslateComponent(this);
}

void TSelectProjectDialog::Finish(TModalResult result)
{
    // exec returns this number unchanged, so codes beyond QDialog's own Accepted and Rejected
    // reach Execute too.
    done(int(result));
}

void TSelectProjectDialog::SetAlpha(bool alpha)
{
    m_alpha = alpha;
    Sort();
}

void TSelectProjectDialog::Sort()
{
    // Remembered first, because taking the items out of the tree changes the current item.
    QTreeWidgetItem *current = m_list->currentItem();
    QList<QTreeWidgetItem *> items;
    // takeTopLevelItem removes an item without deleting it, so the items belong to this function
    // until they are added again below.
    while (m_list->topLevelItemCount() > 0)
        items << m_list->takeTopLevelItem(0);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Given "beta" and "alpha" with positions 0 and 1, the alphabetical order shows "alpha" first,
    // yet it still carries 1. Names that compare equal keep their relative order, since the sort
    // is stable.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        if (m_alpha)
            return collator.compare(a->text(0), b->text(0)) < 0;
        return a->data(0, PositionRole).toInt() < b->data(0, PositionRole).toInt();
    });
    m_list->addTopLevelItems(items);
    // Null when the list is empty or nothing was current.
    if (current) {
        m_list->setCurrentItem(current);
        m_list->scrollToItem(current);
    }
}

TModalResult TSelectProjectDialog::Execute(const QString &title, const QStringList &projects, int &aIndex)
{
    setWindowTitle(title);
    // Deletes the items of an earlier run, so the dialog can be executed again.
    m_list->clear();
    QTreeWidgetItem *selected = nullptr;
    for (int i = 0; i < projects.size(); ++i) {
        auto *item = new QTreeWidgetItem(QStringList{projects.at(i)});
        item->setData(0, PositionRole, i);
        m_list->addTopLevelItem(item);
        // An aIndex outside the list, such as -1, matches no item and leaves nothing preselected.
        if (i == aIndex)
            selected = item;
    }
    if (selected)
        m_list->setCurrentItem(selected);
    // Comes after the current item is set, so that Sort can restore it and scroll to it.
    Sort();
    m_btnOpen->setFocus();
    const int result = exec();
    if (result == mrOk) {
        // The current item can be deselected, so both conditions must hold before aIndex is
        // changed.
        if (QTreeWidgetItem *item = m_list->currentItem(); item && item->isSelected())
            aIndex = item->data(0, PositionRole).toInt();
    }
    // Escape and the window's close button end a QDialog with 0, which is reported as mrCancel.
    return TModalResult(result == 0 ? mrCancel : result);
}
