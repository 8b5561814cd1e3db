#pragma once

#include "platform/SynDocument.h"
#include "platform/SynEditKeyCmds.h"
#include "platform/SynEditTypes.h"
#include "platform/SynHighlighter.h"
#include "platform/SynUnicode.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QsciScintilla;
class QTimer;
class QsciLexer;
class QAccessibleEvent;
class SynSciWidget;

// Editor option bits, with the numbers stored in settings.
enum TSynEditorOption : quint32 {
    eoAltSetsColumnMode = 0x1, eoAutoIndent = 0x2, eoDragDropEditing = 0x10,
    eoEnhanceHomeKey = 0x40, eoEnhanceEndKey = 0x80, eoGroupUndo = 0x100,
    eoKeepCaretX = 0x800, eoScrollPastEof = 0x20000, eoScrollPastEol = 0x40000,
    eoShowScrollHint = 0x80000, eoShowSpecialChars = 0x100000, eoSmartTabDelete = 0x200000,
    eoSmartTabs = 0x400000, eoTabIndent = 0x1000000, eoTabsToSpaces = 0x2000000,
    eoTrimTrailingSpaces = 0x4000000,
};
inline constexpr quint32 SynDefaultOptions = 0x026C0193;

enum TSynSelectionMode : int { smNormal, smColumn, smLine };

enum TSynStatusChange : int {
    scCaretX = 0x1, scCaretY = 0x2, scInsertMode = 0x4, scModified = 0x8, scSelection = 0x10,
};

enum TSynSearchOption : int {
    ssoMatchCase = 0x1, ssoWholeWord = 0x2, ssoBackwards = 0x4, ssoEntireScope = 0x8,
    ssoSelectedOnly = 0x10, ssoReplace = 0x20, ssoReplaceAll = 0x40, ssoPrompt = 0x80,
};

enum TSynReplaceAction : int { raCancel, raSkip, raReplace, raReplaceAll };

enum TSynUnderlineKind : int { ukSquiggle, ukSquiggleLow };

// What decides which text the window shows: lines (1-based), horizontal scroll, width, wrapping.
struct TSynViewState {
    int FirstLine = 0;
    int LastLine = 0;
    int XOffset = 0;
    int Width = 0;
    bool Wrap = false;
    bool operator==(const TSynViewState &) const = default;
};

// The editor control: QScintilla behind the editor model of the document code.
// Positions are 1-based (char, line) pairs or 0-based character offsets, both in UTF-16 units.
// It shows one document, whose text is its buffer.
class TSynEdit : public QWidget, private TSynTextStore
{
    Q_OBJECT
public:
    explicit TSynEdit(QWidget *parent = nullptr);
    ~TSynEdit() override;

    // File name, encoding, line ends, file state, loading and saving of the text.
    TSynDocument &Document() { return *m_document; }
    const TSynDocument &Document() const { return *m_document; }

    // Text
    QString Text() const;
    void SetText(const QString &text); // replaces everything, clears undo
    int LineCount() const;
    QString LineText(int line) const;  // 1-based, without its line end
    int TextLength() const;            // UTF-16 units
    QString TextRange(int start, int end) const; // 0-based offsets, end excluded
    TSynEolStyle EolStyle() const;
    void SetEolStyle(TSynEolStyle style);
    QString LineBreak() const;

