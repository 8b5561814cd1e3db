#pragma once

#include "platform/Format.h"

#include <QString>

#include <functional>

// Callback types of long file operations, and the safe formatter.

// What a progress call reports.
enum TFileAction : int {
    acNone = 0,
    acCopy,
    acCompress,
    acUnCompress,
    acEncrypt,
    acDecrypt,
    acVerify,
    acZipVerify,
    acAddVerify,
    acFtpWrite,
    acFtpRead,
    acScan,
    acZipCopy,
    acSegmentCopy,
    acPrepare
};

// Called during long operations with the bytes done so far.
using TFileProgressEvent = std::function<void(TFileAction action, qint64 count, bool speedLimit)>;
// Asked between steps whether to stop: true = stop.
using TStatusEvent = std::function<bool()>;

// The formatted text; when the arguments do not fit the placeholders, the
// translated "Format error: " followed by the format itself.
// TryFormat(_("Error writing to \"%s\""), {fileName})
QString TryFormat(const QString &fmt, const Format::TFormatArgs &args);

// TryFormat(fmt, name, count)
template<typename... Args>
QString TryFormat(const QString &fmt, const Args &...args)
{
    return TryFormat(fmt, Format::TFormatArgs{Format::TFormatArg(args)...});
}
