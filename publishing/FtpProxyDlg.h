#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The proxy settings the dialog edits. Mode numbers as the projects store them:
// 0 no proxy, 1 USER user@host, 2 SITE, 3 OPEN, 4 USER user@fwuser@host, 5 transparent,
// 6 USER user@host fwuser.
struct TFtpProxyDialogValues {
    QString Server;
    QString Username;
    QString Password;
    int Port = 2121;
    int Mode = 0;
};

// Port text as the dialog accepts it: a whole number from 0 to 65535.
bool ParseProxyPort(const QString &text, int &port);

// Edits the proxy settings of a project's FTP connection.
class TFtpProxyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFtpProxyDialog(QWidget *parent = nullptr);

    // True for OK; values are left as they were otherwise. showPwd offers "Show password".
    bool Execute(TFtpProxyDialogValues &values, bool showPwd);

    void accept() override;

private:
    QLineEdit *m_edProxy = nullptr;
    QLineEdit *m_edtPort = nullptr;
    QLineEdit *m_edUser = nullptr;
    QLineEdit *m_edProxyPwd = nullptr;
    QCheckBox *m_cbShowPwd = nullptr;
    QButtonGroup *m_rgMethod = nullptr;
};
