#include "foundation/GnuGetText.h"

#include <QObject>

namespace GnuGetText {

QString gettext(const char *msgId) { return QString::fromUtf8(msgId); }
QString gettext(const QString &msgId) { return msgId; }
QString dgettext(const QString &, const char *msgId) { return QString::fromUtf8(msgId); }
QString dgettext(const QString &, const QString &msgId) { return msgId; }

QString ngettext(const char *singular, const char *plural, qint64 n)
{
    return QString::fromUtf8(n == 1 || n == -1 ? singular : plural);
}

QString dngettext(const QString &, const char *singular, const char *plural, qint64 n)
{
    return ngettext(singular, plural, n);
}

QString GetCurrentLanguage() { return QStringLiteral("en"); }

void TranslateComponent(QObject *, const QString &) {}

} // namespace GnuGetText
