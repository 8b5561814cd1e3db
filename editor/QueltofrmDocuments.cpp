// The document area: the File commands, opening, new documents, saving, closing, switching.
#include "editor/Queltofrm.h"

#include "editor/ProjectDlg.h"
#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmTemplates.h"
#include "editor/SaveRecovery.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/HListBox.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// Tags of the main window's commands (stored in the key file).
enum TMainCommand : int {
    cmNewHtml = 1001, // never bound to keys
    // The numbers are kept in the key file, so they must stay as they are: a renumbered command
    // would pick up the keys stored for another one.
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

// Flags that are or-ed onto the key code in the low byte: kCtrl | 'S' gives 0x4053, and with
// kShift added it becomes 0x6053.
constexpr quint16 kCtrl = 0x4000;
constexpr quint16 kShift = 0x2000;

} // namespace

// Builds the File commands and appends each to m_actions. The slots look up the document when they
// are triggered, not here, so the actions stay valid while documents come and go.
void THauptForm::CreateActions()
{
    // The slot is a generic parameter, so each call can pass its own lambda. The action is
    // returned for callers that have more to set, as Save does with its second shortcut.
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
    // unchangedText is true here: an explicit Save writes the file even when the text was not
    // modified.
    QAction *save = add("ActionSave", "&Save", cmSave, 0x71 /* F2 */, "Save file", [this] {
        if (TMDIForm *doc = ActiveDocument())
            SaveTextFromMDI(doc, false, true, false);
    });
    QueltoAction::SetSecondShortCut(save, kCtrl | 'S');
    add("ActionSaveAs", "Save &as ..", cmSaveAs, 0, "Save file as", [this] {
        if (TMDIForm *doc = ActiveDocument()) {
            // SaveTextFromMDI asks for a name only when the status is not tsOld, so tsChange is
            // set to force the name dialog. A tsNew document is asked anyway and keeps its status.
            // The old status is remembered because a read-only document may have to get it back.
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
        // With unchangedText false, unmodified documents are passed over. The result is ignored,
        // so a cancelled name dialog for one document does not stop the saving of the others.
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
            // The index is captured, not the pointer. It refers to the order of Documents() when
            // the menu was built; ActivateWindow reads the list again and ignores an index beyond
            // its end.
            connect(a, &QAction::triggered, this, [this, i] { ActivateWindow(i); });
        }
        // exec blocks until the menu closes, which is why the menu can live on the stack.
        menu.exec(m_viewPanel->mapToGlobal(QPoint(0, m_viewPanel->height() + 2)));
    });
    // Quit and About bypass the helper: they get no tag, key or hint, only an object name and a
    // place in m_actions.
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

int THauptForm::GetId()
{
    return m_idList.NewId();
}

// Walks the activation history backwards, so the most recently activated document comes first. An
// index into this list therefore holds only until another window is activated. Windows with status
// tsClose are left out, although the frame may still hold them. The list is a copy, so callers can
// close windows while they iterate over it.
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
    // currentSubWindow still gives the window when the program itself is not the active
    // application, where activeSubWindow would give null. If it yields no usable document, the
    // most recently activated open one is taken; null means that none is open.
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

// Ids stay with a document, while indexes change with each activation. Because the search goes
// through Documents(), a window already set to tsClose is not found.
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
    // The lists are filled in the order of the enum, so that a position in them is the file type.
    // The leading :: below is needed to reach the free function, since the method of the same name
    // hides it.
    for (int t = 0; t < FileTypeCount; ++t)
        lists << m_editorProps[t].Types;
    return ::FileTypeOfExt(ext, lists, def);
}

quint16 THauptForm::DefaultTextLangId() const
{
    // The active project's language wins; the language chosen in the dictionary menu counts only
    // without a project.
    if (const TProjectInfo *p = m_services->ActiveProject())
        return p->LangId;
    return quint16(m_settings.Config.DictionaryLanguage);
}

