#include "editor/SearchInFiles.h"

#include "editor/QueltoMDIRules.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QString joinDir(const QString &base, const QString &sub)
{
    if (sub.isEmpty())
        return base;
    return base.endsWith(QLatin1Char('/')) ? base + sub : base + QLatin1Char('/') + sub;
}

// The code point at i and the one before it (surrogate pairs joined).
char32_t codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

char32_t codePointBefore(const QString &text, qsizetype i)
{
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

TCharClass classOfCodePoint(char32_t c)
{
    if (c == '\r' || c == '\n')
        return ccNewLine;
    if (c < 0x20 || c == ' ')
        return ccSpace;
    if (c < 0x80) {
        const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        return word ? ccWord : ccPunctuation;
    }
    switch (QChar::category(c)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return ccNewLine;
    case QChar::Separator_Space:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return ccSpace;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return ccWord;
    default:
        return ccPunctuation;
    }
}

bool isWordStartAt(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return false;
    if (pos == 0)
        return true;
    const TCharClass at = classOfCodePoint(codePointAt(text, pos));
    const TCharClass before = classOfCodePoint(codePointBefore(text, pos));
    return (at == ccWord || at == ccPunctuation) && at != before;
}

bool isWordEndAt(const QString &text, qsizetype pos)
{
    if (pos <= 0)
        return false;
    if (pos >= text.size())
        return true;
    const TCharClass at = classOfCodePoint(codePointAt(text, pos));
    const TCharClass before = classOfCodePoint(codePointBefore(text, pos));
    return (before == ccWord || before == ccPunctuation) && at != before;
}

bool hasUtf16Bom(const char *data, qsizetype size)
{
    return size >= 2
        && ((uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) || (uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF));
}

bool hasUtf16Bom(const QByteArray &bytes)
{
    return hasUtf16Bom(bytes.constData(), bytes.size());
}

bool isAsciiBytes(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    quint64 any = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i)
        any |= p[i];
    return !(any & 0x8080808080808080ULL);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Bytes with ASCII letters in lower case; every other byte as it is.
constexpr std::array<unsigned char, 256> kFolded = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = (i >= 'A' && i <= 'Z') ? (unsigned char)(i + 32) : (unsigned char)(i);
    return t;
}();

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// U+017F and U+212A fold to "s" and "k" when case is ignored; in UTF-8 they are
// C5 BF and E2 84 AA (in Windows-1252 there are no such characters).
bool holdsSequence(const QByteArray &bytes, const char *sequence, qsizetype length)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while ((p = static_cast<const char *>(std::memchr(p, sequence[0], size_t(end - p)))) != nullptr) {
        if (end - p >= length && std::memcmp(p, sequence, size_t(length)) == 0)
            return true;
        ++p;
    }
    return false;
}

bool mayHoldFoldingToAscii(const QByteArray &bytes)
{
    return holdsSequence(bytes, "\xC5\xBF", 2) || holdsSequence(bytes, "\xE2\x84\xAA", 3);
}

QByteArray encodeReplacement(const QString &text, TSynEncoding encoding)
{
    return SynUnicode::Encode(text, encoding, false);
}

// True when byte i of the file lies inside a well-formed UTF-8 sequence that begins before it.
bool insideUtf8Sequence(const QByteArray &bytes, qsizetype i)
{
    if (i <= 0 || i >= bytes.size() || (uchar(bytes[i]) & 0xC0) != 0x80)
        return false;
    for (qsizetype lead = i - 1; lead >= 0 && lead >= i - 3; --lead) {
        if ((uchar(bytes[lead]) & 0xC0) != 0x80)
            return lead + SynUnicode::Utf8SequenceLength(bytes.constData() + lead, bytes.size() - lead) > i;
    }
    return false;
}

// "@charset \"UTF-8\";" at the very start, as style sheets declare it.
QString leadingCharsetRule(const QByteArray &bytes)
{
    static const QByteArray rule("@charset \"");
    if (!bytes.startsWith(rule))
        return {};
    const qsizetype end = bytes.indexOf('"', rule.size());
    if (end < 0 || end - rule.size() > 40)
        return {};
    return QString::fromLatin1(bytes.mid(rule.size(), end - rule.size()));
}

// Byte offsets of rising UTF-16 offsets in valid UTF-8.
class TUtf8Offsets
{
public:
    TUtf8Offsets(const QByteArray &bytes, qsizetype start) : m_bytes(bytes), m_byte(start) {}
    qsizetype ByteOf(qsizetype offset)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.constData());
        while (m_unit < offset && m_byte < m_bytes.size()) {
            const unsigned char c = p[m_byte];
            if (c < 0x80) {
                m_byte += 1;
                m_unit += 1;
            } else if (c < 0xE0) {
                m_byte += 2;
                m_unit += 1;
            } else if (c < 0xF0) {
                m_byte += 3;
                m_unit += 1;
            } else {
                m_byte += 4;
                m_unit += 2;
            }
        }
        return m_byte;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_byte = 0;
    qsizetype m_unit = 0;
};

} // namespace

