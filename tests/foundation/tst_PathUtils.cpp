/*
 * Tests for the path helpers: joining, extensions, shortening, parent and relative paths, and
 * resolving dot parts. The tables compare texts for paths that need not exist, with / as the
 * delimiter and upper and lower case kept apart. Only the tests for expanding a relative path and
 * for finding an existing folder set up real folders, each in its own temporary directory. Several
 * tables use the same awkward input, such as a dot in a folder name or an absolute name, because
 * the helpers answer it differently.
 */
#include "foundation/PathUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_PathUtils : public QObject
{
    Q_OBJECT

private slots:
    void addPathDelimiter_data();
    void addPathDelimiter();
    void extensions_data();
    void extensions();
    void changeExt_data();
    void changeExt();
    void addExt_data();
    void addExt();
    void addPath_data();
    void addPath();
    void buildFileName_data();
    void buildFileName();
    void suffixFileName();
    void shortenPath_data();
    void shortenPath();
    void parentDir_data();
    void parentDir();
    void subPaths_data();
    void subPaths();
    void makeAbsolutePath_data();
    void makeAbsolutePath();
    void canonicalPath_data();
    void canonicalPath();
    void expandRelativePath();
    void existingDirOrDefault_data();
    void existingDirOrDefault();
    void notSpecialDir_data();
    void notSpecialDir();
};

void tst_PathUtils::addPathDelimiter_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    // A delimiter added to an empty text would turn "no folder" into the root.
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("added") << "/a" << "/a/";
    QTest::newRow("not doubled") << "/a/" << "/a/";
    // The backslash is an ordinary name character here, so it does not count as a delimiter that
    // is already there.
    QTest::newRow("backslash is a character") << "a\\" << "a\\/";
}

void tst_PathUtils::addPathDelimiter()
{
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(AddPathDelimiter(dir), expected);
}

void tst_PathUtils::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("withoutExt");
    QTest::newRow("double extension") << "a.tar.gz" << "gz" << "a.tar";
    // Only a dot behind the last delimiter starts an extension, so the one in dir.d is ignored.
    QTest::newRow("dot in folder") << "dir.d/file" << "" << "dir.d/file";
    // A trailing dot means an empty extension, but removing the extension still takes the dot
    // away.
    QTest::newRow("trailing dot") << "a." << "" << "a";
    // The leading dot counts like any other: the whole rest of the name is the extension, and
    // nothing but the folder part remains without it.
    QTest::newRow("dot file") << ".htaccess" << "htaccess" << "";
    QTest::newRow("dot file in folder") << "/w/.htaccess" << "htaccess" << "/w/";
    QTest::newRow("no extension") << "/a/README" << "" << "/a/README";
}

void tst_PathUtils::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, withoutExt);
    QCOMPARE(ExtractExtNoDot(name), ext);
    QCOMPARE(RemoveExt(name), withoutExt);
}

void tst_PathUtils::changeExt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    // An empty name stays empty instead of turning into ".txt".
    QTest::newRow("empty name") << "" << "txt" << "";
    QTest::newRow("empty ext removes") << "a.txt" << "" << "a";
    QTest::newRow("without dot") << "a.htm" << "txt" << "a.txt";
    QTest::newRow("with dot") << "a.htm" << ".txt" << "a.txt";
    // The dot in /d.x must not be taken for the old extension; cutting there would lose the file
    // name.
    QTest::newRow("no old extension") << "/d.x/a" << "txt" << "/d.x/a.txt";
}

void tst_PathUtils::changeExt()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(ChangeExt(name, ext), expected);
}