// Makes the window and registers its id, but adds no tab, loads no text and gives no keystrokes:
// LoadFileWindow and NewDocument do that afterwards. A caller that gives the window up must take
// its id out of m_idList again.
TMDIForm *THauptForm::NewWindow(TFileTypes fileType)
{
    auto *form = new TMDIForm(m_services, fileType, m_pnlButtons);
    form->SetEncoding(seAnsi);
    form->SetUseBom(false);
    form->SetTextLangId(quint32(m_settings.Config.DictionaryLanguage));
    // The project's encoding, BOM and language replace the defaults set just above, so this block
    // has to come after them.
    if (const TProjectInfo *p = m_services->ActiveProject()) {
        form->SetEncoding(p->ProjEncoding);
        form->SetUseBom(p->UseBom);
        form->SetTextLangId(p->LangId);
    }
    form->SetNewFont(m_editorProps[fileType].Font);
    form->SetProperties(m_highlighters[fileType].get(), m_editorProps[fileType], m_gutterProps[fileType]);
    // The same two file types for which SelectDocumentDictionary picks a dictionary; other types
    // are edited without spelling marks.
    if (fileType == ftHtml || fileType == ftText)
        new TDrawAutoSpellCheckPlugin(form->TextBuffer(), m_spellCheck);
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(form);
    // A successful close() also destroys the window, but Qt defers the deletion to the event loop.
    // That is why code right after a close can still read the form, as LoadFileWindow does with
    // DocId(), while no pointer to it may be kept longer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(Qt::FramelessWindowHint);
    sub->showMaximized();
    m_idList.Add(form->DocId());
    return form;
}

// The comparison is exact, including case, so the caller must pass the name in the form the
// document holds it. OpenFile makes it absolute first for this reason.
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
    // An empty name stays empty and fails the file test below, instead of being resolved against
    // the current folder.
    const QString name = fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo(name).isFile()) {
        ErrorDialog(MsgFormat(_("File: \"%s\"\r\nnot found"), fileName));
        m_recentFiles->RemString(fileName);
        return false;
    }
    const int index = WindowIndexOf(name);
    // A file that is already open is not loaded a second time: its window is brought forward,
    // after a reload if the file changed on disk. Refusing the reload keeps the typed text and
    // still activates the window.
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
    } else if (LoadFileWindow(name, TBufferCoord{1, 1}, DefaultTextLangId(), 0)) {
        emit m_services->documentOpened(name);
    } else {
        return false;
    }
    ShowStatus(true);
    ShowFileInExplorer(name);
    return true;
}

bool THauptForm::LoadFileWindow(const QString &fileName, const TBufferCoord &caret, quint32 langId, int dateFormat)
{
    // The window type follows from the lower-case suffix, so "A.CSS" and "a.css" are treated
    // alike; a suffix that no type claims opens as plain text.
    const TFileTypes type = FileTypeOfExt(QFileInfo(fileName).suffix().toLower(), ftText);
    TMDIForm *form = NewWindow(type);
    if (!form->LoadText(fileName)) {
        // Set before the close, so that Documents() no longer lists the failed window. The Remove
        // below undoes the Add made in NewWindow; no tab exists yet, so none has to go.
        form->SetStatus(tsClose);
        if (QMdiSubWindow *sub = SubWindowOf(form))
            sub->close();
        m_idList.Remove(form->DocId());
        return false;
    }
    form->SetTextPath(AddPathDelimiter(QFileInfo(fileName).absolutePath()));
    form->TextBuffer()->SetCaretXY(caret);
    // Replaces the language NewWindow gave the form, so the caller's value wins over the project's
    // and the setting.
    form->SetTextLangId(langId);
    form->SetTextDateFormat(dateFormat);
    m_recentFiles->AddString(fileName);
    m_keyboard->GiveKeyStrokes(*form);
    m_fileTabs->AddTab(m_fileTabs->CurrentIndex(), QFileInfo(fileName).fileName(), TTabInfo{fileName, type});
    RenumberWindows();
    BringToFront(form);
    emit m_services->documentsChanged();
    // Comes last because it may ask questions: by then the document has its tab and is in front,
    // so the user sees what the question is about.
    OfferKeptCopies(form);
    return true;
}

// Goes through the newer copies one by one. A restored copy ends the loop; a deleted, postponed or
// unreadable one leads on to the next.
void THauptForm::OfferKeptCopies(TMDIForm *form)
{
    const QString fileName = form->TextName();
    for (const QString &copy : SaveRecovery::NewerCopiesOf(fileName)) {
        switch (SaveRecovery::AskAboutCopy(fileName, copy)) {
        case SaveRecovery::ccRestore: {
            QString reason;
            if (form->RestoreCopy(copy, reason)) {
                // one kept text at a time: the others wait for the next opening
                ShowStatus(true);
                return;
            }
            ErrorDialog(MsgFormat(_("The copy \"%s\" could not be read:") + QStringLiteral("\r\n%s"), copy, reason));
            break;
        }
        case SaveRecovery::ccDelete:
            SaveRecovery::DeleteCopy(copy);
            break;
        case SaveRecovery::ccLater:
            break;
        }
    }
}

