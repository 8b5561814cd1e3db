#pragma once

#include "editor/MainWindowLink.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TMDIForm;
class TPreviewControl;
class TSynCustomHighlighter;
struct TSynEditProperties;
struct TSynGutterProperties;
class TProjectInfo;
class TStartScreen;
struct TBufferCoord;
struct TCryptSettings;
struct TEditorSettings;
struct TTabInfo;
enum TFileTypes : int;

// The shared menus of the main window a feature adds to or puts its own menu before.
enum TMenuSlot { msFile, msView, msPreferences, msEditorPreferences, msHelp };

// Where the program keeps its files.
struct TProgramPaths {
    QString AppPath;  // the settings folder, with "/"
    QString UserPath; // the user's home, with "/"
    QString DictPath; // the dictionaries, with "/"
    QString IniName;  // the settings file
    QString LogName;  // the transfer log
};

// What a feature of the main window (projects, explorer, file tabs, ...) asks of the window,
// and what the documents ask (TMainWindowLink). The features get it at construction, make
// their widgets, actions and menus in Install and hand them to the window to place; they
// keep their own state and write their own sections of the settings file (TSettingsHub).
class TMainWindowServices : public QObject, public TMainWindowLink
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TMainWindowServices() override = default;

    // The parent of the features' dialogs, menus and actions.
    virtual QWidget *Window() const = 0;
    // "Quelto - Vers. ...": the caption of the features' messages.
    virtual QString Caption() const = 0;
    // The program's name from its version information.
    virtual QString ProgramName() const = 0;
    virtual TEditorSettings &Settings() = 0;
    virtual const TProgramPaths &Paths() const = 0;
    // The save request of a changed setting; false after telling the user.
    virtual bool SettingsChanged() = 0;
    // "Lindaro", then "Lindaro - " + project name.
    virtual void SetApplicationTitle(const QString &title) = 0;

    // ---- long work ----
    virtual bool LongWorkRunning() const = 0;
    // True (after telling the user) while long work runs: the command that asks must wait.
    virtual bool RefusedWhileBusy() = 0;
    // The commands disabled and refused while long work runs.
    virtual QList<QAction *> BusyCommands() const = 0;

    // ---- documents ----
    // Activation order, newest first.
    virtual QList<TMDIForm *> Documents() const = 0;
    virtual TMDIForm *ActiveDocument() const = 0;
    // The file names of the tabs, left to right.
    virtual QStringList FilesInTabOrder() const = 0;
    virtual bool OpenFile(const QString &fileName) = 0;
    // Opens without the project's bookkeeping (a project's own files); false when it failed.
    virtual bool OpenFileAt(const QString &fileName, const TBufferCoord &caret, quint32 langId, int dateFormat) = 0;
    virtual bool HasDocument(const QString &fileName) const = 0;
    // False when no document has that file.
    virtual bool ActivateDocument(const QString &fileName) = 0;
    virtual TMDIForm *NewDocument(TFileTypes fileType, bool inCurrentFolder) = 0;
    // A document window without a text; PlaceNewWindow shows it once the text is in.
    virtual TMDIForm *NewWindow(TFileTypes fileType) = 0;
    // Its key layout, its tab (after the tab of beside, else after the current one), in front.
    virtual void PlaceNewWindow(TMDIForm *form, const QString &caption, const TTabInfo &tab,
                                const TMDIForm *beside) = 0;
    // While frozen the document area is not repainted.
    virtual void FreezeDocuments(bool frozen) = 0;
    // False when the user cancelled (withCancel) or a document could not be saved.
    virtual bool CloseAllDocuments(bool withCancel) = 0;
    // The numbering of new documents and the activation history start again.
    virtual void RestartDocumentIds() = 0;
    virtual void RegisterDocumentId(int id) = 0;
    virtual void BringToFront(TMDIForm *doc) = 0;
    virtual void CloseActiveDocument() = 0;
    // Saves the document as "&Save" does; false when it was not saved.
    virtual bool SaveDocument(TMDIForm *doc) = 0;
    // The status bar's hint field shows text; empty: the active document's hint again.
    virtual void ShowFileHint(const QString &text) = 0;
    // The file type of an extension ("htm" -> ftHtml), def when no type claims it.
    virtual TFileTypes FileTypeOfExt(const QString &ext, TFileTypes def) const = 0;
    virtual void ClosePreview() = 0;

    // ---- actions and menus ----
    // The key dispatch and the key layout find a feature's actions here.
    virtual void AddActions(const QList<QAction *> &actions) = 0;
    // Every action of the window and its features, in the order they were added (the order
    // decides which of two commands with one key keeps it in a default layout).
    virtual const QList<QAction *> &Actions() const = 0;
    // The window's action of that object name, nullptr when none.
    virtual QAction *Action(const QString &objectName) const = 0;
    virtual QMenu *Menu(TMenuSlot slot) const = 0;
    // Puts a feature's own menu into the menu bar before the shared one.
    virtual void InsertMenu(QMenu *menu, TMenuSlot before) = 0;

    // ---- the start screen ----
    // nullptr when none is up.
    virtual TStartScreen *StartScreen() const = 0;
    // on: the main window steps back behind a start screen that says "Loading project ...";
    // off undoes it.
    virtual void FreezeWindow(bool on) = 0;

    // ---- where the window places what a feature makes ----
    // A page of the left page control (explorer, search, anchors), after those there.
    virtual void AddLeftPage(const QString &title, QWidget *page) = 0;
    // A widget below the documents (the file tabs).
    virtual void AddBelowDocuments(QWidget *widget) = 0;
    // Puts a button at the end of the row above the documents, beside "Select document".
    virtual void AddViewButton(QToolButton *button) = 0;
    // The panel above the documents shows one page at a time. A feature's own page (the text
    // macros) is its to show, open or closed; it shows only while no left page claims the
    // panel (upperPageChanged).
    virtual void AddUpperPage(QWidget *page) = 0;
    virtual void ShowUpperPage(QWidget *page, bool open) = 0;
    virtual QWidget *CurrentUpperPage() const = 0;
    // While leftPage is the current left page, the panel shows upperPage (the search results).
    virtual void LinkUpperPage(QWidget *leftPage, QWidget *upperPage) = 0;

    // ---- projects ----
    // nullptr when none is open.
    virtual TProjectInfo *ActiveProject() const = 0;
    virtual int ProjectCount() const = 0;
    // How stored passwords are armoured (read with the projects).
    virtual const TCryptSettings &Crypt() const = 0;

    // ---- explorer ----
    // Puts a widget above the explorer's folder tree (the project choice).
    virtual void AddExplorerHeader(QWidget *widget) = 0;
    virtual QString ExplorerFolder() const = 0;
    virtual void ShowFileInExplorer(const QString &fileName) = 0;

    // ---- the window's own parts ----
    virtual TPreviewControl *Preview() const = 0;
    // The highlighter and the editor and gutter options of a file type.
    virtual TSynCustomHighlighter *Highlighter(TFileTypes type) const = 0;
    virtual TSynEditProperties &EditorProps(TFileTypes type) = 0;
    virtual TSynGutterProperties &GutterProps(TFileTypes type) = 0;
    // The explorer lists the files of the known types: after the types' extensions changed.
    virtual void RefilterExplorer() = 0;
    // The autosave timer follows Settings().Config.AutoSave.
    virtual void RestartAutoSave() = 0;

    // ---- choosers (tests replace them on the window) ----
    virtual QString OpenFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString SaveFileName(const QString &title, const QString &dir, const QString &proposed,
                                 const QString &filter, const QString &defExt) = 0;

Q_SIGNALS:
    // The start has ended well (the window shows next).
    void started();
    // The window was shown the first time, with its stored geometry.
    void windowShown();
    // Long work started (true) or ended (false).
    void longWorkChanged(bool busy);
    // Another project became the active one, or the active one changed its root.
    void activeProjectChanged();
    // The user brought another document to the front.
    void activeDocumentChanged();
    // The window opened, made, closed or brought to the front a document.
    void documentsChanged();
    // A file was opened in a new document window by the user (not by a project).
    void documentOpened(const QString &fileName);
    // The document window of a file closed (not when all close at once).
    void documentClosed(const QString &fileName);
    // Every document window is about to close (a project closes, the program ends).
    void documentsClosing();
    // The status bar and the document commands were brought up to date.
    void statusUpdated();
    // The document asks for its text without tags (the document's "Remove tags").
    void removeTagsRequested();
    // The left page control shows page.
    void leftPageChanged(QWidget *page);
    // The upper panel shows page, the page of the left page shown now; nullptr: that left page
    // has none, the panel's own page may come back.
    void upperPageChanged(QWidget *page);
};
