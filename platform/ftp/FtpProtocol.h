#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Pure FTP protocol pieces: no sockets, table-tested.
namespace Ftp {

// Bytes in, lines out. A line ends with CR LF; a bare LF is accepted too
// (some servers end listing lines so). The terminator is not part of the line.
class LineAssembler {
public:
    // Bytes already scanned for LF are not scanned again: an endless line costs once.
    void feed(const QByteArray &bytes) { m_buffer.append(bytes); }
    std::optional<QByteArray> takeLine();
    bool hasPartial() const { return m_buffer.size() > m_start; }
    // A whole line waits to be taken.
    bool hasLine() const { return m_buffer.indexOf('\n', m_start + m_scanned) >= 0; }
    // Length of the line still waiting for its LF.
    qsizetype partialSize() const { return m_buffer.size() - m_start; }
    QByteArray takeRest();

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;   // first byte not handed out yet
    qsizetype m_scanned = 0; // bytes from m_start known to hold no LF
};

struct Reply {
    int code = 0;
    QStringList lines; // text of each line, code and separator removed from the first and last
    QString firstLine() const { return lines.isEmpty() ? QString() : lines.first(); }
    // "257 "/home" is cwd" -> code 257, firstLine "\"/home\" is cwd"
};

// Collects "nnn-..." ... "nnn ..." into one reply; a single "nnn ..." line is a reply by itself.
class ReplyAccumulator {
public:
    // Bounds of one reply; a server that goes beyond them is dropped.
    static constexpr int MaxLines = 4096;
    static constexpr qsizetype MaxChars = 1024 * 1024;

    // Returns the reply once its last line arrived; std::nullopt while more is needed.
    // A first line without a three-digit code is a protocol error: code stays 0 in the result.
    std::optional<Reply> addLine(const QString &line);
    // The open reply went beyond MaxLines or MaxChars; it is dropped.
    bool overflow() const { return m_overflow; }
    void reset() { m_open = false; m_overflow = false; m_chars = 0; m_current = {}; }

private:
    bool m_open = false;
    bool m_overflow = false;
    qsizetype m_chars = 0;
    QString m_codeText;
    Reply m_current;
};

enum TReplyClass : int {
    rcInvalid = 0,
    rcPreliminary = 1, // 1yz: more replies follow
    rcCompletion = 2,
    rcIntermediate = 3, // 3yz: send the next command of the sequence
    rcTransient = 4,
    rcPermanent = 5,
};
TReplyClass replyClass(int code);
inline bool isPositive(int code) { return code >= 100 && code < 400; }

struct HostPort {
    QString host;
    quint16 port = 0;
};

// "227 Entering Passive Mode (127,0,0,1,4,1)." text -> 127.0.0.1:1025
std::optional<HostPort> parsePasv(const QString &text);
// "Entering Extended Passive Mode (|||6446|)" -> 6446
std::optional<quint16> parseEpsv(const QString &text);
// "20200101120000" or "20200101120000.123" -> UTC date-time
std::optional<QDateTime> parseMdtm(const QString &text);
// UTC date-time -> "20200101120000"
QString formatMdtm(const QDateTime &utc);
// lines of a 211 FEAT reply -> upper-cased feature words with their parameters ("MLST type*;size*;")
QStringList parseFeat(const QStringList &lines);
// '"/pub/a" is the current directory' -> /pub/a (doubled quotes undone)
std::optional<QString> parsePwd(const QString &text);

struct ListEntry {
    QString name;
    bool isDir = false;
    bool isLink = false;
    qint64 size = 0;
    QDateTime modified; // UTC for MLSD; for LIST the calendar values as the server printed them
    bool modifiedIsUtc = false;
    // Seconds the true time may lie after the listed one: 60 for a time of minutes, 86400
    // for a date alone, 0 for an exact time.
    int timePrecision = 0;
};

// "type=file;size=12;modify=20200101120000; a b.txt" -> a b.txt, 12 bytes, UTC time
std::optional<ListEntry> parseMlsdLine(const QString &line);
// "-rw-r--r--    1 0  0  12 Jan 01  2020 a.txt" -> a.txt, 12 bytes; the year-less form takes
// the year that puts the date not more than a few months ahead of `now`.
std::optional<ListEntry> parseUnixLine(const QString &line, const QDateTime &now);
// "01-01-20  12:00PM       12 a.txt" or "... <DIR> sub" -> a.txt / sub
std::optional<ListEntry> parseDosLine(const QString &line);
// Tries the Unix and DOS parsers in turn; "total 12" and blank lines give nothing.
std::optional<ListEntry> parseListLine(const QString &line, const QDateTime &now);

// Every name of a connection goes in one encoding: UTF-8 (utf8), else the 8-bit encoding
// (Latin-1). "STOR", "a.txt" -> "STOR a.txt\r\n". A verb or argument holding CR, LF or NUL
// gives std::nullopt: such a name would smuggle a second command onto the wire; so does a
// name the 8-bit encoding cannot hold (fitsNameEncoding).
std::optional<QByteArray> formatCommand(const QString &verb, const QString &argument, bool utf8);
bool fitsNameEncoding(const QString &text, bool utf8);
// The bytes of a name in the connection's encoding; a byte kept by decodeServerText goes
// back as it came.
QByteArray encodeName(const QString &text, bool utf8);
// A line of the server (reply or listing) in the connection's encoding. With UTF-8, a byte
// that is no part of valid UTF-8 (a name an older client wrote in Latin-1) is kept as a
// character of its own (U+DC80..U+DCFF), so the name can be sent back, deleted or renamed.
QString decodeServerText(const QByteArray &bytes, bool utf8);
// The text holds such kept bytes: it was not valid in the connection's encoding.
bool holdsRawBytes(const QString &text);
// The kept bytes as characters of the private use area and back: for code that cannot take a
// lone surrogate (regular expressions, the listing parsers).
QString rawBytesAsPrivateUse(const QString &text, bool toPrivate);
bool isSafeArgument(const QString &argument);
// "|1|127.0.0.1|4000|" / "|2|::1|4000|"
QString formatEprtArgument(const QString &address, quint16 port, bool ipv6);
// Command line for the log: the argument of PASS and ACCT becomes "***".
QString maskForLog(const QString &verb, const QString &argument);

} // namespace Ftp
