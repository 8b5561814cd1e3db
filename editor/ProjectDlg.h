#pragma once

#include "foundation/Crypt.h"
#include "foundation/StringUtils.h"
#include "platform/SynEdit.h"
#include "platform/SynUnicode.h"
#include "publishing/FtpUtils.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TFtpProxyDialog;
class THistoryCombo;
class TRangeEdit;
class TUnicodeIniFile;

// Where a project publishes to. Stored as these numbers.
enum TTransferMode : int { tmOff = 0, tmDirect = 1, tmFtp = 2 };

// What a project remembers of one open document.
struct TTextProps {
    TBufferCoord CursorPos;
    quint16 TxtLangId = 0;
    int DateFormat = 0;
    bool operator==(const TTextProps &) const = default;
};

class TTextFileInfo
{
public:
    TTextFileInfo() = default;
    TTextFileInfo(int aChar, int aLine, int aDateFormat, quint16 aTxtLangId);
    explicit TTextFileInfo(const TTextProps &props) : TextProps(props) {}

    TTextProps TextProps;
};

// One open document of a project: the name relative to the root (absolute when outside).
struct TProjectFileEntry {
    QString Name;
    TTextFileInfo Info;
};

inline constexpr int MaxProjectFiles = 100;
inline constexpr const char *ProjectSection = "Project";
inline constexpr const char *ProjectExt = "prj";

// One project: root folder, open documents, publishing destination.
class TProjectInfo
{
public:
    explicit TProjectInfo(const QString &pName = QString());

    QString ProjFileName;
    QString ProjName;
    QString ProjPath;     // with trailing "/", empty when none
    QString ActiveFile;   // relative to ProjPath
    QString SubDirs;
    std::vector<TProjectFileEntry> FileList;
    TTextChange CaseMode = tcNone;
    quint16 LangId = 0;
    TTransferMode TransferMode = tmOff;
    QString TextTypes;
    QString BinTypes;
    QString RemotePath;
    QString Host;
    QString Username;
    QString Password;
    int Port = 21;
    int SecureMode = 0;
    bool Reload = true;
    bool Changed = false;
    bool Passive = false;
    TFtpProxyParams ProxyPar;
    TSynEncoding ProjEncoding = seAnsi;
    bool UseBom = true;

    // Appends the document under its name relative to ProjPath; -1 for an empty name.
    int Add(const QString &aFileName, const TTextProps &textProps);
    // The stored properties of the document (exact name match), removing the entry;
    // caret (1,1), language 0, date format 0 when it is not listed.
    TTextProps Remove(const QString &aFileName);
    void SetActiveFile(const QString &aFileName);
    void ClearFileList() { FileList.clear(); }
    // ProjPath joined with a listed name (absolute names stand alone).
    QString FullName(const QString &listedName) const;

    // The armoured texts as read, rewritten unchanged while the password is the same, so
    // that saving an unchanged project does not rewrite its passwords.
    struct TArmour {
        QString Plain;
        QString Text;
    };
    TArmour PasswordArmour;
    TArmour ProxyPasswordArmour;
};

// "index.html|12,7,1031,2" -> name "index.html", caret (12,7), language 1031, date format 2;
// a missing or non-numeric number takes its default. A name the plain form cannot hold
// is quoted: "\"a|b.html\"|12,7,1031,2" -> name "a|b.html".
QPair<QString, TTextProps> ParseProjectFileEntry(const QString &value, quint16 defLangId);
QString FormatProjectFileEntry(const QString &name, const TTextProps &props);
// A document name as the project file stores it: plain, or quoted when it holds "|", a line
// break, blanks at its ends or a leading quote (inside the quotes "\\", "\r", "\n" escape).
// " a.html" -> "\" a.html\""; "a|b.html" -> "\"a|b.html\""; "a%2Fb.html" stays.
QString StoredProjectName(const QString &name);
QString ReadStoredProjectName(const QString &value);

// "Name00", "Name01", .. "Name100"
QString ProjectNameKey(int index);

// Reads the project file named by project.ProjFileName when it exists; index forms the
// default name ("Project" + two digits), defLangId the default dictionary language.
void ReadProjectFile(int index, TProjectInfo &project, quint16 defLangId, const TCryptSettings &crypt);
// Writes the project file when Changed is set, then clears it. False with the store's
// write error in *error (Changed stays set then).
bool WriteProjectFile(TProjectInfo &project, const TCryptSettings &crypt, QString *error = nullptr);
// The Project section as WriteProjectFile puts it into an open store.
void WriteProjectSection(TUnicodeIniFile &ini, const TProjectInfo &project, const TCryptSettings &crypt);