namespace {

// Lists the files of a folder walk as they are found, each folder's at once. A link to a
// file is left out when the walk lists that file under its own name (its canonical path
// lies below the walk's folder and passes the walk's rules: linked folders are never
// entered, so every file listed under its own name has that path) or through an earlier
// link.
class TFolderWalker
{
public:
    using TEmit = std::function<void(const QStringList &names)>;
    TFolderWalker(const QString &base, bool recursive, const TTextFilter &filter, TEmit listed,
                  const std::atomic<bool> *stop)
        : m_base(base), m_recursive(recursive), m_filter(filter), m_emit(std::move(listed)), m_stop(stop)
    {
    }
    void Walk(const QString &subDir)
    {
        const QString top = joinDir(m_base, subDir);
        const QString root = QFileInfo(top).canonicalFilePath();
        if (!root.isEmpty())
            m_rootPrefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        walk(subDir);
    }

private:
    bool passes(const QString &name)
    {
        if (name.startsWith(QLatin1Char('~')))
            return false;
        const QString ext = ExtractExtNoDot(name);
        auto known = m_passes.constFind(ext);
        if (known == m_passes.cend())
            known = m_passes.insert(ext, m_filter.MatchesFilter(ext));
        return known.value();
    }
    // True when the link's file is listed under its own name or was reached before.
    bool reachedOtherwise(const QString &link)
    {
        const QString target = QFileInfo(link).canonicalFilePath();
        if (target.isEmpty())
            return false;
        if (!m_rootPrefix.isEmpty() && target.startsWith(m_rootPrefix)) {
            const QString rel = target.mid(m_rootPrefix.size());
            const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
            if ((m_recursive || slash < 0) && passes(rel.mid(slash + 1)))
                return true;
        }
        if (m_reached.contains(target))
            return true;
        m_reached.insert(target);
        return false;
    }
    void walk(const QString &subDir)
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            return;
        const QString dir = joinDir(m_base, subDir);
        QStringList folders;
        QStringList files;
        QStringList links;
        ListLocalNames(dir, folders, files, &links);
        if (m_recursive) {
            for (const QString &name : std::as_const(folders))
                walk(subDir.isEmpty() ? name : subDir + QLatin1Char('/') + name);
        }
        QStringList listed;
        for (const QString &name : std::as_const(files)) {
            if (!passes(name))
                continue;
            const QString path = joinDir(dir, name);
            if (!links.isEmpty() && std::binary_search(links.cbegin(), links.cend(), name) && reachedOtherwise(path))
                continue;
            listed << path;
        }
        if (!listed.isEmpty())
            m_emit(listed);
    }

    const QString m_base;
    const bool m_recursive;
    const TTextFilter &m_filter;
    const TEmit m_emit;
    const std::atomic<bool> *m_stop;
    QString m_rootPrefix;
    // the filter's answer per extension, asked once for each (the masks are parsed on every question)
    QHash<QString, bool> m_passes;
    QSet<QString> m_reached; // the files of the links listed so far, outside the walk's own
};

} // namespace

void CollectFiles(const QString &base, const QString &subDir, QStringList &list, bool recursive,
                  const TTextFilter &filter)
{
    TFolderWalker walker(base, recursive, filter, [&list](const QStringList &names) { list << names; }, nullptr);
    walker.Walk(subDir);
}

QStringList OneNamePerFile(const QStringList &names)
{
    QStringList out;
    QHash<QPair<quint64, quint64>, qsizetype> placed; // a file's place in out
    for (const QString &name : names) {
        const TFileState state = FileStateOf(name);
        if (!state.Exists) {
            out << name;
            continue;
        }
        const QPair<quint64, quint64> id(state.Device, state.Inode);
        const auto at = placed.constFind(id);
        if (at == placed.cend()) {
            placed.insert(id, out.size());
            out << name;
        } else if (QFileInfo(out.at(at.value())).canonicalFilePath() != QDir::cleanPath(out.at(at.value()))
                   && QFileInfo(name).canonicalFilePath() == QDir::cleanPath(name)) {
            out[at.value()] = name;
        }
    }
    return out;
}

bool TTakenFiles::Take(const TFileState &file)
{
    if (!file.Exists)
        return true;
    const QPair<quint64, quint64> id(file.Device, file.Inode);
    if (m_taken.contains(id))
        return false;
    m_taken.insert(id);
    return true;
}

void TTakenFiles::Add(const TFileState &file)
{
    if (file.Exists)
        m_taken.insert({file.Device, file.Inode});
}

bool FileUnchangedSince(const QString &fileName, const TFileState &stamp)
{
    return stamp.Exists && stamp.Unchanged(FileStateOf(fileName));
}

TSearchLoad LoadSearchFile(const QString &fileName, TSearchFile &file, QString *error)
{
    const TSearchLoad load = ReadSearchFile(fileName, file, error);
    if (load == slOk)
        DecodeSearchFile(file);
    return load;
}

namespace {

// The first read of a file: a NUL byte in it rules out the rest, unless a UTF-16 mark leads.
constexpr qsizetype HeadSize = 64 * 1024;
// A buffer that grew for a big file is not kept for the small ones after it.
constexpr qsizetype KeptRoom = 8 * 1024 * 1024;

TSearchLoad unreadable(int err, QString *error)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return slUnreadable;
}

} // namespace

TSearchFolder::~TSearchFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int TSearchFolder::Open(const QString &folder)
{
    if (folder == m_path)
        return m_fd;
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = folder;
    // only a place to look names up in: it needs no right to list the folder
    m_fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return m_fd;
}

namespace {

TSearchLoad readSearchFile(int dirFd, const QByteArray &name, TSearchFile &file, bool stamp, QString *error,
                           const std::atomic<bool> *stop);

} // namespace

TSearchLoad ReadSearchFile(const QString &fileName, TSearchFile &file, QString *error)
{
    return readSearchFile(AT_FDCWD, QFile::encodeName(fileName), file, true, error, nullptr);
}

TSearchLoad ReadSearchFile(const QString &fileName, TSearchFile &file, TSearchFolder &folder, bool stamp,
                           QString *error, const std::atomic<bool> *stop)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dirFd = slash > 0 ? folder.Open(fileName.left(slash)) : -1;
    if (dirFd < 0)
        return readSearchFile(AT_FDCWD, QFile::encodeName(fileName), file, stamp, error, stop);
    return readSearchFile(dirFd, QFile::encodeName(fileName.mid(slash + 1)), file, stamp, error, stop);
}

