/*
 * Works the search, replace and anchor pages of the main window by clicks and keys, and checks the
 * result trees, the status text and the bytes on disk. After init has made a fresh folder and
 * program, start() shows the window with the search page in front, searchIn and setReplace fill in
 * the page, and clickStart runs the search and returns when it has ended. Modal windows open
 * inside that call, so their answers are queued with answerModals beforehand. Results are compared
 * through tree(), which flattens a result tree into lines.
 */
#include "editor/FileReplDlg.h"
#include "editor/ProjectCommands.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmSearch.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/PathUtils.h"
#include "platform/SaveFile.h"
#include "platform/SynUnicode.h"
#include "platform/Win1252.h"
#include "support/ScriptedPrompts.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"
#include "support/WriteFaults.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::readAll;
using TestSupport::writeAll;

namespace {

using TStep = std::function<void(QWidget *modal)>;

// Answers the next modal windows one after the other.
void answerModals(QList<TStep> steps)
{
    // Ends the chain: after the last step no further handler is set.
    if (steps.isEmpty())
        return;
    const TStep first = steps.takeFirst();
    // The next answer is armed before the current step clicks, because the click can lead straight
    // to the next modal window. The step and the rest of the list are captured by value, since
    // this call has long returned when the window appears.
    TransferDialogDriver::OnNextModal([first, steps](QWidget *modal) {
        answerModals(steps);
        first(modal);
    });
}

void clickButton(QWidget *modal, const QString &caption)
{
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
        // text() gives a copy, so dropping the "&" of the shortcut does not touch the button:
        // "&Yes" is found as "Yes".
        if (b->text().remove(QLatin1Char('&')) == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable("no button " + caption + " in " + modal->objectName()));
}

TStep pressButton(const QString &caption, QString *text = nullptr)
{
    return [caption, text](QWidget *modal) {
        // The message is read before the click, which closes the window. The string behind the
        // pointer belongs to the test and must live until the window has been answered.
        if (text)
            *text = TransferDialogDriver::MessageText(modal);
        clickButton(modal, caption);
    };
}

// Answers the replace dialog with a modal result, recording what it showed.
TStep replaceAnswer(int result, QStringList *shown)
{
    // The number picks the button. In the tests below 6 replaces the match, 7 passes over it, 12
    // replaces it and the remaining ones of the file, and 2 ends the whole run. What the dialog
    // showed is noted before the click, for example "p1.html: x Haus y [Haus>Hof]".
    return [result, shown](QWidget *modal) {
        auto *dlg = qobject_cast<TFileReplaceDialog *>(modal);
        QVERIFY2(dlg, modal->metaObject()->className());
        *shown << QFileInfo(dlg->findChild<QLabel *>("laFile")->toolTip()).fileName() + ": "
                      + dlg->findChild<QPlainTextEdit *>("meLine")->toPlainText() + " ["
                      + dlg->findChild<QLineEdit *>("edFrom")->text() + ">"
                      + dlg->findChild<QLineEdit *>("edTo")->text() + "]";
        QTest::mouseClick(dlg->Button(result), Qt::LeftButton);
    };
}

// Check boxes and radio buttons react to clicks on their indicator and label only.
void clickBox(QAbstractButton *box)
{
    // Six pixels from the left edge at half height hits the indicator; the centre of a wide box
    // can lie in the empty space behind its label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QByteArray enc(const QString &text, TSynEncoding e, bool bom)
{
    return SynUnicode::Encode(text, e, bom);
}

} // namespace

class tst_QueltofrmSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageTakesTheUpperPanel();
    void searchFolderTreeWithMasks();
    void searchOverFilesOfEveryKind_data();
    void searchOverFilesOfEveryKind();
    void fileNodesInNameOrder();
    void replaceChangesOnlyTheMatches();
    void readOnlyFileEndsTheReplace();
    void confirmationInTheDialog();
    void cancelKeepsTheFile();
    void missingFolderAndIllegalMask();
    void unwritableReplacementIsNamed();
    void replaceOverFilesOfEveryKind_data();
    void replaceOverFilesOfEveryKind();
    void fileChangedBeforeTheConfirmedReplace_data();
    void fileChangedBeforeTheConfirmedReplace();
    void escapeAndClosingStopTheSearch();
    void folderListChoosesThisDirectory();
    void historiesComeBackAfterRestart();
    void folderButtonChoosesInThePicker();
    void openFilesAndProjectScopes();
    void exportRunsTheSearchFirstAndAsksBeforeOverwriting();
    void enterStartsOnlyOnThePage();
    void openHitAtItsPlace();
    void anchorsOfTheProjectAndExport();
    void replaceThroughALinkedFolderReachesTheOpenWindow_data();
    void replaceThroughALinkedFolderReachesTheOpenWindow();
    void eachFileOnceWhateverNameLeadsToIt_data();
    void eachFileOnceWhateverNameLeadsToIt();
    void hardLinkedFileChangesUnderEveryName_data();
    void hardLinkedFileChangesUnderEveryName();
    void secondCommandDuringTheSearchIsRefused();
    void escapeEndsALongWalk();

private:
    THauptForm *start();
    QWidget *page() const { return m_form->SearchPages()->SearchPage(); }
    // Looks through the search, anchor and results pages in this order and gives the first widget
    // with that object name, or null. The tests use the result directly, so a name has to exist on
    // one of the three pages.
    template <typename T> T *child(const char *name) const
    {
        for (QWidget *w : {m_form->SearchPages()->SearchPage(), m_form->SearchPages()->AnchorPage(),
                           m_form->SearchPages()->ResultsPage()})
            if (T *c = w->findChild<T *>(QString::fromLatin1(name)))
                return c;
        return nullptr;
    }
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir->filePath(name);
        writeAll(path, bytes);
        return path;
    }
    // Search page set to "This directory".
    void searchIn(const QString &folder, const QString &what, const QString &types, bool subDirs);
    void setReplace(bool on, const QString &by = QString(), bool confirm = false);
    void clickStart() { QTest::mouseClick(child<QPushButton>("btnStartSearch"), Qt::LeftButton); }
    QStringList tree(const char *name) const;
    // The default name reads the status of the text search; the anchor page has a label of its
    // own, laAnchorStatus.
    QString status(const char *name = "laSearchStatus") const { return child<QLabel>(name)->text(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
    // Set by start() and not owned: it points into the running program and is replaced when a test
    // starts the program again.
    THauptForm *m_form = nullptr;
};

void tst_QueltofrmSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void tst_QueltofrmSearch::cleanup()
{
    // The program is destroyed before its folder, and m_form is cleared since its window is gone
    // by then.
    m_program.reset();
    m_dir.reset();
    m_form = nullptr;
}

THauptForm *tst_QueltofrmSearch::start()
{
    m_form = m_program->Start();
    if (m_form) {
        m_form->show();
        // Replaced by a function with a fixed result, so the position does not depend on where the
        // window manager puts the main window.
        m_form->SearchPages()->DialogPos = [] { return QPoint(100, 100); };
        m_form->LeftPages()->setCurrentWidget(page());
    }
    // Null if the program did not start; tests wrap the call in QVERIFY for that reason.
    return m_form;
}

void tst_QueltofrmSearch::searchIn(const QString &folder, const QString &what, const QString &types, bool subDirs)
{
    child<THistoryCombo>("hcSearch")->SetText(what);
    clickBox(child<QRadioButton>("rbSearchFolder"));
    // Folder, types and the subfolder box are set after the click on the scope, so nothing the
    // page fills in or enables on a change of scope can undo them.
    child<THistoryCombo>("hcSearchDir")->SetText(folder);
    child<THistoryCombo>("hcSearchTypes")->SetText(types);
    child<QCheckBox>("cbSearchSubDir")->setChecked(subDirs);
}

void tst_QueltofrmSearch::setReplace(bool on, const QString &by, bool confirm)
{
    auto *box = child<QCheckBox>("cbReplace");
    // A click toggles the box, so it is made only when the state differs. Clicking, unlike
    // setChecked, goes the way a user does.
    if (box->isChecked() != on)
        clickBox(box);
    child<THistoryCombo>("hcReplace")->SetText(by);
    child<QCheckBox>("cbConfirm")->setChecked(confirm);
}

QStringList tst_QueltofrmSearch::tree(const char *name) const
{
    // File nodes come out flush left and their hits indented by two spaces, so the size of the
    // list is files plus hits.
    QStringList out;
    auto *t = child<QTreeWidget>(name);
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem *f = t->topLevelItem(i);
        // Cuts off the temporary folder and the slash after it: with the folder "/tmp/x", 6 + 1
        // characters go and "/tmp/x/t/a.htm" becomes "t/a.htm". A node that does not start with
        // the folder, such as a path relative to a project, stays whole.
        out << f->text(0).mid(f->text(0).startsWith(m_dir->path()) ? m_dir->path().size() + 1 : 0);
        for (int c = 0; c < f->childCount(); ++c)
            out << "  " + f->child(c)->text(0);
    }
    return out;
}