void tst_PathUtils::addExt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Mode 0 appends only if the name does not already end in that extension, ignoring case. Mode
    // 1 replaces the old extension. Mode 2 appends without looking at it, and the row with 7
    // expects an unknown mode to do the same.
    QTest::newRow("mode 0 same ext other case") << "a.TXT" << "txt" << 0 << "a.TXT";
    QTest::newRow("mode 0 other ext appends") << "a.htm" << "txt" << 0 << "a.htm.txt";
    QTest::newRow("mode 1 changes") << "a.htm" << "txt" << 1 << "a.txt";
    // Exactly one dot must stand between name and extension, whether it comes from the name, from
    // the extension or from neither.
    QTest::newRow("mode 2 trailing dot not doubled") << "a." << "txt" << 2 << "a.txt";
    QTest::newRow("mode 2 ext with dot") << "a" << ".txt" << 2 << "a.txt";
    QTest::newRow("other mode as 2") << "a.txt" << "txt" << 7 << "a.txt.txt";
    QTest::newRow("empty ext") << "a" << "" << 2 << "a";
    QTest::newRow("empty name") << "" << "txt" << 0 << "";
}

void tst_PathUtils::addExt()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(AddExt(name, ext, mode), expected);
}

void tst_PathUtils::addPath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("join") << "/a" << "b" << "/a/b";
    QTest::newRow("dir ends with delimiter") << "/a/" << "b" << "/a/b";
    QTest::newRow("empty name") << "/a" << "" << "/a";
    QTest::newRow("empty dir") << "" << "b" << "b";
    // The parts are joined even if the name is absolute, which gives a double delimiter.
    // MakeAbsolutePath differs: there an absolute path replaces the base.
    QTest::newRow("absolute name appended unchanged") << "/a" << "/b" << "/a//b";
}

void tst_PathUtils::addPath()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(AddPath(dir, name), expected);
}

void tst_PathUtils::buildFileName_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("defExt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/cfg" << "my" << "ini" << "/cfg/my.ini";
    QTest::newRow("dir with delimiter") << "/cfg/" << "my" << ".ini" << "/cfg/my.ini";
    // An absolute name makes the folder irrelevant but still gets the default extension.
    QTest::newRow("absolute name alone with ext") << "/cfg" << "/x/my" << "ini" << "/x/my.ini";
    QTest::newRow("name has extension") << "/cfg" << "my.conf" << "ini" << "/cfg/my.conf";
    // The dot in the folder part is enough to keep the default extension off, unlike in
    // ExtractExtNoDot, which looks only behind the last delimiter.
    QTest::newRow("dot in folder part") << "/cfg" << "sub.d/x" << "ini" << "/cfg/sub.d/x";
    QTest::newRow("empty dir") << "" << "my" << "ini" << "my.ini";
    QTest::newRow("empty ext") << "/cfg" << "my" << "" << "/cfg/my";
}

void tst_PathUtils::buildFileName()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, defExt);
    QFETCH(QString, expected);
    QCOMPARE(BuildFileName(dir, name, defExt), expected);
    // Both functions must agree on every row, so a change to one has to be made in the other.
    QCOMPARE(MakeFileName(dir, name, defExt), expected);
}

void tst_PathUtils::suffixFileName()
{
    // The suffix goes between the base name and the new extension, and the old extension is
    // dropped. An empty extension must leave no trailing dot.
    QCOMPARE(SuffixFileName("/a/prog.ini", "-HTML", "hlt"), QString("/a/prog-HTML.hlt"));
    QCOMPARE(SuffixFileName("/a/prog.ini", "-x", ".bak"), QString("/a/prog-x.bak"));
    QCOMPARE(SuffixFileName("/a/prog.ini", "-x", ""), QString("/a/prog-x"));
}

