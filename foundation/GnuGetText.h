#pragma once

#include <QString>

class QObject;

// Look-up of translated texts. Message ids are the English texts of the program.
namespace GnuGetText {

// "Save %s?" -> "%s speichern?" in the current default domain ("default").
QString gettext(const char *msgId);
QString gettext(const QString &msgId);
// Look-up in a named domain ("dialogs", "Runtime10", "Indy10", "Units", "languages").
QString dgettext(const QString &domain, const char *msgId);
QString dgettext(const QString &domain, const QString &msgId);
// Plural look-up: the singular for n == 1 or -1 when untranslated.
QString ngettext(const char *singular, const char *plural, qint64 n);
QString dngettext(const QString &domain, const char *singular, const char *plural, qint64 n);

QString GetCurrentLanguage();

// Translates the text properties of a form and its children, once.
void TranslateComponent(QObject *root, const QString &domain = QString());

} // namespace GnuGetText

// The short forms used throughout the code; the extractor knows both.
#define _(S) ::GnuGetText::gettext(S)
#define N_(S) S