namespace {

// What one read takes at most when the reader may be stopped.
constexpr qsizetype StoppablePart = 4 * 1024 * 1024;

TSearchLoad readSearchFile(int dirFd, const QByteArray &name, TSearchFile &file, bool stamp, QString *error,
                           const std::atomic<bool> *stop)
{
    QByteArray bytes = std::move(file.Bytes);
    file = TSearchFile();
    bytes.resize(0);
    // Every return leaves the buffer to the file, empty unless the file is text.
    struct TGiveBack {
        TSearchFile &file;
        QByteArray &bytes;
        ~TGiveBack() { file.Bytes = std::move(bytes); }
    } giveBack{file, bytes};
    // A FIFO put in place of a listed file must not block the open; reads of regular files
    // do not look at the flag.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return slMissing;
        return unreadable(err, error);
    }
    struct stat st {};
    struct stat after {};
    bool haveAfter = false;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok)
        file.Opened = FileStateOf(st);
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return unreadable(EINVAL, error);
    }
    bool notText = false;
    bool nulSeen = false;
    qsizetype nulChecked = 0; // bytes looked at for a NUL
    qsizetype got = 0;
    if (ok) {
        // read to the end: the size may change while we read
        const qsizetype want = qsizetype(st.st_size) + 1;
        if (bytes.capacity() > KeptRoom && want < bytes.capacity() / 4)
            bytes = QByteArray();
        if (want > bytes.capacity()) {
            // a new buffer, not a larger copy of the old one; room for some growth
            const qsizetype room = qMax(want, 2 * bytes.capacity());
            bytes = QByteArray();
            bytes.reserve(room);
        }
        bytes.resize(want);
        bool head = true;
        for (;;) {
            if (got == bytes.size())
                bytes.resize(got * 2 + 4096);
            qsizetype room = bytes.size() - got;
            if (head)
                room = qMin(room, HeadSize);
            if (stop) {
                if (stop->load(std::memory_order_relaxed)) {
                    ::close(fd);
                    bytes.resize(0);
                    file.Opened = TFileState();
                    return slMissing;
                }
                room = qMin(room, StoppablePart);
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(room));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
            if (head) {
                head = false;
                nulSeen = std::memchr(bytes.constData(), 0, size_t(got)) != nullptr;
                nulChecked = got;
                if (nulSeen && got >= 2 && !hasUtf16Bom(bytes.constData(), got)) {
                    notText = true;
                    break;
                }
            }
            // A short read is the end (when the size says so, if the state is taken): no
            // read of nothing to learn it.
            if (n < room && !stamp)
                break;
            if (n < room && ::fstat(fd, &after) == 0 && qint64(after.st_size) == got) {
                haveAfter = true;
                break;
            }
        }
        bytes.resize(got);
        // The state the bytes were read in; a file that grew or shrank meanwhile has none.
        if (stamp && ok && !notText && (haveAfter || ::fstat(fd, &after) == 0) && qint64(after.st_size) == got
            && after.st_mtim.tv_sec == st.st_mtim.tv_sec && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
            file.Stamp = FileStateOf(after);
    }
    const int err = errno;
    ::close(fd);
    if (!ok) {
        bytes.resize(0);
        return unreadable(err, error);
    }
    // NUL bytes belong to UTF-16 text only, and only to UTF-16 that the detection takes.
    if (!notText && !nulSeen && bytes.size() > nulChecked)
        nulSeen = std::memchr(bytes.constData() + nulChecked, 0, size_t(bytes.size() - nulChecked)) != nullptr;
    if (!notText && nulSeen)
        notText = !hasUtf16Bom(bytes) || SynUnicode::DetectEncoding(bytes).encoding == seAnsi;
    if (notText) {
        bytes.resize(0);
        file.Stamp = TFileState();
        return slNotText;
    }
    return slOk;
}

} // namespace

void DecodeSearchFile(TSearchFile &file)
{
    // Decoded unit for unit: every offset of the text maps back to its bytes.
    file.Detected = SynUnicode::DetectEncoding(file.Bytes);
    file.Text = SynUnicode::Decode(file.Bytes, file.Detected);
}

TSynEncoding ReplacementEncoding(const TSearchFile &file)
{
    if (file.Detected.encoding != seAnsi || !isAsciiBytes(file.Bytes))
        return file.Detected.encoding;
    QString declared = leadingCharsetRule(file.Bytes);
    if (declared.isEmpty()) {
        const HtmlCharset::TRange r = HtmlCharset::FindMetaCharset(file.Text);
        if (r.Found())
            declared = file.Text.mid(r.Start, r.Length);
    }
    // ASCII cannot be UTF-16: only UTF-8 changes the choice.
    return HtmlCharset::EncodingOfCharset(declared) == seUTF8 ? seUTF8 : seAnsi;
}

bool IsWordAt(const QString &text, qsizetype start, qsizetype end)
{
    return start < end && isWordStartAt(text, start) && isWordEndAt(text, end);
}

TByteSearcher::TByteSearcher(const QByteArray &needle, bool foldAscii) : m_needle(needle), m_fold(foldAscii)
{
    if (m_needle.isEmpty())
        return;
    if (m_fold) {
        for (char &c : m_needle)
            c = asciiLower(c);
    }
    const auto first = uchar(m_needle.front());
    const auto last = uchar(m_needle.back());
    m_firstOr = m_fold && isAsciiLetter(first) ? 0x20 : 0;
    m_lastOr = m_fold && isAsciiLetter(last) ? 0x20 : 0;
}

bool TByteSearcher::EqualAt(const unsigned char *at) const
{
    const auto *needle = reinterpret_cast<const unsigned char *>(m_needle.constData());
    const qsizetype m = m_needle.size();
    if (!m_fold)
        return std::memcmp(at, needle, size_t(m)) == 0;
    for (qsizetype k = 0; k < m; ++k) {
        if (kFolded[at[k]] != needle[k])
            return false;
    }
    return true;
}

