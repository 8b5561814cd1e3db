/*
 * Searches and replaces text in many files, lists local anchors, and opens the place that a listed
 * entry stands for. Install builds the pages before it loads their histories and connects them to
 * the window. StartSearch takes files from a read-ahead in list order, searches or rewrites them
 * on this thread where needed, and collects result nodes that are shown in batches. Both runs
 * share the mask filter, the running state and the cancel flag, which is set while pending events
 * are handled and tested between files. Rewritten files are finally read again by the windows that
 * show them.
 */
#include "editor/QueltofrmSearch.h"

#include "editor/AnchorReader.h"
#include "editor/FileReplDlg.h"
#include "editor/MainWindowServices.h"
#include "editor/ProjectCommands.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "editor/SearchInFiles.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/TextFilter.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/FileIdentity.h"
#include "platform/Format.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int HistoryLength = 15;

// When the arguments do not fit the format, which a faulty translation can cause, the format
// itself is returned: the user sees a message with open places instead of none.
QString format(const QString &fmt, const Format::TFormatArgs &args)
{
    return Format::SafeFormat(fmt, args).value_or(fmt);
}

// The file's own name goes into the first line and the reason, when there is one, into a second,
// as the dialogs expect lines to be parted.
QString writeError(const QString &fileName, const QString &reason)
{
    QString msg = format(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""), {fileName});
    if (!reason.isEmpty())
        msg += QStringLiteral("\r\n") + reason;
    return msg;
}

// The file a name leads to: links are written through to their target.
QString writeTarget(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.isSymLink())
        return fileName;
    // The path is empty when the link leads nowhere; the name is then used as given. For a working
    // link the target matters, because a write that renames over the link would replace it by a
    // plain file.
    const QString target = fi.canonicalFilePath();
    return target.isEmpty() ? fileName : target;
}

// Looks at the owner's write bit alone, not at whether this process can write. A file that passes
// here can still fail in the write itself, which StartSearch handles separately.
bool ownerMayWrite(const QString &fileName)
{
    return QFileInfo(fileName).permissions() & QFileDevice::WriteOwner;
}

// Case decides only between names that are otherwise equal, so "Page.htm" sorts between
// "index.htm" and "top.htm", while "A.htm" and "a.htm" stand side by side in a fixed order. Zero
// means identical text, which the sorted insertion depends on.
int compareNodeText(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c : a.compare(b);
}

// Texts typed into the box are not added by Qt itself (NoInsert): they enter the history through
// AddItem, which StartSearch calls after it has accepted the input. The accessible names are the
// English source texts, so the boxes must be made before their page is translated.
THistoryCombo *historyCombo(QWidget *parent, const char *name, const char *accessible)
{
    auto *c = new THistoryCombo(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(QString::fromLatin1(accessible));
    c->SetMaxItems(HistoryLength);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    return c;
}

// The normal cursor while a question or an error interrupts a running search.
class TCursorPause
{
public:
    // Qt keeps override cursors as a stack. This takes off the wait cursor that SetRunning(true)
    // put there, and the destructor puts one back for SetRunning(false) to remove. Used outside a
    // run it would leave the wait cursor on, so an object of this class must live inside one.
    TCursorPause() { QApplication::restoreOverrideCursor(); }
    ~TCursorPause() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    TCursorPause(const TCursorPause &) = delete;
    TCursorPause &operator=(const TCursorPause &) = delete;
};

// A hit node: its text, icon, block and framed part come from the hit, not from item
// data stored for each of thousands of nodes.
class THitItem : public QTreeWidgetItem
{
public:
    // Copies what it needs from the hit, because the search result that holds the hits is gone
    // long before the node is.
    THitItem(const TSearchHit &hit, const QIcon &icon)
        : m_text(hit.Text), m_pos(hit.Pos), m_markStart(hit.MarkStart), m_markLength(hit.MarkLength), m_icon(icon)
    {
    }
    QVariant data(int column, int role) const override
    {
        // These roles are answered before the stored item data is asked, so setting one of them on
        // such an item has no visible effect. Other roles and columns go to the base class.
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: return m_text;
            case Qt::DecorationRole: return m_icon;
            case srBlockRole: return QVariant::fromValue(m_pos);
            case srMarkStartRole: return m_markStart;
            case srMarkLengthRole: return m_markLength;
            default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_text;
    TTextBlockPos m_pos;
    int m_markStart;
    int m_markLength;
    QIcon m_icon;
};

std::unique_ptr<QTreeWidgetItem> newFileNode(const QString &text)
{
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{text});
    item->setIcon(0, QIcon::fromTheme(QStringLiteral("text-html")));
    return item;
}

// Gives the node to the tree, at the end or at its sorted place. The sorted way is a binary
// search, so it is right only in a tree whose nodes were all inserted that way.
void insertFileNode(QTreeWidget *tree, std::unique_ptr<QTreeWidgetItem> item, bool sorted)
{
    int at = tree->topLevelItemCount();
    if (sorted) {
        // behind every node that sorts before or with it; the nodes are in order
        const QString text = item->text(0);
        // With b, d, f in the tree and "e" to insert: mid is 1, "d" sorts before, so low becomes
        // 2; mid is then 2, "f" sorts behind, so high becomes 2 and the node goes to place 2. An
        // equal name moves low on, so the new node follows it.
        int low = 0;
        int high = at;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (compareNodeText(tree->topLevelItem(mid)->text(0), text) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        at = low;
    }
    tree->insertTopLevelItem(at, item.release()); // the tree takes it
}

} // namespace

// ---- tree drawing -----------------------------------------------------------------

void TSearchTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // A row without a parent is a file name: the base class draws it, in bold. The rows below it
    // are hits or anchors and are drawn by hand, because one row needs more than one text colour.
    if (!index.parent().isValid()) {
        QStyleOptionViewItem file = option;
        file.font.setBold(true);
        file.palette.setColor(QPalette::HighlightedText, Qt::white);
        QStyledItemDelegate::paint(painter, file, index);
        return;
    }
    const QString text = opt.text;
    const int markStart = index.data(srMarkStartRole).toInt();
    const int markLength = index.data(srMarkLengthRole).toInt();
    // Without its text, the style draws just the rest of the row, such as the icon and the
    // selection. The rectangle for the text is asked for afterwards, and the saved text is painted
    // there in parts.
    opt.text.clear();
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    painter->save();
    painter->fillRect(r, selected ? opt.palette.color(QPalette::Highlight) : opt.palette.color(QPalette::Base));
    painter->setFont(opt.font);
    const QColor normal = selected ? QColor(Qt::yellow) : QColor(Qt::blue);
    const QFontMetrics fm(opt.font);
    int x = r.left() + 2;
    // Moves x on by the width of the part it drew, so the three parts join without a gap and have
    // to be drawn from left to right.
    auto draw = [&](const QString &part, const QColor &color) {
        if (part.isEmpty())
            return;
        painter->setPen(color);
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, part);
        x += fm.horizontalAdvance(part);
    };
    // A row without a mark gives 0 for both roles and is drawn in one colour, as is a mark that
    // runs past the end of the text. For "|top| (" with start 1 and length 3, "|" is drawn first,
    // then "top" in red, then the rest.
    if (markStart > 0 && markStart + markLength <= text.size()) {
        // the bars frame the match; bars inside the line's own text stay plain text
        draw(text.left(markStart), normal);
        draw(text.mid(markStart, markLength), Qt::red);
        draw(text.mid(markStart + markLength), normal);
    } else {
        draw(text, normal);
    }
    painter->restore();
}

