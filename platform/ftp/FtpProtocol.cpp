/*
 * Turns the bytes of an FTP server into lines, replies, addresses, dates and directory entries,
 * and turns commands into the bytes to send. The pieces fit together as a chain: LineAssembler
 * cuts the bytes into lines, decodeServerText makes text of them, ReplyAccumulator joins reply
 * lines, and the parse functions read reply texts or listing lines. Only the two classes keep
 * state between calls. Names that are not valid UTF-8 survive the way in and out, because
 * decodeServerText keeps each stray byte as a lone low surrogate that encodeName turns back into
 * the byte.
 */
#include "platform/ftp/FtpProtocol.h"

#include <algorithm>

#include <QRegularExpression>
#include <QTimeZone>

namespace Ftp {

std::optional<QByteArray> LineAssembler::takeLine()
{
    // The search resumes behind the bytes already known to hold no LF. A CR needs no such memory:
    // it is looked for only once its LF is found, so the two may arrive in different feeds.
    const qsizetype lf = m_buffer.indexOf('\n', m_start + m_scanned);
    if (lf < 0) {
        m_scanned = m_buffer.size() - m_start;
        return std::nullopt;
    }
    qsizetype end = lf;
    // The bound keeps an empty line from looking at the byte before it, which belongs to the line
    // already handed out or lies outside the buffer.
    if (end > m_start && m_buffer.at(end - 1) == '\r')
        --end;
    QByteArray line = m_buffer.mid(m_start, end - m_start);
    m_start = lf + 1;
    // m_scanned counts from m_start, so it has to start again whenever m_start moves to a new
    // line.
    m_scanned = 0;
    // drop what was handed out once it is the larger part, not on every line
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return line;
}

QByteArray LineAssembler::takeRest()
{
    // Hands out the unfinished line as it is, without waiting for an LF, and leaves the assembler
    // empty for new input. Whole lines not yet taken would be part of the result, terminators
    // included.
    QByteArray rest = m_buffer.mid(m_start);
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    return rest;
}

// The first digit must be 1 to 5, the classes replyClass knows, so "099" and "600" do not count as
// codes.
static bool hasCode(const QString &line)
{
    return line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() && line.at(2).isDigit()
           && line.at(0) >= u'1' && line.at(0) <= u'5';
}

// The state between calls is m_open with the code text and the lines so far. std::nullopt has two
// meanings, "more lines needed" and "reply dropped", so overflow() has to be asked before the next
// line is added: that line would be taken as the first of a new reply and clear the flag.
std::optional<Reply> ReplyAccumulator::addLine(const QString &line)
{
    if (!m_open) {
        m_current = {};
        m_chars = 0;
        m_overflow = false;
        if (!hasCode(line)) {
            m_current.lines << line;
            Reply bad = m_current;
            m_current = {};
            return bad;
        }
        // Kept as text, because the end of a multi-line reply is recognised by comparing the start
        // of later lines with it.
        m_codeText = line.left(3);
        m_current.code = m_codeText.toInt();
        if (line.size() > 3 && line.at(3) == u'-') {
            m_open = true;
            m_current.lines << line.mid(4);
            m_chars = line.size();
            return std::nullopt;
        }
        // For a bare "220" mid(4) lies past the end and gives an empty text, so a finished reply
        // still has one line.
        m_current.lines << line.mid(4);
        Reply done = m_current;
        m_current = {};
        return done;
    }
    m_chars += line.size();
    // Tested before the line is stored, so even a closing line is refused once the bounds are
    // passed. Both bounds are needed: many short lines reach the first, a few huge ones the
    // second.
    if (m_current.lines.size() >= MaxLines || m_chars > MaxChars) {
        m_overflow = true;
        m_open = false;
        m_current = {};
        return std::nullopt;
    }
    // Inside a multi-line reply only "nnn " with the same code ends it; other lines are text.
    if (line.startsWith(m_codeText) && (line.size() == 3 || line.at(3) == u' ')) {
        m_current.lines << line.mid(4);
        m_open = false;
        Reply done = m_current;
        m_current = {};
        return done;
    }
    // Some servers repeat the code on inner lines; "211-SIZE" inside a 211 reply is stored as
    // "SIZE". Any other line loses at most one leading blank, so deeper indentation stays.
    if (line.startsWith(m_codeText + u'-'))
        m_current.lines << line.mid(4);
    else
        m_current.lines << (line.startsWith(u' ') ? line.mid(1) : line);
    return std::nullopt;
}

TReplyClass replyClass(int code)
{
    // The range test makes the division land on 1 to 5, so the cast always meets a named class:
    // 227 / 100 = 2 is rcCompletion.
    if (code < 100 || code > 599)
        return rcInvalid;
    return static_cast<TReplyClass>(code / 100);
}

std::optional<HostPort> parsePasv(const QString &text)
{
    // The pattern is not anchored and asks for no parentheses, so the first six numbers joined by
    // commas count wherever they stand in the text.
    static const QRegularExpression re(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = m.captured(i + 1).toInt();
        // Three digits allow up to 999. The limit keeps the address parts valid and the port in
        // range: 255 * 256 + 255 is exactly 65535, and 19,137 gives 19 * 256 + 137 = 5001.
        if (v[i] > 255)
            return std::nullopt;
    }
    HostPort hp;
    hp.host = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    hp.port = static_cast<quint16>(v[4] * 256 + v[5]);
    if (hp.port == 0)
        return std::nullopt;
    return hp;
}

std::optional<quint16> parseEpsv(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')', open + 1);
    // A distance of 6 is the shortest form, "(|||1|)". The test also covers a missing parenthesis
    // and guarantees that inner.at(0) exists.
    if (open < 0 || close < 0 || close - open < 6)
        return std::nullopt;
    const QString inner = text.mid(open + 1, close - open - 1);
    const QChar d = inner.at(0);
    // (<d><d><d>port<d>), the delimiter is any printable character
    if (inner.size() < 5 || inner.at(1) != d || inner.at(2) != d || !inner.endsWith(d))
        return std::nullopt;
    bool ok = false;
    // Three delimiters in front and one behind are cut off: "|||6446|" has 8 characters, so 4 are
    // taken from position 3.
    const uint port = inner.mid(3, inner.size() - 4).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<QDateTime> parseMdtm(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 14)
        return std::nullopt;
    // Every position is checked first, so toInt below does not see signs or blanks, which it would
    // accept.
    for (int i = 0; i < 14; ++i)
        if (!t.at(i).isDigit())
            return std::nullopt;
    const QDate date(t.mid(0, 4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    const QTime time(t.mid(8, 2).toInt(), t.mid(10, 2).toInt(), t.mid(12, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int ms = 0;
    if (t.size() > 14) {
        if (t.at(14) != u'.')
            return std::nullopt;
        QString frac = t.mid(15);
        for (const QChar c : frac)
            if (!c.isDigit())
                return std::nullopt;
        // Padding comes before cutting, so the digits count as a fraction of a second: ".5"
        // becomes "500" and ".1234" becomes "123". A point with nothing behind it gives 0.
        frac = (frac + QStringLiteral("000")).left(3);
        ms = frac.toInt();
    }
    return QDateTime(date, time.addMSecs(ms), Qt::UTC);
}

QString formatMdtm(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QStringList parseFeat(const QStringList &lines)
{
    // The first and last lines are "Features:" and "End"; features are indented by one blank.
    QStringList features;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QString f = lines.at(i).trimmed();
        if (f.isEmpty())
            continue;
        const qsizetype sp = f.indexOf(u' ');
        // Only the feature word is upper-cased; its parameters keep the server's spelling, so a
        // lookup can compare the word without regard to case.
        features << (sp < 0 ? f.toUpper() : f.left(sp).toUpper() + f.mid(sp));
    }
    return features;
}

std::optional<QString> parsePwd(const QString &text)
{
    const qsizetype first = text.indexOf(u'"');
    if (first < 0)
        return std::nullopt;
    QString dir;
    // A quote ends the path unless another follows at once, in which case the two stand for one:
    // "/a""b" gives /a"b. Without a closing quote the path is incomplete and nothing is returned.
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (text.at(i) == u'"') {
            if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                dir += u'"';
                ++i;
                continue;
            }
            return dir;
        }
        dir += text.at(i);
    }
    return std::nullopt;
}

std::optional<ListEntry> parseMlsdLine(const QString &line)
{
    // The first "; " separates facts from name, so a name may itself hold "; " or leading blanks.
    const qsizetype sep = line.indexOf(QStringLiteral("; "));
    if (sep < 0) {
        // no facts at all: " name"
        if (line.startsWith(u' ') && line.size() > 1)
            {
            ListEntry e;
            e.name = line.mid(1);
            return e;
        }
        return std::nullopt;
    }
    ListEntry e;
    e.name = line.mid(sep + 2);
    if (e.name.isEmpty())
        return std::nullopt;
    bool typed = false;
    const QStringList facts = line.left(sep).split(u';', Qt::SkipEmptyParts);
    for (const QString &fact : facts) {
        // Only the first "=" splits, since a value may hold more: "type=OS.unix=slink:/x" has the
        // value "OS.unix=slink:/x", which the prefix test below recognises as a link.
        const qsizetype eq = fact.indexOf(u'=');
        if (eq <= 0)
            return std::nullopt;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == u"type") {
            typed = true;
            const QString v = value.toLower();
            if (v == u"dir" || v == u"cdir" || v == u"pdir")
                e.isDir = true;
            else if (v.startsWith(u"os.unix=slink") || v.startsWith(u"os.unix=symlink"))
                e.isLink = true;
        } else if (key == u"size" || key == u"sizd") {
            // toLongLong gives 0 for text that is no number, so a bad size does not cost the
            // entry.
            e.size = value.toLongLong();
        } else if (key == u"modify") {
            // A time that cannot be read leaves `modified` invalid and modifiedIsUtc false, but
            // the entry is still returned.
            if (const auto t = parseMdtm(value)) {
                e.modified = *t;
                e.modifiedIsUtc = true;
            }
        }
    }
    // Without a type a folder could not be told from a file, so a line that has facts but no type
    // is refused.
    if (!typed)
        return std::nullopt;
    return e;
}

// Compares the first three letters without regard to case; 0 means no month, and parseUnixLine
// then refuses the line.
static int monthNumber(const QString &name)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = name.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (n == QLatin1String(months[i]))
            return i + 1;
    return 0;
}

