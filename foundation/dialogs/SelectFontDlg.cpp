/*
 * Lets the user pick a font family, size, bold, italic and optionally a colour, with a sample line
 * that follows most choices. Execute loads the caller's settings into the widgets, runs the dialog
 * and writes them back on OK. Changes to family, style or colour lead to updatePreview, which
 * rebuilds the sample from the widgets and m_fontColor. The additional colours travel separately
 * in m_colList, which chooseColor hands to the colour dialog and Execute returns even after
 * Cancel.
 */
#include "foundation/dialogs/SelectFontDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/NumberEd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

bool FontPassesFilter(const QString &name, bool scalable, bool bitmap, bool latin, bool fixedPitch,
                      int pitchAndFamily)
{
    if (!scalable || bitmap || !latin || name.startsWith(QLatin1Char('@')))
        return false;
    // The pitch becomes one bit to test against the mask: a mask of 1 lists fixed fonts, 2
    // variable ones, 3 both and 0 none.
    const int pitch = fixedPitch ? 1 : 2;
    return (pitch & pitchAndFamily) != 0;
}

QStringList FilteredFontFamilies(int pitchAndFamily)
{
    QStringList names;
    for (const QString &family : QFontDatabase::families()) {
        const bool latin = QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin);
        // The database is asked about the family as a whole, without a style, and a name already
        // collected is skipped.
        if (FontPassesFilter(family, QFontDatabase::isSmoothlyScalable(family),
                             QFontDatabase::isBitmapScalable(family), latin,
                             QFontDatabase::isFixedPitch(family), pitchAndFamily)
            && !names.contains(family))
            names << family;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

TSelectFontDialog::TSelectFontDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectFontDialog"));
    setWindowTitle(QStringLiteral("Select font"));
    lbFonts = new QListWidget(this);
    lbFonts->setObjectName(QStringLiteral("lbFonts"));
    lbFonts->setSortingEnabled(true);
    cbBold = new QCheckBox(QStringLiteral("Bold"), this);
    cbBold->setObjectName(QStringLiteral("cbBold"));
    cbItalic = new QCheckBox(QStringLiteral("Italic"), this);
    cbItalic->setObjectName(QStringLiteral("cbItalic"));
    edSize = new QSpinBox(this);
    edSize->setObjectName(QStringLiteral("edSize"));
    // setValue clamps to this range, so a stored size of 2 is shown as 4 and comes back as 4 after
    // OK.
    edSize->setRange(4, 999);
    edSize->setValue(10);
    edPreview = new QLineEdit(this);
    edPreview->setObjectName(QStringLiteral("edPreview"));
    edPreview->setReadOnly(true);
    bbColor = new QPushButton(QStringLiteral("Color"), this);
    bbColor->setObjectName(QStringLiteral("bbColor"));
    bbColor->setToolTip(QStringLiteral("Select color"));
    bbColor->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    // A spin box's text that is none of its values is refused with a message, not taken as the old value.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (AcceptSpinBoxes(this))
            accept();
    });
    // Works together with AcceptSpinBoxes above: when that returns false the dialog stays open.
    GuardSpinBoxes(this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signals also fire while Execute fills the widgets, so updatePreview has to cope with a
    // list that has no current item.
    connect(lbFonts, &QListWidget::currentRowChanged, this, &TSelectFontDialog::updatePreview);
    connect(cbBold, &QCheckBox::toggled, this, &TSelectFontDialog::updatePreview);
    connect(cbItalic, &QCheckBox::toggled, this, &TSelectFontDialog::updatePreview);
    connect(bbColor, &QPushButton::clicked, this, &TSelectFontDialog::chooseColor);

    auto *side = new QFormLayout;
    side->addRow(cbBold);
    side->addRow(cbItalic);
    side->addRow(QStringLiteral("Size:"), edSize);
    side->addRow(bbColor);
    auto *grid = new QGridLayout(this);
    grid->addWidget(lbFonts, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addWidget(edPreview, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);
    // Holds until Execute puts in the caller's text or the translated sample.
    m_previewText = QStringLiteral("The quick brown fox jumps ..");
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

bool TSelectFontDialog::Execute(QPoint pos, int pitchAndFamily, bool selCol,
                                const QString &previewText, TColorList &aList,
                                TFontSettings &aFont)
{
    DlgSetPosition(this, pos);
    m_previewText = previewText.isEmpty()
                        ? GnuGetText::dgettext(QStringLiteral("dialogs"), "The quick brown fox jumps ..")
                        : previewText;
    lbFonts->clear();
    lbFonts->addItems(FilteredFontFamilies(pitchAndFamily));
    // The colour dialog works on this copy, which goes back to the caller at the end.
    m_colList = aList;
    bbColor->setVisible(selCol);
    // MatchFixedString compares whole names without regard to case, so a stored "courier new"
    // still finds "Courier New".
    QList<QListWidgetItem *> found = lbFonts->findItems(aFont.FontName, Qt::MatchFixedString);
    if (found.isEmpty())
        found = lbFonts->findItems(QStringLiteral("Courier New"), Qt::MatchFixedString);
    // value(0) gives a null pointer when neither name is listed, where at(0) would fail on the
    // empty list.
    lbFonts->setCurrentItem(found.value(0));
    edSize->setValue(aFont.FontSize);
    m_fontColor = aFont.FontColor;
    cbBold->setChecked(aFont.FontStyle & fsBold);
    cbItalic->setChecked(aFont.FontStyle & fsItalic);
    // Needed although the signals above may have drawn the sample already: the row was set before
    // m_fontColor, and setting a check box to the state it has emits nothing.
    updatePreview();
    const bool ok = exec() == QDialog::Accepted;
    // Must come before the test of ok, because colours defined in the picker are kept on Cancel as
    // well.
    aList = m_colList;
    if (!ok)
        return false;
    // Without a listed font the name stays as it was.
    if (lbFonts->currentItem())
        aFont.FontName = lbFonts->currentItem()->text();
    aFont.FontSize = edSize->value();
    aFont.FontColor = m_fontColor;
    // Only the bold and italic bits are replaced. A font that came in underlined and bold leaves
    // underlined and italic if the user swaps the two boxes.
    aFont.FontStyle = (aFont.FontStyle & ~(fsBold | fsItalic)) | (cbBold->isChecked() ? fsBold : 0)
                      | (cbItalic->isChecked() ? fsItalic : 0);
    return true;
}

void TSelectFontDialog::updatePreview()
{
    // Starts from the sample's own font, so its size stays and only family, bold and italic
    // change; edSize has no part in the sample.
    QFont f = edPreview->font();
    if (lbFonts->currentItem())
        f.setFamily(lbFonts->currentItem()->text());
    f.setBold(cbBold->isChecked());
    f.setItalic(cbItalic->isChecked());
    edPreview->setFont(f);
    QPalette p = edPreview->palette();
    p.setColor(QPalette::Text, StyledColor(m_fontColor));
    edPreview->setPalette(p);
    edPreview->setText(m_previewText);
}

void TSelectFontDialog::chooseColor()
{
    TSelectColorDialog picker(this);
    // The picker gets a local copy, and m_fontColor and the sample change only after its OK.
    // m_colList is passed directly, so new additional colours are there the next time the picker
    // opens.
    TColor color = m_fontColor;
    if (picker.Execute(TopRightPos(bbColor),
                       GnuGetText::dgettext(QStringLiteral("dialogs"), "Select font color"),
                       m_colList, color)) {
        m_fontColor = color;
        updatePreview();
    }
}

bool ExecuteSelectFontDialog(QPoint pos, int pitchAndFamily, TColorList &aList,
                             TFontSettings &aFont, const QString &previewText)
{
    TSelectFontDialog dialog(QApplication::activeWindow());
    // The colour button is always shown on this path; a caller that wants it hidden has to use the
    // class and pass selCol as false.
    return dialog.Execute(pos, pitchAndFamily, true, previewText, aList, aFont);
}
