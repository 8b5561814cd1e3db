#include "editor/TransferDriver.h"

#include "editor/FolderDestination.h"
#include "editor/FtpDestination.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltofrmTemplates.h"
#include "editor/TransferLog.h"
#include "foundation/CBFunctions.h"
#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "foundation/WinUtils.h"
#include "publishing/FtpCopyUtils.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QScopedValueRollback>


bool TransferMaskMatches(const QString &mask, const QString &name)
{
    if (mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')))
        return mask == name;
    return QDir::match(mask, name);
}

bool IsPlainEntryName(const QString &name) { return IsPlainFtpName(name); }

TTransferDriver::TTransferDriver(TTransferEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_filter(std::make_unique<TTextFilter>(false, true)),
      m_folder(std::make_unique<TFolderDestination>(*this)), m_ftp(std::make_unique<TFtpDestination>(*this))
{
}

TTransferDriver::~TTransferDriver() = default;

QString TTransferDriver::TimeStampText(double time)
{
    if (time < 1)
        return _("invalid timestamp");
    return DateTimeToQDateTime(time, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool TTransferDriver::FileInProject(const QString &projectDir, const QString &fileName)
{
    if (projectDir.isEmpty() || fileName.isEmpty())
        return false;
    return IsSubPath(projectDir, QDir::cleanPath(fileName));
}

bool TTransferDriver::event(QEvent *e)
{
    if (e->type() == WM_CANCELTRANSFER) {
        WMCancelTransfer();
        return true;
    }
    return QObject::event(e);
}

void TTransferDriver::WMCancelTransfer()
{
    // The request takes effect at once: the worker's running transfer ends, and so does the
    // destination's listing or transfer on this thread; the walk stops at its next check.
    if (m_copyThread && !m_copyThread->Done())
        m_copyThread->RequestCancel();
    if (m_running)
        m_running->Cancel();
}

bool TTransferDriver::UploadFailedBefore(const QString &relativeName) const
{
    return m_ftp->UploadFailedBefore(relativeName);
}

bool TTransferDriver::Connecting() const { return m_ftp->Connecting(); }

TTransferDestination &TTransferDriver::destination()
{
    if (m_env.Project->TransferMode == tmDirect)
        return *m_folder;
    return *m_ftp;
}

QString CertificateQuestion(const TCerticateInfo &info)
{
    const auto when = [](TDateTime t) { return TTransferDriver::TimeStampText(t); };
    QString text = _("Accept the certificate of this server?") + QStringLiteral("\r\n\r\n");
    text += TryFormat(_("Server: %s"), info.Server) + QStringLiteral("\r\n");
    text += TryFormat(_("Subject: %s"), info.Subject) + QStringLiteral("\r\n");
    text += TryFormat(_("Issuer: %s"), info.Issuer) + QStringLiteral("\r\n");
    text += TryFormat(_("Valid from: %s"), when(info.ValidFrom)) + QStringLiteral("\r\n");
    text += TryFormat(_("Valid until: %s"), when(info.ValidUntil)) + QStringLiteral("\r\n");
    text += TryFormat(_("SHA-256 fingerprint: %s"), info.Fingerprint);
    QStringList problems;
    if (info.Changed)
        problems << _("it differs from the certificate accepted before for this server");
    if (!info.ChainVerified)
        problems << (info.VerifyError.isEmpty()
                         ? _("it is not trusted by the system's certificate store")
                         : _("it is not trusted by the system's certificate store") + QStringLiteral(" (")
                               + info.VerifyError + u')');
    if (!info.NameMatches)
        problems << TryFormat(_("its name does not match \"%s\""), info.Host);
    if (info.Expired)
        problems << _("it has expired");
    if (info.NotYetValid)
        problems << _("it is not valid yet");
    if (!problems.isEmpty()) {
        text += QStringLiteral("\r\n\r\n") + _("Problems found:");
        for (const QString &p : problems)
            text += QStringLiteral("\r\n- ") + p;
    }
    return text;
}

QObject *TTransferDriver::CancelHandle()
{
    return m_env.CancelHandle ? m_env.CancelHandle : this;
}

QString TTransferDriver::ActiveFile() const
{
    return m_env.ActiveFile ? m_env.ActiveFile() : QString();
}

// A program that ends stops the run even before the status window took the Cancel.
bool TTransferDriver::Stopped() const { return m_env.Status->Stopped() || TLongWork::Ending(); }

bool TTransferDriver::refusedWhileBusy()
{
    if (!TLongWork::Busy())
        return false;
    if (m_env.RefuseBusy)
        m_env.RefuseBusy();
    return true;
}

void TTransferDriver::cancelForEnd()
{
    // the summary closes; a running window posts its Cancel, which reaches the worker
    m_env.Status->reject();
    WMCancelTransfer();
}

void TTransferDriver::ShowStatus(const QString &display)
{
    m_env.Status->UpdateProgress(0, 0);
    m_env.Status->SetStatus(display);
    TLongWork::ProcessEvents();
}

void TTransferDriver::ShowError(const QString &message)
{
    // a program that ends asks nobody to read it: the log has the error
    if (TLongWork::Ending())
        return;
    if (m_env.ShowError)
        m_env.ShowError(message);
    else
        ErrorDialogAt(MainFormCenterPos, TMsgText::Plain(message));
}

void TTransferDriver::SetCounts(int nDel, int nCop)
{
    m_nDel = nDel;
    m_nCop = nCop;
}

void TTransferDriver::NoteFailure(const QString &what, const QString &cause)
{
    m_runFailed = true;
    // the first failure is the one that ended the walk
    if (m_failure.isEmpty())
        m_failure = cause.isEmpty() ? what : what + QStringLiteral("\r\n") + cause;
}

void TTransferDriver::FileFailed(const QString &what, const QString &name, const QString &display,
                                 const QString &cause, int code)
{
    if (Stopped() || (code & ~ftpErrorFlag) == ftpUserBreak) {
        m_env.Log->WriteLog(8, _("Canceled by user: ") + name);
        return;
    }
    m_env.Status->SetStatus(_("Error: ") + display);
    m_env.Log->WriteLogError(8, what + name);
    if (!cause.isEmpty())
        m_env.Log->WriteLogError(8, cause);
    NoteFailure(what + display, cause);
}

void TTransferDriver::Summary(int nDel, int nCop)
{
    // a step that failed while the walk went on fails the run too; the summary's OK stops
    // the run as Cancel does, so the cancel is read before it is shown
    const bool canceled = Stopped();
    if (m_runFailed || canceled)
        nDel = -1;
    m_nDel = nDel;
    m_nCop = nCop;
    if (nDel < 0 && !m_failure.isEmpty())
        m_env.Status->SetFailure(m_failure);
    if (m_env.Summary)
        m_env.Summary(nDel, nCop);
    else if (TLongWork::Ending())
        m_env.Status->hide(); // nobody waits for the summary of a program that ends
    else
        m_env.Status->CloseWindow(nDel, nCop);
    m_env.Log->WriteLogSummary(4, nDel, nCop, canceled);
}

void TTransferDriver::TransferProgress(qint64 count)
{
    if (count < 0) {
        m_fSize = -count;
        m_env.Status->UpdateProgress(0, m_fSize);
    } else {
        m_env.Status->UpdateProgress(count, m_fSize);
    }
    if (m_env.OnProgress)
        m_env.OnProgress(count < 0 ? 0 : count, m_fSize);
}

int TTransferDriver::runWorker(std::unique_ptr<TCopyThread> worker)
{
    worker->SetOnProgress([this](TFileAction, qint64 count, bool) { TransferProgress(count); });
    m_copyThread = std::move(worker);
    m_copyThread->Resume();
    // The events go on meanwhile: the worker's reports and a Cancel click.
    m_copyThread->WaitDone();
    const int code = m_copyThread->ErrorCode();
    m_copyThread.reset();
    return code;
}

int TTransferDriver::RunJobs(std::unique_ptr<TCopyThread> worker, const QStringList &displays,
                             const QList<qint64> &sizes,
                             const std::function<void(int index, int code, const QString &cause)> &done)
{
    worker->OnFileStart = [this, &displays, &sizes](int i) {
        m_fSize = sizes.at(i);
        m_env.Status->UpdateProgress(0, 0);
        m_env.Status->SetStatus(displays.at(i));
    };
    worker->OnFileDone = done;
    return runWorker(std::move(worker));
}

bool TTransferDriver::AcceptedByFilter(const QString &name, bool useFilter) const
{
    return !useFilter || m_filter->MatchesFilter(ExtractExtNoDot(name));
}

// Skips "~" names and filtered files; turns a template into its HTML file. False: skip.
bool TTransferDriver::PrepareFile(const QString &folder, const QString &mask, QString &name, const QString &subDir,
                                  bool useFilter, QString &display)
{
    if (!TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) || !AcceptedByFilter(name, useFilter))
        return false;
    if (IsTemplateName(name)) {
        const QString html = ProcessTemplate(JoinTransferPath(folder, name), [this](const QString &text, bool error) {
            m_env.Status->SetStatus(text);
            if (error)
                m_env.Log->WriteLogError(8, text);
            else
                m_env.Log->WriteLog(8, text);
        });
        if (html.isEmpty())
            return false;
        name = QFileInfo(html).fileName();
    }
    display = TransferDisplayName(subDir, name);
    return true;
}

bool TTransferDriver::holdsLocalFile(const QString &dir, bool useFilter, bool recurse, const QString &mask,
                                     int depth) const
{
    for (const QFileInfo &fi : ListLocalFiles(dir, true)) {
        const QString name = fi.fileName();
        if (TransferMaskMatches(mask, name) && !name.startsWith(QLatin1Char('~')) && AcceptedByFilter(name, useFilter))
            return true;
    }
    if (recurse && depth < TExtFtp::MaxDirDepth)
        for (const QFileInfo &fi : ListLocalFolders(dir))
            if (holdsLocalFile(fi.filePath(), useFilter, true, mask, depth + 1))
                return true;
    return false;
}

bool TTransferDriver::SyncConfirmed(const QString &folder, bool useFilter, bool recurse, const QString &mask,
                                    const std::function<void(int &count)> &countDeletions)
{
    // A missing or emptied local side would make every remote file look stale.
    if (holdsLocalFile(folder, useFilter, recurse, mask))
        return true;
    int count = 0;
    {
        const QScopedValueRollback<bool> mute(m_env.Log->Muted, true); // a walk that only counts
        m_dryRun = true;
        countDeletions(count);
        m_dryRun = false;
    }
    if (count == 0)
        return true;
    const QString question =
        TryFormat(_("The local folder:\r\n%s\r\nholds no file to publish. Synchronizing would delete %d file(s) "
                    "on the destination.\r\nDelete them?"),
                  folder, count);
    const bool yes = m_env.Confirm ? m_env.Confirm(question)
                                   : ConfirmDialogAt(MainFormCenterPos, m_env.Caption, TMsgText::Plain(question));
    if (!yes)
        m_env.Log->WriteLogError(6, TryFormat(_("Synchronization skipped: the local folder holds no file: %s"), folder));
    return yes;
}

bool TTransferDriver::RefuseRun(const QString &message)
{
    m_env.Log->WriteLogError(2, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    m_nDel = -1;
    ShowError(message);
    return false;
}

bool TTransferDriver::localFolderExists(int scope, const QString &directory)
{
    QString folder = m_htmPath;
    if (scope == tmFolder)
        folder = directory;
    else if (scope == tmCurrentFile || scope == tmCurrentDir) {
        const QString active = ActiveFile();
        if (active.isEmpty())
            return true; // nothing to send: "Nothing to do!"
        folder = QFileInfo(QDir::cleanPath(active)).path();
    }
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    return RefuseRun(TryFormat(_("The local folder does not exist:\r\n%s\r\nNothing was transferred."), folder));
}

// ---- the commands ------------------------------------------------------------------

void TTransferDriver::ActionTransferExecute()
{
    if (refusedWhileBusy())
        return;
    TProjectInfo *project = m_env.Project;
    if (!project || project->TransferMode == tmOff)
        return;
    const QString dest = project->TransferMode == tmFtp ? project->Host + QLatin1Char('|') + project->RemotePath
                                                        : project->RemotePath;
    m_htmPath = project->ProjPath;
    const QString fileName = ActiveFile();
    // No active document is no error: the dialog offers the changed files then.
    if (!fileName.isEmpty() && !FileInProject(m_htmPath, fileName)) {
        const QString message = TryFormat(_("File:\r\n%s\r\nis not part of project"), fileName);
        if (m_env.ShowError)
            m_env.ShowError(message);
        else
            ErrorDialogAt(MainFormCenterPos, QStringLiteral("Lindaro"), TMsgText::Plain(message));
        return;
    }
    int mode = 0;
    QString directory = fileName;
    QString subDirs = project->SubDirs;
    QString filter;
    bool start = false;
    if (m_env.RunDialog) {
        start = m_env.RunDialog(dest, m_htmPath, mode, directory, subDirs, filter);
    } else {
        TTransferDialog dialog(m_env.Window);
        dialog.LoadFromIni(m_env.IniName);
        start = dialog.Execute(dest, m_htmPath, MouseCursorPos(QPoint(-200, 25)), mode, directory, subDirs, filter);
    }
    if (subDirs != project->SubDirs) {
        project->SubDirs = subDirs;
        project->Changed = true;
    }
    if (!start)
        return;
    // the marks of the changed files, before saving clears them
    std::vector<TTransferDoc> docs = m_env.Documents ? m_env.Documents() : std::vector<TTransferDoc>();
    if (m_env.SaveAll)
        m_env.SaveAll();
    Transfer(mode, directory, filter, std::move(docs));
}

void TTransferDriver::Transfer(int mode, const QString &directory, const QString &mask,
                               std::vector<TTransferDoc> docs)
{
    if (refusedWhileBusy())
        return;
    TProjectInfo *project = m_env.Project;
    if (!project || project->TransferMode == tmOff)
        return;
    const TLongWork work(lwTransfer, [this] { cancelForEnd(); });
    m_htmPath = project->ProjPath;
    m_caseMode = project->CaseMode;
    m_nDel = 0;
    m_nCop = 0;
    m_failure.clear();
    m_runFailed = false;
    m_env.Log->OpenLog(true);
    m_env.Log->WriteLogHeader(_("Transfer files to server"));

    QStringList types;
    for (const QString &t : {project->TextTypes, project->BinTypes})
        if (!t.isEmpty())
            types << t;
    QString filter = types.join(QLatin1Char(',')).replace(QLatin1Char(','), QLatin1Char('|'));
    m_filter->Reset();
    m_filter->SetMode(fmInclude);
    try {
        m_filter->SetFilter(filter);
    } catch (const EFilterError &) {
        filter.clear();
        m_filter->SetFilter(filter);
    }
    m_filterEmpty = filter.isEmpty();

    const bool recurse = mode & tmSubDirs;
    const int scope = mode & tmScopeMask;
    const bool sync = (mode & tmSync) && scope != tmCurrentFile && scope != tmChanged;
    const bool overwrite = mode & tmOverwrite;
    for (TTransferDoc &doc : docs)
        doc.FileName = QDir::cleanPath(doc.FileName);
    TTransferDestination &dest = destination();
    if (!localFolderExists(scope, directory) || !dest.Accepts()) {
        m_env.Log->CloseLog();
        return;
    }
    const QScopedValueRollback<TTransferDestination *> running(m_running, &dest);
    dest.Transfer(scope, sync, overwrite, recurse, directory, mask, docs);
    m_env.Log->CloseLog();
}

void TTransferDriver::ActionClearServerExecute()
{
    if (refusedWhileBusy())
        return;
    TProjectInfo *project = m_env.Project;
    if (!project || project->TransferMode == tmOff)
        return;
    const QString text = project->TransferMode == tmDirect ? project->RemotePath
                                                           : IncludeTrailingSlash(project->Host) + project->RemotePath;
    const QString question = TryFormat(_("Delete whole directory: \r\n%s?"), text);
    const bool yes = m_env.Confirm ? m_env.Confirm(question)
                                   : ConfirmDialogAt(MouseCursorPos(), m_env.Caption, TMsgText::Plain(question));
    if (!yes)
        return;
    // the question ran the event loop: something else may have started meanwhile
    if (refusedWhileBusy())
        return;
    const TLongWork work(lwClearServer, [this] { cancelForEnd(); });
    m_htmPath = project->ProjPath;
    m_failure.clear();
    m_runFailed = false;
    m_env.Log->OpenLog(true);
    m_env.Log->WriteLogHeader(_("Delete files on server"));
    TTransferDestination &dest = destination();
    if (dest.Accepts()) {
        const QScopedValueRollback<TTransferDestination *> running(m_running, &dest);
        dest.Clear();
    }
    m_env.Log->CloseLog();
}