std::optional<ListEntry> parseUnixLine(const QString &line, const QDateTime &now)
{
    // perms links owner group size month day year-or-time name; owner/group may be missing
    static const QRegularExpression re(QStringLiteral(
        "^([-dlbcps])[-rwxsStTlL+.@]{9}\\S*\\s+(?:\\d+\\s+)?(?:\\S+\\s+){0,2}?(\\d+)\\s+"
        "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{4}|\\d{1,2}:\\d{2})\\s(.+)$"));
    // Groups: 1 type letter, 2 size, 3 month, 4 day, 5 year or time, 6 name. The owner and group
    // part is lazy, so it takes no more words than the match needs.
    const auto m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = monthNumber(m.captured(3));
    if (month == 0)
        return std::nullopt;
    ListEntry e;
    const QChar type = m.captured(1).at(0);
    e.isDir = type == u'd';
    e.isLink = type == u'l';
    e.size = m.captured(2).toLongLong();
    const int day = m.captured(4).toInt();
    const QString yt = m.captured(5);
    QDate date;
    QTime time(0, 0);
    if (yt.contains(u':')) {
        time = QTime(yt.section(u':', 0, 0).toInt(), yt.section(u':', 1, 1).toInt());
        // With now at 10 January 2024, "Dec 31 10:00" is first read as 31 December 2024, lies
        // ahead and becomes 2023. The two days of slack keep a file of today in this year when the
        // server's clock or zone runs ahead of UTC.
        date = QDate(now.date().year(), month, day);
        // a year-less date lies in the past half year; a date ahead of now belongs to last year
        if (date.isValid() && QDateTime(date, time, Qt::UTC) > now.toUTC().addDays(2))
            date = QDate(now.date().year() - 1, month, day);
    } else {
        date = QDate(yt.toInt(), month, day);
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // UTC here only carries the printed values without a daylight-saving shift; modifiedIsUtc
    // stays false because the listing does not tell the server's zone.
    e.modified = QDateTime(date, time, Qt::UTC);
    e.timePrecision = yt.contains(u':') ? 60 : 86400;
    // The name begins after the one blank that ends the time field: blanks of its own stay.
    QString name = m.captured(6);
    // A link is listed as "a -> target"; only "a" is its name. For other types " -> " is part of
    // the name and stays.
    if (e.isLink) {
        const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
    }
    if (name.isEmpty())
        return std::nullopt;
    e.name = name;
    return e;
}

std::optional<ListEntry> parseDosLine(const QString &line)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
        "(<DIR>|\\d+)\\s+(.+)$"));
    const auto m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    // On the 12-hour clock 12 comes before 1: 12:05 AM is 0:05, 12:05 PM stays 12:05 and 1:05 PM
    // is 13:05. Without AM or PM the hour is taken as a 24-hour value.
    if (ampm == u"PM" && hour < 12)
        hour += 12;
    else if (ampm == u"AM" && hour == 12)
        hour = 0;
    // The month comes first in this format: group 1 is the month and group 2 the day.
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(hour, m.captured(5).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    ListEntry e;
    e.timePrecision = 60;
    e.isDir = m.captured(7) == u"<DIR>";
    e.size = e.isDir ? 0 : m.captured(7).toLongLong();
    e.modified = QDateTime(date, time, Qt::UTC);
    e.name = m.captured(8);
    return e;
}

