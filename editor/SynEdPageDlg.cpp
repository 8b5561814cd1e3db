/*
 * Edits page settings in a modal dialog and refuses margins that leave nothing to print on.
 * Execute keeps the caller's settings as a base, showValues copies them into the controls, and
 * values lays the controls' state over that base again. On OK, done checks the input while the
 * dialog is still open, using PrintSettingsOf to turn the settings into the form the margin check
 * takes. The caller's settings are written after the dialog has been accepted, so cancelling
 * leaves them as they were.
 */
#include "editor/SynEdPageDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/NumberEd.h"
#include "platform/SynEditPrint.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

// Copies field by field, so a new setting that should affect printing or the margin check needs
// its own line here.
TSynPrintSettings PrintSettingsOf(const TPrinterSettings &p)
{
    TSynPrintSettings s;
    s.LeftMargin = p.LeftMargin;
    s.RightMargin = p.RightMargin;
    s.TopMargin = p.TopMargin;
    s.BottomMargin = p.BottomMargin;
    s.Gutter = p.Gutter;
    // A HeadLine of 0 or below means no header, so -3 becomes a distance of 0.
    s.HeaderDistance = qMax(0, p.HeadLine);
    s.Mirror = p.Mirror;
    // Orientation 1 is landscape; any other value counts as portrait.
    s.Landscape = p.Orientation == 1;
    s.LineNumbers = p.LineNumbers;
    s.Wrap = p.Wrap;
    s.Highlight = p.Highlight;
    s.Colors = p.Color;
    return s;
}

namespace {
QSpinBox *millimetres(QWidget *parent, const char *name)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Whole millimetres from 0 to 100. QSpinBox clamps what setValue gives it, so a stored 120
    // would show as 100.
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}
} // namespace

TPageFormatDialog::TPageFormatDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageFormatDialog"));
    auto *margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto *form = new QFormLayout(margins);
    edLeft = millimetres(this, "edLeft");
    edTop = millimetres(this, "edTop");
    edRight = millimetres(this, "edRight");
    edBottom = millimetres(this, "edBottom");
    edGutter = millimetres(this, "edGutter");
    form->addRow(QStringLiteral("Left:"), edLeft);
    form->addRow(QStringLiteral("Top:"), edTop);
    form->addRow(QStringLiteral("Right:"), edRight);
    form->addRow(QStringLiteral("Bottom:"), edBottom);
    form->addRow(QStringLiteral("Gutter:"), edGutter);
    cbDuplex = new QCheckBox(QStringLiteral("Duplex print"), this);
    cbDuplex->setObjectName(QStringLiteral("cbDuplex"));
    form->addRow(cbDuplex);

    auto *orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto *ov = new QVBoxLayout(orientation);
    // Radio buttons with the same parent exclude one another. Adding both to this layout makes the
    // group box their parent, so checking one clears the other.
    rbPortrait = new QRadioButton(QStringLiteral("Portrait"), this);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(QStringLiteral("Landscape"), this);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    ov->addWidget(rbPortrait);
    ov->addWidget(rbLandscape);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *opt = new QVBoxLayout(options);
    cbHeader = new QCheckBox(QStringLiteral("Print header"), this);
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    // The distance has its own panel so that its label and box can be hidden together when no
    // header is printed.
    auto *hh = new QHBoxLayout(pnlHeader);
    hh->setContentsMargins(20, 0, 0, 0);
    edHeader = millimetres(this, "edHeader");
    auto *distance = new QLabel(QStringLiteral("Distance to text:"), this);
    distance->setBuddy(edHeader);
    hh->addWidget(distance);
    hh->addWidget(edHeader);
    hh->addStretch();
    cbLineNumbers = new QCheckBox(QStringLiteral("Print line numbers"), this);
    cbLineNumbers->setObjectName(QStringLiteral("cbLineNumbers"));
    cbWrap = new QCheckBox(QStringLiteral("Line break on long lines"), this);
    cbWrap->setObjectName(QStringLiteral("cbWrap"));
    cbHighlight = new QCheckBox(QStringLiteral("Syntax highlighting"), this);
    cbHighlight->setObjectName(QStringLiteral("cbHighlight"));
    cbColor = new QCheckBox(QStringLiteral("Color print"), this);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    // The list type is spelled out because the elements are a mix of QCheckBox and QWidget
    // pointers, from which no common type would be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{cbHeader, pnlHeader, cbLineNumbers, cbWrap, cbHighlight, cbColor})
        opt->addWidget(w);
    connect(cbHeader, &QCheckBox::toggled, pnlHeader, &QWidget::setVisible);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    // accept calls the virtual done, so OK passes the checks there before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    GuardSpinBoxes(this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(orientation);
    right->addWidget(options);
    auto *top = new QHBoxLayout;
    top->addWidget(margins);
    top->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    GnuGetText::TranslateComponent(this);
}

