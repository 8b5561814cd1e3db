// The main window's publishing commands: transfer, server folder deletion, the transfer log.
#include "editor/Queltofrm.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/KeyFilePassword.h"
#include "editor/ProjectCommands.h"
#include "editor/StartScreen.h"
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
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Key-table commands of the publishing actions (see the keyboard layout); numbers no other
// action of the main window or of the document window uses.
enum : int { cmTransfer = 3008, cmClearServer = 3009, cmShowLog = 3018 };
constexpr quint16 kF9 = 0x78;
constexpr const char *kKeyFile = "vesmark.key";

} // namespace

void THauptForm::CreateTransferCommands()
{
    // The client certificate files lie in the program folder; the key file's password is a setting.
    m_ftp = std::make_unique<TExtFtp>(PrgPath, QStringLiteral("vesmarkroot.pem"), QStringLiteral("vesmark.crt"),
                                      QString::fromLatin1(kKeyFile),
                                      KeyFilePassword::Read(*TUnicodeIniFile::CreateForRead(m_paths.IniName), m_projects->Crypt()));
    m_transferStatus = new TTransferStatus(this);
    m_transferStatus->LoadFromIni(m_paths.IniName, QStringLiteral("TransferStatus"));
    m_transferLog = std::make_unique<TTransferLog>();
    m_transferLog->LogName = m_paths.LogName;
    m_transferLog->UseLog = m_settings.Config.UseLogFile;
    m_transferLog->ProgName = QStringLiteral("Lindaro");
    // the file version alone: the log line adds " (Vers. " and ")" itself
    m_transferLog->ProgVersion = VersInfo.Version.isEmpty() ? QStringLiteral(QUELTO_VERSION) : VersInfo.Version;
    // The log viewer lives as long as the main window.
    CreateShowTextDialog(this);

    TTransferEnv env;
    env.Status = m_transferStatus;
    env.Log = m_transferLog.get();
    env.Ftp = m_ftp.get();
    env.Window = this;
    env.CancelHandle = this;
    env.Caption = windowTitle();
    env.IniName = m_paths.IniName;
    env.ActiveFile = [this] {
        // an untitled document has no file yet: like no document, the dialog offers the changed files
        const TMDIForm *doc = ActiveDocument();
        return doc && doc->Status() != tsNew ? doc->TextName() : QString();
    };
    // accepted server certificates by fingerprint, per "host:port" (without regard to case, as
    // in the file): kept in memory, written with the settings
    const QString fingerprintSection = QStringLiteral("CertFingerprints");
    auto fingerprints = std::make_shared<TUnicodeIniFile>(QString(), false, false);
    {
        const auto ini = TUnicodeIniFile::CreateForRead(m_paths.IniName);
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
        for (TMDIForm *doc : Documents())
            docs.push_back({doc->TextName(), doc->TextBuffer() && doc->TextBuffer()->Modified()});
        return docs;
    };
    env.RefuseBusy = [this] { RefusedWhileBusy(); };
    env.SaveAll = [this] {
        for (TMDIForm *doc : Documents())
            SaveTextFromMDI(doc, false, false, false);
    };
    m_transfer = new TTransferDriver(std::move(env), this);

    auto *transfer = new QAction(_("Transfer &files"), this);
    transfer->setObjectName(QStringLiteral("ActionTransfer"));
    // F9 comes from the key table like every command key, so the user can move it
    QueltoAction::Setup(transfer, cmTransfer, kF9, QStringLiteral("Project"), _("Transfer files to server"));
    connect(transfer, &QAction::triggered, this, [this] {
        // before the project is handed over: a running transfer holds the one it has
        if (RefusedWhileBusy())
            return;
        m_transfer->Env().Project = TransferProject ? TransferProject() : nullptr;
        m_transfer->Env().Caption = windowTitle();
        m_transfer->ActionTransferExecute();
    });
    auto *clear = new QAction(_("Delete server directory"), this);
    clear->setObjectName(QStringLiteral("ActionClearServer"));
    QueltoAction::Setup(clear, cmClearServer, 0, QStringLiteral("Project"), QString());
    connect(clear, &QAction::triggered, this, [this] {
        if (RefusedWhileBusy())
            return;
        m_transfer->Env().Project = TransferProject ? TransferProject() : nullptr;
        m_transfer->Env().Caption = windowTitle();
        m_transfer->ActionClearServerExecute();
    });
    auto *showLog = new QAction(_("&Show log file"), this);
    showLog->setObjectName(QStringLiteral("ActionShowLog"));
    QueltoAction::Setup(showLog, cmShowLog, 0, QStringLiteral("Project"), _("View transfer log file"));
    connect(showLog, &QAction::triggered, this, &THauptForm::ActionShowLogExecute);
    m_actions << transfer << clear << showLog;

    QMenu *publish = menuBar()->addMenu(_("P&ublish"));
    publish->setObjectName(QStringLiteral("mnPublish"));
    publish->addAction(transfer);
    publish->addAction(clear);
    publish->addSeparator();
    publish->addAction(showLog);
    // keep Help the last menu
    if (m_helpMenu) {
        menuBar()->removeAction(m_helpMenu->menuAction());
        menuBar()->addMenu(m_helpMenu);
    }

    QMenu *logMenu = m_prefMenu->addMenu(_("File &transfer log"));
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
    connect(on, &QAction::triggered, this, [this] {
        m_transferLog->UseLog = true;
        m_settings.Config.UseLogFile = true;
        SettingsChanged();
    });
    connect(off, &QAction::triggered, this, [this] {
        m_transferLog->UseLog = false;
        m_settings.Config.UseLogFile = false;
        SettingsChanged();
    });

    auto *keyPassword = new QAction(_("Client certificate &password .."), this);
    keyPassword->setObjectName(QStringLiteral("ActionKeyPassword"));
    connect(keyPassword, &QAction::triggered, this, &THauptForm::ActionKeyPasswordExecute);
    m_prefMenu->addAction(keyPassword);
    m_actions << keyPassword;
}

