#include "platform/SynDocument.h"

#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kDefaultLoadPieceSize = 4 * 1024 * 1024;
qsizetype g_loadPieceSize = kDefaultLoadPieceSize;

// The first line end: CR LF, LF or CR; none gives CR LF, the style of new documents.
TSynEolStyle firstLineEnd(QByteArrayView text)
{
    if (text.isEmpty())
        return eolCrLf;
    const char *p = text.data();
    const auto *lf = static_cast<const char *>(memchr(p, '\n', size_t(text.size())));
    const qsizetype lfAt = lf ? lf - p : text.size();
    if (const auto *cr = static_cast<const char *>(memchr(p, '\r', size_t(lfAt))))
        return cr + 1 == lf ? eolCrLf : eolCr;
    return lf ? eolLf : eolCrLf;
}

qint64 fileTimeSecs(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return 0;
    return fi.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
}

// Reads the file from where it stands to its end in pieces of about g_loadPieceSize, each
// cut right after its last ASCII byte (the bytes behind it open the next piece), so that no
// UTF-8 sequence spans two pieces; a piece without any ASCII byte grows until one comes.
// onPiece(piece) may take the piece away; it returns false to stop the reading.
template <class F>
bool readPieces(QFile &f, QString &errorText, F onPiece)
{
    QByteArray cur;
    QByteArray rest;
    for (;;) {
        const qsizetype have = cur.size();
        if (cur.capacity() < have + g_loadPieceSize)
            cur.reserve(have + g_loadPieceSize);
        cur.resize(have + g_loadPieceSize);
        const qint64 n = f.read(cur.data() + have, g_loadPieceSize);
        if (n < 0) {
            errorText = f.errorString();
            return false;
        }
        cur.resize(have + n);
        if (n == 0)
            break;
        qsizetype cut = cur.size();
        while (cut > 0 && uchar(cur[cut - 1]) >= 0x80)
            --cut;
        if (cut == 0)
            continue;
        rest = cur.sliced(cut);
        cur.truncate(cut);
        if (!onPiece(cur))
            return true;
        cur.resize(0);
        cur.append(rest);
    }
    if (!cur.isEmpty())
        onPiece(cur);
    return true;
}

// UTF-8 size of Windows-1252 bytes.
qsizetype ansiUtf8Size(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint8, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            t[i] = quint8(Win1252::decode(QByteArrayView(&c, 1)).toUtf8().size());
        }
        return t;
    }();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype size = n;
    qsizetype i = 0;
    while (i < n) {
        if (n - i >= 8) {
            quint64 w;
            memcpy(&w, p + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        size += table[p[i]] - 1;
        ++i;
    }
    return size;
}

struct TPieceSeen {
    qsizetype size;
    size_t hash;
    bool operator==(const TPieceSeen &) const = default;
};

} // namespace

TSynDocument::TSynDocument(TSynTextStore &store) : m_store(store) {}

void TSynDocument::SetEolStyle(TSynEolStyle style)
{
    m_eolStyle = m_savedEol = style;
    m_store.LineEndsChanged(style);
}

TSynFileForm TSynDocument::formOf(TSynEncoding encoding, bool useBom, TSynEolStyle eol)
{
    const bool bom = (useBom || encoding == seUTF16LE || encoding == seUTF16BE) && SynUnicode::BomLength(encoding) > 0;
    return {encoding, bom, eol};
}

void TSynDocument::ConvertEncoding(TSynEncoding encoding)
{
    if (encoding == m_encoding)
        return;
    m_encoding = encoding;
    m_store.FormConverted();
}

void TSynDocument::ConvertUseBom(bool useBom)
{
    if (useBom == m_useBom)
        return;
    m_useBom = useBom;
    m_store.FormConverted();
}

void TSynDocument::TakeSavedForm()
{
    const bool wasChanged = FormChanged();
    m_savedEncoding = m_encoding;
    m_savedUseBom = m_useBom;
    m_savedEol = m_eolStyle;
    if (wasChanged)
        m_store.FormConverted();
}

void TSynDocument::TakeLineEnds()
{
    SetEolStyle(firstLineEnd(m_store.TextUtf8()));
}

TSynSaveForm TSynDocument::FileSaveForm(const SynUnicode::TDetected &read, std::optional<TSynEncoding> declared,
                                        TSynEncoding preferred)
{
    if (!read.asciiOnly)
        return {read.encoding, read.hasBom};
    // UTF-16 would change every byte.
    auto keepsBytes = [](TSynEncoding e) { return e == seAnsi || e == seUTF8; };
    if (declared && keepsBytes(*declared))
        return {*declared, false};
    return {keepsBytes(preferred) ? preferred : seAnsi, false};
}

