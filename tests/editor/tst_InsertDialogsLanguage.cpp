// The insertion tool bars, menus and dialogs speak the interface language: the whole program
// offscreen, every insertion command run as a user runs it.
#include "editor/FindReplDlg.h"
#include "editor/HtmlEdKeyDlg.h"
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "editor/insert/DateDlg.h"
#include "editor/insert/FileSizeDlg.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/HtmlCommands.h"
#include "editor/insert/HtmlNumDlg.h"
#include "editor/insert/ImageDlg.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/InsertDialogs.h"
#include "editor/insert/LinkDlg.h"
#include "editor/insert/MailDlg.h"
#include "editor/insert/StyleDlg.h"
#include "editor/insert/URLDialog.h"
#include "foundation/GnuGetText.h"
#include "foundation/dialogs/InpText.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "platform/SynEdit.h"
#include "support/LanguageWalk.h"
#include "foundation/dialogs/UserPrompts.h"
#include "support/TestProgram.h"
#include "support/TransferDialogDriver.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

// Runs the program in German and Hungarian and gathers every text left untranslated. A test starts
// a command through run, which inspects the dialog that opens; inspect records its texts and
// clicks the buttons that lead to further dialogs, which come back to inspect through
// inspectOpened. Findings pile up in m_bad and are judged at the end, so one failure lists them
// all. Modal dialogs block the caller, hence every handler is registered before the action that
// opens its dialog.
class TestInsertDialogsLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolBarsAndMenus_data();
    void toolBarsAndMenus();
    void everyInsertionDialog_data();
    void everyInsertionDialog();
    void commandsInTheKeyDialog_data();
    void commandsInTheKeyDialog();

private:
    using TAnswer = std::function<void(QWidget *modal)>;

    // Starts the program with the files and the language as arguments and waits for the main
    // window. Returns null if either fails, so callers check the result first.
    THauptForm *start(const QString &lang, const QStringList &files);
    // Collects what the dialog shows, then opens, once per kind of dialog, what its buttons open.
    void inspect(QWidget *modal, const QString &where);
    // The dialog the click opens is inspected and rejected; the number inspected.
    int inspectOpened(QWidget *parent, const QString &where, const std::function<void()> &click);
    // Runs the command as the menu does; the dialog it opens is inspected, then answered (rejected
    // without an answer). The kinds of dialog inspected, in their order.
    QStringList run(QAction *action, const QString &where, const TAnswer &answer = {});
    // An answer that inspects the next dialog as well, then gives the first one `then`.
    TAnswer andNext(const QString &where, const TAnswer &then, const TAnswer &nextAnswer = {});
    // A click on the tag at line/column marks it, as the right click before "Edit tag" does.
    void clickAt(TMDIForm *doc, int line, int column);

    // Declared before m_program, which is built on this directory: members are destroyed in
    // reverse order, so the directory outlives the program.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
    // Every entry begins with the path of captions that led to the dialog, followed by the
    // offending text.
    QStringList m_bad;
    QStringList m_dialogs; // class names of the dialogs inspected
    // Keys made of the dialog's class name and the button's index. They keep the walk finite and
    // save opening the same dialog for each command.
    QSet<QString> m_openersWalked;
    int m_inspected = 0;
};