void tst_PathUtils::shortenPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("expected");
    // The path has 19 characters. Leaving out only cc gives /a/bbbb/.../file.txt with 20, which is
    // too long, so bbbb goes too and the result has 15. Folders are dropped from the file name
    // towards the front.
    QTest::newRow("walks past a too long candidate") << "/a/bbbb/cc/file.txt" << 18 << "/a/.../file.txt";
    QTest::newRow("leaves out one folder") << "/aaaa/bbbb/cccccccc/f.txt" << 24 << "/aaaa/bbbb/.../f.txt";
    // Of 16 characters, dropping cccccc leaves 13, which fits into 14, so the folder b beside it
    // must stay.
    QTest::newRow("nearest folder kept") << "/aaaa/b/cccccc/f" << 14 << "/aaaa/b/.../f";
    // With no folder to leave out, the end of the name is kept: for a maximum of 10, three dots
    // and the last eight characters.
    QTest::newRow("name in root gives tail") << "/averyveryverylongname.txt" << 10 << "...name.txt";
    QTest::newRow("no delimiter gives tail") << "averyveryverylongname.txt" << 10 << "...name.txt";
    QTest::newRow("shorter than max") << "/a/b" << 10 << "/a/b";
    // A maximum of 3 leaves no room beyond the dots, so the path is returned unchanged, however
    // long it is.
    QTest::newRow("max 3 or less") << "/a/bbbbbb/c" << 3 << "/a/bbbbbb/c";
    // The path has exactly 11 characters, and reaching the maximum already triggers the
    // shortening. The next row has the same length but no folder to drop, and replacing its start
    // by dots must not make it longer, so it stays as it is.
    QTest::newRow("exactly max is shortened") << "/a/bbbbbb/c" << 11 << "/a/.../c";
    QTest::newRow("exactly max never grows") << "abcdefghijk" << 11 << "abcdefghijk";
}

void tst_PathUtils::shortenPath()
{
    QFETCH(QString, path);
    QFETCH(int, maxLen);
    QFETCH(QString, expected);
    QCOMPARE(ShortenPath(path, maxLen), expected);
}

void tst_PathUtils::parentDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file") << "/a/b/c.txt" << "/a/b";
    // A trailing delimiter is ignored first, so the parent of /a/b/ is /a and not /a/b.
    QTest::newRow("trailing delimiter") << "/a/b/" << "/a";
    // The walk up stops at the first level: the result is /a itself, not the root, so a caller
    // that loops must stop when the path no longer changes.
    QTest::newRow("first level stays") << "/a" << "/a";
    QTest::newRow("first level with delimiter") << "/a/" << "/a";
    QTest::newRow("relative without delimiter") << "a" << "a";
    QTest::newRow("relative") << "a/b" << "a";
}

void tst_PathUtils::parentDir()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ParentDir(path), expected);
}

void tst_PathUtils::subPaths_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isSub");
    QTest::addColumn<QString>("relative");
    // A folder counts as below itself, with or without the final delimiter, and the relative path
    // is then empty.
    QTest::newRow("same folder with delimiter") << "/Web" << "/Web/" << true << "";
    QTest::newRow("file below") << "/Web" << "/Web/img/a.png" << true << "img/a.png";
    // A plain prefix test would accept /Website; the match has to end at a delimiter.
    QTest::newRow("sibling with common prefix") << "/Web" << "/Website" << false << "/Website";
    QTest::newRow("case differs: other folder") << "/Web" << "/web/img" << false << "/web/img";
    QTest::newRow("elsewhere") << "/Web" << "/x" << false << "/x";
    // An empty base contains nothing. As in the other rows that are not below the base,
    // RelativePath hands back the path unchanged.
    QTest::newRow("empty base") << "" << "/x" << false << "/x";
}

void tst_PathUtils::subPaths()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(bool, isSub);
    QFETCH(QString, relative);
    QCOMPARE(IsSubPath(base, path), isSub);
    QCOMPARE(RelativePath(base, path), relative);
}

void tst_PathUtils::makeAbsolutePath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "/a" << "b/c" << "/a/b/c";
    // The join is purely textual and leaves the dot parts in place; CanonicalPath is the one that
    // resolves them.
    QTest::newRow("dots kept") << "/a/" << "../c" << "/a/../c";
    QTest::newRow("absolute") << "/a" << "/b" << "/b";
    QTest::newRow("empty base") << "" << "b" << "b";
}

void tst_PathUtils::makeAbsolutePath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(MakeAbsolutePath(base, path), expected);
    // The expected answer is worked out from the input: a path is absolute exactly when it starts
    // with a delimiter.
    QCOMPARE(IsAbsolutePath(path), path.startsWith('/'));
}