qsizetype TByteSearcher::IndexIn(const char *data, qsizetype size, qsizetype from) const
{
    const qsizetype m = m_needle.size();
    if (m == 0 || from < 0 || size - from < m)
        return -1;
    const auto *hay = reinterpret_cast<const unsigned char *>(data);
    if (m == 1 && !m_fold) {
        const void *hit = std::memchr(hay + from, m_needle.front(), size_t(size - from));
        return hit ? static_cast<const unsigned char *>(hit) - hay : -1;
    }
    const qsizetype lastStart = size - m;
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen starts at a time: the needle's first and last bytes (a letter's bit 0x20 set
    // when folding) pick the candidates, compared whole only then.
    const __m128i first = _mm_set1_epi8(char(m_needle.front()));
    const __m128i last = _mm_set1_epi8(char(m_needle.back()));
    const __m128i firstOr = _mm_set1_epi8(char(m_firstOr));
    const __m128i lastOr = _mm_set1_epi8(char(m_lastOr));
    for (; i + 15 <= lastStart; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i)), firstOr);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + m - 1)), lastOr);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (EqualAt(hay + i + bit))
                return i + bit;
            mask &= mask - 1;
        }
    }
#else
    if (!m_fold) {
        const void *hit = memmem(hay + from, size_t(size - from), m_needle.constData(), size_t(m));
        return hit ? static_cast<const unsigned char *>(hit) - hay : -1;
    }
#endif
    const auto firstByte = uchar(m_needle.front());
    for (; i <= lastStart; ++i) {
        if ((hay[i] | m_firstOr) == firstByte && EqualAt(hay + i))
            return i;
    }
    return -1;
}

TTextFinder::TTextFinder(const QString &what, const TSearchOptions &options)
    : m_matcher(what, options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
      m_length(what.size()),
      m_wholeWord(options.WholeWord)
{
    if (what.isEmpty())
        return;
    const bool fold = !options.MatchCase;
    auto foldsOutside = [fold](const QByteArray &ascii) {
        return fold && (ascii.contains('s') || ascii.contains('S') || ascii.contains('k') || ascii.contains('K'));
    };
    bool ascii = true;
    for (const QChar c : what)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        m_bytes = TByteSearcher(what.toLatin1(), fold);
        m_foldsOutside = foldsOutside(what.toLatin1());
        return;
    }
    if (!fold) {
        // the text in either encoding a file can be read in; a lone surrogate is in neither
        const QByteArray utf8 = what.toUtf8();
        if (QString::fromUtf8(utf8) != what)
            return;
        m_utf8Part = TByteSearcher(utf8, false);
        if (Win1252::canEncode(what))
            m_ansiPart = TByteSearcher(Win1252::encode(what), false);
        return;
    }
    // Ignoring case, only ASCII stands for ASCII (U+017F and U+212A aside): its longest run.
    qsizetype best = 0;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < what.size();) {
        qsizetype j = i;
        while (j < what.size() && what.at(j).unicode() < 0x80)
            ++j;
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j + 1;
    }
    if (bestLength == 0)
        return;
    const QByteArray run = what.mid(best, bestLength).toLatin1();
    m_utf8Part = TByteSearcher(run, true);
    m_partFoldsOutside = foldsOutside(run);
}

bool TTextFinder::MatchesBytes(const QByteArray &bytes) const
{
    return !m_bytes.IsEmpty() && !hasUtf16Bom(bytes) && !(m_foldsOutside && mayHoldFoldingToAscii(bytes));
}

bool TTextFinder::MayMatchBytes(const QByteArray &bytes) const
{
    if (hasUtf16Bom(bytes))
        return true;
    // ASCII characters are single bytes in UTF-8 and in Windows-1252
    if (!m_bytes.IsEmpty())
        return (m_foldsOutside && mayHoldFoldingToAscii(bytes)) || m_bytes.FoundIn(bytes);
    if (m_utf8Part.IsEmpty() || (m_partFoldsOutside && mayHoldFoldingToAscii(bytes)))
        return true;
    return m_utf8Part.FoundIn(bytes) || (!m_ansiPart.IsEmpty() && m_ansiPart.FoundIn(bytes));
}

qsizetype TTextFinder::FindNext(const QString &text, qsizetype from) const
{
    if (m_length == 0)
        return -1;
    qsizetype p = m_matcher.indexIn(text, from);
    while (m_wholeWord && p >= 0 && !IsWordAt(text, p, p + m_length))
        p = m_matcher.indexIn(text, p + 1);
    return p;
}

TBufferCoord TLineCursor::CoordOf(qsizetype offset)
{
    if (offset < m_pos)
        TextChanged(0);
    const qsizetype n = m_text.size();
    qsizetype i = m_pos;
    while (i < offset && i < n) {
        const QChar c = m_text.at(i);
        if (c == QLatin1Char('\n')) {
            ++m_line;
            m_lineStart = i + 1;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < n && m_text.at(i + 1) == QLatin1Char('\n')) {
                if (i + 1 >= offset)
                    break; // between CR and LF: still on this line
                ++i;
            }
            ++m_line;
            m_lineStart = i + 1;
        }
        ++i;
    }
    m_pos = qMax(m_pos, qMin(offset, i));
    return TBufferCoord{int(offset - m_lineStart + 1), m_line};
}

qsizetype TLineCursor::LineStart(qsizetype offset)
{
    CoordOf(offset);
    return m_lineStart;
}

qsizetype TLineCursor::LineEnd(qsizetype offset) const
{
    qsizetype i = offset;
    while (i < m_text.size() && m_text.at(i) != QLatin1Char('\r') && m_text.at(i) != QLatin1Char('\n'))
        ++i;
    return i;
}

void TLineCursor::TextChanged(qsizetype at)
{
    if (at < m_pos) {
        m_pos = 0;
        m_lineStart = 0;
        m_line = m_firstLine;
    }
}

