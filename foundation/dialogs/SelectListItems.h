#pragma once

#include "foundation/dialogs/EditHistListDlg.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QWidget;

// Bit 0 of an entry's object tells whether it is ticked; the other bits are kept: 5 unticked
// -> 4, 4 ticked -> 5.
int TickedObject(int object, bool ticked);

// Tick entries in a check list.
class TSelectListItemsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectListItemsDialog(QWidget *parent = nullptr);

    // True for OK; then bit 0 of each entry's object (an int) in SList tells whether it is ticked.
    bool Execute(QPoint pos, const QString &title, const QString &desc, const QString &name,
                 TEntryList &sList);

    QWidget *TopPanel = nullptr;
    QLabel *laDesc = nullptr;
    QLabel *laName = nullptr;
    QListWidget *clItems = nullptr;
};

bool ExecuteSelectListItemsDialog(QPoint pos, const QString &title, const QString &desc,
                                  const QString &name, TEntryList &sList);
