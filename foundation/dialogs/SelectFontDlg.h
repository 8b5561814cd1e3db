#pragma once

#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectDlg.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

struct TFontSettings {
    QString FontName;
    int FontSize = 10;
    TFontStyles FontStyle = 0; // bold and italic are used
    TColor FontColor = 0;
};

// Whether a font family is listed: scalable outline fonts of Latin script, not named with a
// leading "@", whose pitch (bit 0 fixed, bit 1 variable) meets the mask.
bool FontPassesFilter(const QString &name, bool scalable, bool bitmap, bool latin, bool fixedPitch,
                      int pitchAndFamily);
// The families of this system that pass the filter, sorted.
QStringList FilteredFontFamilies(int pitchAndFamily);

// Pick a font, its size, bold and italic and optionally its colour, with a preview line.
class TSelectFontDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectFontDialog(QWidget *parent = nullptr);

    // True for OK; then AFont holds the choice. AList receives the additional colours as they
    // are at the end, whether OK or Cancel.
    bool Execute(QPoint pos, int pitchAndFamily, bool selCol, const QString &previewText,
                 TColorList &aList, TFontSettings &aFont);

    QListWidget *lbFonts = nullptr;
    QCheckBox *cbBold = nullptr;
    QCheckBox *cbItalic = nullptr;
    QSpinBox *edSize = nullptr;
    QLineEdit *edPreview = nullptr;
    QPushButton *bbColor = nullptr;
    QPushButton *btnOk = nullptr;

private:
    void updatePreview();
    void chooseColor();

    QString m_previewText;
    TColorList m_colList{};
    TColor m_fontColor = 0;
};

bool ExecuteSelectFontDialog(QPoint pos, int pitchAndFamily, TColorList &aList,
                             TFontSettings &aFont, const QString &previewText = QString());