// The byte-order-mark box for an encoding: {enabled, checked}. UTF-16 always carries a
// mark, ANSI never, UTF-8 by choice (shown unchecked).
QPair<bool, bool> BomBoxState(TSynEncoding encoding);

inline constexpr int MinProjectPort = 1;
inline constexpr int MaxProjectPort = 65535;

// The project settings dialog.
class TProjectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TProjectDialog(QWidget *parent = nullptr);
    ~TProjectDialog() override;

    // pos with a negative coordinate centres the dialog on the screen. langList: display
    // name and language id of the loaded dictionaries. True after OK.
    bool Execute(const QPoint &pos, const QString &aTitle, const QString &aPath,
                 const QList<QPair<QString, quint16>> &aLangList, bool showSecure, TProjectInfo &prInfo);
    // The four history combos load from, and save to, these sections of the settings file.
    void LoadFromIni(const QString &aIniName);

    void accept() override;

    QLineEdit *NameEdit() const { return m_edName; }
    QLineEdit *PathEdit() const { return m_edPath; }
    QComboBox *DictLangBox() const { return m_cbDictLang; }
    QComboBox *CaseBox() const { return m_cbxCase; }
    QCheckBox *ReloadBox() const { return m_cbReload; }
    QButtonGroup *EncodingGroup() const { return m_rgEncoding; }
    QCheckBox *BomBox() const { return m_cbBom; }
    QButtonGroup *TransferGroup() const { return m_rgTransfer; }
    QTabWidget *TransferPages() const { return m_pcTransfer; }
    THistoryCombo *ShareBox() const { return m_hcbShare; }
    THistoryCombo *ServerBox() const { return m_hcbServer; }
    TRangeEdit *PortEdit() const { return m_edtPort; }
    THistoryCombo *UserBox() const { return m_hcbUser; }
    QLineEdit *PasswordEdit() const { return m_edtFtpPwd; }
    QToolButton *ShowPasswordButton() const { return m_btnShow; }
    THistoryCombo *DirBox() const { return m_hcbDir; }
    QCheckBox *PassiveBox() const { return m_cbPassive; }
    QCheckBox *ProxyBox() const { return m_cbProxy; }
    QComboBox *SecureBox() const { return m_cbSecure; }
    QLineEdit *TextTypesEdit() const { return m_edTextTypes; }
    QLineEdit *BinTypesEdit() const { return m_edBinTypes; }
    QToolButton *PathButton() const { return m_btnPath; }
    QToolButton *ShareButton() const { return m_btnShare; }
    QWidget *TransferPanel() const { return m_pnTransfer; }
    TFtpProxyDialog *ProxyDialog() const { return m_proxyDialog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ArrangeTransferPages(int mode);
    void FillDirect();
    void FillFtp();
    void ApplyEncodingRule();
    void ProxyClicked();
    void PathClicked();
    void ShareClicked();

    QLineEdit *m_edName = nullptr;
    QLineEdit *m_edPath = nullptr;
    QToolButton *m_btnPath = nullptr;
    QComboBox *m_cbDictLang = nullptr;
    QComboBox *m_cbxCase = nullptr;
    QCheckBox *m_cbReload = nullptr;
    QButtonGroup *m_rgEncoding = nullptr;
    QCheckBox *m_cbBom = nullptr;
    QButtonGroup *m_rgTransfer = nullptr;
    QTabWidget *m_pcTransfer = nullptr;
    QWidget *m_tsDirect = nullptr;
    QWidget *m_tsFtp = nullptr;
    THistoryCombo *m_hcbShare = nullptr;
    QToolButton *m_btnShare = nullptr;
    THistoryCombo *m_hcbServer = nullptr;
    TRangeEdit *m_edtPort = nullptr;
    THistoryCombo *m_hcbUser = nullptr;
    QLineEdit *m_edtFtpPwd = nullptr;
    QToolButton *m_btnShow = nullptr;
    THistoryCombo *m_hcbDir = nullptr;
    QCheckBox *m_cbPassive = nullptr;
    QCheckBox *m_cbProxy = nullptr;
    QComboBox *m_cbSecure = nullptr;
    QWidget *m_pnTransfer = nullptr;
    QLineEdit *m_edTextTypes = nullptr;
    QLineEdit *m_edBinTypes = nullptr;
    TFtpProxyDialog *m_proxyDialog = nullptr;

    QString m_fPath;
    TProjectInfo *m_pi = nullptr;
    int m_defHeight = 0;
    bool m_filling = false;
};
