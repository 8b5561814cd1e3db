/*
 * Checks the project record, its file on disk and the dialog that edits it. The file tests build a
 * TProjectInfo, often with sampleProject, write it to a temporary folder with WriteProjectFile,
 * and compare bytes, permissions or what ReadProjectFile gives back. The dialog tests queue their
 * work on a zero timer before they call Execute, since Execute returns after the dialog has
 * closed; the queued work drives the widgets and closes the dialog, and the test then looks at the
 * result and at the project it passed in. File tests write and read with the same m_crypt, which
 * is what lets stored passwords be decoded again.
 */
#include "editor/ProjectDlg.h"
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/NumberEd.h"
#include "publishing/FtpProxyDlg.h"
#include "support/DialogsTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsSave.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

namespace {

// Builds the bytes a project file should hold: the mark FF FE, then each UTF-16 unit with its low
// byte first, whatever the byte order of the machine. For example 'A' (U+0041) gives 41 00 and the
// euro sign (U+20AC) gives AC 20.
QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Drops the byte order mark and the encoding, so callers can look for keys and values as text;
// roundTrip compares the raw bytes as well.
QString decodeFile(const QString &fileName)
{
    return DecodeTextWithBom(TestSupport::readAll(fileName));
}

// The value of key in the file's text, empty when absent.
QString valueOf(const QString &text, const QString &key)
{
    // The line break in front of the key keeps "Password" from matching inside "ProxyPassword=".
    // It also means that a key on the very first line is not found. The key goes into the pattern
    // unescaped, so it must hold no regular expression characters.
    const QRegularExpression re(QStringLiteral("\\r\\n%1=([^\\r]*)\\r\\n").arg(key));
    return re.match(text).captured(1);
}

// Fills the project with values that differ from the constructor's where newProjectDefaults pins
// those, such as port, encoding and UseBom, so a field lost on the way to the file or the dialog
// shows up. TextTypes and BinTypes keep their defaults.
TProjectInfo sampleProject(const QString &fileName, TTransferMode mode)
{
    TProjectInfo p(fileName);
    p.ProjName = QStringLiteral("Web Site");
    p.ProjPath = QStringLiteral("/home/u/web/");
    p.ActiveFile = QStringLiteral("index.html");
    p.SubDirs = QStringLiteral("img,css");
    // ProjPath has to be set before this, because Add cuts the root off names below it. The first
    // two are kept as "index.html" and "sub/a.css", while the third lies outside the root and
    // keeps its full path.
    p.Add(QStringLiteral("/home/u/web/index.html"), {{12, 7}, 1031, 2});
    p.Add(QStringLiteral("/home/u/web/sub/a.css"), {{1, 1}, 1038, 0});
    p.Add(QStringLiteral("/elsewhere/b.txt"), {{3, 4}, 0, 1});
    p.CaseMode = tcLower;
    p.LangId = 1031;
    p.TransferMode = mode;
    // One field serves both kinds of destination: a local folder in direct mode, a server
    // directory otherwise. In tmOff it is filled too, so that offModeDropsFtpData has something to
    // lose.
    p.RemotePath = mode == tmDirect ? QStringLiteral("/mnt/share/web") : QStringLiteral("/htdocs");
    p.Host = QStringLiteral("ftp.example.org");
    p.Username = QStringLiteral("anna");
    // The euro sign lies outside Latin-1 and there is a blank inside, so both must survive being
    // stored.
    p.Password = QStringLiteral("g€heim 1");
    // Above 32767, so a port squeezed through a signed 16-bit number would come back changed.
    p.Port = 40021;
    p.SecureMode = 2;
    p.Passive = true;
    p.ProxyPar.Server = QStringLiteral("proxy.local");
    p.ProxyPar.Port = 3128;
    p.ProxyPar.Username = QStringLiteral("fw");
    p.ProxyPar.Password = QStringLiteral("fwpass");
    p.ProxyPar.Mode = fpcmOpen;
    p.ProjEncoding = seUTF8;
    p.UseBom = false;
    // WriteProjectFile leaves an unchanged project unwritten, so tests that save the sample need
    // this flag.
    p.Changed = true;
    return p;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Tests make their own projects, dialogs and
// temporary folders and share only m_crypt, so they do not depend on each other's order.
class tst_ProjectDlg : public QObject
{
    Q_OBJECT

private slots:
    void newProjectDefaults();
    void roundTrip_data();
    void roundTrip();
    void passwordMakesFilePrivate_data();
    void passwordMakesFilePrivate();
    void fileEntry_data();
    void fileEntry();
    void documentNamesRoundTrip_data();
    void documentNamesRoundTrip();
    void atMostHundredDocuments();
    void ftpFileWithoutPortReadsDefaultPort();
    void offModeDropsFtpData();
    void missingFileKeepsNewValues();
    void emptyRootStaysEmpty();
    void otherKeyMaterialReadsEmptyPassword();
    void addAndRemove();
    void writeOnlyWhenChanged();
    void writeErrorKeepsChanged();
    void bomBoxRule_data();
    void bomBoxRule();

    void dialogShowsAndStoresProject();
    void utf8BomShownAsStored();
    void encodingClicksFollowRule();
    void switchingPagesRefillsFromProject();
    void cancelKeepsProposedRoot();
    void uncheckedProxyClearsTypeOnly();
    void proxyBoxRunsProxyDialog();
    void portRange_data();
    void portRange();
    void portOutOfRangeClickedOk();
    void passwordThatCannotBeStored_data();
    void passwordThatCannotBeStored();
    void folderButtonFillsRoot();
    void historiesPersist();

private:
    // Left at its default values. Writing and reading must use equal settings, or passwords come
    // back empty, as otherKeyMaterialReadsEmptyPassword shows.
    TCryptSettings m_crypt;
};

void tst_ProjectDlg::newProjectDefaults()
{
    const TProjectInfo p(QStringLiteral("/p/x.prj"));
    QCOMPARE(p.ProjFileName, QStringLiteral("/p/x.prj"));
    QCOMPARE(p.ProjName, QStringLiteral("<new>"));
    QVERIFY(p.ProjPath.isEmpty());
    QCOMPARE(p.TextTypes, QStringLiteral("htm*,htt,css,js"));
    QCOMPARE(p.BinTypes, QStringLiteral("gif,jpg,png"));
    // This is the value of a new project. A file in FTP mode that has no Port key reads as 2121
    // instead; see ftpFileWithoutPortReadsDefaultPort.
    QCOMPARE(p.Port, 21);
    QCOMPARE(p.ProxyPar.Port, 2121);
    QCOMPARE(int(p.ProxyPar.Mode), 0);
    QCOMPARE(int(p.ProjEncoding), int(seAnsi));
    QVERIFY(p.UseBom);
    QVERIFY(p.Reload);
    QVERIFY(!p.Changed);
}

void tst_ProjectDlg::roundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("transferKeys");
    // The part that is the same in all three modes. The result is compared byte by byte, so the
    // order of the keys counts as much as their values. Names below the root appear relative, the
    // one outside it in full, and each is followed by caret column, caret line, language and date
    // format.
    const QString head = QStringLiteral(
        "[Unicode]\r\nEncoding=UTF-16LE\r\n[Project]\r\nName=Web Site\r\nPath=/home/u/web/\r\n"
        "Active=index.html\r\nSubDirs=img,css\r\nTextTypes=htm*,htt,css,js\r\nBinTypes=gif,jpg,png\r\n"
        "ChangeNames=1\r\nDictionaryLanguage=1031\r\nCount=3\r\nName00=index.html|12,7,1031,2\r\n"
        "Name01=sub/a.css|1,1,1038,0\r\nName02=/elsewhere/b.txt|3,4,0,1\r\n");
    QTest::newRow("off: no destination keys") << int(tmOff) << head + QStringLiteral("TransferMode=0\r\n");
    QTest::newRow("direct: the folder only")
        << int(tmDirect) << head + QStringLiteral("TransferMode=1\r\nRemotePath=/mnt/share/web\r\n");
    // The stored form of the passwords is not spelled out here. The two markers are replaced in
    // roundTrip with what the file really holds.
    QTest::newRow("ftp: every server key")
        << int(tmFtp)
        << head + QStringLiteral("TransferMode=2\r\nHost=ftp.example.org\r\nPort=40021\r\nUsername=anna\r\n"
                                 "Password=@PWD@\r\nRemotePath=/htdocs\r\nUseTLS=2\r\nPassive=1\r\n"
                                 "ProxyServer=proxy.local\r\nProxyPort=3128\r\nProxyUsername=fw\r\n"
                                 "ProxyPassword=@PROXYPWD@\r\nProxyType=3\r\n");
}

void tst_ProjectDlg::roundTrip()
{
    QFETCH(int, mode);
    QFETCH(QString, transferKeys);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.prj"));
    TProjectInfo p = sampleProject(a, TTransferMode(mode));
    QString error;
    QVERIFY2(WriteProjectFile(p, m_crypt, &error), qPrintable(error));
    // A successful write clears the flag; writeErrorKeepsChanged covers the opposite case.
    QVERIFY(!p.Changed);

    const QString text = decodeFile(a);
    // These two keys follow the transfer keys in every mode. The sample's seUTF8 is stored as 0.
    QString expected = transferKeys + QStringLiteral("Encoding=0\r\nUseBom=0\r\n");
    if (mode == tmFtp) {
        const QString pwd = valueOf(text, QStringLiteral("Password"));
        const QString proxyPwd = valueOf(text, QStringLiteral("ProxyPassword"));
        // The expected text takes the passwords from the file itself, so the byte comparison below
        // proves nothing about them. These checks do: the plain text must not show, and decoding
        // must give the original back.
        QVERIFY(!pwd.contains(QStringLiteral("heim")));
        QCOMPARE(ReadStoredPassword(m_crypt, pwd), QStringLiteral("g€heim 1"));
        QCOMPARE(ReadStoredPassword(m_crypt, proxyPwd), QStringLiteral("fwpass"));
        // The order of the two replacements does not matter, since "@PWD@" with its leading @ does
        // not occur inside "@PROXYPWD@".
        expected.replace(QStringLiteral("@PWD@"), pwd).replace(QStringLiteral("@PROXYPWD@"), proxyPwd);
    }
    QCOMPARE(TestSupport::readAll(a), utf16le(expected));

    // Read back and written again under another name: the same bytes.
    TProjectInfo back(a);
    // 1033 is the language for files that name none. This file says 1031, and the byte comparison
    // at the end would fail if 1033 had won.
    ReadProjectFile(0, back, 1033, m_crypt);
    QCOMPARE(back.FileList.size(), size_t(3));
    QCOMPARE(back.FileList[2].Name, QStringLiteral("/elsewhere/b.txt"));
    QCOMPARE(back.FileList[0].Info.TextProps, (TTextProps{{12, 7}, 1031, 2}));
    if (mode == tmFtp) {
        QCOMPARE(back.Password, QStringLiteral("g€heim 1"));
        QCOMPARE(back.ProxyPar.Password, QStringLiteral("fwpass"));
        QCOMPARE(int(back.ProxyPar.Mode), int(fpcmOpen));
        QCOMPARE(back.Port, 40021);
    }
    const QString b = dir.filePath(QStringLiteral("b.prj"));
    back.ProjFileName = b;
    // Makes sure the second write really takes place, as an unchanged project would leave no b.prj
    // to compare.
    back.Changed = true;
    QVERIFY(WriteProjectFile(back, m_crypt, &error));
    // Equal bytes also require that the same password under the same settings is stored as the
    // same text each time.
    QCOMPARE(TestSupport::readAll(b), TestSupport::readAll(a));
}

void tst_ProjectDlg::passwordMakesFilePrivate_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("proxyPassword");
    QTest::addColumn<bool>("existing"); // a 0644 file from before, else a new one
    QTest::addColumn<int>("expected");
    QTest::newRow("new file, FTP password") << "g€heim 1" << "" << false << 0600;
    QTest::newRow("0644 file, FTP password") << "g€heim 1" << "" << true << 0600;
    QTest::newRow("0644 file, proxy password") << "" << "fwpass" << true << 0600;
    // The counterpart to the rows above: without a password the permissions of an existing file
    // must stay as they were.
    QTest::newRow("0644 file, no password") << "" << "" << true << 0644;
}

