/*
 * Keeps a web project's settings and file list, stores them in a section of an ini file and lets
 * the user edit them in a modal dialog. ReadProjectFile fills a TProjectInfo,
 * TProjectDialog::Execute moves its values into the widgets and, after OK, back again, and
 * WriteProjectFile saves the project when Changed is set. Execute does not set Changed, so an edit
 * reaches the disk only if its caller does. Reader and writer have to agree on the keys and on
 * which of them belong to a transfer mode. File names pass through an optional quoted form so that
 * awkward characters survive the round trip.
 */
#include "editor/ProjectDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/PathUtils.h"

#include "foundation/MsgDialogs.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/NumberEd.h"
#include "foundation/dialogs/UserPrompts.h"
#include "publishing/FtpProxyDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString sProject = QString::fromLatin1(ProjectSection);
// These lists serve a new project as well as a project file that lacks the key, so both start from
// the same types.
const QString sDefTextTypes = QStringLiteral("htm*,htt,css,js");
const QString sDefBinTypes = QStringLiteral("gif,jpg,png");
// Stands in for a missing Port or ProxyPort key and is the proxy port of a new project.
constexpr int DefStoredPort = 2121;

// "12" -> 12; "", "x" and overflow -> def
int NumberOr(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

// Reuses the text kept by ReadArmoured while the password is still the one read from the file, so
// a save made for another reason leaves the stored text as it was. A changed password is armoured
// afresh.
QString Armoured(const TCryptSettings &crypt, const QString &password, const TProjectInfo::TArmour &cache)
{
    if (!cache.Plain.isEmpty() && cache.Plain == password)
        return cache.Text;
    // A password that cannot be stored (too long, outside Windows-1252) is left out
    // rather than written damaged; the transfer then asks for it.
    return StorePassword(crypt, password).Text;
}

// Keeps the stored text beside its plain form; Armoured needs the pair to recognise an unchanged
// password.
QString ReadArmoured(const TCryptSettings &crypt, const QString &text, TProjectInfo::TArmour &cache)
{
    cache.Text = text;
    cache.Plain = ReadStoredPassword(crypt, text);
    return cache.Plain;
}

} // namespace

TTextFileInfo::TTextFileInfo(int aChar, int aLine, int aDateFormat, quint16 aTxtLangId)
{
    TextProps.CursorPos = {aChar, aLine};
    TextProps.DateFormat = aDateFormat;
    TextProps.TxtLangId = aTxtLangId;
}

// Sets what a project has before its file is read. ReadProjectFile returns early when the file
// does not exist, and these values then stay in force.
TProjectInfo::TProjectInfo(const QString &pName)
    : ProjFileName(pName), ProjName(_("<new>")), TextTypes(sDefTextTypes), BinTypes(sDefBinTypes)
{
    ProxyPar.Port = DefStoredPort;
    ProxyPar.Mode = fpcmNone;
}

// Returns the position of the new entry, or -1 for an empty name, which still marks the project
// changed. The list is not searched first, so the same file added twice gets two entries.
int TProjectInfo::Add(const QString &aFileName, const TTextProps &textProps)
{
    Changed = true;
    if (aFileName.isEmpty())
        return -1;
    FileList.push_back({RelativePath(ProjPath, aFileName), TTextFileInfo(textProps)});
    return int(FileList.size()) - 1;
}

// Looks for the name in the relative form that Add stored, compared exactly, and takes out the
// first match. The returned properties let the caller keep the cursor position and language; a
// name that is not listed gives default ones.
TTextProps TProjectInfo::Remove(const QString &aFileName)
{
    Changed = true;
    const QString rel = RelativePath(ProjPath, aFileName);
    for (auto it = FileList.begin(); it != FileList.end(); ++it) {
        if (it->Name == rel) {
            // Copied before the erase, which destroys the entry that the iterator refers to.
            const TTextProps props = it->Info.TextProps;
            FileList.erase(it);
            return props;
        }
    }
    return TTextProps();
}

void TProjectInfo::SetActiveFile(const QString &aFileName)
{
    // Made relative in the same way as the names in FileList, so the two can be compared.
    ActiveFile = RelativePath(ProjPath, aFileName);
    Changed = true;
}

// Turns a listed name back into a full one. The parts are simply joined, which relies on ProjPath
// ending with a delimiter: "/web/" and "a.html" give "/web/a.html". ReadProjectFile and Execute
// add that delimiter when they set the root.
QString TProjectInfo::FullName(const QString &listedName) const
{
    if (listedName.isEmpty() || IsAbsolutePath(listedName) || ProjPath.isEmpty())
        return listedName;
    return ProjPath + listedName;
}

QString ProjectNameKey(int index)
{
    // Two digits are the minimum width, not a limit: 7 gives "Name07" and 123 gives "Name123".
    // Reader and writer both take their keys from here.
    return QStringLiteral("Name%1").arg(index, 2, 10, QLatin1Char('0'));
}

