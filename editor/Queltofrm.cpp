#include "editor/Queltofrm.h"
#include "editor/FindReplDlg.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/MainToolBar.h"
#include "editor/insert/InsertDialogs.h"
#include "editor/insert/URLDialog.h"
#include "editor/KeyFilePassword.h"
#include "platform/SaveFile.h"
#include "editor/MacroPage.h"
#include "editor/UpperPanel.h"
#include "publishing/TransferStat.h"

#include "editor/PreviewControl.h"
#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmPrefs.h"
#include "editor/QueltofrmPrint.h"
#include "editor/QueltofrmTemplates.h"
#include "editor/QueltofrmRemoveTags.h"
#include "editor/QueltofrmSearch.h"
#include "editor/QueltofrmTransfer.h"
#include "editor/ExplorerPane.h"
#include "editor/ProjectCommands.h"
#include "editor/SynEditSpell.h"
#include "editor/StartScreen.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "editor/Restart.h"
#include "foundation/IniFileUtils.h"
#include "foundation/LangUtils.h"
#include "foundation/LongWork.h"
#include "foundation/WinUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/StringUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectListItems.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "foundation/dialogs/ShellFileModel.h"
#include "foundation/dialogs/UserPrompts.h"
#include "foundation/dialogs/ViewRows.h"
#include "platform/LanguageIds.h"
#include "platform/SynEditKeyCmds.h"

#include <QAction>
#include <QActionGroup>
#include <QPrinter>
#include <QApplication>
#include <QKeySequence>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The key of a 16-bit shortcut value for a window that takes Qt's own shortcuts.
QKeySequence KeySequenceOf(quint16 shortCut)
{
    const int key = SynKeys::QtKeyOfVirtualKey(quint16(shortCut & 0xFF));
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (shortCut & 0x2000)
        mods |= Qt::ShiftModifier;
    if (shortCut & 0x4000)
        mods |= Qt::ControlModifier;
    if (shortCut & 0x8000)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

// Tags of the main window's commands (stored in the key file).
enum TMainCommand : int {
    cmNewHtml = 1001, // never bound to keys
    cmNewCss = 1002,
    cmNewJs = 1003,
    cmNewPhp = 1004,
    cmNewVbs = 1005,
    cmNewPerl = 1006,
    cmNewText = 1007,
    cmOpen = 1008,
    cmSave = 1009,
    cmSaveAs = 1010,
    cmSaveAll = 1011,
    cmSaveHtml = 1012,
    cmClose = 1013,
    cmCloseAll = 1014,
    cmSelectDoc = 1015,
};

constexpr quint16 kCtrl = 0x4000;
constexpr quint16 kShift = 0x2000;

} // namespace

// ---- services of the features ----------------------------------------------------

class THauptForm::TServices : public TMainWindowServices
{
public:
    explicit TServices(THauptForm &form) : TMainWindowServices(&form), m_form(form)
    {
        connect(TLongWork::Notifier(), &TLongWorkNotifier::changed, this, &TMainWindowServices::longWorkChanged);
    }

    QWidget *Window() const override { return &m_form; }
    QString Caption() const override { return _("Quelto") + m_form.ProgVersText(); }
    TEditorSettings &Settings() override { return m_form.Settings(); }
    const TProgramPaths &Paths() const override { return m_form.m_paths; }
    bool SettingsChanged() override { return m_form.SettingsChanged(); }
    void SetApplicationTitle(const QString &title) override { m_form.SetApplicationTitle(title); }

    bool LongWorkRunning() const override { return TLongWork::Busy(); }
    bool RefusedWhileBusy() override { return m_form.RefusedWhileBusy(); }
    QList<QAction *> BusyCommands() const override
    {
        QList<QAction *> busy;
        for (QAction *a : std::as_const(m_form.m_actions))
            if (IsBusyCommand(a))
                busy << a;
        return busy;
    }

    QList<TMDIForm *> Documents() const override { return m_form.Documents(); }
    TMDIForm *ActiveDocument() const override { return m_form.ActiveDocument(); }
    QStringList FilesInTabOrder() const override
    {
        return m_form.m_fileTabs->FileNames();
    }
    bool OpenFile(const QString &fileName) override { return m_form.OpenFile(fileName); }
    bool OpenFileAt(const QString &fileName, const TBufferCoord &caret, quint32 langId, int dateFormat) override
    {
        return m_form.LoadFileWindow(fileName, caret, langId, dateFormat);
    }
    bool HasDocument(const QString &fileName) const override { return m_form.WindowIndexOf(fileName) >= 0; }
    bool ActivateDocument(const QString &fileName) override
    {
        const int w = m_form.WindowIndexOf(fileName);
        if (w < 0)
            return false;
        m_form.ActivateWindow(w);
        return true;
    }
    TMDIForm *NewDocument(TFileTypes fileType, bool inCurrentFolder) override
    {
        return m_form.NewDocument(fileType, inCurrentFolder);
    }
    bool CloseAllDocuments(bool withCancel) override { return m_form.CloseAllDocuments(withCancel); }
    void RestartDocumentIds() override
    {
        m_form.m_newNr = 0;
        m_form.m_idList.Clear();
    }
    void RegisterDocumentId(int id) override { m_form.m_idList.Add(id); }
    void ShowStatus(bool updateTabs) override { m_form.ShowStatus(updateTabs); }
    void BringToFront(TMDIForm *doc) override { m_form.BringToFront(doc); }
    void CloseActiveDocument() override { m_form.CloseActive(); }
    bool SaveDocument(TMDIForm *doc) override { return m_form.SaveTextFromMDI(doc, false, true, false); }
    void ShowFileHint(const QString &text) override
    {
        QLabel *panel = m_form.m_panels[5];
        if (text.isEmpty()) {
            panel->setStyleSheet(QString());
            panel->setText(m_form.m_actHint);
            return;
        }
        panel->setStyleSheet(QStringLiteral("background: palette(tool-tip-base); color: blue"));
        panel->setText(text);
    }
    TMDIForm *NewWindow(TFileTypes fileType) override { return m_form.NewWindow(fileType); }
    void PlaceNewWindow(TMDIForm *form, const QString &caption, const TTabInfo &tab, const TMDIForm *beside) override
    {
        m_form.m_keyboard->GiveKeyStrokes(*form);
        const TFileTabBar *tabs = m_form.m_fileTabs->Bar();
        const int current = beside && beside->WinIndex() >= 0 && beside->WinIndex() < tabs->count()
                                ? beside->WinIndex()
                                : tabs->currentIndex();
        m_form.m_fileTabs->AddTab(current, caption, tab);
        m_form.RenumberWindows();
        m_form.BringToFront(form);
    }
    void FreezeDocuments(bool frozen) override { m_form.m_mdiArea->setUpdatesEnabled(!frozen); }
    void ClosePreview() override
    {
        if (m_form.Preview())
            m_form.Preview()->ClosePreview();
    }

    void AddExplorerHeader(QWidget *widget) override { m_form.m_explorer->AddHeader(widget); }
    QAction *Action(const QString &objectName) const override { return m_form.Action(objectName); }
    QTabWidget *LeftPages() const override { return m_form.m_pcLeft; }
    TUpperPanel *UpperPanel() const override { return m_form.m_upperPanel; }
    void AddViewButton(QToolButton *button) override
    {
        QLayout *row = m_form.m_viewPanel->layout();
        QWidget *before = row->count() > 0 ? row->itemAt(row->count() - 1)->widget() : nullptr;
        row->addWidget(button);
        // The tab order follows the row, whenever the button was made.
        if (before)
            QWidget::setTabOrder(before, button);
    }
    TFileTypes FileTypeOfExt(const QString &ext, TFileTypes def) const override
    {
        return m_form.FileTypeOfExt(ext, def);
    }
    TProjectInfo *ActiveProject() const override { return m_form.m_projects ? m_form.m_projects->ActProject() : nullptr; }
    QString HtmPath() const override { return m_form.HtmPath(); }
    const TCryptSettings &Crypt() const override
    {
        static const TCryptSettings defaults;
        return m_form.m_projects ? m_form.m_projects->Crypt() : defaults;
    }
    const QList<QAction *> &Actions() const override { return m_form.m_actions; }
    void AddActions(const QList<QAction *> &actions) override { m_form.m_actions << actions; }
    QMenu *Menu(TMenuSlot slot) const override
    {
        switch (slot) {
        case msFile:
            return m_form.m_fileMenu;
        case msView:
            return m_form.m_viewMenu;
        case msPreferences:
            return m_form.m_prefMenu;
        case msEditorPreferences:
            return m_form.m_editorPrefMenu;
        case msHelp:
            return m_form.m_helpMenu;
        }
        return nullptr;
    }
    void InsertMenu(QMenu *menu, TMenuSlot before) override
    {
        QMenu *next = Menu(before);
        m_form.menuBar()->insertMenu(next ? next->menuAction() : nullptr, menu);
    }

