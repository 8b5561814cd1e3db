#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QWidget;
class TUnicodeIniFile;

namespace FindReplHistory {
inline constexpr int MaxEntries = 20;
// Newest first; a text already there (any case) leaves the list as it is.
void Add(QStringList &list, const QString &text);
// What the settings keep of an entry: its first line, trimmed. "a \r\nb" -> "a"
QString StoredEntry(const QString &entry);
} // namespace FindReplHistory

// The shared, non-modal find and replace dialog; the active document does the searching.
class TFindReplDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindReplDialog(QWidget *parent = nullptr);
    ~TFindReplDialog() override;

    // Also makes the dialog answer the settings' save requests with its sections.
    void LoadFromIni(const QString &iniName);
    // Histories, position and the keep-open flag into an open settings file; nothing while the
    // dialog was never used nor loaded from a file that had them.
    void SaveToIni(TUnicodeIniFile &ini) const;
    bool Execute(bool replace);

    QString FindText() const;
    void SetFindText(const QString &text);
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    int Options() const { return m_options; }
    void SetOptions(int options);
    bool ReplaceMode() const { return m_replace; }

    std::function<void()> OnFind;
    std::function<void()> OnReplace;

    QComboBox *cbxSearch = nullptr;
    QComboBox *cbxReplace = nullptr;
    QWidget *pnlReplace = nullptr;
    QCheckBox *cbConfirm = nullptr;
    QCheckBox *cbCase = nullptr;
    QCheckBox *cbWord = nullptr;
    QRadioButton *rbFromCursor = nullptr, *rbFromBeginning = nullptr;
    QRadioButton *rbForward = nullptr, *rbBackward = nullptr;
    QRadioButton *rbWholeText = nullptr, *rbSelectedText = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnRepeat = nullptr;
    QPushButton *btnReplAll = nullptr;
    QPushButton *btnClose = nullptr;
    QCheckBox *cbAutoclose = nullptr;

private:
    void setBit(int bit, bool on);
    void optionsToControls();
    void updateButtons();
    void addHistory(QComboBox *combo);
    void searchClicked();
    void repeatClicked();
    void replaceAllClicked();
    void closeUnlessKept();
    bool worthStoring() const;

    int m_options = 0;
    bool m_answersSettings = false;
    bool m_replace = false;
    bool m_repeat = false;
    bool m_keep = false; // there is something to store
    bool m_placed = false; // a position was given (settings) or chosen once
};

// The question before each single replacement.
class TConfirmReplDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmReplDialog(QWidget *parent = nullptr);
    // A TSynReplaceAction: raReplace, raSkip, raReplaceAll or raCancel.
    int Execute(QPoint pos, const QString &prompt);

private:
    class QLabel *m_prompt = nullptr;
    int m_result = 0;
};

// The one find dialog of the program (made on first use).
TFindReplDialog *FindReplDialog();