namespace {

// A name the plain form cannot hold: the store trims blanks off a value's ends and ends a
// line at CR or LF, "|" starts the numbers, and a leading quote marks the quoted form.
bool needsQuotes(const QString &name)
{
    // Tested first because front() and back() must not be called on an empty string.
    if (name.isEmpty())
        return false;
    if (name.front() == QLatin1Char('"') || name.front().isSpace() || name.back().isSpace())
        return true;
    for (const QChar c : name) {
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

// "a|b.html" -> "\"a|b.html\""; "x\ny" -> "\"x\\ny\""; a backslash is doubled.
QString quotedName(const QString &name)
{
    // A quote inside the name is left unescaped. The name a"b is stored as "a"b", and since
    // unquoteName closes at the last quote and only numbers follow it, the name comes back whole.
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// The quoted form runs from the first to the last quote; *rest is what follows it.
// False for a plain value (old files never start a name with a quote and end it with one).
bool unquoteName(const QString &value, QString &name, QString &rest)
{
    if (!value.startsWith(QLatin1Char('"')))
        return false;
    // The last quote, not the next one, because quotedName does not escape quotes within the name.
    const qsizetype close = value.lastIndexOf(QLatin1Char('"'));
    // Position 0 means that the opening quote is the only one, so the value is a plain name.
    if (close <= 0)
        return false;
    rest = value.mid(close + 1);
    // Text other than a number part after the closing quote marks a plain name such as "a"b. The
    // output rest is already overwritten here, so a caller may use it only after a true result.
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('|')))
        return false;
    name.clear();
    for (qsizetype i = 1; i < close; ++i) {
        const QChar c = value.at(i);
        // Only the three escapes that quotedName writes are undone; a backslash before another
        // character, or right before the closing quote, is kept as it stands.
        if (c == QLatin1Char('\\') && i + 1 < close) {
            const QChar n = value.at(i + 1);
            if (n == QLatin1Char('\\') || n == QLatin1Char('r') || n == QLatin1Char('n')) {
                name += n == QLatin1Char('r') ? QChar(u'\r') : n == QLatin1Char('n') ? QChar(u'\n') : n;
                // Steps over the second character of the pair. Otherwise a doubled backslash
                // followed by n would have its second backslash read again and become a line feed.
                ++i;
                continue;
            }
        }
        name += c;
    }
    return true;
}

} // namespace

QPair<QString, TTextProps> ParseProjectFileEntry(const QString &value, quint16 defLangId)
{
    TTextProps props;
    props.TxtLangId = defLangId;
    QString name;
    QString rest;
    if (unquoteName(value, name, rest)) {
        if (rest.isEmpty())
            return {name, props};
        // Drops the bar, which unquoteName has made sure is the first character of a rest that is
        // not empty.
        rest = rest.mid(1);
    } else {
        // The first bar ends a plain name, since StoredProjectName quotes a name that contains
        // one.
        const qsizetype bar = value.indexOf(QLatin1Char('|'));
        if (bar < 0)
            return {value, props};
        name = value.left(bar);
        rest = value.mid(bar + 1);
    }
    const QStringList nums = rest.split(QLatin1Char(','));
    props.CursorPos.Char = NumberOr(nums.value(0), 1);
    props.CursorPos.Line = NumberOr(nums.value(1), 1);
    const int lang = NumberOr(nums.value(2), defLangId);
    // Checked before narrowing to 16 bits: 65537 would otherwise wrap round to language 1.
    props.TxtLangId = lang >= 0 && lang <= 0xFFFF ? quint16(lang) : defLangId;
    props.DateFormat = NumberOr(nums.value(3), 0);
    return {name, props};
}

// Writes the numbers in the order in which ParseProjectFileEntry reads them: char, line, language,
// date format. A change to one of the two needs the same change in the other.
QString FormatProjectFileEntry(const QString &name, const TTextProps &props)
{
    // Joined, not QString::arg: a name holding "%1" would take the numbers' places.
    return StoredProjectName(name) + QLatin1Char('|') + QString::number(props.CursorPos.Char) + QLatin1Char(',')
           + QString::number(props.CursorPos.Line) + QLatin1Char(',') + QString::number(props.TxtLangId)
           + QLatin1Char(',') + QString::number(props.DateFormat);
}

// Quotes a name only where the plain form would lose something. Backslashes are doubled in the
// quoted form alone, because the reader returns a plain value untouched.
QString StoredProjectName(const QString &name)
{
    return needsQuotes(name) ? quotedName(name) : name;
}

// Reads a name stored without numbers, such as the active file. A quoted part followed by more
// text does not count as quoted here, and the whole value is returned.
QString ReadStoredProjectName(const QString &value)
{
    QString name;
    QString rest;
    return unquoteName(value, name, rest) && rest.isEmpty() ? name : value;
}

void ReadProjectFile(int index, TProjectInfo &project, quint16 defLangId, const TCryptSettings &crypt)
{
    // Without a file the project keeps the values it came with, and the caller is not told.
    if (project.ProjFileName.isEmpty() || !QFileInfo(project.ProjFileName).isFile())
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(project.ProjFileName);
    const QString &s = sProject;
    // The index serves just the fallback name: 3 gives "Project03".
    project.ProjName =
        ini->ReadString(s, "Name", QStringLiteral("Project%1").arg(index, 2, 10, QLatin1Char('0')));
    // An empty root stays empty: a lone "/" would put every file into the project.
    project.ProjPath = AddPathDelimiter(ini->ReadString(s, "Path", QString()));
    project.ActiveFile = ReadStoredProjectName(ini->ReadString(s, "Active", QString()));
    project.SubDirs = ini->ReadString(s, "SubDirs", QString());
    // A negative count reads no entries and a huge one is cut to MaxProjectFiles, so a damaged
    // number cannot drive the loop below without bound.
    const int count = qBound(0, ini->ReadInteger(s, "Count", 0), MaxProjectFiles);
    const int lang = ini->ReadInteger(s, "DictionaryLanguage", defLangId);
    // Settled before the entries are read, because an entry without a language of its own takes
    // this one. ProjPath has to be known by then too, as the names are made relative to it.
    project.LangId = lang >= 0 && lang <= 0xFFFF ? quint16(lang) : defLangId;
    project.ClearFileList();
    for (int i = 0; i < count; ++i) {
        auto [name, props] = ParseProjectFileEntry(ini->ReadString(s, ProjectNameKey(i), QString()),
                                                   project.LangId);
        // A missing or blank key leaves no gap: later entries move up, so a position in FileList
        // may differ from the number in the key.
        if (name.isEmpty())
            continue;
        // Put in directly, since Add would mark the project changed merely for being read.
        project.FileList.push_back({RelativePath(project.ProjPath, name), TTextFileInfo(props)});
    }
    project.TextTypes = ini->ReadString(s, "TextTypes", sDefTextTypes);
    project.BinTypes = ini->ReadString(s, "BinTypes", sDefBinTypes);
    const int caseMode = ini->ReadInteger(s, "ChangeNames", 0);
    // The number is checked against the range of the enum before the cast, so an unknown value
    // means no change of names. Transfer mode, proxy type and encoding are guarded in the same
    // way.
    project.CaseMode = caseMode >= tcNone && caseMode <= tcUpper ? TTextChange(caseMode) : tcNone;
    const int mode = ini->ReadInteger(s, "TransferMode", 0);
    project.TransferMode = mode >= tmOff && mode <= tmFtp ? TTransferMode(mode) : tmOff;
    // Only the keys of the stored mode are read; the fields of the other modes keep what the
    // project already held. WriteProjectSection has the same branches.
    if (project.TransferMode == tmDirect) {
        project.RemotePath = ini->ReadString(s, "RemotePath", QString());
    } else if (project.TransferMode == tmFtp) {
        project.Host = ini->ReadString(s, "Host", QString());
        project.Port = ini->ReadInteger(s, "Port", DefStoredPort);
        project.RemotePath = ini->ReadString(s, "RemotePath", QString());
        project.Username = ini->ReadString(s, "Username", QString());
        project.Password = ReadArmoured(crypt, ini->ReadString(s, "Password", QString()), project.PasswordArmour);
        // Limited to 0..3, the positions of the entries in the dialog's cbSecure box.
        project.SecureMode = qBound(0, ini->ReadInteger(s, "UseTLS", 0), 3);
        project.Passive = ini->ReadBool(s, "Passive", false);
        project.ProxyPar.Server = ini->ReadString(s, "ProxyServer", QString());
        project.ProxyPar.Port = ini->ReadInteger(s, "ProxyPort", DefStoredPort);
        project.ProxyPar.Username = ini->ReadString(s, "ProxyUsername", QString());
        project.ProxyPar.Password =
            ReadArmoured(crypt, ini->ReadString(s, "ProxyPassword", QString()), project.ProxyPasswordArmour);
        const int proxyType = ini->ReadInteger(s, "ProxyType", 0);
        project.ProxyPar.Mode = proxyType >= fpcmNone && proxyType <= fpcmUserHostFireWallID
                                    ? TIdFtpProxyType(proxyType)
                                    : fpcmNone;
    }
    const int enc = ini->ReadInteger(s, "Encoding", seAnsi);
    project.ProjEncoding = enc >= seUTF8 && enc <= seAnsi ? TSynEncoding(enc) : seAnsi;
    // A file without this key counts as using a byte order mark.
    project.UseBom = ini->ReadBool(s, "UseBom", true);
}

void WriteProjectSection(TUnicodeIniFile &ini, const TProjectInfo &project, const TCryptSettings &crypt)
{
    const QString &s = sProject;
    // Clears old keys first. When a list shrinks from five files to three, Name03 and Name04 would
    // otherwise stay behind, as would the server keys of a mode that is no longer chosen.
    ini.EraseSection(s);
    ini.WriteString(s, "Name", project.ProjName);
    ini.WriteString(s, "Path", project.ProjPath);
    ini.WriteString(s, "Active", StoredProjectName(project.ActiveFile));
    ini.WriteString(s, "SubDirs", project.SubDirs);
    ini.WriteString(s, "TextTypes", project.TextTypes);
    ini.WriteString(s, "BinTypes", project.BinTypes);
    ini.WriteInteger(s, "ChangeNames", project.CaseMode);
    ini.WriteInteger(s, "DictionaryLanguage", project.LangId);
    ini.WriteInteger(s, "Count", int(project.FileList.size()));
    for (size_t i = 0; i < project.FileList.size(); ++i) {
        const TProjectFileEntry &e = project.FileList[i];
        ini.WriteString(s, ProjectNameKey(int(i)), FormatProjectFileEntry(e.Name, e.Info.TextProps));
    }
    ini.WriteInteger(s, "TransferMode", project.TransferMode);
    // Server settings are written for the chosen mode alone. Saving a project with the mode set to
    // none thus removes its host, user and passwords from the file, though not from the object in
    // memory.
    if (project.TransferMode == tmDirect) {
        ini.WriteString(s, "RemotePath", project.RemotePath);
    } else if (project.TransferMode == tmFtp) {
        ini.WriteString(s, "Host", project.Host);
        ini.WriteInteger(s, "Port", project.Port);
        ini.WriteString(s, "Username", project.Username);
        ini.WriteString(s, "Password", Armoured(crypt, project.Password, project.PasswordArmour));
        ini.WriteString(s, "RemotePath", project.RemotePath);
        ini.WriteInteger(s, "UseTLS", project.SecureMode);
        ini.WriteBool(s, "Passive", project.Passive);
        ini.WriteString(s, "ProxyServer", project.ProxyPar.Server);
        ini.WriteInteger(s, "ProxyPort", project.ProxyPar.Port);
        ini.WriteString(s, "ProxyUsername", project.ProxyPar.Username);
        ini.WriteString(s, "ProxyPassword", Armoured(crypt, project.ProxyPar.Password, project.ProxyPasswordArmour));
        ini.WriteInteger(s, "ProxyType", project.ProxyPar.Mode);
    }
    ini.WriteInteger(s, "Encoding", project.ProjEncoding);
    ini.WriteBool(s, "UseBom", project.UseBom);
}

// Saves the project if it has changed; an unchanged one returns true without its file being
// opened. On failure the reason goes to error, which may be null.
bool WriteProjectFile(TProjectInfo &project, const TCryptSettings &crypt, QString *error)
{
    if (!project.Changed)
        return true;
    const auto ini = TUnicodeIniFile::CreateForWrite(project.ProjFileName, false);
    WriteProjectSection(*ini, project, crypt);
    // Passwords are written in FTP mode only, so only then can the file hold one. The access is
    // set before Save, along with the content.
    if (project.TransferMode == tmFtp && (!project.Password.isEmpty() || !project.ProxyPar.Password.isEmpty()))
        ini->SetAccess(TFileAccess::Private);
    // Changed stays set when the save fails, so the next call tries again.
    if (const auto saved = ini->Save(); !saved) {
        if (error)
            *error = saved.Message();
        return false;
    }
    project.Changed = false;
    return true;
}

// Returns {enabled, checked} for the byte order mark box. UTF-16 forces it on and ANSI forces it
// off, both locked; UTF-8 leaves the choice to the user, starting at off. A value outside the enum
// passes the switch and is treated like UTF-8.
QPair<bool, bool> BomBoxState(TSynEncoding encoding)
{
    switch (encoding) {
    case seUTF16LE:
    case seUTF16BE:
        return {false, true};
    case seAnsi:
        return {false, false};
    case seUTF8:
        break;
    }
    return {true, false};
}

// ---------------------------------------------------------------------------------------
// TProjectDialog

namespace {

// Paired by position with the combos array in LoadFromIni: server, user, remote directory, share.
// Changing the order in one place alone would mix up the histories.
const char *const kHistorySections[] = {"FtpServer", "Usernames", "FtpDirs", "Shares"};
constexpr int HistoryItems = 15;

THistoryCombo *historyCombo(QWidget *parent, const char *name)
{
    auto *c = new THistoryCombo(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->SetMaxItems(HistoryItems);
    c->setEditable(true);
    return c;
}

QToolButton *folderButton(QWidget *parent, const char *name, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QString::fromLatin1(hint));
    // The button shows nothing but dots, so the hint also serves as its name for screen readers.
    b->setAccessibleName(QString::fromLatin1(hint));
    return b;
}

} // namespace

// Builds the pages and connects the signals; the project's values arrive later, in Execute.
// Several lists here are tied to enum values by position, so their order must not change by
// itself.
TProjectDialog::TProjectDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectDialog"));
    setModal(true);
    auto *main = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    main->addLayout(top);
    int row = 0;
    m_edName = new QLineEdit(this);
    m_edName->setObjectName(QStringLiteral("edName"));
    auto *laName = new QLabel(QStringLiteral("Project name:"), this);
    laName->setBuddy(m_edName);
    top->addWidget(laName, row, 0);
    top->addWidget(m_edName, row++, 1, 1, 2);

