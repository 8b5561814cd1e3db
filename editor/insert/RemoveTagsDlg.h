/*
 * Declares the modal dialog that edits a TRemoveTagsOptions in place; Execute returns true after
 * OK and leaves the options unchanged on Cancel.
 */
#pragma once

#include "editor/insert/HtmlConvert.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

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