// ---- creation -----------------------------------------------------------------------

TSearchPages::TSearchPages(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services), m_filter(std::make_unique<TTextFilter>(false, true)),
      m_delegate(new TSearchTreeDelegate(services.Window()))
{
    m_filter->SetMode(fmInclude);
    // Places the question near the mouse, 50 to the right and 20 above it, and then inside the
    // screen. On a free area of 1920 x 1080 with the mouse at (1900, 100) and a dialog of 400 x
    // 200, (1950, -120) becomes (1519, 0). The qMax calls keep the upper bound from falling below
    // the lower one when the dialog is larger than the screen.
    DialogPos = [] {
        const int h = FileReplaceDialog()->sizeHint().height();
        QPoint p = QCursor::pos() + QPoint(50, -(h + 20));
        if (const QScreen *s = QGuiApplication::screenAt(QCursor::pos())) {
            const QRect a = s->availableGeometry();
            p.setX(qBound(a.left(), p.x(), qMax(a.left(), a.right() - FileReplaceDialog()->sizeHint().width())));
            p.setY(qBound(a.top(), p.y(), qMax(a.top(), a.bottom() - h)));
        }
        return p;
    };
}

// The order matters: the pages are made first, because the signals connected here, the loading of
// the histories and the event filter all reach into their controls.
void TSearchPages::Install()
{
    FileReplaceDialog(); // made at start, like the program's other dialogs
    CreateSearchPage();
    CreateAnchorPage();
    CreateResultsPage();
    // no search starts while long work runs, this one's or another
    connect(TLongWork::Notifier(), &TLongWorkNotifier::changed, this, [this](bool busy) {
        for (QWidget *w : {static_cast<QWidget *>(m_btnStart), static_cast<QWidget *>(m_btnAnchors),
                           static_cast<QWidget *>(m_btnExport)})
            if (w)
                w->setEnabled(!busy);
    });
    m_services.AddLeftPage(_("Search in files"), m_searchPage);
    m_services.AddLeftPage(_("Local anchors"), m_anchorPage);
    connect(&m_services, &TMainWindowServices::leftPageChanged, this, &TSearchPages::LeftPageChanged);
    // the results take the upper panel while the search page is shown
    m_services.LinkUpperPage(m_searchPage, m_resultsPage);
    // the scope follows the documents and the project
    for (auto changed : {&TMainWindowServices::activeProjectChanged, &TMainWindowServices::activeDocumentChanged,
                         &TMainWindowServices::documentsChanged})
        connect(&m_services, changed, this, &TSearchPages::UpdateScope);
    // Read after the boxes exist, and before the save is connected, so that a write of the
    // settings finds the loaded histories in the boxes and not empty ones.
    LoadFromIni(*TUnicodeIniFile::CreateForRead(m_services.Paths().IniName));
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, &TSearchPages::SaveToIni);
    // Installed on the application, so eventFilter sees the events of other windows and dialogs as
    // well and must itself decide which of them concern these pages.
    qApp->installEventFilter(this);
}

void TSearchPages::LeftPageChanged(QWidget *page)
{
    if (page == m_searchPage)
        EnterSearchPage();
}

TSearchPages::~TSearchPages()
{
    qApp->removeEventFilter(this);
}

void TSearchPages::CreateSearchPage()
{
    auto *page = new QWidget(m_services.Window()); // the left page control takes it
    page->setObjectName(QStringLiteral("tsSearch"));
    m_searchPage = page;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    auto *laSearch = new QLabel(QStringLiteral("Search for:"), page);
    m_hcSearch = historyCombo(page, "hcSearch", "Search for");
    laSearch->setBuddy(m_hcSearch);
    v->addWidget(laSearch);
    v->addWidget(m_hcSearch);
    m_cbReplace = new QCheckBox(QStringLiteral("Replace by:"), page);
    m_cbReplace->setObjectName(QStringLiteral("cbReplace"));
    m_hcReplace = historyCombo(page, "hcReplace", "Replace by");
    v->addWidget(m_cbReplace);
    v->addWidget(m_hcReplace);
    m_cbConfirm = new QCheckBox(QStringLiteral("Confirm replacement"), page);
    m_cbConfirm->setObjectName(QStringLiteral("cbConfirm"));
    m_cbWord = new QCheckBox(QStringLiteral("Whole words"), page);
    m_cbWord->setObjectName(QStringLiteral("cbWord"));
    m_cbCase = new QCheckBox(QStringLiteral("Ignore case"), page);
    m_cbCase->setObjectName(QStringLiteral("cbCase"));
    m_cbCase->setChecked(true);
    v->addWidget(m_cbConfirm);
    v->addWidget(m_cbWord);
    v->addWidget(m_cbCase);
    auto *laTypes = new QLabel(QStringLiteral("File types:"), page);
    m_hcSearchTypes = historyCombo(page, "hcSearchTypes", "File types");
    laTypes->setBuddy(m_hcSearchTypes);
    v->addWidget(laTypes);
    v->addWidget(m_hcSearchTypes);

    auto *group = new QGroupBox(QStringLiteral("Search in"), page);
    group->setObjectName(QStringLiteral("gbSearchIn"));
    auto *g = new QVBoxLayout(group);
    m_rbSearchOpen = new QRadioButton(QStringLiteral("All opened files"), group);
    m_rbSearchOpen->setObjectName(QStringLiteral("rbSearchOpen"));
    m_rbSearchProject = new QRadioButton(QStringLiteral("All files of project"), group);
    m_rbSearchProject->setObjectName(QStringLiteral("rbSearchProject"));
    m_rbSearchFolder = new QRadioButton(QStringLiteral("This directory"), group);
    m_rbSearchFolder->setObjectName(QStringLiteral("rbSearchFolder"));
    m_rbSearchOpen->setChecked(true);
    g->addWidget(m_rbSearchOpen);
    g->addWidget(m_rbSearchProject);
    g->addWidget(m_rbSearchFolder);
    auto *dirRow = new QHBoxLayout;
    m_hcSearchDir = historyCombo(group, "hcSearchDir", "Directory");
    m_btnDir = new QToolButton(group);
    m_btnDir->setObjectName(QStringLiteral("btnSearchDir"));
    m_btnDir->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    m_btnDir->setToolTip(QStringLiteral("Directory for search and replace"));
    m_btnDir->setAccessibleName(QStringLiteral("Directory for search and replace"));
    dirRow->addWidget(m_hcSearchDir, 1);
    dirRow->addWidget(m_btnDir);
    g->addLayout(dirRow);
    m_cbSearchSubDir = new QCheckBox(QStringLiteral("Include subdirectories"), group);
    m_cbSearchSubDir->setObjectName(QStringLiteral("cbSearchSubDir"));
    g->addWidget(m_cbSearchSubDir);
    v->addWidget(group);

    m_btnStart = new QPushButton(QStringLiteral("Start search"), page);
    m_btnStart->setObjectName(QStringLiteral("btnStartSearch"));
    m_btnStart->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    v->addWidget(m_btnStart);
    m_laSearchStatus = new QLabel(page);
    m_laSearchStatus->setObjectName(QStringLiteral("laSearchStatus"));
    m_laSearchStatus->setWordWrap(true);
    v->addWidget(m_laSearchStatus);
    m_pbSearch = new QProgressBar(page);
    m_pbSearch->setObjectName(QStringLiteral("pbSearch"));
    m_pbSearch->setTextVisible(false);
    // An empty range makes Qt show a busy bar. Value 0 with a maximum of 1 turns it into an idle,
    // empty one.
    m_pbSearch->setRange(0, 0);
    m_pbSearch->setValue(0);
    m_pbSearch->setMaximum(1);
    v->addWidget(m_pbSearch);
    v->addStretch(1);

    m_hcReplace->setEnabled(false);
    m_cbConfirm->setEnabled(false);
    m_cbSearchSubDir->setEnabled(false);
    connect(m_cbReplace, &QCheckBox::toggled, this, &TSearchPages::ReplaceToggled);
    // The signal clicked comes from the user alone, not from setChecked. Code that checks one of
    // these buttons therefore has to call ScopeClicked itself, as ChooseFolder and eventFilter do.
    for (QRadioButton *rb : {m_rbSearchOpen, m_rbSearchProject, m_rbSearchFolder})
        connect(rb, &QRadioButton::clicked, this, &TSearchPages::ScopeClicked);
    connect(m_btnDir, &QToolButton::clicked, this, &TSearchPages::ChooseFolder);
    // closing the folder list chooses "This directory"
    if (QWidget *popup = m_hcSearchDir->view()->parentWidget())
        popup->installEventFilter(this);
    connect(m_btnStart, &QPushButton::clicked, this, &TSearchPages::StartSearch);
    m_cbReplace->setChecked(m_services.Settings().FileReplace);
    // Called directly because setChecked sends no signal when the state stays the same: with a
    // stored "off" the box is unchecked already. The next connection, which stores the setting,
    // comes after this so that restoring the state does not write it back.
    ReplaceToggled(m_cbReplace->isChecked());
    connect(m_cbReplace, &QCheckBox::toggled, this, [this](bool on) { m_services.Settings().FileReplace = on; });
    // The captions above are the English source texts; they are translated in one go, so a control
    // added to the page has to be made before this call.
    GnuGetText::TranslateComponent(page);
}

