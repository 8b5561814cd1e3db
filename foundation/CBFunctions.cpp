/*
 * Wraps Format::SafeFormat so that a failed format still yields a readable, translated message.
 */
#include "foundation/CBFunctions.h"

#include "foundation/GnuGetText.h"

QString TryFormat(const QString &fmt, const Format::TFormatArgs &args)
{
    if (const auto text = Format::SafeFormat(fmt, args))
        return *text;
    return GnuGetText::dgettext(QStringLiteral("Units"), "Format error: ") + fmt;
}
