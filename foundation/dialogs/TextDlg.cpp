/*
 * A small modal dialog that asks for one or two texts and optionally a check box state. The
 * constructor builds all the widgets once; each Execute call then chooses which of them show,
 * fills them, runs the dialog and copies the input back only when it was accepted. The two free
 * functions wrap this for a single question, creating a dialog for each call and leaving the check
 * box out.
 */
#include "foundation/dialogs/TextDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int kFrameWidth = 371;
const int kFieldLeft = 10;
// Two half-width fields fit side by side in the frame: the left one spans 10 to 176, the right one
// starts at 371 - 10 - 166 = 195.
const int kHalfWidth = 166;

} // namespace

TTextEingabe::TTextEingabe(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextEingabe"));
    Rahmen = new QFrame(this);
    Rahmen->setObjectName(QStringLiteral("Rahmen"));
    Rahmen->setFrameShape(QFrame::StyledPanel);
    Rahmen->setFixedSize(kFrameWidth, 90);
    Descriptor1 = new QLabel(Rahmen);
    Descriptor1->setObjectName(QStringLiteral("Descriptor1"));
    Descriptor1->setGeometry(kFieldLeft, 8, kFrameWidth - 20, 16);
    // Gets no geometry here because its width depends on the number of fields, which Execute
    // knows.
    TextFeld1 = new QLineEdit(Rahmen);
    TextFeld1->setObjectName(QStringLiteral("TextFeld1"));
    Descriptor2 = new QLabel(Rahmen);
    Descriptor2->setObjectName(QStringLiteral("Descriptor2"));
    Descriptor2->setGeometry(kFrameWidth - kFieldLeft - kHalfWidth, 8, kHalfWidth, 16);
    Textfeld2 = new QLineEdit(Rahmen);
    Textfeld2->setObjectName(QStringLiteral("Textfeld2"));
    Textfeld2->setGeometry(kFrameWidth - kFieldLeft - kHalfWidth, 26, kHalfWidth, 24);
    Switch = new QCheckBox(Rahmen);
    Switch->setObjectName(QStringLiteral("Switch"));
    Switch->setGeometry(kFieldLeft, 58, kFrameWidth - 20, 22);
    Descriptor1->setBuddy(TextFeld1);
    Descriptor2->setBuddy(Textfeld2);

    auto *buttons = OkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Rahmen);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it around the fixed-size frame.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Runs last, when the child widgets exist; the caller's title and labels are set later, in
    // Execute.
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// The strings and tsw are both input and output. On cancel they keep their values; in single-field
// mode bText is neither read nor written, and tsNotVis stays as it is.
bool TTextEingabe::Execute(QPoint pos, const QString &titel, const QString &desc1,
                           const QString &desc2, const QString &swDesc, QString &aText,
                           QString &bText, TSwitchMode &tsw)
{
    setWindowTitle(titel);
    Switch->setVisible(tsw != tsNotVis);
    Switch->setText(swDesc);
    Switch->setChecked(tsw == tsOn);
    // An empty second label selects the single-field layout, whatever bText holds.
    const bool dual = !desc2.isEmpty();
    Textfeld2->setVisible(dual);
    Descriptor2->setVisible(dual);
    if (dual) {
        TextFeld1->setGeometry(kFieldLeft, 26, kHalfWidth, 24);
        Descriptor1->setFixedWidth(kHalfWidth);
        TextFeld1->setText(aText);
        Textfeld2->setText(bText);
        TextFeld1->setToolTip(desc1);
        Textfeld2->setToolTip(desc2);
        Descriptor2->setText(desc2);
    } else {
        // Both branches set the width of the first field and its label, so one dialog object can
        // be executed with one field and later with two.
        TextFeld1->setGeometry(kFieldLeft, 26, Rahmen->width() - 20, 24);
        Descriptor1->setFixedWidth(Rahmen->width() - 20);
        TextFeld1->setText(aText);
        TextFeld1->setToolTip(QString());
    }
    Descriptor1->setText(desc1);
    DlgSetPosition(this, pos);
    TextFeld1->setFocus();
    TextFeld1->selectAll();
    if (exec() != QDialog::Accepted)
        return false;
    aText = TextFeld1->text();
    if (dual)
        bText = Textfeld2->text();
    if (tsw != tsNotVis)
        tsw = Switch->isChecked() ? tsOn : tsOff;
    return true;
}

bool ExecuteTextEingabe(QPoint pos, const QString &titel, const QString &desc1, QString &aText)
{
    TTextEingabe dialog(QApplication::activeWindow());
    QString unused;
    // Hides the check box, and Execute leaves this value unchanged, so there is no state to hand
    // back.
    TSwitchMode sw = tsNotVis;
    return dialog.Execute(pos, titel, desc1, QString(), QString(), aText, unused, sw);
}

// With an empty desc2 this acts like the single-field form and bText keeps its value.
bool ExecuteTextEingabe(QPoint pos, const QString &titel, const QString &desc1,
                        const QString &desc2, QString &aText, QString &bText)
{
    TTextEingabe dialog(QApplication::activeWindow());
    TSwitchMode sw = tsNotVis;
    return dialog.Execute(pos, titel, desc1, desc2, QString(), aText, bText, sw);
}
