#include "editor/ProjectDlg.h"
#include "foundation/IniFileUtils.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString decodeFile(const QString &fileName)
{
    return DecodeTextWithBom(TestSupport::readAll(fileName));
}

// The value of key in the file's text, empty when absent.
QString valueOf(const QString &text, const QString &key)
{
    const QRegularExpression re(QStringLiteral("\\r\\n%1=([^\\r]*)\\r\\n").arg(key));
    return re.match(text).captured(1);
}

TProjectInfo sampleProject(const QString &fileName, TTransferMode mode)
{
    TProjectInfo p(fileName);
    p.ProjName = QStringLiteral("Web Site");
    p.ProjPath = QStringLiteral("/home/u/web/");
    p.ActiveFile = QStringLiteral("index.html");
    p.SubDirs = QStringLiteral("img,css");
    p.Add(QStringLiteral("/home/u/web/index.html"), {{12, 7}, 1031, 2});
    p.Add(QStringLiteral("/home/u/web/sub/a.css"), {{1, 1}, 1038, 0});
    p.Add(QStringLiteral("/elsewhere/b.txt"), {{3, 4}, 0, 1});
    p.CaseMode = tcLower;
    p.LangId = 1031;
    p.TransferMode = mode;
    p.RemotePath = mode == tmDirect ? QStringLiteral("/mnt/share/web") : QStringLiteral("/htdocs");
    p.Host = QStringLiteral("ftp.example.org");
    p.Username = QStringLiteral("anna");
    p.Password = QStringLiteral("g€heim 1");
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
    p.Changed = true;
    return p;
}

} // namespace

class tst_ProjectDlg : public QObject
{
    Q_OBJECT

private slots:
    void newProjectDefaults();
    void roundTrip_data();
    void roundTrip();
    void fileEntry_data();
    void fileEntry();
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

private:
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
    const QString head = QStringLiteral(
        "[Unicode]\r\nEncoding=UTF-16LE\r\n[Project]\r\nName=Web Site\r\nPath=/home/u/web/\r\n"
        "Active=index.html\r\nSubDirs=img,css\r\nTextTypes=htm*,htt,css,js\r\nBinTypes=gif,jpg,png\r\n"
        "ChangeNames=1\r\nDictionaryLanguage=1031\r\nCount=3\r\nName00=index.html|12,7,1031,2\r\n"
        "Name01=sub/a.css|1,1,1038,0\r\nName02=/elsewhere/b.txt|3,4,0,1\r\n");
    QTest::newRow("off: no destination keys") << int(tmOff) << head + QStringLiteral("TransferMode=0\r\n");
    QTest::newRow("direct: the folder only")
        << int(tmDirect) << head + QStringLiteral("TransferMode=1\r\nRemotePath=/mnt/share/web\r\n");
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
    QVERIFY(!p.Changed);

    const QString text = decodeFile(a);
    QString expected = transferKeys + QStringLiteral("Encoding=0\r\nUseBom=0\r\n");
    if (mode == tmFtp) {
        const QString pwd = valueOf(text, QStringLiteral("Password"));
        const QString proxyPwd = valueOf(text, QStringLiteral("ProxyPassword"));
        QVERIFY(!pwd.contains(QStringLiteral("heim")));
        QCOMPARE(ReadStoredPassword(m_crypt, pwd), QStringLiteral("g€heim 1"));
        QCOMPARE(ReadStoredPassword(m_crypt, proxyPwd), QStringLiteral("fwpass"));
        expected.replace(QStringLiteral("@PWD@"), pwd).replace(QStringLiteral("@PROXYPWD@"), proxyPwd);
    }
    QCOMPARE(TestSupport::readAll(a), utf16le(expected));

