// What the features ask of the main window: the window answers through its own methods.
#include "editor/Queltofrm.h"

#include "editor/ExplorerPane.h"
#include "editor/ProjectCommands.h"
#include "editor/QueltofrmKeys.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"
#include "foundation/Crypt.h"
#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/LongWork.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Stands between the features and the main window. As a nested class it may use the private
// members of THauptForm, so most methods are a plain call or a read on m_form, and nothing of the
// window's state is copied here. Its own state is the pair of flags that FreezeWindow keeps from
// one call to the next.
class THauptForm::TServices : public TMainWindowServices
{
public:
    explicit TServices(THauptForm &form) : TMainWindowServices(&form), m_form(form)
    {
        // Passes the notifier's change straight on, so a listener needs to know just the services.
        // With this object as the receiver, Qt drops the connection when the services are
        // destroyed.
        connect(TLongWork::Notifier(), &TLongWorkNotifier::changed, this, &TMainWindowServices::longWorkChanged);
    }

    // ---- what the documents ask ----
    int GetId() override { return m_form.GetId(); }
    void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status) override
    {
        m_form.CloseMDI(index, docId, fileName, status);
    }
    void ShowStatus(bool updateTabs) override { m_form.ShowStatus(updateTabs); }
    bool SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm) override
    {
        return m_form.SaveTextFromMDI(child, closeText, unchangedText, noConfirm);
    }
    void PreviousMDI(int id) override { m_form.PreviousMDI(id); }
    void NextMDI(int id) override { m_form.NextMDI(id); }
    int GetClientLeft() override { return m_form.GetClientLeft(); }
    int GetClientTop() override { return m_form.GetClientTop(); }
    bool GetCurrentDecMode() override { return m_form.GetCurrentDecMode(); }
    void UpdateKeyStrokes(const TSynEditKeyStrokes &keyStrokes, const QList<QAction *> &actions) override
    {
        // Needs nothing of the window: the key strokes and actions of the caller are worked on as
        // they are.
        KeyLayout::UpdateKeyStrokes(keyStrokes, actions);
    }
    QString HtmPath() const override { return m_form.HtmPath(); }
    QString ProgVers() const override { return m_form.m_progVersText; }
    // Read straight from the settings, while SetDynTB goes through the window.
    bool DynTB() const override { return m_form.m_settings.Config.Toolbar; }
    void SetDynTB(bool on) override { m_form.SetDynTB(on); }
    bool LoadingProj() const override { return m_form.LoadingProj(); }
    void ShowFolderInTree(const QString &folder) override { m_form.ShowFolderInTree(folder); }
    TSynEditSpellCheck *SpellChecker() const override { return m_form.SpellChecker(); }
    QList<QPair<QString, quint16>> DictLanguages() const override { return m_form.DictLanguages(); }
    void RemoveTags() override { emit removeTagsRequested(); }

    // ---- what the features ask ----
    QWidget *Window() const override { return &m_form; }
    QString Caption() const override { return _("Quelto") + m_form.ProgVersText(); }
    QString ProgramName() const override { return m_form.ProgVersName(); }
    TEditorSettings &Settings() override { return m_form.Settings(); }
    const TProgramPaths &Paths() const override { return m_form.m_paths; }
    bool SettingsChanged() override { return m_form.SettingsChanged(); }
    void SetApplicationTitle(const QString &title) override { m_form.SetApplicationTitle(title); }

    // Asks TLongWork itself and changes nothing; RefusedWhileBusy is the window's own answer to a
    // command.
    bool LongWorkRunning() const override { return TLongWork::Busy(); }
    bool RefusedWhileBusy() override { return m_form.RefusedWhileBusy(); }
    QList<QAction *> BusyCommands() const override
    {
        QList<QAction *> busy;
        // Filtered anew at each call, so commands that AddActions appended in the meantime are
        // considered too. std::as_const keeps the loop from detaching, and so copying, the shared
        // list.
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
    // The index is looked up once and used at once, since a window's index can change when tabs
    // are added. For a file without a window the result is false and the active window stays as it
    // is.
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
    // The number counter and the id list are reset together. RegisterDocumentId adds to the same
    // list, so ids to be kept have to be registered after this call, not before it.
    void RestartDocumentIds() override
    {
        m_form.m_newNr = 0;
        m_form.m_idList.Clear();
    }
    void RegisterDocumentId(int id) override { m_form.m_idList.Add(id); }
    void BringToFront(TMDIForm *doc) override { m_form.BringToFront(doc); }
    void CloseActiveDocument() override { m_form.CloseActive(); }
    // The three flags are closeText, unchangedText and noConfirm, in this order: the window stays
    // open, and the same path is taken as when a document asks for its saving.
    bool SaveDocument(TMDIForm *doc) override { return m_form.SaveTextFromMDI(doc, false, true, false); }
    // Borrows status panel 5, where ShowStatus otherwise puts the description of the active
    // document. An empty text ends the hint and brings back m_actHint, which ShowStatus keeps
    // current even while a hint is up.
    void ShowFileHint(const QString &text) override
    {
        QLabel *panel = m_form.m_panels[5];
        if (text.isEmpty()) {
            // Without the empty style sheet the document's own text would keep the hint's
            // background and blue colour.
            panel->setStyleSheet(QString());
            panel->setText(m_form.m_actHint);
            return;
        }
        panel->setStyleSheet(QStringLiteral("background: palette(tool-tip-base); color: blue"));
        panel->setText(text);
    }
    TMDIForm *NewWindow(TFileTypes fileType) override { return m_form.NewWindow(fileType); }
    // Gives a window that exists already its key strokes, its tab and its place in front. The tab
    // is placed relative to the window beside it if that one has a valid tab, otherwise relative
    // to the current tab. With three tabs, a WinIndex of 2 is taken, while -1, 3 or a null beside
    // fall back to the current one.
    void PlaceNewWindow(TMDIForm *form, const QString &caption, const TTabInfo &tab, const TMDIForm *beside) override
    {
        form->SetKeyStrokes(m_form.m_keyboard->KeyStrokes());
        TFileTabs *tabs = m_form.m_fileTabs;
        const int current = beside && beside->WinIndex() >= 0 && beside->WinIndex() < tabs->Count()
                                ? beside->WinIndex()
                                : tabs->CurrentIndex();
        tabs->AddTab(current, caption, tab);
        // A tab put between others shifts those behind it, so the windows get their new numbers
        // before the new one is brought to the front.
        m_form.RenumberWindows();
        m_form.BringToFront(form);
    }
    // A switch, not a counter: after two calls with true, a single false lets the area paint
    // again.
    void FreezeDocuments(bool frozen) override { m_form.m_mdiArea->setUpdatesEnabled(!frozen); }
    void ClosePreview() override
    {
        if (m_form.Preview())
            m_form.Preview()->ClosePreview();
    }

    void AddExplorerHeader(QWidget *widget) override { m_form.m_explorer->AddHeader(widget); }
    QAction *Action(const QString &objectName) const override { return m_form.Action(objectName); }
    void AddLeftPage(const QString &title, QWidget *page) override { m_form.m_pcLeft->addTab(page, title); }
    void AddBelowDocuments(QWidget *widget) override { m_form.m_belowDocuments->addWidget(widget); }
    void AddUpperPage(QWidget *page) override { m_form.m_upperPanel->AddPage(page); }
    void ShowUpperPage(QWidget *page, bool open) override
    {
        // The page is selected even when the panel is to stay closed; open just decides between
        // the stored height, 200 by default, and 0.
        m_form.m_upperPanel->ShowPage(page);
        m_form.m_upperPanel->SetPagesHeight(open ? m_form.m_settings.Form.EditSplit : 0);
    }
    QWidget *CurrentUpperPage() const override { return m_form.m_upperPanel->CurrentPage(); }
    void LinkUpperPage(QWidget *leftPage, QWidget *upperPage) override { m_form.LinkUpperPage(leftPage, upperPage); }
    void AddViewButton(QToolButton *button) override
    {
        QLayout *row = m_form.m_viewPanel->layout();
        // Fetched before the button is added, as afterwards the last item would be the button
        // itself. widget() is null if that item is a spacer or a layout, and then the tab order is
        // left alone.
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
    // The project commands may not exist yet; callers then get no project here, a count of 0 and
    // the default crypt settings below.
    TProjectInfo *ActiveProject() const override { return m_form.m_projects ? m_form.m_projects->ActProject() : nullptr; }
    int ProjectCount() const override { return m_form.m_projects ? m_form.m_projects->Count() : 0; }
    const TCryptSettings &Crypt() const override
    {
        // Static because a reference is returned: a plain local object would be gone when the
        // caller reads it.
        static const TCryptSettings defaults;
        return m_form.m_projects ? m_form.m_projects->Crypt() : defaults;
    }
    const QList<QAction *> &Actions() const override { return m_form.m_actions; }
    // Appends without looking for duplicates, so an action handed over twice stands in the list
    // twice.
    void AddActions(const QList<QAction *> &actions) override { m_form.m_actions << actions; }
    // InsertMenu relies on the null result for a slot without a menu.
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
        // With a null action Qt appends the menu at the end of the menu bar instead of inserting
        // it.
        m_form.menuBar()->insertMenu(next ? next->menuAction() : nullptr, menu);
    }

    TStartScreen *StartScreen() const override { return m_form.m_startScreen; }
    // Calls with true and false have to alternate. A second true would overwrite both flags with
    // what it then finds, a hidden window and an existing start screen, and the following false
    // would restore neither.
    void FreezeWindow(bool on) override
    {
        if (on) {
            // The start screen shows project and files while the main window is away.
            m_frozeMain = m_form.isVisible();
            if (m_frozeMain) {
                // The rectangle is stored while the window is still visible.
                m_form.StoreWindowRect();
                m_form.hide();
            }
            // Decided before a screen is made: one that is up already is just given the new status
            // text, and the call with false leaves it open.
            m_ownScreen = !m_form.m_startScreen;
            if (m_ownScreen) {
                m_form.m_startScreen = new TStartScreen(&m_form);
                m_form.m_startScreen->ShowMsg(VersInfo);
            }
            m_form.m_startScreen->ShowStatus(_("Loading project ..."));
        } else {
            // The pointer is tested again, as the screen may have been taken away since the
            // freeze.
            if (m_ownScreen && m_form.m_startScreen) {
                m_form.m_startScreen->close();
                // Deleted later, from the event loop, so events still under way for the screen
                // find a living object; the pointer is cleared at once so nobody uses it
                // meanwhile.
                m_form.m_startScreen->deleteLater();
                m_form.m_startScreen = nullptr;
            }
            m_ownScreen = false;
            if (m_frozeMain)
                m_form.show();
            // With both flags back at false, a further call with false does nothing.
            m_frozeMain = false;
        }
    }

    QString ExplorerFolder() const override { return m_form.ExplorerFolder(); }
    void ShowFileInExplorer(const QString &fileName) override { m_form.ShowFileInExplorer(fileName); }

    TPreviewControl *Preview() const override { return m_form.Preview(); }
    // The caller gets a plain pointer and does not take ownership.
    TSynCustomHighlighter *Highlighter(TFileTypes type) const override { return m_form.m_highlighters[type].get(); }
    // A reference into the window's table: a change made through it is at once the window's own
    // setting.
    TSynEditProperties &EditorProps(TFileTypes type) override { return m_form.m_editorProps[type]; }
    TSynGutterProperties &GutterProps(TFileTypes type) override { return m_form.m_gutterProps[type]; }
    void RefilterExplorer() override { m_form.RefilterExplorer(); }
    void RestartAutoSave() override
    {
        const int minutes = m_form.Settings().Config.AutoSave;
        // The setting is in minutes, the timer counts milliseconds: 5 gives 300000. Starting a
        // running timer begins its interval anew, and a setting of 0 or less turns saving off.
        if (minutes > 0)
            m_form.m_saveTimer->start(minutes * 60000);
        else
            m_form.m_saveTimer->stop();
    }

    QString OpenFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return Prompts().OpenFileName(TFileQuestion(&m_form, title, dir, filter));
    }
    QString SaveFileName(const QString &title, const QString &dir, const QString &proposed, const QString &filter,
                         const QString &defExt) override
    {
        TFileQuestion question(&m_form, title, dir, filter);
        // The proposed name and the suffix are no constructor arguments, so they are filled in
        // before the question is asked.
        question.Proposed = proposed;
        question.DefaultSuffix = defExt;
        return Prompts().SaveFileName(question);
    }

private:
    // A reference, so the services must not be used after the window is gone.
    THauptForm &m_form;
    // What FreezeWindow(true) did, for FreezeWindow(false) to undo: the main window hidden, a
    // start screen of its own (during the start the program's own one is up already).
    bool m_frozeMain = false;
    bool m_ownScreen = false;
};

// TServices is defined in this source file alone, so others get an object here and see it just as
// TMainWindowServices.
TMainWindowServices *THauptForm::CreateServices(THauptForm &form)
{
    return new TServices(form);
}