// Either password on its own is enough to make the file readable and writable by its owner only,
// also when it replaces a file that others could read.
void tst_ProjectDlg::passwordMakesFilePrivate()
{
    QFETCH(QString, password);
    QFETCH(QString, proxyPassword);
    QFETCH(bool, existing);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.prj"));
    // Fixes the permissions of newly made files, which would otherwise depend on the mask of
    // whoever runs the test: 0666 without 022 gives 0644.
    const mode_t oldMask = ::umask(022);
    if (existing) {
        // Off mode writes no password, so this first version stays at 0644 and gives the second
        // write something to tighten.
        TProjectInfo before = sampleProject(a, tmOff);
        QString error;
        QVERIFY2(WriteProjectFile(before, m_crypt, &error), qPrintable(error));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(a).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0644);
    }
    TProjectInfo p = sampleProject(a, tmFtp);
    p.Password = password;
    p.ProxyPar.Password = proxyPassword;
    QString error;
    // The result is kept and checked after the mask is put back, because QVERIFY2 leaves the
    // method at once on failure.
    const bool written = WriteProjectFile(p, m_crypt, &error);
    ::umask(oldMask);
    QVERIFY2(written, qPrintable(error));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(a).constData(), &st), 0);
    // The mask 0777 drops the file type bits, leaving the permissions alone.
    QCOMPARE(int(st.st_mode & 0777), expected);
    // Hidden files are listed too, so a temporary file left behind by the write would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.prj"}));
}

