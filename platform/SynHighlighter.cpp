/*
 * Keeps the colour and font table of a syntax highlighter and moves it to and from INI text. The
 * constructor fills the table with the defaults of its kind; later lookups search it by lexer
 * style number or by name, ignoring case. A successful LoadFromFile lays file values over the
 * table, AssignAttributes copies them from another highlighter, and both end in Changed(), which
 * raises the revision. Edits made through Attribute() or AttributeByName() don't raise it, so the
 * caller must call Changed() afterwards.
 */
#include "platform/SynHighlighter.h"

#include "platform/SaveFile.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace {

// $00BBGGRR of an RGB triple.
constexpr TColor rgb(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

// Red sits in the low byte: kMaroon is 0x000080 and kNavy is 0x800000, the reverse of the usual
// RRGGBB notation.
constexpr TColor kBlack = rgb(0, 0, 0), kNavy = rgb(0, 0, 128), kBlue = rgb(0, 0, 255),
                 kMaroon = rgb(128, 0, 0), kGreen = rgb(0, 128, 0), kRed = rgb(255, 0, 0),
                 kPurple = rgb(128, 0, 128), kTeal = rgb(0, 128, 128), kGray = rgb(128, 128, 128),
                 kOlive = rgb(128, 128, 0), kFuchsia = rgb(255, 0, 255);

using Attr = TSynHighlighterAttribute;

// Style numbers are those of Scintilla's lexers: hypertext, css, cpp (JavaScript),
// phpscript (the hypertext PHP styles), vbscript and perl.
QList<Attr> attributesOf(TSynHighlighterKind kind)
{
    // Within a kind a style number may stand in one list only, because AttributeNameOfStyle stops
    // at the first match. An empty list makes an attribute that is stored in colour files but is
    // never the answer for a style. The order of entries is the index used by Attribute(i) and the
    // order of sections in a saved file.
    switch (kind) {
    case hkHtml:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {9, 20, 29, 30}},
            {"Identifier", kMaroon, SynColorNone, 0, {3}},
            {"ReservedWord", kNavy, SynColorNone, fsBold, {1, 11, 12, 13, 21, 22}},
            {"Space", SynColorNone, SynColorNone, 0, {}},
            {"Symbol", kBlack, SynColorNone, 0, {8, 27}},
            {"Text", kBlack, SynColorNone, 0, {0}},
            {"UnknownWord", kRed, SynColorNone, fsBold, {2, 4, 26}},
            {"Value", kBlue, SynColorNone, 0, {5, 6, 7, 19, 23, 24, 25}},
            {"EscapeAmpersand", kGreen, SynColorNone, 0, {10, 28}},
        };
    case hkCss:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {9}},
            {"Property", kNavy, SynColorNone, 0, {6, 15, 17, 19}},
            {"Color", kPurple, SynColorNone, 0, {}},
            {"Number", kTeal, SynColorNone, 0, {}},
            {"AtRule", kMaroon, SynColorNone, fsBold, {12, 22}},
            {"Selector", kBlue, SynColorNone, fsBold, {1, 2, 3, 10, 18, 20, 21}},
            {"Attribute", kMaroon, SynColorNone, 0, {16}},
            {"Space", SynColorNone, SynColorNone, 0, {}},
            {"String", kBlue, SynColorNone, 0, {13, 14}},
            {"Symbol", kBlack, SynColorNone, 0, {5}},
            {"Text", kBlack, SynColorNone, 0, {0}},
            {"Value", kGreen, SynColorNone, 0, {8, 23}},
            {"ImportantProperty", kRed, SynColorNone, fsBold, {11}},
            {"UndefinedProperty", kRed, SynColorNone, 0, {4, 7}},
        };
    case hkJs:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {1, 2, 3, 15, 17, 18, 23, 24}},
            {"Identifier", kBlack, SynColorNone, 0, {11}},
            {"ReservedWord", kNavy, SynColorNone, fsBold, {5}},
            {"Event", kOlive, SynColorNone, 0, {16}},
            {"Number", kTeal, SynColorNone, 0, {4}},
            {"Space", SynColorNone, SynColorNone, 0, {0}},
            {"String", kBlue, SynColorNone, 0, {6, 7, 12, 13, 14, 20, 21, 22, 27}},
            {"Symbol", kMaroon, SynColorNone, 0, {9, 10}},
            {"NonReservedKeyword", kPurple, SynColorNone, 0, {19}},
        };
    // Style 0 is in none of these lists, so looking it up for PHP gives an empty name.
    case hkPhp:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {124, 125}},
            {"Identifier", kBlack, SynColorNone, 0, {118}},
            {"Key", kNavy, SynColorNone, fsBold, {121}},
            {"Number", kTeal, SynColorNone, 0, {122}},
            {"Space", SynColorNone, SynColorNone, 0, {}},
            {"String", kBlue, SynColorNone, 0, {119, 120}},
            {"Symbol", kMaroon, SynColorNone, 0, {18, 127}},
            {"Variable", kPurple, SynColorNone, 0, {123, 126}},
        };
    case hkVbs:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {1, 19}},
            {"Identifier", kBlack, SynColorNone, 0, {7, 13}},
            {"KeyWord", kNavy, SynColorNone, fsBold, {3, 10, 11, 12}},
            {"Number", kTeal, SynColorNone, 0, {2, 8, 17, 18}},
            {"Space", SynColorNone, SynColorNone, 0, {0}},
            {"String", kBlue, SynColorNone, 0, {4, 9}},
            {"Symbol", kMaroon, SynColorNone, 0, {5, 6}},
        };
    case hkPerl:
        return {
            {"Comment", kGray, SynColorNone, fsItalic, {2, 3, 31}},
            {"Identifier", kBlack, SynColorNone, 0, {11}},
            {"KeyWord", kNavy, SynColorNone, fsBold, {5}},
            {"Number", kTeal, SynColorNone, 0, {4}},
            {"Operator", kMaroon, SynColorNone, 0, {10}},
            {"Pragma", kOlive, SynColorNone, fsBold, {}},
            {"Space", SynColorNone, SynColorNone, 0, {0}},
            {"String", kBlue, SynColorNone, 0, {6, 7, 17, 18, 20, 23, 24, 25, 26, 27, 28, 29, 30,
                                                43, 44, 54, 55, 57, 61, 62, 64, 65, 66}},
            {"Symbol", kMaroon, SynColorNone, 0, {15, 22}},
            {"Variable", kPurple, SynColorNone, 0, {12, 13, 14}},
            {"IllegalChar", kFuchsia, SynColorNone, 0, {1}},
        };
    }
    return {};
}

