#pragma once

#include "platform/DialogTypes.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The radio button of an encryption depth (1 = 128 bit, 2 or 3 = 256 bit, else automatic) and
// the code handed back (0 automatic, 1 for 128 bit, 3 for 256 bit).
int PasswordEncButton(int encMode);
int PasswordEncMode(int button);

// A password with a paste button, an optional Skip button and an optional key-size group.
class TPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDialog(QWidget *parent = nullptr);

    // mrOk, mrCancel or mrYes (Skip); Pwd is set only on OK and keeps every character typed.
    TModalResult Execute(QPoint pos, const QString &title, const QString &prompt, bool skip,
                         bool enc, QString &pwd, int &encMode);
    TModalResult Execute(QPoint pos, const QString &title, const QString &prompt, bool skip,
                         QString &pwd);
    TModalResult Execute(QPoint pos, const QString &title, const QString &prompt, QString &pwd);
    TModalResult Execute(const QString &title, const QString &prompt, QString &pwd);

    QLabel *lblPrompt = nullptr;
    QLineEdit *edtPwd = nullptr;
    QPushButton *bbPaste = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnOk = nullptr;
    QGroupBox *gbEncrypt = nullptr;
    QRadioButton *rbEnc128 = nullptr;
    QRadioButton *rbEnc256 = nullptr;
    QRadioButton *rbEncAuto = nullptr;
};