TSearchHit MakeSearchHit(const QString &text, qsizetype start, qsizetype end, TLineCursor &lines)
{
    TSearchHit hit;
    hit.Pos.BBegin = lines.CoordOf(start);
    const qsizetype lineStart = lines.LineStart(start);
    const qsizetype lineEnd = lines.LineEnd(start);
    hit.Pos.BEnd = lines.CoordOf(end);
    const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
    const qsizetype markStart = start - lineStart;
    // A match that runs into the next line is marked to the end of its first line.
    const qsizetype markEnd = qMin(end, lineEnd) - lineStart;
    qsizetype first = 0;
    while (first < line.size() && (line.at(first) == QLatin1Char(' ') || line.at(first) == QLatin1Char('\t')))
        ++first;
    hit.Pos.FSpaces = int(first + 1);
    // The line with "|" before and after the match, trimmed (Delphi's Trim, characters up
    // to the blank) but never into the match and its bars.
    qsizetype lead = 0;
    while (lead < markStart && line.at(lead).unicode() <= ' ')
        ++lead;
    qsizetype tail = line.size();
    while (tail > markEnd && line.at(tail - 1).unicode() <= ' ')
        --tail;
    char digits[16];
    const qsizetype numberSize = std::to_chars(digits, digits + sizeof digits, hit.Pos.BBegin.Line).ptr - digits;
    QString shown;
    shown.reserve(numberSize + 2 + (tail - lead) + 2);
    shown.append(QLatin1String(digits, numberSize)).append(QLatin1String(": "));
    shown.append(line.mid(lead, markStart - lead)).append(QLatin1Char('|'));
    shown.append(line.mid(markStart, markEnd - markStart)).append(QLatin1Char('|'));
    shown.append(line.mid(markEnd, tail - markEnd));
    hit.Text = shown;
    hit.MarkStart = int(numberSize + 2 + markStart - lead + 1);
    hit.MarkLength = int(markEnd - markStart);
    return hit;
}

namespace {

TReplaceRefusal refusalFor(TSynEncoding encoding, const QString &replacement)
{
    return encoding == seAnsi && !Win1252::canEncode(replacement) ? rrEncoding : rrNone;
}

} // namespace

TReplaceRefusal CheckReplaceable(const TSearchFile &file, const QString &replacement)
{
    return refusalFor(ReplacementEncoding(file), replacement);
}

TFileSearchResult SearchFile(TSearchFile &file, const TFileSearchRequest &request)
{
    TFileSearchResult result;
    const TTextFinder &finder = *request.Finder;
    const QString *replacement = request.Replacement;
    QString &text = file.Text;
    TLineCursor lines(text);
    bool replaceAll = !request.Confirm;
    bool checked = false;
    TSynEncoding writeEncoding = file.Detected.encoding;
    // Offsets of the replaced ranges in the original text, in rising order.
    QList<QPair<qsizetype, qsizetype>> edits;
    qsizetype delta = 0; // current offset - original offset, behind the last replacement
    qsizetype pos = 0;
    // Windows-1252 text is one character per byte: the offset behind the last replacement
    // minus delta is the byte in the file.
    const bool bytewise = file.Detected.encoding == seAnsi && !file.Bytes.isEmpty();
    for (;;) {
        const qsizetype p = finder.FindNext(text, pos);
        if (p < 0)
            break;
        const qsizetype end = p + finder.Length();
        if (bytewise && (insideUtf8Sequence(file.Bytes, p - delta) || insideUtf8Sequence(file.Bytes, end - delta))) {
            ++result.PassedOver;
            pos = p + 1;
            continue;
        }
        if (replacement && !checked) {
            checked = true;
            // taken from the text as read: a replacement may change the declaration
            writeEncoding = ReplacementEncoding(file);
            result.Refusal = refusalFor(writeEncoding, *replacement);
            if (result.Refusal == rrNone && request.BeforeFirstReplace && !request.BeforeFirstReplace()) {
                result.Cancelled = true;
                result.Hits.clear();
                return result;
            }
        }
        if (!replacement || result.Refusal != rrNone) {
            result.Hits << MakeSearchHit(text, p, end, lines);
            pos = end;
            continue;
        }
        if (!replaceAll) {
            const qsizetype ls = lines.LineStart(p);
            const TMatchAnswer answer = request.Confirm(text.mid(ls, lines.LineEnd(p) - ls));
            if (answer == maCancel) {
                result.Cancelled = true;
                result.Hits.clear();
                result.Replaced = 0;
                return result;
            }
            if (answer == maNo) {
                pos = end;
                continue;
            }
            if (answer == maAllInFile)
                replaceAll = true;
        }
        lines.CoordOf(p);
        edits.append({p - delta, end - delta});
        text.replace(p, end - p, *replacement);
        lines.TextChanged(p);
        const qsizetype newEnd = p + replacement->size();
        delta += replacement->size() - (end - p);
        result.Hits << MakeSearchHit(text, p, newEnd, lines);
        ++result.Replaced;
        pos = newEnd;
    }
    if (result.Replaced == 0)
        return result;

    const TSynEncoding enc = file.Detected.encoding;
    const QByteArray repl = encodeReplacement(*replacement, writeEncoding);
    const qsizetype bom = file.Detected.hasBom ? SynUnicode::BomLength(enc) : 0;
    const QByteArray &src = file.Bytes;
    QByteArray out;
    out.reserve(src.size() + edits.size() * (repl.size() + 1));
    TUtf8Offsets utf8(src, bom);
    auto byteOf = [&](qsizetype offset) -> qsizetype {
        switch (enc) {
        case seUTF8: return utf8.ByteOf(offset);
        case seUTF16LE:
        case seUTF16BE: return bom + 2 * offset;
        case seAnsi: break;
        }
        return offset;
    };
    qsizetype copied = 0;
    for (const auto &e : std::as_const(edits)) {
        const qsizetype b0 = byteOf(e.first);
        const qsizetype b1 = byteOf(e.second);
        out.append(src.constData() + copied, b0 - copied);
        out.append(repl);
        copied = b1;
    }
    out.append(src.constData() + copied, src.size() - copied);
    result.NewBytes = out;
    return result;
}

namespace {

// Word classes of the 256 Windows-1252 characters.
const std::array<TCharClass, 256> &ansiClasses()
{
    static const std::array<TCharClass, 256> classes = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = Win1252::decode(all);
        std::array<TCharClass, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = classOfCodePoint(text.at(i).unicode());
        return t;
    }();
    return classes;
}