    m_edPath = new QLineEdit(this);
    m_edPath->setObjectName(QStringLiteral("edPath"));
    m_btnPath = folderButton(this, "btnPath", "Select root directory");
    auto *laPath = new QLabel(QStringLiteral("Root directory:"), this);
    laPath->setBuddy(m_edPath);
    top->addWidget(laPath, row, 0);
    top->addWidget(m_edPath, row, 1);
    top->addWidget(m_btnPath, row++, 2);

    m_cbDictLang = new QComboBox(this);
    m_cbDictLang->setObjectName(QStringLiteral("cbDictLang"));
    auto *laDict = new QLabel(QStringLiteral("Dictionary language:"), this);
    laDict->setBuddy(m_cbDictLang);
    top->addWidget(laDict, row, 0);
    top->addWidget(m_cbDictLang, row++, 1, 1, 2);

    m_cbxCase = new QComboBox(this);
    m_cbxCase->setObjectName(QStringLiteral("cbxCase"));
    m_cbxCase->setAccessibleName(QStringLiteral("Filenames"));
    // The position in this list is cast to TTextChange in Execute.
    m_cbxCase->addItems({QStringLiteral(" No changes on filenames"),
                         QStringLiteral(" Change filenames to all lower case"),
                         QStringLiteral(" Change filenames to ALL UPPER CASE")});
    top->addWidget(m_cbxCase, row++, 1, 1, 2);
    m_cbReload = new QCheckBox(QStringLiteral("Reload open files"), this);
    m_cbReload->setObjectName(QStringLiteral("cbreload"));
    top->addWidget(m_cbReload, row++, 1, 1, 2);

