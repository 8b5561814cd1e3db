/*
 * Checks the picture dialog from its helpers up to whole runs. ImageAttributes turns the attribute
 * text of an img tag into fields and back, and ImageFiles reads pictures, finds extensions and
 * scales the preview. The dialog tests queue their actions with OnNextModal before Execute, which
 * blocks until the dialog closes, and TScriptedPrompts takes the place of message and file boxes,
 * so expected prompts are announced before the call that raises them. Downloads go to a small
 * server in the same process, and files go to temporary folders.
 */
#include "editor/insert/ImageDlg.h"

#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "platform/HttpGet.h"
#include "support/ScriptedPrompts.h"
#include "support/TransferDialogDriver.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using TransferDialogDriver::OnNextModal;

namespace {

// 3 x 2 pixels; Qt reads GIF but cannot write it.
const QByteArray kGif("\x47\x49\x46\x38\x39\x61\x03\x00\x02\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff\x2c\x00\x00\x00"
                      "\x00\x03\x00\x02\x00\x00\x02\x04\x04\x08\x10\x28\x00\x3b",
                      38);

// Gives back the file name, or an empty string if the picture could not be saved, so callers must
// check it. The format is passed separately from the name, which allows a PNG under the name
// g.gif.
QString writePicture(const QString &fileName, QSize size, const char *format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    return img.save(fileName, format) ? fileName : QString();
}

QByteArray pngBytes(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A web server on 127.0.0.1 with one answer for every request; an empty answer: silence.
class THttpServer : public QTcpServer
{
public:
    explicit THttpServer(QByteArray answer) : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so all of them
            // are fetched.
            while (QTcpSocket *s = nextPendingConnection()) {
                // The socket is the context object, so the handler goes away with it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    // A request may come in pieces; the empty line marks the end of its headers.
                    // With an empty answer the connection just stays open, which is what the
                    // time-out and cancel tests need.
                    if (m_request.contains("\r\n\r\n") && !m_answer.isEmpty()) {
                        s->write(m_answer);
                        // Closes only after the answer has been written out.
                        s->disconnectFromHost();
                    }
                });
            }
        });
        // No port is given, so the system picks a free one. Url() is meaningful only once this has
        // worked.
        listen(QHostAddress::LocalHost);
    }
    // The port is filled in first and the path last, so a % in the path is not taken for a place
    // marker.
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    // Collects what all connections sent and is never cleared, so use one server per request to be
    // checked.
    QByteArray m_request;

private:
    QByteArray m_answer;
};

