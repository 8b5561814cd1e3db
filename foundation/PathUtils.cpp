/*
 * Takes file names apart and puts them together as plain text, with "/" as the delimiter. Most
 * functions rest on two helpers: extDotIndex decides where an extension starts, and
 * AddPathDelimiter makes folder names end alike before they are joined or compared. resolveDots
 * does the work for CanonicalPath and ExpandRelativePath without looking at links on disk.
 * ExistingDirOrDefault climbs with ParentDir and asks the file system at each step.
 */
#include "foundation/PathUtils.h"

#include "foundation/StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Longest name the canonicalisation builds (PATH_MAX).
constexpr qsizetype MaxCanonicalLength = 4096;

// Index of the dot that starts the extension, or -1.
qsizetype extDotIndex(const QString &fileName)
{
    // A dot in front of the last delimiter belongs to a folder: in "dir.d/file" the dot is at 3
    // and the delimiter at 5, so there is no extension. Without a delimiter the second search
    // gives -1 and any dot counts, even one at index 0.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < fileName.lastIndexOf(PathDelim))
        return -1;
    return dot;
}

QString stripTrailingDelimiter(const QString &path)
{
    return path.endsWith(PathDelim) ? path.left(path.size() - 1) : path;
}

QString dropLeadingDot(const QString &ext)
{
    return ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
}

// Resolves "." and ".." by text: "/a/b/../c" -> "/a/c". ".." above the root
// is dropped; a relative path keeps the ".." it cannot resolve.
QString resolveDots(const QString &path)
{
    const bool absolute = path.startsWith(PathDelim);
    const bool trailing = path.endsWith(PathDelim) && path.size() > 1;
    QStringList out;
    // Skipping empty parts folds repeated delimiters, but it also loses the leading and trailing
    // one, which is why both are noted beforehand.
    const QStringList parts = path.split(PathDelim, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." may only cancel a real name. In "../../x" the second one must not remove the
            // first, so both are kept.
            if (!out.isEmpty() && out.last() != QLatin1String(".."))
                out.removeLast();
            else if (!absolute)
                out.append(part);
            continue;
        }
        out.append(part);
    }
    QString r = out.join(PathDelim);
    if (absolute)
        r.prepend(PathDelim);
    // "a/../" resolves to nothing; adding the delimiter to that empty result would turn a relative
    // path into the root.
    if (trailing && !r.isEmpty() && !r.endsWith(PathDelim))
        r.append(PathDelim);
    return r;
}

} // namespace

QString AddPathDelimiter(const QString &dir)
{
    // Empty stays empty, because a lone "/" would turn "no folder" into the root folder.
    if (dir.isEmpty() || dir.endsWith(PathDelim))
        return dir;
    return dir + PathDelim;
}

