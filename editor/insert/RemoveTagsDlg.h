#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

struct TRemoveTagsOptions {
    bool Wrap = false;
    bool UseParagraph = false;
    bool UseNewline = false;
    bool UseHeadLine = false;
    bool UseListLine = false;
    bool UseTableData = false;
    bool ExtraLine = false;
    int LineLength = 80;
};

// The options of the HTML-to-text conversion.
class TRemoveTagsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TRemoveTagsDialog(QWidget *parent = nullptr);
    bool Execute(TRemoveTagsOptions &options);

    QCheckBox *cbParagraph = nullptr, *cbNewline = nullptr, *cbHeadLine = nullptr, *cbListLine = nullptr,
              *cbTableData = nullptr, *cbWrap = nullptr, *cbExtraLine = nullptr;
    QSpinBox *seLineLength = nullptr;
};
