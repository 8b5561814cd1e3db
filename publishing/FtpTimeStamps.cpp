// Time stamps: the remote files' times, read from listings and asked for, and set.
#include "publishing/FtpUtils.h"

#include "foundation/GnuGetText.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Ftp;

// Reads, compares and sets the modification times of remote files, with 0 standing for an unknown
// time. A time is taken from a listing when the server offers MLST and otherwise asked for with
// MDTM, where a protocol refusal gives 0 without being recorded. Many files are handled in one
// group of commands while m_groupedMdtm holds; groupsAllowed clears it after a timeout, and the
// work goes on file by file. Times to be set in UTC first pass through stampToSend, which drops
// unknown ones and applies the offset.
TDateTime TExtFtp::GetModTime(const QString &AFileName, bool AsGMT)
{
    const TResult<QDateTime> r = m_session->mdtm(AFileName);
    if (!r.Ok()) {
        if (errorClass(r) != ecProtocol)
            storeError(r);
        return 0;
    }
    const QDateTime utc = r.Value();
    // MDTM answers in UTC (RFC 3659) whatever the server's zone.
    return AsGMT ? QDateTimeToDateTime(utc) : QDateTimeToDateTime(utc.toLocalTime());
}

// A file that is not in the list gives 0 without a command to the server.
TDateTime TExtFtp::GetTimeStamp(const TFileList &list, const QString &FName, bool AsGMT)
{
    const int i = list.IndexOf(ModifyName(FName));
    if (i < 0)
        return 0;
    const TFtpFileInfo *info = list.Objects(i);
    const TDateTime t = AsGMT ? info->FModifiedDateGMT : info->FModifiedDate;
    const bool mlsd = UseMLIS && m_session->hasFeature(QStringLiteral("MLST"));
    // The listed time counts only if it came with MLST facts, which are in UTC; the times of a
    // plain LIST carry no zone. A value below 1 means that the listing had no time.
    if (m_session->features().isEmpty() || !mlsd || t < 1)
        return GetModTime(MakeQuotedPath(ModifyName(FName)), AsGMT);
    return t;
}

// Applies the rule of GetTimeStamp to many files. The result has an entry for each name, and ask
// and askNames run in parallel, so one index serves both.
QHash<QString, TDateTime> TExtFtp::GetTimeStamps(const TFileList &list, const QStringList &FNames, bool AsGMT)
{
    QHash<QString, TDateTime> out;
    QStringList ask, askNames;
    const bool mlsd = UseMLIS && m_session->hasFeature(QStringLiteral("MLST"));
    for (const QString &name : FNames) {
        const int i = list.IndexOf(ModifyName(name));
        if (i < 0) {
            out.insert(name, 0);
            continue;
        }
        const TFtpFileInfo *info = list.Objects(i);
        const TDateTime t = AsGMT ? info->FModifiedDateGMT : info->FModifiedDate;
        if (!m_session->features().isEmpty() && mlsd && t >= 1) {
            out.insert(name, t);
            continue;
        }
        ask << MakeQuotedPath(ModifyName(name));
        askNames << name;
    }
    // Shared by both loops below, so the second goes on where the group stopped: if three of five
    // files were answered, only the last two are asked for singly.
    qsizetype done = 0;
    if (m_groupedMdtm && ask.size() > 1 && m_session->hasFeature(QStringLiteral("MDTM"))) {
        std::vector<QDateTime> times;
        const TResult<> r = m_session->mdtmGrouped(ask, times);
        for (; done < ask.size(); ++done) {
            const QDateTime &utc = times[size_t(done)];
            // In a group that succeeded, an invalid time is a file without an answer and becomes
            // 0. In a failed group it may be a file not reached yet, so it is left to the single
            // requests. The times must match ask in number.
            if (!utc.isValid() && !r.Ok())
                break;
            out.insert(askNames.at(done),
                       !utc.isValid() ? 0 : AsGMT ? QDateTimeToDateTime(utc) : QDateTimeToDateTime(utc.toLocalTime()));
        }
        // Called for its effect: after a timeout it reconnects, so the single requests start on a
        // new connection.
        if (!r.Ok())
            groupsAllowed(r.Error());
    }
    for (; done < ask.size(); ++done)
        out.insert(askNames.at(done), GetModTime(ask.at(done), AsGMT));
    return out;
}

// Tells from a listed time of unknown zone whether the file is surely not older than utc less
// skewSecs (1) or surely older (-1). 0 means that the listing cannot decide.
int TExtFtp::ListedTimeDecides(const TFileList &list, const QString &FName, const QDateTime &utc, int skewSecs) const
{
    const int i = list.IndexOf(ModifyName(FName));
    if (i < 0 || !utc.isValid())
        return 0;
    const TFtpFileInfo *info = list.Objects(i);
    if (info->FZoneKnown || info->FModifiedDateGMT < 1)
        return 0;
    constexpr qint64 east = 14 * 3600; // the listed time may be this far ahead of UTC
    constexpr qint64 west = 12 * 3600; // or this far behind it
    const qint64 listed = DateTimeToQDateTime(info->FModifiedDateGMT, Qt::UTC).toSecsSinceEpoch();
    // With a limit of 12:00 on the 10th, a listed 03:00 on the 11th is 13:00 on the 10th at the
    // earliest, giving 1. A listed 23:00 on the 9th is 11:00 on the 10th at the latest, plus the
    // precision of, say, 60 seconds, giving -1. A listed 12:00 on the 10th gives 0.
    const qint64 limit = utc.toSecsSinceEpoch() - skewSecs;
    // the true time lies in [listed - east, listed + west + precision)
    if (listed - east >= limit)
        return 1;
    if (listed + west + info->FTimePrecision <= limit)
        return -1;
    return 0;
}