void TSearchPages::CreateAnchorPage()
{
    auto *page = new QWidget(m_services.Window());
    page->setObjectName(QStringLiteral("tsAnchor"));
    m_anchorPage = page;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(new QLabel(QStringLiteral("Local anchors in selected files:"), page));
    auto *scope = new QGroupBox(QStringLiteral("Search local anchors in"), page);
    auto *s = new QVBoxLayout(scope);
    m_rbAnchorProject = new QRadioButton(QStringLiteral("All files of project"), scope);
    m_rbAnchorProject->setObjectName(QStringLiteral("rbAnchorProject"));
    m_rbAnchorOpen = new QRadioButton(QStringLiteral("All opened files"), scope);
    m_rbAnchorOpen->setObjectName(QStringLiteral("rbAnchorOpen"));
    m_rbAnchorCurrent = new QRadioButton(QStringLiteral("Active file"), scope);
    m_rbAnchorCurrent->setObjectName(QStringLiteral("rbAnchorCurrent"));
    m_rbAnchorCurrent->setChecked(true);
    for (QRadioButton *rb : {m_rbAnchorProject, m_rbAnchorOpen, m_rbAnchorCurrent})
        s->addWidget(rb);
    v->addWidget(scope);
    auto *sort = new QGroupBox(QStringLiteral("Sort anchors"), page);
    sort->setObjectName(QStringLiteral("rbAnchorSort"));
    auto *so = new QHBoxLayout(sort);
    m_rbSortLines = new QRadioButton(QStringLiteral("by lines"), sort);
    m_rbSortLines->setObjectName(QStringLiteral("rbSortLines"));
    m_rbSortAlpha = new QRadioButton(QStringLiteral("alphabetical"), sort);
    m_rbSortAlpha->setObjectName(QStringLiteral("rbSortAlpha"));
    m_rbSortLines->setChecked(true);
    so->addWidget(m_rbSortLines);
    so->addWidget(m_rbSortAlpha);
    v->addWidget(sort);
    m_tvAnchors = new QTreeWidget(page);
    m_tvAnchors->setObjectName(QStringLiteral("tvAnchors"));
    m_tvAnchors->setAccessibleName(QStringLiteral("Local anchors"));
    m_tvAnchors->setHeaderHidden(true);
    m_tvAnchors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt does not make a view the owner of its delegate. The one delegate belongs to the main
    // window and serves this tree and the results tree alike.
    m_tvAnchors->setItemDelegate(m_delegate);
    v->addWidget(m_tvAnchors, 1);
    m_laAnchorStatus = new QLabel(page);
    m_laAnchorStatus->setObjectName(QStringLiteral("laAnchorStatus"));
    m_laAnchorStatus->setWordWrap(true);
    v->addWidget(m_laAnchorStatus);
    m_pbAnchors = new QProgressBar(page);
    m_pbAnchors->setObjectName(QStringLiteral("pbAnchors"));
    m_pbAnchors->setTextVisible(false);
    m_pbAnchors->setRange(0, 1);
    v->addWidget(m_pbAnchors);
    auto *buttons = new QHBoxLayout;
    m_btnAnchors = new QPushButton(QStringLiteral("Search anchors"), page);
    m_btnAnchors->setObjectName(QStringLiteral("btnSearchAnchors"));
    m_btnExport = new QToolButton(page);
    m_btnExport->setObjectName(QStringLiteral("btnExportAnchors"));
    m_btnExport->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    m_btnExport->setToolTip(QStringLiteral("Save anchor list to file"));
    m_btnExport->setAccessibleName(QStringLiteral("Save anchor list to file"));
    buttons->addWidget(m_btnAnchors, 1);
    buttons->addWidget(m_btnExport);
    v->addLayout(buttons);
    connect(m_btnAnchors, &QPushButton::clicked, this, &TSearchPages::SearchAnchors);
    connect(m_btnExport, &QToolButton::clicked, this, &TSearchPages::ExportAnchors);
    connect(m_tvAnchors, &QTreeWidget::itemDoubleClicked, this, &TSearchPages::OpenSelectedAnchor);
    GnuGetText::TranslateComponent(page);
}