    TStartScreen *StartScreen() const override { return m_form.m_startScreen; }
    void FreezeWindow(bool on) override
    {
        if (on) {
            // The start screen shows project and files while the main window is away.
            m_frozeMain = m_form.isVisible();
            if (m_frozeMain) {
                m_form.StoreWindowRect();
                m_form.hide();
            }
            m_ownScreen = !m_form.m_startScreen;
            if (m_ownScreen) {
                m_form.m_startScreen = new TStartScreen(&m_form);
                m_form.m_startScreen->ShowMsg(VersInfo);
            }
            m_form.m_startScreen->ShowStatus(_("Loading project ..."));
        } else {
            if (m_ownScreen && m_form.m_startScreen) {
                m_form.m_startScreen->close();
                m_form.m_startScreen->deleteLater();
                m_form.m_startScreen = nullptr;
            }
            m_ownScreen = false;
            if (m_frozeMain)
                m_form.show();
            m_frozeMain = false;
        }
    }

    QString ExplorerFolder() const override { return m_form.ExplorerFolder(); }
    void ShowFolderInTree(const QString &folder) override { m_form.ShowFolderInTree(folder); }
    void ShowFileInExplorer(const QString &fileName) override { m_form.ShowFileInExplorer(fileName); }

    TPreviewControl *Preview() const override { return m_form.Preview(); }
    TSynCustomHighlighter *Highlighter(TFileTypes type) const override { return m_form.m_highlighters[type].get(); }
    TSynEditProperties &EditorProps(TFileTypes type) override { return m_form.m_editorProps[type]; }
    TSynGutterProperties &GutterProps(TFileTypes type) override { return m_form.m_gutterProps[type]; }
    void RefilterExplorer() override { m_form.RefilterExplorer(); }
    void RestartAutoSave() override
    {
        const int minutes = m_form.Settings().Config.AutoSave;
        if (minutes > 0)
            m_form.m_saveTimer->start(minutes * 60000);
        else
            m_form.m_saveTimer->stop();
    }

    TSynEditSpellCheck *SpellChecker() const override { return m_form.SpellChecker(); }
    QList<QPair<QString, quint16>> DictLanguages() const override { return m_form.DictLanguages(); }

    QString OpenFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return Prompts().OpenFileName(TFileQuestion(&m_form, title, dir, filter));
    }
    QString SaveFileName(const QString &title, const QString &dir, const QString &proposed, const QString &filter,
                         const QString &defExt) override
    {
        TFileQuestion question(&m_form, title, dir, filter);
        question.Proposed = proposed;
        question.DefaultSuffix = defExt;
        return Prompts().SaveFileName(question);
    }

private:
    THauptForm &m_form;
    // What FreezeWindow(true) did, for FreezeWindow(false) to undo: the main window hidden, a
    // start screen of its own (during the start the program's own one is up already).
    bool m_frozeMain = false;
    bool m_ownScreen = false;
};

// ---- creation ------------------------------------------------------------------

THauptForm::THauptForm(const QStringList &args, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HauptForm"));
    m_services = new TServices(*this);
    FormCreate(args);
}

THauptForm::~THauptForm()
{
    qApp->removeEventFilter(this);
    // The document area outlives this part of the form: no activation may reach it any more.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    disconnect(m_fileTabs->Bar(), nullptr, m_fileTabs, nullptr);
    // The features hear their widgets die after this body: the services they ask go last.
    m_services->setParent(nullptr);
    m_services->setParent(this);
    InsertDialogs::SetUrlOptions(nullptr);
    TSettingsHub::Instance().SetFileName(QString());
}

TTransferDriver *THauptForm::Transfer() const
{
    return m_transferCommands ? m_transferCommands->Driver() : nullptr;
}

TTransferStatus *THauptForm::TransferStatus() const
{
    return m_transferCommands ? m_transferCommands->Status() : nullptr;
}

QAction *THauptForm::Action(const QString &objectName) const
{
    for (QAction *a : m_actions) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

void THauptForm::CreateActions()
{
    auto add = [this](const char *name, const char *caption, int tag, quint16 key, const char *hint,
                      auto slot) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        QueltoAction::Setup(a, tag, key, QStringLiteral("File"), QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    add("ActionNewHtml", "&Html document", cmNewHtml, 0, "New HTML document", [this] { NewDocument(ftHtml, true); });
    add("ActionNewCss", "&Central style sheets", cmNewCss, 0, "New style sheet", [this] { NewDocument(ftCss, true); });
    add("ActionNewJs", "&Javascript", cmNewJs, 0, "New Javascript", [this] { NewDocument(ftJs, true); });
    add("ActionNewPhp", "P&hp file", cmNewPhp, 0, "New PHP file", [this] { NewDocument(ftPhp, true); });
    add("ActionNewVbs", "&Visual Basic script", cmNewVbs, 0, "New Visual Basic script",
        [this] { NewDocument(ftVbs, true); });
    add("ActionNewPerl", "&Perl script", cmNewPerl, 0, "New Perl script", [this] { NewDocument(ftPerl, true); });
    add("ActionNewText", "&Text document", cmNewText, 0, "New text document", [this] { NewDocument(ftText, true); });
    add("ActionOpen", "&Open ..", cmOpen, kCtrl | 'O', "Open file", [this] {
        const QString name = m_services->OpenFileName(_("Open file"), HtmPath(), AllFilesFilter());
        if (!name.isEmpty())
            OpenFile(name);
    });
    QAction *save = add("ActionSave", "&Save", cmSave, 0x71 /* F2 */, "Save file", [this] {
        if (TMDIForm *doc = ActiveDocument())
            SaveTextFromMDI(doc, false, true, false);
    });
    QueltoAction::SetSecondShortCut(save, kCtrl | 'S');
    add("ActionSaveAs", "Save &as ..", cmSaveAs, 0, "Save file as", [this] {
        if (TMDIForm *doc = ActiveDocument()) {
            const TTextStatus old = doc->Status();
            if (old != tsNew)
                doc->SetStatus(tsChange);
            if (!SaveTextFromMDI(doc, false, true, false) && old == tsReadOnly && doc->Status() != tsOld)
                doc->SetStatus(tsReadOnly);
            else if (old == tsReadOnly && doc->Status() == tsOld && doc->TextBuffer()->Modified())
                doc->SetStatus(tsReadOnly);
        }
    });
    add("ActionSaveAll", "Save &all", cmSaveAll, kCtrl | kShift | 'S', "Save all files", [this] {
        for (TMDIForm *doc : Documents())
            SaveTextFromMDI(doc, false, false, false);
    });
    add("ActionSaveHtml", "Save as &HTML", cmSaveHtml, 0, "Save template as HTML", [this] { SaveAsHtml(); });
    add("ActionClose", "&Close", cmClose, kCtrl | 0x73 /* F4 */, "Close file", [this] { CloseActive(); });
    add("ActionCloseall", "&Close all", cmCloseAll, 0, "Close all files", [this] { CloseAll(); });
    add("ActionSelectDoc", "Select &Document", cmSelectDoc, 0, "Select document", [this] {
        QMenu menu(this);
        const QList<TMDIForm *> docs = Documents();
        for (int i = 0; i < docs.size(); ++i) {
            QAction *a = menu.addAction(docs.at(i)->Caption());
            connect(a, &QAction::triggered, this, [this, i] { ActivateWindow(i); });
        }
        menu.exec(m_viewPanel->mapToGlobal(QPoint(0, m_viewPanel->height() + 2)));
    });
    auto *quit = new QAction(QStringLiteral("&Quit"), this);
    quit->setObjectName(QStringLiteral("ActionQuit"));
    connect(quit, &QAction::triggered, this, [this] {
        // during long work the close asks, cancels and waits for its end first
        if (TLongWork::Busy() || CloseAllDocuments(true))
            close();
    });
    m_actions << quit;
    auto *about = new QAction(QStringLiteral("About &program"), this);
    about->setObjectName(QStringLiteral("ActionAbout"));
    connect(about, &QAction::triggered, this, &THauptForm::ShowAbout);
    m_actions << about;
}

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
    m_recentMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_recentMenu, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu popup(this);
        QAction *clear = popup.addAction(_("Clear list"));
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
        m_actions << dicts;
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
    m_prefMenu->insertMenu(m_prefMenu->actions().value(0), m_editorPrefMenu);
    // Before any key reaches the window: the key dispatch reads the layout from it.
    m_keyboard = new TKeyboardCommands(*m_services);
    m_keyboard->Install();
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu->addAction(Action("ActionAbout"));
}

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
    new QHBoxLayout(m_pnlButtons);
    m_pnlButtons->layout()->setContentsMargins(0, 0, 0, 0);
    m_viewPanel = new QWidget(m_topPanel);
    m_viewPanel->setObjectName(QStringLiteral("ViewPanel"));
    auto *view = new QHBoxLayout(m_viewPanel);
    view->setContentsMargins(0, 0, 0, 0);
    auto *selectDoc = new QToolButton(m_viewPanel);
    selectDoc->setDefaultAction(Action("ActionSelectDoc"));
    view->addWidget(selectDoc);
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
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    m_fileTabs = new TFileTabs(*m_services);
    m_fileTabs->Install();
    CreateUpperPanel(docArea, docLayout);
    m_macros = new TMacroCommands(*m_services);
    m_macros->Install();
    docLayout->addWidget(m_mdiArea, 1);
    docLayout->addWidget(m_fileTabs->Bar());
    m_splitter2->addWidget(m_pcLeft);
    m_splitter2->addWidget(docArea);
    m_splitter2->setStretchFactor(1, 1);
    outer->addWidget(m_topPanel);
    outer->addWidget(m_splitter2, 1);
    setCentralWidget(central);

    static const int widths[] = {197, 85, 85, 175, 60, 50};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        statusBar()->addWidget(l, i == 5 ? 1 : 0);
        m_panels << l;
    }

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &THauptForm::SubWindowActivated);
    connect(m_explorer->NavSplitter(), &QSplitter::splitterMoved, this,
            [this](int pos) { m_settings.Form.NavSplit = pos; });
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
    connect(m_upperPanel, &TUpperPanel::heightDragged, this,
            [this](int h) { m_services->Settings().Form.EditSplit = h; });
    connect(m_pcLeft, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *left = m_pcLeft->widget(index);
        for (const auto &link : std::as_const(m_upperLinks))
            if (link.first == left) {
                ShowUpperPage(link.second);
                return;
            }
        emit m_services->upperPageChanged(nullptr);
    });
}

