#pragma once

#include "editor/FileTabBar.h"
#include "editor/HtmlEdKeyDlg.h"
#include "editor/HtmlOptDlg.h"
#include "editor/MainWindowServices.h"
#include "editor/PreviewControl.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "editor/QueltofrmTypes.h"
#include "editor/insert/HtmlConvert.h"
#include "platform/Result.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;
class QVBoxLayout;
class QToolButton;
class TExplorerPane;
class TKeyboardCommands;
class TMacroCommands;
class TProjectCommands;
class TRemoveTagsCommand;
class TStartScreen;
class TSynEditSpellCheck;
class TLanguageList;
class TPreviewControl;
class QActionGroup;
class THistoryList;
class TUnicodeIniFile;
class TProjectInfo;
class TTransferCommands;
class TTransferDriver;
class TTransferStatus;
class TSearchPages;
class TUpperPanel;
class TPrintCommands;
class TPreferenceCommands;

// The main window: frame of the document windows, owner of the settings.
class THauptForm : public QMainWindow
{
    Q_OBJECT

public:
    // args: the command-line arguments after the program name.
    explicit THauptForm(const QStringList &args, QWidget *parent = nullptr);
    ~THauptForm() override;

    // Runs once after all forms exist; false: the program must not run on.
    bool Init();
    // Writes the settings file and its companions; false (after telling the user)
    // when the settings file could not be written.
    bool SaveSettings();
    // The save request of every setting the user changes (a dialog accepted, a preference
    // toggled, a project added): the settings file and the changed project files are written
    // now, so that a crash costs at most the window geometry and the open-file list.
    // False after telling the user.
    bool SettingsChanged();

    // Document windows.
    TMDIForm *NewWindow(TFileTypes fileType);
    bool OpenFile(const QString &fileName);
    TMDIForm *NewDocument(TFileTypes fileType, bool inCurrentFolder);
    bool CloseAllDocuments(bool withCancel);
    void ActivateWindow(int index);
    int WindowIndexOf(const QString &fileName) const;
    void RenumberWindows();
    TFileTypes FileTypeOfExt(const QString &ext, TFileTypes def) const;
    TMDIForm *ActiveDocument() const;
    // Child index order: activation order, newest first.
    QList<TMDIForm *> Documents() const;
    void ShowFileInExplorer(const QString &fileName);
    // The explorer lists the files of the known types: after the types' extensions changed.
    void RefilterExplorer();
    void SaveAsHtml();
    void CloseActive();
    void CloseAll();
    void AutoSaveAll();
    // The copies of new documents that an earlier run kept: each is offered once the window is up.
    void OfferKeptNewDocuments();