void TPageFormatDialog::showValues(const TPrinterSettings &p)
{
    // The box takes whole numbers, while the stored margin can have a fraction. 12.4 shows as 12
    // and 12.5 as 13, and after OK the whole number is what values returns.
    edLeft->setValue(int(std::lround(p.LeftMargin)));
    edTop->setValue(int(std::lround(p.TopMargin)));
    edRight->setValue(int(std::lround(p.RightMargin)));
    edBottom->setValue(int(std::lround(p.BottomMargin)));
    edGutter->setValue(p.Gutter);
    cbDuplex->setChecked(p.Mirror);
    (p.Orientation == 1 ? rbLandscape : rbPortrait)->setChecked(true);
    // HeadLine serves as both switch and distance: 12 ticks the box and shows 12 mm, while 0
    // leaves it unticked and hides the panel.
    cbHeader->setChecked(p.HeadLine > 0);
    // Needed besides the toggled connection, because that signal comes just when the state
    // changes. A box that was unticked and stays so would otherwise leave the panel visible.
    pnlHeader->setVisible(p.HeadLine > 0);
    edHeader->setValue(qMax(0, p.HeadLine));
    cbLineNumbers->setChecked(p.LineNumbers);
    cbWrap->setChecked(p.Wrap);
    cbHighlight->setChecked(p.Highlight);
    cbColor->setChecked(p.Color);
}

// Starts from a copy of base, so settings that have no control in this dialog pass through
// unchanged.
TPrinterSettings TPageFormatDialog::values(const TPrinterSettings &base) const
{
    TPrinterSettings p = base;
    p.LeftMargin = edLeft->value();
    p.TopMargin = edTop->value();
    p.RightMargin = edRight->value();
    p.BottomMargin = edBottom->value();
    p.Gutter = edGutter->value();
    p.Mirror = cbDuplex->isChecked();
    p.Orientation = rbLandscape->isChecked() ? 1 : 0;
    // The box keeps its number while its panel is hidden, so the tick decides whether it counts.
    // Unticked with 12 in the box gives 0.
    p.HeadLine = cbHeader->isChecked() ? edHeader->value() : 0;
    p.LineNumbers = cbLineNumbers->isChecked();
    p.Wrap = cbWrap->isChecked();
    p.Highlight = cbHighlight->isChecked();
    p.Color = cbColor->isChecked();
    return p;
}

// OK and Cancel both arrive here. Returning without calling QDialog::done keeps the dialog open
// with the user's input, and a result other than Accepted skips the checks.
void TPageFormatDialog::done(int result)
{
    // A margin's text that is none of its values is refused with a message.
    if (result == QDialog::Accepted && !AcceptSpinBoxes(this))
        return;
    if (result == QDialog::Accepted) {
        // Read after the spin boxes have been accepted, so the margin check works on the same
        // values that Execute will return.
        const TPrinterSettings p = values(m_base);
        // The paper size is kept for portrait and swapped for landscape: 210 x 297 becomes 297 x
        // 210. The margins must be tested against the sheet as it will be printed.
        const QSizeF paper = p.Orientation == 1 ? m_paperMm.transposed() : m_paperMm;
        // No print job may run with nothing to print on: refuse such margins here.
        if (!SynEditPrint::MarginsFit(PrintSettingsOf(p), paper)) {
            ErrorDialog(windowTitle(), _("The margins leave no room for the text!"));
            // Puts the user back at the first margin to correct it.
            edLeft->setFocus();
            return;
        }
    }
    // Hides the dialog and ends exec with this result.
    QDialog::done(result);
}

bool TPageFormatDialog::Execute(const QString &title, bool listing, TPrinterSettings &settings)
{
    Q_UNUSED(listing); // the options page is always shown
    setWindowTitle(title);
    // Must be set before exec, since done builds the settings to check from m_base.
    m_base = settings;
    showValues(settings);
    DlgSetPosition(this, ScreenCenterPos);
    if (exec() != QDialog::Accepted)
        return false;
    // Reached after done has let the input through, so these margins have passed the check.
    settings = values(m_base);
    return true;
}
