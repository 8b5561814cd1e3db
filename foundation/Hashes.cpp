/*
 * Computes a digest by pulling blocks from a device through one OpenSSL context and returns it as
 * hex text. FileHash only opens the file and hands it to StreamHash, which loads the library,
 * reads, reports progress and finalizes. Errors go through failWith, so the result is empty text
 * and the reason lies in *error when the caller passed one.
 */
#include "foundation/Hashes.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "platform/OpenSslLib.h"

#include <QFile>
#include <QFileInfo>


#include <memory>
#include <vector>

const char *const HashNames[3] = {"MD5", "SHA1", "SHA256"};

namespace {

// Frees the context on each early return of StreamHash, through the same function table that
// created it.
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const { Ssl().EVP_MD_CTX_free(ctx); }
};

// A zero or negative size would never advance; a huge one is refused memory.
constexpr qint64 DefaultBufSize = 64 * 1024;
constexpr qint64 MaxBufSize = 256 * 1024 * 1024;

const EVP_MD *digestOf(int algorithm)
{
    switch (algorithm) {
    case 1:
        return Ssl().EVP_sha1();
    case 2:
        return Ssl().EVP_sha256();
    default:
        return Ssl().EVP_md5();
    }
}

// Returning the empty text here lets a caller report and leave in one statement; error may be
// null.
QString failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return QString();
}

} // namespace

QString StreamHash(int algorithm, QIODevice &stream, qint64 bufSize, const THashProgressEvent &callback,
                   QString *error)
{
    if (error)
        error->clear();
    const auto unavailable = [&] {
        return failWith(error, GnuGetText::dgettext(QStringLiteral("Units"), "The hash function is not available"));
    };
    const auto readError = [&] {
        return failWith(error, TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Read error: %s"),
                                         stream.errorString()));
    };

    // The library must be loaded before the first call through Ssl(), so this stands ahead of the
    // context.
    if (!OpenSsl::Load())
        return unavailable();
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(Ssl().EVP_MD_CTX_new());
    if (!ctx || Ssl().EVP_DigestInit_ex(ctx.get(), digestOf(algorithm), nullptr) != 1)
        return unavailable();
    if (!stream.isOpen() || !stream.isReadable())
        return readError();

    std::vector<char> buffer(size_t(bufSize < 1 ? DefaultBufSize : qMin(bufSize, MaxBufSize)));
    const qint64 chunk = qint64(buffer.size());
    const bool sequential = stream.isSequential();
    const qint64 streamSize = sequential ? -1 : stream.size();

    if (callback)
        callback(0, streamSize);
    // Starts at the device's own position: at 10 in a stream of 110 bytes, 100 bytes are hashed
    // and code 2 counts from 10.
    qint64 position = sequential ? 0 : stream.pos();
    while (sequential || position < streamSize) {
        // Reads stop at the size taken at the start, so bytes appended meanwhile are left out.
        // 150000 bytes with a 65536 buffer come as 65536, 65536 and 18928.
        const qint64 got = stream.read(buffer.data(), sequential ? chunk : qMin(chunk, streamSize - position));
        if (got < 0)
            return readError();
        if (got == 0) {
            if (sequential && stream.atEnd())
                break;
            if (sequential && stream.waitForReadyRead(30000))
                continue;
            // The file became shorter after its size was taken: without this
            // check the loop would wait for bytes that never come.
            return failWith(error, GnuGetText::dgettext(QStringLiteral("Units"),
                                                        "The file became shorter while it was read"));
        }
        position += got;
        if (callback) {
            callback(3, got);
            callback(2, position);
        }
        if (Ssl().EVP_DigestUpdate(ctx.get(), buffer.data(), size_t(got)) != 1)
            return unavailable();
    }
    if (callback)
        callback(1, sequential ? position : streamSize);

    // Room for the longest digest; length tells the real one, 32 bytes for SHA-256, hence 64 hex
    // digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (Ssl().EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return unavailable();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString FileHash(int algorithm, const QString &fileName, qint64 bufSize, const THashProgressEvent &callback,
                 QString *error)
{
    // Cleared here too, since a missing file returns before StreamHash and must not leave an older
    // message behind.
    if (error)
        error->clear();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Cannot open \"%s\": %s"),
                                         fileName, file.errorString()));
    return StreamHash(algorithm, file, bufSize, callback, error);
}