    // Files, through the document (TSynDocument::Load, WriteTo): detection order of
    // SynUnicode; the text keeps the file's line ends. The whole file is read and judged
    // before the old text goes; only then is it handed over, piece by piece, each piece
    // freed as it goes in (no second copy of a big file).
    bool LoadFromFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText);
    static void SetLoadPieceSize(qsizetype bytes) { TSynDocument::SetLoadPieceSize(bytes); }
    // ANSI writes nothing when a character has no byte there: false, *unstorable set.
    bool SaveToFile(const QString &fileName, TSynEncoding encoding, bool withBom,
                    QString &errorText, bool *unstorable = nullptr) const
    {
        return m_document->WriteTo(fileName, encoding, withBom, errorText, unstorable);
    }
    QByteArray ToBytes(TSynEncoding encoding, bool withBom) const { return m_document->ToBytes(encoding, withBom); }
    bool CanEncodeText(TSynEncoding encoding) const { return m_document->CanEncode(encoding); }
    QList<char32_t> UnstorableChars(TSynEncoding encoding, int max) const
    {
        return m_document->UnstorableChars(encoding, max);
    }

    // Caret and selection
    TBufferCoord CaretXY() const;
    // Top-left corner of the character at pos in EditorWidget() coordinates: gutter, horizontal
    // scroll and tabs counted.
    QPoint RowColumnToPixels(const TBufferCoord &pos) const;
    int LineHeight() const;
    void SetCaretXY(const TBufferCoord &pos); // clears the selection; past the line end = virtual space
    int CaretX() const { return CaretXY().Char; }
    int CaretY() const { return CaretXY().Line; }
    // The caret stands at `caret` while the selection stays from blockBegin to blockEnd.
    void SetCaretAndSelection(const TBufferCoord &caret, const TBufferCoord &blockBegin,
                              const TBufferCoord &blockEnd);
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    void SetBlock(const TBufferCoord &begin, const TBufferCoord &end); // caret at end
    int SelStart() const;
    int SelLength() const;
    int SelEnd() const { return SelStart() + SelLength(); }
    void SetSelStart(int offset);
    void SetSelLength(int length);
    void Select(int start, int length);
    QString SelText() const;
    void SetSelText(const QString &text); // replaces the selection (undoable)
    bool SelAvail() const { return SelLength() > 0; }
    void ClearSelection();
    TSynSelectionMode SelectionMode() const { return m_selMode; }
    void SetSelectionMode(TSynSelectionMode mode);
    void SelectAll();

    TBufferCoord CharIndexToRowCol(int offset) const;
    int RowColToCharIndex(const TBufferCoord &pos) const;
    QString WordAtCursor() const;
    TBufferCoord WordStart() const;
    TBufferCoord WordEnd() const;

    // Editing
    void InsertText(int offset, const QString &text);
    void ReplaceRange(int start, int length, const QString &text);
    // The text differs from its save point, or a conversion changed the form a save writes
    // (TSynDocument::FormChanged); false makes both the saved state.
    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool InsertMode() const;
    void SetInsertMode(bool insert);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void ClearUndo();
    void BeginUndoBlock();
    void EndUndoBlock();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    bool CanPaste() const;
    void BeginUpdate();
    void EndUpdate();

    // Commands and keys
    void ExecuteCommand(quint16 command);
    const TSynEditKeyStrokes &KeyStrokes() const { return m_keyStrokes; }
    void SetKeyStrokes(const TSynEditKeyStrokes &keyStrokes) { m_keyStrokes = keyStrokes; }
    // Runs the command bound to the shortcut; false when none is.
    bool HandleShortCut(quint16 shortCut);
    // Asked first with every key press; true = handled, the editor does nothing more.
    std::function<bool(quint16 shortCut)> OnKeyDown;
    // Asked before a command runs; true = handled (for commands the editor leaves to others, like Help).
    std::function<bool(quint16 command)> OnProcessCommand;

    // Bookmarks 0..9, each on a line with its character position.
    void SetBookMark(int index, int x, int y);
    bool GetBookMark(int index, int &x, int &y) const;
    void ClearBookMark(int index);
    bool IsBookmark(int index) const;
    void GotoBookMark(int index);

    // Search and replace; returns the number of matches (replaced ones when replacing).
    // With ssoPrompt each match is offered to OnReplaceText first; matches (if given) counts
    // the matches met, also those the answer skipped or cancelled.
    int SearchReplace(const QString &search, const QString &replace, int options, int *matches = nullptr);
    std::function<TSynReplaceAction(const QString &search, const QString &replace, int line,
                                    int column)> OnReplaceText;

    // View
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    void SetGutter(bool visible, bool showLineNumbers, bool leadingZeros, int digitCount);
    bool GutterVisible() const { return m_gutterVisible; }
    // The number drawn beside line (1-based), as the gutter shows it; empty when none is drawn.
    QString GutterText(int line) const;
    quint32 Options() const { return m_options; }
    void SetOptions(quint32 options);
    int TabWidth() const;
    void SetTabWidth(int width);
    int RightEdge() const { return m_rightEdge; }
    void SetRightEdge(int column);
    QFont EditorFont() const { return m_font; }
    void SetEditorFont(const QFont &font);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    // Colour of text that no highlighter attribute colours; invalid = the palette's text colour.
    void SetFontColor(const QColor &color);
    int TopLine() const;
    void SetTopLine(int line);
    int LinesInWindow() const;
    void EnsureCursorVisible();

    // Highlighter: the editor shows the attributes of `hl` (not owned) until changed.
    void SetHighlighter(const TSynCustomHighlighter *hl);
    const TSynCustomHighlighter *Highlighter() const { return m_highlighter; }
    void SetHighlighterEnabled(bool enabled);
    bool HighlighterEnabled() const { return m_hlEnabled; }
    // Applies the highlighter's attributes again after a change.
    void RefreshHighlighter();
    // UTF-16 units from the start that are highlighted. The window's page is highlighted when
    // painted; the rest of the document follows in short pieces from the event loop, paused
    // while the user types.
    int HighlightedLength() const;
    // Storage name of the attribute at the position and its token; false when none.
    bool GetHighlighterAttriAtRowCol(const TBufferCoord &pos, QString &token, QString &attrName) const;
    QString AttributeNameAt(const TBufferCoord &pos) const;

    // Underlines over the text, in layers 0..7 of their own (apart from the selection).
    void SetUnderlineLook(int layer, TSynUnderlineKind kind, const QColor &color);
    void ClearUnderlines(int layer);
    // Replaces the underlines of one line: (0-based index in the line, length) in UTF-16 units.
    void SetLineUnderlines(int layer, int line, const QList<QPair<int, int>> &ranges);
    // 0-based offsets and lengths in UTF-16 units, in text order.
    QList<QPair<int, int>> Underlines(int layer) const;

    TSynViewState ViewState() const;
    // Characters of the line left of the window's right edge; the whole line with wrapping.
    int VisibleLineChars(int line) const;
    // The highlighter's style number of every UTF-16 unit of the line (-1 without highlighting);
    // the line is highlighted first when it has not been yet, unless the highlighting is far
    // behind it (then -1 until the idle highlighting has reached it).
    // False while the line waits for the highlighting (after an edit above it, in view).
    bool LineHighlighted(int line) const;
    QList<int> LineStyles(int line) const;

    QWidget *EditorWidget() const; // the widget that takes the keyboard focus
    // Where the editor's screen-reader events go instead of QAccessible (nullptr: there);
    // Qt drops them while no platform bridge is active, as offscreen.
    static void SetAccessibleEventSink(void (*sink)(QAccessibleEvent *));

