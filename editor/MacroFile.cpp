/*
 * Converts the macro file between its bytes and a list of macros. Load() reads the file, and
 * Parse() decodes it, splits it into lines and gathers the macros; Save() hands the bytes made by
 * Format() to an atomic write. ToCrLf() is the common step: reading, writing and ToLineBreak()
 * pass through it, so parsed texts have one kind of line end.
 */
#include "editor/MacroFile.h"

#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace MacroFile {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString decode(const QByteArray &bytes)
{
    // The mark has to be recognised: read as Windows-1252, its bytes would stand before the first
    // "#" and that macro would be dropped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        return dec(bytes.mid(2));
    }
    return Win1252::decode(bytes);
}

// Lines split at CR LF, LF or CR; a final line end starts no further line.
QStringList splitLines(const QString &text)
{
    QStringList lines = ToCrLf(text).split(kCrLf);
    // One empty piece goes, not all: the text "a\r\n" is written as "a" and an empty line, and
    // that line must survive to bring the final line end back.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString ToCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += kCrLf;
            // Takes the LF of a pair along with its CR, else "a\r\nb" would get two line ends.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

QString ToLineBreak(const QString &text, const QString &lineBreak)
{
    QString out = ToCrLf(text);
    if (lineBreak != kCrLf)
        out.replace(kCrLf, lineBreak);
    return out;
}

QList<TMacro> Parse(const QByteArray &bytes)
{
    QList<TMacro> macros;
    TMacro current;
    // Runs at each "#" line and once after the loop, since no further header closes the last
    // macro.
    auto flush = [&macros, &current] {
        if (!current.Description.isEmpty() && !current.Text.isEmpty())
            macros.append(current);
    };
    bool inText = false; // lines before the first "#" line belong to nothing
    for (const QString &line : splitLines(decode(bytes))) {
        QString textLine = line;
        if (line.startsWith(u'#') && !line.startsWith(QLatin1String("##"))) {
            flush();
            // Trimming also removes the blank that Format() puts before a leading "#": "# #x"
            // gives "#x".
            current = TMacro{line.mid(1).trimmed(), QString()};
            inText = true;
            continue;
        }
        if (line.startsWith(QLatin1String("##")))
            textLine = line.mid(1);
        if (!inText)
            continue;
        if (current.Text.isEmpty()) {
            if (!textLine.isEmpty())
                current.Text = textLine;
        } else {
            current.Text += kCrLf + textLine;
        }
    }
    flush();
    return macros;
}

QByteArray Format(const QList<TMacro> &macros)
{
    QString out;
    for (const TMacro &m : macros) {
        out += m.Description.startsWith(u'#') ? QStringLiteral("# ") + m.Description : u'#' + m.Description;
        out += kCrLf;
        // Every line end of the text ends one written line; an empty text is one empty line.
        for (const QString &piece : ToCrLf(m.Text).split(kCrLf)) {
            if (piece.startsWith(u'#'))
                out += u'#';
            out += piece + kCrLf;
        }
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool Load(const QString &fileName, QList<TMacro> &macros, QString *errorText)
{
    // Cleared first, so a failed read also leaves an empty list.
    macros.clear();
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = f.errorString();
        return false;
    }
    macros = Parse(f.readAll());
    return true;
}

TResult<> Save(const QString &fileName, const QList<TMacro> &macros)
{
    return WriteFileAtomic(fileName, Format(macros));
}

} // namespace MacroFile