namespace {

// The buttons of a dialog that open further dialogs.
QList<QAbstractButton *> openersOf(QWidget *modal)
{
    // The position in this list becomes part of the key in m_openersWalked, so the order has to be
    // the same whenever a dialog of that kind is inspected.
    QList<QAbstractButton *> buttons;
    if (auto *d = qobject_cast<TURLEingabeDialog *>(modal))
        buttons << d->FileBtn << d->btnAnchor << d->btnFilter;
    else if (auto *d = qobject_cast<TImageDialog *>(modal))
        buttons << d->btnFile;
    else if (auto *d = qobject_cast<TLinkDialog *>(modal))
        buttons << d->FileBtn;
    else if (auto *d = qobject_cast<TFileSizeDialog *>(modal))
        buttons << d->btnFile;
    else if (auto *d = qobject_cast<TSelectColorDialog *>(modal))
        buttons << d->btnSelectColor;
    else if (auto *d = qobject_cast<TInputTextDialog *>(modal))
        buttons << d->CharTabBtn;
    else if (auto *d = qobject_cast<TInputStringDialog *>(modal))
        buttons << d->CharTabBtn;
    // Null entries are dropped here, because inspect uses each button without checking it.
    buttons.removeAll(nullptr);
    return buttons;
}

void rejectModal(QWidget *modal)
{
    if (auto *d = qobject_cast<QDialog *>(modal))
        d->reject();
    else
        modal->close();
}

void acceptModal(QWidget *modal)
{
    // Unlike rejectModal, this does nothing to a window that is no QDialog; such a window would
    // stay open.
    if (auto *d = qobject_cast<QDialog *>(modal))
        QMetaObject::invokeMethod(d, "accept");
}

// "B&old\tCtrl+B" -> "Bold"
QString plain(QString caption) { return caption.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

QStringList badTextsOf(QWidget *w)
{
    // Texts, tool tips and list items are gathered separately, because the style dialog needs its
    // items filtered before everything is checked together.
    QStringList texts, tips;
    QSet<const QObject *> seen, tipsSeen;
    LanguageWalk::CollectTexts(w, texts, seen);
    LanguageWalk::CollectTips(w, tips, tipsSeen);
    QStringList items;
    LanguageWalk::CollectItemTexts(w, items);
    // The style list offers the keywords of CSS, which stay as they are; "<user defined>" is ours.
    if (qobject_cast<TStyleDialog *>(w)) {
        // Items are split by their first character. With "<user defined>" and "color" in the list,
        // keywords becomes {"color"} and items keeps "<user defined>". The keywords are also taken
        // out of texts, where the general walk may have put them.
        QStringList keywords = items;
        keywords.removeIf([](const QString &item) { return item.startsWith(u'<'); });
        items.removeIf([](const QString &item) { return !item.startsWith(u'<'); });
        texts.removeIf([&keywords](const QString &t) { return keywords.contains(t); });
    }
    texts += items;
    // Two checks look at the same texts, so one text can fail both; duplicates are removed to
    // report it once.
    QStringList bad = LanguageWalk::Untranslated(texts + tips) + LanguageWalk::UntranslatedCaptions(texts + tips);
    bad.removeDuplicates();
    return bad;
}

} // namespace

void TestInsertDialogsLanguage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The program works in the directory, which therefore has to exist first.
    m_program = std::make_unique<TTestProgram>(*m_dir);
    // The test object lives on over all data rows, so results of the previous language are dropped
    // here. Without clearing m_openersWalked the second language would open none of the nested
    // dialogs again.
    m_bad.clear();
    m_dialogs.clear();
    m_inspected = 0;
    m_openersWalked.clear();
}