// Unlike OfferKeptCopies, this does not stop after a restored copy: each one gets a new window of
// its own, so several texts can come back in one run.
void THauptForm::OfferKeptNewDocuments()
{
    for (const SaveRecovery::TNewDocumentCopy &kept : SaveRecovery::NewDocumentCopies()) {
        switch (SaveRecovery::AskAboutNewDocumentCopy(kept.CopyName)) {
        case SaveRecovery::ccRestore: {
            // The stored type is checked before the cast because it later indexes the per-type
            // arrays in NewWindow. A value such as -1 or FileTypeCount falls back to ftHtml.
            const TFileTypes type = kept.FileType >= 0 && kept.FileType < FileTypeCount ? TFileTypes(kept.FileType) : ftHtml;
            TMDIForm *form = NewDocument(type, false);
            form->SetEncoding(kept.Encoding);
            QString reason;
            if (!form->RestoreCopy(kept.CopyName, reason)) {
                ErrorDialog(MsgFormat(_("The copy \"%s\" could not be read:") + QStringLiteral("\r\n%s"),
                                      kept.CopyName, reason));
                // no empty window is left for a text that did not come; the copy stays
                if (QMdiSubWindow *sub = SubWindowOf(form); sub && !form->TextBuffer()->Modified())
                    sub->close();
            }
            ShowStatus(true);
            break;
        }
        case SaveRecovery::ccDelete:
            SaveRecovery::DeleteCopy(kept.CopyName);
            break;
        case SaveRecovery::ccLater:
            break;
        }
    }
}

TMDIForm *THauptForm::NewDocument(TFileTypes fileType, bool inCurrentFolder)
{
    // Counted up for each new document and not lowered when one closes, so the captions stay
    // distinct: after "*New2" is closed, the next one is "*New3".
    ++m_newNr;
    QString folder;
    if (inCurrentFolder) {
        // Must be read before NewWindow, which adds a window that could then be the active
        // document itself. Without inCurrentFolder the folder stays empty.
        TMDIForm *active = ActiveDocument();
        folder = active ? active->TextPath() : HtmPath();
    }
    TMDIForm *form = NewWindow(fileType);
    const QString caption = _("*New") + QString::number(m_newNr);
    // The text's own charset declaration must name the encoding it will be saved in.
    const TProjectInfo *project = m_services->ActiveProject();
    form->InitNewText(caption, folder, project ? project->ProjEncoding : seAnsi);
    m_keyboard->GiveKeyStrokes(*form);
    m_fileTabs->AddTab(m_fileTabs->CurrentIndex(), form->Caption(), TTabInfo{form->Caption(), fileType});
    RenumberWindows();
    BringToFront(form);
    emit m_services->documentsChanged();
    ShowStatus(true);
    return form;
}

void THauptForm::RenumberWindows()
{
    m_fileTabs->Renumber(Documents());
}

// PreviousMDI and NextMDI activate their window without coming through here, so stepping through
// the id list does not add to it.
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
    // sub is null when no window is active. Then the former document is still told that it is no
    // longer active, but its menus stay in the bar.
    auto *form = sub ? qobject_cast<TMDIForm *>(sub->widget()) : nullptr;
    if (m_lastActive && m_lastActive != form)
        m_lastActive->SetActiveDocument(false);
    m_lastActive = form;
    if (!form) {
        UpdateTitle();
        return;
    }
    form->SetActiveDocument(true);
    // One spelling checker serves all documents, so its dictionary has to be switched each time
    // another one becomes active.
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
    // removeAction only takes the entry out of the menu bar; the menu itself is not deleted and
    // can be inserted again when its document returns.
    for (QMenu *m : std::as_const(m_docMenus))
        menuBar()->removeAction(m->menuAction());
    m_docMenus.clear();
    for (const auto &entry : form->Menus()) {
        if (!entry.second)
            continue;
        // Each menu goes directly before Help, so their order is kept: menus A and B end up as A,
        // B, Help.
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
    // The pointer is taken before BringToFront, because activating the window reorders Documents()
    // and the index would then mean another document.
    TMDIForm *form = docs.at(index);
    BringToFront(form);
    emit m_services->documentsChanged();
    ShowFileInExplorer(form->TextName());
    ShowStatus(true);
}