// The 256 Windows-1252 characters.
const std::array<char16_t, 256> &ansiChars()
{
    static const std::array<char16_t, 256> chars = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = Win1252::decode(all);
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = text.at(i).unicode();
        return t;
    }();
    return chars;
}

// The code point of the sequence at p in valid UTF-8.
char32_t utf8CodePointAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return c;
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (end - p < length)
        return 0xFFFD;
    char32_t cp = c & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}

#if !defined(__SSE2__)
// True when some byte of the eight is CR, LF or another byte below 0x0E.
bool hasByteBelow14(quint64 w)
{
    return ((w - 0x0E0E0E0E0E0E0E0EULL) & ~w & 0x8080808080808080ULL) != 0;
}
#endif

// A file's bytes as its decoded text sees them (UTF-8 or Windows-1252, never UTF-16):
// characters and word classes at byte offsets, lengths in UTF-16 units, parts decoded.
class TByteText
{
public:
    TByteText(const QByteArray &bytes, const SynUnicode::TDetected &detected)
        : m_p(reinterpret_cast<const unsigned char *>(bytes.constData())), m_size(bytes.size()),
          m_utf8(detected.encoding == seUTF8),
          m_start(detected.hasBom ? SynUnicode::BomLength(detected.encoding) : 0)
    {
    }
    const unsigned char *Data() const { return m_p; }
    qsizetype Size() const { return m_size; }
    // Where the text begins: behind a UTF-8 byte-order mark.
    qsizetype Start() const { return m_start; }

    // IsWordAt on the decoded text, for a match from byte start to byte end.
    bool IsWordAt(qsizetype start, qsizetype end) const
    {
        return start < end && isWordStart(start) && isWordEnd(end);
    }
    qsizetype Units(qsizetype from, qsizetype to) const
    {
        if (!m_utf8)
            return to - from;
        qsizetype units = 0;
        for (qsizetype i = from; i < to; ++i) {
            const unsigned char c = m_p[i];
            units += (c & 0xC0) != 0x80; // a lead or ASCII byte starts a character...
            units += c >= 0xF0;          // ... and four bytes need a surrogate pair
        }
        return units;
    }
    // Decodes bytes from..to to out (room for Units(from, to)); the end of what it wrote.
    char16_t *DecodeTo(char16_t *out, qsizetype from, qsizetype to) const
    {
        if (!m_utf8) {
            const std::array<char16_t, 256> &chars = ansiChars();
            for (qsizetype i = from; i < to; ++i)
                *out++ = chars[m_p[i]];
            return out;
        }
        for (qsizetype i = from; i < to;) {
            const unsigned char c = m_p[i];
            if (c < 0x80) {
                *out++ = c;
                ++i;
                continue;
            }
            const char32_t cp = utf8CodePointAt(m_p + i, m_p + to);
            i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (cp >= 0x10000) {
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
            } else {
                *out++ = char16_t(cp);
            }
        }
        return out;
    }
    QString Decode(qsizetype from, qsizetype to) const
    {
        const QByteArrayView part(reinterpret_cast<const char *>(m_p) + from, to - from);
        if (!m_utf8)
            return Win1252::decode(part);
        // as the whole file is decoded: a U+FEFF at the start of the part stays
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return d.decode(part);
    }

private:
    TCharClass classAt(qsizetype i) const
    {
        const unsigned char c = m_p[i];
        if (c < 0x80 || !m_utf8)
            return ansiClasses()[c];
        return classOfCodePoint(utf8CodePointAt(m_p + i, m_p + m_size));
    }
    TCharClass classBefore(qsizetype i) const
    {
        const unsigned char c = m_p[i - 1];
        if (c < 0x80 || !m_utf8)
            return ansiClasses()[c];
        qsizetype lead = i - 1;
        while (lead > m_start && lead > i - 4 && (m_p[lead] & 0xC0) == 0x80)
            --lead;
        return classOfCodePoint(utf8CodePointAt(m_p + lead, m_p + i));
    }
    bool isWordStart(qsizetype pos) const
    {
        if (pos >= m_size)
            return false;
        if (pos == m_start)
            return true;
        const TCharClass at = classAt(pos);
        return (at == ccWord || at == ccPunctuation) && at != classBefore(pos);
    }
    bool isWordEnd(qsizetype pos) const
    {
        if (pos <= m_start)
            return false;
        if (pos >= m_size)
            return true;
        const TCharClass before = classBefore(pos);
        return (before == ccWord || before == ccPunctuation) && classAt(pos) != before;
    }

    const unsigned char *m_p;
    qsizetype m_size;
    bool m_utf8;
    qsizetype m_start;
};

// TLineCursor's line count over the bytes: the line (from 1) of rising byte offsets and
// the byte its line begins at. Offsets between CR and LF are still on the CR's line.
class TByteLines
{
public:
    explicit TByteLines(const TByteText &text) : m_p(text.Data()), m_size(text.Size()), m_pos(text.Start()), m_lineStart(text.Start()) {}
    void MoveTo(qsizetype offset)
    {
        qsizetype i = m_pos;
        while (i < offset && i < m_size) {
#if defined(__SSE2__)
            // sixteen bytes at a time while they hold no CR: their LFs counted at once
            while (i + 16 <= offset) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_p + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) != 0)
                    break;
                const auto lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                if (lf != 0) {
                    m_line += __builtin_popcount(lf);
                    m_lineStart = i + (31 - __builtin_clz(lf)) + 1;
                }
                i += 16;
            }
#else
            // eight bytes at a time past those without a line break
            while (i + 8 <= offset) {
                quint64 w;
                std::memcpy(&w, m_p + i, 8);
                if (hasByteBelow14(w))
                    break;
                i += 8;
            }