void THauptForm::LinkUpperPage(QWidget *leftPage, QWidget *upperPage)
{
    if (m_upperPanel->Pages()->indexOf(upperPage) < 0)
        m_upperPanel->AddPage(upperPage);
    m_upperLinks.append(qMakePair(leftPage, upperPage));
    if (m_pcLeft->currentWidget() == leftPage)
        ShowUpperPage(upperPage);
}

void THauptForm::ShowUpperPage(QWidget *page)
{
    if (m_upperPanel->Pages()->indexOf(page) < 0)
        m_upperPanel->AddPage(page);
    m_upperPanel->ShowPage(page);
    m_upperPanel->SetPagesHeight(m_services->Settings().Form.EditSplit);
    emit m_services->upperPageChanged(page);
}

void THauptForm::FormCreate(const QStringList &args)
{
    // The settings file the command line names, and the dictionaries built while the window is.
    GetProgramPaths(m_paths.AppPath, m_paths.UserPath);
    m_paths.DictPath = PrgPath + QStringLiteral("dict/");
    m_comLineFiles.clear();
    ReadCommandLine(args);
    m_spellCheck = new TSynEditSpellCheck(this, caText);
    StartDictionaries();

    CreateActions();
    // Features add to it while they are installed; the preview puts its commands first.
    m_viewMenu = new QMenu(QStringLiteral("&View"), this);
    m_viewMenu->setObjectName(QStringLiteral("mnView"));
    CreateLayout();
    CreateMenus();
    m_projects = new TProjectCommands(*m_services);
    m_projects->Install();
    connect(m_services, &TMainWindowServices::activeProjectChanged, this, &THauptForm::UpdateSearchScope);
    connect(m_services, &TMainWindowServices::activeDocumentChanged, this, &THauptForm::UpdateSearchScope);
    WatchLongWork();
    GnuGetText::TranslateComponent(this);

    SetMainForm(this);
    m_programArgs = args;
    InitProgramInfo(QStringLiteral("Lindaro"), QStringLiteral(" - Vers. 6.4"),
                    QStringLiteral(QUELTO_COPYRIGHT), 3, m_progVersName, m_progVersText, m_progVersDate);
    SetApplicationTitle(QStringLiteral("Lindaro"));

    m_idList.Clear();
    m_languages = new TLanguageList(PrgPath, QString(), this);
    m_languages->SetMenu(m_langMenu);
    m_languages->LoadLanguageNames(LangCode());
    m_languages->OnLanguageItemClick = [this](QObject *, const QString &code) {
        Restart::ChangeInterfaceLanguage(code, this, m_programArgs);
    };
    m_ideDecComma = LangCode().compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0;
    m_paths.LogName = ChangeExt(m_paths.IniName, QStringLiteral("log"));
    ReadSettings();
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, &THauptForm::WriteSettingsSections);
    m_transferCommands = new TTransferCommands(*m_services);
    m_transferCommands->Install();
    // search in files and anchor list: pages, filter and the four search histories
    m_search = new TSearchPages(*this);
    m_search->LoadFromIni(*TUnicodeIniFile::CreateForRead(m_paths.IniName));
    m_printing = new TPrintCommands(*m_services);
    m_printing->Install();
    m_removeTags = new TRemoveTagsCommand(*m_services);

    CreatePreview();
    TranslateLateTexts();

    m_recentFiles = std::make_unique<THistoryList>();
    m_recentFiles->SetMaxLen(10);
    m_recentFiles->LoadFromIni(m_paths.IniName, QStringLiteral("RecentFiles"));
    m_recentFiles->SetMenu(m_recentMenu);
    m_recentFiles->OnAutoItemClick = [this](QObject *, const QString &text) { OpenFile(text); };

    for (int t = 0; t < FileTypeCount; ++t) {
        m_highlighters[t] = CreateHighlighter(TFileTypes(t));
        if (m_highlighters[t]) {
            HighlighterFiles::Load(*m_highlighters[t], TFileTypes(t), m_paths.IniName, PrgPath, PrgName);
        }
    }

    m_saveTimer = new QTimer(this);
    connect(m_saveTimer, &QTimer::timeout, this, &THauptForm::AutoSaveAll);
    if (m_settings.Config.AutoSave > 0)
        m_saveTimer->start(m_settings.Config.AutoSave * 60000);

    m_preferences = new TPreferenceCommands(*m_services);
    m_preferences->Install();
    // after every feature added its items
    m_preferences->OrderPreferenceMenu();
    qApp->installEventFilter(this);
}

void THauptForm::ReadCommandLine(const QStringList &args)
{
    m_paths.IniName = MakeFileName(m_paths.AppPath, PrgName, QStringLiteral("ini"));
    for (const QString &arg : args) {
        if (arg == QLatin1String("-") || arg == QLatin1String("--"))
            continue;
        if (arg.startsWith(QLatin1Char('-'))) {
            QString opt = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
            // The name is taken literally here; only the language file's folder expands it.
            if (MatchOptionKey(opt, QStringLiteral("ini")))
                m_paths.IniName = MakeFileName(m_paths.AppPath, opt, QStringLiteral("ini"));
            continue;
        }
        m_comLineFiles << arg;
    }
}

TFormDefaults THauptForm::FormDefaults() const
{
    TFormDefaults d;
    if (m_macros)
        d.MinMacroSplit = m_macros->MacroPage()->MinListWidth();
    return d;
}

