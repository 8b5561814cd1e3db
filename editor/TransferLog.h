#pragma once

#include <QString>

#include <memory>

class QFile;
class QWidget;

// The protocol of publishing runs: a UTF-8 text file with a byte-order mark, CR LF lines,
// each flushed at once; an older Windows-1252 log is turned into UTF-8 when it is opened. Lines: indent blanks, then the text; errors carry "*** ".
class TTransferLog
{
public:
    TTransferLog();
    ~TTransferLog();
    TTransferLog(const TTransferLog &) = delete;
    TTransferLog &operator=(const TTransferLog &) = delete;

    QString LogName;
    bool UseLog = true;
    // The first header line: ProgName + " (Vers. " + ProgVersion + ")".
    QString ProgName;
    QString ProgVersion;
    // Lines are dropped while set.
    bool Muted = false;

    // With the switch on: appends (append set and the file exists) or creates the file
    // anew. False when the switch is off or the file cannot be opened (no lines then).
    bool OpenLog(bool append);
    bool IsOpen() const;
    void WriteLogHeader(const QString &title);
    void WriteLog(int indent, const QString &text);
    // "Directory: dir"; "Root directory" for an empty dir when showRoot; else nothing.
    void WriteLogDir(int indent, bool showRoot, const QString &dir);
    void WriteLogError(int indent, const QString &text);
    // "Canceled by user!" for a canceled run, "Error on file transfer!" for nDel < 0; the
    // counts; or "Nothing to do!".
    void WriteLogSummary(int indent, int nDel, int nCop, bool canceled = false);
    void CloseLog();

private:
    std::unique_ptr<QFile> m_file;
};

// The date-time text of the log lines (the current locale's short format).
QString LogDateTimeText();

// The marker of a log line that reports an error.
inline constexpr const char *LogErrorMarker = "*** ";
