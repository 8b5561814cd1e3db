#pragma once

#include <QString>

class QWidget;
class TUnicodeIniFile;
struct TCryptSettings;

// The password of the client certificate's key file: a setting of the settings file, kept
// there only armoured (never in the clear).
//   [ClientCertificate]
//   KeyPassword=<armoured text>
namespace KeyFilePassword {

inline constexpr const char *Section = "ClientCertificate";
inline constexpr const char *Ident = "KeyPassword";

// Empty when none is stored or it does not decipher under these settings.
QString Read(const TUnicodeIniFile &ini, const TCryptSettings &crypt);
bool IsStored(const TUnicodeIniFile &ini);
// Writes the password at once into the settings file (TSettingsHub; empty: removes it); false
// with the reason (translated).
bool Store(const TCryptSettings &crypt, const QString &password, QString *error);

// The command: asks for the password (masked) and checks it against the key file, or, while
// there is no key file, asks for it a second time; an empty entry forgets the stored password
// after a question. Stores the result and reports a write fault. True when the password changed
// (pwd is the new one, in force for this run also when it could not be stored).
bool Execute(QWidget *parent, const QString &caption, const QString &iniName, const TCryptSettings &crypt,
             const QString &keyFile, QString &pwd);

} // namespace KeyFilePassword