    auto *gbEnc = new QGroupBox(QStringLiteral("Encoding (Character set):"), this);
    gbEnc->setObjectName(QStringLiteral("rgEncoding"));
    auto *encLay = new QGridLayout(gbEnc);
    m_rgEncoding = new QButtonGroup(this);
    const char *const encNames[] = {"UTF-8", "UTF-16 (LE)", "UTF-16 (BE)", "ANSI Latin 1"};
    // The button ids are cast to TSynEncoding, so the captions have to follow the order of that
    // enum.
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(QString::fromLatin1(encNames[i]), gbEnc);
        rb->setObjectName(QStringLiteral("rbEncoding%1").arg(i));
        m_rgEncoding->addButton(rb, i);
        encLay->addWidget(rb, 0, i);
    }
    m_cbBom = new QCheckBox(QStringLiteral("Use byte order marks in files (BOM)"), gbEnc);
    m_cbBom->setObjectName(QStringLiteral("cbBom"));
    encLay->addWidget(m_cbBom, 1, 0, 1, 4);
    main->addWidget(gbEnc);

    auto *gbTransfer = new QGroupBox(QStringLiteral("Server connection:"), this);
    gbTransfer->setObjectName(QStringLiteral("rgTransfer"));
    auto *trLay = new QHBoxLayout(gbTransfer);
    m_rgTransfer = new QButtonGroup(this);
    const char *const trNames[] = {"None", "Direct", "FTP"};
    // The button id is at once the TTransferMode value and the index of the tab page that goes
    // with it.
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(QString::fromLatin1(trNames[i]), gbTransfer);
        rb->setObjectName(QStringLiteral("rbTransfer%1").arg(i));
        m_rgTransfer->addButton(rb, i);
        trLay->addWidget(rb);
    }
    main->addWidget(gbTransfer);

    m_pcTransfer = new QTabWidget(this);
    m_pcTransfer->setObjectName(QStringLiteral("pcTransfer"));
    auto *tsOff = new QWidget;
    tsOff->setObjectName(QStringLiteral("tsOff"));

    m_tsDirect = new QWidget;
    m_tsDirect->setObjectName(QStringLiteral("tsDirect"));
    {
        auto *g = new QGridLayout(m_tsDirect);
        m_hcbShare = historyCombo(m_tsDirect, "hcbShare");
        m_btnShare = folderButton(m_tsDirect, "btnShare", "Select destination directory");
        auto *la = new QLabel(QStringLiteral("Local directory or network share:"), m_tsDirect);
        la->setBuddy(m_hcbShare);
        g->addWidget(la, 0, 0, 1, 2);
        g->addWidget(m_hcbShare, 1, 0);
        g->addWidget(m_btnShare, 1, 1);
        g->setRowStretch(2, 1);
    }

    m_tsFtp = new QWidget;
    m_tsFtp->setObjectName(QStringLiteral("tsFtp"));
    {
        auto *g = new QGridLayout(m_tsFtp);
        int r = 0;
        // Places a labelled field in row r and moves r on. Without an extra widget the field spans
        // two columns, so its right edge lines up with rows that have a button.
        auto addRow = [&](const char *caption, QWidget *w, QWidget *extra = nullptr) {
            auto *la = new QLabel(QString::fromLatin1(caption), m_tsFtp);
            la->setBuddy(w);
            g->addWidget(la, r, 0);
            g->addWidget(w, r, 1, 1, extra ? 1 : 2);
            if (extra)
                g->addWidget(extra, r, 2);
            ++r;
        };
        m_hcbServer = historyCombo(m_tsFtp, "hcbServer");
        addRow("Servername:", m_hcbServer);
        m_edtPort = new TRangeEdit(m_tsFtp);
        m_edtPort->setObjectName(QStringLiteral("edtPort"));
        m_edtPort->SetMinValue(MinProjectPort);
        m_edtPort->SetMaxValue(MaxProjectPort);
        m_edtPort->SetRangeCheck(true);
        m_edtPort->SetEmptyRefused(true);
        // The standard FTP port; FillFtp puts the project's own port in its place when the dialog
        // opens.
        m_edtPort->SetValue(21);
        addRow("Port:", m_edtPort);
        m_hcbUser = historyCombo(m_tsFtp, "hcbUser");
        addRow("Username:", m_hcbUser);
        m_edtFtpPwd = new QLineEdit(m_tsFtp);
        m_edtFtpPwd->setObjectName(QStringLiteral("edtFtpPwd"));
        m_edtFtpPwd->setEchoMode(QLineEdit::Password);
        m_btnShow = new QToolButton(m_tsFtp);
        m_btnShow->setObjectName(QStringLiteral("btnShow"));
        m_btnShow->setCheckable(true);
        m_btnShow->setText(QStringLiteral("Show"));
        m_btnShow->setToolTip(QStringLiteral("Show password"));
        addRow("Password:", m_edtFtpPwd, m_btnShow);
        m_hcbDir = historyCombo(m_tsFtp, "hcbDir");
        addRow("Remote directory:", m_hcbDir);
        m_cbPassive = new QCheckBox(QStringLiteral("Passiv- Mode"), m_tsFtp);
        m_cbPassive->setObjectName(QStringLiteral("cbPassive"));
        m_cbProxy = new QCheckBox(QStringLiteral("Proxy- Server"), m_tsFtp);
        m_cbProxy->setObjectName(QStringLiteral("cbProxy"));
        g->addWidget(m_cbPassive, r, 1);
        // Shares its row with the passive box, so r moves on only here.
        g->addWidget(m_cbProxy, r++, 2);
        m_cbSecure = new QComboBox(m_tsFtp);
        m_cbSecure->setObjectName(QStringLiteral("cbSecure"));
        // The position in this list is stored as SecureMode.
        m_cbSecure->addItems({QStringLiteral("No"), QStringLiteral("If available"),
                              QStringLiteral("Require (explicite)"), QStringLiteral("Always (impilcite)")});
        addRow("Use secure data connection", m_cbSecure);
    }
    // An empty page that is not shown in any mode. It takes index 0, so that the Direct and FTP
    // pages sit at the indexes equal to their modes.
    m_pcTransfer->addTab(tsOff, QString());
    m_pcTransfer->addTab(m_tsDirect, QStringLiteral("Server settings"));
    m_pcTransfer->addTab(m_tsFtp, QStringLiteral("Ftp settings"));
    main->addWidget(m_pcTransfer);

    m_pnTransfer = new QWidget(this);
    m_pnTransfer->setObjectName(QStringLiteral("pnTransfer"));
    {
        auto *g = new QGridLayout(m_pnTransfer);
        g->setContentsMargins(0, 0, 0, 0);
        m_edTextTypes = new QLineEdit(m_pnTransfer);
        m_edTextTypes->setObjectName(QStringLiteral("edTextTypes"));
        m_edBinTypes = new QLineEdit(m_pnTransfer);
        m_edBinTypes->setObjectName(QStringLiteral("edBintypes"));
        auto *la1 = new QLabel(QStringLiteral("Textfile types:"), m_pnTransfer);
        la1->setBuddy(m_edTextTypes);
        auto *la2 = new QLabel(QStringLiteral("Other file types"), m_pnTransfer);
        la2->setBuddy(m_edBinTypes);
        g->addWidget(la1, 0, 0);
        g->addWidget(m_edTextTypes, 0, 1);
        g->addWidget(la2, 1, 0);
        g->addWidget(m_edBinTypes, 1, 1);
    }
    main->addWidget(m_pnTransfer);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_proxyDialog = new TFtpProxyDialog(this);

    // idClicked reports clicks by the user and not setChecked, so ArrangeTransferPages can check a
    // button without being called again.
    connect(m_rgTransfer, &QButtonGroup::idClicked, this, [this](int id) { ArrangeTransferPages(id); });
    connect(m_pcTransfer, &QTabWidget::currentChanged, this, [this](int index) {
        // Showing and hiding tabs also changes the current one; m_filling keeps those changes from
        // selecting another transfer mode.
        if (!m_filling && index >= 0 && m_rgTransfer->button(index))
            m_rgTransfer->button(index)->setChecked(true);
    });
    connect(m_rgEncoding, &QButtonGroup::idClicked, this, [this](int) { ApplyEncodingRule(); });
    connect(m_btnShow, &QToolButton::toggled, this, [this](bool on) {
        m_edtFtpPwd->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    // Connected to clicked, not toggled: Execute and ProxyClicked set this box from code, and that
    // must not open the proxy dialog.
    connect(m_cbProxy, &QCheckBox::clicked, this, &TProjectDialog::ProxyClicked);
    connect(m_btnPath, &QToolButton::clicked, this, &TProjectDialog::PathClicked);
    connect(m_btnShare, &QToolButton::clicked, this, &TProjectDialog::ShareClicked);

    // Runs after the widgets exist so that their captions are covered, and before the height is
    // taken, because translated text can change the layout.
    GnuGetText::TranslateComponent(this);
    m_defHeight = sizeHint().height();
}

TProjectDialog::~TProjectDialog() = default;

void TProjectDialog::LoadFromIni(const QString &aIniName)
{
    // Without a settings file the boxes are not tied to one. Execute looks at the server box's ini
    // name to decide whether the settings are to be saved.
    if (aIniName.isEmpty())
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(aIniName);
    THistoryCombo *combos[] = {m_hcbServer, m_hcbUser, m_hcbDir, m_hcbShare};
    for (int i = 0; i < 4; ++i) {
        // The boxes write their histories back with every save of the settings.
        combos[i]->SetIniFileName(aIniName);
        combos[i]->SetIniSection(QString::fromLatin1(kHistorySections[i]));
        combos[i]->SetEraseSection(true);
        combos[i]->LoadFromIni(*ini, QString::fromLatin1(kHistorySections[i]));
    }
}

void TProjectDialog::FillDirect()
{
    // Both transfer modes share the one RemotePath field: here it is a local directory or share,
    // in FillFtp a directory on the server.
    m_hcbShare->SetText(m_pi ? m_pi->RemotePath : QString());
}

void TProjectDialog::FillFtp()
{
    if (!m_pi)
        return;
    m_hcbServer->SetText(m_pi->Host);
    // A stored port outside the allowed range is shown as the nearest limit, for instance 0 as
    // MinProjectPort.
    m_edtPort->SetValue(qBound(MinProjectPort, m_pi->Port, MaxProjectPort));
    m_hcbUser->SetText(m_pi->Username);
    m_edtFtpPwd->setText(m_pi->Password);
    m_hcbDir->SetText(m_pi->RemotePath);
    m_cbPassive->setChecked(m_pi->Passive);
    m_cbSecure->setCurrentIndex(qBound(0, m_pi->SecureMode, 3));
}

// Switches the dialog to a transfer mode: checks its button, shows its page alone and fills that
// page from the project. With mode off, the pages and the file type fields are both hidden.
void TProjectDialog::ArrangeTransferPages(int mode)
{
    // Set while tabs are shown, hidden and selected, since each of these steps can emit
    // currentChanged and its handler would check the wrong button.
    m_filling = true;
    if (auto *b = m_rgTransfer->button(mode))
        b->setChecked(true);
    const bool on = mode != tmOff;
    m_pcTransfer->setVisible(on);
    m_pnTransfer->setVisible(on);
    for (int i = 0; i < m_pcTransfer->count(); ++i)
        m_pcTransfer->setTabVisible(i, i == mode && on);
    if (on)
        m_pcTransfer->setCurrentIndex(mode);
    if (mode == tmDirect)
        FillDirect();
    else if (mode == tmFtp)
        FillFtp();
    m_filling = false;
    // The client height follows what is visible.
    adjustSize();
}

void TProjectDialog::ApplyEncodingRule()
{
    // checkedId is -1 when no button is checked; that is raised to 0, the UTF-8 button.
    const auto [enabled, checked] = BomBoxState(TSynEncoding(qMax(0, m_rgEncoding->checkedId())));
    m_cbBom->setEnabled(enabled);
    m_cbBom->setChecked(checked);
}

void TProjectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A UTF-8 project keeps its own choice when the dialog opens.
    if (m_rgEncoding->checkedId() == seUTF8 && m_pi) {
        m_cbBom->setEnabled(true);
        m_cbBom->setChecked(m_pi->UseBom);
    } else {
        // The other encodings follow the rule and not the stored flag. A UTF-16 project saved with
        // UseBom off opens with the box ticked and locked, and OK then stores it as on.
        ApplyEncodingRule();
    }
}

