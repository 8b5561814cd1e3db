#include "editor/insert/URLDialog.h"

#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/FileFilterDlg.h"
#include "foundation/dialogs/HListBox.h"
#include "support/ScriptedPrompts.h"
#include "support/TransferDialogDriver.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class tst_URLDialog : public QObject
{
    Q_OBJECT
private slots:
    void rebuild_data();
    void rebuild();
    void splitStartTag_data();
    void splitStartTag();
    void targets();
    void remoteAddress_data();
    void remoteAddress();
    void webAddressIsNoLocalFile();
    void relativeLink_data();
    void relativeLink();
    void htmlRefKeepsOtherAttributes();
    void htmlRefCancelChangesNothing();
    void anchorFromFile();
    void fileButton_data();
    void fileButton();
    void filterButtonAndSettings();
};

void tst_URLDialog::rebuild_data()
{
    QTest::addColumn<QString>("attr");
    QTest::addColumn<QString>("title");  // the title the dialog shows
    QTest::addColumn<QString>("target"); // the target value the dialog shows
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<QString>("newTarget");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty stays empty") << "" << "" << "" << "" << "" << "";
    QTest::newRow("title and target set") << "" << "" << "" << "t" << "_top" << " title=\"t\" target=\"_top\"";
    QTest::newRow("unknown attributes kept in order")
        << " class=\"nav\" title=\"old\" rel=nofollow onclick=\"go('x')\"" << "old" << "" << "new" << ""
        << " class=\"nav\" title=\"new\" rel=nofollow onclick=\"go('x')\"";
    QTest::newRow("a quote in the title is written as &quot;")
        << "" << "" << "" << "say \"hi\"" << "" << " title=\"say &quot;hi&quot;\"";
    QTest::newRow("&quot; is read back as a quote")
        << " title=\"say &quot;hi&quot;\"" << "say \"hi\"" << "" << "say \"hi\"" << ""
        << " title=\"say &quot;hi&quot;\"";
    QTest::newRow("subtitle is not the title")
        << " subtitle=\"s\"" << "" << "" << "t" << "" << " subtitle=\"s\" title=\"t\"";
    QTest::newRow("upper-case target is found, empty title removes it")
        << " TITLE=\"x\" TARGET=\"_TOP\" id=a" << "x" << "_TOP" << "" << "_top" << " target=\"_top\" id=a";
    QTest::newRow("single quotes and no quotes")
        << " title='a b' target=_blank" << "a b" << "_blank" << "a b" << "_blank"
        << " title=\"a b\" target=\"_blank\"";
}

void tst_URLDialog::rebuild()
{
    QFETCH(QString, attr);
    QFETCH(QString, title);
    QFETCH(QString, target);
    QFETCH(QString, newTitle);
    QFETCH(QString, newTarget);
    QFETCH(QString, result);
    const QList<THtmlAttribute> attrs = LinkAttributes::Parse(attr);
    QCOMPARE(LinkAttributes::Value(attrs, QStringLiteral("title")), title);
    QCOMPARE(LinkAttributes::Value(attrs, QStringLiteral("target")), target);
    QCOMPARE(LinkAttributes::Rebuild(attrs, newTitle, newTarget), result);
}

void tst_URLDialog::splitStartTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("rest");
    QTest::newRow("href first") << "<a href=\"a.html\" title=\"t\">" << true << "a.html" << " title=\"t\"";
    QTest::newRow("href not first") << "<a class=\"x\" href=\"b.html\" id=y>" << true << "b.html"
                                    << " class=\"x\" id=y";
    QTest::newRow("upper case, single quotes") << "<A HREF='c.html'>" << true << "c.html" << "";
    QTest::newRow("data-href is not href") << "<a data-href=\"d\" name=\"n\">" << false << ""
                                           << " data-href=\"d\" name=\"n\"";
}

void tst_URLDialog::splitStartTag()
{
    QFETCH(QString, tag);
    QFETCH(bool, found);
    QFETCH(QString, url);
    QFETCH(QString, rest);
    QString u, r;
    QCOMPARE(LinkAttributes::SplitStartTag(tag, QStringLiteral("href"), u, r), found);
    QCOMPARE(u, url);
    QCOMPARE(r, rest);
}

void tst_URLDialog::targets()
{
    QCOMPARE(LinkTargets::IndexOfTarget(QStringLiteral("_TOP")), 4);
    QCOMPARE(LinkTargets::IndexOfTarget(QStringLiteral("frame1")), 0);
    QCOMPARE(LinkTargets::TargetValue(1), QStringLiteral("_blank"));
    QVERIFY(LinkTargets::IsRemoteAddress(QStringLiteral("MAILTO:a@b")));
    QVERIFY(!LinkTargets::IsRemoteAddress(QStringLiteral("sub/http://x")));
    QCOMPARE(LinkTargets::AddressWithAnchor(QStringLiteral("a.html#old"), QStringLiteral("top (12): Start")),
             QStringLiteral("a.html#top"));
}