void TSearchPages::CreateResultsPage()
{
    auto *page = new QWidget(m_services.Window()); // the upper panel takes it
    // A child made before its window is shown would appear with it, at the window's corner, as
    // long as no panel has given it a place.
    page->hide();
    page->setObjectName(QStringLiteral("tsResults"));
    m_resultsPage = page;
    auto *h = new QHBoxLayout(page);
    h->setContentsMargins(2, 2, 2, 2);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Search results:"), page));
    m_tvSearchresults = new QTreeWidget(page);
    m_tvSearchresults->setObjectName(QStringLiteral("tvSearchresults"));
    m_tvSearchresults->setAccessibleName(QStringLiteral("Search results"));
    m_tvSearchresults->setHeaderHidden(true);
    m_tvSearchresults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvSearchresults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvSearchresults->setAllColumnsShowFocus(true);
    // one font and icon size on every row: the view need not measure each of thousands
    m_tvSearchresults->setUniformRowHeights(true);
    m_tvSearchresults->setItemDelegate(m_delegate);
    left->addWidget(m_tvSearchresults, 1);
    h->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    // The order of these rows is tied to the connections below, which pick the buttons by index: 0
    // expands, 1 collapses, 2 opens. A new button belongs at the end, or the indices must change
    // with it.
    const struct { const char *text; const char *name; const char *icon; } defs[] = {
        {"Expand all entries", "btnExpandAll", "expand-all"},
        {"Collapse all entries", "btnCollapseAll", "collapse-all"},
        {"Open selected file", "btnOpenHit", "document-open"}};
    QList<QToolButton *> made;
    for (const auto &d : defs) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(d.icon)));
        b->setToolTip(QString::fromLatin1(d.text));
        b->setAccessibleName(QString::fromLatin1(d.text));
        buttons->addWidget(b);
        made << b;
    }
    buttons->addStretch(1);
    h->addLayout(buttons);
    connect(made.at(0), &QToolButton::clicked, m_tvSearchresults, &QTreeWidget::expandAll);
    connect(made.at(1), &QToolButton::clicked, m_tvSearchresults, &QTreeWidget::collapseAll);
    connect(made.at(2), &QToolButton::clicked, this, &TSearchPages::OpenSelectedHit);
    connect(m_tvSearchresults, &QTreeWidget::itemDoubleClicked, this, &TSearchPages::OpenSelectedHit);
    GnuGetText::TranslateComponent(page);
}

void TSearchPages::LoadFromIni(const TUnicodeIniFile &ini)
{
    m_hcSearch->LoadFromIni(ini, QStringLiteral("FileFind"));
    m_hcReplace->LoadFromIni(ini, QStringLiteral("FileReplace"));
    m_hcSearchDir->LoadFromIni(ini, QStringLiteral("FindDirs"));
    m_hcSearchTypes->LoadFromIni(ini, QStringLiteral("FindTypes"));
}

// The four keys have to match those in LoadFromIni; a key changed in one of the two places would
// lose that history at the next start.
void TSearchPages::SaveToIni(TUnicodeIniFile &ini) const
{
    m_hcSearch->SaveToIni(ini, QStringLiteral("FileFind"), true);
    m_hcReplace->SaveToIni(ini, QStringLiteral("FileReplace"), true);
    m_hcSearchDir->SaveToIni(ini, QStringLiteral("FindDirs"), true);
    m_hcSearchTypes->SaveToIni(ini, QStringLiteral("FindTypes"), true);
}

// ---- the page's controls ------------------------------------------------------------

QString TSearchPages::ProjectFolder() const
{
    // An empty string stands for "no project", which the callers take as "no root": anchor files
    // are then listed under their full names.
    const TProjectInfo *p = m_services.ActiveProject();
    return p ? p->ProjPath : QString();
}

QString TSearchPages::ActiveFileName() const
{
    const TMDIForm *doc = m_services.ActiveDocument();
    // A new document has a name but no file, so it counts as no active file here and gives an
    // empty string.
    return doc && doc->Status() != tsNew ? doc->TextName() : QString();
}

void TSearchPages::EnterSearchPage()
{
    // Showing the page sets the directory to the current HTML folder again, and UpdateScope does
    // the same for the file types. The search and replace boxes go to the first entry of their
    // histories.
    m_hcSearchDir->SetText(m_services.HtmPath());
    UpdateScope();
    if (m_hcSearch->count() > 0)
        m_hcSearch->setCurrentIndex(0);
    if (m_hcReplace->count() > 0)
        m_hcReplace->setCurrentIndex(0);
}

// Runs on each change of the documents or projects, so it has to leave a scope that can be
// searched. It enables the buttons, moves the choice where the present one makes no sense, and
// then sets the file types to suit the choice.
void TSearchPages::UpdateScope()
{
    bool anyFile = false;
    for (TMDIForm *doc : m_services.Documents())
        anyFile = anyFile || doc->Status() != tsNew;
    const bool projects = m_services.ProjectCount() > 0;
    m_rbSearchOpen->setEnabled(anyFile);
    m_rbSearchProject->setEnabled(projects);
    // With projects but no saved document open, the choice goes to the project, unless the user
    // works on a folder. With neither of them, the folder is the one scope left. setChecked sends
    // no clicked signal, so the types are set below and not by ScopeClicked.
    if (projects && !anyFile && !m_rbSearchFolder->isChecked())
        m_rbSearchProject->setChecked(true);
    if (!anyFile && !projects)
        m_rbSearchFolder->setChecked(true);
    const TProjectInfo *project = m_services.ActiveProject();
    // The scope "open files" proposes the type of the active document: "page.css" gives "css".
    // Without an active document or project the mask falls back to "htm*".
    if (m_rbSearchOpen->isChecked() && m_services.ActiveDocument())
        m_hcSearchTypes->SetText(ExtractExtNoDot(m_services.ActiveDocument()->TextName()));
    else if (m_rbSearchProject->isChecked() && project)
        m_hcSearchTypes->SetText(project->TextTypes);
    else
        m_hcSearchTypes->SetText(QStringLiteral("htm*"));
    m_cbSearchSubDir->setEnabled(m_rbSearchFolder->isChecked());
}

// Adjusts file types and the subfolder box to the button that is checked, without moving the
// choice as UpdateScope does. In the project scope without an active project the types stay as
// they are.
void TSearchPages::ScopeClicked()
{
    const TProjectInfo *project = m_services.ActiveProject();
    if (m_rbSearchOpen->isChecked()) {
        const TMDIForm *doc = m_services.ActiveDocument();
        m_hcSearchTypes->SetText(doc ? ExtractExtNoDot(doc->TextName()) : QStringLiteral("htm*"));
    } else if (m_rbSearchProject->isChecked()) {
        if (project)
            m_hcSearchTypes->SetText(project->TextTypes);
    } else {
        m_hcSearchTypes->SetText(QStringLiteral("htm*"));
    }
    m_cbSearchSubDir->setEnabled(m_rbSearchFolder->isChecked());
}