#endif
            if (i >= offset)
                break;
            const unsigned char c = m_p[i];
            if (c == '\n') {
                ++m_line;
                m_lineStart = i + 1;
            } else if (c == '\r') {
                if (i + 1 < m_size && m_p[i + 1] == '\n') {
                    if (i + 1 >= offset)
                        break;
                    ++i;
                }
                ++m_line;
                m_lineStart = i + 1;
            }
            ++i;
        }
        m_pos = qMax(m_pos, qMin(offset, i));
    }
    int Line() const { return m_line; }
    qsizetype LineStart() const { return m_lineStart; }

private:
    const unsigned char *m_p;
    qsizetype m_size;
    qsizetype m_pos;
    qsizetype m_lineStart;
    int m_line = 1;
};

// The hit of a match from byte start to end: its lines decoded alone, as MakeSearchHit
// takes them from the whole text.
TSearchHit byteHit(const TByteText &text, TByteLines &lines, qsizetype start, qsizetype end)
{
    lines.MoveTo(start);
    const qsizetype lineStart = lines.LineStart();
    const unsigned char *p = text.Data();
    qsizetype lineEnd = start;
    while (lineEnd < text.Size() && p[lineEnd] != '\r' && p[lineEnd] != '\n')
        ++lineEnd;
    if (lineEnd >= end) {
        // The match within one line: MakeSearchHit straight from the bytes. Blanks, tabs
        // and line breaks are single bytes in UTF-8 and in Windows-1252, and an ASCII
        // match is as many units as bytes.
        TSearchHit hit;
        const qsizetype column = text.Units(lineStart, start);
        hit.Pos.BBegin = TBufferCoord{int(column + 1), lines.Line()};
        hit.Pos.BEnd = TBufferCoord{int(column + (end - start) + 1), lines.Line()};
        qsizetype first = lineStart;
        while (first < lineEnd && (p[first] == ' ' || p[first] == '\t'))
            ++first;
        hit.Pos.FSpaces = int(first - lineStart + 1);
        qsizetype lead = lineStart;
        while (lead < start && p[lead] <= ' ')
            ++lead;
        qsizetype tail = lineEnd;
        while (tail > end && p[tail - 1] <= ' ')
            --tail;
        char digits[16];
        const qsizetype numberSize = std::to_chars(digits, digits + sizeof digits, hit.Pos.BBegin.Line).ptr - digits;
        const qsizetype before = text.Units(lead, start);
        QString shown(numberSize + 2 + before + 1 + (end - start) + 1 + text.Units(end, tail), Qt::Uninitialized);
        auto *out = reinterpret_cast<char16_t *>(shown.data());
        for (qsizetype i = 0; i < numberSize; ++i)
            *out++ = char16_t(digits[i]);
        *out++ = ':';
        *out++ = ' ';
        out = text.DecodeTo(out, lead, start);
        *out++ = '|';
        out = text.DecodeTo(out, start, end);
        *out++ = '|';
        text.DecodeTo(out, end, tail);
        hit.Text = shown;
        hit.MarkStart = int(numberSize + 2 + before + 1);
        hit.MarkLength = int(end - start);
        return hit;
    }
    // through the line break behind the match: all MakeSearchHit looks at
    qsizetype stop = end;
    while (stop < text.Size() && p[stop] != '\r' && p[stop] != '\n')
        ++stop;
    stop = qMin(stop + 1, text.Size());
    const QString part = text.Decode(lineStart, stop);
    const qsizetype from = text.Units(lineStart, start);
    TLineCursor partLines(part, lines.Line());
    return MakeSearchHit(part, from, from + text.Units(start, end), partLines);
}

TFileSearchResult searchBytes(TSearchFile &file, const TTextFinder &finder)
{
    TFileSearchResult result;
    const QByteArray &bytes = file.Bytes;
    qsizetype p = finder.FindNextBytes(bytes, 0);
    if (p < 0)
        return result;
    file.Detected = SynUnicode::DetectEncoding(bytes);
    const TByteText text(bytes, file.Detected);
    TByteLines lines(text);
    while (p >= 0) {
        const qsizetype end = p + finder.Length(); // ASCII: one byte per unit
        if (finder.WholeWord() && !text.IsWordAt(p, end)) {
            p = finder.FindNextBytes(bytes, p + 1);
            continue;
        }
        result.Hits << byteHit(text, lines, p, end);
        p = finder.FindNextBytes(bytes, end);
    }
    return result;
}

} // namespace

TFileSearchResult SearchReadFile(TSearchFile &file, const TFileSearchRequest &request)
{
    const TTextFinder &finder = *request.Finder;
    if (!request.Replacement && finder.MatchesBytes(file.Bytes))
        return searchBytes(file, finder);
    if (!finder.MayMatchBytes(file.Bytes))
        return {};
    DecodeSearchFile(file);
    return SearchFile(file, request);
}

namespace {

// What the workers read ahead of the taker at most: files, and bytes kept for it.
constexpr qsizetype MaxFilesAhead = 512;
// Searched files leave only their hits, which the results keep anyway: the workers need not
// wait for a taker that is slower than they are (it builds the result tree).
constexpr qsizetype MaxSearchedAhead = qsizetype(1) << 24;
constexpr qsizetype MaxBytesAhead = 64 * 1024 * 1024;
// Files that wake a waiting thread at once: each wake-up costs a switch of threads, which
// a thread that waits for one file after another would pay for every file.
constexpr qsizetype WakeBatch = 32;
// Files a searching worker takes at once.
constexpr qsizetype ClaimBatch = 8;

} // namespace

TSearchReadAhead::TSearchReadAhead(const QStringList &files, const TFileSearchRequest *search, int threads)
    : m_files(files), m_listed(true), m_search(search), m_done(size_t(files.size()))
{
    Start(files.isEmpty() ? 0 : int(qMin(qsizetype(threads), files.size())));
}

TSearchReadAhead::TSearchReadAhead(const TSearchWalk &walk, const TFileSearchRequest *search, int threads)
    : m_search(search)
{
    m_walker = std::jthread([this, walk] { List(walk); });
    Start(threads);
}

