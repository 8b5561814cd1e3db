// The frame's parts: tool panel, left pages, document area, upper panel, status panels,
// menus; their sizes.
#include "editor/Queltofrm.h"

#include "editor/ExplorerPane.h"
#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmMacros.h"
#include "editor/UpperPanel.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/HListBox.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Action() finds the window's actions by name, so they have to exist before the menus are built.
// The order of the calls and of the names in the lists is the order in the menus.
void THauptForm::CreateMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("mnFile"));
    m_newMenu = m_fileMenu->addMenu(QStringLiteral("&New"));
    for (const char *n : {"ActionNewHtml", "ActionNewCss", "ActionNewJs", "ActionNewPhp", "ActionNewVbs",
                          "ActionNewPerl", "ActionNewText"})
        m_newMenu->addAction(Action(QString::fromLatin1(n)));
    m_fileMenu->addAction(Action("ActionOpen"));
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("&Recent files"));
    m_recentMenu->setObjectName(QStringLiteral("mnRecent"));
    // Without this policy Qt does not emit customContextMenuRequested, and the handler below would
    // never run.
    m_recentMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_recentMenu, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu popup(this);
        QAction *clear = popup.addAction(_("Clear list"));
        // exec waits until the popup closes and returns null when it is dismissed, which never
        // equals the entry; the question then does not appear.
        if (popup.exec(m_recentMenu->mapToGlobal(pos)) == clear
            && ConfirmDialog(_("Delete all entries from file list?"), mbYes))
            m_recentFiles->ClearAll();
    });
    m_fileMenu->addSeparator();
    for (const char *n : {"ActionSave", "ActionSaveAs", "ActionSaveAll", "ActionSaveHtml"})
        m_fileMenu->addAction(Action(QString::fromLatin1(n)));
    m_fileMenu->addSeparator();
    for (const char *n : {"ActionClose", "ActionCloseall", "ActionSelectDoc"})
        m_fileMenu->addAction(Action(QString::fromLatin1(n)));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(Action("ActionQuit"));
    m_prefMenu = menuBar()->addMenu(QStringLiteral("P&references"));
    m_prefMenu->setObjectName(QStringLiteral("mnPreferences"));
    m_dictMenu = m_prefMenu->addMenu(QStringLiteral("&Default dictionary language"));
    m_dictMenu->setObjectName(QStringLiteral("mnDictLanguage"));
    m_dictGroup = new QActionGroup(this);
    m_dictGroup->setExclusive(true);
    {
        auto *dicts = new QAction(QStringLiteral("Dictionaries .."), this);
        dicts->setObjectName(QStringLiteral("ActionDictionaries"));
        connect(dicts, &QAction::triggered, this, &THauptForm::SelectDictionaries);
        // Made here and not fetched through Action(), so it has to join m_actions itself; the key
        // dispatch searches that list.
        m_actions << dicts;
        // A submenu is placed by its menuAction, so this entry lands just above the dictionary
        // languages.
        m_prefMenu->insertAction(m_dictMenu->menuAction(), dicts);
    }
    m_engineMenu = m_prefMenu->addMenu(QStringLiteral("Pre&view"));
    m_engineMenu->setObjectName(QStringLiteral("mnPreviewEngine"));
    m_prefMenu->addSeparator();
    m_langMenu = m_prefMenu->addMenu(QStringLiteral("Desktop &language"));
    m_langMenu->setObjectName(QStringLiteral("mnDesktopLanguage"));
    // Preferences > "&Editor" comes first.
    m_editorPrefMenu = new QMenu(QStringLiteral("&Editor"), m_prefMenu);
    m_editorPrefMenu->setObjectName(QStringLiteral("mnEditorPrefs"));
    // addMenu could only append, hence the menu made by hand and inserted before the present first
    // entry. The order becomes Editor, Dictionaries, Default dictionary language, Preview, a
    // separator, Desktop language.
    m_prefMenu->insertMenu(m_prefMenu->actions().value(0), m_editorPrefMenu);
    // Before any key reaches the window: the key dispatch reads the layout from it.
    m_keyboard = new TKeyboardCommands(*m_services);
    // Install hangs the keyboard submenu into the editor preferences, so that menu has to be in
    // place by now.
    m_keyboard->Install();
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu->addAction(Action("ActionAbout"));
}

