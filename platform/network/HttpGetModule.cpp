// The Qt Network half of HttpGet, built as a module of its own.
#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// Blocks the caller in a local event loop until the reply ends, then fills out. A time-out, a
// program cancel and an oversized body all end through the same finished signal.
extern "C" Q_DECL_EXPORT void QueltoHttpGet(const QString &url, int timeoutMs, qint64 maxBytes, THttpReply &out)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    bool cancelled = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The program is told to end: the GET ends now, not at its time-out.
    const quint64 cancelCount = HttpGetCancelCount();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (HttpGetCancelCount() != cancelCount && !reply->isFinished()) {
            cancelled = true;
            reply->abort();
        }
    });
    poll.start();
    // The limit is inclusive: with maxBytes 1000, a count of 1000 goes on and 1001 aborts.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // A reply that has already finished will not emit the signal again, so entering the loop then
    // would wait forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.Body = reply->isOpen() ? reply->readAll() : QByteArray(); // an aborted reply is closed
    const QNetworkReply::NetworkError code = reply->error();
    // Both abort() calls leave OperationCanceledError, which below counts as a time-out, so the
    // two flags must be tested first. A 404 sets an error code too, but its status makes it
    // hoDone.
    if (cancelled) {
        out.Outcome = THttpReply::hoFailed;
        out.Reason = reply->errorString(); // Qt's own "Operation canceled"
    } else if (tooLarge)
        out.Outcome = THttpReply::hoTooLarge;
    else if (code == QNetworkReply::OperationCanceledError || code == QNetworkReply::TimeoutError)
        out.Outcome = THttpReply::hoTimedOut;
    else if (code == QNetworkReply::NoError || out.Status >= 400)
        out.Outcome = THttpReply::hoDone;
    else
        out.Reason = reply->errorString();
    delete reply;
}