void TSearchPages::ReplaceToggled(bool on)
{
    m_hcReplace->setEnabled(on);
    m_cbConfirm->setEnabled(on);
    // Turning the replacement on also turns the confirmation on, so changing files without
    // questions takes a second, deliberate click.
    m_cbConfirm->setChecked(on);
    // While the page is being built from the stored setting, a window that is not active keeps its
    // focus where it is.
    if (on && m_services.Window()->isActiveWindow())
        m_hcReplace->setFocus();
}

void TSearchPages::ChooseFolder()
{
    QString dir = m_hcSearchDir->Text();
    // The variable goes in as the folder of the box and comes back with the choice; on a cancel
    // neither the box nor the scope changes.
    if (ExecuteShellDirDialog(_("Directory for search and replace"), false, true, m_services.HtmPath(), dir)) {
        m_hcSearchDir->SetText(dir);
        m_rbSearchFolder->setChecked(true);
        ScopeClicked();
    }
}

void TSearchPages::SetStatus(QLabel *label, const QString &text)
{
    QString shown = text;
    // The messages part their lines with "\r\n"; the label needs plain "\n".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setText(shown);
}

// Tests the names against the mask that was set last, so the caller has to call SetFilter first.
// New documents are left out because the searches read files from disk.
QStringList TSearchPages::OpenFileNames(bool activeOnly) const
{
    QStringList names;
    if (activeOnly) {
        const QString active = ActiveFileName();
        if (!active.isEmpty() && m_filter->MatchesFilter(ExtractExtNoDot(active)))
            names << active;
        return names;
    }
    for (TMDIForm *doc : m_services.Documents()) {
        if (doc->Status() != tsNew && m_filter->MatchesFilter(ExtractExtNoDot(doc->TextName())))
            names << doc->TextName();
    }
    return names;
}

QTreeWidgetItem *TSearchPages::AddFileNode(QTreeWidget *tree, const QString &text, bool sorted)
{
    std::unique_ptr<QTreeWidgetItem> item = newFileNode(text);
    // The pointer is taken before the node is moved into the tree. It stays usable for the caller,
    // who adds children to it, but the tree owns the node and deletes it.
    QTreeWidgetItem *shown = item.get();
    insertFileNode(tree, std::move(item), sorted);
    return shown;
}