// True means that nothing is left to save, which includes an unmodified document when
// unchangedText is false. False means that the user backed out or the write failed; callers that
// close windows rely on this to keep the document open.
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
        // Runs until the name is free or overwriting is confirmed. Answering No brings the name
        // dialog back; only an empty name leaves without saving.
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
        // The tab takes its type from the new suffix: an HTML text saved as "a.css" gets a CSS
        // tab. An unknown suffix keeps the document's type. The window's own type is not changed
        // here.
        m_fileTabs->SetInfo(child->WinIndex(),
                            TTabInfo{name, FileTypeOfExt(QFileInfo(name).suffix().toLower(), child->FileType())});
        RenumberWindows();
        ShowFileInExplorer(name);
    } else if (!child->AskOverwriteChangedFile()) {
        return false; // the outside change stays
    }
    QString error;
    bool unstorable = false;
    // At most two attempts. If the first reports characters the encoding cannot store, the user is
    // asked about the encoding and the save is repeated; a failure of the second attempt is shown
    // as an ordinary error.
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
    m_fileTabs->Repaint();
    ShowStatus(false);
    Q_UNUSED(closeText);
    return true;
}

// Removes a closing document from the id list and the tabs and chooses its successor. With
// tsClose, as set by CloseAllDocuments, no documentClosed is sent, no window is brought forward
// and no status update is queued, since the others are going too.
void THauptForm::CloseMDI(int index, int docId, const QString &fileName, TTextStatus status)
{
    if (status != tsNew && status != tsClose)
        emit m_services->documentClosed(fileName);
    if (index < 0)
        return;
    // Gives the id of the document to show next, or 0 for none.
    const int nextId = m_idList.Remove(docId);
    m_fileTabs->RemoveTab(index);
    // The closing window is still in the frame's list: renumber the others.
    for (TMDIForm *f : Documents()) {
        if (f->DocId() == docId)
            f->SetWinIndex(-1);
    }
    RenumberWindows();
    TMDIForm *next = nextId ? DocumentById(nextId) : nullptr;
    // The closing window can still be found by DocumentById, so its own id is ruled out as the
    // successor.
    if (next && next->DocId() != docId) {
        if (next->WinIndex() >= 0)
            m_fileTabs->SelectTab(next->WinIndex());
        if (status != tsClose)
            BringToFront(next);
    } else if (m_fileTabs->Count() > 0) {
        // Without a successor the tab at the same place is selected, or the last one: closing
        // index 4 of five tabs leaves four, and qMin(4, 3) selects index 3.
        m_fileTabs->SelectTab(qMin(index, m_fileTabs->Count() - 1));
    }
    // Queued for the event loop, so the status is refreshed only after the close in progress has
    // returned.
    if (status != tsClose)
        QTimer::singleShot(0, this, [this] { ShowStatus(true); });
}

void THauptForm::CloseActive()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc)
        return;
    const int tab = m_fileTabs->CurrentIndex();
    // For the last document an empty replacement is made before the close, so the area is not left
    // without a document. doc was fetched earlier, because the new window becomes the active one.
    TMDIForm *empty = Documents().size() == 1 ? NewDocument(ftHtml, false) : nullptr;
    QMdiSubWindow *sub = SubWindowOf(doc);
    if (sub && !sub->close() && empty && !empty->TextBuffer()->Modified()) {
        // The close was cancelled: the empty window made for it goes again.
        if (QMdiSubWindow *emptySub = SubWindowOf(empty))
            emptySub->close();
    }
    // Selects the tab that moved into the freed place: after closing index 2 of five, the former
    // index 3. If the last tab was closed, the index is out of range and the choice made during
    // the close stands.
    if (tab >= 0 && tab < m_fileTabs->Count())
        m_fileTabs->SelectTab(tab);
    emit m_services->documentsChanged();
    ShowStatus(true);
}

void THauptForm::CloseAll()
{
    const QList<TMDIForm *> docs = Documents();
    // Backwards through the list, so the least recently used document closes first and the active
    // one last. Documents closed before a cancelled question stay closed.
    for (auto it = docs.crbegin(); it != docs.crend(); ++it) {
        QMdiSubWindow *sub = SubWindowOf(*it);
        // A cancelled question or name dialog keeps that document and stops here.
        if (sub && !sub->close())
            return;
    }
    NewDocument(ftHtml, false);
}