void tst_ProjectDlg::fileEntry_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("dateFormat");
    QTest::newRow("all four numbers") << "index.html|12,7,1031,2" << "index.html" << 12 << 7 << 1031 << 2;
    QTest::newRow("no bar: defaults, project language") << "sub/page.htm" << "sub/page.htm" << 1 << 1 << 1038 << 0;
    // Each number falls back by itself: the column "x" becomes 1 while the line stays 5.
    QTest::newRow("non-numeric caret") << "a.htm|x,5" << "a.htm" << 1 << 5 << 1038 << 0;
    QTest::newRow("empty numbers") << "a.htm|,,,," << "a.htm" << 1 << 1 << 1038 << 0;
    // The name ends at the first bar. The rest is "3,4|5", whose second part "4|5" is not a
    // number, so the line becomes 1 and the column stays 3.
    QTest::newRow("bar in the rest") << "a.htm|3,4|5" << "a.htm" << 3 << 1 << 1038 << 0;
    QTest::newRow("old file: per cent digits") << "50%1off.html|3,4,0,0" << "50%1off.html" << 3 << 4 << 0 << 0;
    // An opening quote alone does not make a quoted name. Here text follows the closing quote
    // before the bar, so the quotes belong to the name. Backslashes in an unquoted name are
    // likewise taken as they are.
    QTest::newRow("old file: quote inside the name") << "\"x\".html|3,4,0,0" << "\"x\".html" << 3 << 4 << 0 << 0;
    QTest::newRow("old file: backslashes") << "sub\\page.htm|2,2,0,0" << "sub\\page.htm" << 2 << 2 << 0 << 0;
    QTest::newRow("quoted name with a bar") << "\"a|b.html\"|12,7,1031,2" << "a|b.html" << 12 << 7 << 1031 << 2;
    QTest::newRow("quoted name without numbers") << "\" a.html\"" << " a.html" << 1 << 1 << 1038 << 0;
    // In the file this reads "a\\b\nc" with its backslashes written out. Inside quotes they are
    // escapes, so the name becomes a, one backslash, b, a line break and c.
    QTest::newRow("quoted name with escapes") << "\"a\\\\b\\nc\"|1,2,0,0" << "a\\b\nc" << 1 << 2 << 0 << 0;
}

void tst_ProjectDlg::fileEntry()
{
    QFETCH(QString, value);
    QFETCH(QString, name);
    QFETCH(int, col);
    QFETCH(int, line);
    QFETCH(int, lang);
    QFETCH(int, dateFormat);
    const auto [n, props] = ParseProjectFileEntry(value, 1038);
    QCOMPARE(n, name);
    QCOMPARE(props.CursorPos.Char, col);
    QCOMPARE(props.CursorPos.Line, line);
    QCOMPARE(int(props.TxtLangId), lang);
    QCOMPARE(props.DateFormat, dateFormat);
}

void tst_ProjectDlg::documentNamesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored"); // the entry in the file; empty: not checked
    // Per cent signs must pass through untouched: %2F is not decoded to a slash, and %1 to %5 are
    // not filled in as places of QString::arg.
    QTest::newRow("escaped slash") << "a%2Fb.html" << "a%2Fb.html|12,7,1031,2";
    QTest::newRow("per cent and digit") << "50%1off.html" << "50%1off.html|12,7,1031,2";
    QTest::newRow("all five markers") << "%1%2%3%4%5.html" << "%1%2%3%4%5.html|12,7,1031,2";
    // A bar would end the name early, so such a name is stored in quotes. Commas and inner blanks
    // do not need them, as they stand before the first bar.
    QTest::newRow("bar") << "a|b.html" << "\"a|b.html\"|12,7,1031,2";
    QTest::newRow("bar and numbers") << "x|1,2.html" << QString();
    QTest::newRow("commas") << "a,b,c.html" << "a,b,c.html|12,7,1031,2";
    QTest::newRow("blanks inside") << "my page 2.html" << "my page 2.html|12,7,1031,2";
    QTest::newRow("leading blank") << " lead.html" << QString();
    QTest::newRow("trailing blank") << "trail.html " << QString();
    // U+00A0 counts as white space in Qt, so trimming the value would eat it just like a plain
    // blank or a tab.
    QTest::newRow("no-break space first") << QString(QChar(0xA0)) + "nbsp.html" << QString();
    QTest::newRow("tab first") << "\ttab.html" << QString();
    // A raw line break would split the entry over several lines of the file.
    QTest::newRow("line breaks") << "a\r\nb\nc.html" << QString();
    QTest::newRow("leading quote") << "\"q\".html" << QString();
    // Stored as it is, this name would be read as a quoted entry and come back as a without its
    // quotes.
    QTest::newRow("quoted look-alike") << "\"a\"" << QString();
    // The name holds a backslash followed by the letter n, not a line break. The bar forces
    // quotes, so the backslashes must be escaped or they would change the name on reading.
    QTest::newRow("backslashes with a bar") << "s\\n|x\\.html" << QString();
    QTest::newRow("non-Latin letters") << "\u0151\u0434.html" << "\u0151\u0434.html|12,7,1031,2";
}

