#pragma once

#include "foundation/dialogs/EditHistListDlg.h"

#include <QSize>
#include <QWidget>

#include <functional>

class QListWidget;

// Client size of the pick list: lines 40 and 100 wide, minimum width 50, two lines -> 122 x 40.
QSize ListSelectSize(int widestLine, int minWidth, int lineCount, int maxHeight);

// A borderless pick list that pops up at a point, closes when it loses the focus and reports
// the chosen line's object.
class TListSelectDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TListSelectDialog(QWidget *parent = nullptr);

    void Clear();
    void Add(const QString &item);
    void AddItem(const QString &item, int index);
    void AddList(const QStringList &items, const QString &prefix);
    void Assign(const TEntryList &items, int index);
    QString GetItem(int index) const;
    int Count() const;
    void ShowList(QPoint pos, int height);

    int Width = 0;
    bool Sorted() const;
    void SetSorted(bool sorted);
    void SetBakColor(const QColor &color);
    std::function<void(int index)> OnSelect;

    QListWidget *lbSelect = nullptr;

private:
    void chosen();
};