void THauptForm::ReadSettings()
{
    const auto ini = TUnicodeIniFile::CreateForRead(m_paths.IniName);
    ReadConfigSection(*ini, m_settings.Config, LanguageIds::SystemLangId(), LangCode());
    SetCustomColors(m_settings.Config.CustomColors);
    m_ideDecComma = m_settings.Config.DecimalComma;
    m_projects->ReadProjectsSection(*ini);
    ReadDictionariesSection(*ini, m_settings);
    ReadFormSection(*ini, m_settings.Form, FormDefaults());
    for (int t = 0; t < FileTypeCount; ++t) {
        m_editorProps[t] = DefaultSynEditProperties(TFileTypes(t));
        m_gutterProps[t] = TSynGutterProperties();
        ReadFileTypeSection(*ini, FileTypeRow(TFileTypes(t)).Section, m_editorProps[t], m_gutterProps[t]);
    }
    ReadPrinterSection(*ini, m_settings.Printer);
    ReadListSections(*ini, m_settings);
}

void THauptForm::CreatePreview()
{
    TPreviewControl::THooks hooks;
    hooks.ActiveDocument = [this]() -> std::optional<TPreviewDocument> {
        if (TMDIForm *doc = ActiveDocument())
            return PreviewDocumentOf(*doc);
        return std::nullopt;
    };
    hooks.HtmPath = [this] { return HtmPath(); };
    m_preview = std::make_unique<TPreviewControl>(this, m_settings.Config, hooks);
    m_preview->FormCreate();

    auto addCmd = [this](const char *name, const char *caption, int tag, quint16 key, auto slot) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        QueltoAction::Setup(a, tag, key, QStringLiteral("View"), a->text().remove(QLatin1Char('&')));
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    // before what the features put into the menu
    QAction *featureItems = m_viewMenu->actions().value(0);
    m_viewMenu->insertAction(featureItems, addCmd("ActionPreview", "Pre&view", 2001, 0x7B /* F12 */,
                                                  [this] { m_preview->ActionPreview(); }));
    m_viewMenu->insertAction(featureItems, addCmd("ActionReference", "Html &reference", 2002, 0x7A /* F11 */,
                                 [this] {
                                     // the command's key in the current layout switches back
                                     m_preview->ActionShowRef(KeySequenceOf(QueltoAction::ShortCut(Action("ActionReference"))));
                                 }));
    m_viewMenu->insertAction(featureItems, addCmd("ActionHelp", "&Help", 2003, 0x70 /* F1 */,
                                                  [this] { m_preview->ActionShowHelp(); }));
    menuBar()->insertMenu(m_prefMenu->menuAction(), m_viewMenu);

    auto *group = new QActionGroup(this);
    QAction *classic = m_engineMenu->addAction(QStringLiteral("Classic browser"));
    QAction *edge = m_engineMenu->addAction(QStringLiteral("Edge browser"));
    classic->setObjectName(QStringLiteral("ActionClassicBrowser"));
    edge->setObjectName(QStringLiteral("ActionEdgeBrowser"));
    for (QAction *a : {classic, edge}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    auto sync = [this, classic, edge] {
        const bool useEdge = m_preview->UseEdgeBrowser();
        edge->setChecked(useEdge);
        classic->setChecked(!useEdge);
    };
    connect(classic, &QAction::triggered, this, [this, sync] {
        m_preview->SetPreviewBrowser(false);
        sync();
        SettingsChanged();
    });
    connect(edge, &QAction::triggered, this, [this, sync] {
        m_preview->SetPreviewBrowser(true);
        sync();
        SettingsChanged();
    });
    connect(m_engineMenu, &QMenu::aboutToShow, this, sync);
}

namespace {

// How long the start screen shows each dictionary's name at least; QUELTO_START_PAUSE_MS
// changes it for measurements.
int dictionaryPauseMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUELTO_START_PAUSE_MS", &ok);
    return ok && ms >= 0 ? ms : 500;
}

// The ids of the dictionaries to load; none for all.
TIdArray dictionaryIds(const QList<int> &chosen)
{
    TIdArray ids;
    for (int id : chosen) {
        if (id > 0)
            ids.push_back(quint16(id));
    }
    return ids;
}

} // namespace

void THauptForm::StartDictionaries()
{
    // Read again with the rest (ReadSettings): which dictionaries, and the language a new
    // document checks in.
    {
        const auto ini = TUnicodeIniFile::CreateForRead(m_paths.IniName);
        ReadConfigSection(*ini, m_settings.Config, LanguageIds::SystemLangId(), LangCode());
        ReadDictionariesSection(*ini, m_settings);
    }
    LoadDictionaryFolder();
}

void THauptForm::LoadDictionaryFolder()
{
    m_spellCheck->SetOptions(sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords);
    m_spellCheck->LoadDictionaries(m_paths.DictPath, dictionaryIds(m_settings.Dictionaries));
    // Built on a worker while the window is built, the names are shown and the rest of the
    // start goes on (Init waits for it at its end, WaitForStartScreen); every other language
    // when it is first chosen.
    m_spellCheck->PrepareDictionaries({quint16(m_settings.Config.DictionaryLanguage)});
}

void THauptForm::LoadDictionaries()
{
    // Another folder given after the window was made (SetDictPath) is loaded now.
    if (QDir(m_spellCheck->DictionaryPath()) != QDir(m_paths.DictPath))
        LoadDictionaryFolder();
    // The project's language too, when it is another one.
    m_spellCheck->PrepareDictionaries({m_projects->TextLangId()});
    // Each dictionary of the folder that was to be loaded, in the order of loading.
    const TIdArray ids = dictionaryIds(m_settings.Dictionaries);
    QList<quint16> shown;
    for (const TDictionaryProps &d : m_spellCheck->AllDictionaries())
        if (ids.empty() || std::find(ids.begin(), ids.end(), d.Id) != ids.end())
            shown << d.Id;
    if (m_startScreen) {
        QStringList names;
        for (quint16 id : std::as_const(shown))
            names << TSynEditSpellCheck::LanguageNameOf(id);
        connect(m_spellCheck, &TSynEditSpellCheck::DictReady, m_startScreen, &TStartScreen::Recheck);
        const QPointer<TSynEditSpellCheck> checker = m_spellCheck;
        m_startScreen->ShowNames(names, dictionaryPauseMs(), [checker, shown](int index) {
            return !checker || checker->DictionaryReady(shown.at(index));
        });
    }
    QList<TDictLanguage> langs;
    m_spellCheck->GetDictLanguages(langs);
    m_dictLangList.clear();
    m_dictLangIds.clear();
    for (const TDictLanguage &l : std::as_const(langs)) {
        m_dictLangList << l.Name;
        m_dictLangIds << l.Id;
    }
    BuildDictionaryMenu();
}

void THauptForm::BuildDictionaryMenu()
{
    m_dictMenu->clear();
    auto add = [this](const QString &caption, int id) {
        QAction *a = m_dictMenu->addAction(caption);
        a->setCheckable(true);
        a->setData(id);
        a->setChecked(id == m_settings.Config.DictionaryLanguage);
        m_dictGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, id] {
            m_settings.Config.DictionaryLanguage = id;
            SettingsChanged();
        });
    };
    add(_("&None"), 0);
    m_dictMenu->addSeparator();
    for (int i = 0; i < m_dictLangList.size(); ++i)
        add(m_dictLangList.at(i), m_dictLangIds.at(i));
}

void THauptForm::SelectDictionaries()
{
    // Every installed dictionary, ticked when it is loaded at start (all when the list is empty).
    TEntryList entries;
    QList<quint16> ids;
    for (const TDictionaryProps &d : m_spellCheck->AllDictionaries()) {
        if (d.Id == 0 || ids.contains(d.Id))
            continue;
        const bool ticked = m_settings.Dictionaries.isEmpty() || m_settings.Dictionaries.contains(d.Id);
        entries.append(TListEntry{TSynEditSpellCheck::LanguageNameOf(d.Id), ticked ? 1 : 0});
        ids << d.Id;
    }
    if (!ExecuteSelectListItemsDialog(MainFormCenterPos, windowTitle(), _("Select dictionaries to be loaded"),
                                      _("Languages"), entries))
        return;
    m_settings.Dictionaries.clear();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).object.toInt() & 1)
            m_settings.Dictionaries << ids.at(i);
    }
    // Kept whether or not the program restarts now.
    SettingsChanged();
    Restart::RequestRestart(_("To change the selection of dictionaries, the program must be restarted!"), this,
                            m_programArgs);
}

QList<QPair<QString, quint16>> THauptForm::DictLanguages() const
{
    QList<QPair<QString, quint16>> out;
    for (int i = 0; i < m_dictLangList.size(); ++i)
        out.append({m_dictLangList.at(i), m_dictLangIds.at(i)});
    return out;
}