// Takes each name through three places that store it: a document in the root, one in a subfolder,
// and the active file. The two documents carry different numbers, so mixed-up entries would show.
void tst_ProjectDlg::documentNamesRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("names.prj"));
    TProjectInfo p(f);
    p.ProjPath = QStringLiteral("/home/u/web/");
    p.Add(p.ProjPath + name, {{12, 7}, 1031, 2});
    p.Add(p.ProjPath + QStringLiteral("sub/") + name, {{1, 2}, 0, 0});
    p.SetActiveFile(p.ProjPath + name);
    QVERIFY(WriteProjectFile(p, m_crypt));
    if (!stored.isEmpty())
        QCOMPARE(valueOf(decodeFile(f), QStringLiteral("Name00")), stored);
    TProjectInfo back(f);
    ReadProjectFile(0, back, 1033, m_crypt);
    QCOMPARE(back.FileList.size(), size_t(2));
    QCOMPARE(back.FileList[0].Name, name);
    QCOMPARE(back.FileList[0].Info.TextProps, (TTextProps{{12, 7}, 1031, 2}));
    QCOMPARE(back.FileList[1].Name, QStringLiteral("sub/") + name);
    QCOMPARE(back.FileList[1].Info.TextProps, (TTextProps{{1, 2}, 0, 0}));
    QCOMPARE(back.ActiveFile, name);
}

// The list is cut at 100 documents when read, even though the file announces 150, and the file
// written afterwards holds the shortened list and count.
void tst_ProjectDlg::atMostHundredDocuments()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("big.prj"));
    QString text = QStringLiteral("[Project]\r\nPath=/w\r\nCount=150\r\n");
    // %2 occurs twice and both places take the same number, so entry 99 becomes "f99.html|1,99".
    // The caret line thus tells which entry was read.
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("%1=f%2.html|1,%2\r\n").arg(ProjectNameKey(i)).arg(i);
    QVERIFY(TestSupport::writeAll(f, utf16le(text)));
    TProjectInfo p(f);
    ReadProjectFile(3, p, 1033, m_crypt);
    // The file has no Name key, so the name is made from the index passed in, 3, padded to two
    // digits.
    QCOMPARE(p.ProjName, QStringLiteral("Project03"));
    // A root without a closing slash gets one on reading.
    QCOMPARE(p.ProjPath, QStringLiteral("/w/"));
    QCOMPARE(p.FileList.size(), size_t(100));
    QCOMPARE(p.FileList[99].Info.TextProps.CursorPos.Line, 99);
    p.Changed = true;
    QVERIFY(WriteProjectFile(p, m_crypt));
    const QString written = decodeFile(f);
    QCOMPARE(valueOf(written, QStringLiteral("Count")), QStringLiteral("100"));
    // The file gave only column and line. The language 1033 passed to ReadProjectFile and date
    // format 0 were filled in, and are now written out.
    QVERIFY(written.contains(QStringLiteral("Name99=f99.html|1,99,1033,0")));
    QVERIFY(!written.contains(QStringLiteral("Name100")));
}

void tst_ProjectDlg::ftpFileWithoutPortReadsDefaultPort()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("p.prj"));
    // Only mode and host are given, so what is checked below comes from the reader's own
    // fallbacks.
    QVERIFY(TestSupport::writeAll(f, utf16le(QStringLiteral("[Project]\r\nTransferMode=2\r\nHost=h\r\n"))));
    TProjectInfo p(f);
    ReadProjectFile(0, p, 1033, m_crypt);
    QCOMPARE(int(p.TransferMode), int(tmFtp));
    QCOMPARE(p.Port, 2121);
    QCOMPARE(p.ProxyPar.Port, 2121);
    QCOMPARE(p.LangId, quint16(1033));
}

void tst_ProjectDlg::offModeDropsFtpData()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("p.prj"));
    // The sample has host, password and remote path filled in, but off mode writes none of them.
    // Reading back therefore gives empty fields and the constructor's port 21, not the 2121 of an
    // FTP file.
    TProjectInfo p = sampleProject(f, tmOff);
    QVERIFY(WriteProjectFile(p, m_crypt));
    TProjectInfo back(f);
    ReadProjectFile(0, back, 1033, m_crypt);
    QVERIFY(back.Host.isEmpty());
    QVERIFY(back.Password.isEmpty());
    QVERIFY(back.RemotePath.isEmpty());
    QCOMPARE(back.Port, 21);
}

void tst_ProjectDlg::missingFileKeepsNewValues()
{
    QTemporaryDir dir;
    TProjectInfo p(dir.filePath(QStringLiteral("none.prj")));
    ReadProjectFile(5, p, 1031, m_crypt);
    QCOMPARE(p.ProjName, QStringLiteral("<new>"));
    // Without a file nothing is applied, not even the language 1031 passed in, and the name stays
    // "<new>" instead of being made from the index 5. Reading must not create the file either.
    QCOMPARE(p.LangId, quint16(0));
    QVERIFY(!QFileInfo::exists(p.ProjFileName));
}

