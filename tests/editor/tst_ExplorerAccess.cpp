// The explorer's file list as an assistive client reads it, and the files it shows; the
// program's memory under a client that reads everything, again and again.
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "platform/SynEdit.h"
#include "support/AccessibleBridge.h"
#include "support/AccessibleCells.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is filled, so that a read of it inside Qt's own (uninstrumented) code crashes at
// once instead of finding the old bytes still there.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=4096:free_fill_byte=170";
}
#endif

using TransferDialogDriver::OnNextModal;

class tst_ExplorerAccess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listCellsStayReadableWhileTheFolderChanges();
    void treeCellsFollowANewFolder();
    void fileTypeOptionsRefilterTheList_data();
    void fileTypeOptionsRefilterTheList();
    void memoryReturnsAfterRoundsOfPages();

private:
    THauptForm *startIn(const QString &folder, const QStringList &files = {});
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

// As under a screen reader: the views tell the accessible interfaces of their changes.
void tst_ExplorerAccess::initTestCase()
{
    QVERIFY2(SwitchAccessibilityOn(), "the offscreen platform offers no accessibility");
}

void tst_ExplorerAccess::init()
{
    // What Qt's own tree interface says when a client asks for a row its stale list lacks.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("invalid index|invalid tree cell")));
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void tst_ExplorerAccess::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

namespace {

// The names the file list's model holds below the view's root.
QStringList listed(QTreeView *list)
{
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r)
        names << list->model()->index(r, 0, root).data().toString();
    return names;
}

} // namespace

THauptForm *tst_ExplorerAccess::startIn(const QString &folder, const QStringList &files)
{
    THauptForm *form = m_program->Start(files);
    if (!form)
        return nullptr;
    form->resize(900, 700);
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return nullptr;
    form->ShowFolderInTree(folder);
    return form;
}