using IniData = QHash<QString, QHash<QString, QString>>;

// The one rule for section lines, on the reader's and the writer's side: the line and
// the name are trimmed of ASCII blanks only, so "[Comment]\xA0" is no section line.
// "[ Comment ]" -> "comment"
std::optional<QString> sectionOfLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line.size() < 2 || !line.startsWith('[') || !line.endsWith(']'))
        return std::nullopt;
    // "[]" gives an empty name, not nullopt: parseIni then skips keys until the next named
    // section, while SaveToFile still treats it as a section of someone else and keeps it.
    return QString::fromLatin1(line.mid(1, line.size() - 2).trimmed()).toLower();
}

// "[Comment]\r\nBackground=536870911\r\n" -> {"comment": {"background": "536870911"}}
IniData parseIni(const QByteArray &bytes)
{
    IniData data;
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (const std::optional<QString> name = sectionOfLine(line)) {
            section = *name;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Skips lines without '=' (eq is -1), lines with no key such as "=5" (eq is 0), and keys
        // that come before the first section.
        if (eq <= 0 || section.isEmpty())
            continue;
        // Only the first '=' splits, so "a=b=c" stores "b=c" under "a". Repeated sections merge,
        // and of repeated keys the last one wins.
        data[section][QString::fromLatin1(line.left(eq).trimmed()).toLower()] =
            QString::fromLatin1(line.mid(eq + 1).trimmed());
    }
    return data;
}

} // namespace

TSynCustomHighlighter::TSynCustomHighlighter(TSynHighlighterKind kind)
    : m_kind(kind), m_attrs(attributesOf(kind))
{
}