void tst_QueltofrmSearch::pageTakesTheUpperPanel()
{
    QVERIFY(start());
    // The page on the left and the panel above go together: while the search page is in front, the
    // panel shows the results and the macro button is disabled. Switching to another left page has
    // to undo both.
    QCOMPARE(m_form->UpperPanel()->CurrentPage(), m_form->SearchPages()->ResultsPage());
    QVERIFY(m_form->UpperPanel()->PagesHeight() > 0);
    QVERIFY(!m_form->Macros()->MacroButton()->isEnabled());
    QCOMPARE(child<THistoryCombo>("hcSearchDir")->Text(), m_form->HtmPath());
    m_form->LeftPages()->setCurrentIndex(0);
    QVERIFY(m_form->UpperPanel()->CurrentPage() != m_form->SearchPages()->ResultsPage());
    QVERIFY(m_form->Macros()->MacroButton()->isEnabled());
}

void tst_QueltofrmSearch::searchFolderTreeWithMasks()
{
    file("t/a.htm", "<p>Haus und Haus</p>\r\n");
    // A name starting with "~" is left out of a folder search without being counted as skipped,
    // while c.txt fails the type list.
    file("t/~a.htm", "Haus\r\n");
    file("t/b.css", "/* Haus */\n");
    file("t/c.txt", "Haus\n");
    file("t/Z/deep.html", "x\n\n\n\n\n\n\n\n\nx\nHaus\n");
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end after "Haus". This is the one file reported as skipped.
    file("t/bin.html", QByteArray("Haus\0\1", 6));
    QVERIFY(start());
    searchIn(m_dir->filePath("t"), "haus", "htm*,css", true);
    clickStart();
    // A line with two hits is listed twice, the bars moving from one to the other. That makes two
    // hits in a.htm and one each in b.css and deep.html: 4 in 3 files.
    QCOMPARE(tree("tvSearchresults"), (QStringList{"t/a.htm", "  1: <p>|Haus| und Haus</p>",
                                                   "  1: <p>Haus und |Haus|</p>", "t/b.css", "  1: /* |Haus| */",
                                                   "t/Z/deep.html", "  11: |Haus|"}));
    QCOMPARE(status(), QString("4 matches found in\n3 file(s)!\n1 file(s) skipped: not text or not readable"));
    // without subfolders, case-sensitive
    clickBox(child<QCheckBox>("cbCase"));
    // A checked cbCase means that case is ignored, as the first search did; the click has just
    // turned that off, so "haus" no longer finds "Haus".
    searchIn(m_dir->filePath("t"), "haus", "htm*,css", false);
    clickStart();
    QCOMPARE(status(), QString("Found no matches\n1 file(s) skipped: not text or not readable"));
    QCOMPARE(tree("tvSearchresults"), QStringList());
}

namespace {

// 20 KiB of plain ASCII paragraphs: a file's first non-ASCII character comes after them.
QByteArray asciiFor20KiB()
{
    QByteArray text;
    while (text.size() < 20 * 1024)
        text += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\r\n";
    return text;
}

// Files of every encoding the search reads, with hits beside letters, signs and line ends.
QMap<QString, QByteArray> filesOfEveryKind()
{
    QByteArray late = asciiFor20KiB();
    late += "<p>\xC2\xA9 2024 Andr\xC3\xA9 Haus, \xC3\xA4haus \xF0\x9F\x98\x80Haus\xC2\xA0</p>\r\n";
    return {
        {"late.html", late},
        {"mixed.html", "<p>Andr\xC3\xA9 \xC2\xA9 Haus</p>\n<p>caf\xE9 \xA9 haus\xE9 HAUS\x81</p>\r"},
        {"bom.html", "\xEF\xBB\xBFHaus \xC2\xA9 Haus\r\n\tHAUS\r\n"},
        {"le.html", SynUnicode::Encode(QStringLiteral("ein Haus\r\nH\u00e4user \u00a9 haus\n"), seUTF16LE, true)},
        {"be.html", SynUnicode::Encode(QStringLiteral("\u017fHaus Hau\u017f"), seUTF16BE, true)},
        {"long-s.html", "Hau\xC5\xBF, haus\n"},
        {"plain.html", "<p>Haus</p>\n  haus\rHaushalt"},
    };
}

} // namespace

void tst_QueltofrmSearch::searchOverFilesOfEveryKind_data()
{
    // The expected tree is written as tree() returns it. In the status "<dir>" stands for the
    // temporary folder, which is known only when the test runs.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("word");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("status");
    QTest::newRow("ASCII, case") << "Haus" << false << false
        << QStringList{"e/be.html",
                       QStringLiteral("  1: \u017f|Haus| Hau\u017f"),
                       "e/bom.html",
                       QStringLiteral("  1: |Haus| \u00a9 Haus"),
                       QStringLiteral("  1: Haus \u00a9 |Haus|"),
                       "e/late.html",
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 |Haus|, \u00e4haus \U0001F600Haus\u00a0</p>"),
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 Haus, \u00e4haus \U0001F600|Haus|\u00a0</p>"),
                       "e/le.html",
                       "  1: ein |Haus|",
                       "e/mixed.html",
                       QStringLiteral("  1: <p>Andr\u00c3\u00a9 \u00c2\u00a9 |Haus|</p>"),
                       "e/plain.html",
                       "  1: <p>|Haus|</p>",
                       "  3: |Haus|halt"}
        << QStringLiteral("9 matches found in\n6 file(s)!");
    // Ignoring case doubles the count to 18 and brings in long-s.html. The tab before "HAUS" and
    // the blanks before "haus" are missing from the expected lines, as leading white space is not
    // shown.
    QTest::newRow("ASCII, ignore case") << "haus" << true << false
        << QStringList{"e/be.html",
                       QStringLiteral("  1: \u017f|Haus| Hau\u017f"),
                       QStringLiteral("  1: \u017fHaus |Hau\u017f|"),
                       "e/bom.html",
                       QStringLiteral("  1: |Haus| \u00a9 Haus"),
                       QStringLiteral("  1: Haus \u00a9 |Haus|"),
                       "  2: |HAUS|",
                       "e/late.html",
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 |Haus|, \u00e4haus \U0001F600Haus\u00a0</p>"),
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 Haus, \u00e4|haus| \U0001F600Haus\u00a0</p>"),
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 Haus, \u00e4haus \U0001F600|Haus|\u00a0</p>"),
                       "e/le.html",
                       "  1: ein |Haus|",
                       QStringLiteral("  2: H\u00e4user \u00a9 |haus|"),
                       "e/long-s.html",
                       QStringLiteral("  1: |Hau\u017f|, haus"),
                       QStringLiteral("  1: Hau\u017f, |haus|"),
                       "e/mixed.html",
                       QStringLiteral("  1: <p>Andr\u00c3\u00a9 \u00c2\u00a9 |Haus|</p>"),
                       QStringLiteral("  2: <p>caf\u00e9 \u00a9 |haus|\u00e9 HAUS\u0081</p>"),
                       QStringLiteral("  2: <p>caf\u00e9 \u00a9 haus\u00e9 |HAUS|\u0081</p>"),
                       "e/plain.html",
                       "  1: <p>|Haus|</p>",
                       "  2: |haus|",
                       "  3: |Haus|halt"}
        << QStringLiteral("18 matches found in\n7 file(s)!");
    // Four of the 18 hits drop out because a letter touches them: the long s before "Haus", "ä"
    // before "haus", "é" after "haus", and "Haushalt". An emoji, a no-break space or the control
    // character U+0081 beside a hit does not count as a letter.
    QTest::newRow("ASCII, whole word") << "HAUS" << true << true
        << QStringList{"e/be.html",
                       QStringLiteral("  1: \u017fHaus |Hau\u017f|"),
                       "e/bom.html",
                       QStringLiteral("  1: |Haus| \u00a9 Haus"),
                       QStringLiteral("  1: Haus \u00a9 |Haus|"),
                       "  2: |HAUS|",
                       "e/late.html",
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 |Haus|, \u00e4haus \U0001F600Haus\u00a0</p>"),
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 Haus, \u00e4haus \U0001F600|Haus|\u00a0</p>"),
                       "e/le.html",
                       "  1: ein |Haus|",
                       QStringLiteral("  2: H\u00e4user \u00a9 |haus|"),
                       "e/long-s.html",
                       QStringLiteral("  1: |Hau\u017f|, haus"),
                       QStringLiteral("  1: Hau\u017f, |haus|"),
                       "e/mixed.html",
                       QStringLiteral("  1: <p>Andr\u00c3\u00a9 \u00c2\u00a9 |Haus|</p>"),
                       QStringLiteral("  2: <p>caf\u00e9 \u00a9 haus\u00e9 |HAUS|\u0081</p>"),
                       "e/plain.html",
                       "  1: <p>|Haus|</p>",
                       "  2: |haus|"}
        << QStringLiteral("14 matches found in\n7 file(s)!");
    QTest::newRow("non-ASCII, case") << QStringLiteral("\u00a9") << false << false
        << QStringList{"e/bom.html",
                       QStringLiteral("  1: Haus |\u00a9| Haus"),
                       "e/late.html",
                       QStringLiteral("  317: <p>|\u00a9| 2024 Andr\u00e9 Haus, \u00e4haus \U0001F600Haus\u00a0</p>"),
                       "e/le.html",
                       QStringLiteral("  2: H\u00e4user |\u00a9| haus"),
                       "e/mixed.html",
                       QStringLiteral("  2: <p>caf\u00e9 |\u00a9| haus\u00e9 HAUS\u0081</p>")}
        << QStringLiteral("4 matches found in\n4 file(s)!\n"
                          "Matches inside UTF-8 characters passed over (the file is not valid UTF-8): <dir>/e/mixed.html");
    // Ignoring case has to work beyond ASCII as well: capital "Ä" in the search text finds
    // "ähaus", and the "ä" belongs to the word.
    QTest::newRow("non-ASCII, ignore case, whole word") << QStringLiteral("\u00c4HAUS") << true << true
        << QStringList{"e/late.html",
                       QStringLiteral("  317: <p>\u00a9 2024 Andr\u00e9 Haus, |\u00e4haus| \U0001F600Haus\u00a0</p>")}
        << QStringLiteral("1 matches found in\n1 file(s)!");
}

