#include "platform/SaveFile.h"

#include <QSaveFile>

bool WriteFileAtomic(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    QSaveFile f(fileName);
    f.setDirectWriteFallback(true);
    // Unbuffered: a short write (disk full, size limit) must be seen here; a
    // buffered QSaveFile commits a truncated file without complaint.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = f.errorString();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            if (reason)
                *reason = f.errorString();
            f.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!f.commit()) {
        if (reason)
            *reason = f.errorString();
        return false;
    }
    return true;
}