void tst_ProjectDlg::emptyRootStaysEmpty()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("p.prj"));
    QVERIFY(TestSupport::writeAll(f, utf16le(QStringLiteral("[Project]\r\nCount=1\r\nName00=/abs/x.html\r\n"))));
    TProjectInfo p(f);
    ReadProjectFile(0, p, 1033, m_crypt);
    // An empty root gets no slash added; it would otherwise turn into "/", the root of the file
    // system. Document names are then used as they stand, which FullName shows with "rel.html".
    QVERIFY(p.ProjPath.isEmpty());
    QCOMPARE(p.FileList.at(0).Name, QStringLiteral("/abs/x.html"));
    QCOMPARE(p.FullName(QStringLiteral("rel.html")), QStringLiteral("rel.html"));
}

// A password stored under other key material must read as empty, not as garbled text, and must not
// spoil the rest: the user name is stored in the clear and still arrives.
void tst_ProjectDlg::otherKeyMaterialReadsEmptyPassword()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("p.prj"));
    TProjectInfo p = sampleProject(f, tmFtp);
    QVERIFY(WriteProjectFile(p, m_crypt));
    TCryptSettings other;
    other.KeyMaterial = QStringLiteral("00112233445566778899AABBCCDDEEFF0011223344556677");
    TProjectInfo back(f);
    ReadProjectFile(0, back, 1033, other);
    QVERIFY(back.Password.isEmpty());
    QVERIFY(back.ProxyPar.Password.isEmpty());
    QCOMPARE(back.Username, QStringLiteral("anna"));
}

void tst_ProjectDlg::addAndRemove()
{
    TProjectInfo p;
    p.ProjPath = QStringLiteral("/w/");
    // An empty name adds no entry, as the next Add returns index 0. The project counts as changed
    // afterwards all the same.
    QCOMPARE(p.Add(QString(), {}), -1);
    QVERIFY(p.Changed);
    QCOMPARE(p.Add(QStringLiteral("/w/a.html"), {{5, 6}, 1031, 1}), 0);
    QCOMPARE(p.Add(QStringLiteral("/w/b.html"), {}), 1);
    QCOMPARE(p.FileList[0].Name, QStringLiteral("a.html"));
    p.Changed = false;
    // Names are compared with case, so "A.html" does not match "a.html". The caller gets default
    // properties, the list keeps both entries, and Changed is set even so.
    QCOMPARE(p.Remove(QStringLiteral("/w/A.html")), TTextProps());
    QVERIFY(p.Changed);
    QCOMPARE(p.FileList.size(), size_t(2));
    // A match hands back the properties stored with the document, here the caret and language
    // given to Add.
    QCOMPARE(p.Remove(QStringLiteral("/w/a.html")), (TTextProps{{5, 6}, 1031, 1}));
    QCOMPARE(p.FileList.size(), size_t(1));
    p.SetActiveFile(QStringLiteral("/w/sub/c.css"));
    QCOMPARE(p.ActiveFile, QStringLiteral("sub/c.css"));
}

void tst_ProjectDlg::writeOnlyWhenChanged()
{
    QTemporaryDir dir;
    TProjectInfo p(dir.filePath(QStringLiteral("p.prj")));
    // Nothing to save counts as success, so the caller gets true although no file was made.
    QVERIFY(WriteProjectFile(p, m_crypt));
    QVERIFY(!QFileInfo::exists(p.ProjFileName));
}

void tst_ProjectDlg::writeErrorKeepsChanged()
{
    QTemporaryDir dir;
    // An ordinary file stands where the path needs a folder, so creating p.prj fails for every
    // user, even one whom permissions would not stop.
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("file")), "x"));
    TProjectInfo p(dir.filePath(QStringLiteral("file/p.prj")));
    p.Changed = true;
    QString error;
    QVERIFY(!WriteProjectFile(p, m_crypt, &error));
    // The flag has to survive a failed write, or the next attempt would be skipped as unchanged
    // and the edits lost.
    QVERIFY(p.Changed);
    QVERIFY2(error.contains(QStringLiteral("p.prj")), qPrintable(error));
}

void tst_ProjectDlg::bomBoxRule_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::newRow("UTF-8: free") << int(seUTF8) << true << false;
    QTest::newRow("UTF-16LE: always") << int(seUTF16LE) << false << true;
    QTest::newRow("UTF-16BE: always") << int(seUTF16BE) << false << true;
    QTest::newRow("ANSI: never") << int(seAnsi) << false << false;
}

void tst_ProjectDlg::bomBoxRule()
{
    QFETCH(int, encoding);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    // The pair is whether the box can be clicked, then whether it is ticked. Only UTF-8 leaves the
    // choice to the user.
    const auto [e, c] = BomBoxState(TSynEncoding(encoding));
    QCOMPARE(e, enabled);
    QCOMPARE(c, checked);
}

namespace {

// Runs the dialog with the given work done while it is shown; returns Execute's result.
bool runDialog(TProjectDialog &dlg, TProjectInfo &p, const std::function<void(TProjectDialog &)> &work,
               bool ok = true, const QString &root = QStringLiteral("/proposed/root/"))
{
    // The timer fires once Execute runs its event loop, so it must be set before the call. Passing
    // the dialog as context drops the call if the dialog is gone by then.
    QTimer::singleShot(0, &dlg, [&dlg, work, ok] {
        QTRY_VERIFY(dlg.isVisible());
        work(dlg);
        // Cancelling goes through reject(), the slot a dialog's Cancel normally leads to.
        if (ok)
            dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        else
            dlg.reject();
    });
    // The dialog puts "None" in front of these languages, so German is index 1 and Hungarian index
    // 2 in its box.
    return dlg.Execute(QPoint(-1, 0), QStringLiteral("Edit"), root, {{QStringLiteral("German"), 1031},
                       {QStringLiteral("Hungarian"), 1038}}, true, p);
}

void clickTransfer(TProjectDialog &dlg, int mode)
{
    // The button ids are the TTransferMode values. click() emits clicked as a user's click would,
    // which setChecked does not.
    dlg.TransferGroup()->button(mode)->click();
}

} // namespace