// Returns 0 for an unknown remote time, 1 if it is older than tm by more than Delta seconds, 2 if
// it lies within Delta, and 3 if it is newer. With a Delta of 60 and tm at 12:00:00, 11:58:30
// gives 1 and 12:00:45 gives 2.
int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, TDateTime &fdt, bool AsGMT)
{
    fdt = GetTimeStamp(FName, AsGMT);
    if (fdt <= 1)
        return 0;
    // TDateTime counts in days, so the seconds become a fraction of a day.
    const double d = double(Delta) / 86400.0;
    if (fdt < tm - d)
        return 1;
    if (fdt > tm + d)
        return 3;
    return 2;
}

int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, bool AsGMT)
{
    TDateTime fdt = 0;
    return CheckTimeStamp(FName, tm, Delta, fdt, AsGMT);
}

TFileTime TExtFtp::GetLocalFileTime(const TFileList &list, const QString &FName)
{
    return DateTimeToFileTime(GetTimeStamp(list, FName, false));
}

bool TExtFtp::SetTimeStamp(const QString &FName, TDateTime ATime, bool UseGMT)
{
    QDateTime utc;
    if (UseGMT) {
        utc = DateTimeToQDateTime(ATime, Qt::UTC);
    } else {
        // TimeOffset is in minutes: 90 of them are 0.0625 of a day.
        utc = DateTimeToQDateTime(ATime + double(TimeOffset) / 1440.0, Qt::LocalTime).toUTC();
    }
    if (!utc.isValid())
        return false;
    const TResult<> r = m_session->setModTime(MakeQuotedPath(ModifyName(FName)), utc);
    storeError(r);
    return r.Ok();
}

bool TExtFtp::SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime)
{
    // The file's own UTC time: a local broken-down time is ambiguous in the hour that is
    // repeated when summer time ends.
    return SetTimeStampUtc(FName, QFileInfo(MakeLongPath(ASourceFile)).lastModified().toUTC(), CheckTime);
}

QDateTime TExtFtp::stampToSend(QDateTime utc, bool CheckTime) const
{
    if (!utc.isValid() || utc.toSecsSinceEpoch() <= 0)
        return {}; // an unknown time is not sent
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A time more than a day ahead is replaced by the present; one up to a day ahead is sent as it
    // is.
    if (CheckTime && utc > now.addDays(1))
        utc = now;
    // Added after the limit, so an offset of 120 moves even a limited time by 7200 seconds.
    return utc.addSecs(qint64(TimeOffset) * 60);
}

// Returns the files whose time could not be set, each with its cause. Files with an unknown time
// are skipped and do not appear there.
QList<QPair<QString, QString>> TExtFtp::SetTimeStampsUtc(const std::vector<std::pair<QString, QDateTime>> &files,
                                                         bool CheckTime)
{
    std::vector<std::pair<QString, QDateTime>> send;
    QStringList names; // as the caller named them, by the index of send
    for (const auto &[name, utc] : files) {
        const QDateTime t = stampToSend(utc, CheckTime);
        if (t.isValid()) {
            send.emplace_back(MakeQuotedPath(ModifyName(name)), t);
            names << name;
        }
    }
    QList<QPair<QString, QString>> failed;
    if (send.empty())
        return failed;
    const auto refusal = [this](const QString &text) {
        SetIndyError(clientText(text));
        return m_lastFailure;
    };
    if (m_groupedMdtm && send.size() > 1 && m_session->hasFeature(QStringLiteral("MDTM"))) {
        std::vector<std::pair<qsizetype, QString>> refused;
        const TResult<> r = m_session->setModTimesGrouped(send, &refused);
        // The index counts within send, not files, and names has the same order as send.
        for (const auto &[i, text] : refused)
            failed.append({names.at(i), refusal(text)});
        if (r.Ok())
            return failed;
        // Not a timeout, so no single attempts follow. All names are reported, including files the
        // group may have reached before it failed.
        if (groupsAllowed(r.Error())) {
            // a broken connection: the times stay the server's
            failed.clear();
            for (const QString &name : std::as_const(names))
                failed.append({name, LastFailure()});
            return failed;
        }
        // Every file is sent again below, so refusals kept from the group would be reported twice.
        failed.clear();
    }
    for (qsizetype i = 0; i < qsizetype(send.size()); ++i) {
        const TResult<> r = m_session->setModTime(send[size_t(i)].first, send[size_t(i)].second);
        if (!r.Ok()) {
            storeError(r);
            failed.append({names.at(i), LastFailure()});
        }
    }
    return failed;
}

// Records the error and returns true unless it was a timeout. After a timeout grouping stays off
// for this object, and false tells the caller to go on singly.
bool TExtFtp::groupsAllowed(const TError &e)
{
    storeError(e);
    if (errorClass(e) != ecTimeout)
        return true;
    // Replies that never came: this server takes one command at a time.
    m_groupedMdtm = false;
    logLine(QStringLiteral("One command at a time from now on"));
    // A late reply to the group could otherwise be taken for the answer to a later command.
    ReConnect(m_currentDir, false, false);
    return false;
}

bool TExtFtp::SetTimeStampUtc(const QString &FName, QDateTime utc, bool CheckTime)
{
    utc = stampToSend(utc, CheckTime);
    // An unknown time returns false without a command and without a recorded error.
    if (!utc.isValid())
        return false;
    const TResult<> r = m_session->setModTime(MakeQuotedPath(ModifyName(FName)), utc);
    storeError(r);
    return r.Ok();
}