void THauptForm::ActionKeyPasswordExecute()
{
    QString pwd;
    if (KeyFilePassword::Execute(this, _("Quelto") + m_progVersText, m_paths.IniName, m_projects->Crypt(),
                                 PrgPath + QString::fromLatin1(kKeyFile), pwd))
        m_ftp->SetKeyPassword(pwd);
    pwd.fill(u'\0');
}

void THauptForm::ActionShowLogExecute()
{
    if (!QFileInfo::exists(m_paths.LogName)) {
        ErrorDialogAt(MainFormCenterPos, QString(), _("Log file not found!"));
        return;
    }
    TShowTextDialog *viewer = ShowTextDialog();
    if (!viewer)
        viewer = CreateShowTextDialog(this);
    // Sections are the runs (each header begins with the program's name), errors the "*** " lines.
    viewer->Execute(_("Quelto") + m_progVersText, m_paths.LogName, _("Previous section"), _("Next section"),
                    m_transferLog->ProgName, _("Previous error"), _("Next error"), QStringLiteral("*** "),
                    QStringLiteral("*.log"), pos() + QPoint(20, 20), 0, stModal,
                    {sbErase, sbPrint, sbSearch, sbSection, sbError}, 0);
}

bool THauptForm::event(QEvent *e)
{
    if (e->type() == WM_CANCELTRANSFER) {
        if (m_transfer)
            m_transfer->WMCancelTransfer();
        return true;
    }
    return QMainWindow::event(e);
}

void THauptForm::UpdateProjectCommands()
{
    const TProjectInfo *project = m_projects ? m_projects->ActProject() : nullptr;
    const bool publishing = project && project->TransferMode != tmOff;
    // Long work holds the active project: nothing may change it meanwhile.
    const bool busy = TLongWork::Busy();
    for (QAction *a : std::as_const(m_actions)) {
        if (!IsBusyCommand(a))
            continue;
        const bool transfer = a->objectName() == QLatin1String("ActionTransfer")
                              || a->objectName() == QLatin1String("ActionClearServer");
        a->setEnabled(!busy && (publishing || !transfer));
    }
}