void tst_ProjectDlg::dialogShowsAndStoresProject()
{
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    // With the proxy off, the box must come up unticked although the proxy's server and port are
    // filled in.
    p.ProxyPar.Mode = fpcmNone;
    const bool ok = runDialog(dlg, p, [](TProjectDialog &d) {
        QCOMPARE(d.NameEdit()->text(), QStringLiteral("Web Site"));
        QCOMPARE(d.PathEdit()->text(), QStringLiteral("/home/u/web/"));
        QCOMPARE(d.DictLangBox()->currentText(), QStringLiteral("German"));
        QCOMPARE(d.DictLangBox()->itemText(0), QStringLiteral("None"));
        QCOMPARE(d.CaseBox()->currentIndex(), 1);
        QCOMPARE(d.ServerBox()->Text(), QStringLiteral("ftp.example.org"));
        QCOMPARE(d.PortEdit()->Value(), 40021);
        QCOMPARE(d.PasswordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!d.ProxyBox()->isChecked());
        QCOMPARE(d.SecureBox()->currentIndex(), 2);
        QVERIFY(d.TransferPages()->isVisible());
        // The page index equals the transfer mode, so only page 2 may show for FTP.
        QVERIFY(d.TransferPages()->isTabVisible(2));
        QVERIFY(!d.TransferPages()->isTabVisible(1));
        QVERIFY(!d.TransferPages()->isTabVisible(0));
        d.ShowPasswordButton()->click();
        QCOMPARE(d.PasswordEdit()->echoMode(), QLineEdit::Normal);
        d.NameEdit()->setText(QStringLiteral("Renamed"));
        // Typed without a closing slash, which the dialog adds when it stores the root.
        d.PathEdit()->setText(QStringLiteral("/new/root"));
        d.DictLangBox()->setCurrentIndex(2);
        d.CaseBox()->setCurrentIndex(2);
        d.ReloadBox()->setChecked(false);
        d.UserBox()->SetText(QStringLiteral("bob"));
        d.PasswordEdit()->setText(QStringLiteral("pw2"));
        d.EncodingGroup()->button(seUTF16BE)->click();
    });
    QVERIFY(ok);
    QCOMPARE(p.ProjName, QStringLiteral("Renamed"));
    QCOMPARE(p.ProjPath, QStringLiteral("/new/root/"));
    QCOMPARE(p.LangId, quint16(1038));
    QCOMPARE(int(p.CaseMode), int(tcUpper));
    QVERIFY(!p.Reload);
    QCOMPARE(p.Username, QStringLiteral("bob"));
    QCOMPARE(p.Password, QStringLiteral("pw2"));
    QCOMPARE(int(p.ProjEncoding), int(seUTF16BE));
    // The sample came in with UseBom false. Choosing UTF-16BE ticked the box by rule, and that is
    // what gets stored.
    QVERIFY(p.UseBom);
    // The port field was never touched, so OK must write back the value it was shown with.
    QCOMPARE(p.Port, 40021);
}

void tst_ProjectDlg::utf8BomShownAsStored()
{
    TProjectDialog dlg;
    TProjectInfo p;
    p.ProjEncoding = seUTF8;
    // BomBoxState gives "not ticked" for UTF-8, but on opening the project's own setting has to
    // win. The rule's value applies when the user clicks another encoding.
    p.UseBom = true;
    QVERIFY(runDialog(dlg, p, [](TProjectDialog &d) {
        QVERIFY(d.BomBox()->isEnabled());
        QVERIFY(d.BomBox()->isChecked());
    }));
    QVERIFY(p.UseBom);
}

void tst_ProjectDlg::encodingClicksFollowRule()
{
    TProjectDialog dlg;
    TProjectInfo p;
    p.ProjEncoding = seUTF16LE;
    // Deliberately at odds with UTF-16LE: the box must still show ticked, since that encoding
    // always has a mark.
    p.UseBom = false;
    QVERIFY(runDialog(dlg, p, [](TProjectDialog &d) {
        QVERIFY(!d.BomBox()->isEnabled());
        QVERIFY(d.BomBox()->isChecked());
        d.EncodingGroup()->button(seAnsi)->click();
        QVERIFY(!d.BomBox()->isEnabled());
        QVERIFY(!d.BomBox()->isChecked());
        d.EncodingGroup()->button(seUTF8)->click();
        QVERIFY(d.BomBox()->isEnabled());
        // The tick from UTF-16LE is not remembered. By way of ANSI the box arrives at UTF-8
        // unticked, and the click below is what makes UseBom true.
        QVERIFY(!d.BomBox()->isChecked());
        d.BomBox()->click();
    }));
    QCOMPARE(int(p.ProjEncoding), int(seUTF8));
    QVERIFY(p.UseBom);
}

void tst_ProjectDlg::switchingPagesRefillsFromProject()
{
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    QVERIFY(runDialog(dlg, p, [](TProjectDialog &d) {
        // Typed text lives only in the field until OK. Changing the mode fills the pages from the
        // project again, so this entry is gone when FTP is chosen once more.
        d.ServerBox()->SetText(QStringLiteral("typed.example"));
        clickTransfer(d, tmDirect);
        QVERIFY(d.TransferPages()->isTabVisible(1));
        QVERIFY(!d.TransferPages()->isTabVisible(2));
        // Direct and FTP mode share RemotePath, so the share field shows the server directory of
        // the sample.
        QCOMPARE(d.ShareBox()->Text(), QStringLiteral("/htdocs"));
        clickTransfer(d, tmFtp);
        QCOMPARE(d.ServerBox()->Text(), QStringLiteral("ftp.example.org"));
        clickTransfer(d, tmOff);
        QVERIFY(!d.TransferPages()->isVisible());
        QVERIFY(!d.TransferPanel()->isVisible());
        clickTransfer(d, tmDirect);
        QVERIFY(d.TransferPanel()->isVisible());
        d.ShareBox()->SetText(QStringLiteral("/mnt/dest"));
    }));
    QCOMPARE(int(p.TransferMode), int(tmDirect));
    QCOMPARE(p.RemotePath, QStringLiteral("/mnt/dest"));
    // Direct mode stores its folder and leaves the server data in the project alone.
    QCOMPARE(p.Host, QStringLiteral("ftp.example.org"));
}