void TSearchReadAhead::Start(int threads)
{
    m_workers.reserve(size_t(qMax(0, threads)));
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { Work(); });
}

TSearchReadAhead::~TSearchReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_room.notify_all();
    // each ends after the part it reads, the walk after its folder
    if (m_walker.joinable())
        m_walker.join();
    m_workers.clear();
}

int TSearchReadAhead::DefaultThreads()
{
    // Two readers beside the taker and the walk: more only compete for the same disk and
    // file-system locks.
    const int cores = int(std::thread::hardware_concurrency());
    return qBound(1, cores - 1, 2);
}

void TSearchReadAhead::List(const TSearchWalk &walk)
{
    TFolderWalker walker(
        walk.Folder, walk.Recursive, *walk.Filter,
        [this](const QStringList &names) {
            bool wake = false;
            {
                const std::lock_guard lock(m_mutex);
                m_files << names;
                m_done.resize(size_t(m_files.size()));
                wake = m_workersWaiting > 0 && m_files.size() - m_next >= WakeBatch;
            }
            if (wake)
                m_room.notify_all();
        },
        &m_stop);
    try {
        walker.Walk(QString());
    } catch (...) {
        // out of memory while listing: the files listed so far are searched
    }
    {
        const std::lock_guard lock(m_mutex);
        m_listed = true;
    }
    m_room.notify_all();
    m_ready.notify_all();
}

qsizetype TSearchReadAhead::WaitListed()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_listed; });
    return m_files.size();
}

qsizetype TSearchReadAhead::ListedCount()
{
    const std::lock_guard lock(m_mutex);
    return m_listed ? m_files.size() : -1;
}

bool TSearchReadAhead::Finished()
{
    const std::lock_guard lock(m_mutex);
    return m_listed && m_taken >= m_files.size();
}

bool TSearchReadAhead::TakeNext(TReadAheadFile &file, int waitMs)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [this] { return m_taken < m_files.size() && m_done[size_t(m_taken)] != nullptr; };
    m_takerWaits = true;
    const bool got = m_ready.wait_for(lock, std::chrono::milliseconds(waitMs),
                                      [&] { return ready() || (m_listed && m_taken >= m_files.size()); });
    m_takerWaits = false;
    if (!got || !ready())
        return false;
    const std::unique_ptr<TReadAheadFile> done = std::move(m_done[size_t(m_taken)]);
    m_bytesAhead -= done->File.Bytes.size();
    ++m_taken;
    // workers wait for room ahead only at the bounds: woken when both have room again
    const bool wake = m_workersWaiting > 0 && m_next - m_taken <= maxAhead() - WakeBatch
        && (m_bytesAhead <= MaxBytesAhead - MaxBytesAhead / 4 || m_next == m_taken);
    lock.unlock();
    if (wake)
        m_room.notify_all();
    file = std::move(*done);
    return true;
}

qsizetype TSearchReadAhead::maxAhead() const
{
    return m_search ? MaxSearchedAhead : MaxFilesAhead;
}

bool TSearchReadAhead::takerMayGoOn() const
{
    // A run of files done for it, or the last ones, or all there is while workers wait at a
    // bound; otherwise the taker's own time-out lets it go on.
    qsizetype i = m_taken;
    while (i < m_next && m_done[size_t(i)] && i - m_taken < WakeBatch)
        ++i;
    return i > m_taken
        && (i - m_taken >= WakeBatch
            || (i == m_next && ((m_listed && m_next == m_files.size()) || m_workersWaiting > 0)));
}

void TSearchReadAhead::Work()
{
    TSearchFile file; // the worker's buffer, kept from file to file when only results leave
    TSearchFolder folder;
    QStringList names;
    for (;;) {
        qsizetype first = 0;
        {
            std::unique_lock lock(m_mutex);
            ++m_workersWaiting;
            m_room.wait(lock, [this] {
                // past the byte bound only the file the taker waits for
                return m_stop || (m_listed && m_next >= m_files.size())
                    || (m_next < m_files.size() && m_next - m_taken < maxAhead()
                        && (m_bytesAhead < MaxBytesAhead || m_next == m_taken));
            });
            --m_workersWaiting;
            if (m_stop || m_next >= m_files.size())
                return;
            first = m_next;
            // A search keeps no bytes ahead: it takes a run of neighbours, mostly of one
            // folder, for one turn of the lock.
            const qsizetype run = m_search ? std::min({ClaimBatch, m_files.size() - m_next,
                                                       maxAhead() - (m_next - m_taken)})
                                           : 1;
            m_next += run;
            names = m_files.mid(first, run);
        }
        for (qsizetype k = 0; k < names.size(); ++k) {
            if (m_stop.load(std::memory_order_relaxed))
                return;
            publish(first + k, readOne(names.at(k), file, folder));
        }
    }
}

std::unique_ptr<TReadAheadFile> TSearchReadAhead::readOne(const QString &name, TSearchFile &file,
                                                          TSearchFolder &folder)
{
    auto done = std::make_unique<TReadAheadFile>();
    done->Name = name;
    try {
        done->Load = ReadSearchFile(name, file, folder, !m_search, nullptr, &m_stop);
        if (m_search) {
            if (done->Load == slOk) {
                done->Result = SearchReadFile(file, *m_search);
                done->Searched = true;
            }
            done->File.Opened = file.Opened;
        } else {
            done->File = std::move(file);
            file = TSearchFile();
        }
    } catch (...) {
        // a file too big for the memory left: skipped as unreadable
        file = TSearchFile();
        done = std::make_unique<TReadAheadFile>();
        done->Name = name;
        done->Load = slUnreadable;
    }
    return done;
}

void TSearchReadAhead::publish(qsizetype index, std::unique_ptr<TReadAheadFile> done)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_bytesAhead += done->File.Bytes.size();
        m_done[size_t(index)] = std::move(done);
        wake = m_takerWaits && takerMayGoOn();
    }
    if (wake)
        m_ready.notify_one();
}