void tst_QueltofrmSearch::searchOverFilesOfEveryKind()
{
    QFETCH(QString, what);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, word);
    QFETCH(QStringList, expected);
    QFETCH(QString, status);
    const QMap<QString, QByteArray> files = filesOfEveryKind();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        file("e/" + it.key(), it.value());
    QVERIFY(start());
    searchIn(m_dir->filePath("e"), what, "html", false);
    child<QCheckBox>("cbCase")->setChecked(ignoreCase);
    child<QCheckBox>("cbWord")->setChecked(word);
    clickStart();
    QCOMPARE(tree("tvSearchresults"), expected);
    // The fetched variable hides the method of the same name, hence this->. The placeholder is
    // filled in on a copy.
    QCOMPARE(this->status(), QString(status).replace("<dir>", m_dir->path()));
}

void tst_QueltofrmSearch::fileNodesInNameOrder()
{
    // found subfolders first, names in byte order; shown in the order of their names
    for (const char *name : {"o/sub/c.html", "o/sub/C.html", "o/b.html", "o/B.html", "o/a.html", "o/A.html",
                             "o/A b.html", "o/Ab.html"})
        file(QString::fromLatin1(name), "Haus\n");
    // The files include pairs such as a.html and A.html, so the test needs a file system that
    // keeps names apart that differ only in case.
    QVERIFY(start());
    searchIn(m_dir->filePath("o"), "Haus", "html", true);
    clickStart();
    QStringList nodes;
    for (const QString &line : tree("tvSearchresults"))
        if (!line.startsWith(QLatin1Char(' ')))
            nodes << line;
    // Case counts only between names that are otherwise equal, and then the capital comes first:
    // A.html, a.html, and only then Ab.html. The blank sorts before the dot, which puts "A b.html"
    // at the top.
    QCOMPARE(nodes, (QStringList{"o/A b.html", "o/A.html", "o/a.html", "o/Ab.html", "o/B.html", "o/b.html",
                                 "o/sub/C.html", "o/sub/c.html"}));
}

void tst_QueltofrmSearch::replaceChangesOnlyTheMatches()
{
    struct TCase {
        const char *name;
        QString text;
        TSynEncoding e;
        bool bom;
    };
    // The files differ in encoding, byte order mark and line ends, some mixing several line ends
    // or lacking the last one. They are compared byte by byte later, so any normalising during the
    // replace would show.
    const QList<TCase> cases = {
        {"r/utf8bom.html", "Haus\r\nein Haus\n", seUTF8, true},
        {"r/utf8.html", "<b>Haus</b>\nH\u00e4user", seUTF8, false},
        {"r/le.html", "Haus\r\nHaus\r\n", seUTF16LE, true},
        {"r/be.html", "\u00e9 Haus\rHaus\n", seUTF16BE, true},
        {"r/ansi.html", "caf\u00e9 Haus\r\n\r\n", seAnsi, false},
    };
    for (const TCase &c : cases)
        file(c.name, enc(c.text, c.e, c.bom));
    const QByteArray tilde = enc("Haus\r\n", seUTF8, false);
    file("r/~copy.html", tilde);
    const QByteArray binary("Haus\0", 5);
    file("r/bin.html", binary);
    // Lies outside the searched folder and is reached only through the link. The replace must
    // change the target and leave the link a link, not put a regular file in its place.
    const QString target = file("outside/target.html", "a Haus b\n");
    QVERIFY(QFile::link(target, m_dir->filePath("r/link.html")));
    QVERIFY(start());
    // an open document of a changed file reads it again
    QVERIFY(m_form->OpenFile(m_dir->filePath("r/utf8.html")));
    m_form->LeftPages()->setCurrentWidget(page());
    searchIn(m_dir->filePath("r"), "Haus", "html", false);
    // Whole words only, although "Häuser" would not match anyway; the hits are the separate words
    // "Haus".
    child<QCheckBox>("cbWord")->setChecked(true);
    setReplace(true, "H\u00fctte", false);
    QString question;
    answerModals({pressButton("Yes", &question)});
    clickStart();
    QCOMPARE(question, QString("Are you sure to change the selected files?"));
    for (const TCase &c : cases) {
        // What a file must hold is its old text with the word exchanged, encoded as before and
        // with its mark, if it had one.
        const QByteArray expected = enc(QString(c.text).replace("Haus", "H\u00fctte"), c.e, c.bom);
        QCOMPARE(readAll(m_dir->filePath(c.name)), expected);
    }
    QCOMPARE(readAll(m_dir->filePath("r/~copy.html")), tilde);
    QCOMPARE(readAll(m_dir->filePath("r/bin.html")), binary);
    QVERIFY(QFileInfo(m_dir->filePath("r/link.html")).isSymLink());
    // plain ASCII is detected as Windows-1252
    QCOMPARE(readAll(target), QByteArray("a H\xfctte b\n"));
    // Two hits each in utf8bom, le and be, one each in utf8, ansi and the linked target: 9 in 6
    // files. The binary file is the skipped one, and the "~" file is not mentioned.
    QCOMPARE(status(), QString("9 matches found in\n6 file(s)!\n1 file(s) skipped: not text or not readable"));
    QVERIFY(tree("tvSearchresults").contains("  1: caf\u00e9 |H\u00fctte|"));
    QCOMPARE(m_form->ActiveDocument()->TextBuffer()->Text(), QString("<b>H\u00fctte</b>\nH\u00e4user"));
}

