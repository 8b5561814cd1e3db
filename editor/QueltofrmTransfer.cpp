// The main window's publishing commands: transfer, server folder deletion, the transfer log.
#include "editor/QueltofrmTransfer.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/KeyFilePassword.h"
#include "editor/MainWindowServices.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/SettingsHub.h"
#include "foundation/dialogs/ShowMemo.h"
#include "platform/SynEdit.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferStat.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

namespace {

// Key-table commands of the publishing actions (see the keyboard layout); numbers no other
// action of the main window or of the document window uses.
enum : int { cmTransfer = 3008, cmClearServer = 3009, cmShowLog = 3018 };
constexpr quint16 kF9 = 0x78;
constexpr const char *kKeyFile = "vesmark.key";

} // namespace

TTransferCommands::TTransferCommands(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services)
{
}

TTransferCommands::~TTransferCommands() = default;

void TTransferCommands::Install()
{
    QWidget *window = m_services.Window();
    const QString iniName = m_services.Paths().IniName;
    // The client certificate files lie in the program folder; the key file's password is a setting.
    m_ftp = std::make_unique<TExtFtp>(PrgPath, QStringLiteral("vesmarkroot.pem"), QStringLiteral("vesmark.crt"),
                                      QString::fromLatin1(kKeyFile),
                                      KeyFilePassword::Read(*TUnicodeIniFile::CreateForRead(iniName), m_services.Crypt()));
    m_transferStatus = new TTransferStatus(window);
    m_transferStatus->LoadFromIni(iniName, QStringLiteral("TransferStatus"));
    m_transferLog = std::make_unique<TTransferLog>();
    m_transferLog->LogName = m_services.Paths().LogName;
    m_transferLog->UseLog = m_services.Settings().Config.UseLogFile;
    m_transferLog->ProgName = QStringLiteral("Lindaro");
    // the file version alone: the log line adds " (Vers. " and ")" itself
    m_transferLog->ProgVersion = VersInfo.Version.isEmpty() ? QStringLiteral(QUELTO_VERSION) : VersInfo.Version;
    // The log viewer lives as long as the main window.
    CreateShowTextDialog(window);

    TTransferEnv env;
    env.Status = m_transferStatus;
    env.Log = m_transferLog.get();
    env.Ftp = m_ftp.get();
    env.Window = window;
    env.CancelHandle = this;
    env.Caption = window->windowTitle();
    env.IniName = iniName;
    env.ActiveFile = [this] {
        // an untitled document has no file yet: like no document, the dialog offers the changed files
        const TMDIForm *doc = m_services.ActiveDocument();
        return doc && doc->Status() != tsNew ? doc->TextName() : QString();
    };
    // accepted server certificates by fingerprint, per "host:port" (without regard to case, as
    // in the file): kept in memory, written with the settings
    const QString fingerprintSection = QStringLiteral("CertFingerprints");
    auto fingerprints = std::make_shared<TUnicodeIniFile>(QString(), false, false);
    {
        const auto ini = TUnicodeIniFile::CreateForRead(iniName);
        for (const QString &server : ini->ReadSection(fingerprintSection))
            fingerprints->WriteString(fingerprintSection, server, ini->ReadString(fingerprintSection, server, QString()));
    }
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
            [fingerprints, fingerprintSection](TUnicodeIniFile &ini) {
                for (const QString &server : fingerprints->ReadSection(fingerprintSection))
                    ini.WriteString(fingerprintSection, server,
                                    fingerprints->ReadString(fingerprintSection, server, QString()));
            });
    env.KnownFingerprint = [fingerprints, fingerprintSection](const QString &server) {
        return fingerprints->ReadString(fingerprintSection, server, QString());
    };
    env.StoreFingerprint = [fingerprints, fingerprintSection](const QString &server, const QString &fingerprint) {
        fingerprints->WriteString(fingerprintSection, server, fingerprint);
        if (const auto saved = TSettingsHub::Instance().Save(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    };
    env.Documents = [this] {
        std::vector<TTransferDoc> docs;
        for (TMDIForm *doc : m_services.Documents())
            docs.push_back({doc->TextName(), doc->TextBuffer() && doc->TextBuffer()->Modified()});
        return docs;
    };
    env.RefuseBusy = [this] { m_services.RefusedWhileBusy(); };
    env.SaveAll = [this] {
        // the changed documents only, each as "&Save" saves it
        for (TMDIForm *doc : m_services.Documents())
            if (doc->TextBuffer() && doc->TextBuffer()->Modified())
                m_services.SaveDocument(doc);
    };
    m_transfer = std::make_unique<TTransferDriver>(std::move(env));

    auto *transfer = new QAction(_("Transfer &files"), window);
    transfer->setObjectName(QStringLiteral("ActionTransfer"));
    // F9 comes from the key table like every command key, so the user can move it
    QueltoAction::Setup(transfer, cmTransfer, kF9, QStringLiteral("Project"), _("Transfer files to server"));
    connect(transfer, &QAction::triggered, this, [this] {
        if (PrepareRun())
            m_transfer->ActionTransferExecute();
    });
    auto *clear = new QAction(_("Delete server directory"), window);
    clear->setObjectName(QStringLiteral("ActionClearServer"));
    QueltoAction::Setup(clear, cmClearServer, 0, QStringLiteral("Project"), QString());
    connect(clear, &QAction::triggered, this, [this] {
        if (PrepareRun())
            m_transfer->ActionClearServerExecute();
    });
    auto *showLog = new QAction(_("&Show log file"), window);
    showLog->setObjectName(QStringLiteral("ActionShowLog"));
    QueltoAction::Setup(showLog, cmShowLog, 0, QStringLiteral("Project"), _("View transfer log file"));
    connect(showLog, &QAction::triggered, this, &TTransferCommands::ActionShowLogExecute);

    auto *publish = new QMenu(_("P&ublish"), window);
    publish->setObjectName(QStringLiteral("mnPublish"));
    publish->addAction(transfer);
    publish->addAction(clear);
    publish->addSeparator();
    publish->addAction(showLog);
    // Help stays the last menu
    m_services.InsertMenu(publish, msHelp);

    QMenu *prefs = m_services.Menu(msPreferences);
    QMenu *logMenu = prefs->addMenu(_("File &transfer log"));
    logMenu->setObjectName(QStringLiteral("mnTransferLog"));
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    auto *on = logMenu->addAction(_("&Active"));
    on->setObjectName(QStringLiteral("itmUseLog"));
    auto *off = logMenu->addAction(_("&Off"));
    off->setObjectName(QStringLiteral("itmNoLog"));
    for (QAction *a : {on, off}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    (m_transferLog->UseLog ? on : off)->setChecked(true);
    const auto useLog = [this](bool use) {
        m_transferLog->UseLog = use;
        m_services.Settings().Config.UseLogFile = use;
        m_services.SettingsChanged();
    };
    connect(on, &QAction::triggered, this, [useLog] { useLog(true); });
    connect(off, &QAction::triggered, this, [useLog] { useLog(false); });

    auto *keyPassword = new QAction(_("Client certificate &password .."), window);
    keyPassword->setObjectName(QStringLiteral("ActionKeyPassword"));
    connect(keyPassword, &QAction::triggered, this, &TTransferCommands::ActionKeyPasswordExecute);
    prefs->addAction(keyPassword);
    m_services.AddActions({transfer, clear, showLog, keyPassword});

    connect(&m_services, &TMainWindowServices::activeProjectChanged, this, &TTransferCommands::UpdateProjectCommands);
    connect(&m_services, &TMainWindowServices::longWorkChanged, this, &TTransferCommands::UpdateProjectCommands);
    connect(&m_services, &TMainWindowServices::statusUpdated, this, &TTransferCommands::UpdateProjectCommands);
    UpdateProjectCommands();
}

bool TTransferCommands::PrepareRun()
{
    // before the project is handed over: a running transfer holds the one it has
    if (m_services.RefusedWhileBusy())
        return false;
    m_transfer->Env().Project = m_services.ActiveProject();
    m_transfer->Env().Caption = m_services.Window()->windowTitle();
    return true;
}

void TTransferCommands::ActionKeyPasswordExecute()
{
    QString pwd;
    if (KeyFilePassword::Execute(m_services.Window(), m_services.Caption(), m_services.Paths().IniName,
                                 m_services.Crypt(), PrgPath + QString::fromLatin1(kKeyFile), pwd))
        m_ftp->SetKeyPassword(pwd);
    pwd.fill(u'\0');
}

void TTransferCommands::ActionShowLogExecute()
{
    const QString logName = m_services.Paths().LogName;
    if (!QFileInfo::exists(logName)) {
        ErrorDialogAt(MainFormCenterPos, QString(), _("Log file not found!"));
        return;
    }
    TShowTextDialog *viewer = ShowTextDialog();
    if (!viewer)
        viewer = CreateShowTextDialog(m_services.Window());
    // Sections are the runs (each header begins with the program's name), errors the "*** " lines.
    // The viewer stays beside the main window: a run that is going on goes on while it is open,
    // and the log it is writing cannot be erased under it.
    const TShowDlgButtons buttons = TLongWork::Busy()
                                        ? TShowDlgButtons{sbPrint, sbSearch, sbSection, sbError}
                                        : TShowDlgButtons{sbErase, sbPrint, sbSearch, sbSection, sbError};
    viewer->Execute(m_services.Caption(), logName, _("Previous section"), _("Next section"),
                    m_transferLog->ProgName, _("Previous error"), _("Next error"), QStringLiteral("*** "),
                    QStringLiteral("*.log"), m_services.Window()->pos() + QPoint(20, 20), 0, stShow, buttons, 0);
}

bool TTransferCommands::event(QEvent *e)
{
    if (e->type() == WM_CANCELTRANSFER) {
        if (m_transfer)
            m_transfer->WMCancelTransfer();
        return true;
    }
    return QObject::event(e);
}

void TTransferCommands::UpdateProjectCommands()
{
    const TProjectInfo *project = m_services.ActiveProject();
    const bool publishing = project && project->TransferMode != tmOff;
    // Long work holds the active project: nothing may change it meanwhile.
    const bool busy = m_services.LongWorkRunning();
    for (QAction *a : m_services.BusyCommands()) {
        const bool transfer = a->objectName() == QLatin1String("ActionTransfer")
                              || a->objectName() == QLatin1String("ActionClearServer");
        a->setEnabled(!busy && (publishing || !transfer));
    }
}