// The length comes from the body, so an empty body gives a correct answer of 0 bytes. The content
// type says PNG whatever the body holds, so a wrong body has to be noticed from its data.
QByteArray httpAnswer(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

class tst_ImageDlg : public QObject
{
    Q_OBJECT
private slots:
    void parseAndRebuild_data();
    void parseAndRebuild();
    void buildRules();
    void pictureSizes_data();
    void pictureSizes();
    void extensionOfAddress_data();
    void extensionOfAddress();
    void previewKeepsProportions_data();
    void previewKeepsProportions();
    void remotePicture();
    void remoteErrors_data();
    void remoteErrors();
    void downloadEndsWhenTheProgramEnds();
    void dialogReadsAndWritesTheTag();
    void fileButtonGivesRelativePathAndSize();
    void unknownReferenceStaysAndCancelRestoresTheFolder();
    void historyIsStored();
};

void tst_ImageDlg::parseAndRebuild_data()
{
    QTest::addColumn<QString>("attr");
    QTest::addColumn<QString>("shown"); // alt|title|width|height|align|border|hspace|vspace
    QTest::addColumn<QString>("rebuilt");
    // Index 1 is left and 2 is right; the name is read in any case and written in small letters.
    // Build has a fixed order: alt, title, width, height, align, border, hspace, vspace, then the
    // attributes it does not know.
    QTest::newRow("border 2 and LEFT in capitals")
        << " border=\"2\" align=\"LEFT\"" << "||||1|2|0|0" << " align=\"left\" border=\"2\"";
    // "Salt" contains "alt", so a plain search for the name would find the wrong place.
    QTest::newRow("a title before alt does not become the alt")
        << " title=\"Salt\" alt=\"Pepper\"" << "Pepper|Salt||||0|0|0" << " alt=\"Pepper\" title=\"Salt\" border=\"0\"";
    QTest::newRow("a border inside style does not feed the frame")
        << " style=\"border:3px\" class=\"c\"" << "|||||0|0|0" << " border=\"0\" style=\"border:3px\" class=\"c\"";
    QTest::newRow("an empty value, the next one still read")
        << " alt=\"\" title=\"T\"" << "|T||||0|0|0" << " title=\"T\" border=\"0\"";
    QTest::newRow("unquoted and single-quoted values are read")
        << " width=100 height='50'" << "||100|50||0|0|0" << " width=\"100\" height=\"50\" border=\"0\"";
    QTest::newRow("a quote in a value comes back as &quot;")
        << " alt=\"say &quot;hi&quot;\"" << "say \"hi\"|||||0|0|0" << " alt=\"say &quot;hi&quot;\" border=\"0\"";
    // Unknown attributes keep their order and their own quoting, including single quotes and none
    // at all.
    QTest::newRow("usemap, onclick, srcset, id carried through as they stood")
        << " usemap=\"#m\" onclick=\"f()\" srcset='a.png 2x' id=i" << "|||||0|0|0"
        << " border=\"0\" usemap=\"#m\" onclick=\"f()\" srcset='a.png 2x' id=i";
    // The slash is kept apart from the attributes, or the unknown ones would be written behind it.
    QTest::newRow("a closing slash stays last") << " alt=\"a\" /" << "a|||||0|0|0" << " alt=\"a\" border=\"0\" /";
    QTest::newRow("a slash right after a quote") << " alt=\"a\"/" << "a|||||0|0|0" << " alt=\"a\" border=\"0\" /";
    QTest::newRow("a border that is no number is 0")
        << " border=\"x\" hspace=\"4\" VSPACE=\"3\"" << "|||||0|4|3" << " border=\"0\" hspace=\"4\" vspace=\"3\"";
    QTest::newRow("data-alt is not alt") << " data-alt=\"x\"" << "|||||0|0|0" << " border=\"0\" data-alt=\"x\"";
    // The alignment is not kept among the unknown attributes either, so rebuilding the tag drops
    // it.
    QTest::newRow("an alignment the list lacks is none") << " align=\"center\"" << "|||||0|0|0" << " border=\"0\"";
    QTest::newRow("nothing at all") << "" << "|||||0|0|0" << " border=\"0\"";
}

void tst_ImageDlg::parseAndRebuild()
{
    QFETCH(QString, attr);
    QFETCH(QString, shown);
    QFETCH(QString, rebuilt);
    const ImageAttributes::TImageAttrs a = ImageAttributes::Parse(attr);
    // Joins the fields into one string so that one comparison covers them all. Align 0 is shown as
    // empty, which makes five bars before the border.
    const QString got = QStringList{a.Alt, a.Title, a.Width, a.Height, a.Align ? QString::number(a.Align) : QString(),
                                    QString::number(a.Border), QString::number(a.HSpace), QString::number(a.VSpace)}
                            .join(QLatin1Char('|'));
    QCOMPARE(got, shown);
    QCOMPARE(ImageAttributes::Build(a), rebuilt);
}

// A border of -1 means no border attribute, while 0 is written out. The spacings are left out at
// 0.
void tst_ImageDlg::buildRules()
{
    ImageAttributes::TImageAttrs a;
    a.Title = QStringLiteral("T");
    a.Border = -1;
    QCOMPARE(ImageAttributes::Build(a), QStringLiteral(" title=\"T\""));
    a.Border = 0;
    a.HSpace = 5;
    a.Align = 2;
    QCOMPARE(ImageAttributes::Build(a), QStringLiteral(" title=\"T\" align=\"right\" border=\"0\" hspace=\"5\""));
    // The address is escaped, but the second argument is added just as it is, so it must bring its
    // own leading blank.
    QCOMPARE(ImageAttributes::ImageTag(QStringLiteral("a\"b.png"), QStringLiteral(" /")),
             QStringLiteral("<img src=\"a&quot;b.png\" />"));
}

void tst_ImageDlg::pictureSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format"); // how the file is written; "gif": the bytes above, "": empty
    QTest::addColumn<QSize>("size");        // invalid: refused
    QTest::newRow("png") << "a.png" << QByteArray("PNG") << QSize(30, 20);
    QTest::newRow("jpg") << "b.jpg" << QByteArray("JPEG") << QSize(17, 9);
    QTest::newRow("gif built from its bytes") << "c.gif" << QByteArray("gif") << QSize(3, 2);
    QTest::newRow("extension in capitals") << "D.PNG" << QByteArray("PNG") << QSize(4, 5);
    // The name decides first: .jpeg and .bmp are not accepted even when the content is a proper
    // picture.
    QTest::newRow("a jpeg named .jpeg is refused") << "e.jpeg" << QByteArray("JPEG") << QSize();
    QTest::newRow("a bmp is refused") << "f.bmp" << QByteArray("BMP") << QSize();
    // A known extension is not enough; the content has to be of the same format.
    QTest::newRow("a png named .gif is refused") << "g.gif" << QByteArray("PNG") << QSize();
    QTest::newRow("an empty file is refused") << "h.png" << QByteArray() << QSize();
}

