#include "foundation/dialogs/DlgPlacement.h"

#include "foundation/WinUtils.h"

#include <QLayout>
#include <QWidget>

void DlgSetPosition(QWidget *form, QPoint pos, bool above)
{
    if (!form)
        return;
    form->ensurePolished();
    if (QLayout *layout = form->layout()) {
        layout->activate();
        if (!form->testAttribute(Qt::WA_Resized))
            form->adjustSize();
    }
    SetFormPosition(form, pos, above);
}

QPoint DlgBottomLeft(const QWidget *control, QPoint offset)
{
    return BottomLeftPos(control, offset);
}
