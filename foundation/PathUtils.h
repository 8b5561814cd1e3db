#pragma once

#include <QString>

// File and folder name routines on text. "/" is the only delimiter and a path
// is absolute when it starts with "/". Folder identity compares exactly.
// Only ExistingDirOrDefault, ExpandRelativePath touch the file system.

inline constexpr QChar PathDelim = QLatin1Char('/');

// "/a" -> "/a/", "/a/" -> "/a/", "" -> ""
QString AddPathDelimiter(const QString &dir);
// "a.tar.gz" -> "gz", ".htaccess" -> "htaccess", "dir.d/file" -> "", "a." -> ""
QString ExtractExtNoDot(const QString &fileName);
// "a.txt" -> "a", ".htaccess" -> "", "dir.d/file" unchanged
QString RemoveExt(const QString &fileName);
// ("a.htm", "txt") and ("a.htm", ".txt") -> "a.txt"; ("a.txt", "") -> "a"
QString ChangeExt(const QString &fileName, const QString &ext);
// mode 0: keep a matching extension (any case), mode 1: ChangeExt, else append
QString AddExt(const QString &fileName, const QString &ext, int mode);
// ("/a", "b") -> "/a/b"; Name is appended as it is
QString AddPath(const QString &dir, const QString &name);
// ("/cfg", "my", "ini") -> "/cfg/my.ini"; an absolute name stands alone
QString BuildFileName(const QString &dir, const QString &name, const QString &defExt);
QString MakeFileName(const QString &dir, const QString &name, const QString &defExt);
// ("/a/prog.ini", "-HTML", "hlt") -> "/a/prog-HTML.hlt"
QString SuffixFileName(const QString &fileName, const QString &suffix, const QString &ext);
// ("/a/bbbb/cc/file.txt", 18) -> "/a/.../file.txt"
QString ShortenPath(const QString &path, int maxLen);
// "/a/b/" -> "/a"; "/a" and "a" stay as they are
QString ParentDir(const QString &path);
// ("/web", "/web/img") -> true, ("/web", "/website") -> false
bool IsSubPath(const QString &dir, const QString &path);
bool IsAbsolutePath(const QString &path);
// ("/web", "/web/img/a.png") -> "img/a.png"; ("/web", "/web/") -> ""
QString RelativePath(const QString &base, const QString &path);
// ("/a", "b") -> "/a/b"; no "." or ".." resolved
QString MakeAbsolutePath(const QString &base, const QString &path);
// ("/a/b", "../c") -> "/a/c"; an absolute path comes back unchanged
QString CanonicalPath(const QString &base, const QString &path);
// Relative names against the current folder, "." and ".." resolved.
QString ExpandRelativePath(const QString &fileName);
// The nearest existing folder of an absolute path, else def.
QString ExistingDirOrDefault(const QString &path, const QString &def);
// False for "." and ".." (and, with chars, for names that begin with one of them).
bool NotSpecialDir(const QString &name);
bool NotSpecialDir(const QString &name, const QString &chars);
