#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file through a temporary file beside it that is renamed over the
// target, so a failed write leaves the old file intact. Falls back to writing in
// place only where the folder itself is not writable. On failure returns false and
// puts the system's reason into *reason.
bool WriteFileAtomic(const QString &fileName, const QByteArray &bytes, QString *reason = nullptr);
