#pragma once

#include "foundation/WinUtils.h"          // TCodePageEntry
#include "foundation/dialogs/ShowMemoRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QPageLayout>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextCursor;
class QToolButton;
class TUnicodeIniFile;
class QWidget;
class TListSelectDialog;

// The optional buttons of the viewer.
enum TShowDlgBtn : int {
    sbOpen = 0,
    sbErase = 1,
    sbPrint = 2,
    sbSearch = 3,
    sbSection = 4,
    sbError = 5,
    sbFont = 6,
    sbCodepage = 7,
};

// A set of buttons, bit n for the button of ordinal n.
class TShowDlgButtons
{
public:
    constexpr TShowDlgButtons() = default;
    constexpr TShowDlgButtons(std::initializer_list<TShowDlgBtn> buttons)
    {
        for (const TShowDlgBtn b : buttons)
            m_bits |= 1 << b;
    }
    static constexpr TShowDlgButtons FromBits(int bits)
    {
        TShowDlgButtons s;
        s.m_bits = bits & 0xFF;
        return s;
    }
    constexpr bool Contains(TShowDlgBtn b) const { return (m_bits >> b) & 1; }
    constexpr int Bits() const { return m_bits; }

private:
    int m_bits = 0;
};

enum TShowDlgType : int { stShow = 0, stModal = 1 };

// The viewer's own printer settings; in a namespace because the editor's settings have a
// printer record of the same name.
namespace ShowMemo {

// Page margins in tenths of a millimetre.
struct TPrintMargins {
    int Left = 200;
    int Top = 150;
    int Right = 100;
    int Bottom = 150;
};

struct TPrinterSettings {
    QString PrtName;
    TPrintMargins Margins;
    int Feed = 0; // kept for the callers, not used here
    QString FontName = QStringLiteral("Courier New");
    int FontSize = 10; // points
    int FontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
};

} // namespace ShowMemo

// Prints lines with a header on each page (title, "Page: n", the file name and a rule),
// units of 0.1 mm. False with the reason in *error when the printer cannot be painted on.
bool PrintTextLines(QPrinter &printer, const QStringList &lines, const ShowMemo::TPrinterSettings &settings,
                    const QString &title, const QString &fileName, QString *error = nullptr);

// ---- the viewer ----

// The find dialog of the viewer: search text, match case, whole word, direction.
class TShowFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TShowFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    bool Down() const;
    void SetDown(bool down);
    bool MatchCase() const;
    bool WholeWord() const;

    QLineEdit *edFind = nullptr;
    QCheckBox *cbCase = nullptr;
    QCheckBox *cbWord = nullptr;
    QRadioButton *rbUp = nullptr;
    QRadioButton *rbDown = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;

signals:
    void FindNext();
};

// Shows a text file read-only with optional buttons: open, reload, font, code page, print,
// delete, search and the jumps to the previous or next of two marker texts (the transfer
// log's run headers and error lines).
class TShowTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TShowTextDialog(QWidget *parent = nullptr);
    ~TShowTextDialog() override; // writes the view settings when they came from a file

    void Execute(const QString &title, const QString &textDatei, const QString &prevCap1,
                 const QString &nextCap1, const QString &srchText1, const QString &prevCap2,
                 const QString &nextCap2, const QString &srchText2, const QString &filter,
                 QPoint aPos, int line, TShowDlgType dlgType, TShowDlgButtons buttons, int codePage);
    void Execute(const QString &title, const QString &textDatei, const QString &prevCap1,
                 const QString &nextCap1, const QString &srchText1, const QString &prevCap2,
                 const QString &nextCap2, const QString &srchText2, const QString &filter,
                 QPoint aPos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                 const ShowMemo::TPrinterSettings &prtSettings, int codePage);
    void ReloadText();
    void LoadViewSettings(const QString &aIniName);

    // Prints to this printer instead of an installed one (not owned; null: the system's).
    void SetPrinter(QPrinter *printer);

    QString TextName() const { return m_textName; }
    int CodePage() const { return m_codePage; }
    TShowTextFormat TextFormat() const { return m_format; }
    const ShowMemo::TPrinterSettings &PrinterSettings() const { return m_printerSettings; }

    QWidget *TopPanel = nullptr;
    QPushButton *OpenBtn = nullptr;
    QToolButton *UpdateBtn = nullptr;
    QToolButton *FontBtn = nullptr;
    QToolButton *EncBtn = nullptr;
    QPushButton *PrintBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *SearchBtn = nullptr;
    QToolButton *PrevSectBtn = nullptr;
    QToolButton *NextSectBtn = nullptr;
    QToolButton *PrevErrBtn = nullptr;
    QToolButton *NextErrBtn = nullptr;
    QPushButton *EndeBtn = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *LinePanel = nullptr;    // panel 0: the line display
    QLabel *MessagePanel = nullptr; // panel 1: navigation messages
    TShowFindDialog *FindDialog = nullptr;
    TListSelectDialog *ListSelectDialog = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    void saveViewSettings(TUnicodeIniFile &ini) const;
    void layoutButtons(TShowDlgButtons buttons);
    void showViewer();
    void selectPrinter();
    bool loadFile(const QString &fileName);
    void showText();
    void updateLineDisplay();
    bool search(const QString &text, bool down, bool nextButton);
    void findAgain(bool reverse);
    void openSearch();
    void navigate(bool sections, bool next);
    void deleteClicked();
    void deleteSelection();
    void printClicked();
    void fontClicked();
    void codePageClicked();
    void codePageChosen(int codePage);
    void openClicked();
    void setCaretKeepingView(const QTextCursor &cursor);

    int m_lPos = 0;
    QString m_iniName;
    QString m_title;
    QString m_filter;
    QString m_sectText;
    QString m_errText;
    bool m_posFromIni = false;
    TShowDlgType m_dlgType = stShow;
    int m_lWidth = 0;
    int m_codePage = 0;
    QList<TCodePageEntry> m_codePageList;
    QString m_textName;
    QString m_raw; // the shown text with the file's line ends
    bool m_loaded = false;
    qint64 m_loadedSize = -1; // the file as it was read, to see a change before writing
    QDateTime m_loadedTime;
    TShowTextFormat m_format;
    ShowMemo::TPrinterSettings m_printerSettings;
    QPrinter *m_printer = nullptr;
};

// The viewer made once at program start; null before CreateShowTextDialog and after it
// has been destroyed with its owner.
TShowTextDialog *ShowTextDialog();
// Makes the one viewer, owned by owner (the main window); without an owner it is freed
// when the application quits.
TShowTextDialog *CreateShowTextDialog(QWidget *owner);