// Builds the frame from the outside in: the tool panel on top, below it a splitter with the left
// pages and the document area. Pages and panels are filled as soon as their containers exist, so
// the order of the steps counts.
void THauptForm::CreateLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_topPanel = new QWidget(central);
    m_topPanel->setObjectName(QStringLiteral("pnlTop"));
    m_topPanel->setFixedHeight(29);
    auto *top = new QHBoxLayout(m_topPanel);
    top->setContentsMargins(0, 0, 0, 0);
    m_pnlButtons = new QWidget(m_topPanel);
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    // The layout installs itself on the panel and belongs to it, which is why no pointer is kept;
    // the next line reaches it through layout().
    new QHBoxLayout(m_pnlButtons);
    m_pnlButtons->layout()->setContentsMargins(0, 0, 0, 0);
    m_viewPanel = new QWidget(m_topPanel);
    m_viewPanel->setObjectName(QStringLiteral("ViewPanel"));
    auto *view = new QHBoxLayout(m_viewPanel);
    view->setContentsMargins(0, 0, 0, 0);
    auto *selectDoc = new QToolButton(m_viewPanel);
    selectDoc->setDefaultAction(Action("ActionSelectDoc"));
    view->addWidget(selectDoc);
    // The stretch of 1 gives the buttons all spare width and pushes the view panel to the right
    // edge.
    top->addWidget(m_pnlButtons, 1);
    top->addWidget(m_viewPanel);

    m_splitter2 = new QSplitter(Qt::Horizontal, central);
    m_splitter2->setObjectName(QStringLiteral("Splitter2"));
    m_pcLeft = new QTabWidget(m_splitter2);
    m_pcLeft->setObjectName(QStringLiteral("pcLeft"));
    // Every page stays in sight at any width: long captions are shortened, never scrolled away.
    m_pcLeft->setUsesScrollButtons(false);
    m_pcLeft->setElideMode(Qt::ElideRight);
    m_explorer = new TExplorerPane(*m_services);
    m_explorer->Install();
    auto *docArea = new QWidget(m_splitter2);
    auto *docLayout = new QVBoxLayout(docArea);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->setSpacing(0);
    m_mdiArea = new QMdiArea(docArea);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    // Stepping through the subwindows in Qt's own way then follows the order of their last use,
    // not of their creation.
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Has no parent yet; addLayout below hands it to the document area's layout, which owns it
    // from then on.
    m_belowDocuments = new QVBoxLayout;
    m_belowDocuments->setContentsMargins(0, 0, 0, 0);
    m_belowDocuments->setSpacing(0);
    m_fileTabs = new TFileTabs(*m_services);
    m_fileTabs->Install();
    // Comes before the MDI area is added, because a vertical layout stacks in the order of the
    // calls: the upper panel has to stand above the documents. LinkUpperPage also needs the panel
    // to exist.
    CreateUpperPanel(docArea, docLayout);
    m_macros = new TMacroCommands(*m_services);
    m_macros->Install();
    docLayout->addWidget(m_mdiArea, 1);
    docLayout->addLayout(m_belowDocuments);
    // Both widgets are already children of the splitter; adding them explicitly fixes their order,
    // left pages at 0 and documents at 1. The stretch factor below and the sizes in FormShow count
    // on these positions.
    m_splitter2->addWidget(m_pcLeft);
    m_splitter2->addWidget(docArea);
    // When the window changes its width, the document area takes the difference and the left pages
    // keep theirs.
    m_splitter2->setStretchFactor(1, 1);
    outer->addWidget(m_topPanel);
    outer->addWidget(m_splitter2, 1);
    setCentralWidget(central);
    // Windows that open over this one leave its menus (and the document tabs) in sight.
    KeepInSight(menuBar());

    // Minimum widths, one for each panel; the loop's bound has to match their number. The first
    // five need 602 pixels together, and the last, at least 50 wide, stretches over the rest of
    // the bar.
    static const int widths[] = {197, 85, 85, 175, 60, 50};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        statusBar()->addWidget(l, i == 5 ? 1 : 0);
        m_panels << l;
    }

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &THauptForm::SubWindowActivated);
    // Qt sends this when the handle is moved, not for setSizes, so only a width the user chose is
    // stored. With the left pages at 180 the buttons keep their 210; at 300 they follow to 300.
    connect(m_splitter2, &QSplitter::splitterMoved, this, [this](int pos) {
        m_settings.Form.FormSplit = pos;
        m_pnlButtons->setMinimumWidth(qMax(210, m_pcLeft->width()));
        ShowStatus(true);
    });
}

void THauptForm::CreateUpperPanel(QWidget *docArea, QVBoxLayout *docLayout)
{
    m_upperPanel = new TUpperPanel(docArea);
    docLayout->addWidget(m_upperPanel);
    // One height serves all upper pages: ShowLinkedUpperPage applies the stored value to whichever
    // page it shows.
    connect(m_upperPanel, &TUpperPanel::heightDragged, this,
            [this](int h) { m_services->Settings().Form.EditSplit = h; });
    connect(m_pcLeft, &QTabWidget::currentChanged, this, [this](int index) {
        // Null when the last page has gone and the index is -1; no link matches then, and both
        // signals carry null.
        QWidget *left = m_pcLeft->widget(index);
        QWidget *upper = nullptr;
        // The first link of a left page wins if it has several.
        for (const auto &link : std::as_const(m_upperLinks))
            if (link.first == left) {
                upper = link.second;
                break;
            }
        if (upper)
            ShowLinkedUpperPage(upper);
        else
            emit m_services->upperPageChanged(nullptr);
        emit m_services->leftPageChanged(left);
    });
}

