#pragma once

#include "platform/DialogTypes.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidget;

// The choice of project at start: open one of the known projects, another project file,
// a new project, or end.
class TSelectProjectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectProjectDialog(QWidget *parent = nullptr);

    // Results: 1 Open, 2 Cancel, 4 Other, 6 New. With 1, aIndex becomes the position of the
    // selected name (unchanged when none is selected).
    TModalResult Execute(const QString &title, const QStringList &projects, int &aIndex);

    bool Alpha() const { return m_alpha; }
    void SetAlpha(bool alpha);
    QTreeWidget *List() const { return m_list; }

private:
    void Sort();
    void Finish(TModalResult result);

    QTreeWidget *m_list = nullptr;
    QPushButton *m_btnOpen = nullptr;
    bool m_alpha = true;
};
