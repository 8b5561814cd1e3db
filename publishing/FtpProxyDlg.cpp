/*
 * Shows a modal dialog for the proxy settings and lets it close with OK only when the port and the
 * password can be stored. Execute copies the caller's values into the widgets, runs the dialog and
 * copies them back after OK. The OK button leads to the overridden accept, which checks the input
 * and keeps the dialog open when something is refused. ParseProxyPort serves both the check and
 * the copying back, so the two cannot disagree.
 */
#include "publishing/FtpProxyDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/Crypt.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString domain = QStringLiteral("dialogs");

QString dlg(const char *msgId)
{
    return GnuGetText::dgettext(domain, msgId);
}

// The order is part of the stored format: entry i becomes the button with id i and is saved as
// Mode i + 1. Moving an entry would change the meaning of saved projects, and the loop in the
// constructor expects six.
const char *const methods[] = {
    "Send command USER user@hostname",
    "Send command SITE (with logon)",
    "Send command OPEN",
    "USER user@firewalluser@hostname",
    "Transparent",
    "USER hostuserID@hostname firewallUsername",
};

} // namespace

// Writes port only on success. Blanks around the number are ignored, so " 2121 " gives 2121, while
// "", "-1" and "65536" are refused.
bool ParseProxyPort(const QString &text, int &port)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Allows just the digits 0 to 9: toInt would also take a sign, and isDigit alone would let
    // digits of other scripts through.
    for (const QChar c : t) {
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    // ok is false when the number does not fit an int, as with "99999999999".
    if (!ok || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

TFtpProxyDialog::TFtpProxyDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FtpProxyDialog"));
    setWindowTitle(QStringLiteral("FTP proxy server options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_edProxy = new QLineEdit(this);
    m_edProxy->setObjectName(QStringLiteral("edProxy"));
    m_edtPort = new QLineEdit(this);
    m_edtPort->setObjectName(QStringLiteral("edtPort"));
    m_edtPort->setPlaceholderText(QStringLiteral("Port"));
    m_edUser = new QLineEdit(this);
    m_edUser->setObjectName(QStringLiteral("edUser"));
    m_edProxyPwd = new QLineEdit(this);
    m_edProxyPwd->setObjectName(QStringLiteral("edProxyPwd"));
    m_edProxyPwd->setEchoMode(QLineEdit::Password);
    m_cbShowPwd = new QCheckBox(QStringLiteral("Show password"), this);
    m_cbShowPwd->setObjectName(QStringLiteral("cbShowPwd"));
    connect(m_cbShowPwd, &QCheckBox::toggled, this, [this](bool on) {
        m_edProxyPwd->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Server name:"), m_edProxy);
    form->addRow(QStringLiteral("Port:"), m_edtPort);
    form->addRow(QStringLiteral("User name:"), m_edUser);
    form->addRow(QStringLiteral("Password:"), m_edProxyPwd);
    form->addRow(QString(), m_cbShowPwd);

    auto *group = new QGroupBox(QStringLiteral("Connection method"), this);
    group->setObjectName(QStringLiteral("rgMethod"));
    auto *groupLayout = new QVBoxLayout(group);
    m_rgMethod = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto *rb = new QRadioButton(QString::fromLatin1(methods[i]), group);
        rb->setObjectName(QStringLiteral("rbMethod%1").arg(i));
        // The id equals the index in methods, which Execute relies on when it converts to and from
        // Mode.
        m_rgMethod->addButton(rb, i);
        groupLayout->addWidget(rb);
    }
    m_rgMethod->button(0)->setChecked(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    // accept is virtual, so this connection reaches the checks in TFtpProxyDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Keeps the window at its preferred size, which follows when the password check box is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last, when the widgets and their English texts are in place.
    GnuGetText::TranslateComponent(this, domain);
}

bool TFtpProxyDialog::Execute(TFtpProxyDialogValues &values, bool showPwd)
{
    m_cbShowPwd->setVisible(showPwd);
    // Hides the password again if an earlier run of the same dialog left it readable.
    m_cbShowPwd->setChecked(false);
    m_edProxy->setText(values.Server);
    m_edtPort->setText(QString::number(values.Port));
    m_edUser->setText(values.Username);
    m_edProxyPwd->setText(values.Password);
    // Mode 3 selects button 2. Mode 0 and numbers out of range select the first method.
    const int item = (values.Mode >= 1 && values.Mode <= 6) ? values.Mode - 1 : 0;
    m_rgMethod->button(item)->setChecked(true);
    adjustSize();
    DlgSetPosition(this, ScreenCenterPos);
    m_edProxy->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    values.Server = m_edProxy->text().trimmed();
    // The result needs no check: accept has already parsed this same text.
    ParseProxyPort(m_edtPort->text(), values.Port);
    values.Username = m_edUser->text();
    values.Password = m_edProxyPwd->text();
    // Gives 1 to 6, so a Mode of 0 does not survive OK.
    values.Mode = m_rgMethod->checkedId() + 1;
    return true;
}

// Each refusal returns before the base class is called, which keeps the dialog open with the focus
// on the field to correct.
void TFtpProxyDialog::accept()
{
    int port = 0;
    if (!ParseProxyPort(m_edtPort->text(), port)) {
        ErrorDialog(MsgFormat(dlg("Invalid port number (%s)"), m_edtPort->text()));
        m_edtPort->setFocus();
        m_edtPort->selectAll();
        return;
    }
    // The password is stored in the project file: refuse what the armour would cut or lose.
    const QString problem = CheckPasswordForStorage(m_edProxyPwd->text());
    if (!problem.isEmpty()) {
        ErrorDialog(TMsgText::Plain(problem));
        m_edProxyPwd->setFocus();
        return;
    }
    QDialog::accept();
}
