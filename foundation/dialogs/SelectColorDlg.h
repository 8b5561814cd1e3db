#pragma once

#include "foundation/dialogs/StyleUtils.h"

#include <QDialog>
#include <QFrame>

#include <array>

class QCheckBox;
class QColorDialog;
class QLabel;
class QPushButton;

// The 16 additional colours of the colour choices.
using TColorList = std::array<TColor, 16>;

// The one list shared by every colour choice of the program (kept in the settings file under
// "CustomColors" by the main window).
TColorList &CustomColorList();
// The defaults the list starts with.
extern const char *const DefaultCustomColors;
// "$B8FFFF,$3080,..." -> the list; missing items 0, items past the 16th ignored.
void SetCustomColors(const QString &s);
void SetCustomColors(TColorList &list, const QString &s);
// "$" + at least 3 upper-case hex digits per colour, comma-separated, always 16 items.
QString GetCustomColors();
QString GetCustomColors(const TColorList &list);
// The panel of colour index i (0-15 basic, 16-31 additional) as the form lays them out.
QRect ColorPanelRect(int index);
// The basic colours in panel order.
const TColorList &BasicColors();

// A clickable colour swatch.
class TColorPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TColorPanel(QWidget *parent = nullptr);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

signals:
    void clicked(TColor color);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TColor m_color = 0;
};

// Pick a basic or additional colour, "no color", or any colour through the system dialog.
class TSelectColorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectColorDialog(QWidget *parent = nullptr);

    // True for OK; then AList holds the additional colours and ACol the choice (clNone for
    // "no color"). Cancel leaves both as they were.
    bool Execute(QPoint pos, const QString &title, TColorList &aList, TColor &aCol);

    TColor CurrentColor() const { return m_col; }
    // Opens the system colour dialog (what "Select other color" does).
    void SelectOtherColor();

    QList<TColorPanel *> StdColPanels;
    QList<TColorPanel *> SpecColPanels;
    QFrame *pnlColor = nullptr;
    QCheckBox *cbNoColor = nullptr;
    QPushButton *btnSelectColor = nullptr;
    QPushButton *btnOk = nullptr;
    QColorDialog *ColorDialog = nullptr;

private:
    void showPreview();
    void panelClicked(TColor color);

    TColorList m_list{};
    TColor m_col = 0;
};

bool ExecuteSelectColorDialog(QPoint pos, const QString &title, TColorList &aList, TColor &aCol);