std::optional<ListEntry> parseListLine(const QString &line, const QDateTime &now)
{
    using Parser = std::optional<ListEntry> (*)(const QString &, const QDateTime &);
    // The lambdas give both parsers one signature, as the DOS form needs no `now`. No line fits
    // both patterns, one starting with a type letter or dash and the other with a digit, so their
    // order does not change a result.
    static const Parser parsers[] = {
        [](const QString &l, const QDateTime &n) { return parseUnixLine(l, n); },
        [](const QString &l, const QDateTime &) { return parseDosLine(l); },
    };
    if (line.trimmed().isEmpty() || line.startsWith(QStringLiteral("total ")))
        return std::nullopt;
    for (const Parser p : parsers)
        if (auto e = p(line, now))
            return e;
    return std::nullopt;
}

bool isSafeArgument(const QString &argument)
{
    for (const QChar c : argument)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

namespace {

// A byte that is no part of valid UTF-8 in a server's text, kept as a lone low surrogate so
// that the name goes back to the server as the very bytes it came in.
constexpr char16_t kRawByteBase = 0xDC00;

// The range starts at 0x80 because a byte below that is valid UTF-8 by itself and is never kept
// this way. The low half of a real pair can fall in the same range, which is why callers also look
// at the character before it.
bool isRawByte(QChar c) { return c.unicode() >= kRawByteBase + 0x80 && c.unicode() <= kRawByteBase + 0xFF; }

// The length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
int utf8SequenceAt(const QByteArray &bytes, qsizetype i)
{
    const uchar b = uchar(bytes.at(i));
    int n;
    uint cp;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not valid, so decodeServerText would keep its
    // bytes singly; it should be given whole lines, not arbitrary pieces.
    if (i + n > bytes.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const uchar c = uchar(bytes.at(i + k));
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // no overlong forms, no surrogates, nothing beyond U+10FFFF
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

bool fitsNameEncoding(const QString &text, bool utf8)
{
    if (utf8)
        return true;
    // The character before needs no look here: in a real surrogate pair the high half already
    // fails the test.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF || isRawByte(c); });
}

QByteArray encodeName(const QString &text, bool utf8)
{
    QByteArray out;
    out.reserve(text.size() * (utf8 ? 2 : 1));
    qsizetype from = 0;
    // Encodes the ordinary text from `from` up to `to` in one go; kept bytes are written between
    // such stretches without passing through a text encoder.
    const auto flush = [&](qsizetype to) {
        if (to > from)
            out += utf8 ? QStringView(text).mid(from, to - from).toUtf8()
                        : QStringView(text).mid(from, to - from).toLatin1();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+1F4C4 is the pair D83D DCC4, whose low half looks like a kept byte; the high surrogate
        // before it shows that it belongs to a character. Text from decodeServerText has no lone
        // high surrogate, so there the test is unambiguous.
        if (isRawByte(text.at(i)) && !(i > 0 && text.at(i - 1).isHighSurrogate())) {
            flush(i);
            // 0xDCE9 - 0xDC00 gives back the byte 0xE9.
            out += char(text.at(i).unicode() - kRawByteBase);
            from = i + 1;
        }
    }
    flush(text.size());
    return out;
}

std::optional<QByteArray> formatCommand(const QString &verb, const QString &argument, bool utf8)
{
    if (verb.isEmpty() || !isSafeArgument(verb) || !isSafeArgument(argument))
        return std::nullopt;
    const QString line = argument.isEmpty() ? verb : verb + u' ' + argument;
    // One encoding for every name of the connection: a name the 8-bit encoding cannot hold is
    // not sent at all, rather than in another encoding than its folder's.
    if (!fitsNameEncoding(line, utf8))
        return std::nullopt;
    // The check above has to come first: toLatin1 in encodeName cannot represent a character
    // beyond U+00FF.
    QByteArray bytes = encodeName(line, utf8);
    bytes += "\r\n";
    return bytes;
}

QString decodeServerText(const QByteArray &bytes, bool utf8)
{
    // Latin-1 has a character for every byte, so nothing needs to be kept apart here.
    if (!utf8)
        return QString::fromLatin1(bytes);
    // A name written in another encoding (an older run's Latin-1) keeps its bytes: each one
    // that is no part of valid UTF-8 becomes a character of its own that encodeName turns
    // back into that byte.
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    // Each pass takes a run of valid sequences and then at most one stray byte, so it moves
    // forward by at least one byte. For "a", 0xE9, "b" the 0xE9 announces three bytes where two
    // are left and becomes U+DCE9, with "a" and "b" around it.
    while (i < bytes.size()) {
        qsizetype j = i;
        int n = 0;
        while (j < bytes.size() && (n = utf8SequenceAt(bytes, j)) > 0)
            j += n;
        if (j > i)
            out += QString::fromUtf8(bytes.constData() + i, j - i);
        if (j < bytes.size()) {
            out += QChar(char16_t(kRawByteBase + uchar(bytes.at(j))));
            ++j;
        }
        i = j;
    }
    return out;
}

QString rawBytesAsPrivateUse(const QString &text, bool toPrivate)
{
    // the kept bytes U+DC80..U+DCFF <-> U+F780..U+F7FF
    QString out = text;
    // One unit replaces one unit, so length and positions stay the same and offsets found in one
    // form hold in the other. U+DCE9 becomes U+F7E9 and back.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        if (toPrivate && isRawByte(out.at(i)) && !(i > 0 && out.at(i - 1).isHighSurrogate()))
            out[i] = QChar(char16_t(c - kRawByteBase + 0xF700));
        else if (!toPrivate && c >= 0xF780 && c <= 0xF7FF)
            out[i] = QChar(char16_t(c - 0xF700 + kRawByteBase));
    }
    return out;
}

bool holdsRawBytes(const QString &text)
{
    // Uses the same pair test as encodeName, so both agree on which characters are kept bytes.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isRawByte(text.at(i)) && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            return true;
    return false;
}

QString formatEprtArgument(const QString &address, quint16 port, bool ipv6)
{
    // EPRT numbers the address families: 1 is IPv4 and 2 is IPv6.
    return QStringLiteral("|%1|%2|%3|").arg(ipv6 ? 2 : 1).arg(address).arg(port);
}

QString maskForLog(const QString &verb, const QString &argument)
{
    // The comparison ignores case, so "pass" is masked as well, while the log shows the verb as it
    // was given. The stars appear even for an empty argument.
    const QString v = verb.toUpper();
    if (v == u"PASS" || v == u"ACCT")
        return verb + QStringLiteral(" ***");
    return argument.isEmpty() ? verb : verb + u' ' + argument;
}

} // namespace Ftp