void tst_ProjectDlg::cancelKeepsProposedRoot()
{
    TProjectDialog dlg;
    TProjectInfo p;
    QVERIFY(!runDialog(dlg, p, [](TProjectDialog &d) {
        QCOMPARE(d.PathEdit()->text(), QStringLiteral("/proposed/root/"));
        d.NameEdit()->setText(QStringLiteral("dropped"));
    }, false));
    // The project came without a root, so Execute put the proposed one in, and this stays after
    // Cancel. What was typed into the fields is dropped.
    QCOMPARE(p.ProjPath, QStringLiteral("/proposed/root/"));
    QCOMPARE(p.ProjName, QStringLiteral("<new>"));
}

void tst_ProjectDlg::uncheckedProxyClearsTypeOnly()
{
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    QVERIFY(runDialog(dlg, p, [](TProjectDialog &d) {
        QVERIFY(d.ProxyBox()->isChecked());
        d.ProxyBox()->click();
        QVERIFY(!d.ProxyBox()->isChecked());
    }));
    // The mode alone switches the proxy off. Server, port and user name stay, so they are there
    // when the box is ticked again.
    QCOMPARE(int(p.ProxyPar.Mode), int(fpcmNone));
    QCOMPARE(p.ProxyPar.Server, QStringLiteral("proxy.local"));
    QCOMPARE(p.ProxyPar.Port, 3128);
    QCOMPARE(p.ProxyPar.Username, QStringLiteral("fw"));
}

void tst_ProjectDlg::proxyBoxRunsProxyDialog()
{
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    // Starts with the box unticked, so the click below turns the proxy on and brings up its
    // dialog.
    p.ProxyPar.Mode = fpcmNone;
    QVERIFY(!runDialog(dlg, p, [](TProjectDialog &d) {
        // Has to be set up before the click, because the click does not return until the proxy
        // dialog has been closed.
        TransferDialogDriver::OnNextModal([](QWidget *modal) {
            auto *proxy = qobject_cast<TFtpProxyDialog *>(modal);
            QVERIFY(proxy);
            QCOMPARE(proxy->findChild<QLineEdit *>(QStringLiteral("edProxy"))->text(), QStringLiteral("proxy.local"));
            proxy->findChild<QLineEdit *>(QStringLiteral("edProxy"))->setText(QStringLiteral("gate.local"));
            proxy->findChild<QRadioButton *>(QStringLiteral("rbMethod4"))->click();
            proxy->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        }, &d);
        d.ProxyBox()->click();
        QVERIFY(d.ProxyBox()->isChecked());
    }, false));
    // Changes made through the proxy dialog stay even after Cancel.
    QCOMPARE(p.ProxyPar.Server, QStringLiteral("gate.local"));
    QCOMPARE(int(p.ProxyPar.Mode), 5);
}

void tst_ProjectDlg::portRange_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("said"); // part of the message of a refusal
    // The accepted rows cover both ends of what matters: the usual port, one above the signed
    // 16-bit range, and the highest port there is.
    QTest::newRow("21") << "21" << true << "";
    QTest::newRow("above 32767") << "40000" << true << "";
    QTest::newRow("65535") << "65535" << true << "";
    // The range message names the upper limit, so looking for 65535 tells it apart from the
    // message for text that is not a number.
    QTest::newRow("0 refused") << "0" << false << "65535";
    QTest::newRow("65536 refused") << "65536" << false << "65535";
    // Twenty digits exceed even a signed 64-bit number, so that row expects the same complaint as
    // an empty field, not the range message.
    QTest::newRow("empty refused, not read as 0") << "" << false << "'' is not a valid integer value";
    QTest::newRow("twenty digits refused") << "12345678901234567890" << false
                                           << "'12345678901234567890' is not a valid integer value";
}

