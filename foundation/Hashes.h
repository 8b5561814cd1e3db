#pragma once

#include <QString>

#include <functional>

class QIODevice;

// MD5, SHA-1 and SHA-256 digests of streams and files as lower-case hex text.

// Display names by algorithm number (0 MD5, 1 SHA-1, 2 SHA-256).
extern const char *const HashNames[3];

// Progress: code 0 before the first read (value: size), after each read
// code 3 (bytes read) and code 2 (position), code 1 after the last read (size).
using THashProgressEvent = std::function<void(int code, qint64 value)>;

// Hashes from the stream's position to its end, bufSize bytes at a time.
// Empty text and the reason in *error when reading fails or the stream ends
// before its size. Any other algorithm number means MD5.
// StreamHash(2, buffer, 65536, {}) -> "ba7816bf..."
QString StreamHash(int algorithm, QIODevice &stream, qint64 bufSize, const THashProgressEvent &callback,
                   QString *error = nullptr);
// Empty without error when the file does not exist (links are followed).
QString FileHash(int algorithm, const QString &fileName, qint64 bufSize, const THashProgressEvent &callback,
                 QString *error = nullptr);