void TSynDocument::SetLoadPieceSize(qsizetype bytes) { g_loadPieceSize = bytes > 0 ? bytes : kDefaultLoadPieceSize; }

bool TSynDocument::Load(const QString &fileName, QString &errorText, const TDeclared &declared)
{
    // With nothing to keep (a new window) the file is read twice, judged first and then
    // handed over as it is read again: the store is the only copy. A text that a failed
    // read must leave as it was keeps the pieces of the first read instead, and so does a
    // file of one piece (most files): read once, its copy costs little.
    const bool nothingToKeep = m_store.HoldsNothing();
    const qint64 size = QFileInfo(fileName).size();
    const bool onePiece = size > 0 && size <= g_loadPieceSize;
    SynUnicode::TDetected detected;
    if (!readFile(fileName, detected, errorText, !nothingToKeep || onePiece))
        return false;
    m_detected = detected;
    TakeLineEnds();
    m_fileName = fileName;
    TakeDiskState();
    m_ownsFile = true;
    const TSynSaveForm form = FileSaveForm(detected, detected.asciiOnly && declared ? declared() : std::nullopt,
                                           m_encoding);
    m_encoding = form.Encoding;
    m_useBom = form.WithBom;
    TakeSavedForm();
    return true;
}

void TSynDocument::setText(QByteArrayView utf8)
{
    m_store.BeginText(utf8.size());
    m_store.AppendText(utf8);
    m_store.EndText();
}

bool TSynDocument::readFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText,
                        bool keepPieces)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        errorText = f.errorString();
        return false;
    }
    // Nothing of the old text goes before the whole file is read and judged.
    SynUnicode::TPieceJudge judge;
    std::vector<QByteArray> kept;
    std::vector<TPieceSeen> seen;
    qsizetype total = 0;
    qsizetype ansiSize = 0;
    if (!readPieces(f, errorText, [&](QByteArray &piece) {
            judge.Add(piece);
            if (judge.Utf16Mark())
                return false;
            total += piece.size();
            ansiSize += ansiUtf8Size(piece);
            if (keepPieces)
                kept.push_back(std::move(piece));
            else
                seen.push_back({piece.size(), qHash(QByteArrayView(piece))});
            return true;
        }))
        return false;
    if (judge.Utf16Mark()) {
        // Rare, and its rule needs the whole file: read whole, decoded, set.
        kept.clear();
        QByteArray bytes;
        if (!f.seek(0) || (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
            errorText = f.errorString();
            return false;
        }
        detected = SynUnicode::DetectEncoding(bytes);
        const QByteArray utf8 = SynUnicode::Decode(bytes, detected).toUtf8();
        bytes = QByteArray();
        setText(utf8);
        return true;
    }
    detected = judge.Result();
    // Valid UTF-8, and plain ASCII (the same bytes in Windows-1252), go in as they are; other
    // Windows-1252 text piece by piece through its decoder.
    const bool convert = detected.encoding == seAnsi && ansiSize != total;
    const qsizetype size = convert ? ansiSize : total - (detected.hasBom ? 3 : 0);
    bool first = true;
    auto handOver = [&](QByteArray &piece) {
        if (convert) {
            const QByteArray utf8 = Win1252::decode(piece).toUtf8();
            piece = QByteArray();
            m_store.AppendText(utf8);
        } else {
            const int skip = first && detected.hasBom ? 3 : 0;
            m_store.AppendText(QByteArrayView(piece).sliced(skip));
            piece = QByteArray();
        }
        first = false;
    };
    if (keepPieces) {
        m_store.BeginText(size);
        for (QByteArray &piece : kept)
            handOver(piece);
        m_store.EndText();
        return true;
    }
    if (!f.seek(0)) {
        errorText = f.errorString();
        return false;
    }
    m_store.BeginText(size);
    size_t i = 0;
    bool same = true;
    const bool read = readPieces(f, errorText, [&](QByteArray &piece) {
        if (i >= seen.size() || seen[i] != TPieceSeen{piece.size(), qHash(QByteArrayView(piece))}) {
            same = false;
            return false;
        }
        ++i;
        handOver(piece);
        return true;
    });
    if (read && same && i == seen.size()) {
        m_store.EndText();
        return true;
    }
    // Unreadable now, or changed since the first read: none of it stays.
    m_store.DropText();
    if (!read)
        return false;
    return readFile(fileName, detected, errorText, true);
}

