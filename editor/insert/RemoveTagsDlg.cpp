/*
 * Shows the options for turning HTML into text as check boxes and a line length. Execute copies
 * the caller's options into the controls, runs the dialog and copies them back only after OK, so
 * one dialog object can be run again with other options. The OK button passes through
 * AcceptSpinBoxes before the dialog closes.
 */
#include "editor/insert/RemoveTagsDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/NumberEd.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TRemoveTagsDialog::TRemoveTagsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RemoveTagsDialog"));
    setWindowTitle(QStringLiteral("Options for removing HTML tags"));
    auto *v = new QVBoxLayout(this);
    auto *keep = new QGroupBox(QStringLiteral("Keep line breaks from"), this);
    auto *kl = new QVBoxLayout(keep);
    cbParagraph = new QCheckBox(QStringLiteral("Paragraphs <p>"), keep);
    cbNewline = new QCheckBox(QStringLiteral("Newline <br>"), keep);
    cbHeadLine = new QCheckBox(QStringLiteral("Headlines <h?>"), keep);
    cbListLine = new QCheckBox(QStringLiteral("Lists <li, dt, dd>"), keep);
    cbTableData = new QCheckBox(QStringLiteral("Tables <td>"), keep);
    // The order in this list is the order on the screen.
    for (QCheckBox *c : {cbParagraph, cbNewline, cbHeadLine, cbListLine, cbTableData})
        kl->addWidget(c);
    v->addWidget(keep);
    auto *fmt = new QGroupBox(QStringLiteral("Line formatting"), this);
    auto *fl = new QFormLayout(fmt);
    cbWrap = new QCheckBox(QStringLiteral("Wrap lines"), fmt);
    seLineLength = new QSpinBox(fmt);
    // QSpinBox clamps to this range: a LineLength of 300 passed to Execute shows as 250, and OK
    // returns 250.
    seLineLength->setRange(20, 250);
    seLineLength->setValue(80);
    cbExtraLine = new QCheckBox(QStringLiteral("Insert empty line after paragraph"), fmt);
    fl->addRow(cbWrap);
    fl->addRow(QStringLiteral("Line length:"), seLineLength);
    fl->addRow(cbExtraLine);
    v->addWidget(fmt);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    v->addWidget(box);
    // A spin box's text that is none of its values is refused with a message, not taken as the old value.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (AcceptSpinBoxes(this))
            accept();
    });
    GuardSpinBoxes(this);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs last, when the controls and their English texts exist.
    GnuGetText::TranslateComponent(this);
}

// Each option is handled twice, once before and once after exec. A new option needs both lines:
// without the first the box shows its old state, without the second the user's choice is lost.
bool TRemoveTagsDialog::Execute(TRemoveTagsOptions &o)
{
    cbWrap->setChecked(o.Wrap);
    cbParagraph->setChecked(o.UseParagraph);
    cbNewline->setChecked(o.UseNewline);
    cbHeadLine->setChecked(o.UseHeadLine);
    cbListLine->setChecked(o.UseListLine);
    cbTableData->setChecked(o.UseTableData);
    cbExtraLine->setChecked(o.ExtraLine);
    seLineLength->setValue(o.LineLength);
    // Cancel returns before the first assignment, so o is left whole.
    if (exec() != QDialog::Accepted)
        return false;
    o.Wrap = cbWrap->isChecked();
    o.UseParagraph = cbParagraph->isChecked();
    o.UseNewline = cbNewline->isChecked();
    o.UseHeadLine = cbHeadLine->isChecked();
    o.UseListLine = cbListLine->isChecked();
    o.UseTableData = cbTableData->isChecked();
    o.ExtraLine = cbExtraLine->isChecked();
    // The length is returned also when wrapping is off, so the number isn't lost while the option
    // is unused.
    o.LineLength = seLineLength->value();
    return true;
}