void tst_ImageDlg::pictureSizes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // These two are written byte by byte, because QImage can save neither a GIF nor an empty file.
    if (format == "gif" || format.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(format.isEmpty() ? QByteArray() : kGif);
    } else {
        // For a refused row the size is invalid, so an 8 x 8 picture is saved instead. The file is
        // then a real picture, and only its name or format can cause the refusal.
        QVERIFY(!writePicture(file, size.isValid() ? size : QSize(8, 8), format.constData()).isEmpty());
    }
    QImage img;
    const QString error = ImageFiles::ReadPicture(file, img);
    if (!size.isValid()) {
        QCOMPARE(error, QStringLiteral("Invalid image format!"));
        QVERIFY(img.isNull());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(img.size(), size);

    // the dialog gives the size with "Calculate size"
    TImageDialog dlg;
    TScriptedPrompts prompts;
    QString img2 = name, attr;
    // Queued before Execute, which returns only after accept().
    OnNextModal([&](QWidget *) {
        dlg.btnCalc->click();
        QCOMPARE(dlg.edWidth->text(), QString::number(size.width()));
        QCOMPARE(dlg.edHeight->text(), QString::number(size.height()));
        dlg.accept();
    });
    QVERIFY(dlg.Execute(dir.path(), img2, attr));
    QVERIFY(prompts.Asked().isEmpty());
    // The attributes start out empty: width and height come from the button, and the border is
    // written even though it is 0.
    QCOMPARE(attr, QStringLiteral(" width=\"%1\" height=\"%2\" border=\"0\"").arg(size.width()).arg(size.height()));
}

void tst_ImageDlg::extensionOfAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "http://h/pic.png" << ".png";
    // The query is cut off first, or ".exe" would be found, and the dot in the folder a.b does not
    // count. The capitals are kept.
    QTest::newRow("query left out") << "http://h/a.b/pic.PNG?x=1.exe" << ".PNG";
    QTest::newRow("dot only in the host") << "http://www.h.de/pic" << "";
    QTest::newRow("dot in a folder") << "http://h/a.b/pic" << "";
    QTest::newRow("fragment left out") << "http://h/p.gif#x/../../y" << ".gif";
    QTest::newRow("no letters after the dot") << "http://h/p." << "";
    QTest::newRow("an escaped slash is no extension") << "http://h/p.g%2Fx" << "";
}