void TestInsertDialogsLanguage::cleanup()
{
    // A handler still waiting after a failed test would catch the first dialog of the next one, so
    // it is withdrawn before anything is taken down.
    TransferDialogDriver::CancelPending();
    // The program goes first, while the shared dialogs and its directory still exist.
    m_program.reset();
    // The shared forms are translated once, when made: the next language makes them anew.
    delete FindReplDialog();
    delete HtmlCharDialog();
    delete InsertDialogs::UrlDialog();
    delete InsertDialogs::LinkDialog();
    delete InsertDialogs::MailDialog();
    delete InsertDialogs::HtmlNumDialog();
    delete InsertDialogs::StyleDialog();
    delete InsertDialogs::DateDialog();
    delete InsertDialogs::FileSizeDialog();
    delete InsertDialogs::ImageDialog();
    delete InsertDialogs::ImageMapEditor();
    // The command catalogue keeps the names of the language it was filled in.
    QueltoCommands() = TQueltoCommands();
    m_dir.reset();
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

THauptForm *TestInsertDialogsLanguage::start(const QString &lang, const QStringList &files)
{
    THauptForm *form = m_program->Start(files + QStringList{QStringLiteral("-lang:") + lang});
    if (form) {
        form->show();
        // A window that is never exposed counts as a failed start, because the walk depends on
        // widgets being visible.
        if (!QTest::qWaitForWindowExposed(form))
            return nullptr;
    }
    return form;
}

void TestInsertDialogsLanguage::inspect(QWidget *modal, const QString &where)
{
    // Counted before the buttons are clicked, so dialogs opened from this one are added after it
    // and m_dialogs lists the outer dialog first.
    ++m_inspected;
    m_dialogs << QString::fromLatin1(modal->metaObject()->className());
    for (const QString &t : badTextsOf(modal))
        m_bad << where + QLatin1String(": ") + t;
    const QString kind = QString::fromLatin1(modal->metaObject()->className());
    const QList<QAbstractButton *> openers = openersOf(modal);
    for (int i = 0; i < openers.size(); ++i) {
        QAbstractButton *b = openers[i];
        // Each button once, the first time it can be clicked.
        const QString key = kind + QLatin1Char('/') + QString::number(i);
        // A hidden or disabled button is skipped without being marked, so a later dialog of the
        // same kind can still open it once it is usable.
        if (m_openersWalked.contains(key) || !b->isVisible() || !b->isEnabled())
            continue;
        // Marked before the click: the dialog it opens may lead to one of the same kind, and an
        // unmarked button would then be clicked again without end.
        m_openersWalked.insert(key);
        // The path grows with each level, for example "Link > File", and puts the button's tool
        // tip beside its caption, since a button may have just one of them.
        const QString sub = where + QLatin1String(" > ") + plain(b->text() + QLatin1Char(' ') + b->toolTip());
        inspectOpened(modal, sub, [b] { b->click(); });
    }
}

// Returns how far the counter moved, so dialogs opened from the opened one count as well: from 5
// to 7 gives 2. The result is 0 if the click opened nothing.
int TestInsertDialogsLanguage::inspectOpened(QWidget *parent, const QString &where, const std::function<void()> &click)
{
    const int before = m_inspected;
    TransferDialogDriver::OnNextModal(
        [this, where](QWidget *modal) {
            inspect(modal, where);
            rejectModal(modal);
        },
        parent);
    click();
    // If no dialog came up, the handler is still waiting and would seize the next one that opens
    // elsewhere.
    TransferDialogDriver::CancelPending();
    return m_inspected - before;
}

QStringList TestInsertDialogsLanguage::run(QAction *action, const QString &where, const TAnswer &answer)
{
    // m_dialogs keeps growing over the whole test. Remembering its length lets the result hold
    // just the dialogs of this command, the first one opened at index 0.
    const qsizetype before = m_dialogs.size();
    TransferDialogDriver::OnNextModal([this, where, answer](QWidget *modal) {
        // Inspection comes before the answer, which may change the dialog and normally closes it.
        inspect(modal, where);
        if (answer)
            answer(modal);
        else
            rejectModal(modal);
    });
    // Returns only when the dialogs have closed. A disabled action does nothing when triggered and
    // gives an empty list, so callers check isEnabled where that matters.
    action->trigger();
    TransferDialogDriver::CancelPending();
    return m_dialogs.mid(before);
}

TestInsertDialogsLanguage::TAnswer TestInsertDialogsLanguage::andNext(const QString &where, const TAnswer &then,
                                                                      const TAnswer &nextAnswer)
{
    // run calls this after inspecting the first dialog. The handler for the next one is registered
    // only now, or a dialog opened by a button during that inspection would have taken it, and
    // before `then` closes the first, because the next may open at once.
    return [this, where, then, nextAnswer](QWidget *first) {
        TransferDialogDriver::OnNextModal(
            [this, where, nextAnswer](QWidget *modal) {
                inspect(modal, where);
                if (nextAnswer)
                    nextAnswer(modal);
                else
                    rejectModal(modal);
            },
            first);
        then(first);
    };
}

void TestInsertDialogsLanguage::clickAt(TMDIForm *doc, int line, int column)
{
    TSynEdit *ed = doc->TextBuffer();
    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    // Line and column count from 1, and the editor takes the column first. One pixel to the right
    // and half a line down puts the point inside the character instead of on its edge.
    const QPoint p = ed->RowColumnToPixels({column, line}) + QPoint(1, ed->LineHeight() / 2);
    // The click goes to the viewport, which receives the mouse events of a scroll area, so the
    // point is converted to its coordinates.
    QTest::mouseClick(sci->viewport(), Qt::LeftButton, {}, sci->viewport()->mapFrom(sci, p));
}

void TestInsertDialogsLanguage::toolBarsAndMenus_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// The tab pages, their buttons and drop-downs, the insert menu and the popup's insertion
// submenu, with every tool tip, in an HTML document and in a style sheet.
void TestInsertDialogsLanguage::toolBarsAndMenus()
{
    QFETCH(QString, lang);
    // One document of each kind, because the tool pages and menus are checked for HTML and for a
    // style sheet.
    THauptForm *form = start(lang, {m_program->WebFile(QStringLiteral("a.html"), "<p>x</p>\r\n"),
                                    m_program->WebFile(QStringLiteral("b.css"), "p{}\r\n")});
    QVERIFY(form);
    for (const QString &name : {QStringLiteral("b.css"), QStringLiteral("a.html")}) {
        // Makes the named file the active document, whose pages and popup are read next.
        QVERIFY(form->OpenFile(m_dir->filePath(QStringLiteral("web/") + name)));
        TMDIForm *doc = form->ActiveDocument();
        QVERIFY(doc);
        QTabWidget *pages = doc->ToolPages();
        QStringList texts, tips;
        // Shared by the tool pages, both menus and the popup of this document, and made anew for
        // the next document.
        QSet<const QObject *> seen, tipsSeen;
        LanguageWalk::CollectTexts(pages, texts, seen);
        LanguageWalk::CollectTips(pages, tips, tipsSeen);
        // The menus as the main window's menu bar shows them.
        QMenu *insert = nullptr;
        for (QAction *a : form->menuBar()->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String("mnuInsert"))
                insert = a->menu();
        QVERIFY(insert);
        LanguageWalk::CollectTexts(insert, texts, seen);
        LanguageWalk::CollectTips(insert, tips, tipsSeen);
        LanguageWalk::CollectTexts(doc->EditorPopup(), texts, seen);
        LanguageWalk::CollectTips(doc->EditorPopup(), tips, tipsSeen);
        // The walk reached the pages, a drop-down's items and the insert menu's submenus.
        for (const char *id : {"Frames", "Html structure", "Font formatting", "&Codes", "Size &1", "&Template"})
            QVERIFY2(texts.contains(GnuGetText::gettext(id)) || tips.contains(GnuGetText::gettext(id)),
                     qPrintable(QString::fromLatin1(id) + QLatin1String(" in ") + name));
        // A button's tip is its caption with the key.
        const QString bold = plain(GnuGetText::gettext("B&old")) + QLatin1String(" (");
        QVERIFY2(std::any_of(tips.cbegin(), tips.cend(), [&](const QString &t) { return t.startsWith(bold); }),
                 qPrintable(tips.join(QLatin1String(" | "))));
        // Checked for each document separately, so a failure names the file whose menus hold the
        // text.
        QStringList bad = LanguageWalk::Untranslated(texts + tips) + LanguageWalk::UntranslatedCaptions(texts + tips);
        bad.removeDuplicates();
        QVERIFY2(bad.isEmpty(), qPrintable(name + QLatin1String(": ") + bad.join(QLatin1String(" | "))));
    }
}

void TestInsertDialogsLanguage::everyInsertionDialog_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// Every command of the insertion menus, tool bars and popup that asks something, in an HTML
// document with an anchor, a link and a picture.
void TestInsertDialogsLanguage::everyInsertionDialog()
{
    QFETCH(QString, lang);
    // The picture is saved before the first WebFile call, so the directory has to be made here.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("web"))));
    // A real picture lets the image dialogs and the map editor work with a file that exists. At 40
    // by 30 pixels it has room for the map area from 2,2 to 30,20.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("web/pic.png"))));
    // The lines are addressed by number below: 1 is the anchor, 2 the link, 3 the picture without
    // a map, 4 to 6 the map, 7 the picture that uses it, and 8 is empty. Adding a line means
    // adapting every clickAt.
    const QByteArray base = "<a name=\"top\">T</a>\r\n<a href=\"b.html\">b</a>\r\n<img src=\"pic.png\">\r\n"
                            "<map name=\"Nav\">\r\n<area shape=\"rect\" coords=\"2,2,30,20\" href=\"b.html\">\r\n"
                            "</map>\r\n<img src=\"pic.png\" usemap=\"#Nav\">\r\n\r\n";
    const QString page = m_program->WebFile(QStringLiteral("a.html"), base);
    THauptForm *form = start(lang, {page});
    QVERIFY(form);
    // the real file dialog, over the test program's cancelled file questions
    TDialogPrompts dialogs;
    // Takes effect until the end of this function, so all commands below run with these prompts.
    TScopedPrompts realDialogs(dialogs);
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    TSynEdit *ed = doc->TextBuffer();
    auto reset = [&] {
        ed->SetText(QString::fromLatin1(base));
        ed->SetCaretXY({1, 8});
    };

    // Chains: the dialog a first answer leads to is inspected as well.
    const QString size = m_dir->filePath(QStringLiteral("web/pic.png"));
    // Gives the file dialog an existing picture, so that accepting it leads on to the dialog
    // showing the size.
    const TAnswer chooseFile = [size](QWidget *modal) {
        // The name typed into the file dialog's name field.
        auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(size);
        acceptModal(modal);
    };
    // Row 0 is the entry that leads on to a number input for the background position. A dialog
    // other than the style list is simply accepted.
    const TAnswer userDefined = [](QWidget *modal) {
        if (auto *styles = qobject_cast<TStyleDialog *>(modal))
            styles->lbStyles->setCurrentRow(0);
        acceptModal(modal);
    };
    // Presses the button that asks for a different name. Without such a button the dialog is
    // rejected, so the command still ends.
    const TAnswer otherName = [](QWidget *modal) {
        if (auto *b = modal->findChild<QPushButton *>(QStringLiteral("btnPrompt")))
            b->click();
        else
            rejectModal(modal);
    };
    // "Nav" is the name of the map in the page. The keyboard input is replaced by setting the text
    // directly.
    const TAnswer mapName = [](QWidget *modal) {
        if (auto *input = qobject_cast<TInputTextDialog *>(modal))
            input->TextFeld->setCurrentText(QStringLiteral("Nav"));
        acceptModal(modal);
    };

    // In the map editor: the link of an area, the question before deleting it.
    int areaDialogs = 0;
    const TAnswer areas = [this, &areaDialogs](QWidget *modal) {
        if (auto *editor = qobject_cast<TImageMapEditor *>(modal)) {
            // Lies inside the area 2,2 to 30,20, so both clicks hit it.
            const QPoint inside(10, 10);
            // The action chooses what a click on the picture does, so it is triggered before each
            // click: first the link of the area, then its deletion. Both dialogs are rejected, so
            // the area is still there for the second click.
            editor->ActionLink->trigger();
            areaDialogs += inspectOpened(editor, QStringLiteral("Image map > Link"),
                                         [&] { QTest::mouseClick(editor->PaintBox, Qt::LeftButton, {}, inside); });
            editor->ActionDelete->trigger();
            areaDialogs += inspectOpened(editor, QStringLiteral("Image map > Delete"),
                                         [&] { QTest::mouseClick(editor->PaintBox, Qt::LeftButton, {}, inside); });
        }
        rejectModal(modal);
    };

    // askers counts the commands that should open a dialog by their kind, asking those that really
    // did.
    int asking = 0, askers = 0;
    for (const THtmlCommand &cmd : HtmlCommands()) {
        // The action's object name is built from the command's tag, so a command without an action
        // fails here with its number.
        QAction *a = doc->findChild<QAction *>(QStringLiteral("actHtml%1").arg(cmd.Tag), Qt::FindDirectChildrenOnly);
        QVERIFY2(a, qPrintable(QString::number(cmd.Tag)));
        if (cmd.Kind == hkImageMap)
            continue; // on the marked picture, below
        // Every command asks something except those that only put text in.
        if (!QList<THtmlCmdKind>{hkWrapInline, hkWrapBlock, hkInsert, hkInsertBreak, hkInsertCss, hkLines, hkMonth,
                                 hkYear}
                 .contains(cmd.Kind))
            ++askers;
        reset();
        const QString where = plain(a->text());
        // The dialog the first answer leads to.
        const char *second = cmd.Kind == hkFileSize ? "TFileSizeDialog"
                             : cmd.Kind == hkBackgroundPosition ? "TInputNumber"
                             : cmd.Kind == hkGoto ? "TInputTextDialog" : nullptr;
        // Three kinds need an answer to reach their second dialog; for all others the first dialog
        // is inspected and rejected.
        const QStringList seen = cmd.Kind == hkFileSize ? run(a, where, andNext(where, chooseFile))
                                 : cmd.Kind == hkBackgroundPosition ? run(a, where, andNext(where, userDefined))
                                 : cmd.Kind == hkGoto ? run(a, where, andNext(where, otherName))
                                                      : run(a, where);
        // Counts a command once, however many dialogs its buttons opened.
        if (!seen.isEmpty())
            ++asking;
        if (second)
            QVERIFY2(seen.contains(QLatin1String(second)), qPrintable(where + QLatin1String(": ") + seen.join(u',')));
    }
    // Guards the walk itself: a command that silently opened nothing would contribute no texts and
    // could not fail the language check.
    QCOMPARE(asking, askers);

    // "Edit tag" on the link and on the picture, the map of the picture.
    reset();
    // Column 3 lies inside the tag "<a href=...", and the mark checked next shows that the click
    // reached it.
    clickAt(doc, 2, 3);
    QCOMPARE(doc->TagMark().TagType, ttHRef);
    // The link's target has an anchor to offer.
    m_program->WebFile(QStringLiteral("b.html"), "<h1><a name=\"start\">S</a></h1>\r\n");
    QAction *editTag = doc->findChild<QAction *>(QStringLiteral("actEditTag"));
    const QStringList editLink = run(editTag, QStringLiteral("Edit tag (link)"));
    QCOMPARE(editLink.value(0), QStringLiteral("TURLEingabeDialog"));
    // The list of anchors opens from within the link dialog. inspect clicks each button once per
    // kind of dialog, so it appears here only because it could not be opened before the target
    // page existed.
    QVERIFY2(editLink.contains(QLatin1String("TSelectFromListDialog")), qPrintable(editLink.join(u',')));
    clickAt(doc, 3, 3);
    QCOMPARE(doc->TagMark().TagType, ttImg);
    QCOMPARE(run(editTag, QStringLiteral("Edit tag (image)")).value(0),
             QStringLiteral("TImageDialog"));
    // Clicked again so that the picture is marked anew after the previous dialog.
    clickAt(doc, 3, 3);
    QAction *map = doc->ActionByTag(4415);
    // Checked first, because triggering a disabled action would only give an empty list.
    QVERIFY(map->isEnabled());
    QCOMPARE(run(map, plain(map->text()), andNext(plain(map->text()), mapName)),
             (QStringList{QStringLiteral("TInputTextDialog"), QStringLiteral("TImageMapEditor")}));
    clickAt(doc, 7, 3);
    QCOMPARE(doc->TagMark().TagType, ttImg);
    QVERIFY(map->isEnabled());
    const QStringList inEditor = run(map, plain(map->text()), areas);
    QCOMPARE(inEditor.value(0), QStringLiteral("TImageMapEditor"));
    // One dialog for the link and one for the question before deleting. A further dialog opened
    // from either would raise the number.
    QCOMPARE(areaDialogs, 2);
    QCOMPARE(inEditor.value(1), QStringLiteral("TURLEingabeDialog"));

    // The insert menu's character entities and the conversion to plain text.
    reset();
    // The whole list is compared, so the command may open this one dialog and nothing else.
    QCOMPARE(run(doc->findChild<QAction *>(QStringLiteral("mnuSymbols")), QStringLiteral("Symbols")),
             QStringList{QStringLiteral("THtmlCharDialog")});
    QCOMPARE(run(doc->findChild<QAction *>(QStringLiteral("actRemoveTags")), QStringLiteral("Remove tags")),
             QStringList{QStringLiteral("TRemoveTagsDialog")});

    // What the commands tell: a decoded text, a map on a picture that is not there.
    QString message;
    // Keeps the text for the checks after run has returned, when the message box is already
    // closed.
    const TAnswer keepMessage = [&message](QWidget *modal) {
        message = TransferDialogDriver::MessageText(modal);
        rejectModal(modal);
    };
    ed->SetText(QStringLiteral("<p>'200:169:170'</p>\r\n<img src=\"gone.png\">\r\n"));
    ed->SetCaretXY({6, 1});
    QVERIFY(!run(doc->findChild<QAction *>(QStringLiteral("actDecodeText")), QStringLiteral("Decode text"),
                 keepMessage).isEmpty());
    QCOMPARE(message, GnuGetText::gettext("Decoded text:") + QLatin1String("\r\nab"));
    clickAt(doc, 2, 3);
    QCOMPARE(doc->TagMark().TagType, ttImg);
    // Emptied so that the text of the previous message cannot pass for this one.
    message.clear();
    // Two dialogs: the question for the map's name, answered with "Nav", and then the message
    // about the picture.
    QCOMPARE(run(map, plain(map->text()), andNext(plain(map->text()), mapName, keepMessage)).size(), 2);
    // The file name must appear, while the English words "not found" would mean that the message
    // was not translated.
    QVERIFY2(message.contains(QLatin1String("gone.png")) && !message.contains(QLatin1String("not found")),
             qPrintable(message));

    // An empty list of bad texts proves little if a dialog never opened, so the classes that must
    // have been inspected are checked before m_bad.
    for (const char *dialog : {"THtmlNumDialog", "TSelectColorDialog", "TInputTextDialog", "TInputNumber",
                               "TURLEingabeDialog", "TLinkDialog", "TSelectFromListDialog", "TMailAdrDialog",
                               "TStyleDialog", "TTextEingabe", "TDateDialog", "QFileDialog", "TFileSizeDialog",
                               "TImageDialog", "TImageMapEditor", "THtmlCharDialog", "TRemoveTagsDialog",
                               "TInputStringDialog", "TCharTableDialog", "TFileFilterDialog", "QColorDialog"})
        QVERIFY2(m_dialogs.contains(QLatin1String(dialog)), dialog);
    QVERIFY2(m_bad.isEmpty(), qPrintable(m_bad.join(QLatin1String("\n"))));
}

void TestInsertDialogsLanguage::commandsInTheKeyDialog_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// The key dialog's categories, and every command named by its hint.
void TestInsertDialogsLanguage::commandsInTheKeyDialog()
{
    QFETCH(QString, lang);
    THauptForm *form = start(lang, {m_program->WebFile(QStringLiteral("a.html"), "<p>x</p>\r\n")});
    QVERIFY(form);
    QStringList categories, names;
    // This dialog is not passed to inspect; its handler walks all categories itself and collects
    // their names and commands.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *combo = modal->findChild<QComboBox *>(QStringLiteral("cbKat"));
        auto *list = modal->findChild<QTreeWidget *>(QStringLiteral("KeyCmdList"));
        QVERIFY(combo && list && combo->count() > 5);
        // The key presses below go to the combo box, as if the user moved through the categories.
        combo->setFocus();
        for (int i = 0; i < combo->count(); ++i) {
            // The first category is already selected, so Down is pressed from the second one on.
            // The check after it makes sure that each press moved exactly one entry.
            if (i > 0)
                QTest::keyClick(combo, Qt::Key_Down);
            QCOMPARE(combo->currentIndex(), i);
            categories << combo->currentText();
            // The list shows the commands of the selected category only, so it is read again after
            // every step.
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                names << list->topLevelItem(row)->text(0);
        }
        rejectModal(modal);
    });
    // Returns only after the handler has rejected the dialog, so categories and names are complete
    // from here on.
    form->Action(QStringLiteral("ActionEditKeys"))->trigger();
    for (const char *category : {"Global", "Fonts", "Styles", "Other"})
        QVERIFY2(categories.contains(GnuGetText::gettext(category)), category);
    // Commands are listed without the mark of the shortcut letter, hence plain() on the expected
    // caption. Finding this one shows that the commands were listed at all.
    QVERIFY2(names.contains(plain(GnuGetText::gettext("Full &Date"))), qPrintable(names.join(u',')));
    QStringList bad = LanguageWalk::Untranslated(categories + names)
                      + LanguageWalk::UntranslatedCaptions(categories + names);
    bad.removeDuplicates();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1String(" | "))));
}

QTEST_MAIN(TestInsertDialogsLanguage)
#include "tst_InsertDialogsLanguage.moc"
