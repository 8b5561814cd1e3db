/*
 * Helpers shared by the dialogs: one settles a form's size and then has it placed, the other
 * builds a wired button row.
 */
#include "foundation/dialogs/DlgPlacement.h"

#include "foundation/WinUtils.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

void DlgSetPosition(QWidget *form, QPoint pos, bool above)
{
    if (!form)
        return;
    // The style can change fonts and margins, so it has to be applied before the layout is
    // measured.
    form->ensurePolished();
    if (QLayout *layout = form->layout()) {
        layout->activate();
        // WA_Resized marks a size that was set explicitly, and adjustSize would overwrite it.
        if (!form->testAttribute(Qt::WA_Resized))
            form->adjustSize();
    }
    SetFormPosition(form, pos, above);
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    // The dialog owns the row; the caller still has to add it to a layout.
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