void tst_URLDialog::remoteAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("remote");
    QTest::newRow("https") << "https://example.org/x" << true;
    QTest::newRow("https in capitals") << "HTTPS://EXAMPLE.ORG" << true;
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("ftp") << "ftp://host/a" << true;
    QTest::newRow("mail") << "MAILTO:a@b" << true;
    QTest::newRow("news") << "news:comp.lang" << true;
    QTest::newRow("file in a folder") << "sub/page.html" << false;
    QTest::newRow("prefix not at the start") << "sub/https://x" << false;
}

void tst_URLDialog::remoteAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, remote);
    QCOMPARE(LinkTargets::IsRemoteAddress(address), remote);
}

// A secure web address is not remembered as the last local file, and the file button starts in
// the document's folder, not in a folder made of the address.
void tst_URLDialog::webAddressIsNoLocalFile()
{
    TURLEingabeDialog dlg;
    dlg.LastLocalFile = QStringLiteral("keep.html");
    QTemporaryDir dir;
    QString url = QStringLiteral("https://example.org/x"), text = QStringLiteral("Site"), attr;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.HtmlRef(QStringLiteral("Insert reference"), dir.path(), url, text, attr));
    QCOMPARE(url, QStringLiteral("https://example.org/x"));
    QCOMPARE(dlg.LastLocalFile, QStringLiteral("keep.html"));
    QCOMPARE(LinkTargets::RelativeLink(dir.path(), url), url);
}

void tst_URLDialog::relativeLink_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("link");
    QTest::newRow("same folder") << "web" << "web/index.html" << "index.html";
    QTest::newRow("subfolder") << "web" << "web/img/logo.png" << "img/logo.png";
    QTest::newRow("sibling folder") << "web/de" << "web/en/a.html" << "../en/a.html";
    QTest::newRow("two up") << "web/de/x" << "web/b.html" << "../../b.html";
    QTest::newRow("address stays") << "web" << "http://example.org/a.html" << "http://example.org/a.html";
}

void tst_URLDialog::relativeLink()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, link);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *d : {"web/img", "web/de/x", "web/en"})
        QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(d)));
    const bool remote = file.contains(QLatin1String("://"));
    const QString full = remote ? file : dir.filePath(file);
    if (!remote) {
        QFile f(full);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    }
    QCOMPARE(LinkTargets::RelativeLink(dir.filePath(folder), full), link);
}