void tst_ImageDlg::extensionOfAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, ext);
    QCOMPARE(ImageFiles::ExtensionOfAddress(url), ext);
}

void tst_ImageDlg::previewKeepsProportions_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("fits: unscaled") << QSize(50, 60) << QSize(50, 60);
    QTest::newRow("wide") << QSize(414, 100) << QSize(207, 50);
    QTest::newRow("narrow and tall") << QSize(100, 484) << QSize(50, 242);
    // The smaller factor wins. 207/300 is 0.69 and 242/320 is about 0.76, so the height becomes
    // 320 * 0.69, rounded to 221. Scaling by the height would make the picture 227 wide, more than
    // the box.
    QTest::newRow("narrow but wider than the box") << QSize(300, 320) << QSize(207, 221);
}

void tst_ImageDlg::previewKeepsProportions()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QCOMPARE(ImageFiles::PreviewRect(picture, QSize(207, 242)), QRect(QPoint(0, 0), drawn));
}

void tst_ImageDlg::remotePicture()
{
    QTemporaryDir app;
    THttpServer server(httpAnswer("200 OK", pngBytes(QSize(12, 7))));
    QVERIFY(server.isListening());
    TImageDialog dlg;
    // Downloads are stored in this folder, so a temporary one keeps the test from touching others.
    dlg.AppPath = app.path();
    TScriptedPrompts prompts;
    const QString url = server.Url(QStringLiteral("/pics/a.png?v=1"));
    QString img = url, attr = QStringLiteral(" alt=\"x\"");
    OnNextModal([&](QWidget *) {
        // The picture is already there when the dialog opens; no button is needed to fetch it.
        QCOMPARE(dlg.PaintBox->Image().size(), QSize(12, 7));
        dlg.btnCalc->click();
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("12"));
        dlg.accept();
    });
    QVERIFY(dlg.Execute(app.path(), img, attr));
    QVERIFY2(prompts.Asked().isEmpty(), qPrintable(prompts.Texts(pkShowError).join('\n')));
    QCOMPARE(img, url);
    // The query must reach the server, although it plays no part in the extension of the local
    // copy.
    QVERIFY(server.m_request.startsWith("GET /pics/a.png?v=1 HTTP/1.1"));
    QVERIFY(QFileInfo(app.filePath(QStringLiteral("~Quelto.png"))).size() > 0);
    // Exactly one file may be left, so a partial or second copy would be noticed.
    QCOMPARE(QDir(app.path()).entryList(QDir::Files), QStringList{QStringLiteral("~Quelto.png")});
}

void tst_ImageDlg::remoteErrors_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("reason");
    // The body of an error answer must not be tried as a picture, or the message would speak of
    // the format instead of the status.
    QTest::newRow("404") << httpAnswer("404 Not Found", "no") << "The server answered with status 404.";
    QTest::newRow("no data") << httpAnswer("200 OK", "") << "The server sent no data.";
    QTest::newRow("silent server past the time-out") << QByteArray() << "The server did not answer in time.";
    QTest::newRow("not a picture") << httpAnswer("200 OK", "<html>") << "Invalid image format!";
}

void tst_ImageDlg::remoteErrors()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, reason);
    QTemporaryDir app;
    THttpServer server(answer);
    TImageDialog dlg;
    dlg.AppPath = app.path();
    // Keeps the row with the silent server short. The other rows are answered by the local server
    // well before.
    dlg.TimeoutMs = 300;
    TScriptedPrompts prompts;
    prompts.ExpectShowError();
    // Called without Execute, so no dialog is shown and only the error prompt has to be scripted.
    QVERIFY(!dlg.LoadRemote(server.Url(QStringLiteral("/a.png"))));
    const QStringList errors = prompts.Texts(pkShowError);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].endsWith(reason), qPrintable(errors[0]));
    QVERIFY(dlg.PaintBox->Image().isNull());
}