void tst_QueltofrmSearch::readOnlyFileEndsTheReplace()
{
    const QString a = file("ro/a.html", "Haus\n");
    const QString b = file("ro/b.html", "Haus\n");
    const QString c = file("ro/c.html", "Haus\n");
    // Files are handled in the order of their names, so the failure falls between a file already
    // written and one not yet reached. The refusal depends on the test not running as root, who
    // may write the file regardless.
    QVERIFY(QFile::setPermissions(b, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY(start());
    searchIn(m_dir->filePath("ro"), "Haus", "html", false);
    setReplace(true, "Hof", false);
    QString error;
    answerModals({pressButton("Yes"), pressButton("OK", &error)});
    clickStart();
    // The run stops at the file that cannot be written: a.html keeps its replacement, c.html is
    // left untouched, and the read-only permission of b.html is not lifted to get past it.
    QVERIFY2(error.contains(b) && error.contains("Permission denied"), qPrintable(error));
    QCOMPARE(readAll(a), QByteArray("Hof\n"));
    QCOMPARE(readAll(b), QByteArray("Haus\n"));
    QCOMPARE(readAll(c), QByteArray("Haus\n"));
    QVERIFY(!(QFileInfo(b).permissions() & QFileDevice::WriteOwner));
    QCOMPARE(status(), QString("Searching was cancelled!"));
}

void tst_QueltofrmSearch::confirmationInTheDialog()
{
    const QString p1 = file("c/p1.html", "x Haus y\nHaus, Haus\n");
    const QString p2 = file("c/p2.html", "Haus Haus\n");
    const QString p3 = file("c/p3.html", "Haus Haus\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("c"), "Haus", "html", false);
    setReplace(true, "Hof", true);
    // Seven answers for seven hits and one opening question: p1 gets replace, pass over, replace;
    // the 12 in p2 covers both of its hits with a single dialog; p3 is passed over twice. So six
    // dialogs are shown, and 2 + 2 replacements in 2 files are counted.
    QStringList shown;
    // "All in this file" holds for p2 only: p3 asks again from its first match
    answerModals({pressButton("Yes"), replaceAnswer(6, &shown), replaceAnswer(7, &shown), replaceAnswer(6, &shown),
                  replaceAnswer(12, &shown), replaceAnswer(7, &shown), replaceAnswer(7, &shown)});
    clickStart();
    QCOMPARE(shown, (QStringList{"p1.html: x Haus y [Haus>Hof]", "p1.html: Haus, Haus [Haus>Hof]",
                                 "p1.html: Haus, Haus [Haus>Hof]", "p2.html: Haus Haus [Haus>Hof]",
                                 "p3.html: Haus Haus [Haus>Hof]", "p3.html: Haus Haus [Haus>Hof]"}));
    QCOMPARE(readAll(p3), QByteArray("Haus Haus\n"));
    QCOMPARE(readAll(p1), QByteArray("x Hof y\nHaus, Hof\n"));
    QCOMPARE(readAll(p2), QByteArray("Hof Hof\n"));
    QCOMPARE(status(), QString("4 matches found in\n2 file(s)!"));
    // Only replaced hits are listed, each with its line as it stood at that moment: in p2 the
    // second "Haus" is still there for the first entry and gone for the second.
    QCOMPARE(tree("tvSearchresults"), (QStringList{"c/p1.html", "  1: x |Hof| y", "  2: Haus, |Hof|", "c/p2.html",
                                                   "  1: |Hof| Haus", "  1: Hof |Hof|"}));
}

void tst_QueltofrmSearch::cancelKeepsTheFile()
{
    const QString p1 = file("c/p1.html", "Haus Haus\n");
    const QString p2 = file("c/p2.html", "Haus\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("c"), "Haus", "html", false);
    setReplace(true, "Hof", true);
    QStringList shown;
    // The first match is accepted and the run cancelled at the second. Nothing may reach the disk
    // then, so a file can be written only after all its matches have been decided.
    answerModals({pressButton("Yes"), replaceAnswer(6, &shown), replaceAnswer(2, &shown)});
    clickStart();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(readAll(p1), QByteArray("Haus Haus\n"));
    QCOMPARE(readAll(p2), QByteArray("Haus\n"));
    QCOMPARE(status(), QString("Searching was cancelled!"));
    // The accepted match is not listed either, as it was not carried out.
    QCOMPARE(tree("tvSearchresults"), QStringList());
}

void tst_QueltofrmSearch::missingFolderAndIllegalMask()
{
    file("m/a.html", "Haus\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("gone"), "Haus", "html", false);
    QString error;
    answerModals({pressButton("OK", &error)});
    clickStart();
    // Either kind of line break in the message is accepted; the wording and the folder are what
    // count.
    QVERIFY2(error.contains("Directory:\n" + m_dir->filePath("gone") + "\nnot found!")
                 || error.contains("Directory:\r\n" + m_dir->filePath("gone") + "\r\nnot found!"),
             qPrintable(error));
    QCOMPARE(tree("tvSearchresults"), QStringList());
    QCOMPARE(status(), QString("Found no matches"));

    // an illegal mask searches nothing (the filter would pass everything)
    searchIn(m_dir->filePath("m"), "Haus", "[htm", false);
    answerModals({pressButton("OK", &error)});
    clickStart();
    QCOMPARE(error, QString("Illegal mask!"));
    // The folder m does contain a hit, so an empty tree proves that the search did not run at all.
    QCOMPARE(tree("tvSearchresults"), QStringList());
}

void tst_QueltofrmSearch::unwritableReplacementIsNamed()
{
    const QString ansi = file("u/ansi.html", "caf\xe9 Haus\r\n");
    const QString utf8 = file("u/utf8.html", "caf\xc3\xa9 Haus\r\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("u"), "Haus", "html", false);
    // The Greek capital omega exists in UTF-8 but not in Windows-1252. The lone \xE9 makes
    // ansi.html a Windows-1252 file, so it has to be refused whole and not written with a
    // substitute character.
    setReplace(true, "\u03a9", false);
    answerModals({pressButton("Yes")});
    clickStart();
    QCOMPARE(readAll(ansi), QByteArray("caf\xe9 Haus\r\n"));
    QCOMPARE(readAll(utf8), QByteArray("caf\xc3\xa9 \xce\xa9\r\n"));
    // the refused file is named, not counted and not listed as replaced
    QCOMPARE(status(), "1 matches found in\n1 file(s)!\n"
                       "Not changed (the replacement cannot be written in the file's encoding): " + ansi);
    QCOMPARE(tree("tvSearchresults"), (QStringList{"u/utf8.html", QStringLiteral("  1: caf\u00e9 |\u03a9|")}));
}

namespace {

// The files of a site as they come: valid UTF-8 whose first non-ASCII character lies at
// 20 KiB, UTF-8 spoilt by later bytes (read as Windows-1252), plain ASCII declaring UTF-8.
QMap<QString, QByteArray> siteOfEveryKind()
{
    QByteArray late = asciiFor20KiB();
    late += "<p>\xC2\xA9 2024 Andr\xC3\xA9 Haus</p>\r\n";
    // A byte order mark does not save bom.html: the \xFF further on is invalid, so the file is
    // treated as Windows-1252. The bytes 81, 8D, 8F, 90 and 9D in mixed.html have no character
    // assigned in that code page and must still come through a replace unchanged.
    return {
        {"late.html", late},
        {"mixed.html", "<p>Andr\xC3\xA9 \xC2\xA9 Haus</p>\n<p>caf\xE9 \xA9 \x81\x8D\x8F\x90\x9D</p>\r"},
        {"bom.html", "\xEF\xBB\xBF<p>\xC2\xA9 Haus \xFF</p>\r\n"},
        {"declared.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n<p>Haus</p>\n"},
        {"plain.html", "<p>Haus</p>\n"},
    };
}

} // namespace

void tst_QueltofrmSearch::replaceOverFilesOfEveryKind_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("by");
    QTest::addColumn<QMap<QString, QByteArray>>("after"); // the files that change
    QTest::addColumn<QString>("status");
    const QMap<QString, QByteArray> site = siteOfEveryKind();
    // Builds the expected content from the original bytes, exchanging each occurrence of a byte
    // sequence without any decoding.
    auto changed = [&](const char *name, const QByteArray &from, const QByteArray &to) {
        return QByteArray(site.value(QString::fromLatin1(name))).replace(from, to);
    };
    QTest::newRow("copyright sign by (c): never inside another character")
        << QStringLiteral("\u00A9") << QStringLiteral("(c)")
        << QMap<QString, QByteArray>{{"late.html", changed("late.html", "\xC2\xA9", "(c)")},
                                     {"mixed.html", changed("mixed.html", "\xE9 \xA9", "\xE9 (c)")}}
        << QStringLiteral("2 matches found in\n2 file(s)!\n"
                          "Matches inside UTF-8 characters passed over (the file is not valid UTF-8): "
                          "<k>/bom.html, <k>/mixed.html");
    // "ä" becomes two bytes in late.html, which is valid UTF-8, and in declared.html, which is
    // plain ASCII but names that charset. In the other three it becomes the single byte \xE4, also
    // in plain.html, where nothing points to UTF-8.
    QTest::newRow("ASCII by B\u00E4r: in the encoding of each file")
        << QStringLiteral("Haus") << QStringLiteral("B\u00E4r")
        << QMap<QString, QByteArray>{{"late.html", changed("late.html", "Haus", "B\xC3\xA4r")},
                                     {"mixed.html", changed("mixed.html", "Haus", "B\xE4r")},
                                     {"bom.html", changed("bom.html", "Haus", "B\xE4r")},
                                     {"declared.html", changed("declared.html", "Haus", "B\xC3\xA4r")},
                                     {"plain.html", changed("plain.html", "Haus", "B\xE4r")}}
        << QStringLiteral("5 matches found in\n5 file(s)!");
}

void tst_QueltofrmSearch::replaceOverFilesOfEveryKind()
{
    QFETCH(QString, what);
    QFETCH(QString, by);
    using TFiles = QMap<QString, QByteArray>;
    // QFETCH is a macro and would take the comma in the map type for a separator between
    // arguments, hence the alias.
    QFETCH(TFiles, after);
    QFETCH(QString, status);
    const TFiles site = siteOfEveryKind();
    for (auto it = site.cbegin(); it != site.cend(); ++it)
        file("k/" + it.key(), it.value());
    QVERIFY(start());
    searchIn(m_dir->filePath("k"), what, "html", false);
    setReplace(true, by, false);
    answerModals({pressButton("Yes")});
    clickStart();
    // A file without an entry in the expected map must still have its original bytes.
    for (auto it = site.cbegin(); it != site.cend(); ++it)
        QCOMPARE(readAll(m_dir->filePath("k/" + it.key())), after.value(it.key(), it.value()));
    QCOMPARE(this->status(), QString(status).replace("<k>", m_dir->filePath("k")));
}

void tst_QueltofrmSearch::fileChangedBeforeTheConfirmedReplace_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written with another size") << "size";
    QTest::newRow("written with the same size at another time") << "time";
    QTest::newRow("removed") << "remove";
}

void tst_QueltofrmSearch::fileChangedBeforeTheConfirmedReplace()
{
    QFETCH(QString, change);
    // The comma, the blanks and the percent sign have to appear unaltered in the status, where the
    // refused file is named.
    const QString a = file("d/a, b 100%.html", "Haus Haus\n");
    const QString z = file("d/z.html", "Haus\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("d"), "Haus", "html", false);
    setReplace(true, "Hof", true);
    QStringList shown;
    // "Maus Maus" is exactly as long as "Haus Haus", so in the "time" row the size gives nothing
    // away.
    const QByteArray theirs = change == "size" ? "their own text\n" : "Maus Maus\n";
    // another program writes or removes the file while its first match is asked about
    const TStep changeThenAll = [&](QWidget *modal) {
        if (change == "remove") {
            QVERIFY(QFile::remove(a));
        } else {
            struct stat was {};
            QVERIFY(::stat(QFile::encodeName(a).constData(), &was) == 0);
            QVERIFY(writeAll(a, theirs));
            // One sign of change at a time: for "size" the old modification time is put back, so
            // only the length differs; for "time" the length is the same and the time is moved 5
            // seconds on.
            const timespec t{was.st_mtim.tv_sec + (change == "time" ? 5 : 0), was.st_mtim.tv_nsec};
            const timespec times[2] = {t, t};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0) == 0);
        }
        // The answer is to replace everything in the file, yet the text the other program wrote
        // must win.
        replaceAnswer(12, &shown)(modal);
    };
    // Three windows: the opening question, one dialog for the first file and one for z.html.
    // Refusing the first file must not end the run.
    answerModals({pressButton("Yes"), changeThenAll, replaceAnswer(6, &shown)});
    clickStart();
    QCOMPARE(shown.size(), 2);
    if (change == "remove")
        QVERIFY(!QFileInfo::exists(a));
    else
        QCOMPARE(readAll(a), theirs);
    QCOMPARE(readAll(z), QByteArray("Hof\n"));
    QCOMPARE(status(), "1 matches found in\n1 file(s)!\nNot changed (changed or removed since it was searched): " + a);
    QCOMPARE(tree("tvSearchresults"), (QStringList{"d/z.html", "  1: |Hof|"}));
}

void tst_QueltofrmSearch::escapeAndClosingStopTheSearch()
{
    for (int i = 0; i < 5; ++i)
        file(QString("s/f%1.html").arg(i), "Haus\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("s"), "Haus", "html", false);
    // Escape arrives while the first file is done
    QCoreApplication::postEvent(child<QTreeWidget>("tvSearchresults"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    clickStart();
    QCOMPARE(status(), QString("Searching was cancelled!"));
    // One file and its one hit: of the five files only the first was finished, and its result
    // stays in the tree.
    QCOMPARE(tree("tvSearchresults").size(), 2);
    // closing the window stops the search, then the window closes
    QMetaObject::invokeMethod(m_form, &QWidget::close, Qt::QueuedConnection);
    // The queued close is delivered during this second search. clickStart must still return
    // normally with the search cancelled, and the window may go only afterwards, which is why its
    // hiding is waited for.
    clickStart();
    QCOMPARE(status(), QString("Searching was cancelled!"));
    QTRY_VERIFY(!m_form->isVisible());
}

void tst_QueltofrmSearch::folderListChoosesThisDirectory()
{
    QVERIFY(start());
    auto *dirs = child<THistoryCombo>("hcSearchDir");
    // A QComboBox without entries does not open its list, so one is added first.
    dirs->AddItem(m_dir->path());
    clickBox(child<QRadioButton>("rbSearchProject"));
    QVERIFY(!child<QRadioButton>("rbSearchFolder")->isChecked());
    dirs->showPopup();
    dirs->hidePopup();
    // Opening the list is enough to choose the folder scope, even if nothing is picked. The check
    // waits, as the change need not have happened when hidePopup returns.
    QTRY_VERIFY(child<QRadioButton>("rbSearchFolder")->isChecked());
    QVERIFY(child<QCheckBox>("cbSearchSubDir")->isEnabled());
}

void tst_QueltofrmSearch::historiesComeBackAfterRestart()
{
    file("h/a.html", "Haus\n");
    QVERIFY(start());
    // Seventeen different texts are searched, two more than the list keeps: Haus16 down to Haus2
    // remain, the newest at index 0.
    for (int i = 0; i < 17; ++i) {
        searchIn(m_dir->filePath("h"), QString("Haus%1").arg(i), "htm*,css", false);
        clickStart();
    }
    // Set after the last search, so the state of the replace box has to be saved when the program
    // ends and not only when a search starts.
    setReplace(true, "Hof");
    m_program->Stop();
    QVERIFY(start());
    // Fetched again after the restart, because the widgets of the first window are gone.
    auto *search = child<THistoryCombo>("hcSearch");
    QCOMPARE(search->count(), 15);
    QCOMPARE(search->itemText(0), QString("Haus16"));
    QCOMPARE(search->Text(), QString("Haus16"));
    QCOMPARE(child<THistoryCombo>("hcSearchTypes")->itemText(0), QString("htm*,css"));
    QCOMPARE(child<THistoryCombo>("hcSearchDir")->itemText(0), m_dir->filePath("h"));
    QVERIFY(child<QCheckBox>("cbReplace")->isChecked());
}

void tst_QueltofrmSearch::folderButtonChoosesInThePicker()
{
    const QString folder = m_dir->filePath("picked");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(start());
    clickBox(child<QRadioButton>("rbSearchProject"));
    QString title;
    // The handler must be in place before the click on the button, which opens the folder picker
    // as a modal window.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        title = modal->windowTitle();
        TransferDialogDriver::ChooseFolder(modal, folder);
    });
    QTest::mouseClick(child<QToolButton>("btnSearchDir"), Qt::LeftButton);
    QCOMPARE(title, QString("Directory for search and replace"));
    // cleanPath takes off a closing slash, so the comparison holds with or without one in the
    // field.
    QCOMPARE(QDir::cleanPath(child<THistoryCombo>("hcSearchDir")->Text()), folder);
    QVERIFY(child<QRadioButton>("rbSearchFolder")->isChecked());
    QCOMPARE(child<THistoryCombo>("hcSearchTypes")->Text(), QString("htm*"));
}

void tst_QueltofrmSearch::openFilesAndProjectScopes()
{
    const QString a = file("open/a.html", "Haus\n");
    const QString tilde = file("open/~b.html", "Haus\n");
    const QString css = file("open/s.css", "Haus\n");
    QVERIFY(start());
    for (const QString &f : {a, tilde, css})
        QVERIFY(m_form->OpenFile(f));
    m_form->NewDocument(ftHtml, false); // unsaved: nothing on disk to search
    QVERIFY(m_form->OpenFile(a));
    // The page is left and entered again, so that it comes to the front with a.html as the active
    // document before the scope is chosen.
    m_form->LeftPages()->setCurrentIndex(0);
    m_form->LeftPages()->setCurrentWidget(page());
    clickBox(child<QRadioButton>("rbSearchOpen"));
    QCOMPARE(child<THistoryCombo>("hcSearchTypes")->Text(), QString("html"));
    child<THistoryCombo>("hcSearch")->SetText("Haus");
    clickStart();
    // "~" files count in this scope; the style sheet does not pass "html"
    QCOMPARE(tree("tvSearchresults"), (QStringList{"open/a.html", "  1: |Haus|", "open/~b.html", "  1: |Haus|"}));

    // HtmPath ends with a delimiter, so names are simply appended. The "~" file next to in.htm
    // must be passed over in this scope, unlike among the open files above.
    writeAll(m_form->HtmPath() + "p/in.htm", "Haus\n");
    writeAll(m_form->HtmPath() + "p/~no.htm", "Haus\n");
    clickBox(child<QRadioButton>("rbSearchProject"));
    // The project scope has no choice about subfolders, and the hit in "p/" shows that it goes
    // into them by itself.
    QVERIFY(!child<QCheckBox>("cbSearchSubDir")->isEnabled());
    child<THistoryCombo>("hcSearchTypes")->SetText("htm*");
    clickStart();
    QCOMPARE(tree("tvSearchresults"), (QStringList{m_form->HtmPath().mid(m_dir->path().size() + 1) + "p/in.htm",
                                                   "  1: |Haus|"}));
}

void tst_QueltofrmSearch::exportRunsTheSearchFirstAndAsksBeforeOverwriting()
{
    const QString a = file("x/page.html", "<a name=\"n\">N</a>\n");
    const QString out = m_dir->filePath("x/page.txt");
    writeAll(out, "old");
    QVERIFY(start());
    QVERIFY(m_form->OpenFile(a));
    m_form->LeftPages()->setCurrentWidget(m_form->SearchPages()->AnchorPage());
    TScriptedPrompts prompts;
    // Two helpers answer in turn: the scripted prompt supplies the file name, then the queued
    // modal answers the question about overwriting.
    prompts.ExpectSaveFileName(out);
    QString question;
    answerModals({pressButton("No", &question)});
    QTest::mouseClick(child<QToolButton>("btnExportAnchors"), Qt::LeftButton);
    QCOMPARE(prompts.Last().Proposed, QString("page.txt"));
    QVERIFY2(question.contains("already exists"), qPrintable(question));
    QCOMPARE(readAll(out), QByteArray("old"));
    // No anchor search was started by hand, so the filled tree comes from the export, and it stays
    // even though writing was declined.
    QCOMPARE(tree("tvAnchors"), (QStringList{"x/page.html", "  |n| (1): N"}));
    QVERIFY(child<QTreeWidget>("tvAnchors")->topLevelItem(0)->isExpanded());
    prompts.ExpectSaveFileName(out);
    answerModals({pressButton("Yes")});
    QTest::mouseClick(child<QToolButton>("btnExportAnchors"), Qt::LeftButton);
    // The export gives the lines CRLF ends and names the file by its full path, as this page lies
    // outside the project.
    QVERIFY(readAll(out).contains("  File: " + QFile::encodeName(a) + "\r\n    -> n (1): N\r\n"));
}

void tst_QueltofrmSearch::enterStartsOnlyOnThePage()
{
    const QString doc = file("e/doc.html", "Haus\r\n");
    QVERIFY(start());
    QVERIFY(m_form->OpenFile(doc));
    m_form->LeftPages()->setCurrentWidget(page());
    searchIn(m_dir->filePath("e"), "Haus", "html", false);
    auto *edit = child<THistoryCombo>("hcSearch")->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(status(), QString("1 matches found in\n1 file(s)!"));
    QCOMPARE(child<THistoryCombo>("hcSearch")->Text(), QString("Haus"));
    // Emptied so that a search started by mistake from the editor would be seen in the tree.
    child<QTreeWidget>("tvSearchresults")->clear();
    TSynEdit *ed = m_form->ActiveDocument()->TextBuffer();
    // Column 5 is behind "Haus". Return there must split the line, which takes the document from
    // two lines, the second empty, to three.
    ed->SetCaretXY({5, 1});
    QTest::keyClick(ed->EditorWidget(), Qt::Key_Return);
    QCOMPARE(ed->LineCount(), 3);
    QCOMPARE(tree("tvSearchresults"), QStringList());
}

void tst_QueltofrmSearch::openHitAtItsPlace()
{
    const QString f = file("o/page.html", "<p>\r\n  zwei Haus\r\n</p>\r\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("o"), "Haus", "html", false);
    clickStart();
    auto *t = child<QTreeWidget>("tvSearchresults");
    QCOMPARE(t->topLevelItemCount(), 1);
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    QTest::mouseClick(child<QToolButton>("btnOpenHit"), Qt::LeftButton);
    TMDIForm *doc = m_form->ActiveDocument();
    QVERIFY(doc);
    QCOMPARE(doc->TextName(), f);
    // Positions are column, then line, both from 1: two blanks, "zwei" and another blank take
    // columns 1 to 7, so "Haus" starts at 8 and the selection ends at 12, just behind it.
    QCOMPARE(doc->TextBuffer()->BlockBegin(), (TBufferCoord{8, 2}));
    QCOMPARE(doc->TextBuffer()->BlockEnd(), (TBufferCoord{12, 2}));
    QCOMPARE(doc->TextBuffer()->SelText(), QString("Haus"));

    // a double-click on the file node opens it at its start
    doc->TextBuffer()->SetCaretXY({3, 3});
    QTreeWidgetItem *node = t->topLevelItem(0);
    const QRect r = t->visualItemRect(node);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    // A single click goes before the double-click, as a real mouse would deliver it.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(m_form->ActiveDocument()->TextBuffer()->CaretXY(), (TBufferCoord{1, 1}));
}

void tst_QueltofrmSearch::anchorsOfTheProjectAndExport()
{
    QVERIFY(start());
    const QString root = m_form->HtmPath();
    QVERIFY(!root.isEmpty());
    writeAll(root + "a.html", "<html>\r\n<body>\r\n<a name=\"zeta\">Zeta</a>\r\n<A\r\n NAME=\"top\"><b>Start</b> hier</A>\r\n");
    writeAll(root + "sub/b.html", "<a name=\"\u00e4\">\u00c4rger</a>\n");
    writeAll(root + "~c.html", "<a name=\"no\">x</a>\n");
    m_form->LeftPages()->setCurrentWidget(m_form->SearchPages()->AnchorPage());
    clickBox(child<QRadioButton>("rbAnchorProject"));
    clickBox(child<QRadioButton>("rbSortAlpha"));
    QTest::mouseClick(child<QPushButton>("btnSearchAnchors"), Qt::LeftButton);
    const TProjectInfo *project = m_form->Projects()->ActProject();
    const QString base = project ? project->ProjPath : QString();
    // Gives a file as the tree should show it: relative to the project if its folder holds the
    // file, otherwise with the full path. Without a project the base is empty.
    auto shown = [&](const QString &name) { return ProjectRootHolds(base, root + name) ? RelativePath(base, root + name) : root + name; };
    // Sorted alphabetically, "top" comes before "zeta" although it stands later in the page.
    QCOMPARE(tree("tvAnchors"), (QStringList{shown("sub/b.html"), "  |\u00e4| (1): \u00c4rger", shown("a.html"),
                                             "  |top| (5): Start hier", "  |zeta| (3): Zeta"}));
    QCOMPARE(status("laAnchorStatus"), QString("3 anchor(s) found in 2 file(s)!"));

    // double-click on an anchor opens its file with the name selected
    auto *t = child<QTreeWidget>("tvAnchors");
    // visualItemRect is empty for an item under a collapsed parent, so the tree is expanded and
    // scrolled before the place for the mouse is worked out.
    t->expandAll();
    QTreeWidgetItem *top = t->topLevelItem(1)->child(0);
    t->scrollToItem(top);
    t->setCurrentItem(top);
    const QRect r = t->visualItemRect(top);
    QVERIFY(t->viewport()->rect().contains(r.center()));
    // Counts the double-clicks the tree reports, so a mouse event that misses the item fails here
    // and not later as a wrong document.
    QSignalSpy dbl(t, &QTreeWidget::itemDoubleClicked);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(dbl.count(), 1);
    QVERIFY(m_form->ActiveDocument());
    QCOMPARE(m_form->ActiveDocument()->TextName(), root + "a.html");
    QCOMPARE(m_form->ActiveDocument()->TextBuffer()->SelText(), QString("top"));

    const QString out = m_dir->filePath("anchors.txt");
    TScriptedPrompts prompts;
    prompts.ExpectSaveFileName(out);
    QTest::mouseClick(child<QToolButton>("btnExportAnchors"), Qt::LeftButton);
    QCOMPARE(prompts.Last().Title, QString("Save anchor list to"));
    const QString projectName = project ? project->ProjName : QString();
    // The underline is as long as the line above it: 9 characters for "Project: " plus the name.
    // The last, empty entry comes from the line break at the end of the file.
    const QStringList expected = {"Project: " + projectName,
                                  QString(9 + projectName.size(), '='),
                                  "Directory: " + base,
                                  "",
                                  "Local anchors:",
                                  "--------------",
                                  "  File: " + shown("sub/b.html"),
                                  "    -> \u00e4 (1): \u00c4rger",
                                  "",
                                  "  File: " + shown("a.html"),
                                  "    -> top (5): Start hier",
                                  "    -> zeta (3): Zeta",
                                  ""};
    // Decoding as Windows-1252 pins the encoding of the export: in UTF-8 "ä" would come out as two
    // characters.
    QCOMPARE(Win1252::decode(readAll(out)).split("\r\n"), expected);
}

void tst_QueltofrmSearch::replaceThroughALinkedFolderReachesTheOpenWindow_data()
{
    QTest::addColumn<bool>("behind"); // the window of the replaced file is not the active one
    QTest::newRow("the active window") << false;
    QTest::newRow("a window behind another") << true;
}

void tst_QueltofrmSearch::replaceThroughALinkedFolderReachesTheOpenWindow()
{
    QFETCH(bool, behind);
    const QString site = file("site/a.html", "<p>Haus</p>\r\n");
    const QString other = file("elsewhere/b.html", "<p>b</p>\r\n");
    // The window knows the file under "site", while the search finds it under "link". The program
    // has to see that both are the same file, or the window would keep the old text.
    QVERIFY(QFile::link(m_dir->filePath("site"), m_dir->filePath("link")));
    QVERIFY(start());
    QVERIFY(m_form->OpenFile(site));
    TMDIForm *doc = m_form->ActiveDocument();
    if (behind)
        QVERIFY(m_form->OpenFile(other));
    m_form->LeftPages()->setCurrentWidget(page());
    searchIn(m_dir->filePath("link"), "Haus", "html", false);
    setReplace(true, "Hof", false);
    answerModals({pressButton("Yes")});
    clickStart();
    QCOMPARE(status(), QString("1 matches found in\n1 file(s)!"));
    QCOMPARE(readAll(site), QByteArray("<p>Hof</p>\r\n"));
    QCOMPARE(doc->TextBuffer()->Text(), QString("<p>Hof</p>\r\n"));

    TEditorDialogAnswer answers; // any question would be recorded (and declined)
    if (behind) {
        TFileTabBar *tabs = m_form->FileTabs();
        // Activating the window is a moment at which the program could notice a changed file and
        // ask. A question raised here ends up in the recorded answers.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(doc->WinIndex()).center());
        QCOMPARE(m_form->ActiveDocument(), doc);
    }
    // Typing, then F2.
    doc->TextBuffer()->SetCaretXY(TBufferCoord{1, 2});
    QTest::keyClicks(doc->TextBuffer()->EditorWidget(), "ok");
    QVERIFY(doc->TextBuffer()->Modified());
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
    // An empty list means that neither the activation nor the save took the program's own replace
    // for a change made by somebody else.
    QCOMPARE(answers.Texts(), QStringList());
    QCOMPARE(readAll(site), QByteArray("<p>Hof</p>\r\nok"));
}

void tst_QueltofrmSearch::eachFileOnceWhateverNameLeadsToIt_data()
{
    QTest::addColumn<QString>("scope");    // "folder" or "open"
    // A doubled replace cannot go unnoticed: the new text contains the old one, so a second pass
    // would turn "GNU/Linux" into "GNU/Linux/Linux".
    QTest::addColumn<bool>("replace");     // "GNU" by "GNU/Linux"
    QTest::addColumn<QStringList>("open"); // windows opened before the search
    QTest::newRow("search: links beside their targets and into a subfolder, a linked folder")
        << "folder" << false << QStringList();
    QTest::newRow("replace: each file written once") << "folder" << true << QStringList();
    QTest::newRow("replace: the file open through its link") << "folder" << true << QStringList{"g/alink.txt"};
    QTest::newRow("open files: one file in two windows under two names")
        << "open" << true << QStringList{"g/a.txt", "g/alink.txt", "g/sub/b.txt", "g/linked/b.txt"};
}

void tst_QueltofrmSearch::eachFileOnceWhateverNameLeadsToIt()
{
    QFETCH(QString, scope);
    QFETCH(bool, replace);
    QFETCH(QStringList, open);
    const QString a = file("g/a.txt", "GNU tools\n");
    const QString b = file("g/sub/b.txt", "GNU and GNU\n");
    // The targets are relative and are resolved from the folder of the link. Together the links
    // offer a.txt under three names, and b.txt beside itself and once more through the linked
    // folder.
    QVERIFY(QFile::link("a.txt", m_dir->filePath("g/alink.txt")));
    QVERIFY(QFile::link("b.txt", m_dir->filePath("g/sub/b, 100% | link.txt")));
    QVERIFY(QFile::link("sub", m_dir->filePath("g/linked")));
    QVERIFY(QFile::link("../a.txt", m_dir->filePath("g/sub/up.txt")));
    QVERIFY(start());
    QList<TMDIForm *> docs;
    for (const QString &name : open) {
        QVERIFY(m_form->OpenFile(m_dir->filePath(name)));
        docs << m_form->ActiveDocument();
    }
    // Opening documents may have changed the left page, so the search page is activated afresh
    // with these windows open.
    m_form->LeftPages()->setCurrentIndex(0);
    m_form->LeftPages()->setCurrentWidget(page());
    if (scope == "open") {
        clickBox(child<QRadioButton>("rbSearchOpen"));
        child<THistoryCombo>("hcSearch")->SetText("GNU");
    } else {
        searchIn(m_dir->filePath("g"), "GNU", "txt", true);
    }
    setReplace(replace, "GNU/Linux", false);
    if (replace)
        answerModals({pressButton("Yes")});
    clickStart();
    const QString found = replace ? "GNU/Linux" : "GNU";
    // One hit in a.txt and two in b.txt, however many names lead to them.
    QCOMPARE(status(), QString("3 matches found in\n2 file(s)!"));
    // each file under its own name, not a link's; a hit shows its line as it was then
    QCOMPARE(tree("tvSearchresults"), (QStringList{"g/a.txt", "  1: |" + found + "| tools", "g/sub/b.txt",
                                                   "  1: |" + found + "| and GNU",
                                                   "  1: " + found + " and |" + found + "|"}));
    QCOMPARE(readAll(a), replace ? QByteArray("GNU/Linux tools\n") : QByteArray("GNU tools\n"));
    QCOMPARE(readAll(b), replace ? QByteArray("GNU/Linux and GNU/Linux\n") : QByteArray("GNU and GNU\n"));
    // Writing through a link must not have replaced it by a regular file or folder.
    for (const char *name : {"g/alink.txt", "g/linked", "g/sub/up.txt"})
        QVERIFY(QFileInfo(m_dir->filePath(name)).isSymLink());
    // every window shows its file as it is now
    for (TMDIForm *doc : std::as_const(docs))
        QCOMPARE(doc->TextBuffer()->Text(), QString::fromUtf8(readAll(doc->TextName())));
}

void tst_QueltofrmSearch::hardLinkedFileChangesUnderEveryName_data()
{
    QTest::addColumn<QString>("opened"); // the name the window shows
    QTest::newRow("opened under one of its names") << "h/a.html";
    QTest::newRow("opened through a symbolic link") << "h/link.html";
}

// One file under three names (two in the searched folder, one outside): F2 and replace in
// files write the file itself, so every name shows the change and it counts once; a save that
// the disk cannot take leaves the old text under every name.
void tst_QueltofrmSearch::hardLinkedFileChangesUnderEveryName()
{
    QFETCH(QString, opened);
    const QString a = file("h/a.html", "<p>Haus</p>\r\n");
    const QString b = m_dir->filePath("h/b.html");
    const QString outside = m_dir->filePath("outside/c.html");
    QVERIFY(QDir().mkpath(m_dir->filePath("outside")));
    // The system call makes hard links; QFile::link would make symbolic ones.
    for (const QString &name : {b, outside})
        QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(name).constData()) == 0);
    QVERIFY(QFile::link("a.html", m_dir->filePath("h/link.html")));
    const QStringList names{a, b, outside};
    // True if the text is the same under all three names and they still share one file. A save
    // that writes a new file and renames it over the old one would leave the other names with the
    // old text and bring the link count below 3.
    auto everyName = [&](const QByteArray &bytes) {
        for (const QString &name : names)
            if (readAll(name) != bytes)
                return false;
        struct stat st {};
        return ::stat(QFile::encodeName(a).constData(), &st) == 0 && st.st_nlink == 3
               && QFileInfo(m_dir->filePath("h/link.html")).isSymLink();
    };
    QVERIFY(start());
    QVERIFY(m_form->OpenFile(m_dir->filePath(opened)));
    TMDIForm *doc = m_form->ActiveDocument();
    TSynEdit *ed = doc->TextBuffer();
    QWidget *editor = ed->EditorWidget();

    // F2
    TEditorDialogAnswer answers; // any question is recorded (and declined)
    ed->SetCaretXY(TBufferCoord{1, 2});
    QTest::keyClicks(editor, "ok");
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(answers.Texts(), QStringList());
    QVERIFY(!ed->Modified());
    QVERIFY(everyName("<p>Haus</p>\r\nok"));

    // F2 with no room on the disk: the old text under every name, the change kept
    QTest::keyClicks(editor, "!");
    {
        // The limit holds for this block only, so the F2 after it finds room again.
        WriteFaults::TFileSizeLimit full(0);
        QVERIFY(full.ok());
        QTest::keyClick(editor, Qt::Key_F2);
    }
    // This count stays at 1 to the end of the test: the failed save reports once, and each later
    // save must go through without a word.
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts().at(0).contains(WriteFaults::TooLargeText()), qPrintable(answers.Texts().at(0)));
    QVERIFY(ed->Modified());
    QVERIFY(everyName("<p>Haus</p>\r\nok"));
    // As the old text was kept in place, no rescue copy may be left behind.
    QCOMPARE(QDir(SaveRecoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY(everyName("<p>Haus</p>\r\nok!"));

    // Replace in files over the folder with two of the names and the link: one file, one count
    m_form->LeftPages()->setCurrentWidget(page());
    searchIn(m_dir->filePath("h"), "Haus", "html", false);
    setReplace(true, "Hof", false);
    answerModals({pressButton("Yes")});
    clickStart();
    QCOMPARE(status(), QString("1 matches found in\n1 file(s)!"));
    // One file node and one hit, although the folder offers the file as a.html, b.html and
    // link.html.
    QCOMPARE(tree("tvSearchresults").size(), 2);
    QVERIFY(everyName("<p>Hof</p>\r\nok!"));
    QCOMPARE(ed->Text(), QString("<p>Hof</p>\r\nok!"));
    // The window has taken over the replaced text as its saved state, so it does not count as
    // edited.
    QVERIFY(!ed->Modified());

    // and the window goes on saving the same file, asking nothing
    QTest::keyClicks(editor, "?");
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY(everyName("<p>Hof</p>\r\nok!?"));
}

void tst_QueltofrmSearch::secondCommandDuringTheSearchIsRefused()
{
    for (int i = 0; i < 40; ++i)
        file(QString("busy/f%1.html").arg(i, 2, 10, QLatin1Char('0')), "<a name=\"n\">Haus</a>\n");
    QVERIFY(start());
    searchIn(m_dir->filePath("busy"), "Haus", "html", false);
    // a second start and an anchor search arrive while the first file is done
    QMetaObject::invokeMethod(m_form->SearchPages(), &TSearchPages::StartSearch, Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_form->SearchPages(), &TSearchPages::SearchAnchors, Qt::QueuedConnection);
    QString first;
    QString second;
    // Each refused command shows a message of its own, and the first search must go on after they
    // are closed.
    answerModals({pressButton("OK", &first), pressButton("OK", &second)});
    clickStart();
    const QString refused = "This command has to wait: the search in files is still running.";
    QCOMPARE(first, refused);
    QCOMPARE(second, refused);
    QCOMPARE(status(), QString("40 matches found in\n40 file(s)!"));
    // Forty files with one hit each give 80 lines. More would mean that the second start ran too,
    // fewer that it disturbed the first.
    QCOMPARE(tree("tvSearchresults").size(), 80);
    QCOMPARE(tree("tvAnchors"), QStringList());
    QVERIFY(child<QPushButton>("btnStartSearch")->isEnabled());
}

// A tree that takes long to walk, with no file of the types asked for: the window answers
// while it is walked, and Escape ends the search there.
void tst_QueltofrmSearch::escapeEndsALongWalk()
{
    const QString root = m_dir->filePath("wide");
    // Empty folders only: no file is ever opened, so the search has to handle events while it
    // walks the tree and not just between files.
    for (int i = 0; i < 20000; ++i)
        QVERIFY(QDir().mkpath(QString("%1/d%2").arg(root).arg(i)));
    QVERIFY(start());
    searchIn(root, "Haus", "html", true);
    QCoreApplication::postEvent(child<QTreeWidget>("tvSearchresults"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    clickStart();
    // A walk that ignored the key would end with "Found no matches" instead.
    QCOMPARE(status(), QString("Searching was cancelled!"));
    QVERIFY(child<QPushButton>("btnStartSearch")->isEnabled());
}

QTEST_MAIN(tst_QueltofrmSearch)
#include "tst_QueltofrmSearch.moc"
