/*
 * Lets the user pick a colour from sixteen basic and sixteen custom panels, from Qt's colour
 * dialog, or choose no colour at all. Execute works on copies of the caller's list and colour,
 * which clicks and the Qt dialog change, and writes them back on OK. The custom colours also exist
 * as an application-wide list that is converted from and to comma-separated text.
 */
#include "foundation/dialogs/SelectColorDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/StringUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

// Sixteen entries, one for each custom panel, in the text form that SetCustomColors reads.
const char *const DefaultCustomColors =
    "$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,$003080,$0050B0,$006000,"
    "$208000,$804000,$705000,$780000,$580058";

// Filled from the defaults on first use. Callers get a reference to the one shared list, so their
// changes are seen everywhere.
TColorList &CustomColorList()
{
    static TColorList list = [] {
        TColorList l{};
        SetCustomColors(l, QString::fromLatin1(DefaultCustomColors));
        return l;
    }();
    return list;
}

void SetCustomColors(TColorList &list, const QString &s)
{
    // Entries missing from a short text stay 0. One that cannot be read also becomes 0 but keeps
    // its place, and anything after the sixteenth is ignored.
    list.fill(0);
    const QStringList items = s.split(QLatin1Char(','));
    for (int i = 0; i < items.count() && i < 16; ++i) {
        qint64 value = 0;
        list[i] = TryStrToInt64(items.at(i).trimmed(), value) ? TColor(value) : 0;
    }
}

void SetCustomColors(const QString &s)
{
    SetCustomColors(CustomColorList(), s);
}

QString GetCustomColors(const TColorList &list)
{
    QStringList items;
    for (const TColor c : list)
        items << QStringLiteral("$%1").arg(QString::number(c, 16).toUpper(), 3, QLatin1Char('0'));
    return items.join(QLatin1Char(','));
}

QString GetCustomColors()
{
    return GetCustomColors(CustomColorList());
}

// Expects 0 to 31: two blocks of sixteen, each in two rows of eight. Index 29 is number 13 of the
// second block, so column 5 and row 1, at x 185 and y 135.
QRect ColorPanelRect(int index)
{
    const int i = index % 16;
    const int top = index < 16 ? 30 : 110;
    return QRect((i % 8) * 35 + 10, (i / 8) * 25 + top, 31, 21);
}

const TColorList &BasicColors()
{
    static const TColorList colors{0x000000, 0x000080, 0x008000, 0x800000, 0x008080, 0x800080,
                                   0x808000, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000,
                                   0xFF00FF, 0xFFFF00, 0xC0C0C0, 0xFFFFFF};
    return colors;
}

TColorPanel::TColorPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
}

void TColorPanel::SetColor(TColor color)
{
    m_color = color;
    QPalette p = palette();
    // Resolved against the application palette, because the panel's own Window colour is the one
    // being overwritten. m_color keeps the unresolved value, which is what clicked() hands on.
    p.setColor(QPalette::Window, StyledColor(color, QApplication::palette()));
    setPalette(p);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // As with a button, dragging off the panel before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_color);
}

