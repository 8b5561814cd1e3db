#include "editor/TransferLog.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/StringUtils.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

TTransferLog::TTransferLog() = default;
TTransferLog::~TTransferLog() = default;

QString LogDateTimeText()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// A log of earlier versions (Windows-1252, no byte-order mark) becomes UTF-8 once, so that
// its old lines and the new ones read alike. False when it cannot be rewritten.
bool convertOldLog(const QString &name)
{
    QFile old(name);
    if (!old.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = old.readAll();
    old.close();
    if (bytes.startsWith(Utf8Bom))
        return true;
    const QString asUtf8 = QString::fromUtf8(bytes);
    const QString text = asUtf8.toUtf8() == bytes ? asUtf8 : Win1252::decode(bytes);
    return WriteFileAtomic(name, Utf8Bom + text.toUtf8()).Ok();
}

} // namespace

bool TTransferLog::OpenLog(bool append)
{
    m_file.reset();
    if (!UseLog || LogName.isEmpty())
        return false;
    // UTF-8 with a byte-order mark: every letter survives, and the viewer knows the encoding.
    const bool keep = append && QFileInfo::exists(LogName);
    if (keep && !convertOldLog(LogName))
        return false;
    // The log is appended to line by line as the run goes on, so it stays a plain file.
    auto file = std::make_unique<QFile>(LogName);
    QIODevice::OpenMode mode = QIODevice::WriteOnly; // an appending log, not a whole-file write
    if (keep)
        mode |= QIODevice::Append;
    else
        mode |= QIODevice::Truncate;
    if (!file->open(mode))
        return false;
    if (!keep) {
        file->write(Utf8Bom);
        file->flush();
    }
    m_file = std::move(file);
    return true;
}

bool TTransferLog::IsOpen() const { return m_file != nullptr; }

void TTransferLog::WriteLogHeader(const QString &title)
{
    WriteLog(0, ProgName + QStringLiteral(" (Vers. ") + ProgVersion + QLatin1Char(')'));
    WriteLog(0, title + QStringLiteral(": ") + LogDateTimeText());
}

void TTransferLog::WriteLog(int indent, const QString &text)
{
    if (!m_file || Muted)
        return;
    // Write errors after a successful open are not reported.
    m_file->write((Spaces(indent) + text).toUtf8() + "\r\n");
    m_file->flush();
}

void TTransferLog::WriteLogDir(int indent, bool showRoot, const QString &dir)
{
    if (!dir.isEmpty())
        WriteLog(indent, _("Directory: ") + dir);
    else if (showRoot)
        WriteLog(indent, _("Root directory"));
}

void TTransferLog::WriteLogError(int indent, const QString &text)
{
    WriteLog(indent, QLatin1String(LogErrorMarker) + text);
}

void TTransferLog::WriteLogSummary(int indent, int nDel, int nCop, bool canceled)
{
    if (canceled) {
        WriteLog(indent, _("Canceled by user!"));
    } else if (nDel < 0) {
        WriteLog(indent, _("Error on file transfer!"));
    } else if (nDel + nCop != 0) {
        if (nDel > 0)
            WriteLog(indent, TryFormat(_("%u file(s) deleted"), nDel));
        if (nCop > 0)
            WriteLog(indent, TryFormat(_("%u file(s) copied"), nCop));
    } else {
        WriteLog(indent, _("Nothing to do!"));
    }
}

void TTransferLog::CloseLog()
{
    if (!m_file)
        return;
    WriteLog(0, _("Finished: ") + LogDateTimeText());
    WriteLog(0, QString());
    m_file.reset();
}
