/*
 * Finds the named anchors of an HTML text and turns each into a one-line entry with name, line
 * number and link text, plus its position in the text. The scan works on plain offsets, and an
 * index of line starts built once per text converts them to coordinates. Reading from a file only
 * adds the loading in front of the same scan. The entry format ties the rest together: the export
 * and the lookup of a name take entries apart again by their bars and the bracket before the line
 * number.
 */
#include "editor/AnchorReader.h"

#include "editor/SearchInFiles.h"
#include "platform/Win1252.h"

#include <algorithm>

namespace {

// 1-based (char, line) of a 0-based offset; line starts are the offsets after CR LF, LF or CR.
class LineIndex
{
public:
    // The starts are in ascending order and begin with 0, which the binary search in coord needs.
    // "a\r\nb" gives 0 and 3, as CR LF counts as one break.
    explicit LineIndex(const QString &text)
    {
        m_starts.append(0);
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\r')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                m_starts.append(i + 1);
            } else if (text[i] == QLatin1Char('\n')) {
                m_starts.append(i + 1);
            }
        }
    }
    TBufferCoord coord(int offset) const
    {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        const int line = int(it - m_starts.begin());
        return {offset - m_starts[line - 1] + 1, line};
    }

private:
    QList<int> m_starts;
};

// Drops tags and line feeds and turns CR and no-break spaces into blanks, so CR LF leaves one
// blank: "<b>Big</b>\r\nhouse" becomes "Big house". Entities stay as written.
QString plainLinkText(const QString &html)
{
    QString s;
    bool inTag = false;
    for (const QChar c : html) {
        if (inTag) {
            if (c == QLatin1Char('>'))
                inTag = false;
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else if (c == QLatin1Char('\r') || c == QChar(0xA0)) {
            s += QLatin1Char(' ');
        } else if (c != QLatin1Char('\n')) {
            s += c;
        }
    }
    return s.trimmed();
}

} // namespace

bool ReadAnchorsInText(const QString &text, TAnchorList &anchors)
{
    const LineIndex index(text);
    int p = 0;
    for (;;) {
        const int a = text.indexOf(QLatin1String("<a"), p, Qt::CaseInsensitive);
        if (a < 0)
            break;
        // Moving on before the tests means that a tag skipped by continue is not found again.
        p = a + 2;
        int n = p;
        // a line break between "<a" and the name counts as a blank
        while (n < text.size() && (text[n] == QLatin1Char(' ') || text[n] == QLatin1Char('\t')
                                   || text[n] == QLatin1Char('\r') || text[n] == QLatin1Char('\n')))
            ++n;
        // Tags such as "<abbr" or "<a href" fail here, and so does a text that ends too early,
        // because mid then returns fewer than six characters.
        if (text.mid(n, 6).compare(QLatin1String("name=\""), Qt::CaseInsensitive) != 0)
            continue;
        n += 6;
        const int q = text.indexOf(QLatin1Char('"'), n);
        // Without another quote in the rest of the text no further name="..." can follow, so the
        // search ends.
        if (q < 0)
            break;
        const QString name = text.mid(n, q - n).trimmed();
        TAnchorEntry e;
        e.Pos.BBegin = index.coord(n);
        // The search starts at the closing quote, so a ">" inside the name does not end the tag.
        const int g = text.indexOf(QLatin1Char('>'), q);
        QString linkText;
        if (g >= 0) {
            e.Pos.BEnd = index.coord(g - 1);
            const int close = text.indexOf(QLatin1String("</a>"), g, Qt::CaseInsensitive);
            if (close > g)
                linkText = plainLinkText(text.mid(g + 1, close - g - 1));
        } else {
            e.Pos.BEnd = index.coord(int(text.size()) - 1);
        }
        e.Text = QLatin1Char('|') + name + QLatin1String("| (") + QString::number(e.Pos.BBegin.Line)
            + QLatin1String("): ") + linkText;
        anchors.append(e);
        // The search goes on from the name and not from "</a>", so an anchor inside the link text
        // of another is found too.
        p = n;
    }
    return true;
}

bool ReadAnchorsFromFile(const QString &fileName, TAnchorList &anchors)
{
    TSearchFile file;
    if (LoadSearchFile(fileName, file) != slOk)
        return false;
    // Entries are added to the list without clearing it. True with no new entry means a readable
    // file without anchors.
    return ReadAnchorsInText(file.Text, anchors);
}

// "|top| (3): Start" and "top (3): Start" both give "top"; an entry without a bracket is returned
// whole, trimmed.
QString AnchorNameOfEntry(const QString &entry)
{
    QString s = entry;
    s.remove(QLatin1Char('|'));
    const int paren = s.indexOf(QLatin1Char('('));
    return (paren >= 0 ? s.left(paren) : s).trimmed();
}

QStringList AnchorExportLines(const QString &projectName, const QString &projectDir,
                              const QList<TAnchorExportNode> &nodes, const QString &projectLabel,
                              const QString &directoryLabel, const QString &fileLabel, const QString &anchorsTitle)
{
    QStringList lines;
    lines << projectLabel + projectName;
    lines << QString(lines.first().size(), QLatin1Char('='));
    lines << directoryLabel + projectDir;
    lines << QString();
    lines << anchorsTitle;
    lines << QString(anchorsTitle.size(), QLatin1Char('-'));
    bool firstFile = true;
    // The order of the nodes carries the structure: an anchor belongs to the last file node before
    // it.
    for (const TAnchorExportNode &node : nodes) {
        if (node.IsFile) {
            if (!firstFile)
                lines << QString();
            firstFile = false;
            lines << QStringLiteral("  ") + fileLabel + node.Text;
        } else {
            lines << QStringLiteral("    -> ") + QString(node.Text).remove(QLatin1Char('|'));
        }
    }
    return lines;
}

QByteArray AnchorExportBytes(const QStringList &lines)
{
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Names outside Windows-1252 would turn into "?": such a list is written as UTF-8.
    if (Win1252::canEncode(text))
        return Win1252::encode(text);
    return SynUnicode::Encode(text, seUTF8, true);
}
