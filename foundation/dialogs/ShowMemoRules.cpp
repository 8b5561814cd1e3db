/*
 * Turns a file's bytes into text and back, and prepares that text for display and print. Decoding
 * returns the text together with the format it found, and encoding takes that format to write the
 * same encoding again. The decoded text keeps the file's line ends; a second form with plain line
 * feeds is for display, and positions in it can be mapped back to the raw text.
 */
#include "foundation/dialogs/ShowMemoRules.h"

#include "foundation/WinApiUtils.h"
#include "platform/SynUnicode.h"
#include "platform/Win1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr int kAnsiCodePage = 1252;

// Empty for a code page that has no mark here, so prepending the result then changes nothing.
QByteArray bomOf(int codePage)
{
    switch (codePage) {
    case 65001: return SynUnicode::Bom(seUTF8);
    case 1200: return SynUnicode::Bom(seUTF16LE);
    case 1201: return SynUnicode::Bom(seUTF16BE);
    default: return {};
    }
}

bool isUtf16(int codePage)
{
    return codePage == 1200 || codePage == 1201;
}

} // namespace

TShowTextDecoded DecodeShowText(QByteArray bytes, int codePage)
{
    TShowTextDecoded out;
    int cp = codePage;
    if (cp == 0) {
        cp = kAnsiCodePage;
        for (const int candidate : {65001, 1200, 1201}) {
            if (bytes.startsWith(bomOf(candidate))) {
                cp = candidate;
                break;
            }
        }
    }
    // Zero bytes only disturb 8-bit text; in UTF-16 they are half of every Latin letter.
    if (!isUtf16(cp))
        bytes.removeIf([](char c) { return c == '\0'; });
    const QByteArray bom = bomOf(cp);
    out.Format.CodePage = cp;
    // An empty prefix matches every array, so without the first test 8-bit text would be recorded
    // as having a mark.
    out.Format.Bom = !bom.isEmpty() && bytes.startsWith(bom);
    const QByteArray body = out.Format.Bom ? bytes.mid(bom.size()) : bytes;
    if (cp == kAnsiCodePage) {
        out.Text = Win1252::decode(body);
        return out;
    }
    const QString name = CodePageName(cp);
    // The mark is off already: a U+FEFF behind it is a character of the text.
    QStringDecoder decoder(name.isEmpty() ? "" : name.toLatin1().constData(),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    if (decoder.isValid()) {
        out.Text = decoder.decode(body);
        if (!decoder.hasError())
            return out;
    }
    // Unknown or undecodable: read as ANSI.
    bytes.removeIf([](char c) { return c == '\0'; });
    // Decodes bytes and not body: a mark cut off for the first attempt comes back as ordinary
    // characters, which fits the format set below, 1252 without a mark.
    out.Text = Win1252::decode(bytes);
    out.Format = TShowTextFormat{};
    out.CodePageFailed = true;
    return out;
}

QByteArray EncodeShowText(const QString &text, const TShowTextFormat &format)
{
    const QByteArray bom = format.Bom ? bomOf(format.CodePage) : QByteArray();
    switch (format.CodePage) {
    case kAnsiCodePage: return Win1252::encode(text);
    case 65001: return bom + text.toUtf8();
    case 1200: return SynUnicode::Encode(text, seUTF16LE, format.Bom);
    case 1201: return SynUnicode::Encode(text, seUTF16BE, format.Bom);
    default: break;
    }
    const QString name = CodePageName(format.CodePage);
    QStringEncoder encoder(name.isEmpty() ? "" : name.toLatin1().constData(),
                           QStringConverter::Flag::Stateless);
    // Without a usable encoder the text is written as 1252 and no mark is added.
    if (!encoder.isValid())
        return Win1252::encode(text);
    return bom + QByteArray(encoder.encode(text));
}

QString DisplayText(const QString &raw)
{
    QString out = raw;
    // Pairs go first: replacing lone returns before them would turn "a\r\nb" into "a\n\nb" and
    // show an extra empty line.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Counts a "\r\n" pair as one shown character: in "\r\n\r\nx" position 2 gives 4, as each pair
// moves i by two. A position past the end gives the raw length.
int RawTextPosition(const QString &raw, int displayPos)
{
    int shown = 0;
    int i = 0;
    while (i < raw.size() && shown < displayPos) {
        if (raw.at(i) == QLatin1Char('\r') && i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('\n'))
            ++i;
        ++i;
        ++shown;
    }
    return i;
}

int ShownLineCount(const QString &displayText)
{
    if (displayText.isEmpty())
        return 0;
    const int breaks = int(displayText.count(QLatin1Char('\n')));
    return displayText.endsWith(QLatin1Char('\n')) ? breaks : breaks + 1;
}

QStringList BreakPrintLine(const QString &line, int maxWidth,
                           const std::function<int(const QString &)> &textWidth)
{
    static const QString breakChars = QStringLiteral(" \\}");
    QStringList out;
    QString rest = line;
    QString prefix;
    while (!rest.isEmpty() && textWidth(prefix + rest) > maxWidth) {
        int taken = 0;
        // Extends the piece from break to break while it fits: at width 8, "abc def ghi" moves
        // taken to 4, then to 8, and stops because no further break follows.
        for (;;) {
            int next = -1;
            for (int i = taken; i < rest.size(); ++i) {
                if (breakChars.contains(rest.at(i))) {
                    next = i + 1;
                    break;
                }
            }
            if (next < 0 || textWidth(prefix + rest.left(next)) > maxWidth)
                break;
            taken = next;
        }
        if (taken == 0) {
            // No break that fits: as many characters as fit, at least one to go on.
            taken = 1;
            while (taken < rest.size() && textWidth(prefix + rest.left(taken + 1)) <= maxWidth)
                ++taken;
        }
        out << prefix + rest.left(taken);
        rest = rest.mid(taken);
        prefix = QStringLiteral("* ");
    }
    // An empty line still gives one empty piece, so it keeps its place in the output.
    if (!rest.isEmpty() || out.isEmpty())
        out << prefix + rest;
    return out;
}