// Returns true when no document is left open, false when the program has to stay. One question
// covers all changed documents; saving and discarding are finished before the first window closes,
// so a failed save leaves every window open.
bool THauptForm::CloseAllDocuments(bool withCancel)
{
    QList<TMDIForm *> docs = Documents();
    if (docs.isEmpty())
        return true;
    bool anyModified = false;
    for (TMDIForm *f : docs)
        anyModified = anyModified || f->TextBuffer()->Modified();
    if (anyModified && m_endRequested) {
        // Ended from outside: nobody answers a question, and no file is written that the user
        // did not save. Each change is kept in its autosave copy, named on standard error.
        QList<TMDIForm *> kept;
        for (TMDIForm *f : docs) {
            if (!f->TextBuffer()->Modified())
                continue;
            QString error;
            const QString copy = f->WriteCopyForEnd(error);
            if (copy.isEmpty()) {
                // nothing may be lost: the program stays, every window as it was
                ErrorDialog(TMsgText::Plain(error));
                return false;
            }
            const QString name = f->TextName().isEmpty() ? f->windowTitle() : f->TextName();
            InfoDialog(MsgFormat(_("The changes to %s are kept in %s."), name, copy));
            kept << f;
        }
        // A second pass, run only when every copy has been written: if one fails in the loop
        // above, no document has yet been marked to keep its copy.
        for (TMDIForm *f : kept)
            f->KeepCopyAtClose();
        anyModified = false;
    }
    if (anyModified) {
        const TModalResult r = MessageDialog(_("Quelto") + m_progVersText, _("Save changed files?"), mtConfirmation,
                                             withCancel ? mbYes | mbNo | mbCancel : mbYes | mbNo);
        // An answer the coming end gave is nobody's "No": the end keeps the changes itself.
        if (r == mrCancel || r == mrNone || ProgramEnding())
            return false;
        for (TMDIForm *f : docs) {
            if (!f->TextBuffer()->Modified())
                continue;
            if (r == mrYes) {
                // A document whose save did not happen stays open; nothing is lost.
                if (!SaveTextFromMDI(f, true, true, false))
                    return false;
            } else {
                // After "No" the text counts as unmodified, so it is no longer seen as a change
                // when its window closes.
                f->TextBuffer()->SetModified(false);
            }
        }
    }
    // Read again, because the dialogs and saves above may have changed the windows or their order.
    docs = Documents();
    emit m_services->documentsClosing();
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
    // An id whose window is no longer open gives null, and the step then does nothing.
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

// Writes copies of the modified documents with SaveTextToTemp. Errors go to the status bar for ten
// seconds instead of a dialog, so typing is not interrupted.
void THauptForm::AutoSaveAll()
{
    QList<int> skipped;
    QStringList messages;
    for (TMDIForm *f : Documents()) {
        if (!f->TextBuffer()->Modified())
            continue;
        // The copy of a text its encoding cannot store is skipped; said once, not at every run.
        if (!f->UnstorableChars(1).isEmpty()) {
            // On the first run a document with id 7 is noted here and still goes on to
            // SaveTextToTemp, which supplies the message; on the next run its id is found in
            // m_autosaveSkipped and it is passed over.
            skipped << f->DocId();
            if (m_autosaveSkipped.contains(f->DocId()))
                continue;
        }
        QString error;
        if (!f->SaveTextToTemp(&error))
            messages << error;
    }
    // Replaced, not extended: a document that could be stored in this run drops out, so a later
    // problem with it is reported again.
    m_autosaveSkipped = skipped;
    if (!messages.isEmpty())
        statusBar()->showMessage(messages.join(QLatin1Char(' ')), 10000);
}

bool THauptForm::GetCurrentDecMode() const
{
    if (TMDIForm *doc = ActiveDocument())
        return doc->GetCommaMode();
    return m_ideDecComma;
}

QString THauptForm::FileTypeFilter(TFileTypes type) const
{
    const TFileType &row = FileTypeRow(type);
    QString patterns = row.FileFilter;
    // Qt's file dialogs separate patterns by spaces and whole filters by ";;". A stored "*.a;*.b"
    // becomes "(*.a *.b)", followed by an entry for all files.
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
    // The entry for all files comes last, after one entry per file type in the order of the enum.
    parts << _("all") + QStringLiteral(" (*)");
    return parts.join(QStringLiteral(";;"));
}