    // Read back and written again under another name: the same bytes.
    TProjectInfo back(a);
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
    back.Changed = true;
    QVERIFY(WriteProjectFile(back, m_crypt, &error));
    QCOMPARE(TestSupport::readAll(b), TestSupport::readAll(a));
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
    QTest::newRow("non-numeric caret") << "a.htm|x,5" << "a.htm" << 1 << 5 << 1038 << 0;
    QTest::newRow("empty numbers") << "a.htm|,,,," << "a.htm" << 1 << 1 << 1038 << 0;
    QTest::newRow("bar in the rest") << "a.htm|3,4|5" << "a.htm" << 3 << 1 << 1038 << 0;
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

void tst_ProjectDlg::atMostHundredDocuments()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("big.prj"));
    QString text = QStringLiteral("[Project]\r\nPath=/w\r\nCount=150\r\n");
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("%1=f%2.html|1,%2\r\n").arg(ProjectNameKey(i)).arg(i);
    QVERIFY(TestSupport::writeAll(f, utf16le(text)));
    TProjectInfo p(f);
    ReadProjectFile(3, p, 1033, m_crypt);
    QCOMPARE(p.ProjName, QStringLiteral("Project03"));
    QCOMPARE(p.ProjPath, QStringLiteral("/w/"));
    QCOMPARE(p.FileList.size(), size_t(100));
    QCOMPARE(p.FileList[99].Info.TextProps.CursorPos.Line, 99);
    p.Changed = true;
    QVERIFY(WriteProjectFile(p, m_crypt));
    const QString written = decodeFile(f);
    QCOMPARE(valueOf(written, QStringLiteral("Count")), QStringLiteral("100"));
    QVERIFY(written.contains(QStringLiteral("Name99=f99.html|1,99,1033,0")));
    QVERIFY(!written.contains(QStringLiteral("Name100")));
}

void tst_ProjectDlg::ftpFileWithoutPortReadsDefaultPort()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("p.prj"));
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
    QVERIFY(p.ProjPath.isEmpty());
    QCOMPARE(p.FileList.at(0).Name, QStringLiteral("/abs/x.html"));
    QCOMPARE(p.FullName(QStringLiteral("rel.html")), QStringLiteral("rel.html"));
}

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
    QCOMPARE(p.Add(QString(), {}), -1);
    QVERIFY(p.Changed);
    QCOMPARE(p.Add(QStringLiteral("/w/a.html"), {{5, 6}, 1031, 1}), 0);
    QCOMPARE(p.Add(QStringLiteral("/w/b.html"), {}), 1);
    QCOMPARE(p.FileList[0].Name, QStringLiteral("a.html"));
    p.Changed = false;
    QCOMPARE(p.Remove(QStringLiteral("/w/A.html")), TTextProps());
    QVERIFY(p.Changed);
    QCOMPARE(p.FileList.size(), size_t(2));
    QCOMPARE(p.Remove(QStringLiteral("/w/a.html")), (TTextProps{{5, 6}, 1031, 1}));
    QCOMPARE(p.FileList.size(), size_t(1));
    p.SetActiveFile(QStringLiteral("/w/sub/c.css"));
    QCOMPARE(p.ActiveFile, QStringLiteral("sub/c.css"));
}

void tst_ProjectDlg::writeOnlyWhenChanged()
{
    QTemporaryDir dir;
    TProjectInfo p(dir.filePath(QStringLiteral("p.prj")));
    QVERIFY(WriteProjectFile(p, m_crypt));
    QVERIFY(!QFileInfo::exists(p.ProjFileName));
}

void tst_ProjectDlg::writeErrorKeepsChanged()
{
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("file")), "x"));
    TProjectInfo p(dir.filePath(QStringLiteral("file/p.prj")));
    p.Changed = true;
    QString error;
    QVERIFY(!WriteProjectFile(p, m_crypt, &error));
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
    const auto [e, c] = BomBoxState(TSynEncoding(encoding));
    QCOMPARE(e, enabled);
    QCOMPARE(c, checked);
}

QTEST_MAIN(tst_ProjectDlg)
#include "tst_ProjectDlg.moc"
