#pragma once

#include "foundation/dialogs/EditHistListDlg.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QToolButton;

// Reorders a list.
class TMoveListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TMoveListDialog(QWidget *parent = nullptr);

    // True for OK; then SList holds the new order and AIndex the new place of the entry it named.
    bool Execute(QPoint pos, const QString &titel, const QString &desc, TEntryList &sList,
                 int &aIndex);

    QListWidget *lbList = nullptr;
    QLabel *lbDesc = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;

private:
    void move(int delta);
    TEntryList m_entries;
};