void THauptForm::SelectDocumentDictionary(TMDIForm *form)
{
    if (form && (form->FileType() == ftHtml || form->FileType() == ftText))
        m_spellCheck->SelectDictionary(quint16(form->TextLangId()));
    else
        m_spellCheck->SelectDictionary(quint16(0));
    if (form)
        form->TextBuffer()->update();
}

bool THauptForm::Init()
{
    m_startScreen = new TStartScreen(this);
    m_startScreen->ShowMsg(VersInfo);
    m_startScreen->ShowStatus(_("Loading dictionaries ..."));
    TLongWork::ProcessEvents();
    LoadDictionaries();
    m_preview->Init(m_paths.IniName);
    FindReplDialog()->LoadFromIni(m_paths.IniName);
    InsertDialogs::LoadFromIni(*TUnicodeIniFile::CreateForRead(m_paths.IniName));
    InsertDialogs::SetAppPath(m_paths.AppPath); // image downloads
    InsertDialogs::SetUrlOptions([this](TURLEingabeDialog &dlg) {
        dlg.DecComma = m_ideDecComma;
        dlg.SizeDec1000 = m_settings.Config.FileSizeFormat;
        const TProjectInfo *project = m_projects ? m_projects->ActProject() : nullptr;
        dlg.LinkCase = project ? project->CaseMode : tcNone;
    });
    m_startScreen->ShowStatus(_("Loading project ..."));
    m_startScreen->ShowProject(QString());
    TLongWork::ProcessEvents();
    SetShellDirDialogIni(m_paths.IniName, QStringLiteral("RecentFolders"));

    // The HTML character list in the interface language.
    HtmlCharDialog()->LoadCharList(PrgPath, QStringLiteral("html-codes.txt"), HtmlCharListFileName(LangCode()));
    m_macros->LoadMacros();

    m_keyboard->LoadKeyLayout();

    // Projects root, default project, project choice and the command-line files.
    const QString rootBefore = m_settings.Config.StdPath;
    const int projectsBefore = m_projects->Count();
    if (!m_projects->StartUp(m_comLineFiles)) {
        if (m_startScreen)
            m_startScreen->close();
        return false;
    }

    m_printing->SelectPrinter();
    WaitForStartScreen();
    if (m_startScreen) {
        m_startScreen->close();
        m_startScreen->deleteLater();
    }
    m_initDone = true;
    // From now on saves write the settings file: a start the user cancels leaves it as it was.
    TSettingsHub::Instance().SetFileName(m_paths.IniName);
    // What a killed writer left beside the files this program keeps.
    RemoveDeadTemporariesIn(m_paths.AppPath);
    RemoveDeadTemporariesIn(m_projects->ProjFilePath());
    for (int i = 0; i < m_projects->Count(); ++i)
        RemoveDeadTemporaries(m_projects->Project(i)->ProjFileName);
    for (TMDIForm *doc : Documents())
        if (!doc->TextName().isEmpty())
            RemoveDeadTemporaries(doc->TextName());
    // A root chosen or a project made while starting is kept at once.
    if (m_settings.Config.StdPath != rootBefore || m_projects->Count() != projectsBefore)
        SettingsChanged();
    return true;
}

void THauptForm::WaitForStartScreen()
{
    // The window shows with each name shown its time and the dictionaries being built ready to check.
    // A screen nobody sees any more needs no pauses.
    if (m_startScreen && !m_startScreen->isVisible())
        m_startScreen->SkipPauses();
    TLongWork::WaitUntil([this] {
        return m_spellCheck->AllDictionariesReady() && (!m_startScreen || m_startScreen->NamesShown());
    });
}

void THauptForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void THauptForm::FormShow()
{
    const QRect r = m_settings.Form.HForm;
    move(r.left(), r.top());
    resize(r.width(), r.height());
    if (m_settings.Form.State == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (m_settings.Form.State == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
    m_pcLeft->setCurrentIndex(0);
    m_macros->ShowMacroPanel(false);
    m_splitter2->setSizes({m_settings.Form.FormSplit, qMax(100, width() - m_settings.Form.FormSplit)});
    m_explorer->NavSplitter()->setSizes({m_settings.Form.NavSplit, qMax(50, height() - m_settings.Form.NavSplit)});
    m_pnlButtons->setMinimumWidth(qMax(210, m_settings.Form.FormSplit));
    if (Documents().isEmpty())
        NewDocument(ftHtml, false);
    ShowStatus(true);
}

void THauptForm::StoreWindowRect()
{
    if (isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        m_settings.Form.HForm = QRect(pos(), size());
}

void THauptForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // Long work stops first (a search after its file, a transfer after its last reports);
    // the window closes when it has ended.
    if (CloseDuringLongWork()) {
        event->ignore();
        return;
    }
    StoreWindowRect();
    // Closing the window may be cancelled like File > Quit.
    if (!CloseAllDocuments(true)) {
        event->ignore();
        return;
    }
    FormClose();
    m_closed = true;
    event->accept();
}

void THauptForm::FormClose()
{
    const Qt::WindowStates st = windowState();
    m_settings.Form.State = st & Qt::WindowMinimized ? 1 : st & Qt::WindowMaximized ? 2 : 0;
    if (m_preview)
        m_preview->ClosePreview();
    hide();
    // Every owner of a section still lives: the one rewrite of the settings file at the end.
    SaveSettings();
    // The browser cache goes with the preview windows.
    m_preview.reset();
}

bool THauptForm::SaveSettings()
{
    if (!WriteSettingsFile())
        return false;
    // The macros are written even when the key file was not.
    const bool keys = m_keyboard->SaveKeyLayout();
    const auto macros = m_macros->SaveMacros();
    if (!macros)
        ErrorDialog(TMsgText::Plain(macros.Message()));
    return macros.Ok() && keys;
}

bool THauptForm::SettingsChanged()
{
    // A dialog that reports a change while the settings are being written waits for the end.
    if (m_writingSettings || m_closed || !m_initDone)
        return true;
    StoreWindowRect();
    return WriteSettingsFile();
}

void THauptForm::SetDynTB(bool on)
{
    if (m_settings.Config.Toolbar == on)
        return;
    m_settings.Config.Toolbar = on;
    SettingsChanged();
}

bool THauptForm::WriteSettingsFile()
{
    m_projects->WriteProjectFiles();
    if (const auto saved = TSettingsHub::Instance().Save(); !saved) {
        ErrorDialog(TMsgText::Plain(saved.Message()));
        return false;
    }
    return true;
}

void THauptForm::WriteSettingsSections(TUnicodeIniFile &ini)
{
    const QScopedValueRollback<bool> writing(m_writingSettings, true);
    // The colour pickers edit the shared list; an unchanged list keeps its stored text.
    TColorList stored{};
    SetCustomColors(stored, m_settings.Config.CustomColors);
    if (stored != CustomColorList())
        m_settings.Config.CustomColors = GetCustomColors();
    WriteConfigSection(ini, m_settings.Config);
    m_projects->WriteProjectsSection(ini);
    WriteDictionariesSection(ini, m_settings);
    WriteFormSection(ini, m_settings.Form);
    for (int t = 0; t < FileTypeCount; ++t)
        WriteFileTypeSection(ini, FileTypeRow(TFileTypes(t)).Section, m_editorProps[t], m_gutterProps[t]);
    WritePrinterSection(ini, m_settings.Printer);
    WriteListSections(ini, m_settings);
    if (m_search)
        m_search->SaveToIni(ini);
    if (m_recentFiles)
        m_recentFiles->SaveToIni(ini, QStringLiteral("RecentFiles"), true);
    if (KeyFilePassword::IsStored(ini))
        ini.SetAccess(TFileAccess::Private);
}

// ---- document windows -----------------------------------------------------------

void THauptForm::RemoveTags()
{
    m_removeTags->RemoveTags();
}

QString THauptForm::HtmPath() const
{
    return m_projects ? m_projects->HtmPath() : QString();
}

bool THauptForm::LoadingProj() const
{
    return m_projects && m_projects->LoadingProj();
}

int THauptForm::GetId()
{
    return m_idList.NewId();
}

QList<TMDIForm *> THauptForm::Documents() const
{
    QList<TMDIForm *> out;
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if (auto *f = qobject_cast<TMDIForm *>((*it)->widget()); f && f->Status() != tsClose)
            out << f;
    }
    return out;
}

TMDIForm *THauptForm::ActiveDocument() const
{
    if (QMdiSubWindow *sub = m_mdiArea->currentSubWindow()) {
        if (auto *f = qobject_cast<TMDIForm *>(sub->widget()); f && f->Status() != tsClose)
            return f;
    }
    const QList<TMDIForm *> docs = Documents();
    return docs.isEmpty() ? nullptr : docs.first();
}

QMdiSubWindow *THauptForm::SubWindowOf(const TMDIForm *form) const
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
        if (sub->widget() == form)
            return sub;
    }
    return nullptr;
}