    // Tabs, status bar and the document commands follow the active document (after every
    // document or project change).
    void ShowStatus(bool updateTabs);
    // True only when the document was saved (or nothing needed saving).
    bool SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm);
    // The root of the active project (else of the projects), with "/".
    QString HtmPath() const;
    void ShowFolderInTree(const QString &folder);
    TSynEditSpellCheck *SpellChecker() const { return m_spellCheck; }

    // Where the program keeps its files; set while the window is made.
    const TProgramPaths &Paths() const { return m_paths; }
    // Another dictionary folder, before Init.
    void SetDictPath(const QString &folder) { m_paths.DictPath = folder; }
    // The files named on the command line.
    const QStringList &ComLineFiles() const { return m_comLineFiles; }
    // The program's name and its version text (" (6.4.1)"), for the captions of messages.
    QString ProgVersName() const { return m_progVersName; }
    QString ProgVersText() const { return m_progVersText; }
    // The settings the window reads at the start and writes with its sections; the features
    // (through the services) and the tests change them too.
    TEditorSettings &Settings() { return m_settings; }
    // The editor and gutter options of a file type (the preferences change them through the services).
    const TSynEditProperties &EditorProps(TFileTypes type) const { return m_editorProps[type]; }
    const TSynGutterProperties &GutterProps(TFileTypes type) const { return m_gutterProps[type]; }
    // The preview, reference and help windows; nullptr once the window closed.
    TPreviewControl *Preview() const { return m_preview.get(); }
    // The loaded dictionaries: their display names and, in the same order, their language ids.
    const QStringList &DictLangList() const { return m_dictLangList; }
    const QList<quint16> &DictLangIds() const { return m_dictLangIds; }

    TStartScreen *StartScreen() const;
    TProjectCommands *Projects() const { return m_projects; }
    TRemoveTagsCommand *RemoveTagsCommand() const { return m_removeTags; }
    TFileTabBar *FileTabs() const { return m_fileTabs->Bar(); }
    QAction *Action(const QString &objectName) const;
    const TActionList &Actions() const { return m_actions; }
    TExplorerPane *Explorer() const { return m_explorer; }
    QTreeView *FolderTree() const;
    QTreeView *FileList() const;
    QSplitter *LeftSplitter() const { return m_splitter2; }
    QString ExplorerFolder() const;
    // Search in files and the anchor list.
    TSearchPages *SearchPages() const { return m_search; }

    // Publishing: the transfer driver and its status window.
    TTransferDriver *Transfer() const;
    TTransferStatus *TransferStatus() const;

    // Printing: the print command, the printer and the page settings.
    TPrintCommands *Printing() const { return m_printing; }

    // ---- long work (QueltofrmBusy.cpp) ----
    // True (after telling the user) while long work runs: the command that asks must wait.
    bool RefusedWhileBusy();
    // Commands disabled and refused while long work runs.
    static bool IsBusyCommand(const QAction *action);
    // The end asked for from outside (SIGTERM): closes the window without the transfer question.
    void EndProgram();
    // ---- end long work ----

    // The program became active: the document takes the focus; a shown transfer status window,
    // else an open modal dialog, comes to the front.
    void ApplicationActivated();

    // ---- upper panel (text macros, search results) ----
    // The panel above the documents; its page stack is `pcTop`.
    TUpperPanel *UpperPanel() const { return m_upperPanel; }
    // While `leftPage` is the current page of the left page control the panel shows `upperPage`.
    void LinkUpperPage(QWidget *leftPage, QWidget *upperPage);
    QTabWidget *LeftPages() const { return m_pcLeft; }
    // The text macros: their page in the panel, its button, the commands and the macro file.
    TMacroCommands *Macros() const { return m_macros; }
    // Preferences > "&Editor", for the editor's preference items.
    QMenu *EditorPrefMenu() const { return m_editorPrefMenu; }
    // ---- end upper panel ----

    // The keyboard layout: the strokes the key dispatch runs by, its dialog and the key file.
    TKeyboardCommands *Keyboard() const { return m_keyboard; }

    // The application's title ("Lindaro", then "Lindaro - " + project name): the application's
    // display name, and the end of the main window's title, which the desktop shows.
    void SetApplicationTitle(const QString &title);

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the documents ask besides (through the services).
    int GetId();
    void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status);
    void PreviousMDI(int id);
    void NextMDI(int id);
    int GetClientLeft() const;
    int GetClientTop() const;
    bool GetCurrentDecMode() const;
    void SetDynTB(bool on);
    bool LoadingProj() const;
    QList<QPair<QString, quint16>> DictLanguages() const;

    // What the features ask of the window (QueltofrmServices.cpp).
    class TServices;
    static TMainWindowServices *CreateServices(THauptForm &form);
    TMainWindowServices *m_services = nullptr; // child of the window
    TProgramPaths m_paths;
    QString m_progVersName;
    QString m_progVersText;
    QString m_progVersDate;
    bool m_ideDecComma = true;
    TEditorSettings m_settings;
    std::array<TSynEditProperties, FileTypeCount> m_editorProps;
    std::array<TSynGutterProperties, FileTypeCount> m_gutterProps;
    std::array<std::unique_ptr<TSynCustomHighlighter>, FileTypeCount> m_highlighters;
    TIdList m_idList; // the documents' ids, in activation order
    int m_newNr = 0;   // the number of the last "*New" document
    TSynEditSpellCheck *m_spellCheck = nullptr;
    TLanguageList *m_languages = nullptr; // the interface languages' menu
    QStringList m_dictLangList; // display names of the loaded dictionaries
    QList<quint16> m_dictLangIds; // their language ids
    std::unique_ptr<TPreviewControl> m_preview;
    QStringList m_programArgs; // the command line without the program name
    QStringList m_comLineFiles;

    // The main window's title: caption, the active document, the application's title.
    void UpdateTitle();
    void FormCreate(const QStringList &args);
    void ReadCommandLine(const QStringList &args);
    // The sections the window keeps, [Config] and [Dictionaries] read already (StartDictionaries).
    void ReadSettings(const TUnicodeIniFile &ini);
    void CreateLayout();
    void CreateActions();
    void CreateMenus();
    void FormShow();
    void FormClose();
    TFormDefaults FormDefaults() const;
    // The settings file alone (every owner's sections, the changed project files).
    // Project files, then the settings file through TSettingsHub; a failure is shown.
    bool WriteSettingsFile();
    // The window's sections into the hub's copy of the settings file: [Config] first, the
    // others after the projects' section (the order of a new file).
    void WriteLeadingSection(TUnicodeIniFile &ini);
    void WriteSettingsSections(TUnicodeIniFile &ini);
    bool m_writingSettings = false;
    bool m_initDone = false; // before, nothing is written: a start that fails leaves the files alone
    bool LoadFileWindow(const QString &fileName, const TBufferCoord &caret, quint32 langId, int dateFormat);
    // The autosave copies an earlier run kept of a file just opened.
    void OfferKeptCopies(TMDIForm *form);
    QMdiSubWindow *SubWindowOf(const TMDIForm *form) const;
    TMDIForm *DocumentById(int id) const;
    void BringToFront(TMDIForm *form);
    void MergeDocumentMenus(TMDIForm *form);
    QString AllFilesFilter() const;
    QString FileTypeFilter(TFileTypes type) const;
    QString RelativeToRoot(const QString &fileName) const;
    void ShowAbout();
    void StoreWindowRect();
    // The stored place before the window first shows: [Form] holds the frame's corner and the
    // client size. Inside the nearest screen's available area; the frame, unknown until the
    // window manager shows it, is checked once it is (FitFrameToScreen).
    void RestoreWindowRect();
    void FitFrameToScreen();
    bool HandleKey(QKeyEvent *event);
    // A main window command reached by its key: runs when enabled; a command refused while long
    // work runs says so. True: the key was used.
    bool RunKeyCommand(QAction *action);
    void SubWindowActivated(QMdiSubWindow *sub);
    // In the window's making: the dictionaries of the settings, the first language built on a worker.
    void StartDictionaries(const TUnicodeIniFile &ini);
    void LoadDictionaryFolder();
    // In Init: the folder again when another was given, the project's language, the names shown.
    void LoadDictionaries();
    void WaitForStartScreen();
    void BuildDictionaryMenu();
    void SelectDocumentDictionary(TMDIForm *form);
    void SelectDictionaries();
    void CreatePreview();
    void CreateUpperPanel(QWidget *docArea, QVBoxLayout *docLayout);
    // Shows the upper page linked to the left page shown now (added to the panel when new) at
    // the remembered height and tells the features (upperPageChanged): the text macros
    // disable their button and command meanwhile.
    void ShowLinkedUpperPage(QWidget *page);
    // The text language of a file the user opens: the active project's, else the default
    // dictionary language.
    quint16 DefaultTextLangId() const;

    // Browser Back/Forward keys and the fixed second keys of the main window's commands.
    bool HandleExtraKey(QKeyEvent *event);
    // Menus made after the form's translation pass (view menu, preview engines).
    void TranslateLateTexts();
    // ---- long work (QueltofrmBusy.cpp) ----
    // The commands follow the start and end of long work; a close waits for its end.
    void WatchLongWork();
    // Closing while long work runs: asks for a transfer, cancels the work and lets the
    // window close once it has ended. False when no long work runs.
    bool CloseDuringLongWork();

    QMdiArea *m_mdiArea = nullptr;
    TFileTabs *m_fileTabs = nullptr;
    QWidget *m_topPanel = nullptr;
    QWidget *m_pnlButtons = nullptr;
    QWidget *m_viewPanel = nullptr;
    QTabWidget *m_pcLeft = nullptr;
    QVBoxLayout *m_belowDocuments = nullptr; // the file tabs
    QSplitter *m_splitter2 = nullptr;
    TProjectCommands *m_projects = nullptr;
    TExplorerPane *m_explorer = nullptr;
    QList<QLabel *> m_panels;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_newMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_prefMenu = nullptr;
    QMenu *m_dictMenu = nullptr;
    QMenu *m_langMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_engineMenu = nullptr;
    QActionGroup *m_dictGroup = nullptr;
    QList<QMenu *> m_docMenus;
    TActionList m_actions;
    QTimer *m_saveTimer = nullptr;
    std::unique_ptr<THistoryList> m_recentFiles;
    QString m_appTitle = QStringLiteral("Lindaro");
    bool m_settingTitle = false;
    QPointer<TStartScreen> m_startScreen;
    QPointer<TMDIForm> m_lastActive;
    QPointer<TMDIForm> m_activatedDoc; // the document whose activation step ran last
    QString m_actHint;
    bool m_shownOnce = false;
    bool m_placed = false;
    bool m_frameChecked = false;
    bool m_closed = false;
    bool m_closeAfterWork = false; // the window closes when the long work has ended
    bool m_endRequested = false;   // SIGTERM: close without questions about the long work
    QList<int> m_autosaveSkipped; // documents whose autosave copy was skipped at the last run
    TTransferCommands *m_transferCommands = nullptr; // child of the window
    TPrintCommands *m_printing = nullptr; // child of the window
    TPreferenceCommands *m_preferences = nullptr; // child of the window
    TRemoveTagsCommand *m_removeTags = nullptr;
    TSearchPages *m_search = nullptr;
    // ---- upper panel ----
    TUpperPanel *m_upperPanel = nullptr;
    QMenu *m_editorPrefMenu = nullptr;
    QList<QPair<QWidget *, QWidget *>> m_upperLinks; // left page, upper page
    TMacroCommands *m_macros = nullptr; // child of the window
    // ---- end upper panel ----
    TKeyboardCommands *m_keyboard = nullptr; // child of the window
};