// A client reading the list's cells right after the list's model told of a new layout (the file
// model sorts after every change in the folder, here a hidden preview file coming and going, a
// page saved from the editor, a new page) reads the rows the model has now.
void tst_ExplorerAccess::listCellsStayReadableWhileTheFolderChanges()
{
    QStringList pages;
    for (int i = 0; i < 8; ++i)
        pages << m_program->WebFile(QString::asprintf("site/p%02d.html", i), "<p>page</p>\n");
    const QString site = QFileInfo(pages.first()).absolutePath();
    QVERIFY(QDir().mkpath(site + QStringLiteral("/img")));
    THauptForm *form = startIn(site);
    QVERIFY(form);
    QTreeView *list = form->FileList();
    QTRY_COMPARE_WITH_TIMEOUT(listed(list).size(), 9, 20000);

    QObject client; // its connections end with the test
    int layouts = 0;
    QStringList mismatches;
    const auto read = [&] {
        const QStringList cells = AccessibleCellNames(list);
        const QStringList rows = listed(list);
        if (cells != rows)
            mismatches << cells.join(QLatin1Char(',')) + QStringLiteral(" / ") + rows.join(QLatin1Char(','));
        (void)AccessibleCellNames(form->FolderTree());
    };
    connect(list->model(), &QAbstractItemModel::layoutChanged, &client, [&] {
        ++layouts;
        read();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(list->model(), signal, &client, read);
    connect(list->model(), &QAbstractItemModel::modelReset, &client, read);

    auto *files = qobject_cast<QFileSystemModel *>(qobject_cast<QSortFilterProxyModel *>(list->model())->sourceModel());
    QVERIFY(files);
    const QString hidden = site + QStringLiteral("/~Quelto1.htm");
    const QModelIndex siteIndex = files->index(site);
    QVERIFY(TestSupport::writeAll(hidden, "<p>preview</p>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(siteIndex), 10, 20000);
    QVERIFY(QFile::remove(hidden));
    QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(siteIndex), 9, 20000);

    const int open = form->Documents().size();
    form->OpenFile(pages.at(3));
    QTRY_VERIFY(form->ActiveDocument());
    TSynEdit *editor = form->ActiveDocument()->TextBuffer();
    editor->InsertText(0, QStringLiteral("typed "));
    editor->SetModified(true);
    form->Action("ActionSave")->trigger();
    QTRY_VERIFY(TestSupport::readAll(pages.at(3)).startsWith("typed "));
    form->Action("ActionClose")->trigger();
    QTRY_COMPARE(form->Documents().size(), open);

    QVERIFY(TestSupport::writeAll(site + QStringLiteral("/a-new.html"), "<p>new</p>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(listed(list).size(), 10, 20000);
    QVERIFY(layouts > 0);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    QCOMPARE(AccessibleCellNames(list), listed(list));
}

// A client reading the folder tree's cells right after a folder was made below a shown one reads
// the rows the tree shows now.
void tst_ExplorerAccess::treeCellsFollowANewFolder()
{
    const QString page = m_program->WebFile(QStringLiteral("site/page.html"), "<p>1</p>\n");
    const QString site = QFileInfo(page).absolutePath();
    const QString web = QFileInfo(site).absolutePath();
    QVERIFY(QDir().mkpath(web + QStringLiteral("/mm")));
    THauptForm *form = startIn(site);
    QVERIFY(form);
    QTreeView *tree = form->FolderTree();
    QTRY_COMPARE_WITH_TIMEOUT(form->ExplorerFolder(), site, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ShownRows(tree).contains(QStringLiteral("mm")), 20000);

    QObject client; // its connections end with the test
    int reads = 0;
    QStringList mismatches;
    const auto read = [&] {
        ++reads;
        const QStringList cells = AccessibleCellNames(tree);
        const QStringList rows = ShownRows(tree);
        if (cells != rows)
            mismatches << cells.join(QLatin1Char(',')) + QStringLiteral(" / ") + rows.join(QLatin1Char(','));
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree->model(), signal, &client, read);
    connect(tree->model(), &QAbstractItemModel::layoutChanged, &client, read);
    QVERIFY(QDir().mkpath(web + QStringLiteral("/aa")));
    QTRY_VERIFY_WITH_TIMEOUT(ShownRows(tree).contains(QStringLiteral("aa")), 20000);
    QVERIFY(QDir(web + QStringLiteral("/mm")).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!ShownRows(tree).contains(QStringLiteral("mm")), 20000);
    QVERIFY(reads > 0);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

void tst_ExplorerAccess::fileTypeOptionsRefilterTheList_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("an added extension shows its files")
        << QStringLiteral("html,htm,htt,tpl") << QStringList{"img", "page.html", "part.tpl"};
    QTest::newRow("a dropped extension hides its files") << QStringLiteral("htm,htt") << QStringList{"img"};
}

// The extensions of a file type, changed in the type's options, decide at once which files the
// explorer lists.
void tst_ExplorerAccess::fileTypeOptionsRefilterTheList()
{
    QFETCH(QString, types);
    QFETCH(QStringList, shown);
    const QString page = m_program->WebFile(QStringLiteral("site/page.html"), "<p>1</p>\n");
    const QString site = QFileInfo(page).absolutePath();
    QVERIFY(TestSupport::writeAll(site + QStringLiteral("/part.tpl"), "<p>part</p>\n"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/img")));
    THauptForm *form = startIn(site, {page});
    QVERIFY(form);
    QTreeView *list = form->FileList();
    const auto sorted = [list] {
        QStringList names = listed(list);
        names.sort();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sorted(), (QStringList{"img", "page.html"}), 20000);

    OnNextModal([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("edTypes"));
        QVERIFY(edit);
        edit->setText(types);
        qobject_cast<QDialog *>(modal)->accept();
    });
    form->Action(QStringLiteral("ActionEditorView"))->trigger();
    QCOMPARE(sorted(), shown);
}

namespace {

struct TWalk {
    int nodes = 0;
    QStringList nulls; // "parent: index" of every null or invalid child (the bridge shows both as null)
};

// Everything a screen reader reads: every node's name, description, role and state, the text
// of text fields, every child of every node (each table cell included).
void walk(QAccessibleInterface *node, TWalk &seen)
{
    ++seen.nodes;
    (void)node->text(QAccessible::Name);
    (void)node->text(QAccessible::Description);
    (void)node->role();
    (void)node->state();
    if (QAccessibleTextInterface *text = node->textInterface())
        (void)text->text(0, qMin(text->characterCount(), 400));
    const int n = node->childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid()) {
            seen.nulls << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(
                node->object() ? node->object()->metaObject()->className() : "?"),
                node->object() ? node->object()->objectName() : QString()).arg(i);
            continue;
        }
        walk(child, seen);
    }
}

TWalk walkAll()
{
    TWalk seen;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            walk(QAccessible::queryAccessibleInterface(top), seen);
    return seen;
}

// The queued work of a close done: deferred deletes and zero timers.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

// Rounds of 20 pages opened, everything read, all closed, everything read again: after the
// first round the live accessible interfaces, the widgets and the heap stay where they were
// (within the margins below), and no read finds a null child.
void tst_ExplorerAccess::memoryReturnsAfterRoundsOfPages()
{
    constexpr int rounds = 30;
    // A few interfaces of Qt's own come and go with tool tips and focus (up to 12 seen); the
    // heap moves by some 100 KiB between rounds. One page kept open holds more than either
    // margin (checked below against round 1's open pages), so a page lost in any round shows.
    constexpr int interfaceMargin = 30;
    constexpr qint64 heapMargin = 512 * 1024;
    QStringList pages;
    for (int i = 0; i < 20; ++i)
        pages << m_program->WebFile(QString::asprintf("site/p%02d.html", i),
                                    QByteArray("<!DOCTYPE html>\n<html><head><title>p</title></head>\n<body>\n")
                                        + QByteArray("<p>Paragraph with some words.</p>\n").repeated(40)
                                        + "</body></html>\n");
    const QString site = QFileInfo(pages.first()).absolutePath();
    THauptForm *form = startIn(site);
    QVERIFY(form);
    QTRY_COMPARE_WITH_TIMEOUT(listed(form->FileList()).size(), 20, 20000);
    const int base = form->Documents().size();

    int live1 = 0, widgets1 = 0, liveOpen1 = 0;
    qint64 heap1 = 0, heapOpen1 = 0;
    QStringList nulls;
    QList<int> lives, widgets;
    QList<qint64> heaps;
    for (int round = 1; round <= rounds; ++round) {
        for (const QString &page : pages)
            QVERIFY(form->OpenFile(page));
        QCOMPARE(form->Documents().size(), base + 20);
        nulls << walkAll().nulls;
        if (round == 1) {
            liveOpen1 = LiveAccessibleInterfaces();
            heapOpen1 = HeapInUse();
        }
        form->Action(QStringLiteral("ActionCloseall"))->trigger();
        QTRY_COMPARE(form->Documents().size(), base);
        settle();
        nulls << walkAll().nulls;
        settle();
        lives << LiveAccessibleInterfaces();
        widgets << int(QApplication::allWidgets().size());
        heaps << HeapInUse();
        if (round == 1) {
            live1 = lives.last();
            widgets1 = widgets.last();
            heap1 = heaps.last();
        }
    }
    const auto table = [&] {
        QStringList lines;
        for (int r = 0; r < lives.size(); ++r)
            lines << QStringLiteral("round %1: %2 interfaces, %3 widgets, heap %4 KiB")
                         .arg(r + 1).arg(lives[r]).arg(widgets[r]).arg(heaps[r] / 1024);
        return lines.join(QLatin1Char('\n'));
    };
    qInfo().noquote() << table();
    qInfo("round 1 with its 20 pages open: %d interfaces, heap %lld KiB", liveOpen1, heapOpen1 / 1024);
    QVERIFY2((liveOpen1 - live1) / 20 > interfaceMargin, qPrintable(QString::number(liveOpen1 - live1)));
    QVERIFY2((heapOpen1 - heap1) / 20 > heapMargin, qPrintable(QString::number(heapOpen1 - heap1)));
    QVERIFY2(nulls.isEmpty(), qPrintable(nulls.mid(0, 20).join(QLatin1Char('\n'))));
    QVERIFY2(lives.last() <= live1 + interfaceMargin, qPrintable(table()));
    QVERIFY2(widgets.last() <= widgets1, qPrintable(table()));
    QVERIFY2(heaps.last() <= heap1 + heapMargin, qPrintable(table()));
}

QTEST_MAIN(tst_ExplorerAccess)
#include "tst_ExplorerAccess.moc"
