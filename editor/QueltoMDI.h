#pragma once

#include "editor/HtmlEdKeyDlg.h"
#include "editor/HtmlOptDlg.h"
#include "editor/MainWindowLink.h"
#include "editor/QueltoMDIRules.h"
#include "platform/SynEdit.h"

#include <QLocale>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class QTabWidget;
class QToolBar;
class TMDIForm;
class TSynEditSpellCheck;

enum TTextStatus : int { tsNew, tsOld, tsChange, tsReadOnly, tsClose };
enum TTagType : int { ttNone, ttHRef, ttImg };

struct TTagMark {
    TTagType TagType = ttNone;
    TBufferCoord TagStart;
    TBufferCoord TagEnd;
};

// The document window: one text in one editor with the highlighter of its file type.
class TMDIForm : public QWidget
{
    Q_OBJECT
public:
    TMDIForm(TMainWindowLink *mainWindow, TFileTypes fileType, QWidget *externalPanel,
             QWidget *parent = nullptr);
    ~TMDIForm() override;

    TSynEdit *TextBuffer() const { return m_textBuffer; }
    TMainWindowLink *MainWindow() const { return m_main; }

    void SetProperties(const TSynCustomHighlighter *highlighter, const TSynEditProperties &props,
                       const TSynGutterProperties &gutter);
    void SetNewFont(const QFont &font);
    void SetKeyStrokes(const TSynEditKeyStrokes &keyStrokes);
    void InitNewText(const QString &name, const QString &dir, TSynEncoding encoding);
    bool LoadText(const QString &fileName);
    bool ReLoadText();
    // False with the message ("Error writing to ...") in *errorText when the file was not written;
    // *unstorable tells that the encoding cannot store the text (the file then stays as it was).
    bool SaveText(QString *errorText = nullptr, bool *unstorable = nullptr);
    // Writes nothing (false, reason in *errorText) when the encoding cannot store the text:
    // a copy with "?" in place of characters would be worse than none.
    bool SaveTextToTemp(QString *errorText = nullptr);
    // When the program is ended from outside with unsaved changes: writes the autosave copy
    // (as UTF-8 when the encoding cannot store the text). Returns the copy's name, or an empty
    // name with the reason in errorText.
    QString WriteCopyForEnd(QString &errorText);
    // The window closes without its changes and leaves the copy on disk.
    void KeepCopyAtClose();
    // The text of an autosave copy that an earlier run kept replaces the document's (one undo
    // step, not saved); the copy is the document's own from now on. False with the reason when
    // it cannot be read.
    bool RestoreCopy(const QString &copyName, QString &reason);
    // The characters the document's encoding cannot store, each once, at most max.
    QList<char32_t> UnstorableChars(int max) const;
    // Before a save: true when the encoding can store the text, or when the user chose to save
    // as UTF-8 (encoding and meta charset then change as "Change encoding" does); false when
    // the user cancelled, and nothing may be written.
    bool AskStorableEncoding();
    bool SaveTemplate(const QString &fileName, QString *errorText = nullptr);
    bool AskForSave();
    QString GetTextName() const;
    void UpdateText();
    // The file on disk is not the one the text was last read from or written to (another
    // program wrote, replaced or deleted it); a file that was not there and still is not
    // counts as unchanged.
    bool ChangedOnDisk() const { return document().ChangedOnDisk(); }
    // Remembers the file as it is now as the one the text belongs to.
    void TakeDiskState() { document().TakeDiskState(); }
    // Before the text is written over its own file: true when the file is as it was, or when
    // the user agrees to overwrite the outside change (or re-create the deleted file).
    bool AskOverwriteChangedFile();
    // The text was read from or written to its file (a name only proposed does not count).
    bool OwnsFile() const { return document().OwnsFile(); }
    void UpdateControls();
    TSynEncoding GetEncodingFromHeader() const;
    // Deliberate conversions: the document counts as changed until saved or converted back.
    void ChangeEncoding(TSynEncoding encoding);
    void ChangeUseBom(bool useBom);
    bool GetCommaMode() const;
    int XAtCursor() const { return m_tbOrg.x() + 10; }
    int YAtCursor() const { return m_tbOrg.y() + 10; }
    void GotoPos(int line, int chr);
    void GotoBeginOfLine();
    void GotoEndOfLine();
    void InsertNewLine();
    void Activate();
    // The window became (or stopped being) the active document of the main window.
    void SetActiveDocument(bool active);

    quint32 TextLangId() const { return m_textLangId; }
    void SetTextLangId(quint32 value);
    int TextDateFormat() const { return m_textDateFormat; }
    void SetTextDateFormat(int value) { m_textDateFormat = value; }