TMDIForm *THauptForm::DocumentById(int id) const
{
    for (TMDIForm *f : Documents()) {
        if (f->DocId() == id)
            return f;
    }
    return nullptr;
}

TFileTypes THauptForm::FileTypeOfExt(const QString &ext, TFileTypes def) const
{
    QStringList lists;
    for (int t = 0; t < FileTypeCount; ++t)
        lists << m_editorProps[t].Types;
    return ::FileTypeOfExt(ext, lists, def);
}

TMDIForm *THauptForm::NewWindow(TFileTypes fileType)
{
    auto *form = new TMDIForm(this, fileType, m_pnlButtons);
    form->SetEncoding(seAnsi);
    form->SetUseBom(false);
    form->SetTextLangId(quint32(m_settings.Config.DictionaryLanguage));
    m_projects->ApplyToNewWindow(*form);
    form->SetNewFont(m_editorProps[fileType].Font);
    form->SetProperties(m_highlighters[fileType].get(), m_editorProps[fileType], m_gutterProps[fileType]);
    if (fileType == ftHtml || fileType == ftText)
        new TDrawAutoSpellCheckPlugin(form->TextBuffer(), m_spellCheck);
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(Qt::FramelessWindowHint);
    sub->showMaximized();
    m_idList.Add(form->DocId());
    return form;
}

int THauptForm::WindowIndexOf(const QString &fileName) const
{
    const QList<TMDIForm *> docs = Documents();
    for (int i = 0; i < docs.size(); ++i) {
        if (docs.at(i)->TextName() == fileName)
            return i;
    }
    return -1;
}

bool THauptForm::OpenFile(const QString &fileName)
{
    const QString name = fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo(name).isFile()) {
        ErrorDialog(MsgFormat(_("File: \"%s\"\r\nnot found"), fileName));
        m_recentFiles->RemString(fileName);
        return false;
    }
    const int index = WindowIndexOf(name);
    if (index >= 0) {
        TMDIForm *doc = Documents().at(index);
        if (doc->OwnsFile() && doc->ChangedOnDisk()) {
            // Typed text is never thrown away without a question.
            bool reload = true;
            if (doc->TextBuffer()->Modified())
                reload = ConfirmDialog(_("Quelto") + m_progVersText,
                                       MsgFormat(_("File \"%s\" was changed on disk.\r\nReload it and discard your changes?"),
                                                 name));
            if (reload)
                doc->ReLoadText();
        }
        ActivateWindow(index);
    } else if (LoadFileWindow(name, TBufferCoord{1, 1}, m_projects->TextLangId(), 0)) {
        m_projects->FileOpened(name, TTextProps{{1, 1}, m_projects->TextLangId(), 0});
    } else {
        return false;
    }
    ShowStatus(true);
    ShowFileInExplorer(name);
    return true;
}

bool THauptForm::LoadFileWindow(const QString &fileName, const TBufferCoord &caret, quint32 langId, int dateFormat)
{
    const TFileTypes type = FileTypeOfExt(QFileInfo(fileName).suffix().toLower(), ftText);
    TMDIForm *form = NewWindow(type);
    if (!form->LoadText(fileName)) {
        form->SetStatus(tsClose);
        if (QMdiSubWindow *sub = SubWindowOf(form))
            sub->close();
        m_idList.Remove(form->DocId());
        return false;
    }
    form->SetTextPath(AddPathDelimiter(QFileInfo(fileName).absolutePath()));
    form->TextBuffer()->SetCaretXY(caret);
    form->SetTextLangId(langId);
    form->SetTextDateFormat(dateFormat);
    m_recentFiles->AddString(fileName);
    m_keyboard->GiveKeyStrokes(*form);
    m_fileTabs->AddTab(m_fileTabs->Bar()->currentIndex(), QFileInfo(fileName).fileName(), TTabInfo{fileName, type});
    RenumberWindows();
    BringToFront(form);
    UpdateSearchScope();
    return true;
}

TMDIForm *THauptForm::NewDocument(TFileTypes fileType, bool inCurrentFolder)
{
    ++m_newNr;
    QString folder;
    if (inCurrentFolder) {
        TMDIForm *active = ActiveDocument();
        folder = active ? active->TextPath() : HtmPath();
    }
    TMDIForm *form = NewWindow(fileType);
    const QString caption = _("*New") + QString::number(m_newNr);
    // The text's own charset declaration must name the encoding it will be saved in.
    const TProjectInfo *project = m_projects ? m_projects->ActProject() : nullptr;
    form->InitNewText(caption, folder, project ? project->ProjEncoding : seAnsi);
    m_keyboard->GiveKeyStrokes(*form);
    m_fileTabs->AddTab(m_fileTabs->Bar()->currentIndex(), form->Caption(), TTabInfo{form->Caption(), fileType});
    RenumberWindows();
    BringToFront(form);
    UpdateSearchScope();
    ShowStatus(true);
    return form;
}

void THauptForm::RenumberWindows()
{
    m_fileTabs->Renumber(Documents());
}

void THauptForm::BringToFront(TMDIForm *form)
{
    if (QMdiSubWindow *sub = SubWindowOf(form)) {
        m_mdiArea->setActiveSubWindow(sub);
        sub->showMaximized();
    }
    m_idList.Add(form->DocId());
}

void THauptForm::SubWindowActivated(QMdiSubWindow *sub)
{
    auto *form = sub ? qobject_cast<TMDIForm *>(sub->widget()) : nullptr;
    if (m_lastActive && m_lastActive != form)
        m_lastActive->SetActiveDocument(false);
    m_lastActive = form;
    if (!form) {
        UpdateTitle();
        return;
    }
    form->SetActiveDocument(true);
    SelectDocumentDictionary(form);
    MergeDocumentMenus(form);
    // Tabs, F6/F7, the document list and closing all end here. Only a change of document
    // counts: the frame reports its window again when the program comes back, and that
    // return runs the step on its own.
    if (form != m_activatedDoc) {
        m_activatedDoc = form;
        form->Activate();
    }
    UpdateTitle();
}

void THauptForm::MergeDocumentMenus(TMDIForm *form)
{
    for (QMenu *m : std::as_const(m_docMenus))
        menuBar()->removeAction(m->menuAction());
    m_docMenus.clear();
    for (const auto &entry : form->Menus()) {
        if (!entry.second)
            continue;
        menuBar()->insertMenu(m_helpMenu->menuAction(), entry.second);
        m_docMenus << entry.second;
    }
}

void THauptForm::ActivateWindow(int index)
{
    if (index < 0)
        return;
    const QList<TMDIForm *> docs = Documents();
    if (index >= docs.size())
        return;
    TMDIForm *form = docs.at(index);
    BringToFront(form);
    UpdateSearchScope();
    ShowFileInExplorer(form->TextName());
    ShowStatus(true);
}