void tst_PathUtils::canonicalPath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The base is joined first and then resolved: /a/b/../c loses b together with the two dots and
    // becomes /a/c.
    QTest::newRow("parent") << "/a/b" << "../c" << "/a/c";
    QTest::newRow("dot") << "/a/b/" << "./c/./d" << "/a/b/c/d";
    // An absolute path is returned before any resolving, so its dot parts stay.
    QTest::newRow("absolute unchanged") << "/x" << "/a/../b" << "/a/../b";
    // /a/../../c has one step more than there are folders; the surplus step at the root is
    // dropped.
    QTest::newRow("above the root") << "/a" << "../../c" << "/c";
    QTest::newRow("empty base stays relative") << "" << "a/../b" << "b";
    QTest::newRow("trailing delimiter kept") << "/a" << "b/" << "/a/b/";
    // The base alone has 5001 characters. Resolving would end at the base again, but beyond the
    // length limit the given path comes back as it was.
    QTest::newRow("too long unchanged") << QString("/") + QString(5000, 'x') << "y/.." << "y/..";
}

void tst_PathUtils::canonicalPath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(CanonicalPath(base, path), expected);
}

void tst_PathUtils::expandRelativePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The current directory belongs to the whole process, so it is saved here and set back at the
    // end, before the temporary folder is deleted.
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The path is read back because the system may report it with symbolic links resolved, and
    // then it would differ from dir.path().
    const QString cur = QDir::currentPath();
    // No folder a exists here, so the result shows that the two dots are resolved in the text and
    // not on disk.
    QCOMPARE(ExpandRelativePath("a/../b.txt"), cur + "/b.txt");
    QCOMPARE(ExpandRelativePath("/abs/../x"), QString("/abs/../x"));
    QVERIFY(QDir::setCurrent(old));
}

void tst_PathUtils::existingDirOrDefault_data()
{
    // Both columns are relative because the temporary folder, and with it the full path, is known
    // only when the test runs.
    QTest::addColumn<QString>("relPath");
    QTest::addColumn<QString>("expectedRel");
    QTest::newRow("existing folder") << "sub" << "sub";
    // The search goes up one level at a time: deeper and missing do not exist, sub does.
    QTest::newRow("missing below existing") << "sub/missing/deeper" << "sub";
    // The file exists, but only a folder may be returned, so the walk goes on to its parent.
    QTest::newRow("a file is no folder") << "sub/file.txt" << "sub";
}

void tst_PathUtils::existingDirOrDefault()
{
    QFETCH(QString, relPath);
    QFETCH(QString, expectedRel);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QFile f(dir.filePath("sub/file.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(ExistingDirOrDefault(dir.filePath(relPath), "DEF"), dir.filePath(expectedRel));

    // Without an absolute path there is nothing to walk up, so an empty or relative path gives the
    // default at once.
    QCOMPARE(ExistingDirOrDefault("", "DEF"), QString("DEF"));
    QCOMPARE(ExistingDirOrDefault("relative/x", "DEF"), QString("DEF"));
    // the walk ends at the root, which always exists
    QCOMPARE(ExistingDirOrDefault("/no-such-folder-quelto/x", "DEF"), QString("/"));
}

void tst_PathUtils::notSpecialDir_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("withTilde");
    QTest::newRow("dot") << "." << false << false;
    QTest::newRow("dot dot") << ".." << false << false;
    // The second argument adds a refused start of the name: the tilde name passes the plain call
    // and fails with "~". A leading dot alone, as in .git, is not special in either call.
    QTest::newRow("backup name") << "~tmp.html" << true << false;
    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("hidden file") << ".git" << true << true;
}

void tst_PathUtils::notSpecialDir()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(bool, withTilde);
    QCOMPARE(NotSpecialDir(name), plain);
    QCOMPARE(NotSpecialDir(name, "~"), withTilde);
}

QTEST_GUILESS_MAIN(tst_PathUtils)
#include "tst_PathUtils.moc"