// Ticking the box opens the proxy dialog. Clearing it changes nothing in the project yet; Execute
// sets the mode to none after OK.
void TProjectDialog::ProxyClicked()
{
    if (!isVisible() || !m_pi)
        return;
    if (m_cbProxy->isChecked()) {
        // The proxy dialog works on a copy, so cancelling it leaves the project's proxy as it was.
        // Accepted values go into the project right away, not with OK in this dialog.
        TFtpProxyDialogValues v{m_pi->ProxyPar.Server, m_pi->ProxyPar.Username, m_pi->ProxyPar.Password,
                                m_pi->ProxyPar.Port, m_pi->ProxyPar.Mode};
        if (m_proxyDialog->Execute(v, true)) {
            m_pi->ProxyPar.Server = v.Server;
            m_pi->ProxyPar.Username = v.Username;
            m_pi->ProxyPar.Password = v.Password;
            m_pi->ProxyPar.Port = v.Port;
            m_pi->ProxyPar.Mode = TIdFtpProxyType(qBound(0, v.Mode, int(fpcmUserHostFireWallID)));
        }
        // The box follows the mode that resulted: after a cancel with no proxy set, or when no
        // proxy type was chosen, the tick goes away again.
        m_cbProxy->setChecked(m_pi->ProxyPar.Mode != fpcmNone);
    }
}

