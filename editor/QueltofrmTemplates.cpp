/*
 * Turns an HTML template into a finished page beside it. The file is decoded and split into lines,
 * a header gives the variables, and the lines after it are written out with the variables filled
 * in. Encoding, byte order mark and line ends follow the template. The page is first written under
 * a temporary name and then renamed, with the former page kept as a backup. Failures end in an
 * empty result, with the reason in the error text.
 */
#include "editor/QueltofrmTemplates.h"

#include "foundation/GnuGetText.h"
#include "foundation/CBFunctions.h"
#include "foundation/PathUtils.h"
#include "platform/SaveFile.h"
#include "platform/SynUnicode.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdio> // rename
#include <cstring>

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Counts a tab as one character, the same as a space.
int leadingBlanks(const QString &line)
{
    int n = 0;
    while (n < line.size() && isBlank(line.at(n)))
        ++n;
    return n;
}

// "//" starts a comment only at the start of the value or after white space,
// so that "https://example.org" stays whole.
QString withoutComment(const QString &value)
{
    for (qsizetype i = value.indexOf(QLatin1String("//")); i >= 0; i = value.indexOf(QLatin1String("//"), i + 1)) {
        if (i == 0 || value.at(i - 1).isSpace())
            return value.left(i);
    }
    return value;
}

// Replaces each [%name], whatever its case: with title set to Home, "<b>[%Title]</b>" becomes
// "<b>Home</b>". An unknown name is copied unchanged, and so is the rest of a line where the
// bracket is not closed. Inserted values are not searched again, so a value cannot call itself
// endlessly.
QString substitute(const QString &line, const QHash<QString, QString> &vars)
{
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = line.indexOf(QLatin1String("[%"), pos);
        if (open < 0) {
            out += line.mid(pos);
            break;
        }
        const qsizetype close = line.indexOf(QLatin1Char(']'), open + 2);
        if (close < 0) {
            out += line.mid(pos);
            break;
        }
        out += line.mid(pos, open - pos);
        const QString name = line.mid(open + 2, close - open - 2);
        const auto it = vars.constFind(name.toLower());
        out += it != vars.constEnd() ? it.value() : line.mid(open, close - open + 1);
        pos = close + 1;
    }
    return out;
}

// Accepts CR, LF and CRLF, even mixed, and reports the first one found, or CRLF if there is none.
// "a\n\nb" gives three lines, the middle one empty; an end after the last line adds no further
// line.
void splitLines(const QString &text, QStringList &lines, QString &lineEnd)
{
    lineEnd = QStringLiteral("\r\n");
    bool seenEnd = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        qsizetype len = 1;
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            len = 2;
        if (!seenEnd) {
            lineEnd = text.mid(i, len);
            seenEnd = true;
        }
        // Steps over the second character of a CRLF, which would otherwise count as an empty line.
        i += len - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
}

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString cannotRead(const QString &fileName, const QString &why)
{
    return TryFormat(_("Cannot read \"%s\"\r\n%s"), fileName, why);
}

} // namespace

// Returns the name of the page, or an empty string on failure. Both status and error may be left
// empty; the flag passed to status is true for errors.
QString ProcessTemplate(const QString &fileName, const TTemplateStatus &status, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!QFileInfo(fileName).isFile())
        return fail(TryFormat(_("File: \"%s\"\r\nnot found"), fileName));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(cannotRead(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll gives back what it has got even after an error, so without this test a partly read
    // template would be processed as if complete.
    if (f.error() != QFileDevice::NoError)
        return fail(cannotRead(fileName, f.errorString()));
    f.close();
    const SynUnicode::TDetected detected = SynUnicode::DetectEncoding(bytes);
    const QString shortName = QFileInfo(fileName).fileName();
    if (status)
        status(_("Processing HTML template: %s").replace(QLatin1String("%s"), shortName), false);

    QStringList lines;
    QString lineEnd;
    splitLines(SynUnicode::Decode(bytes, detected), lines, lineEnd);

    // Lines before the first header are dropped. A further "<!-- #var" in the body opens a header
    // again, and its variables join the same table.
    enum { stBefore, stHeader, stBody } state = stBefore;
    bool headerFound = false;
    QHash<QString, QString> vars;
    QStringList out;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (state != stHeader && trimmed.startsWith(QLatin1String("<!-- #var"), Qt::CaseInsensitive)) {
            state = stHeader;
            headerFound = true;
            continue;
        }
        if (state == stBefore)
            continue;
        if (state == stHeader) {
            // The whole line is dropped, including any text after the end mark.
            if (trimmed.startsWith(QLatin1String("-->"))) {
                state = stBody;
                continue;
            }
            if (trimmed.isEmpty())
                continue;
            // "Title = Home // start" gives title the value "Home"; a line without "=" defines a
            // name with an empty value.
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            const QString name = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
            const QString value = eq < 0 ? QString() : withoutComment(trimmed.mid(eq + 1)).trimmed();
            // The first definition of a name counts, later ones are ignored. Names are stored in
            // lower case, as substitute looks them up.
            if (!name.isEmpty() && !vars.contains(name.toLower()))
                vars.insert(name.toLower(), value);
            continue;
        }
        const int indent = leadingBlanks(line);
        // The indent is rebuilt from spaces, so two tabs become two spaces, and blanks at the
        // line's end are lost.
        out << QString(indent, QLatin1Char(' ')) + substitute(line.trimmed(), vars);
    }

    // The second test also catches a later header that is still open at the end of the file.
    if (!headerFound || state == stHeader) {
        const QString msg = !headerFound ? _("No header found in HTML template: %s")
                                         : _("Unterminated header in HTML template: %s");
        const QString text = QString(msg).replace(QLatin1String("%s"), shortName);
        if (status)
            status(text, true);
        return fail(text);
    }

    // join puts line ends just between the lines, so the last one gets its own; a template without
    // body lines gives an empty page.
    QString text = out.join(lineEnd);
    if (!out.isEmpty())
        text += lineEnd;
    const QString tmpName = ChangeExt(fileName, QStringLiteral("tmp"));
    const QString htmlName = ChangeExt(fileName, QStringLiteral("html"));
    const QString bakName = htmlName + QStringLiteral(".bak");
    QString reason;
    // Each failure names the file and the system's reason.
    auto writeFailed = [&](const QString &name, const QString &why) {
        // No temporary file is left behind, whichever step failed.
        QFile::remove(tmpName);
        QString msg = _("Error writing to \"%s\"").replace(QLatin1String("%s"), name);
        if (!why.isEmpty())
            msg += QStringLiteral("\r\n") + why;
        if (status)
            status(msg, true);
        return fail(msg);
    };
    if (const auto written = WriteFileAtomic(tmpName, SynUnicode::Encode(text, detected.encoding, detected.hasBom));
        !written)
        return writeFailed(tmpName, written.Message());
    // The old backup makes room first; then the present page, if there is one, takes its name.
    QFile::remove(bakName);
    if (QFileInfo::exists(htmlName) && ::rename(QFile::encodeName(htmlName).constData(),
                                                QFile::encodeName(bakName).constData()) != 0)
        return writeFailed(htmlName, systemReason(errno));
    // Comes last, so the page's name is given just to a completely written file. rename sets
    // errno, from which the message takes the reason.
    if (::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(htmlName).constData()) != 0)
        return writeFailed(htmlName, systemReason(errno));
    return htmlName;
}