QString ExtractExtNoDot(const QString &fileName)
{
    const qsizetype dot = extDotIndex(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString RemoveExt(const QString &fileName)
{
    const qsizetype dot = extDotIndex(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString ChangeExt(const QString &fileName, const QString &ext)
{
    if (fileName.isEmpty())
        return QString();
    const QString e = dropLeadingDot(ext);
    QString r = RemoveExt(fileName);
    if (!e.isEmpty())
        r += QLatin1Char('.') + e;
    return r;
}

QString AddExt(const QString &fileName, const QString &ext, int mode)
{
    if (fileName.isEmpty() || ext.isEmpty())
        return fileName;
    if (mode == 0 && SameText(ExtractExtNoDot(fileName), ext))
        return fileName;
    if (mode == 1)
        return ChangeExt(fileName, ext);
    QString r = fileName;
    // Avoids a double dot: "a." with "txt" becomes "a.txt".
    if (r.endsWith(QLatin1Char('.')))
        r.chop(1);
    if (!ext.startsWith(QLatin1Char('.')))
        r += QLatin1Char('.');
    return r + ext;
}

QString AddPath(const QString &dir, const QString &name)
{
    if (name.isEmpty())
        return dir;
    if (dir.isEmpty())
        return name;
    return AddPathDelimiter(dir) + name;
}

QString BuildFileName(const QString &dir, const QString &name, const QString &defExt)
{
    const QString ext = dropLeadingDot(defExt);
    QString n = name;
    // A dot anywhere in name counts as an extension of its own and keeps defExt off.
    if (!n.contains(QLatin1Char('.')) && !ext.isEmpty())
        n += QLatin1Char('.') + ext;
    if (n.startsWith(PathDelim) || dir.isEmpty())
        return n;
    return AddPathDelimiter(dir) + n;
}

QString MakeFileName(const QString &dir, const QString &name, const QString &defExt)
{
    return BuildFileName(dir, name, defExt);
}

QString SuffixFileName(const QString &fileName, const QString &suffix, const QString &ext)
{
    // The old extension goes in any case; with an empty ext, "/a/prog.ini" and "-X" give
    // "/a/prog-X".
    QString r = RemoveExt(fileName) + suffix;
    if (!ext.isEmpty()) {
        if (!ext.startsWith(QLatin1Char('.')))
            r += QLatin1Char('.');
        r += ext;
    }
    return r;
}

// Replaces folders in the middle with "..." and keeps the last name whole. If no such form fits,
// the end of the path is used. A maxLen of 3 or less leaves no room for the dots, so the path
// comes back unchanged.
QString ShortenPath(const QString &path, int maxLen)
{
    if (maxLen <= 3 || path.size() < maxLen)
        return path;
    // The tail form is maxLen + 1 long; it never makes a path longer.
    const QString tail = path.size() > maxLen ? QStringLiteral("...") + path.right(maxLen - 2) : path;
    // Starting at size - 2 passes over a trailing delimiter, so "/a/b/" has "/b/" as its last
    // part.
    const qsizetype last = path.lastIndexOf(PathDelim, path.size() - 2);
    if (last < 0)
        return tail;
    const QString rest = path.mid(last);
    // Goes from right to left, so the first candidate that fits keeps the longest head. For
    // "/a/bbbb/cc/file.txt" and 18, the head "/a/bbbb/" gives 20 characters and fails, while "/a/"
    // gives 15 and is returned.
    for (qsizetype i = last - 1; i >= 0; --i) {
        if (path.at(i) != PathDelim)
            continue;
        const QString candidate = path.left(i + 1) + QStringLiteral("...") + rest;
        if (candidate.size() <= maxLen)
            return candidate;
    }
    return tail;
}

QString ParentDir(const QString &path)
{
    const QString p = stripTrailingDelimiter(path);
    const qsizetype i = p.lastIndexOf(PathDelim);
    // With no delimiter, or only a leading one, the result equals the input without its trailing
    // delimiter. ExistingDirOrDefault relies on this standstill to notice that it cannot climb
    // further.
    if (i <= 0)
        return p;
    return p.left(i);
}

bool IsSubPath(const QString &dir, const QString &path)
{
    if (dir.isEmpty())
        return false;
    // Closing both sides with a delimiter makes the match end at a folder border, and lets a
    // folder count as lying in itself.
    return AddPathDelimiter(path).startsWith(AddPathDelimiter(dir));
}

bool IsAbsolutePath(const QString &path)
{
    return path.startsWith(PathDelim);
}

QString RelativePath(const QString &base, const QString &path)
{
    const QString b = AddPathDelimiter(base);
    const QString p = AddPathDelimiter(path);
    if (!b.isEmpty() && b == p)
        return QString();
    if (IsSubPath(base, path))
        return path.mid(b.size());
    return path;
}

QString MakeAbsolutePath(const QString &base, const QString &path)
{
    if (IsAbsolutePath(path))
        return path;
    return AddPathDelimiter(base) + path;
}

QString CanonicalPath(const QString &base, const QString &path)
{
    if (IsAbsolutePath(path))
        return path;
    const QString joined = AddPathDelimiter(base) + path;
    // Names that reach the limit are not resolved: the caller gets path back as passed, without
    // base.
    if (joined.size() >= MaxCanonicalLength)
        return path;
    const QString r = resolveDots(joined);
    if (r.size() >= MaxCanonicalLength)
        return path;
    return r;
}

QString ExpandRelativePath(const QString &fileName)
{
    if (fileName.isEmpty() || IsAbsolutePath(fileName))
        return fileName;
    return resolveDots(AddPathDelimiter(QDir::currentPath()) + fileName);
}

QString ExistingDirOrDefault(const QString &path, const QString &def)
{
    if (path.isEmpty() || !IsAbsolutePath(path))
        return def;
    auto isDir = [](const QString &p) { return QFileInfo(p).isDir(); };
    if (isDir(path))
        return path;
    QString current = path;
    // Each round shortens the path until a folder exists. "/no/such" without "/no" goes to "/no",
    // whose parent is itself, and so ends at the root.
    while (!current.isEmpty() && !isDir(current)) {
        const QString parent = ParentDir(current);
        if (parent == current) {
            // "/name" is the last step: the root itself is the "drive".
            current = isDir(QString(PathDelim)) ? QString(PathDelim) : QString();
            break;
        }
        current = parent;
    }
    return current.isEmpty() ? def : current;
}

bool NotSpecialDir(const QString &name)
{
    return name != QLatin1String(".") && name != QLatin1String("..");
}

bool NotSpecialDir(const QString &name, const QString &chars)
{
    if (!NotSpecialDir(name))
        return false;
    // The empty test must come first, since at(0) needs a character; an empty name passes.
    return name.isEmpty() || !chars.contains(name.at(0));
}
