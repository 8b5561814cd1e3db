#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The client width of a one-text dialog: the design width, or the text's width + s(20) when
// that is larger.
int InputDialogWidth(int designWidth, int textWidth, int scaledMargin);

// One text with a suffix label.
class TInputStringDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInputStringDialog(QWidget *parent = nullptr);

    bool Execute(QPoint pos, const QString &titel, const QString &desc, const QString &suffix,
                 QString &aText);

    QLineEdit *TextFeld = nullptr;
    QLabel *Descriptor = nullptr;
    QLabel *SuffixText = nullptr;
    QPushButton *CharTabBtn = nullptr;

private:
    int m_defWidth = 0;
};

bool ExecuteInputStringDialog(QPoint pos, const QString &titel, const QString &desc,
                              QString &aText, const QString &suffix = QString());
