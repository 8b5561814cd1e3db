#include "editor/SearchInFiles.h"

#include "editor/QueltoMDI.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "platform/Win1252.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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

// Delphi's Trim: characters up to the blank go at both ends.
qsizetype leadingBlanks(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() <= ' ')
        ++i;
    return i;
}

qsizetype trailingStart(const QString &s)
{
    qsizetype i = s.size();
    while (i > 0 && s.at(i - 1).unicode() <= ' ')
        --i;
    return i;
}

bool hasUtf16Bom(const QByteArray &bytes)
{
    return bytes.size() >= 2
        && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) || (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF));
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

void CollectFiles(const QString &base, const QString &subDir, QStringList &list, bool recursive,
                  const TTextFilter &filter)
{
    const QString dir = joinDir(base, subDir);
    QStringList folders;
    QStringList files;
    ListLocalNames(dir, folders, files);
    if (recursive) {
        for (const QString &name : std::as_const(folders))
            CollectFiles(base, subDir.isEmpty() ? name : subDir + QLatin1Char('/') + name, list, true, filter);
    }
    for (const QString &name : std::as_const(files)) {
        if (!name.startsWith(QLatin1Char('~')) && filter.MatchesFilter(ExtractExtNoDot(name)))
            list << joinDir(dir, name);
    }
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

TSearchLoad ReadSearchFile(const QString &fileName, TSearchFile &file, QString *error)
{
    file = TSearchFile();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return slMissing;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return slUnreadable;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // read to the end: the size may change while we read
        file.Bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            if (got == file.Bytes.size())
                file.Bytes.resize(got * 2 + 4096);
            const ssize_t n = ::read(fd, file.Bytes.data() + got, size_t(file.Bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        file.Bytes.resize(got);
        // The state the bytes were read in; a file that grew or shrank meanwhile has none.
        struct stat after {};
        if (ok && ::fstat(fd, &after) == 0 && qint64(after.st_size) == got && after.st_mtim.tv_sec == st.st_mtim.tv_sec
            && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
            file.Stamp = FileStateOf(after);
    }
    const int err = errno;
    ::close(fd);
    if (!ok) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        file.Bytes.clear();
        return slUnreadable;
    }
    // NUL bytes belong to UTF-16 text only, and only to UTF-16 that the detection takes.
    const bool nul = std::memchr(file.Bytes.constData(), 0, size_t(file.Bytes.size())) != nullptr;
    if (nul && (!hasUtf16Bom(file.Bytes) || SynUnicode::DetectEncoding(file.Bytes).encoding == seAnsi)) {
        file.Bytes.clear();
        return slNotText;
    }
    return slOk;
}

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

TTextFinder::TTextFinder(const QString &what, const TSearchOptions &options)
    : m_matcher(what, options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
      m_matchCase(options.MatchCase),
      m_length(what.size()),
      m_wholeWord(options.WholeWord)
{
    bool ascii = !what.isEmpty();
    for (const QChar c : what)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii)
        return;
    m_byteCheck = true;
    m_bytes = what.toLatin1();
    if (!m_matchCase) {
        for (char &c : m_bytes)
            c = asciiLower(c);
        // U+017F and U+212A fold to "s" and "k": outside ASCII they could still match
        m_asciiOnly = m_bytes.contains('s') || m_bytes.contains('k');
        m_skip.fill(m_bytes.size());
        for (qsizetype i = 0; i + 1 < m_bytes.size(); ++i)
            m_skip[uchar(m_bytes[i])] = m_bytes.size() - 1 - i;
    }
}

bool TTextFinder::MayMatchBytes(const QByteArray &bytes) const
{
    if (!m_byteCheck || hasUtf16Bom(bytes))
        return true;
    if (m_asciiOnly && !isAsciiBytes(bytes))
        return true;
    // ASCII characters are single bytes in UTF-8 and in Windows-1252
    if (m_matchCase)
        return memmem(bytes.constData(), size_t(bytes.size()), m_bytes.constData(), size_t(m_bytes.size())) != nullptr;
    // Horspool over bytes, letters compared in lower case
    const auto *hay = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *needle = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    const qsizetype n = bytes.size();
    const qsizetype m = m_bytes.size();
    for (qsizetype i = 0; i + m <= n;) {
        qsizetype j = m - 1;
        while (j >= 0 && uchar(asciiLower(char(hay[i + j]))) == needle[j])
            --j;
        if (j < 0)
            return true;
        i += m_skip[uchar(asciiLower(char(hay[i + m - 1])))];
    }
    return false;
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
        m_line = 1;
    }
}

TSearchHit MakeSearchHit(const QString &text, qsizetype start, qsizetype end, TLineCursor &lines)
{
    TSearchHit hit;
    hit.Pos.BBegin = lines.CoordOf(start);
    const qsizetype lineStart = lines.LineStart(start);
    const qsizetype lineEnd = lines.LineEnd(start);
    hit.Pos.BEnd = lines.CoordOf(end);
    const QString line = text.mid(lineStart, lineEnd - lineStart);
    const qsizetype markStart = start - lineStart;
    // A match that runs into the next line is marked to the end of its first line.
    const qsizetype markEnd = qMin(end, lineEnd) - lineStart;
    qsizetype first = 0;
    while (first < line.size() && (line.at(first) == QLatin1Char(' ') || line.at(first) == QLatin1Char('\t')))
        ++first;
    hit.Pos.FSpaces = int(first + 1);
    const QString marked = line.left(markStart) + QLatin1Char('|') + line.mid(markStart, markEnd - markStart)
        + QLatin1Char('|') + line.mid(markEnd);
    const qsizetype lead = qMin(leadingBlanks(marked), markStart);
    const qsizetype tail = qMax(trailingStart(marked), markEnd + 2);
    const QString prefix = QString::number(hit.Pos.BBegin.Line) + QStringLiteral(": ");
    hit.Text = prefix + marked.mid(lead, tail - lead);
    hit.MarkStart = int(prefix.size() + markStart - lead + 1);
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