QByteArray TSynDocument::ToBytes(TSynEncoding encoding, bool withBom) const
{
    if (encoding == seUTF8) {
        const QByteArrayView text = m_store.TextUtf8();
        const char *p = text.data();
        const qsizetype len = text.size();
        QByteArray out = withBom ? SynUnicode::Bom(seUTF8) : QByteArray();
        out.append(p, len);
        return out;
    }
    if (encoding == seAnsi) {
        // Straight from the buffer's UTF-8; ANSI has no byte-order mark.
        const QByteArrayView text = m_store.TextUtf8();
        const char *p = text.data();
        const qsizetype len = text.size();
        QByteArray out = Win1252::encodeUtf8(QByteArrayView(p, len));
        if (withBom)
            out.prepend(SynUnicode::Bom(seAnsi));
        return out;
    }
    return SynUnicode::Encode(SynUnicode::DecodeUtf8(m_store.TextUtf8()), encoding, withBom);
}

bool TSynDocument::CanEncode(TSynEncoding encoding) const
{
    return encoding != seAnsi || UnstorableChars(encoding, 1).isEmpty();
}

QList<char32_t> TSynDocument::UnstorableChars(TSynEncoding encoding, int max) const
{
    if (encoding != seAnsi)
        return {};
    return Win1252::unstorableCharsUtf8(m_store.TextUtf8(), max);
}

bool TSynDocument::WriteTo(const QString &fileName, TSynEncoding encoding, bool withBom,
                           QString &errorText, bool *unstorable) const
{
    if (unstorable)
        *unstorable = false;
    TSaveFile f(fileName);
    bool ok = false;
    if (encoding == seUTF8 || encoding == seAnsi) {
        // Straight from the editor's buffer.
        const QByteArrayView text = m_store.TextUtf8();
        const char *p = text.data();
        const qsizetype len = text.size();
        const QByteArray bom = withBom ? SynUnicode::Bom(encoding) : QByteArray();
        // ANSI takes one byte per character: an in-place write reserves no more than that.
        qint64 size = len;
        if (encoding == seAnsi) {
            for (qsizetype i = 0; i < len; ++i)
                size -= (quint8(p[i]) & 0xC0) == 0x80;
        }
        ok = f.Open(bom.size() + size) && f.Write(bom);
        if (ok && encoding == seUTF8) {
            ok = f.Write(p, len);
        } else if (ok) {
            // Encoded piece by piece while the written ones go to the disk; a character
            // without an ANSI byte ends it with the old file untouched.
            constexpr qsizetype kPiece = 256 * 1024;
            QByteArray piece(kPiece, Qt::Uninitialized);
            QByteArrayView rest(p, len);
            while (ok && !rest.isEmpty()) {
                const Win1252::TEncoded r = Win1252::encodeUtf8Part(rest, piece.data(), kPiece, Win1252::uStop);
                if (r.unstorable) {
                    f.Cancel();
                    if (unstorable)
                        *unstorable = true;
                    errorText = SystemErrorText(EILSEQ);
                    return false;
                }
                ok = f.Write(piece.constData(), r.written);
                rest = rest.sliced(r.read);
            }
        }
        ok = ok && f.Commit();
    } else {
        const QByteArray bytes = ToBytes(encoding, withBom);
        ok = f.Open(bytes.size()) && f.Write(bytes) && f.Commit();
    }
    if (!ok)
        errorText = f.Reason();
    return ok;
}


bool TSynDocument::Save(QString &errorText, bool *unstorable)
{
    if (!WriteTo(m_fileName, m_encoding, WritesBom(), errorText, unstorable))
        return false;
    TakeSavedForm();
    TakeDiskState();
    m_ownsFile = true;
    return true;
}

void TSynDocument::TakeDiskState()
{
    m_diskState = FileStateOf(m_fileName);
    m_timeStamp = fileTimeSecs(m_fileName);
}

void TSynDocument::ForgetFile()
{
    m_diskState = TFileState();
    m_ownsFile = false;
}

bool TSynDocument::ChangedOnDisk() const
{
    // Seconds are too coarse: a change in the second of the last save must count too.
    return !m_diskState.Unchanged(FileStateOf(m_fileName));
}
