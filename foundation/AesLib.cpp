/*
 * Turns a password into a salted AES container and back, stream by stream. WriteHeader or
 * ReadHeader must come first: both run KeySetup, which derives the keys and loads them into the
 * shared TCryptContext. That context carries the counter, the keystream position and the running
 * HMAC from block to block until the trailer call closes the HMAC. EncryptStreamEx needs one pass;
 * DecryptStreamEx lets CheckPass run the HMAC over the data, then goes back to decipher it.
 */
#include "foundation/AesLib.h"

#include <QIODevice>
#include <QTemporaryFile>

#include "platform/OpenSslLib.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace AesLib {

// No range check here; SetKeyMode keeps m_mode within 1..3.
int KeyBytes(int mode)
{
    return 8 + 8 * mode;
}

int SaltBytes(int mode)
{
    return 4 + 4 * mode;
}

// 31 bytes give mode 1, 32 to 47 bytes mode 2, and 48 bytes or more mode 3.
int AutoKeyMode(int passwordBytes)
{
    if (passwordBytes < 32)
        return 1;
    if (passwordBytes < 48)
        return 2;
    return 3;
}

// Returns exactly outBytes bytes, or an empty array on failure; KeySetup detects failure by the
// size.
QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations,
                          int outBytes)
{
    if (!OpenSsl::Load())
        return {};
    QByteArray out(outBytes, '\0');
    if (Ssl().PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                               reinterpret_cast<const unsigned char *>(salt.constData()),
                               int(salt.size()), iterations, outBytes,
                               reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

QByteArray RandomBytes(int count)
{
    if (!OpenSsl::Load())
        return {};
    QByteArray out(count, '\0');
    if (count > 0 && Ssl().RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        return {};
    return out;
}

} // namespace AesLib

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so nothing reaches Ssl() here if
// loading OpenSSL failed.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { Ssl().EVP_CIPHER_CTX_free(ctx); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX *ctx) const { Ssl().EVP_MAC_CTX_free(ctx); }
};
struct MacFree {
    void operator()(EVP_MAC *mac) const { Ssl().EVP_MAC_free(mac); }
};

void cleanse(QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        // Gives the array bytes of its own, so the wipe does not zero another QByteArray that
        // shares them.
        bytes.detach();
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

} // namespace

// Running state of one container: AES key schedule, counter, keystream and the HMAC.
class TCryptContext {
public:
    ~TCryptContext()
    {
        explicit_bzero(m_counter.data(), m_counter.size());
        explicit_bzero(m_keystream.data(), m_keystream.size());
    }

    // Starts a new container. Ready() stays false until the last step has worked, so after a
    // failure midway Mac() returns an empty array. Any key length other than 16 or 24 selects
    // AES-256.
    bool Setup(const QByteArray &aesKey, const QByteArray &macKey)
    {
        m_ready = false;
        if (!OpenSsl::Load())
            return false;
        m_aes.reset(Ssl().EVP_CIPHER_CTX_new());
        if (!m_aes)
            return false;
        // ECB only turns single counter blocks into keystream: OpenSSL's own CTR mode counts
        // big-endian, this container little-endian.
        const EVP_CIPHER *cipher = aesKey.size() == 16   ? Ssl().EVP_aes_128_ecb()
                                   : aesKey.size() == 24 ? Ssl().EVP_aes_192_ecb()
                                                         : Ssl().EVP_aes_256_ecb();
        if (Ssl().EVP_EncryptInit_ex(m_aes.get(), cipher, nullptr,
                               reinterpret_cast<const unsigned char *>(aesKey.constData()),
                               nullptr)
            != 1)
            return false;
        Ssl().EVP_CIPHER_CTX_set_padding(m_aes.get(), 0);
        if (!m_macAlg)
            m_macAlg.reset(Ssl().EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (!m_macAlg)
            return false;
        m_mac.reset(Ssl().EVP_MAC_CTX_new(m_macAlg.get()));
        if (!m_mac)
            return false;
        // OSSL_PARAM keeps a pointer to this name, so the array must live until EVP_MAC_init
        // returns.
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            Ssl().OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            Ssl().OSSL_PARAM_construct_end()};
        if (Ssl().EVP_MAC_init(m_mac.get(), reinterpret_cast<const unsigned char *>(macKey.constData()),
                         size_t(macKey.size()), params)
            != 1)
            return false;
        ResetCounter();
        m_ready = true;
        return true;
    }

    void ResetCounter()
    {
        m_counter.fill(0);
        m_keystream.fill(0);
        // 16 marks the keystream as used up, so the next byte makes Crypt count to 1 and encipher
        // a new block.
        m_pos = 16;
    }

    bool Ready() const { return m_ready; }

    // Counter mode of the container: the low 8 bytes count up little-endian from 1.
    void Crypt(unsigned char *data, qint64 len)
    {
        for (qint64 i = 0; i < len; ++i) {
            if (m_pos == 16) {
                // Adds 1 with carry: after 255 blocks byte 0 is 0xFF, so it wraps to 0 and byte 1
                // becomes 1, which makes block 256. A nonzero byte ends the carry.
                for (int j = 0; j < 8; ++j) {
                    if (++m_counter[size_t(j)] != 0)
                        break;
                }
                int outLen = 0;
                Ssl().EVP_EncryptUpdate(m_aes.get(), m_keystream.data(), &outLen, m_counter.data(), 16);
                m_pos = 0;
            }
            // XOR is its own inverse, so the same call enciphers and deciphers.
            data[i] ^= m_keystream[size_t(m_pos++)];
        }
    }

    void Authenticate(const unsigned char *data, qint64 len)
    {
        if (len > 0)
            Ssl().EVP_MAC_update(m_mac.get(), data, size_t(len));
    }

    // Finalises the HMAC, so it is called once per Setup, after the last data. SHA-1 gives 20
    // bytes, of which the first 10 are kept.
    QByteArray Code()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t outLen = 0;
        if (Ssl().EVP_MAC_final(m_mac.get(), out, &outLen, sizeof out) != 1 || outLen < 10)
            return {};
        QByteArray code(reinterpret_cast<const char *>(out), AesLib::TrailerSize);
        explicit_bzero(out, sizeof out);
        return code;
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> m_aes;
    std::unique_ptr<EVP_MAC, MacFree> m_macAlg;
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> m_mac;
    std::array<unsigned char, 16> m_counter {};
    std::array<unsigned char, 16> m_keystream {};
    int m_pos = 16;
    bool m_ready = false;
};

void TPauseEvent::SetEvent()
{
    {
        const std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void TPauseEvent::ResetEvent()
{
    const std::lock_guard lock(m_mutex);
    m_set = false;
}

bool TPauseEvent::IsSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_set;
}

void TPauseEvent::WaitFor() const
{
    std::unique_lock lock(m_mutex);
    // The condition filters out spurious wake-ups and returns at once when the switch is set.
    // Waiting does not reset it, so all waiters continue.
    m_changed.wait(lock, [this] { return m_set; });
}

// The buffer size is raised to at least 1, because with 0 the stream loops would never advance.
// m_buffer is sized from m_bufSize, which must therefore stay declared before it.
TCrypt::TCrypt(const QByteArray &password, int mode, int bufSize)
    : m_ctx(std::make_unique<TCryptContext>()),
      m_pwd(password.left(AesLib::MaxPasswordBytes)),
      m_bufSize(quint32(std::max(bufSize, 1))),
      m_buffer(qsizetype(m_bufSize), '\0')
{
    m_pwd.detach();
    // Must follow the setting of m_pwd, since the automatic mode depends on the length of the
    // shortened password.
    SetKeyMode(mode);
}

TCrypt::~TCrypt()
{
    cleanse(m_pwd);
    cleanse(m_buffer);
}

void TCrypt::SetKeyMode(int mode)
{
    m_mode = (mode >= 1 && mode <= 3) ? mode : AesLib::AutoKeyMode(int(m_pwd.size()));
}

// Gives 10, 14 or 18 bytes. The mode is not stored in the container, so the reader must arrive at
// the one used for writing.
int TCrypt::GetHeaderSize() const
{
    return AesLib::SaltBytes(m_mode) + 2;
}

TEncryption::TEncryption(const QByteArray &password, int mode, int bufSize)
    : TCrypt(password, mode, bufSize)
{
}

TEncryption::~TEncryption()
{
    cleanse(m_verifier);
}

// Derives AES key, HMAC key and verifier from password and salt.
void TEncryption::KeySetup(const QByteArray &salt)
{
    // One derivation yields everything: in mode 1 it gives 34 bytes, with 0..15 as AES key, 16..31
    // as HMAC key and 32..33 as verifier.
    const int k = AesLib::KeyBytes(m_mode);
    QByteArray material = AesLib::Pbkdf2HmacSha1(m_pwd, salt, AesLib::Pbkdf2Iterations, 2 * k + 2);
    QByteArray aesKey = material.left(k);
    QByteArray macKey = material.mid(k, k);
    m_verifier = material.mid(2 * k, 2);
    // The size is tested first, so Setup never sees short keys. An empty m_verifier is the failure
    // sign that both header methods look for.
    if (material.size() != 2 * k + 2 || !m_ctx->Setup(aesKey, macKey))
        m_verifier.clear();
    cleanse(aesKey);
    cleanse(macKey);
    cleanse(material);
}

bool TEncryption::WriteHeader(QIODevice &dest)
{
    // A fresh salt gives fresh keys. This matters because the counter restarts at 1: equal keys
    // would repeat the keystream.
    const QByteArray salt = AesLib::RandomBytes(AesLib::SaltBytes(m_mode));
    if (salt.isEmpty())
        return false;
    KeySetup(salt);
    if (m_verifier.size() != 2)
        return false;
    return dest.write(salt) == salt.size() && dest.write(m_verifier) == 2;
}

bool TEncryption::ReadHeader(QIODevice &source)
{
    const int s = AesLib::SaltBytes(m_mode);
    const QByteArray salt = source.read(s);
    if (salt.size() != s)
        return false;
    KeySetup(salt);
    const QByteArray verifier = source.read(2);
    // A wrong password still matches two bytes in about 1 of 65536 cases, so this is an early
    // filter and the trailer decides.
    return m_verifier.size() == 2 && verifier == m_verifier;
}

QByteArray TEncryption::Mac()
{
    return m_ctx->Ready() ? m_ctx->Code() : QByteArray();
}

bool TEncryption::WriteTrailer(QIODevice &dest)
{
    const QByteArray code = Mac();
    return code.size() == AesLib::TrailerSize && dest.write(code) == code.size();
}

bool TEncryption::ReadTrailer(QIODevice &source)
{
    const QByteArray code = Mac();
    const QByteArray stored = source.read(AesLib::TrailerSize);
    // CRYPTO_memcmp takes the same time wherever the bytes differ. It is reached only with a
    // complete code, hence with OpenSSL loaded.
    return code.size() == AesLib::TrailerSize && stored.size() == AesLib::TrailerSize
           && Ssl().CRYPTO_memcmp(code.constData(), stored.constData(), size_t(code.size())) == 0;
}

// The HMAC covers the enciphered bytes, so Crypt runs first here and last in DecryptBlock. Both
// work in place and need a successful header call before them.
void TEncryption::EncryptBlock(char *buffer, qint64 len)
{
    auto *data = reinterpret_cast<unsigned char *>(buffer);
    m_ctx->Crypt(data, len);
    m_ctx->Authenticate(data, len);
}

void TEncryption::DecryptBlock(char *buffer, qint64 len)
{
    auto *data = reinterpret_cast<unsigned char *>(buffer);
    m_ctx->Authenticate(data, len);
    m_ctx->Crypt(data, len);
}

// Waits for the pause switch, then reads up to want bytes into the buffer.
bool TEncryption::WaitAndRead(QIODevice &source, qint64 want, qint64 &got)
{
    if (m_event)
        m_event->WaitFor();
    got = 0;
    // Joins short reads until want is reached, so callers can take a smaller count as the end of
    // the data. A device without bytes at hand gets up to 30 seconds to deliver.
    while (got < want) {
        const qint64 n = source.read(m_buffer.data() + got, want - got);
        if (n < 0)
            return false;
        if (n == 0 && !source.waitForReadyRead(30000))
            break;
        got += n;
    }
    return true;
}

TOpResult TEncryption::EncryptStreamEx(QIODevice &source, QIODevice &dest, bool speedLimit,
                                       const TStatusEvent &cancelEncryption)
{
    if (!WriteHeader(dest))
        return orError;
    qint64 total = 0;
    // Ends with the first buffer that is not full: 8192 bytes with a 4096-byte buffer take a third
    // round with got 0, which writes nothing but reports the total again.
    for (;;) {
        qint64 got = 0;
        if (!WaitAndRead(source, m_bufSize, got))
            return orError;
        total += got;
        if (m_onProgress)
            m_onProgress(acEncrypt, total, speedLimit);
        EncryptBlock(m_buffer.data(), got);
        if (got > 0 && dest.write(m_buffer.constData(), got) != got)
            return orError;
        // Stopping here leaves the header and the data so far in dest, without a trailer.
        if (cancelEncryption && cancelEncryption())
            return orUserBreak;
        if (got < qint64(m_bufSize))
            break;
    }
    return WriteTrailer(dest) ? orOk : orError;
}

bool TEncryption::EncryptStream(QIODevice &source, QIODevice &dest, bool speedLimit)
{
    return EncryptStreamEx(source, dest, speedLimit, {}) == orOk;
}

// First pass: authenticates dataLen enciphered bytes and compares the trailer.
TOpResult TEncryption::CheckPass(QIODevice &source, qint64 dataLen, bool speedLimit,
                                 const TStatusEvent &cancel)
{
    qint64 remaining = dataLen;
    qint64 total = 0;
    // Runs at least once, so an empty container also honours the pause switch and reports
    // progress.
    do {
        qint64 got = 0;
        const qint64 want = std::min<qint64>(m_bufSize, remaining);
        if (!WaitAndRead(source, want, got) || got != want)
            return orError;
        total += got;
        if (m_onProgress)
            m_onProgress(acVerify, total, speedLimit);
        m_ctx->Authenticate(reinterpret_cast<const unsigned char *>(m_buffer.constData()), got);
        remaining -= got;
        if (cancel && cancel())
            return orUserBreak;
    } while (remaining > 0);
    return ReadTrailer(source) ? orOk : orError;
}

TOpResult TEncryption::DecryptStreamEx(QIODevice &source, QIODevice *dest, qint64 sLength,
                                       bool speedLimit, const TStatusEvent &cancelDecryption)
{
    // In mode 1 the header and trailer take 20 bytes, so sLength 20 is an empty container and 19
    // is refused.
    const qint64 dataLen = sLength - GetHeaderSize() - GetTrailerSize();
    if (dataLen < 0)
        return orError;
    if (!ReadHeader(source))
        return orError;

    // The data is read twice (authenticate, then decipher), so it must be seekable.
    QIODevice *data = &source;
    // Receives enciphered bytes only; QTemporaryFile deletes the file when the function returns.
    QTemporaryFile spool;
    if (source.isSequential()) {
        if (!spool.open())
            return orError;
        // The header is already consumed, so data and trailer remain. A read of 0 bytes means the
        // source ended too early.
        qint64 left = dataLen + GetTrailerSize();
        while (left > 0) {
            qint64 got = 0;
            if (!WaitAndRead(source, std::min<qint64>(m_bufSize, left), got) || got == 0
                || spool.write(m_buffer.constData(), got) != got)
                return orError;
            left -= got;
        }
        if (!spool.seek(0))
            return orError;
        data = &spool;
    }
    // The first data byte: behind the header in a seekable source, 0 in the spool.
    const qint64 start = data->pos();

    const TOpResult checked = CheckPass(*data, dataLen, speedLimit, cancelDecryption);
    // Without dest the work ends here, and CheckPass has already read past the trailer.
    if (checked != orOk || !dest)
        return checked;

    if (!data->seek(start))
        return orError;
    m_ctx->ResetCounter();
    qint64 remaining = dataLen;
    qint64 total = 0;
    do {
        qint64 got = 0;
        const qint64 want = std::min<qint64>(m_bufSize, remaining);
        if (!WaitAndRead(*data, want, got) || got != want)
            return orError;
        total += got;
        if (m_onProgress)
            m_onProgress(acDecrypt, total, speedLimit);
        // Crypt is called directly because CheckPass has finalised the HMAC, which can take no
        // more data.
        m_ctx->Crypt(reinterpret_cast<unsigned char *>(m_buffer.data()), got);
        if (got > 0 && dest->write(m_buffer.constData(), got) != got)
            return orError;
        remaining -= got;
        if (cancelDecryption && cancelDecryption())
            return orUserBreak;
    } while (remaining > 0);
    // Leave the source behind the container, as a single pass would.
    if (data == &source && !source.seek(start + dataLen + GetTrailerSize()))
        return orError;
    return orOk;
}

bool TEncryption::DecryptStream(QIODevice &source, QIODevice *dest, qint64 sLength,
                                bool speedLimit)
{
    return DecryptStreamEx(source, dest, sLength, speedLimit, {}) == orOk;
}