bool THauptForm::SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool)
{
    if (!child)
        return false;
    if (!unchangedText && !child->TextBuffer()->Modified())
        return true;
    // Never a "?" in place of a character: UTF-8 or nothing written. A document that keeps
    // its file is checked while it is written; the others before the name is asked.
    if (child->Status() != tsOld && !child->AskStorableEncoding())
        return false;
    if (child->Status() != tsOld) {
        const TFileTypes type = child->FileType();
        const QString filter = FileTypeFilter(type);
        const QString proposed = child->Status() == tsNew ? QString() : QFileInfo(child->TextName()).fileName();
        QString dir = child->TextPath();
        if (dir.isEmpty() && child->Status() != tsNew)
            dir = QFileInfo(child->TextName()).absolutePath();
        QString name;
        for (;;) {
            name = m_services->SaveFileName(child->Caption() + _(" save as"), dir, proposed, filter, FileTypeRow(type).DefExt);
            if (name.isEmpty()) {
                // Only a window whose text came from its file goes back to it; a proposed
                // name (the text of "Remove tags" beside an existing file) is asked again.
                if (child->Status() == tsChange && child->OwnsFile())
                    child->SetStatus(tsOld);
                return false;
            }
            if (!QFileInfo::exists(name))
                break;
            if (MessageDialog(_("Quelto") + m_progVersText,
                              MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), name),
                              mtConfirmation, mbYes | mbNo)
                == mrYes)
                break;
        }
        child->SetTextName(name);
        child->SetTextPath(AddPathDelimiter(QFileInfo(name).absolutePath()));
        child->setWindowTitle(name);
        child->SetStatus(tsChange);
        m_recentFiles->AddString(name);
        const int tab = child->WinIndex();
        if (tab >= 0 && tab < m_fileTabs->Bar()->count())
            m_fileTabs->Bar()->SetInfo(tab, TTabInfo{name, FileTypeOfExt(QFileInfo(name).suffix().toLower(), child->FileType())});
        RenumberWindows();
        ShowFileInExplorer(name);
    } else if (!child->AskOverwriteChangedFile()) {
        return false; // the outside change stays
    }
    QString error;
    bool unstorable = false;
    bool saved = child->SaveText(&error, &unstorable);
    if (!saved && unstorable) {
        if (!child->AskStorableEncoding())
            return false;
        saved = child->SaveText(&error);
    }
    if (!saved) {
        ErrorDialog(TMsgText::Plain(error));
        return false;
    }
    child->setWindowTitle(child->TextName());
    m_fileTabs->Bar()->update();
    ShowStatus(false);
    Q_UNUSED(closeText);
    return true;
}

void THauptForm::CloseMDI(int index, int docId, const QString &fileName, TTextStatus status)
{
    if (status != tsNew && status != tsClose)
        m_projects->FileClosed(fileName);
    if (index < 0)
        return;
    const int nextId = m_idList.Remove(docId);
    m_fileTabs->RemoveTab(index);
    // The closing window is still in the frame's list: renumber the others.
    for (TMDIForm *f : Documents()) {
        if (f->DocId() == docId)
            f->SetWinIndex(-1);
    }
    RenumberWindows();
    TMDIForm *next = nextId ? DocumentById(nextId) : nullptr;
    if (next && next->DocId() != docId) {
        if (next->WinIndex() >= 0)
            m_fileTabs->Bar()->setCurrentIndex(next->WinIndex());
        if (status != tsClose)
            BringToFront(next);
    } else if (m_fileTabs->Bar()->count() > 0) {
        m_fileTabs->Bar()->setCurrentIndex(qMin(index, m_fileTabs->Bar()->count() - 1));
    }
    if (status != tsClose)
        QTimer::singleShot(0, this, [this] { ShowStatus(true); });
}

void THauptForm::CloseActive()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc)
        return;
    const int tab = m_fileTabs->Bar()->currentIndex();
    if (Documents().size() == 1)
        NewDocument(ftHtml, false);
    if (QMdiSubWindow *sub = SubWindowOf(doc))
        sub->close();
    if (tab >= 0 && tab < m_fileTabs->Bar()->count())
        m_fileTabs->Bar()->setCurrentIndex(tab);
    UpdateSearchScope();
    ShowStatus(true);
}

void THauptForm::CloseAll()
{
    const QList<TMDIForm *> docs = Documents();
    for (auto it = docs.crbegin(); it != docs.crend(); ++it) {
        QMdiSubWindow *sub = SubWindowOf(*it);
        // A cancelled question or name dialog keeps that document and stops here.
        if (sub && !sub->close())
            return;
    }
    NewDocument(ftHtml, false);
}

bool THauptForm::CloseAllDocuments(bool withCancel)
{
    QList<TMDIForm *> docs = Documents();
    if (docs.isEmpty())
        return true;
    bool anyModified = false;
    for (TMDIForm *f : docs)
        anyModified = anyModified || f->TextBuffer()->Modified();
    if (anyModified) {
        const TModalResult r = MessageDialog(_("Quelto") + m_progVersText, _("Save changed files?"), mtConfirmation,
                                             withCancel ? mbYes | mbNo | mbCancel : mbYes | mbNo);
        if (r == mrCancel || r == mrNone)
            return false;
        for (TMDIForm *f : docs) {
            if (!f->TextBuffer()->Modified())
                continue;
            if (r == mrYes) {
                // A document whose save did not happen stays open; nothing is lost.
                if (!SaveTextFromMDI(f, true, true, false))
                    return false;
            } else {
                f->TextBuffer()->SetModified(false);
            }
        }
    }
    docs = Documents();
    m_projects->StoreState();
    m_fileTabs->SetQuiet(true);
    for (auto it = docs.crbegin(); it != docs.crend(); ++it) {
        (*it)->SetStatus(tsClose);
        if (QMdiSubWindow *sub = SubWindowOf(*it))
            sub->close();
    }
    m_fileTabs->RemoveAll();
    m_fileTabs->SetQuiet(false);
    m_idList.Clear();
    TLongWork::ProcessEvents();
    return true;
}

void THauptForm::PreviousMDI(int)
{
    if (TMDIForm *f = DocumentById(m_idList.Previous())) {
        if (QMdiSubWindow *sub = SubWindowOf(f))
            m_mdiArea->setActiveSubWindow(sub);
        ShowFileInExplorer(f->TextName());
        ShowStatus(true);
    }
}

void THauptForm::NextMDI(int)
{
    if (TMDIForm *f = DocumentById(m_idList.Next())) {
        if (QMdiSubWindow *sub = SubWindowOf(f))
            m_mdiArea->setActiveSubWindow(sub);
        ShowFileInExplorer(f->TextName());
        ShowStatus(true);
    }
}

void THauptForm::SaveAsHtml()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc)
        return;
    QString why;
    if (ProcessTemplate(doc->TextName(), {}, &why).isEmpty())
        ErrorDialog(TMsgText::Plain(_("Error writing HTML template!") + QStringLiteral("\r\n") + why));
}

void THauptForm::AutoSaveAll()
{
    QList<int> skipped;
    QStringList messages;
    for (TMDIForm *f : Documents()) {
        if (!f->TextBuffer()->Modified())
            continue;
        // The copy of a text its encoding cannot store is skipped; said once, not at every run.
        if (!f->UnstorableChars(1).isEmpty()) {
            skipped << f->DocId();
            if (m_autosaveSkipped.contains(f->DocId()))
                continue;
        }
        QString error;
        if (!f->SaveTextToTemp(&error))
            messages << error;
    }
    m_autosaveSkipped = skipped;
    if (!messages.isEmpty())
        statusBar()->showMessage(messages.join(QLatin1Char(' ')), 10000);
}

int THauptForm::GetClientLeft()
{
    return width() + m_pcLeft->width() - m_mdiArea->width();
}

int THauptForm::GetClientTop()
{
    return height() + m_topPanel->height() - m_mdiArea->height();
}

bool THauptForm::GetCurrentDecMode()
{
    if (TMDIForm *doc = ActiveDocument())
        return doc->GetCommaMode();
    return m_ideDecComma;
}

void THauptForm::UpdateKeyStrokes(const TSynEditKeyStrokes &keyStrokes, const TActionList &actions)
{
    KeyLayout::UpdateKeyStrokes(keyStrokes, actions);
}

void THauptForm::UpdateSearchScope()
{
    if (m_search)
        m_search->UpdateScope();
}

// ---- explorer ----------------------------------------------------------------------

QString THauptForm::ExplorerFolder() const
{
    return m_explorer->ExplorerFolder();
}

void THauptForm::ShowFolderInTree(const QString &folder)
{
    m_explorer->ShowFolderInTree(folder);
}

void THauptForm::RefilterExplorer()
{
    m_explorer->RefilterExplorer();
}

void THauptForm::ShowFileInExplorer(const QString &fileName)
{
    m_explorer->ShowFileInExplorer(fileName);
}

QTreeView *THauptForm::FolderTree() const
{
    return m_explorer->FolderTree();
}

QTreeView *THauptForm::FileList() const
{
    return m_explorer->FileList();
}

QSplitter *THauptForm::NavSplitter() const
{
    return m_explorer->NavSplitter();
}

// ---- status -------------------------------------------------------------------------

QString THauptForm::RelativeToRoot(const QString &fileName) const
{
    return RelativePath(HtmPath(), fileName);
}


