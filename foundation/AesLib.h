#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>

class QIODevice;

// Password container: salt, 2-byte verifier, AES-CTR data, 10-byte HMAC-SHA1 code.
// The layout is the one of a WinZip AES (AE-1/AE-2) entry's data, without zip headers.
//
//   TEncryption enc("secret", 0, 4096);
//   enc.EncryptStream(plainFile, containerFile, false);
//   enc.DecryptStream(containerFile, &outFile, containerFile.size(), false);

enum TOpResult : int {
    orOk = 0,        // success
    orError = 1,     // stream error, wrong password or wrong authentication code
    orUserBreak = 2, // the cancel callback asked to stop
};

namespace AesLib {

inline constexpr int MaxPasswordBytes = 128;
inline constexpr int TrailerSize = 10;
inline constexpr int Pbkdf2Iterations = 1000;

// Key bytes of a key mode (1..3): 16, 24, 32.
int KeyBytes(int mode);
// Salt bytes of a key mode: 8, 12, 16.
int SaltBytes(int mode);
// The mode that the automatic rule (mode 0) picks for a password of that many bytes.
int AutoKeyMode(int passwordBytes);

// PBKDF2 with HMAC-SHA1 (RFC 8018).
QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations,
                          int outBytes);
// Bytes from the system's cryptographic random generator.
QByteArray RandomBytes(int count);

} // namespace AesLib

// Manual-reset switch that lets another thread pause a running stream operation between
// buffers: reset to pause, set to continue. Starts signalled.
class TPauseEvent {
public:
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    void WaitFor() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = true;
};

class TCryptContext;

// Settings of a container: password, key mode and the work buffer.
class TCrypt {
public:
    // Keeps the first 128 bytes of the password; mode 1..3, anything else = automatic.
    TCrypt(const QByteArray &password, int mode, int bufSize);
    virtual ~TCrypt();
    TCrypt(const TCrypt &) = delete;
    TCrypt &operator=(const TCrypt &) = delete;

    int KeyMode() const { return m_mode; }
    void SetKeyMode(int mode);
    int GetHeaderSize() const;
    int GetTrailerSize() const { return AesLib::TrailerSize; }

protected:
    int m_mode = 1;
    std::unique_ptr<TCryptContext> m_ctx;
    QByteArray m_pwd;
    quint32 m_bufSize = 0;
    QByteArray m_buffer;
    TPauseEvent *m_event = nullptr; // not owned
};

// The stream operations on containers.
class TEncryption : public TCrypt {
public:
    TEncryption(const QByteArray &password, int mode, int bufSize);
    ~TEncryption() override;

    TPauseEvent *Event() const { return m_event; }
    void SetEvent(TPauseEvent *event) { m_event = event; }
    const TFileProgressEvent &OnProgress() const { return m_onProgress; }
    void SetOnProgress(TFileProgressEvent onProgress) { m_onProgress = std::move(onProgress); }

    bool WriteHeader(QIODevice &dest);
    bool ReadHeader(QIODevice &source);
    bool WriteTrailer(QIODevice &dest);
    bool ReadTrailer(QIODevice &source);

    // Any lengths may follow each other; the keystream position carries over.
    void EncryptBlock(char *buffer, qint64 len);
    void DecryptBlock(char *buffer, qint64 len);

    // Enciphers everything from the source's position to its end into a container.
    TOpResult EncryptStreamEx(QIODevice &source, QIODevice &dest, bool speedLimit,
                              const TStatusEvent &cancelEncryption);
    bool EncryptStream(QIODevice &source, QIODevice &dest, bool speedLimit);

    // Reads a container of sLength bytes from the source's position. The authentication code
    // is checked before the first plain byte reaches dest, so a wrong password or damaged
    // data writes nothing. A source that cannot seek is spooled to a temporary file first.
    // dest nullptr only checks the container. Progress reports acVerify while the code is
    // checked, then acDecrypt while the plain data is written.
    TOpResult DecryptStreamEx(QIODevice &source, QIODevice *dest, qint64 sLength,
                              bool speedLimit, const TStatusEvent &cancelDecryption);
    bool DecryptStream(QIODevice &source, QIODevice *dest, qint64 sLength, bool speedLimit);

private:
    void KeySetup(const QByteArray &salt);
    QByteArray Mac();
    bool WaitAndRead(QIODevice &source, qint64 want, qint64 &got);
    TOpResult CheckPass(QIODevice &source, qint64 dataLen, bool speedLimit,
                        const TStatusEvent &cancel);

    TFileProgressEvent m_onProgress;
    QByteArray m_verifier;
};
