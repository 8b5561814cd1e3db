/*
 * Shows a popup list of text lines and reports the number stored with the chosen one. Callers fill
 * the list, set OnSelect and call ShowList, which sizes the popup to its lines and returns at
 * once; the answer arrives later through OnSelect, so the object has to outlive the call. Because
 * the list sorts itself by default, a line's row says little about where the caller had it, and
 * each number travels with its item as user data. The line height is shared by the drawing and the
 * size calculation.
 */
#include "foundation/dialogs/ListSelectDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const int kLineHeight = 17;

// Light-blue selection, black text at 18 % of the line height from the edges.
class TPickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fixes each row at the height that ListSelectSize counts with; otherwise the popup would not
    // fit its lines. The width still comes from the base class.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight};
    }

    // Draws the whole row without the base class, so just the item's text shows; an icon or check
    // mark would not. The unselected background comes from the palette, which is how SetBakColor
    // takes effect.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? QColor(0xA6, 0xCA, 0xF0)
                                                : option.palette.color(QPalette::Base));
        painter->setPen(Qt::black);
        // Integer arithmetic: 17 * 18 / 100 gives 3 pixels.
        const int inset = kLineHeight * 18 / 100;
        painter->drawText(option.rect.adjusted(inset, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
            // reduced to stay inside the row.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

// Short lines get the minimum width, others 22 pixels of room: for a minimum of 60, a line of 40
// gives 60 and a line of 80 gives 102. A maxHeight of 0 means no limit; with 100, ten lines get
// 100 instead of 176.
QSize ListSelectSize(int widestLine, int minWidth, int lineCount, int maxHeight)
{
    const int width = widestLine + 11 < minWidth ? minWidth : widestLine + 22;
    int height = kLineHeight * lineCount + 6;
    if (maxHeight != 0 && maxHeight < kLineHeight * lineCount)
        height = maxHeight;
    return {width, height};
}

TListSelectDialog::TListSelectDialog(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ListSelectDialog"));
    lbSelect = new QListWidget(this);
    lbSelect->setObjectName(QStringLiteral("lbSelect"));
    lbSelect->setItemDelegate(new TPickDelegate(lbSelect));
    lbSelect->setUniformItemSizes(true);
    lbSelect->setSortingEnabled(true);
    lbSelect->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbSelect);
    connect(lbSelect, &QListWidget::itemClicked, this, &TListSelectDialog::chosen);
    connect(lbSelect, &QListWidget::itemActivated, this, &TListSelectDialog::chosen);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

void TListSelectDialog::Clear()
{
    lbSelect->clear();
}

void TListSelectDialog::Add(const QString &item)
{
    // The count before adding numbers the lines in order of arrival, whatever the sorting does:
    // after adding "b" and "a", the list shows "a" first, but choosing it reports 1.
    AddItem(item, lbSelect->count());
}

void TListSelectDialog::AddItem(const QString &item, int index)
{
    auto *entry = new QListWidgetItem(item);
    entry->setData(Qt::UserRole, index);
    lbSelect->addItem(entry);
}

void TListSelectDialog::AddList(const QStringList &items, const QString &prefix)
{
    for (const QString &item : items)
        lbSelect->addItem(prefix + item);
}

void TListSelectDialog::Assign(const TEntryList &items, int index)
{
    lbSelect->clear();
    for (const TListEntry &e : items) {
        auto *entry = new QListWidgetItem(e.text);
        entry->setData(Qt::UserRole, e.object);
        lbSelect->addItem(entry);
    }
    if (index >= 0 && index < lbSelect->count())
        lbSelect->setCurrentRow(index);
}

// Gives an empty string for a row that doesn't exist.
QString TListSelectDialog::GetItem(int index) const
{
    const QListWidgetItem *item = lbSelect->item(index);
    return item ? item->text() : QString();
}

int TListSelectDialog::Count() const
{
    return lbSelect->count();
}

bool TListSelectDialog::Sorted() const
{
    return lbSelect->isSortingEnabled();
}

// Switch sorting off before filling the list if the caller's order is to show, since lines are
// placed as they are added.
void TListSelectDialog::SetSorted(bool sorted)
{
    lbSelect->setSortingEnabled(sorted);
}

void TListSelectDialog::SetBakColor(const QColor &color)
{
    QPalette p = lbSelect->palette();
    p.setColor(QPalette::Base, color);
    lbSelect->setPalette(p);
}

// An empty list shows nothing, and OnSelect is then not called. Width is the minimum width, and
// height the upper limit, with 0 for none.
void TListSelectDialog::ShowList(QPoint pos, int height)
{
    if (lbSelect->count() == 0)
        return;
    int widest = 0;
    for (int i = 0; i < lbSelect->count(); ++i)
        widest = qMax(widest, lbSelect->fontMetrics().horizontalAdvance(lbSelect->item(i)->text()));
    resize(ListSelectSize(widest, Width, lbSelect->count(), height));
    move(pos);
    show();
    lbSelect->setFocus();
}

void TListSelectDialog::chosen()
{
    QListWidgetItem *item = lbSelect->currentItem();
    // OnSelect may be unset, and calling an empty std::function would throw. The popup closes
    // either way.
    if (OnSelect && item)
        OnSelect(item->data(Qt::UserRole).toInt());
    close();
}