// The pointer aims into m_attrs, so it must not outlive the highlighter.
TSynHighlighterAttribute *TSynCustomHighlighter::AttributeByName(const QString &name)
{
    for (Attr &a : m_attrs)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

const TSynHighlighterAttribute *TSynCustomHighlighter::AttributeByName(const QString &name) const
{
    for (const Attr &a : m_attrs)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString TSynCustomHighlighter::AttributeNameOfStyle(int lexerStyle) const
{
    for (const Attr &a : m_attrs)
        if (a.LexerStyles.contains(lexerStyle))
            return a.Name;
    return {};
}

// Matching by name lets highlighters of different kinds share colours: "Comment" of HTML reaches
// "Comment" of CSS, while names found on one side only are left alone. LexerStyles is not copied,
// since its numbers belong to the target's own lexer; the default filter stays too.
void TSynCustomHighlighter::AssignAttributes(const TSynCustomHighlighter &other)
{
    for (const Attr &src : other.m_attrs) {
        if (Attr *dst = AttributeByName(src.Name)) {
            dst->Foreground = src.Foreground;
            dst->Background = src.Background;
            dst->Style = src.Style;
        }
    }
    m_additionalIdentChars = other.m_additionalIdentChars;
    Changed();
}

bool TSynCustomHighlighter::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    // Failing here leaves both the table and the revision untouched. Once the file opens, the
    // result is true even if no section matches.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const IniData data = parseIni(f.readAll());
    // Parsing in 64 bits accepts negative numbers as well as the full unsigned range; the cast to
    // TColor then keeps the low 32 bits. "536870911" becomes SynColorNone, and "-1" becomes
    // 0xFFFFFFFF, which SynColorToQColor answers with its fallback. Text that is not a decimal
    // number clears ok, and the old value stays.
    auto number = [](const QString &s, bool &ok) { return s.toLongLong(&ok); };
    for (Attr &a : m_attrs) {
        const auto it = data.constFind(a.Name.toLower());
        if (it == data.constEnd())
            continue;
        bool ok = false;
        if (it->contains(QStringLiteral("background"))) {
            const qint64 v = number(it->value(QStringLiteral("background")), ok);
            if (ok) a.Background = TColor(v);
        }
        if (it->contains(QStringLiteral("foreground"))) {
            const qint64 v = number(it->value(QStringLiteral("foreground")), ok);
            if (ok) a.Foreground = TColor(v);
        }
        if (it->contains(QStringLiteral("style"))) {
            const qint64 v = number(it->value(QStringLiteral("style")), ok);
            // Keeps the four TSynFontStyle bits and drops the rest: 19 is stored as 3, bold and
            // italic.
            if (ok) a.Style = int(v) & 0xF;
        }
    }
    Changed();
    return true;
}

bool TSynCustomHighlighter::SaveToFile(const QString &fileName, QString *errorText) const
{
    // Sections of attributes other than ours are kept.
    QByteArray old;
    {
        // The inner scope closes the file before WriteFileAtomic replaces it, as an open handle
        // can block that on Windows. If there is no file yet, old stays empty and the output is
        // our sections alone.
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly))
            old = f.readAll();
    }
    QByteArray out;
    QList<QString> written;
    for (const Attr &a : m_attrs) {
        out += '[' + a.Name.toLatin1() + "]\r\n";
        out += "Background=" + QByteArray::number(a.Background) + "\r\n";
        out += "Foreground=" + QByteArray::number(a.Foreground) + "\r\n";
        out += "Style=" + QByteArray::number(a.Style) + "\r\n\r\n";
        written.append(a.Name.toLower());
    }
    // Starting with false drops lines ahead of the first section header.
    bool keep = false;
    for (const QByteArray &raw : old.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The names in written are lower-cased just as sectionOfLine returns them, so an old "[
        // COMMENT ]" is recognised as ours and not written a second time. The header line itself
        // passes through the test below and is kept or dropped with its section.
        if (const std::optional<QString> name = sectionOfLine(line))
            keep = !written.contains(*name);
        if (keep && !line.isEmpty())
            out += line + "\r\n";
    }
    if (const auto written = WriteFileAtomic(fileName, out); !written) {
        if (errorText)
            *errorText = written.Message();
        return false;
    }
    return true;
}

#include <QColor>

QColor SynColorToQColor(TColor color, const QColor &fallback)
{
    // A set top byte means the value is not a plain colour. SynColorNone has 0x1F there, so it
    // would be caught by the second test as well. 0x00800000 passes and gives QColor(0, 0, 128).
    if (color == SynColorNone || (color & 0xFF000000u))
        return fallback;
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor QColorToSynColor(const QColor &color)
{
    // An invalid QColor stands for "no colour". A valid one yields at most 0xFFFFFF, so it can't
    // collide with SynColorNone; its alpha is lost.
    if (!color.isValid())
        return SynColorNone;
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}