void THauptForm::ShowStatus(bool updateTabs)
{
    TMDIForm *doc = ActiveDocument();
    m_fileTabs->UpdateTabs(doc, updateTabs);
    const bool any = doc != nullptr;
    bool anyModified = false;
    for (TMDIForm *f : Documents())
        anyModified = anyModified || f->TextBuffer()->Modified();
    if (doc) {
        const TBufferCoord caret = doc->TextBuffer()->CaretXY();
        m_panels[1]->setText(QString::asprintf("%6d:%3d", caret.Line, caret.Char));
        m_panels[2]->setText(doc->TextBuffer()->InsertMode() ? _("Insert") : _("Overwrite"));
        m_panels[3]->setText(TSynEditSpellCheck::LanguageNameOf(quint16(doc->TextLangId())));
        static const char *const encodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "ANSI Latin 1"};
        m_panels[4]->setText(QLatin1Char('[') + QString::fromLatin1(encodings[doc->Encoding()]) + QLatin1Char(']'));
        const QString desc = FileTypeRow(doc->FileType()).Desc;
        m_actHint = desc + QStringLiteral(": ") + RelativeToRoot(doc->TextName());
        if (m_fileTabs->Bar()->HintIndex() < 0)
            m_panels[5]->setText(m_actHint);
        const bool html = doc->FileType() == ftHtml;
        Action("ActionSaveHtml")->setEnabled(html && QFileInfo(doc->TextName()).suffix().compare(
                                                         QLatin1String("htt"), Qt::CaseInsensitive) == 0);
        Action("ActionSave")->setEnabled(doc->TextBuffer()->Modified());
        Action("ActionPreview")->setEnabled(html);
        if (QAction *a = Action("ActionExtPreview"))
            a->setEnabled(html);
    } else {
        for (int i : {1, 3, 4, 5})
            m_panels[i]->clear();
        m_actHint.clear();
        Action("ActionSaveHtml")->setEnabled(false);
        Action("ActionSave")->setEnabled(false);
        Action("ActionPreview")->setEnabled(false);
        if (QAction *a = Action("ActionExtPreview"))
            a->setEnabled(false);
    }
    // The preview is gone once the window closed.
    Action("ActionReference")->setEnabled(m_preview && m_preview->RefEnabled());
    Action("ActionSaveAs")->setEnabled(any);
    if (QAction *a = Action("ActionSaveTemplate"))
        a->setEnabled(any);
    Action("ActionClose")->setEnabled(any);
    Action("ActionSelectDoc")->setEnabled(any);
    Action("ActionSaveAll")->setEnabled(anyModified);
    if (m_transferCommands)
        m_transferCommands->UpdateProjectCommands();
    for (int i : {3, 4})
        m_panels[i]->setMinimumWidth(m_panels[i]->fontMetrics().horizontalAdvance(m_panels[i]->text()) + 10);
    const QString root = _("Root-Path") + QStringLiteral(": ") + HtmPath();
    m_panels[0]->setText(m_panels[0]->fontMetrics().elidedText(root, Qt::ElideMiddle, qMax(100, m_pnlButtons->width())));
    m_explorer->ShowPath(qMax(80, m_pcLeft->width() - 10));
}

QString THauptForm::FileTypeFilter(TFileTypes type) const
{
    const TFileType &row = FileTypeRow(type);
    QString patterns = row.FileFilter;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return row.Desc + QStringLiteral(" (") + patterns + QStringLiteral(");;") + _("all") + QStringLiteral(" (*)");
}

QString THauptForm::AllFilesFilter() const
{
    QStringList parts;
    for (int t = 0; t < FileTypeCount; ++t) {
        const TFileType &row = FileTypeRow(TFileTypes(t));
        QString patterns = row.FileFilter;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        parts << row.Desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    parts << _("all") + QStringLiteral(" (*)");
    return parts.join(QStringLiteral(";;"));
}

void THauptForm::ShowAbout()
{
    InfoDialog(_("Quelto") + QLatin1Char('|') + m_progVersName + m_progVersText + QStringLiteral(" - ") + m_progVersDate +
               QStringLiteral("\r\n") + VersInfo.Copyright + QStringLiteral("\r\n") + _("E-Mail:") +
               QLatin1Char(' ') + QStringLiteral(QUELTO_CONTACT));
}

// ---- keys -------------------------------------------------------------------------------

void THauptForm::TranslateLateTexts()
{
    for (QMenu *menu : {m_viewMenu, m_engineMenu}) {
        if (!menu)
            continue;
        menu->setTitle(_(menu->title()));
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            // A hint made from the English caption follows it into the interface language.
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            if (a->statusTip() == QString(caption).remove(QLatin1Char('&')))
                a->setStatusTip(_(caption).remove(QLatin1Char('&')));
            a->setText(_(a->text()));
        }
    }
}

bool THauptForm::HandleExtraKey(QKeyEvent *event)
{
    // The keyboard's browser keys switch documents like the mouse's side buttons.
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Forward) {
        TMDIForm *doc = ActiveDocument();
        if (!doc)
            return false;
        if (event->key() == Qt::Key_Back)
            PreviousMDI(doc->DocId());
        else
            NextMDI(doc->DocId());
        return true;
    }
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    if (sc == 0 || m_keyboard->KeyStrokes().CommandOf(sc) != 0)
        return false;
    for (QAction *a : std::as_const(m_actions)) {
        if (QueltoAction::SecondShortCut(a) == sc)
            return RunKeyCommand(a);
    }
    return false;
}

void THauptForm::SetApplicationTitle(const QString &title)
{
    m_appTitle = title;
    QGuiApplication::setApplicationDisplayName(title);
    UpdateTitle();
}

void THauptForm::UpdateTitle()
{
    // Qt's MDI area writes the maximised child's title into ours and takes it out again when
    // windows change activation (after a dialog, at a restart): the title is ours alone.
    QString title = _("Quelto") + m_progVersText;
    if (const TMDIForm *doc = ActiveDocument(); doc && !doc->windowTitle().isEmpty())
        title += QStringLiteral(" - [") + doc->windowTitle() + u']';
    // The separator the platform puts before the display name, which it then does not repeat.
    title += QStringLiteral(" \u2014 ") + m_appTitle;
    if (title == windowTitle())
        return;
    m_settingTitle = true;
    setWindowTitle(title);
    m_settingTitle = false;
}

void THauptForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle)
        UpdateTitle();
}

bool THauptForm::HandleKey(QKeyEvent *event)
{
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    if (sc == 0)
        return false;
    const quint16 cmd = m_keyboard->KeyStrokes().CommandOf(sc);
    if (cmd <= 1001)
        return false;
    if (TMDIForm *doc = ActiveDocument()) {
        if (QAction *a = doc->ActionByTag(cmd); a && a->isEnabled()) {
            a->trigger();
            return true;
        }
    }
    for (QAction *a : std::as_const(m_actions)) {
        if (QueltoAction::Tag(a) == cmd)
            return RunKeyCommand(a);
    }
    return false;
}

bool THauptForm::RunKeyCommand(QAction *action)
{
    if (action->isEnabled())
        action->trigger();
    else if (IsBusyCommand(action))
        RefusedWhileBusy(); // the key is taken either way
    return true;
}

void THauptForm::ApplicationActivated()
{
    if (TMDIForm *doc = ActiveDocument())
        doc->Activate();
    QWidget *front = nullptr;
    if (TTransferStatus *status = TransferStatus(); status && status->isVisible())
        front = status;
    else
        front = QApplication::activeModalWidget();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

bool THauptForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this && !QApplication::activeModalWidget()
            && (HandleKey(static_cast<QKeyEvent *>(event)) || HandleExtraKey(static_cast<QKeyEvent *>(event))))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *me = static_cast<QMouseEvent *>(event);
        if (w && w->window() == this && ActiveDocument()
            && (me->button() == Qt::BackButton || me->button() == Qt::ForwardButton)) {
            const int id = ActiveDocument()->DocId();
            if (me->button() == Qt::BackButton)
                PreviousMDI(id);
            else
                NextMDI(id);
            return true;
        }
    } else if (event->type() == QEvent::WindowTitleChange && watched == ActiveDocument()) {
        UpdateTitle(); // saved under another name, read-only mark
    } else if (event->type() == QEvent::ApplicationActivate && watched == qApp) {
        ApplicationActivated();
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        m_fileTabs->Bar()->ResetHover();
    }
    return QMainWindow::eventFilter(watched, event);
}
