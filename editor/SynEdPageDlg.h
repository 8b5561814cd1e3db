#pragma once

#include "editor/QueltofrmSettings.h"

#include <QDialog>
#include <QSizeF>

class QCheckBox;
class QRadioButton;
class QSpinBox;
class QWidget;
struct TSynPrintSettings;

// The stored page settings as the print code takes them.
TSynPrintSettings PrintSettingsOf(const TPrinterSettings &p);

// Margins, header, orientation and print options of the documents.
class TPageFormatDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TPageFormatDialog(QWidget *parent = nullptr);

    // True on OK; then `settings` holds the choice. listing: the program always passes false.
    bool Execute(const QString &title, bool listing, TPrinterSettings &settings);
    // The paper the margins are checked against (A4 until set).
    void SetPaperSize(QSizeF paperMm) { m_paperMm = paperMm; }

    QSpinBox *edLeft = nullptr;
    QSpinBox *edTop = nullptr;
    QSpinBox *edRight = nullptr;
    QSpinBox *edBottom = nullptr;
    QSpinBox *edGutter = nullptr;
    QCheckBox *cbDuplex = nullptr;
    QRadioButton *rbPortrait = nullptr;
    QRadioButton *rbLandscape = nullptr;
    QCheckBox *cbHeader = nullptr;
    QWidget *pnlHeader = nullptr;
    QSpinBox *edHeader = nullptr;
    QCheckBox *cbLineNumbers = nullptr;
    QCheckBox *cbWrap = nullptr;
    QCheckBox *cbHighlight = nullptr;
    QCheckBox *cbColor = nullptr;

    void done(int result) override;

private:
    void showValues(const TPrinterSettings &settings);
    TPrinterSettings values(const TPrinterSettings &base) const;

    TPrinterSettings m_base;
    QSizeF m_paperMm{210, 297};
};