// The calls with true and false must come in pairs: the override cursor is a stack, and the work
// object lives from one to the other. The flag of an earlier cancel is cleared before the new work
// object exists, so that a request made through that object is not wiped out.
void TSearchPages::SetRunning(bool on, TLongWorkKind kind)
{
    m_running = on;
    if (on) {
        m_cancel = false;
        m_work = std::make_unique<TLongWork>(kind, [this] { RequestCancel(); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        m_work.reset();
        QApplication::restoreOverrideCursor();
    }
}

void TSearchPages::RequestCancel()
{
    // Sets a flag and stops nothing by itself: the loops test it between files, so the file in
    // hand is finished first. A request outside a run is ignored.
    if (m_running)
        m_cancel = true;
}

bool TSearchPages::eventFilter(QObject *watched, QEvent *event)
{
    // Choosing a folder from the list means searching in it. The event is passed on, since the
    // list still has to close.
    if (event->type() == QEvent::Hide && m_hcSearchDir && watched == m_hcSearchDir->view()->parentWidget()) {
        m_rbSearchFolder->setChecked(true);
        ScopeClicked();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Qt sends a key press to the native window object first and then to the widget with the
    // focus; the cast drops the first, so that one key is not handled twice.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !m_searchPage)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape cancels in the main window alone. In a dialog, such as the question for a
    // replacement, it keeps the meaning that the dialog gives it.
    if (m_running && key->key() == Qt::Key_Escape && w->window() == m_services.Window()) {
        m_cancel = true;
        return true;
    }
    // Enter starts the search only while the focus is on the search page.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        && m_searchPage->isVisible() && m_searchPage->isAncestorOf(w) && !QApplication::activeModalWidget()) {
        // The key is swallowed during a run too, so that it does not reach the focused control and
        // do something else there.
        if (!m_running)
            m_btnStart->click();
        return true;
    }
    return false;
}

// ---- search and replace ---------------------------------------------------------------

void TSearchPages::StartSearch()
{
    // The loop below handles pending events, so a second start could arrive in the middle of a
    // run; it is turned away here.
    if (m_services.RefusedWhileBusy())
        return;
    const QString what = m_hcSearch->Text();
    if (what.isEmpty())
        return;
    // Taken once at the start, so that the questions of one run appear in one place even when the
    // mouse moves on.
    const QPoint pos = DialogPos();
    const bool replacing = m_cbReplace->isChecked();
    const QString replacement = m_hcReplace->Text();
    if (replacing) {
        if (MessageDialogAt(m_services.ProgramName(), _("Are you sure to change the selected files?"), mtConfirmation,
                            mbYes | mbNo, pos, 0)
            != mrYes)
            return;
        // The replacement works on the files on disk. Text that is still unsaved in a window would
        // be missed by it and would then stand against the rewritten file.
        for (TMDIForm *doc : m_services.Documents())
            if (doc->TextBuffer()->Modified())
                m_services.SaveDocument(doc);
    }
    SetStatus(m_laSearchStatus, _("Start searching"));
    QString types = m_hcSearchTypes->Text();
    // The filter parts its masks with "|", the user may type commas: "htm,css" becomes "htm|css".
    // The box and its history keep what was typed.
    types.replace(QLatin1Char(','), QLatin1Char('|'));
    try {
        m_filter->SetFilter(types);
    } catch (const EFilterError &e) {
        // the filter fell back to "everything": nothing may be searched with it
        ErrorDialog(TMsgText::Plain(e.Message()));
        SetStatus(m_laSearchStatus, QString());
        return;
    }
    // The histories are filled after the mask was accepted, so a faulty one is not offered again.
    m_hcSearchTypes->AddItem(m_hcSearchTypes->Text());
    m_hcSearch->AddItem(what);
    if (replacing)
        m_hcReplace->AddItem(replacement);

    // the open files, or a folder that the read-ahead walks while it reads the first files
    QStringList files;
    // At most one of the two is filled. When neither is, for example because the directory does
    // not exist, the run goes through an empty list and ends with no matches.
    std::optional<TSearchWalk> walk;
    if (m_rbSearchOpen->isChecked()) {
        // two windows may show one file under two names
        files = OneNamePerFile(OpenFileNames(false));
    } else if (m_rbSearchProject->isChecked()) {
        if (!m_services.HtmPath().isEmpty())
            walk = TSearchWalk{m_services.HtmPath(), true, m_filter.get()};
    } else {
        QString dir = m_hcSearchDir->Text().trimmed();
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
            walk = TSearchWalk{dir, m_cbSearchSubDir->isChecked(), m_filter.get()};
            m_hcSearchDir->AddItem(m_hcSearchDir->Text());
        } else {
            ErrorDialog(m_services.ProgramName(), MsgFormat(_("Directory:\r\n%s\r\nnot found!"), {dir}));
        }
    }

    // The request holds a pointer to this finder and the workers use it. It must be declared
    // before the read-ahead, because locals are destroyed in reverse order and the workers have to
    // be gone first.
    const TTextFinder finder(what, TSearchOptions{!m_cbCase->isChecked(), m_cbWord->isChecked()});
    TFileSearchRequest request;
    request.Finder = &finder;
    request.Replacement = replacing ? &replacement : nullptr;
    QString current;
    bool confirmEach = replacing && m_cbConfirm->isChecked();
    if (confirmEach) {
        // Runs in the middle of a file's search. The variable current is captured by reference and
        // set in the loop, so the question names the file that is being worked on.
        request.Confirm = [&](const QString &line) {
            const TCursorPause normal;
            return TMatchAnswer(FileReplaceDialog()->Execute(pos, current, line, what, replacement));
        };
    }
    QString stopError;
    if (replacing) {
        request.BeforeFirstReplace = [&] {
            // the safe write renames over the file: a read-only file would lose its protection
            const QString target = writeTarget(current);
            if (ownerMayWrite(target))
                return true;
            stopError = writeError(current, QString::fromLocal8Bit(std::strerror(EACCES)));
            return false;
        };
    }

    // The files are read (and, without a replacement, searched) on workers ahead of this
    // thread, which takes them in list order.
    std::optional<TSearchReadAhead> ahead;
    // With a replacement the workers just read: questions and dialogs belong to this thread, so
    // the search itself is done here. Without one they get the request and deliver finished
    // results.
    const TFileSearchRequest *onWorkers = replacing ? nullptr : &request;
    if (walk)
        ahead.emplace(*walk, onWorkers, TSearchReadAhead::DefaultThreads());
    else
        ahead.emplace(files, onWorkers, TSearchReadAhead::DefaultThreads());
    m_tvSearchresults->clear();
    // Files are taken while the walk goes on; until it is done the bar has no measure.
    int count = -1;
    // Asks for the number of files until the list is complete and sets the range once: 5 files
    // give 0 to 4, so that the index of the last one fills the bar. While the count is negative
    // the bar stays in its busy state.
    const auto takeCount = [&] {
        if (count < 0 && (count = int(ahead->ListedCount())) >= 0)
            m_pbSearch->setRange(0, qMax(0, count - 1));
    };
    m_pbSearch->setRange(0, 0);
    takeCount();
    m_pbSearch->setValue(0);

    SetRunning(true);
    QElapsedTimer treeShown;
    treeShown.start();
    QElapsedTimer pumped;
    pumped.start();
    m_tvSearchresults->setUpdatesEnabled(false);
    // The nodes found since the tree was last shown: each insertion would have the view lay
    // out all its nodes again at the next event pump.
    std::vector<std::unique_ptr<QTreeWidgetItem>> found;
    // Moves the collected nodes to their sorted places. They are empty pointers afterwards, so the
    // list has to be cleared before new ones are added.
    auto showFound = [&] {
        for (std::unique_ptr<QTreeWidgetItem> &node : found)
            insertFileNode(m_tvSearchresults, std::move(node), true);
        found.clear();
    };
    int totalHits = 0;
    int filesWithHits = 0;
    int skipped = 0;
    bool cancelled = false;
    QStringList unchanged;
    QStringList changedMeanwhile;
    QStringList passedOver;
    QStringList written;
    const QIcon hitIcon = QIcon::fromTheme(QStringLiteral("go-next"));
    // Pending events every few milliseconds: thousands of files take less than that each,
    // and the progress bar repaints itself on each new value.
    auto pump = [&](int done) {
        takeCount();
        m_pbSearch->setValue(done);
        // the tree shows its new nodes a few times a second, not after every file
        const bool showTree = treeShown.hasExpired(250);
        // The nodes go in while updates are off, then updates are on for this one handling of
        // events and off again until the next showing.
        if (showTree) {
            showFound();
            m_tvSearchresults->setUpdatesEnabled(true);
            treeShown.start();
        }
        // This is where keys and buttons of the window are handled, so m_cancel can change in this
        // call; the callers test it afterwards.
        TLongWork::ProcessEvents();
        pumped.start();
        if (showTree)
            m_tvSearchresults->setUpdatesEnabled(false);
    };
    TTakenFiles taken; // a file that several names lead to is searched once
    TSearchFolder folder;
    TReadAheadFile next;
    // Before the first file nothing is run, so a key pressed before the start counts after
    // it, unless the first file takes long (a large tree to walk, or a mask that matches
    // little): then the window answers, and can cancel, meanwhile.
    constexpr int FirstFileQuietMs = 250;
    QElapsedTimer started;
    started.start();
    bool listEnded = false;
    for (int i = 0; !cancelled; ++i) {
        // Waiting for a file that is still read (or listed): the window stays responsive.
        bool waitedOut = false;
        while (!ahead->TakeNext(next, 10)) {
            // TakeNext also fails when the next file is merely not ready. Finished tells the end
            // of the list from such a wait, in which the loop goes on asking.
            if (ahead->Finished()) {
                listEnded = true;
                break;
            }
            if (i > 0 || started.hasExpired(FirstFileQuietMs)) {
                pump(qMax(0, i - 1));
                if (m_cancel) {
                    // Leaves the wait without a file: next still holds the former one, or nothing.
                    // The test after the loop ends the run before it is used.
                    waitedOut = true;
                    break;
                }
            }
        }
        if (listEnded)
            break;
        if (m_cancel && (i > 0 || waitedOut)) {
            cancelled = true;
            break;
        }
        takeCount();
        current = next.Name;
        TSearchFile &file = next.File;
        TSearchLoad load = next.Load;
        // Goes by the identity of the opened file, not by its name. A second name for the same
        // file is passed over without a node and without being counted as skipped.
        if (taken.Take(file.Opened)) {
            // While the user answers questions on earlier files, this one may have waited in the
            // read-ahead for a long time. It is read again only when it may hold a match and has
            // changed; the new identity is then noted as taken as well.
            if (replacing && load == slOk && finder.MayMatchBytes(file.Bytes)
                && !FileUnchangedSince(current, file.Stamp)) {
                // changed since it was read ahead: as it is now
                load = ReadSearchFile(current, file, folder, true);
                taken.Add(file.Opened);
            }
            if (load == slOk) {
                // searched on the bytes where they allow it; most files are never decoded
                const TFileSearchResult r = next.Searched ? std::move(next.Result) : SearchReadFile(file, request);
                // Set when the user stopped the run in a question. Nothing of this file is then
                // written or listed, not even the replacements already agreed to.
                cancelled = r.Cancelled;
                // Changed or removed while the questions were open: the new bytes would bring
                // back the old state (or the file).
                const bool changed = !cancelled && r.Replaced > 0 && !FileUnchangedSince(current, file.Stamp);
                // A refused file is named in the status, not counted or listed as replaced.
                const bool refused = replacing && r.Refusal != rrNone;
                // The order of these branches decides what reaches the disk: a read-only file is
                // reported first, a file changed meanwhile is noted, and only what is left is
                // written.
                if (!stopError.isEmpty()) {
                    const TCursorPause normal;
                    ErrorDialog(TMsgText::Plain(stopError));
                } else if (changed) {
                    changedMeanwhile << current;
                } else if (!cancelled && r.Replaced > 0) {
                    const QString target = writeTarget(current);
                    // The bytes replace the file as a whole. Only after that does its name go into
                    // the list of files that the windows are to read again.
                    if (const auto saved = WriteFileAtomic(target, r.NewBytes)) {
                        written << current;
                        // rewritten under a new identity, which a later name must not take again
                        taken.Add(FileStateOf(target));
                    } else {
                        const TCursorPause normal;
                        ErrorDialog(TMsgText::Plain(writeError(current, saved.Message())));
                        stopError = saved.Message();
                        // A failed write ends the run, since a full disk or a lost drive would
                        // fail for the files after it too. It also keeps this file out of the
                        // results.
                        cancelled = true;
                    }
                }
                if (refused)
                    unchanged << current;
                if (r.PassedOver > 0 && !cancelled)
                    passedOver << current;
                // With a replacement, what is listed was written before; a file that was refused,
                // changed or failed has been named elsewhere or reported.
                if (!cancelled && !changed && !refused && !r.Hits.isEmpty()) {
                    std::unique_ptr<QTreeWidgetItem> node = newFileNode(current);
                    QList<QTreeWidgetItem *> children;
                    children.reserve(r.Hits.size());
                    for (const TSearchHit &hit : r.Hits)
                        children << new THitItem(hit, hitIcon); // the node takes them
                    // Added in one call, while the node is not in a tree yet, so no view has to
                    // follow thousands of single insertions.
                    node->addChildren(children);
                    found.push_back(std::move(node));
                    ++filesWithHits;
                    totalHits += int(r.Hits.size());
                }
            } else if (load != slMissing) {
                // A file that vanished between listing and reading is left out silently; other
                // files that could not be read as text are counted for the status.
                ++skipped;
            }
        }
        // Pending events after the first file (a key pressed before the start counts at
        // once), then every few milliseconds.
        if (i == 0 || i + 1 == count || cancelled || pumped.hasExpired(10))
            pump(i);
        // Picks up a cancel that arrived in the handling of events, so that no further file is
        // taken.
        if (m_cancel)
            cancelled = true;
    }
    // Brings in the nodes found since the tree was last shown, after a cancel as well: what was
    // found until then stays usable.
    showFound();
    m_tvSearchresults->setUpdatesEnabled(true);
    SetRunning(false);

    QString status;
    // A cancel hides the counts, but the notes below are still added, because files may have been
    // passed over or left unchanged before it.
    if (cancelled)
        status = _("Searching was cancelled!");
    else if (totalHits > 0)
        status = format(_("%u matches found in\r\n%u file(s)!"), {totalHits, filesWithHits});
    else
        status = _("Found no matches");
    if (skipped > 0)
        status += QStringLiteral("\r\n") + format(_("%u file(s) skipped: not text or not readable"), {skipped});
    if (!unchanged.isEmpty()) {
        status += QStringLiteral("\r\n")
            + format(_("Not changed (the replacement cannot be written in the file's encoding): %s"),
                     {unchanged.join(QStringLiteral(", "))});
    }
    if (!changedMeanwhile.isEmpty()) {
        status += QStringLiteral("\r\n")
            + format(_("Not changed (changed or removed since it was searched): %s"),
                     {changedMeanwhile.join(QStringLiteral(", "))});
    }
    if (!passedOver.isEmpty()) {
        status += QStringLiteral("\r\n")
            + format(_("Matches inside UTF-8 characters passed over (the file is not valid UTF-8): %s"),
                     {passedOver.join(QStringLiteral(", "))});
    }
    SetStatus(m_laSearchStatus, status);
    m_laSearchStatus->setToolTip(m_laSearchStatus->text());
    // After SetRunning(false), so that questions about reloading appear with the normal cursor and
    // outside the run. The call is made with an empty list too, which still lets the active window
    // look at its file.
    ReloadChanged(written);
}

void TSearchPages::ReloadChanged(const QStringList &files)
{
    // Times in seconds cannot tell a replacement from the save just before it: the
    // windows of rewritten files read them again (asking only when they were edited since).
    // A window may name the file another way (through a linked folder): the files count,
    // not their names.
    QList<TFileState> rewritten;
    // The states are read now, after the writing, because a rewritten file has a new identity. A
    // state remembered from the search would match no window.
    for (const QString &f : files)
        rewritten << FileStateOf(f);
    for (TMDIForm *doc : m_services.Documents()) {
        if (doc->Status() == tsNew || !doc->OwnsFile())
            continue;
        const TFileState shown = FileStateOf(doc->TextName());
        if (std::none_of(rewritten.cbegin(), rewritten.cend(),
                         [&shown](const TFileState &r) { return r.SameFile(shown); }))
            continue;
        // An unchanged window can be filled again without loss. One with edits made during the run
        // asks first, as reading the file again would discard them.
        if (!doc->TextBuffer()->Modified()) {
            doc->ReLoadText();
        } else if (ConfirmDialog(MsgFormat(_("The text file:\r\n%s\r\nwas changed by another application!\r\n"
                                             "Reload this file?\r\nOwn changes not saved yet will be lossed!"),
                                           {doc->TextName()}),
                                 mbYes)) {
            doc->ReLoadText();
        }
    }
    // The active window also takes a change made otherwise; the others ask when they
    // become active.
    if (TMDIForm *doc = m_services.ActiveDocument())
        doc->UpdateText();
}

// Opens the file, or stops when that fails, and takes the document that is active afterwards. The
// caret goes to the start of the block with the block selected; the focus then moves from the tree
// to the editor.
void TSearchPages::OpenAt(const QString &fileName, const TTextBlockPos &pos)
{
    if (!m_services.OpenFile(fileName))
        return;
    TMDIForm *doc = m_services.ActiveDocument();
    if (!doc)
        return;
    TSynEdit *ed = doc->TextBuffer();
    ed->SetCaretAndSelection(pos.BBegin, pos.BBegin, pos.BEnd);
    ed->EnsureCursorVisible();
    ed->EditorWidget()->setFocus();
    doc->raise();
}

void TSearchPages::OpenSelectedHit()
{
    QTreeWidgetItem *item = m_tvSearchresults->currentItem();
    if (!item)
        return;
    // The parent's text is used as the file name, so the file nodes of this tree must keep the
    // name as it was searched. A file node itself opens with an empty block.
    if (item->parent())
        OpenAt(item->parent()->text(0), item->data(0, srBlockRole).value<TTextBlockPos>());
    else
        OpenAt(item->text(0), TTextBlockPos{});
}

// ---- anchors ----------------------------------------------------------------------------

void TSearchPages::SearchAnchors()
{
    if (m_services.RefusedWhileBusy())
        return;
    // Anchors are read from the files on disk, so edits still in the windows are saved first;
    // otherwise the positions would not fit the text that is opened later.
    for (TMDIForm *doc : m_services.Documents())
        if (doc->TextBuffer()->Modified())
            m_services.SaveDocument(doc);
    try {
        m_filter->SetFilter(QStringLiteral("htm*"));
    } catch (const EFilterError &) {
    }
    // The three scopes fill one list of names. Without an HTML folder the project scope leaves it
    // empty, and the run ends with no anchors found.
    QStringList files;
    if (m_rbAnchorCurrent->isChecked())
        files = OpenFileNames(true);
    else if (m_rbAnchorOpen->isChecked())
        files = OpenFileNames(false);
    else if (!m_services.HtmPath().isEmpty())
        CollectFiles(m_services.HtmPath(), QString(), files, true, *m_filter);
    m_tvAnchors->clear();
    m_pbAnchors->setRange(0, qMax(0, int(files.size()) - 1));
    m_pbAnchors->setValue(0);
    const QString root = ProjectFolder();
    SetRunning(true, lwAnchors);
    int anchors = 0;
    int found = 0;
    for (int i = 0; i < files.size() && !m_cancel; ++i) {
        const QString &name = files.at(i);
        TAnchorList list;
        if (QFileInfo::exists(name) && ReadAnchorsFromFile(name, list) && !list.isEmpty()) {
            // the entries begin with "|" + name: sorting them sorts by name
            if (m_rbSortAlpha->isChecked())
                std::stable_sort(list.begin(), list.end(), [](const TAnchorEntry &a, const TAnchorEntry &b) {
                    return compareNodeText(a.Text, b.Text) < 0;
                });
            // Files inside the project are shown by their relative path, others in full.
            // OpenSelectedAnchor has to turn this back, so the two belong together.
            const QString shown = ProjectRootHolds(root, name) ? RelativePath(root, name) : name;
            QTreeWidgetItem *node = AddFileNode(m_tvAnchors, shown, false);
            for (const TAnchorEntry &a : std::as_const(list)) {
                auto *child = new QTreeWidgetItem(node, QStringList{a.Text});
                child->setIcon(0, QIcon::fromTheme(QStringLiteral("bookmark-new")));
                child->setData(0, srBlockRole, QVariant::fromValue(a.Pos));
                // Finds the closing bar, so that the name between the bars is marked. For "|top|
                // (" the bar is at 4, the mark starts at 1 and has the length 3. Without a closing
                // bar the length becomes 0 and nothing is framed.
                const int bar = int(a.Text.indexOf(QStringLiteral("| (")));
                child->setData(0, srMarkStartRole, 1);
                child->setData(0, srMarkLengthRole, qMax(0, bar - 1));
            }
            ++found;
            anchors += int(list.size());
        }
        m_pbAnchors->setValue(i);
        TLongWork::ProcessEvents();
    }
    SetRunning(false);
    if (anchors > 0)
        SetStatus(m_laAnchorStatus, format(_("%u anchor(s) found in %u file(s)!"), {anchors, found}));
    else
        SetStatus(m_laAnchorStatus, _("Found no anchors"));
    if (m_rbAnchorCurrent->isChecked() && m_tvAnchors->topLevelItemCount() > 0)
        m_tvAnchors->topLevelItem(0)->setExpanded(true);
}

void TSearchPages::OpenSelectedAnchor()
{
    QTreeWidgetItem *item = m_tvAnchors->currentItem();
    if (!item)
        return;
    const QString shown = item->parent() ? item->parent()->text(0) : item->text(0);
    const QString root = ProjectFolder();
    // A relative text is joined to the project folder: "sub/a.htm" under "/web" becomes
    // "/web/sub/a.htm". Full names, and names listed without a project, are used as they are.
    const QString name = QFileInfo(shown).isAbsolute() || root.isEmpty() ? shown : QDir(root).filePath(shown);
    OpenAt(name, item->parent() ? item->data(0, srBlockRole).value<TTextBlockPos>() : TTextBlockPos{});
}

void TSearchPages::ExportAnchors()
{
    if (m_services.RefusedWhileBusy())
        return;
    // An empty tree starts the search with the scope that is set at the moment. A tree that has
    // entries is exported as shown, without a new search.
    if (m_tvAnchors->topLevelItemCount() == 0)
        SearchAnchors();
    if (m_tvAnchors->topLevelItemCount() == 0) {
        ErrorDialog(_("Found no anchors"));
        return;
    }
    const TProjectInfo *project = m_services.ActiveProject();
    const QString projectName = project ? project->ProjName : QString();
    const QString projectDir = ProjectFolder();
    QString proposed;
    // For the active file "/web/page.html" the proposal is "page.txt", for a project "site" it is
    // "site.txt"; a project name that already ends in ".txt" is not extended. Without either the
    // proposal stays empty.
    if (m_rbAnchorCurrent->isChecked() && !ActiveFileName().isEmpty())
        proposed = QFileInfo(ChangeExt(ActiveFileName(), QStringLiteral("txt"))).fileName();
    else if (!projectName.isEmpty())
        proposed = projectName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? projectName
                                                                                  : projectName + QStringLiteral(".txt");
    const QString filter = _("Text document") + QStringLiteral(" (*.txt);;") + _("all") + QStringLiteral(" (*)");
    TFileQuestion question(m_services.Window(), _("Save anchor list to"), projectDir, filter);
    question.Proposed = proposed;
    question.DefaultSuffix = QStringLiteral("txt");
    const QString name = Prompts().SaveFileName(question);
    // An empty name means that the question was cancelled; nothing is written.
    if (name.isEmpty())
        return;
    if (QFileInfo::exists(name)
        && MessageDialog(m_services.Caption(),
                         MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), {name}), mtConfirmation,
                         mbYes | mbNo)
               != mrYes)
        return;
    // The tree is flattened in the order shown: a node marked true for each file, followed by one
    // marked false for each of its anchors.
    QList<TAnchorExportNode> nodes;
    for (int i = 0; i < m_tvAnchors->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *file = m_tvAnchors->topLevelItem(i);
        nodes.append({true, file->text(0)});
        for (int c = 0; c < file->childCount(); ++c)
            nodes.append({false, file->child(c)->text(0)});
    }
    const QStringList lines = AnchorExportLines(projectName, projectDir, nodes, _("Project: "), _("Directory: "),
                                                _("File: "), _("Local anchors:"));
    if (const auto written = WriteFileAtomic(name, AnchorExportBytes(lines)); !written) {
        ErrorDialog(TMsgText::Plain(_("Error saving anchor list to file!") + QStringLiteral("\r\n") + written.Message()));
        return;
    }
    // The user may have saved the list over the file in the active window, which then has to show
    // the new content.
    if (ActiveFileName() == name)
        ReloadChanged({name});
}