// The program is told to end while a silent server is asked for a picture: the download ends
// at once, not at its time-out.
void tst_ImageDlg::downloadEndsWhenTheProgramEnds()
{
    QTemporaryDir app;
    THttpServer server{QByteArray()};
    // once the request has come, nothing more comes from the server
    connect(&server, &QTcpServer::newConnection, &server, [] { CancelRunningHttpGets(); });
    TImageDialog dlg;
    dlg.AppPath = app.path();
    // Ten minutes, so a cancel without effect leaves the test hanging instead of letting it pass
    // after a normal time-out.
    dlg.TimeoutMs = 600000;
    TScriptedPrompts prompts;
    prompts.ExpectShowError();
    QVERIFY(!dlg.LoadRemote(server.Url(QStringLiteral("/a.png"))));
    const QStringList errors = prompts.Texts(pkShowError);
    QCOMPARE(errors.size(), 1);
    // The reason must differ from the time-out message, as the download ended for another cause.
    QVERIFY2(!errors[0].endsWith(QStringLiteral("The server did not answer in time.")), qPrintable(errors[0]));
    QVERIFY(dlg.PaintBox->Image().isNull());
    // An ended download leaves no partial file behind.
    QCOMPARE(QDir(app.path()).entryList(QDir::Files), QStringList());
}

void tst_ImageDlg::dialogReadsAndWritesTheTag()
{
    QTemporaryDir dir;
    QVERIFY(!writePicture(dir.filePath("pic.png"), QSize(30, 20), "PNG").isEmpty());
    const QString before = QDir::currentPath();
    TImageDialog dlg;
    QString img = QStringLiteral("pic.png");
    QString attr = QStringLiteral(" alt=\"A\" align=\"LEFT\" border=\"2\" class=\"c\" /");
    OnNextModal([&](QWidget *) {
        // Execute makes the given folder the current one while the dialog is open. The canonical
        // path is needed because the temporary folder may lie behind a symbolic link, which
        // currentPath() resolves.
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(dlg.URLCombo->currentText(), QStringLiteral("pic.png"));
        QCOMPARE(dlg.edHinweis->text(), QStringLiteral("A"));
        QCOMPARE(dlg.cbAlign->currentIndex(), 1);
        QCOMPARE(dlg.udBorder->value(), 2);
        QVERIFY(dlg.edWidth->text().isEmpty()); // not filled at opening
        QCOMPARE(dlg.PaintBox->Image().size(), QSize(30, 20));
        dlg.btnCopy->click();
        QCOMPARE(dlg.edTitle->text(), QStringLiteral("A"));
        dlg.cbAlign->setCurrentIndex(2);
        // Setting the index in code does not emit activated(), which Qt sends only for a choice by
        // the user. The handler that proposes a spacing of 5 depends on it, so it is sent by hand.
        emit dlg.cbAlign->activated(2);
        QCOMPARE(dlg.udHSpace->value(), 5);
        dlg.btnCalc->click();
        dlg.accept();
    });
    QVERIFY(dlg.Execute(dir.path(), img, attr));
    QCOMPARE(img, QStringLiteral("pic.png"));
    QCOMPARE(attr, QStringLiteral(" alt=\"A\" title=\"A\" width=\"30\" height=\"20\" align=\"right\" border=\"2\""
                                  " hspace=\"5\" class=\"c\" /"));
    QCOMPARE(QDir::currentPath(), before);

    // Reset keeps the title
    attr = QStringLiteral(" alt=\"A\" title=\"T\" width=\"3\" border=\"4\"");
    // The same dialog object is used again, so its fields must be filled anew from the new
    // attributes. Reset then clears alt and width and puts the border back to 0.
    OnNextModal([&](QWidget *) {
        dlg.btnReset->click();
        dlg.accept();
    });
    QVERIFY(dlg.Execute(dir.path(), img, attr));
    QCOMPARE(attr, QStringLiteral(" title=\"T\" border=\"0\""));
}