void tst_URLDialog::htmlRefKeepsOtherAttributes()
{
    TURLEingabeDialog dlg;
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QString url = QStringLiteral("old.html"), text = QStringLiteral("Home");
    QString attr = QStringLiteral(" class=\"nav\" title=\"Start\" target=\"_TOP\"");
    QString shownTitle;
    int shownTarget = -1;
    QTimer::singleShot(0, &dlg, [&] {
        shownTitle = dlg.edHinweis->text();
        shownTarget = dlg.cbTarget->currentIndex();
        dlg.URLCombo->setEditText(QStringLiteral("sub/new.html#top"));
        dlg.edHinweis->setText(QStringLiteral("a \"b\""));
        dlg.cbTarget->setCurrentIndex(1);
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.HtmlRef(QStringLiteral("Edit link"), dir.path(), url, text, attr));
    QCOMPARE(shownTitle, QStringLiteral("Start"));
    QCOMPARE(shownTarget, 4);
    QCOMPARE(url, QStringLiteral("sub/new.html#top"));
    QCOMPARE(text, QStringLiteral("Home"));
    QCOMPARE(attr, QStringLiteral(" class=\"nav\" title=\"a &quot;b&quot;\" target=\"_blank\""));
    QCOMPARE(dlg.LastLocalFile, QStringLiteral("sub/new.html"));
    QCOMPARE(dlg.URLCombo->HistoryList().Strings(0), QStringLiteral("sub/new.html#top"));
    QCOMPARE(QDir::currentPath(), cwd);
}

void tst_URLDialog::htmlRefCancelChangesNothing()
{
    TURLEingabeDialog dlg;
    dlg.LastLocalFile = QStringLiteral("keep.html");
    const QString cwd = QDir::currentPath();
    QTemporaryDir dir;
    QString url = QStringLiteral("mailto:a@b"), text, attr = QStringLiteral(" id=x");
    QTimer::singleShot(0, &dlg, [&] {
        dlg.URLCombo->setEditText(QStringLiteral("other.html"));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(!dlg.HtmlRef(QStringLiteral("Insert reference"), dir.path(), url, text, attr));
    QCOMPARE(url, QStringLiteral("mailto:a@b"));
    QCOMPARE(attr, QStringLiteral(" id=x"));
    QCOMPARE(dlg.LastLocalFile, QStringLiteral("keep.html"));
    QCOMPARE(QDir::currentPath(), cwd);
}

void tst_URLDialog::anchorFromFile()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("page.html")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html>\n<body>\n<a name=\"top\">Start</a>\n<A  NAME=\"end\"><b>Part</b>\r\none</a>\n"
            "<a href=\"x\" name=\"no\">x</a>\n</body>\n</html>\n");
    f.close();
    TURLEingabeDialog dlg;
    QStringList offered;
    dlg.SelectAnchor = [&](const QStringList &entries, const QString &) {
        offered = entries;
        return entries.value(1);
    };
    QString url = QStringLiteral("page.html"), text, attr;
    QTimer::singleShot(0, &dlg, [&] {
        QVERIFY(dlg.btnAnchor->isEnabled());
        dlg.btnAnchor->click();
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.HtmlRef(QStringLiteral("Insert reference"), dir.path(), url, text, attr));
    QCOMPARE(offered, QStringList({QStringLiteral("top (3): Start"), QStringLiteral("end (4): Part one")}));
    QCOMPARE(url, QStringLiteral("page.html#end"));
}

void tst_URLDialog::fileButton_data()
{
    QTest::addColumn<QString>("address"); // in the dialog before the button
    QTest::addColumn<int>("linkCase");
    QTest::addColumn<bool>("dec1000");
    QTest::addColumn<bool>("decComma");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("startDir"); // below the document folder
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("size");
    QTest::newRow("empty address, names kept")
        << "" << int(tcNone) << false << true << 1 << "" << "Sub/Page.HTML" << "1,50 KiB";
    QTest::newRow("lower-case rule, pdf address picks the pdf filter")
        << "Sub/old.pdf#p2" << int(tcLower) << false << false << 2 << "Sub" << "sub/page.html" << "1.50 KiB";
    QTest::newRow("folder that does not exist starts in the document folder, decimal units")
        << "gone/x.txt" << int(tcUpper) << true << false << 3 << "" << "SUB/PAGE.HTML" << "1.54 kB";
}

void tst_URLDialog::fileButton()
{
    QFETCH(QString, address);
    QFETCH(int, linkCase);
    QFETCH(bool, dec1000);
    QFETCH(bool, decComma);
    QFETCH(int, filterIndex);
    QFETCH(QString, startDir);
    QFETCH(QString, link);
    QFETCH(QString, size);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Sub")));
    QFile f(dir.filePath(QStringLiteral("Sub/Page.HTML")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    f.close();
    TURLEingabeDialog dlg;
    dlg.LinkCase = TTextChange(linkCase);
    dlg.SizeDec1000 = dec1000;
    dlg.DecComma = decComma;
    TScriptedPrompts prompts;
    prompts.ExpectOpenFileName(f.fileName());
    QString url = address, text, attr;
    QWidget *focused = nullptr;
    QTimer::singleShot(0, &dlg, [&] {
        QTest::mouseClick(dlg.FileBtn, Qt::LeftButton);
        focused = dlg.focusWidget();
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.HtmlRef(QStringLiteral("Insert reference"), dir.path(), url, text, attr));
    QCOMPARE(focused, dlg.edText);
    const TAskedPrompt asked = prompts.Last();
    QVERIFY(!asked.SelectedFilter.isEmpty());
    QCOMPARE(asked.Filter.split(QStringLiteral(";;")).indexOf(asked.SelectedFilter) + 1, filterIndex);
    QCOMPARE(QDir::cleanPath(asked.Dir), QDir::cleanPath(dir.filePath(startDir)));
    QCOMPARE(url, link);
    QCOMPARE(QGuiApplication::clipboard()->text(), size);
}

void tst_URLDialog::filterButtonAndSettings()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    {
        TURLEingabeDialog dlg;
        dlg.LoadFromIni(ini, QStringLiteral("UrlList")); // no file yet: the defaults stay
        QCOMPARE(dlg.FileFilter(), QStringLiteral("HTML document|*.htm;*.html|PDF document|*.pdf|all|*.*"));
        QString title;
        QString url, text, attr;
        QTimer::singleShot(0, &dlg, [&] {
            TransferDialogDriver::OnNextModal(
                [&](QWidget *modal) {
                    auto *filter = qobject_cast<TFileFilterDialog *>(modal);
                    QVERIFY(filter);
                    title = filter->windowTitle();
                    filter->findChild<QToolButton *>(QStringLiteral("RemoveBtn"))->click();
                    filter->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
                },
                &dlg);
            QTest::mouseClick(dlg.btnFilter, Qt::LeftButton);
            dlg.URLCombo->setEditText(QStringLiteral("a.html"));
            dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(dlg.HtmlRef(QStringLiteral("Insert reference"), dir.path(), url, text, attr));
        QCOMPARE(title, QStringLiteral("File filter for links"));
        QCOMPARE(dlg.FileFilter(), QStringLiteral("PDF document (*.pdf)|*.pdf|all (*.*)|*.*"));
        const auto file = TUnicodeIniFile::CreateForWrite(ini);
        dlg.SaveToIni(*file, QStringLiteral("UrlList"));
        QVERIFY(file->Save());
    }
    TURLEingabeDialog again;
    again.LoadFromIni(ini, QStringLiteral("UrlList"));
    QCOMPARE(again.FileFilter(), QStringLiteral("PDF document (*.pdf)|*.pdf|all (*.*)|*.*"));
    QCOMPARE(again.URLCombo->HistoryList().Strings(0), QStringLiteral("a.html"));
}

QTEST_MAIN(tst_URLDialog)
#include "tst_URLDialog.moc"