// Ties an upper page to a left page, so that choosing the left one brings up the other. Several
// left pages may share an upper page, which is added to the panel only once.
void THauptForm::LinkUpperPage(QWidget *leftPage, QWidget *upperPage)
{
    if (m_upperPanel->Pages()->indexOf(upperPage) < 0)
        m_upperPanel->AddPage(upperPage);
    m_upperLinks.append(qMakePair(leftPage, upperPage));
    // A left page already in front sends no currentChanged, so its upper page has to be shown
    // here.
    if (m_pcLeft->currentWidget() == leftPage)
        ShowLinkedUpperPage(upperPage);
}

void THauptForm::ShowLinkedUpperPage(QWidget *page)
{
    if (m_upperPanel->Pages()->indexOf(page) < 0)
        m_upperPanel->AddPage(page);
    m_upperPanel->ShowPage(page);
    m_upperPanel->SetPagesHeight(m_services->Settings().Form.EditSplit);
    emit m_services->upperPageChanged(page);
}

void THauptForm::setVisible(bool visible)
{
    // Only the first show places the window; hiding and showing it later leaves it where the user
    // put it. The placing comes before the base call, so that the window appears in its final
    // position.
    if (visible && !m_placed) {
        m_placed = true;
        RestoreWindowRect();
    }
    QMainWindow::setVisible(visible);
}

void THauptForm::RestoreWindowRect()
{
    const QRect stored = m_settings.Form.HForm;
    const QScreen *screen = NearestScreen(stored.center());
    // The frame's margins are not known yet: taken as none here, checked once it shows.
    const QRect fitted = screen ? FitIntoArea(stored, screen->availableGeometry()) : stored;
    resize(fitted.size());
    // Before the window exists, a move places the frame's corner (the window manager's gravity).
    move(fitted.topLeft());
}

void THauptForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The move made in there comes back through this handler; m_frameChecked, set beforehand,
    // stops the second round.
    FitFrameToScreen();
}

void THauptForm::FitFrameToScreen()
{
    // Once, when the window manager's frame is there after the first show (at the show, a move or
    // the first activation): a frame that reaches out of the screen (a title bar above it) comes
    // back inside.
    if (m_frameChecked || !isVisible()
        || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = frameGeometry();
    // Equal rectangles mean that the frame is not known yet. The flag stays unset, so a later move
    // tries again.
    if (frame == geometry())
        return;
    m_frameChecked = true;
    const QScreen *screen = NearestScreen(frame.center());
    if (!screen)
        return;
    const QRect fitted = FitIntoArea(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // resize counts without the frame, so only the difference is taken off. A frame 800 high that
    // has to fit into 768 takes 32 from a client height of 760, leaving 728. A frame that is
    // merely shifted keeps its size.
    resize(size() - (frame.size() - fitted.size()));
    move(fitted.topLeft());
}

void THauptForm::FormShow()
{
    if (m_settings.Form.State == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (m_settings.Form.State == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
    m_pcLeft->setCurrentIndex(0);
    // the explorer's splitter, the macro page closed
    emit m_services->windowShown();
    // The design width of the left panel is too narrow for its page captions in some
    // languages: a panel the user never resized starts wide enough for them.
    int split = m_settings.Form.FormSplit;
    // With captions 260 wide and a frame of 2, the panel gets 260 + 4 + 8 = 272, unless the
    // default is wider. The result is not stored, so it is worked out afresh at each start and
    // suits a changed language.
    if (split == TFormDefaults().FormSplit)
        split = qMax(split, m_pcLeft->tabBar()->sizeHint().width()
                                + 2 * m_pcLeft->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    // The documents are given at least 100: a window 900 wide with a split of 200 asks for 200 and
    // 700, one 250 wide for 200 and 100. The splitter scales the pair to the room it has.
    m_splitter2->setSizes({split, qMax(100, width() - split)});
    m_pnlButtons->setMinimumWidth(qMax(210, split));
    // Documents opened before the window shows make the empty one unnecessary.
    if (Documents().isEmpty())
        NewDocument(ftHtml, false);
    ShowStatus(true);
    // A platform that knows the frame already
    FitFrameToScreen();
}

void THauptForm::StoreWindowRect()
{
    // While minimized or maximized the last normal rectangle stays stored, so that the window can
    // return to it. pos() is the frame's corner and size() leaves the frame out, just as move and
    // resize in RestoreWindowRect take them.
    if (isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        m_settings.Form.HForm = QRect(pos(), size());
}

int THauptForm::GetClientLeft() const
{
    return width() + m_pcLeft->width() - m_mdiArea->width();
}

int THauptForm::GetClientTop() const
{
    return height() + m_topPanel->height() - m_mdiArea->height();
}
