/*
 * Builds a modal password prompt once and lets each Execute call adapt it: prompt size, optional
 * Skip button, optional encryption choice. The buttons end the dialog with modal result codes,
 * which Execute passes on after copying the password and encryption code out on OK. The shorter
 * overloads all end up in the full one. The input field is emptied before and after each run, so
 * one dialog object can be used repeatedly.
 */
#include "foundation/dialogs/PwdDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

int PasswordEncButton(int encMode)
{
    switch (encMode) {
    case 1: return 1;
    // Two codes share one button, so a caller that passes 2 gets 3 back after OK if the choice is
    // left alone.
    case 2:
    case 3: return 3;
    default: return 0;
    }
}

int PasswordEncMode(int button)
{
    // The button numbers are chosen to equal the codes, so no table is needed; Execute passes 0, 1
    // or 3.
    return button;
}

TPasswordDialog::TPasswordDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    // Keeps a prompt that contains something like markup, such as a name in angle brackets, from
    // being rendered as rich text.
    lblPrompt->setTextFormat(Qt::PlainText);
    auto *pwdLabel = new QLabel(QStringLiteral("Password:"), this);
    pwdLabel->setObjectName(QStringLiteral("lblPwd"));
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setToolTip(QStringLiteral("Password"));
    edtPwd->setPlaceholderText(QStringLiteral("Password"));
    pwdLabel->setBuddy(edtPwd);
    bbPaste = new QPushButton(this);
    bbPaste->setObjectName(QStringLiteral("bbPaste"));
    bbPaste->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    bbPaste->setToolTip(QStringLiteral("Paste from clipboard"));
    // An auto-default button would take over the Enter key from OK while it has the focus.
    bbPaste->setAutoDefault(false);
    connect(bbPaste, &QPushButton::clicked, this, [this]() {
        // Clearing first makes the paste replace the whole entry instead of inserting at the
        // cursor. A clipboard without text leaves the field empty.
        edtPwd->clear();
        edtPwd->paste();
    });

    gbEncrypt = new QGroupBox(QStringLiteral("AES encryption depth:"), this);
    gbEncrypt->setObjectName(QStringLiteral("gbEncrypt"));
    // The three radio buttons exclude each other because they share gbEncrypt as parent.
    rbEnc128 = new QRadioButton(QStringLiteral("128 bit"), gbEncrypt);
    rbEnc128->setObjectName(QStringLiteral("rbEnc128"));
    rbEnc256 = new QRadioButton(QStringLiteral("256 bit"), gbEncrypt);
    rbEnc256->setObjectName(QStringLiteral("rbEnc256"));
    rbEncAuto = new QRadioButton(QStringLiteral("Automatic"), gbEncrypt);
    rbEncAuto->setObjectName(QStringLiteral("rbEncAuto"));
    auto *encLayout = new QHBoxLayout(gbEncrypt);
    encLayout->addWidget(rbEnc128);
    encLayout->addWidget(rbEnc256);
    encLayout->addWidget(rbEncAuto);

    auto *buttons = new QDialogButtonBox(this);
    btnSkip = buttons->addButton(QStringLiteral("Skip"), QDialogButtonBox::ActionRole);
    btnSkip->setObjectName(QStringLiteral("btnSkip"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // Uses done() with a modal result instead of accept(), so that exec() returns the code Execute
    // compares with.
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this]() { done(mrCancel); });
    // A button with ActionRole triggers neither accepted nor rejected, so Skip needs a connection
    // of its own.
    connect(btnSkip, &QPushButton::clicked, this, [this]() { done(mrYes); });

    auto *input = new QHBoxLayout;
    input->addWidget(pwdLabel);
    input->addWidget(edtPwd, 1);
    input->addWidget(bbPaste);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addLayout(input);
    layout->addWidget(gbEncrypt);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so it shrinks when Execute hides the Skip button or the
    // encryption group.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Runs last, when all child widgets exist. Title and prompt are set later by Execute and so
    // are shown as the caller passes them.
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

TModalResult TPasswordDialog::Execute(QPoint pos, const QString &title, const QString &prompt,
                                      bool skip, bool enc, QString &pwd, int &encMode)
{
    setWindowTitle(title);
    // replace() changes the string in place, so it works on a copy of the caller's prompt.
    QString shown = prompt;
    lblPrompt->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QFontMetrics fm(lblPrompt->font());
    const int s2 = ScaleForForm(2, this);
    // Each line gets the font height plus a gap, with two more gaps for the edges: two lines at
    // font height 15 and a gap of 2 need 2 * 17 + 4 = 38 pixels.
    lblPrompt->setMinimumSize(MaxTextWidth(prompt, fm),
                              CountLines(prompt) * (fm.height() + s2) + 2 * s2);
    edtPwd->clear();
    btnSkip->setVisible(skip);
    gbEncrypt->setVisible(enc);
    switch (PasswordEncButton(encMode)) {
    case 1: rbEnc128->setChecked(true); break;
    case 3: rbEnc256->setChecked(true); break;
    default: rbEncAuto->setChecked(true); break;
    }
    DlgSetPosition(this, pos);
    edtPwd->setFocus();
    const auto result = TModalResult(exec());
    // On Cancel or Skip, pwd and encMode keep the caller's values; encMode is also left alone when
    // the group was not offered.
    if (result == mrOk) {
        pwd = edtPwd->text();
        if (enc)
            encMode = PasswordEncMode(rbEnc128->isChecked() ? 1 : rbEnc256->isChecked() ? 3 : 0);
    }
    // Must follow the copy into pwd; it keeps the text from staying in the widget after the call.
    edtPwd->clear();
    // Callers do not have to handle mrNone, as it is reported as a cancel.
    return result == mrNone ? mrCancel : result;
}

TModalResult TPasswordDialog::Execute(QPoint pos, const QString &title, const QString &prompt,
                                      bool skip, QString &pwd)
{
    // Placeholder for the reference parameter; with enc false it is never written back.
    int encMode = 0;
    return Execute(pos, title, prompt, skip, false, pwd, encMode);
}

TModalResult TPasswordDialog::Execute(QPoint pos, const QString &title, const QString &prompt,
                                      QString &pwd)
{
    return Execute(pos, title, prompt, false, pwd);
}

TModalResult TPasswordDialog::Execute(const QString &title, const QString &prompt, QString &pwd)
{
    return Execute(MainFormCenterPos, title, prompt, false, pwd);
}
