#pragma once

#include <QByteArray>
#include <QString>

// One GET of an http or https address. Qt Network is a module loaded on the first call, so
// that a start, and every session that downloads nothing, leaves it and its libraries out.
struct THttpReply
{
    enum TOutcome { hoDone, hoTooLarge, hoTimedOut, hoFailed };

    TOutcome Outcome = hoFailed;
    int Status = 0;     // the server's HTTP status, 0 when none came
    QByteArray Body;
    QString Reason;     // what went wrong, for hoFailed
};

// Waits for the reply in a local event loop that leaves out user input; a body longer than
// maxBytes ends the transfer (hoTooLarge).
THttpReply HttpGet(const QString &url, int timeoutMs, qint64 maxBytes);

// Ends every GET that waits now (hoFailed, the reason Qt gives): the program is told to end,
// and the local event loop of a GET must not hold it for the whole time-out.
void CancelRunningHttpGets();
// Counts the calls of CancelRunningHttpGets: a GET that sees it change ends.
quint64 HttpGetCancelCount();
