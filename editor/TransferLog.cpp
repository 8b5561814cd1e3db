#include "editor/TransferLog.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/StringUtils.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

TTransferLog::TTransferLog() = default;
TTransferLog::~TTransferLog() = default;

QString LogDateTimeText()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

bool TTransferLog::OpenLog(bool append)
{
    m_file.reset();
    if (!UseLog || LogName.isEmpty())
        return false;
    // The log is appended to line by line as the run goes on, so it stays a plain file.
    auto file = std::make_unique<QFile>(LogName);
    QIODevice::OpenMode mode = QIODevice::WriteOnly; // an appending log, not a whole-file write
    if (append && file->exists())
        mode |= QIODevice::Append;
    else
        mode |= QIODevice::Truncate;
    if (!file->open(mode))
        return false;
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
    if (!m_file)
        return;
    // Write errors after a successful open are not reported.
    m_file->write(Win1252::encode(Spaces(indent) + text) + "\r\n");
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

void TTransferLog::WriteLogSummary(int indent, int nDel, int nCop)
{
    if (nDel < 0) {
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