TSelectColorDialog::TSelectColorDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectColorDialog"));
    setWindowTitle(QStringLiteral("Select color"));
    auto *basic = new QLabel(QStringLiteral("Basic colors:"), this);
    basic->setGeometry(10, 10, 280, 18);
    auto *additional = new QLabel(QStringLiteral("Additional colors:"), this);
    additional->setGeometry(10, 90, 280, 18);
    for (int i = 0; i < 32; ++i) {
        auto *panel = new TColorPanel(this);
        panel->setObjectName(QStringLiteral("ColorPanel%1").arg(i));
        panel->setGeometry(ColorPanelRect(i));
        connect(panel, &TColorPanel::clicked, this, &TSelectColorDialog::panelClicked);
        // The first sixteen panels get their fixed colours here; the others are coloured by
        // Execute from the caller's list.
        if (i < 16) {
            panel->SetColor(BasicColors().at(i));
            StdColPanels << panel;
        } else {
            SpecColPanels << panel;
        }
    }
    auto *selection = new QLabel(QStringLiteral("Selection:"), this);
    selection->setGeometry(10, 170, 90, 18);
    pnlColor = new QFrame(this);
    pnlColor->setObjectName(QStringLiteral("pnlColor"));
    pnlColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlColor->setAutoFillBackground(true);
    pnlColor->setGeometry(100, 166, 66, 26);
    cbNoColor = new QCheckBox(QStringLiteral("no color"), this);
    cbNoColor->setObjectName(QStringLiteral("cbNoColor"));
    cbNoColor->setGeometry(180, 168, 110, 22);
    // clicked() is sent for user action and not for setChecked(), so code that sets the box calls
    // showPreview() itself.
    connect(cbNoColor, &QCheckBox::clicked, this, &TSelectColorDialog::showPreview);
    btnSelectColor = new QPushButton(QStringLiteral("Select other color"), this);
    btnSelectColor->setObjectName(QStringLiteral("btnSelectColor"));
    btnSelectColor->setGeometry(10, 202, 160, 28);
    btnSelectColor->setAutoDefault(false);
    connect(btnSelectColor, &QPushButton::clicked, this, &TSelectColorDialog::SelectOtherColor);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setGeometry(120, 240, 80, 28);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(206, 240, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    // Qt's own dialog works with the custom colour slots that Execute fills and SelectOtherColor
    // reads back; a platform dialog need not.
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
    setFixedSize(296, 278);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

bool TSelectColorDialog::Execute(QPoint pos, const QString &title, TColorList &aList, TColor &aCol)
{
    DlgSetPosition(this, pos);
    // With an empty title the window keeps the one it has.
    if (!title.isEmpty())
        setWindowTitle(title);
    // Edits go to this copy, so Cancel leaves the caller's list unchanged.
    m_list = aList;
    for (int i = 0; i < 16; ++i) {
        SpecColPanels.at(i)->SetColor(m_list.at(i));
        // These slots belong to the whole application, so they are filled again on each run to
        // match this list.
        QColorDialog::setCustomColor(i, RgbToQColor(m_list.at(i)));
    }
    cbNoColor->setChecked(aCol == clNone);
    m_col = aCol;
    showPreview();
    if (exec() != QDialog::Accepted)
        return false;
    aList = m_list;
    // The check box takes precedence over a colour still held in m_col.
    aCol = cbNoColor->isChecked() ? clNone : m_col;
    return true;
}

void TSelectColorDialog::showPreview()
{
    QPalette p = pnlColor->palette();
    // Without a colour the preview takes the button face, so it blends in with the dialog.
    const bool none = cbNoColor->isChecked() || m_col == clNone;
    p.setColor(QPalette::Window, none ? StyledColor(clBtnFace) : StyledColor(m_col));
    pnlColor->setPalette(p);
}

void TSelectColorDialog::panelClicked(TColor color)
{
    // Picking a colour withdraws the choice of no colour, which would otherwise win in
    // showPreview() and on OK.
    cbNoColor->setChecked(false);
    m_col = color;
    showPreview();
}

void TSelectColorDialog::SelectOtherColor()
{
    // clNone is no colour the Qt dialog could start with, so white is used.
    ColorDialog->setCurrentColor(m_col == clNone ? QColor(Qt::white) : StyledColor(m_col));
    if (ColorDialog->exec() != QDialog::Accepted)
        return;
    // The user may have redefined any of the custom colours in the Qt dialog, so all sixteen are
    // read back, and only after it was accepted.
    for (int i = 0; i < 16; ++i) {
        m_list[i] = QColorToRgb(QColorDialog::customColor(i));
        SpecColPanels.at(i)->SetColor(m_list.at(i));
    }
    m_col = QColorToRgb(ColorDialog->currentColor());
    showPreview();
}

bool ExecuteSelectColorDialog(QPoint pos, const QString &title, TColorList &aList, TColor &aCol)
{
    // A dialog is built for each call with the active window as parent; on false, aList and aCol
    // are unchanged.
    TSelectColorDialog dialog(QApplication::activeWindow());
    return dialog.Execute(pos, title, aList, aCol);
}