signals:
    // After the control has painted itself.
    void Painted();
    // Text inserted or deleted, or highlighting changed.
    void ContentChanged();
    void StatusChanged(int changes);
    void GutterClicked(int line);
    void MouseDown(Qt::MouseButton button, const TBufferCoord &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SynSciWidget;
    friend class TSynAccessibleText;
    long send(unsigned msg, unsigned long wParam = 0, long lParam = 0) const;
    long sendPtr(unsigned msg, unsigned long wParam, const void *ptr) const;
    long posOf(const TBufferCoord &pos, int *virtualSpace = nullptr) const;
    TBufferCoord coordOf(long bytePos, int virtualSpace = 0) const;
    long bytePosOfOffset(int offset) const;
    int offsetOfBytePos(long bytePos) const;
    void setTextBytes(const char *data, qsizetype size);
    // The document's text store: Scintilla's buffer.
    QByteArrayView TextUtf8() const override;
    bool HoldsNothing() const override;
    void BeginText(qsizetype utf8Size) override;
    void AppendText(QByteArrayView utf8) override;
    void EndText() override;
    void DropText() override;
    void LineEndsChanged(TSynEolStyle style) override;
    void FormConverted() override;
    void applyHighlighter();
    void backgroundStyleSlice();
    void applyGutter();
    // Line numbers with leading zeros are margin texts, filled for the lines in view.
    void fillLineNumberTexts();
    void keyPressed(QKeyEvent *event, bool &handled);
    // Scintilla tells only of changes to come (the change notices would have QScintilla count
    // characters from the document start); the work that needs the changed text runs here.
    void beforeChange(int type, long bytePos, const char *text, long length);
    void flushChanges();
    void completeInsertEvent();
    QString textOfBytes(long bytePos, long length) const;
    // Screen readers (SynEditAccessible.cpp): a change to come is noted, and sent once made.
    void recordAccessibleChange(int type, long bytePos, long length);
    void sendAccessibleChanges();
    static void installAccessibleFactory();
    void updateAccessibleCaret();
    // A screen reader asked for the editor's text, or the platform's bridge is on.
    bool accessibleListening() const;
    void emitStatus(int changes);
    void moveCommand(quint16 command);
    void caseCommand(bool upper);
    void blockIndent(bool indent);
    void pageTopBottom(bool top, bool extend);
    void toggleBookMark(int index);

    SynSciWidget *m_sci = nullptr;
    std::unique_ptr<TSynDocument> m_document;
    QsciLexer *m_lexer = nullptr;
    // Background highlighting: one piece per shot; a piece should take about kStyleSliceNs.
    static constexpr qint64 kStyleSliceNs = 1500000;
    static constexpr int kStylePauseAfterEdit = 400; // ms without a change before it resumes
    QTimer *m_styleTimer = nullptr;
    long m_styleSliceBytes = 32 * 1024;
    bool m_styleHeld = false; // a piece outside the window is under way
    const TSynCustomHighlighter *m_highlighter = nullptr;
    bool m_hlEnabled = true;
    TSynEditKeyStrokes m_keyStrokes;
    TSynSelectionMode m_selMode = smNormal;
    quint32 m_options = SynDefaultOptions;
    int m_rightEdge = 80;
    QFont m_font;
    QColor m_color;
    QColor m_fontColor;
    bool m_gutterVisible = true;
    bool m_gutterLineNumbers = true;
    int m_gutterDigits = 4;
    bool m_gutterLeadingZeros = false;
    int m_gutterShownDigits = 0;
    bool m_forcedModified = false;
    bool m_setTextReadOnly = false; // the read-only state around a text being set
    int m_updateLevel = 0;
    struct Mark { int handle = -1; int charPos = 1; };
    Mark m_marks[10];
    // Set while the caret stands apart from the selection.
    bool m_hasPopupCaret = false;
    TBufferCoord m_popupCaret;
    TBufferCoord m_lastCaret;
    bool m_lastInsertMode = true;
    bool m_scrollCaretPending = false; // the caret is to be scrolled into view once laid out
    bool m_changePending = false;
    bool m_flushQueued = false;
    struct TextEvent { bool inserted; int offset; QString text; long bytePos; long pendingLength; };
    std::vector<TextEvent> m_accessibleEvents; // only while a screen reader listens
    int m_accessibleCaret = -1;
    bool m_accessibleMade = false;
};