void TProjectDialog::PathClicked()
{
    const QString start = ExistingDirOrDefault(m_edPath->text(), m_fPath);
    const QString dir = Prompts().ChooseFolder(_("Project: ") + m_edName->text(), start, m_fPath);
    // An empty answer leaves the field alone. The delimiter matters because FullName joins root
    // and name directly.
    if (!dir.isEmpty())
        m_edPath->setText(AddPathDelimiter(dir));
}

void TProjectDialog::ShareClicked()
{
    const QString start = ExistingDirOrDefault(m_hcbShare->Text(), m_fPath);
    const QString dir = Prompts().ChooseFolder(_("Project: ") + m_edName->text(), start, m_fPath);
    if (!dir.isEmpty())
        m_hcbShare->SetText(AddPathDelimiter(dir));
}

// Runs the dialog for one project and returns true after OK. aPath is the starting folder for the
// choosers and the root of a project that has none; showSecure enables the choice of a secure
// connection.
bool TProjectDialog::Execute(const QPoint &pos, const QString &aTitle, const QString &aPath,
                             const QList<QPair<QString, quint16>> &aLangList, bool showSecure,
                             TProjectInfo &prInfo)
{
    setWindowTitle(aTitle);
    m_cbDictLang->clear();
    m_cbDictLang->addItem(_("None"), 0);
    for (const auto &[name, id] : aLangList)
        m_cbDictLang->addItem(name, id);

    // The handlers reach the project through this pointer while the dialog runs, so it is set
    // before the pages are filled.
    m_pi = &prInfo;
    // The dialog object can be used again, so a password shown last time has to be hidden before
    // the new one is filled in.
    m_btnShow->setChecked(false);
    m_edtFtpPwd->setEchoMode(QLineEdit::Password);
    m_fPath = aPath;
    m_cbSecure->setEnabled(showSecure);

    m_edName->setText(prInfo.ProjName);
    if (prInfo.ProjPath.isEmpty())
        prInfo.ProjPath = aPath;
    m_edPath->setText(prInfo.ProjPath);
    m_cbxCase->setCurrentIndex(qBound(0, int(prInfo.CaseMode), 2));
    const int dict = m_cbDictLang->findData(prInfo.LangId);
    // A language missing from the list is shown as "None", the entry at 0, whose value OK then
    // stores.
    m_cbDictLang->setCurrentIndex(dict >= 0 ? dict : 0);
    m_cbReload->setChecked(prInfo.Reload);
    m_edTextTypes->setText(prInfo.TextTypes);
    m_edBinTypes->setText(prInfo.BinTypes);
    FillDirect();
    FillFtp();
    m_cbProxy->setChecked(prInfo.ProxyPar.Mode != fpcmNone);
    m_rgEncoding->button(qBound(0, int(prInfo.ProjEncoding), 3))->setChecked(true);
    m_cbBom->setChecked(prInfo.UseBom);
    // Comes after the single fields and also checks the transfer button, which has not been set
    // until now.
    ArrangeTransferPages(prInfo.TransferMode);
    m_edName->setFocus();

    adjustSize();
    // A negative coordinate asks for the centre of the screen instead of a given position.
    if (pos.x() < 0 || pos.y() < 0)
        DlgSetPosition(this, ScreenCenterPos);
    else
        DlgSetPosition(this, pos);

    const bool ok = exec() == QDialog::Accepted;
    // Cleared before the result is looked at, so the dialog keeps no pointer to the caller's
    // project after OK or Cancel.
    m_pi = nullptr;
    if (!ok)
        return false;

    prInfo.ProjName = m_edName->text();
    prInfo.ProjPath = AddPathDelimiter(m_edPath->text().trimmed());
    prInfo.CaseMode = TTextChange(qBound(0, m_cbxCase->currentIndex(), 2));
    prInfo.LangId = quint16(m_cbDictLang->currentData().toUInt());
    prInfo.Reload = m_cbReload->isChecked();
    prInfo.TextTypes = m_edTextTypes->text();
    prInfo.BinTypes = m_edBinTypes->text();
    prInfo.TransferMode = TTransferMode(qBound(0, m_rgTransfer->checkedId(), 2));
    // Only the fields of the chosen mode are taken over, and the texts used join the histories of
    // their boxes.
    if (prInfo.TransferMode == tmDirect) {
        prInfo.RemotePath = m_hcbShare->Text();
        m_hcbShare->AddItem(prInfo.RemotePath);
    } else if (prInfo.TransferMode == tmFtp) {
        prInfo.Host = m_hcbServer->Text();
        prInfo.Port = int(m_edtPort->Value());
        prInfo.Username = m_hcbUser->Text();
        prInfo.Password = m_edtFtpPwd->text();
        prInfo.RemotePath = m_hcbDir->Text();
        prInfo.Passive = m_cbPassive->isChecked();
        prInfo.SecureMode = qMax(0, m_cbSecure->currentIndex());
        // The other proxy values were stored by ProxyClicked and are kept, so ticking the box
        // again offers them once more.
        if (!m_cbProxy->isChecked())
            prInfo.ProxyPar.Mode = fpcmNone;
        m_hcbServer->AddItem(prInfo.Host);
        m_hcbUser->AddItem(prInfo.Username);
        m_hcbDir->AddItem(prInfo.RemotePath);
    }
    prInfo.ProjEncoding = TSynEncoding(qBound(0, m_rgEncoding->checkedId(), 3));
    // A locked box counts as well, which makes UTF-16 store true and ANSI false.
    prInfo.UseBom = m_cbBom->isChecked();
    // Saves the settings so that the new history entries are kept. A failure is reported, but the
    // project's edits stand and the result is still true.
    if (!m_hcbServer->IniFileName().isEmpty()) {
        if (const auto saved = TSettingsHub::Instance().Save(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    }
    return true;
}

// Checks the FTP fields before the dialog may close. Returning without the call to QDialog::accept
// keeps it open and leaves exec() in Execute waiting.
void TProjectDialog::accept()
{
    // The port must lie in its range; the edit keeps the focus and tells why.
    if (m_rgTransfer->checkedId() == tmFtp && !m_edtPort->CheckRange()) {
        // The FTP page is brought to the front first, so that the field in question can be seen.
        m_pcTransfer->setCurrentWidget(m_tsFtp);
        m_edtPort->AcceptValue();
        return;
    }
    // The project file stores the password: refuse what the armour would cut or lose.
    if (m_rgTransfer->checkedId() == tmFtp) {
        const QString problem = CheckPasswordForStorage(m_edtFtpPwd->text());
        if (!problem.isEmpty()) {
            m_pcTransfer->setCurrentWidget(m_tsFtp);
            ErrorDialog(TMsgText::Plain(problem));
            m_edtFtpPwd->setFocus();
            return;
        }
    }
    QDialog::accept();
}
