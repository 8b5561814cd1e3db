#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;

// The projects in their new order: move up/down and remove, no editing.
class TProjectOrderDialog : public QDialog
{
public:
    explicit TProjectOrderDialog(QWidget *parent);

    // Items carry their old position; the active one cannot be removed.
    void Fill(const QStringList &names, int selected, int active);
    // The old positions of the entries left, in their new order.
    QList<int> Order() const;
    QListWidget *List() const { return m_list; }

private:
    void Move(int delta);
    void Remove();

    QListWidget *m_list = nullptr;
    int m_active = -1;
};
