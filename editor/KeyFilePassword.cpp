/*
 * Asks for the password of a client certificate's key file, checks it and keeps it in the settings
 * file in the form StorePassword produces. Execute collects the answers in a TEntryState and asks
 * NextStep what to do next until the entry is accepted or given up. Store then has the settings
 * hub write the result, and Read and IsStored look at the same key later.
 */
#include "editor/KeyFilePassword.h"

#include "editor/KeyFilePasswordRules.h"
#include "foundation/CBFunctions.h"
#include "foundation/Crypt.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/PwdDlg.h"
#include "platform/ftp/FtpTransport.h"

namespace KeyFilePassword {

namespace {
QString section() { return QString::fromLatin1(Section); }
QString ident() { return QString::fromLatin1(Ident); }
} // namespace

QString Read(const TUnicodeIniFile &ini, const TCryptSettings &crypt)
{
    return ReadStoredPassword(crypt, ini.ReadString(section(), ident(), QString()));
}

bool IsStored(const TUnicodeIniFile &ini)
{
    // Tests only whether the key holds text, so no TCryptSettings are needed and a stored value
    // counts even if it cannot be read back.
    return !ini.ReadString(section(), ident(), QString()).isEmpty();
}

bool Store(const TCryptSettings &crypt, const QString &password, QString *error)
{
    // Done before the settings are touched, so a failure here leaves the file and any older
    // password unchanged.
    const TCryptResult armoured = StorePassword(crypt, password);
    if (!armoured.Ok()) {
        if (error)
            *error = armoured.Error;
        return false;
    }
    // Written with the rest of the settings, in the one rewrite of the file.
    TSettingsHub &hub = TSettingsHub::Instance();
    // Context object of the connection below: when it is destroyed on return, the connection ends,
    // so the lambda never outlives the armoured text it refers to. The connection must be in place
    // before Save.
    QObject writer;
    QObject::connect(&hub, &TSettingsHub::writeRequested, &writer, [&armoured](TUnicodeIniFile &ini) {
        // An empty result removes the key, so IsStored reports false afterwards; otherwise the
        // file is also set to private access.
        if (armoured.Text.isEmpty()) {
            ini.DeleteKey(section(), ident());
        } else {
            ini.WriteString(section(), ident(), armoured.Text);
            ini.SetAccess(TFileAccess::Private);
        }
    });
    const auto saved = hub.Save();
    if (!saved && error)
        *error = saved.Message();
    return saved.Ok();
}

bool Execute(QWidget *parent, const QString &caption, const QString &iniName, const TCryptSettings &crypt,
             const QString &keyFile, QString &pwd)
{
    TEntryState state;
    state.Stored = IsStored(*TUnicodeIniFile::CreateForRead(iniName));
    QString prompt = TryFormat(_("Password of the key file \"%s\":"), keyFile);
    if (state.Stored)
        prompt += QStringLiteral("\r\n") + _("Leave it empty to forget the stored password.");
    TPasswordDialog dlg(parent);
    // Cancelling here, like each later return of false, leaves pwd and the stored password as they
    // were.
    if (dlg.Execute(MouseCursorPos(), _("Client certificate password"), prompt, state.Entered) != mrOk)
        return false;
    // An empty entry is not tested, because it can stand for forgetting the stored password.
    if (!state.Entered.isEmpty())
        state.StorageProblem = CheckPasswordForStorage(state.Entered);
    QString keyReason;
    // Checking the key file and asking again only add an answer to state, after which NextStep is
    // called again. The other steps leave the function or end the loop.
    for (bool decided = false; !decided;) {
        switch (NextStep(state)) {
        case nsCancel:
            return false;
        case nsConfirmForget:
            if (!ConfirmDialogAt(MouseCursorPos(), caption, _("Forget the stored password of the key file?")))
                return false;
            decided = true;
            break;
        case nsRefuse:
            ErrorDialog(TMsgText::Plain(state.StorageProblem));
            return false;
        case nsCheckKeyFile: {
            QByteArray bytes = state.Entered.toUtf8();
            state.KeyState = Ftp::checkKeyFile(keyFile, bytes, &keyReason);
            // Overwrites the UTF-8 copy of the password as soon as the check is done.
            bytes.fill(0);
            break;
        }
        case nsAskAgain: {
            // nothing to check it against yet
            QString again;
            if (dlg.Execute(MouseCursorPos(), _("Client certificate password"), _("Repeat the password:"), again)
                != mrOk)
                return false;
            state.Again = again;
            break;
        }
        case nsDiffer:
            ErrorDialog(_("The two passwords differ."));
            return false;
        case nsWrongPassword:
            ErrorDialog(MsgFormat(_("The password does not open the key file \"%s\"."), keyFile));
            return false;
        case nsUnreadable:
            ErrorDialog(MsgFormat(_("The key file \"%s\" cannot be read:\r\n%s"), keyFile, keyReason));
            return false;
        case nsStore:
            decided = true;
            break;
        }
    }
    // Set before storing: if Store fails, the error is shown but the caller still gets the
    // password and true.
    pwd = state.Entered;
    QString error;
    if (!Store(crypt, state.Entered, &error))
        ErrorDialog(TMsgText::Plain(error));
    return true;
}

} // namespace KeyFilePassword