void tst_ImageDlg::fileButtonGivesRelativePathAndSize()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("doc")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("img")));
    // The %1 in the name shows that the path is not run through a place-marker replacement on its
    // way into the link.
    const QString pic = writePicture(dir.filePath("img/My Pic%1.PNG"), QSize(9, 4), "PNG");
    QVERIFY(!pic.isEmpty());
    TImageDialog dlg;
    dlg.LinkCase = tcLower;
    TScriptedPrompts prompts;
    prompts.ExpectOpenFileName(pic);
    QString img, attr;
    OnNextModal([&](QWidget *) {
        dlg.btnFile->click();
        // The link is relative to the folder doc and in small letters because of LinkCase. The
        // size still comes out right, although on a case-sensitive file system that link names no
        // file.
        QCOMPARE(dlg.URLCombo->currentText(), QStringLiteral("../img/my pic%1.png"));
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("9"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("4"));
        dlg.accept();
    });
    QVERIFY(dlg.Execute(dir.filePath("doc"), img, attr));
    QCOMPARE(prompts.Last().Dir, dir.filePath("doc"));
    QCOMPARE(img, QStringLiteral("../img/my pic%1.png"));
    // The folder of the chosen file is remembered in its real spelling; LinkCase applies to the
    // link only.
    QCOMPARE(dlg.LastPath, dir.filePath("img"));
}

void tst_ImageDlg::unknownReferenceStaysAndCancelRestoresTheFolder()
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    TImageDialog dlg;
    TScriptedPrompts prompts;
    QString img = QStringLiteral("//cdn.host/a.png"), attr = QStringLiteral(" alt=\"x\"");
    OnNextModal([&](QWidget *) {
        QCOMPARE(dlg.URLCombo->currentText(), QStringLiteral("//cdn.host/a.png"));
        dlg.accept();
    });
    QVERIFY(dlg.Execute(dir.path(), img, attr));
    QCOMPARE(img, QStringLiteral("//cdn.host/a.png"));

    // This file does not exist. Opening the dialog and pressing the button together may give one
    // error and one info, not one error each.
    img = QStringLiteral("later.png");
    attr = QStringLiteral(" alt=\"x\"");
    OnNextModal([&](QWidget *) {
        dlg.btnCalc->click();
        QCOMPARE(dlg.edWidth->text(), QString());
        dlg.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
    });
    prompts.ExpectShowError();
    prompts.ExpectShowInfo();
    QVERIFY(!dlg.Execute(dir.path(), img, attr));
    QCOMPARE(img, QStringLiteral("later.png"));
    QCOMPARE(attr, QStringLiteral(" alt=\"x\""));
    const QStringList errors = prompts.Texts(pkShowError);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(QStringLiteral("not found!")));
    QCOMPARE(prompts.Texts(pkShowInfo), QStringList{QStringLiteral("Image dimensions not available!")});
    QCOMPARE(QDir::currentPath(), before);
}

void tst_ImageDlg::historyIsStored()
{
    QTemporaryDir dir;
    // The block ends the first dialog before the second one is made, so the ini file is the only
    // thing that can carry the history over.
    const QString iniName = dir.filePath("q.ini");
    {
        TImageDialog dlg;
        QString img = QStringLiteral("a.png"), attr;
        OnNextModal([&](QWidget *) { dlg.accept(); });
        QVERIFY(dlg.Execute(dir.path(), img, attr));
        auto ini = TUnicodeIniFile::CreateForWrite(iniName);
        dlg.SaveToIni(*ini, QStringLiteral("ImageList"));
        // The file is written by Save(); SaveToIni only fills the ini object that is then saved.
        QVERIFY(ini->Save());
    }
    TImageDialog again;
    again.LoadFromIni(*TUnicodeIniFile::CreateForRead(iniName), QStringLiteral("ImageList"));
    QCOMPARE(again.URLCombo->HistoryList().Count(), 1);
    QCOMPARE(again.URLCombo->itemText(0), QStringLiteral("a.png"));
}

// Dialogs and pictures on widgets need a full QApplication.
QTEST_MAIN(tst_ImageDlg)
#include "tst_ImageDlg.moc"