    // Fields the main window reads and writes.
    QString TextName() const { return document().FileName(); }
    void SetTextName(const QString &name) { document().SetFileName(name); }
    QString TextPath() const { return m_textPath; }
    void SetTextPath(const QString &path) { m_textPath = path; }
    QString TsvName() const { return m_tsvName; }
    // What the copy's name is made of: the file name, or folder and caption of a new document.
    QString CopyBase() const;
    TTextStatus Status() const { return m_status; }
    void SetStatus(TTextStatus status) { m_status = status; }
    // What a save writes. The main window sets the project's choice before a text comes in;
    // a file read from disk then keeps the encoding and mark it was read in (TSynDocument).
    TSynEncoding Encoding() const { return document().Encoding(); }
    void SetEncoding(TSynEncoding encoding) { document().SetEncoding(encoding); }
    bool UseBom() const { return document().UseBom(); }
    void SetUseBom(bool useBom) { document().SetUseBom(useBom); }
    int DocId() const { return m_docId; }
    int WinIndex() const { return m_winIndex; }
    void SetWinIndex(int index) { m_winIndex = index; }
    TFileTypes FileType() const { return m_fileType; }
    qint64 TimeStamp() const { return document().TimeStamp(); }
    void SetTimeStamp(qint64 secs) { document().SetTimeStamp(secs); }
    bool WasChanged() const { return m_wasChanged; }
    void SetWasChanged(bool changed) { m_wasChanged = changed; }
    bool HlEnabled() const { return m_hlEnabled; }
    bool DecComma() const { return m_decComma; }
    void SetDecComma(bool on) { m_decComma = on; }
    int MarkCount() const { return m_markCount; }
    void SetMarkCount(int n) { m_markCount = n; }
    QString DictWord() const { return m_dictWord; }
    void SetDictWord(const QString &w) { m_dictWord = w; }
    QString LastSizeFile() const { return m_lastSizeFile; }
    void SetLastSizeFile(const QString &f) { m_lastSizeFile = f; }
    TTagMark &TagMark() { return m_tagMark; }
    const QLocale &FormSet() const { return m_formSet; }
    QString Caption() const { return windowTitle(); }

    const TActionList &ActionList() const { return m_actions; }
    QAction *ActionByTag(int tag) const;
    // The window's menus for the main menu bar: "&Edit" (group 3), "&Insert" (4), "&Bookmarks" (5).
    QList<QPair<int, QMenu *>> Menus() const;
    QMenu *EditorPopup() const { return m_pmEditor; }
    QWidget *LokPanel() const { return m_lokPanel; }
    QTabWidget *ToolPages() const { return m_pcTools; }
    QCheckBox *DynamicToolbarsBox() const { return m_cbDynTB; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The meta charset's range and value; the whole text is copied only when its head has none.
    HtmlCharset::TRange findMetaCharset(QString &value) const;
    void createActions();
    void createToolBars();
    void createMenus();
    void formActivate();
    void orderEditorPopup();
    TSynDocument &document() const { return m_textBuffer->Document(); }
    // A template is a new document: it takes the window's encoding and mark, and an HTML
    // template's meta charset is made to name it.
    bool loadText(const QString &fileName, bool asTemplate);
    void applyTemplateEncoding(TSynEncoding windowEncoding, bool windowBom);
    // What the text declares: a style sheet's leading @charset, an HTML page's meta charset.
    std::optional<TSynEncoding> declaredEncoding() const;
    bool writeText(const QString &fileName, const QByteArray &bytes, QString *errorText) const;
    QByteArray textBytes(const QString &text) const;
    void takeCaretLine(bool last);
    void statusChanged(int changes);
    void formClose();
    void prepareSpelling();
    void enableSpelling();
    bool spellingDocument() const { return m_fileType == ftHtml || m_fileType == ftText; }
    QString templateFor(const QString &dir);

    TMainWindowLink *m_main;
    TSynEdit *m_textBuffer = nullptr;
    std::unique_ptr<TSynCustomHighlighter> m_highlighter;
    QWidget *m_externalPanel = nullptr;
    QWidget *m_lokPanel = nullptr;
    QToolBar *m_tbMain = nullptr;
    QTabWidget *m_pcTools = nullptr;
    QCheckBox *m_cbDynTB = nullptr;
    QMenu *m_pmEditor = nullptr;
    QMenu *m_suggestMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    QList<QAction *> m_spellItems;   // add, suggestions, next, language, separator
    QMenu *m_editMenu = nullptr;
    QMenu *m_insertMenu = nullptr;
    QMenu *m_bookmarksMenu = nullptr;
    QActionGroup *m_encodingGroup = nullptr;
    TActionList m_actions;
    KeyLayout::TShortCutIndex m_shortCuts;
    bool m_statusPending = false; // a caret move not shown yet
    bool m_statusQueued = false;

    QPoint m_tbOrg;
    bool m_decComma = true;
    bool m_updating = false;
    bool m_hlEnabled = true;
    bool m_toldEncodingKept = false;
    int m_markCount = 0;
    QString m_dictWord;
    QString m_lastSizeFile;
    quint32 m_textLangId = 0;
    QLocale m_formSet;
    TTagMark m_tagMark;
    // The click that marked the tag came while the program was not active: the activation
    // that this click causes keeps the mark.
    bool m_markBeforeActivation = false;
    QString m_textPath;
    QString m_tsvName;
    QString m_tsvBase; // the name m_tsvName was chosen for
    TTextStatus m_status = tsNew;
    bool m_wasChanged = false;
    int m_textDateFormat = 0;
    int m_docId = 0;
    int m_winIndex = -1;
    TFileTypes m_fileType;
    bool m_closed = false;
};

// Applies the options of one type to its open windows: highlighter colours, options,
// gutter, font and background colour. Windows of other types stay as they are.
void ApplyFileTypeOptions(const QList<TMDIForm *> &windows, TFileTypes type,
                          const TSynCustomHighlighter *highlighter, const TSynEditProperties &props,
                          const TSynGutterProperties &gutter);