void tst_ProjectDlg::portRange()
{
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    QFETCH(QString, said);
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    bool refused = false;
    QTimer::singleShot(0, &dlg, [&] {
        QTRY_VERIFY(dlg.isVisible());
        dlg.PortEdit()->setText(port);
        if (!accepted) {
            TransferDialogDriver::OnNextModal([&](QWidget *modal) {
                refused = TransferDialogDriver::MessageText(modal).contains(said);
                if (auto *m = qobject_cast<QDialog *>(modal))
                    m->reject();
                // Queued, so that the message box is closed and OK's handler has returned before
                // the dialog is checked. It must still be open; reject() then ends Execute with
                // false.
                QTimer::singleShot(0, &dlg, [&] {
                    QVERIFY(dlg.isVisible());
                    dlg.reject();
                });
            }, &dlg);
        }
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const bool ok = dlg.Execute(QPoint(-1, 0), QStringLiteral("Edit"), QString(), {}, true, p);
    QCOMPARE(ok, accepted);
    // True only if a message came up and held the expected text, so a refusal without a word fails
    // here.
    QCOMPARE(refused, !accepted);
    QCOMPARE(p.Port, accepted ? port.toInt() : 40021);
}

// Typed into the port field and OK clicked with the mouse: one range error, the dialog stays
// open with the focus on the port, and the project keeps its port.
void tst_ProjectDlg::portOutOfRangeClickedOk()
{
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    QStringList messages;
    bool keptOpen = false;
    bool focusBack = false;
    QTimer::singleShot(0, &dlg, [&] {
        // Keyboard focus is given only in an active window, so being visible is not enough here.
        QTRY_VERIFY(dlg.isActiveWindow());
        // Walks up from the port field. A tab page sits in a stack inside its QTabWidget, hence
        // the step of two parents. Bringing each such page to the front makes the field visible,
        // without which it could not take the focus.
        for (QWidget *w = dlg.PortEdit(); w && w->parentWidget(); w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(w); // every page up to the field's own
        dlg.PortEdit()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dlg.PortEdit()->hasFocus());
        dlg.PortEdit()->selectAll();
        QTest::keyClicks(dlg.PortEdit(), QStringLiteral("70000"));
        // Collects and closes message boxes for as long as it exists. The optional lets it be
        // ended at a chosen point before the dialog is examined.
        std::optional<DialogsTestSupport::TModalCloser> answer(std::in_place, &dlg, &messages);
        // Unlike click(), a mouse click can also take the focus from the field, so leaving the
        // field and pressing OK could both report the error. The list must hold just one message.
        QTest::mouseClick(dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!messages.isEmpty());
        QCoreApplication::processEvents(); // a late second report would come up here
        dlg.activateWindow();
        answer.reset();
        keptOpen = dlg.isVisible();
        focusBack = dlg.focusWidget() == dlg.PortEdit();
        dlg.reject();
    });
    QVERIFY(!dlg.Execute(QPoint(-1, 0), QStringLiteral("Edit"), QString(), {}, true, p));
    QCOMPARE(messages, QStringList{QStringLiteral("Range check error (1 .. 65535)")});
    QVERIFY(keptOpen);
    QVERIFY(focusBack);
    QCOMPARE(p.Port, 40021);
}

void tst_ProjectDlg::passwordThatCannotBeStored_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Latin-1 and euro") << QStringLiteral("caf\u00E9\u20AC") << true;
    // 64 and 65 mark the two sides of the length limit. The two rows after them are short, so they
    // are refused for their characters and not their length.
    QTest::newRow("64 characters") << QString(64, QLatin1Char('p')) << true;
    QTest::newRow("65 characters refused") << QString(65, QLatin1Char('p')) << false;
    QTest::newRow("Hungarian o refused") << QStringLiteral("jelsz\u0151") << false;
    QTest::newRow("Cyrillic refused") << QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C") << false;
}

// Both cases end with Execute returning true: a good password goes through at once, while a
// refused one shows a message, leaves the dialog open with the focus on the field, and is replaced
// by "fine" before OK is pressed again.
void tst_ProjectDlg::passwordThatCannotBeStored()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TProjectDialog dlg;
    TProjectInfo p = sampleProject(QString(), tmFtp);
    QString shown;
    bool keptOpen = false;
    bool focusOnField = false;
    QTimer::singleShot(0, &dlg, [&] {
        QTRY_VERIFY(dlg.isVisible());
        dlg.PasswordEdit()->setText(password);
        if (!accepted) {
            TransferDialogDriver::OnNextModal([&](QWidget *modal) {
                shown = TransferDialogDriver::MessageText(modal);
                if (auto *m = qobject_cast<QDialog *>(modal))
                    m->accept();
                // Runs after the message box has closed, so that visibility and focus are read
                // once the refusal is over.
                QTimer::singleShot(0, &dlg, [&] {
                    keptOpen = dlg.isVisible();
                    focusOnField = dlg.focusWidget() == dlg.PasswordEdit();
                    // A storable password then goes through.
                    dlg.PasswordEdit()->setText(QStringLiteral("fine"));
                    dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                });
            }, &dlg);
        }
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.Execute(QPoint(-1, 0), QStringLiteral("Edit"), QString(), {}, true, p));
    if (accepted) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(p.Password, password);
        return;
    }
    // The dialog must show the text of CheckPasswordForStorage unaltered, so the reason is worded
    // in one place.
    QCOMPARE(shown, CheckPasswordForStorage(password));
    QVERIFY(!shown.isEmpty());
    QVERIFY(keptOpen);
    QVERIFY(focusOnField);
    QCOMPARE(p.Password, QStringLiteral("fine"));
}

void tst_ProjectDlg::folderButtonFillsRoot()
{
    TProjectDialog dlg;
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    // The answer is laid down in advance, so no real folder dialog appears when the button is
    // clicked.
    prompts.ExpectChooseFolder(dir.filePath(QStringLiteral("site")));
    TProjectInfo p;
    p.ProjName = QStringLiteral("Site");
    QVERIFY(runDialog(dlg, p, [&](TProjectDialog &d) {
        // This folder does not exist, so the prompt cannot start in it; the check below expects it
        // to start in the temporary folder itself.
        d.PathEdit()->setText(dir.filePath(QStringLiteral("missing/deeper")));
        d.PathButton()->click();
    }, true, dir.path()));
    const TAskedPrompt asked = prompts.Last();
    // Title, start folder and home folder are joined with bars so one comparison covers all three.
    // The home folder is the root proposed to Execute.
    QCOMPARE(asked.Title + u'|' + asked.Dir + u'|' + asked.Home, QStringLiteral("Project: Site|%1|%1").arg(dir.path()));
    // The chosen folder gets its closing slash, just like a root typed by hand.
    QCOMPARE(p.ProjPath, dir.filePath(QStringLiteral("site/")));
}

void tst_ProjectDlg::historiesPersist()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    {
        // Declared before the dialog and so destroyed after it; both are gone when the file is
        // read below.
        const TSettingsFileScope settings(ini);
        TProjectDialog dlg;
        dlg.LoadFromIni(ini);
        TProjectInfo p = sampleProject(QString(), tmFtp);
        // OK without any edits is enough: the server and user name the dialog was shown with go
        // into the histories.
        QVERIFY(runDialog(dlg, p, [](TProjectDialog &) {}));
    }
    const auto store = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(store->ReadString(QStringLiteral("FtpServer"), QStringLiteral("History0"), QString()),
             QStringLiteral("ftp.example.org"));
    QCOMPARE(store->ReadString(QStringLiteral("Usernames"), QStringLiteral("History0"), QString()),
             QStringLiteral("anna"));
    TProjectDialog again;
    again.LoadFromIni(ini);
    // A new dialog that loads the same file offers the server as its first entry.
    QCOMPARE(again.ServerBox()->FindItem(QStringLiteral("ftp.example.org")), 0);
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(tst_ProjectDlg)
#include "tst_ProjectDlg.moc"
