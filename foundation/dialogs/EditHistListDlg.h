#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// An entry of a list that carries an object (a value or a pointer the caller owns).
struct TListEntry {
    QString text;
    QVariant object;
    bool operator==(const TListEntry &other) const = default;
};
using TEntryList = QList<TListEntry>;

// Moves the selected rows one place (delta -1 up, +1 down); a row stays when it is at the end
// or next to a selected row that stayed. Returns the new selected rows, ascending.
// rows 0..4, selected {0, 2, 3}, up -> {0, 1, 2}.
QList<int> MoveSelectedRows(TEntryList &entries, const QList<int> &selected, int delta);

// Change, remove and reorder the entries of a list with objects.
class TEditHistListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TEditHistListDialog(QWidget *parent = nullptr);

    // True for OK; then HList holds the edited entries and *removed the entries taken out
    // (their objects are the caller's to free). Cancel changes nothing.
    bool Execute(QPoint pos, const QString &titel, const QString &desc, TEntryList &hList,
                 bool aDelete, bool aEdit, int &aIndex, TEntryList *removed = nullptr);

    QListWidget *lbList = nullptr;
    QLabel *lbDesc = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnEdit = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;

private:
    void showEntries(const QList<int> &selected, int current);
    QList<int> selectedRows() const;
    void removeSelected();
    void editCurrent();
    void move(int delta);

    TEntryList m_entries;
    TEntryList m_delList;
};

bool ExecuteEditHistListDialog(QPoint pos, const QString &titel, const QString &desc,
                               TEntryList &hList, bool aDelete, bool aEdit, int &aIndex,
                               TEntryList *removed = nullptr);
