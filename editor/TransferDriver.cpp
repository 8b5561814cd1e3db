#include "editor/TransferDriver.h"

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
#include "foundation/dialogs/PwdDlg.h"
#include "platform/SaveFile.h"
#include "publishing/FtpCopyUtils.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimeZone>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr quint32 WorkerBufSize = 262144;

// "a/", "b" -> "a/b"; "a/", "" -> "a"; "", "b" -> "b"
QString joinPath(const QString &dir, const QString &name)
{
    QString d = dir;
    while (d.size() > 1 && d.endsWith(PathDelim))
        d.chop(1);
    if (name.isEmpty())
        return d;
    if (d.isEmpty())
        return name;
    return d == QLatin1String("/") ? d + name : d + PathDelim + name;
}

QString lastPart(const QString &subDir)
{
    return subDir.mid(subDir.lastIndexOf(PathDelim) + 1);
}

// A template is turned into its page on the GUI thread before it is sent.
bool isTemplateName(const QString &name)
{
    return ExtractExtNoDot(name).compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0;
}

QString displayName(const QString &subDir, const QString &name)
{
    return subDir.isEmpty() ? name : subDir + PathDelim + name;
}

// A file of that name in dir, as it is or as the case rule turns local names.
bool hasLocalCounterpart(const QString &dir, const QString &name, TTextChange caseMode, bool folder)
{
    const QFileInfo exact(joinPath(dir, name));
    if (exact.exists() && (folder ? exact.isDir() : !exact.isDir()))
        return true;
    if (caseMode == tcNone)
        return false;
    const QFileInfoList entries = folder ? ListLocalFolders(dir) : ListLocalFiles(dir, true);
    for (const QFileInfo &fi : entries)
        if (ChangeTextCase(fi.fileName(), caseMode) == name)
            return true;
    return false;
}

// The folder as the file system finds it, links resolved, also where its last levels do
// not exist yet.
QString resolvedFolder(const QString &path)
{
    QString head = QDir::cleanPath(path);
    QString tail;
    while (!head.isEmpty() && !QFileInfo(head).exists()) {
        const int cut = head.lastIndexOf(PathDelim);
        if (cut <= 0)
            return QDir::cleanPath(path);
        tail = head.mid(cut) + tail;
        head = head.left(cut);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? head : canonical) + tail);
}

// mkdir -p that tells why it failed: 0, or the errno of the level that could not be made.
int makeFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    int from = clean.startsWith(PathDelim) ? 1 : 0;
    for (;;) {
        const int cut = clean.indexOf(PathDelim, from);
        const QString level = cut < 0 ? clean : clean.left(cut);
        const QByteArray native = QFile::encodeName(level);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0) {
            if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
                return errno;
        } else if (!S_ISDIR(st.st_mode)) {
            return ENOTDIR;
        }
        if (cut < 0)
            return 0;
        from = cut + 1;
    }
}

} // namespace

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
    : QObject(parent), m_env(std::move(env)), m_filter(std::make_unique<TTextFilter>(false, true))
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
    // The worker's CancelThread waits for its end; run inside the delivery of a posted
    // event it would block the worker's pending progress call, so the wait loop runs it.
    // The request itself takes effect at once; the worker's next check stops it.
    if (m_copyThread && !m_copyThread->Done()) {
        m_copyThread->RequestCancel();
        m_cancelPending = true;
    }
}

QString TTransferDriver::failedUploadsKey() const
{
    const TProjectInfo *p = m_env.Project;
    return p->ProjFileName + u'|' + p->Host + u':' + QString::number(p->Port) + u'|' + p->RemotePath;
}

bool TTransferDriver::UploadFailedBefore(const QString &relativeName) const
{
    const auto it = m_failedUploads.find(failedUploadsKey());
    return it != m_failedUploads.end() && it->second.contains(relativeName);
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

QObject *TTransferDriver::cancelHandle()
{
    return m_env.CancelHandle ? m_env.CancelHandle : this;
}

QString TTransferDriver::activeFile() const
{
    return m_env.ActiveFile ? m_env.ActiveFile() : QString();
}

// A program that ends stops the run even before the status window took the Cancel.
bool TTransferDriver::stopped() const { return m_env.Status->Stopped() || TLongWork::Ending(); }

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

void TTransferDriver::showStatus(const QString &display)
{
    m_env.Status->UpdateProgress(0, 0);
    m_env.Status->SetStatus(display);
    TLongWork::ProcessEvents();
}

void TTransferDriver::showError(const QString &message)
{
    // a program that ends asks nobody to read it: the log has the error
    if (TLongWork::Ending())
        return;
    if (m_env.ShowError)
        m_env.ShowError(message);
    else
        ErrorDialogAt(MainFormCenterPos, TMsgText::Plain(message));
}

void TTransferDriver::noteFailure(const QString &what, const QString &cause)
{
    // the first failure is the one that ended the walk
    if (m_failure.isEmpty())
        m_failure = cause.isEmpty() ? what : what + QStringLiteral("\r\n") + cause;
}

void TTransferDriver::summary(int nDel, int nCop)
{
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
    m_env.Log->WriteLogSummary(4, nDel, nCop);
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
    // Woken by the worker's end; the loop also runs its progress calls and a Cancel click.
    m_cancelPending = false;
    m_copyThread->WaitDone([this] {
        if (m_cancelPending && m_copyThread && !m_copyThread->Done()) {
            m_cancelPending = false;
            m_copyThread->CancelThread();
        }
    });
    m_cancelPending = false;
    const int code = m_copyThread->ErrorCode();
    m_copyThread.reset();
    return code;
}

int TTransferDriver::runJobs(std::unique_ptr<TCopyThread> worker, const QStringList &displays,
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

bool TTransferDriver::acceptedByFilter(const QString &name, bool useFilter) const
{
    return !useFilter || m_filter->MatchesFilter(ExtractExtNoDot(name));
}

// Skips "~" names and filtered files; turns a template into its HTML file. False: skip.
bool TTransferDriver::prepareFile(const QString &folder, const QString &mask, QString &name, const QString &subDir,
                                  bool useFilter, QString &display)
{
    if (!TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) || !acceptedByFilter(name, useFilter))
        return false;
    if (isTemplateName(name)) {
        const QString html = ProcessTemplate(joinPath(folder, name), [this](const QString &text, bool error) {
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
    display = displayName(subDir, name);
    return true;
}

// ---- folder destination ----------------------------------------------------------

bool TTransferDriver::CopyLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                                   bool overwrite, bool useFilter, bool recurse, const QString &mask,
                                   const QString &subDir)
{
    // The case rule turns the names below the destination folder, not the folder itself.
    const QString destDir = joinPath(destRoot, ChangeTextCase(subDir, caseMode));
    if (const int err = makeFolders(destDir); err != 0) {
        m_env.Log->WriteLogError(6, _("Error creating directory: ") + subDir);
        noteFailure(_("Error creating directory: ") + (subDir.isEmpty() ? destDir : subDir),
                    TryFormat(_("System error: %s"), SystemErrorText(err)));
        return false;
    }
    const QString srcDir = joinPath(srcRoot, subDir);
    bool ok = true;
    if (recurse) {
        for (const QFileInfo &fi : ListLocalFolders(srcDir)) {
            if (!ok || stopped())
                break;
            ok = CopyLocalDir(srcRoot, destRoot, count, caseMode, overwrite, useFilter, true, mask,
                              joinPath(subDir, fi.fileName()));
        }
        if (!ok)
            return false;
        m_env.Status->SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
        TLongWork::ProcessEvents();
    }
    // The files go on one worker, split only where a template must be made on this thread
    // first: the log shows its lines where they always were.
    std::vector<TCopyThread::TJob> jobs;
    QStringList displays, names;
    QList<qint64> sizes;
    const auto sendJobs = [&] {
        if (jobs.empty())
            return;
        auto worker = std::make_unique<TCopyThread>(QString(), QString(), true, WorkerBufSize);
        worker->SetJobs(std::move(jobs), &m_env.Status->StopFlag());
        runJobs(std::move(worker), displays, sizes, [&](int i, int code, const QString &cause) {
            if (code != 0) {
                m_env.Status->SetStatus(_("Error: ") + displays.at(i));
                m_env.Log->WriteLogError(8, _("Error copying: ") + names.at(i));
                if (!cause.isEmpty())
                    m_env.Log->WriteLogError(8, cause);
                noteFailure(_("Error copying: ") + displays.at(i), cause);
                ok = false;
            } else {
                ++count;
                m_env.Log->WriteLog(8, _("File copied: ") + names.at(i) + QStringLiteral(" - ") +
                                           TimeStampText(LongFileAge(joinPath(srcDir, names.at(i)), 0)));
            }
        });
        jobs.clear();
        displays.clear();
        names.clear();
        sizes.clear();
    };
    for (const QFileInfo &fi : ListLocalFiles(srcDir, true)) {
        if (isTemplateName(fi.fileName()))
            sendJobs();
        if (!ok || stopped())
            break;
        QString name = fi.fileName();
        QString display;
        if (!prepareFile(srcDir, mask, name, subDir, useFilter, display))
            continue;
        const QString srcFile = joinPath(srcDir, name);
        const QString destFile = joinPath(destDir, ChangeTextCase(name, caseMode));
        if (!overwrite && QFileInfo::exists(destFile)) {
            const auto src = FileTimeToUnixTime(GetFileWriteTime(srcFile));
            const auto dst = FileTimeToUnixTime(GetFileWriteTime(destFile));
            if (src && dst && *src <= *dst + 2)
                continue;
        }
        jobs.push_back({srcFile, destFile, QDateTime()});
        displays << display;
        names << name;
        sizes << FileSize64(srcFile);
    }
    if (ok && !stopped())
        sendJobs();
    QDir().rmdir(destDir); // only when empty
    return ok;
}

bool TTransferDriver::SyncLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                                   bool useFilter, bool recurse, const QString &mask, const QString &subDir)
{
    const QString destDir = joinPath(destRoot, ChangeTextCase(subDir, caseMode));
    const QFileInfo destInfo(destDir);
    if (destRoot.isEmpty() || !destInfo.isDir() || (!subDir.isEmpty() && destInfo.isSymLink())) {
        m_env.Log->WriteLogError(6, _("Directory not found: ") + subDir);
        return true;
    }
    const QString srcDir = joinPath(srcRoot, subDir);
    if (recurse) {
        for (const QFileInfo &fi : ListLocalFolders(destDir)) {
            if (stopped())
                break;
            // the source name of a destination folder (the case rule may have turned it)
            QString srcName = fi.fileName();
            if (caseMode != tcNone && !QFileInfo(joinPath(srcDir, srcName)).isDir())
                for (const QFileInfo &s : ListLocalFolders(srcDir))
                    if (ChangeTextCase(s.fileName(), caseMode) == fi.fileName())
                        srcName = s.fileName();
            SyncLocalDir(srcRoot, destRoot, count, caseMode, useFilter, true, mask, joinPath(subDir, srcName));
        }
        m_env.Status->SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
        TLongWork::ProcessEvents();
    }
    // An empty type list names no file that could be deleted.
    if (useFilter && m_filterEmpty)
        return !stopped();
    for (const QFileInfo &fi : ListLocalFiles(destDir, true)) {
        if (stopped())
            break;
        const QString name = fi.fileName();
        if (!TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) ||
            !acceptedByFilter(name, useFilter))
            continue;
        if (hasLocalCounterpart(srcDir, name, caseMode, false))
            continue;
        if (m_dryRun) {
            ++count;
            continue;
        }
        const QString display = displayName(subDir, name);
        showStatus(display);
        // A link is removed itself, its target stays.
        if (QFile::remove(fi.filePath())) {
            ++count;
            m_env.Log->WriteLog(8, _("File deleted: ") + name);
        } else {
            m_env.Status->SetStatus(_("Error: ") + display);
            m_env.Log->WriteLogError(8, _("Error deleting: ") + name);
        }
    }
    return !stopped();
}

void TTransferDriver::ClearLocalDir(const QString &root, const QString &subDir, int &count, bool delFiles)
{
    if (root.isEmpty())
        return; // never the file system's root or the current folder
    const QString folder = subDir.isEmpty() ? root : joinPath(root, subDir);
    const QFileInfo info(folder);
    if (!info.isDir() || (!subDir.isEmpty() && info.isSymLink())) {
        m_env.Log->WriteLogError(6, _("Directory not found: ") + subDir);
        return;
    }
    for (const QFileInfo &fi : ListLocalFolders(folder)) {
        if (stopped())
            break;
        ClearLocalDir(root, joinPath(subDir, fi.fileName()), count, delFiles);
        m_env.Status->SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
        TLongWork::ProcessEvents();
    }
    if (delFiles && !stopped()) {
        // links to files and to folders alike are removed themselves, never followed
        QFileInfoList entries = ListLocalFiles(folder, true);
        for (const QFileInfo &fi :
             QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (fi.isSymLink())
                entries << fi;
        for (const QFileInfo &fi : entries) {
            if (stopped())
                break;
            const QString name = fi.fileName();
            showStatus(displayName(subDir, name));
            if (QFile::remove(fi.filePath())) {
                ++count;
                m_env.Log->WriteLog(8, _("File deleted: ") + name);
            } else {
                m_env.Log->WriteLogError(8, _("Error deleting: ") + name);
            }
        }
    }
    if (QDir().rmdir(folder))
        m_env.Log->WriteLog(6, _("Directory deleted: ") + subDir);
    else
        m_env.Log->WriteLogError(6, _("Error deleting: ") + subDir);
}

// ---- FTP destination -------------------------------------------------------------

bool TTransferDriver::CopyFtpDir(const QString &srcRoot, const QString &subDir, int &count, bool overwrite,
                                 bool useFilter, bool recurse, const QString &mask, bool knownMissing)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return false;
    const QString srcDir = joinPath(srcRoot, subDir);
    if (!subDir.isEmpty()) {
        if (stopped())
            return false;
        // a folder the parent's listing does not show is made at once, without trying to enter it
        const bool entered = knownMissing ? ftp->CreateDir(lastPart(subDir)) : ftp->ForceDir(lastPart(subDir));
        if (!entered) {
            m_env.Log->WriteLogError(6, _("Error creating directory: ") + subDir);
            noteFailure(_("Error creating directory: ") + subDir, ftp->LastErrorText());
            return false;
        }
    }
    // The folder is listed once, before its sub-folders are entered; a folder just made is empty.
    TFileList files;
    QSet<QString> remoteDirs;
    bool listed = knownMissing;
    if (!knownMissing) {
        ftp->SetValidDirectoryListing(false);
        TDirectoryList dirs;
        listed = ftp->GetFileList(files) && ftp->GetDirList(dirs);
        for (int i = 0; i < dirs.Count(); ++i)
            remoteDirs.insert(dirs.Strings(i));
    }
    bool ok = true;
    if (recurse) {
        for (const QFileInfo &fi : ListLocalFolders(srcDir)) {
            if (!ok || stopped())
                break;
            const QString name = fi.fileName();
            const bool missing = listed && !remoteDirs.contains(name) && !remoteDirs.contains(ftp->ModifyName(name));
            ok = CopyFtpDir(srcRoot, joinPath(subDir, name), count, overwrite, useFilter, true, mask, missing);
        }
        if (ok) {
            m_env.Status->SetDirectory(subDir);
            m_env.Log->WriteLogDir(6, true, subDir);
            TLongWork::ProcessEvents();
        }
    }
    if (ok) {
        // as learned when the folder was entered (the workers only keep it)
        const QString remoteDir = ftp->CurrentDir();
        QSet<QString> &failed = m_failedUploads[failedUploadsKey()];
        // The files go on one worker, split only where a template must be made on this
        // thread first: the log shows its lines where they always were.
        std::vector<TCopyThread::TJob> jobs;
        QStringList displays, names, failedKeys;
        QList<qint64> sizes;
        QList<QDateTime> times;
        const auto sendJobs = [&] {
            if (jobs.empty())
                return;
            auto worker = std::make_unique<TWriteFtpThread>(ftp, QString(), remoteDir, QString(), false, true,
                                                            WorkerBufSize);
            worker->SetJobs(std::move(jobs), &m_env.Status->StopFlag());
            runJobs(std::move(worker), displays, sizes, [&](int i, int code, const QString &cause) {
                if (code != 0) {
                    failed.insert(failedKeys.at(i));
                    m_env.Status->SetStatus(_("Error: ") + displays.at(i));
                    m_env.Log->WriteLogError(8, _("Error copying: ") + names.at(i));
                    if (!cause.isEmpty())
                        m_env.Log->WriteLogError(8, cause);
                    noteFailure(_("Error copying: ") + displays.at(i), cause);
                    ok = false;
                } else {
                    failed.remove(failedKeys.at(i));
                    ++count;
                    m_env.Log->WriteLog(8, _("File copied: ") + names.at(i) + QStringLiteral(" - ") +
                                               TimeStampText(QDateTimeToDateTime(times.at(i).toLocalTime())));
                }
            });
            jobs.clear();
            displays.clear();
            names.clear();
            failedKeys.clear();
            sizes.clear();
            times.clear();
        };
        const QFileInfoList localFiles = ListLocalFiles(srcDir, true);
        // The exact times the listing leaves open, asked together.
        QStringList undecided;
        if (!overwrite && listed)
            for (const QFileInfo &fi : localFiles) {
                const QString name = fi.fileName();
                if (isTemplateName(name) || !TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) ||
                    !acceptedByFilter(name, useFilter) || failed.contains(RelativePath(m_htmPath, fi.filePath())) ||
                    files.IndexOf(ftp->ModifyName(name)) < 0 ||
                    ftp->GetSize(files, name) != fi.size() ||
                    ftp->ListedTimeDecides(files, name, fi.lastModified().toUTC(), 5) != 0)
                    continue;
                undecided << name;
            }
        const QHash<QString, TDateTime> remoteTimes =
            undecided.isEmpty() ? QHash<QString, TDateTime>() : ftp->GetTimeStamps(files, undecided, true);
        QHash<QString, QString> remoteNames; // remote name -> the local name sent under it
        for (const QFileInfo &fi : localFiles) {
            if (isTemplateName(fi.fileName()))
                sendJobs();
            if (!ok || stopped())
                break;
            QString name = fi.fileName();
            QString display;
            if (!prepareFile(srcDir, mask, name, subDir, useFilter, display))
                continue;
            // Two local files that the case or escape rule turns into one remote name would
            // overwrite each other on every run: the second one fails, named.
            const QString remoteName = ftp->ModifyName(name);
            if (const auto other = remoteNames.constFind(remoteName);
                other != remoteNames.cend() && *other != name) {
                sendJobs();
                const QString cause = TryFormat(_("The remote name %s is already used by %s"), remoteName,
                                                displayName(subDir, *other));
                m_env.Status->SetStatus(_("Error: ") + display);
                m_env.Log->WriteLogError(8, _("Error copying: ") + name);
                m_env.Log->WriteLogError(8, cause);
                noteFailure(_("Error copying: ") + display, cause);
                ok = false;
                break;
            }
            remoteNames.insert(remoteName, name);
            const QString localFile = joinPath(srcDir, name);
            const QFileInfo local = name == fi.fileName() ? fi : QFileInfo(localFile);
            // UTC throughout: a local time is ambiguous in the hour repeated at the end of
            // summer time
            const QDateTime modified = local.lastModified().toUTC();
            const QString failedKey = RelativePath(m_htmPath, localFile);
            // A piece left by a broken upload is newer than its source: only the size or
            // the memory of the failure tells it apart.
            if (!overwrite && !failed.contains(failedKey) &&
                remoteIsCurrent(files, name, local.size(), modified, remoteTimes))
                continue;
            jobs.push_back({localFile, name, modified});
            displays << display;
            names << name;
            failedKeys << failedKey;
            sizes << local.size();
            times << modified;
        }
        if (ok && !stopped())
            sendJobs();
    }
    if (!subDir.isEmpty())
        ftp->ChangeDirUp();
    return ok && !stopped();
}

bool TTransferDriver::remoteIsCurrent(const TFileList &files, const QString &name, qint64 size,
                                      const QDateTime &modifiedUtc, const QHash<QString, TDateTime> &known)
{
    TExtFtp *ftp = m_env.Ftp;
    if (files.IndexOf(ftp->ModifyName(name)) < 0 || ftp->GetSize(files, name) != size)
        return false;
    // not older than the file, 5 s of skew allowed; a listed time far from that needs no MDTM
    const int listed = ftp->ListedTimeDecides(files, name, modifiedUtc, 5);
    if (listed != 0)
        return listed > 0;
    const auto k = known.constFind(name);
    const TDateTime remote = k != known.cend() ? *k : ftp->GetTimeStamp(files, name, true);
    if (remote <= 1)
        return false;
    // in whole milliseconds: fractions of a day put "exactly 5 s older" on either side
    const QDateTime remoteUtc = DateTimeToQDateTime(remote, Qt::UTC);
    return remoteUtc.isValid() && remoteUtc.toMSecsSinceEpoch() >= modifiedUtc.toMSecsSinceEpoch() - 5000;
}

bool TTransferDriver::SyncFtpDir(const QString &srcRoot, const QString &subDir, int &count, bool useFilter,
                                 bool recurse, const QString &mask)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return false;
    if (tooDeep(subDir.isEmpty() ? 0 : int(subDir.count(PathDelim)) + 1, subDir))
        return false;
    const QString srcDir = joinPath(srcRoot, subDir);
    if (!subDir.isEmpty()) {
        if (stopped())
            return false;
        // the folder was listed by the server: its name is used as it is
        const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
        if (!ftp->ChangeToDir(lastPart(subDir))) {
            m_env.Log->WriteLogError(6, _("Error creating directory: ") + subDir);
            noteFailure(_("Error creating directory: ") + subDir, ftp->LastErrorText());
            return false;
        }
    }
    bool ok = true;
    if (recurse) {
        TDirectoryList dirs;
        ftp->SetValidDirectoryListing(false);
        if (!ftp->GetDirList(dirs)) {
            ok = false;
        } else {
            QStringList names;
            for (int i = 0; i < dirs.Count(); ++i)
                if (IsPlainEntryName(dirs.Strings(i)))
                    names << dirs.Strings(i);
            for (const QString &name : names) {
                if (!ok || stopped())
                    break;
                // the local folder of a remote one (the case rule may have turned its name)
                QString local = name;
                if (ftp->CaseMode != tcNone && !QFileInfo(joinPath(srcDir, name)).isDir())
                    for (const QFileInfo &fi : ListLocalFolders(srcDir))
                        if (ChangeTextCase(fi.fileName(), ftp->CaseMode) == name)
                            local = fi.fileName();
                ok = SyncFtpDir(srcRoot, joinPath(subDir, local), count, useFilter, true, mask);
            }
        }
    }
    if (ok) {
        m_env.Status->SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
        TLongWork::ProcessEvents();
    }
    ftp->SetValidDirectoryListing(false);
    if (ok && !ftp->GetFileList())
        ok = false;
    // An empty type list names no file that could be deleted.
    if (ok && !stopped() && !(useFilter && m_filterEmpty)) {
        QStringList names;
        for (int i = 0; i < ftp->FileList().Count(); ++i)
            names << ftp->FileList().Strings(i);
        const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
        for (const QString &name : names) {
            if (stopped())
                break;
            if (!IsPlainEntryName(name) || !TransferMaskMatches(mask, name) || !acceptedByFilter(name, useFilter))
                continue;
            if (hasLocalCounterpart(srcDir, name, m_caseMode, false))
                continue;
            if (m_dryRun) {
                ++count;
                continue;
            }
            const QString display = displayName(subDir, name);
            showStatus(display);
            if (ftp->DeleteFile(name, true)) {
                ++count;
                m_env.Log->WriteLog(8, _("File deleted: ") + name);
            } else {
                m_env.Status->SetStatus(_("Error: ") + display);
                m_env.Log->WriteLogError(8, _("Error deleting: ") + name);
            }
        }
    }
    if (!subDir.isEmpty() && !ftp->ChangeDirUp())
        ok = false;
    return ok && !stopped();
}

bool TTransferDriver::tooDeep(int depth, const QString &subDir)
{
    if (depth <= TExtFtp::MaxDirDepth)
        return false;
    // a server listing a folder that leads back to itself would keep the walk going
    m_env.Log->WriteLogError(6, TryFormat(_("Folders nested deeper than %d levels: %s"), TExtFtp::MaxDirDepth, subDir));
    return true;
}

bool TTransferDriver::ClearFtpDir(const QString &subDir, int &count, int depth)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return true;
    if (tooDeep(depth, subDir))
        return false;
    const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone); // every name here comes from a listing
    const QString name = subDir;
    const auto fail = [&](bool changed) {
        if (changed)
            ftp->ChangeDirUp();
        const QString where = ftp->Host + QLatin1Char(':') + QString::number(ftp->Port) + QLatin1Char('/') + name;
        m_env.Log->WriteLogError(6, _("Error deleting: ") + name);
        showError(TryFormat(_("Error deleting on: \r\n%s"), where));
        return false;
    };
    if (!name.isEmpty() && !ftp->ChangeToDir(name))
        return fail(false);
    m_env.Status->SetDirectory(name);
    m_env.Log->WriteLogDir(6, true, name);
    TLongWork::ProcessEvents();
    ftp->SetValidDirectoryListing(false);
    if (!ftp->GetFileList())
        return fail(!name.isEmpty());
    QStringList files;
    for (int i = 0; i < ftp->FileList().Count(); ++i)
        files << ftp->FileList().Strings(i);
    for (const QString &file : files) {
        if (stopped())
            break;
        if (!IsPlainEntryName(file))
            continue;
        const QString display = displayName(name, file);
        showStatus(display);
        if (ftp->DeleteFile(file, true)) {
            ++count;
            m_env.Log->WriteLog(8, _("File deleted: ") + file);
        } else {
            m_env.Status->SetStatus(_("Error: ") + display);
            m_env.Log->WriteLogError(8, _("Error deleting: ") + file);
        }
    }
    TDirectoryList dirs;
    ftp->SetValidDirectoryListing(false);
    bool ok = ftp->GetDirList(dirs);
    QStringList subs;
    for (int i = 0; ok && i < dirs.Count(); ++i)
        if (IsPlainEntryName(dirs.Strings(i)))
            subs << dirs.Strings(i);
    for (const QString &sub : subs) {
        if (!ok || stopped())
            break;
        ok = ClearFtpDir(sub, count, depth + 1);
    }
    if (!name.isEmpty() && !ftp->ChangeDirUp())
        ok = false;
    if (stopped())
        return false;
    if (!ok) {
        m_env.Log->WriteLogError(6, _("Error deleting: ") + name);
        return false;
    }
    if (name.isEmpty())
        return true; // the starting folder is emptied, not removed
    if (ftp->DeleteDir(name)) {
        m_env.Log->WriteLog(6, _("Directory deleted: ") + name);
        return true;
    }
    m_env.Log->WriteLogError(6, _("Error deleting: ") + name);
    return false;
}

bool TTransferDriver::holdsLocalFile(const QString &dir, bool useFilter, bool recurse, const QString &mask,
                                     int depth) const
{
    for (const QFileInfo &fi : ListLocalFiles(dir, true)) {
        const QString name = fi.fileName();
        if (TransferMaskMatches(mask, name) && !name.startsWith(QLatin1Char('~')) && acceptedByFilter(name, useFilter))
            return true;
    }
    if (recurse && depth < TExtFtp::MaxDirDepth)
        for (const QFileInfo &fi : ListLocalFolders(dir))
            if (holdsLocalFile(fi.filePath(), useFilter, true, mask, depth + 1))
                return true;
    return false;
}

bool TTransferDriver::syncConfirmed(const QString &folder, bool useFilter, bool recurse, const QString &mask,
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

bool TTransferDriver::refuseRun(const QString &message)
{
    m_env.Log->WriteLogError(2, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    m_nDel = -1;
    showError(message);
    return false;
}

bool TTransferDriver::foldersApart(const QString &destination)
{
    if (destination.isEmpty() || m_htmPath.isEmpty())
        return true;
    const QString src = resolvedFolder(m_htmPath);
    const QString dst = resolvedFolder(destination);
    if (!IsSubPath(src, dst) && !IsSubPath(dst, src))
        return true;
    // a copy into itself would nest without end; a deletion would take the project along
    return refuseRun(TryFormat(_("The destination folder:\r\n%s\r\nand the project folder:\r\n%s\r\nlie inside "
                                 "one another. Choose a destination outside the project folder."),
                               destination, m_htmPath));
}

bool TTransferDriver::localFolderExists(int scope, const QString &directory)
{
    QString folder = m_htmPath;
    if (scope == tmFolder)
        folder = directory;
    else if (scope == tmCurrentFile || scope == tmCurrentDir) {
        const QString active = activeFile();
        if (active.isEmpty())
            return true; // nothing to send: "Nothing to do!"
        folder = QFileInfo(QDir::cleanPath(active)).path();
    }
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    return refuseRun(TryFormat(_("The local folder does not exist:\r\n%s\r\nNothing was transferred."), folder));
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
    const QString fileName = activeFile();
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
    if (!localFolderExists(scope, directory) ||
        (project->TransferMode == tmDirect && !foldersApart(project->RemotePath))) {
        m_env.Log->CloseLog();
        return;
    }
    if (project->TransferMode == tmDirect)
        transferDirect(scope, sync, overwrite, recurse, directory, mask, docs);
    else
        transferFtp(scope, sync, overwrite, recurse, directory, mask, docs);
    m_env.Log->CloseLog();
}

void TTransferDriver::transferDirect(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                                     const QString &mask, const std::vector<TTransferDoc> &docs)
{
    const TProjectInfo *project = m_env.Project;
    const QString remote = project->RemotePath;
    TTransferStatus *status = m_env.Status;
    status->ShowWindow(cancelHandle(), _("Direct destination"), remote, QString());
    m_env.Log->WriteLog(2, _("Direct destination") + QStringLiteral(" ==> ") + remote);
    int nDel = 0;
    int nCop = 0;
    if (remote.isEmpty()) {
        // never the current folder or the file system's root
        m_env.Log->WriteLogError(4, _("Directory not found: "));
        summary(-1, 0);
        return;
    }
    const TTextChange caseMode = project->CaseMode;
    if (scope == tmAllFiles) {
        if (sync) {
            status->StartSync();
            m_env.Log->WriteLog(4, _("Synchronize files"));
            if (syncConfirmed(m_htmPath, true, true, QStringLiteral("*.*"), [&](int &n) {
                    SyncLocalDir(m_htmPath, remote, n, caseMode, true, true, QStringLiteral("*.*"), QString());
                }))
                SyncLocalDir(m_htmPath, remote, nDel, caseMode, true, true, QStringLiteral("*.*"), QString());
        }
        if (stopped()) {
            nDel = -1;
        } else {
            status->StartCopy();
            m_env.Log->WriteLog(4, _("Copy files"));
            if (!CopyLocalDir(m_htmPath, remote, nCop, caseMode, overwrite, true, true, QStringLiteral("*.*"),
                              QString()))
                nDel = -1;
        }
    } else if (scope == tmChanged) {
        status->StartCopy();
        m_env.Log->WriteLog(4, _("Copy files"));
        for (const TTransferDoc &doc : docs) {
            if (!doc.Modified || !FileInProject(m_htmPath, doc.FileName))
                continue;
            const QFileInfo fi(doc.FileName);
            const QString rel = RelativePath(m_htmPath, fi.path());
            m_env.Log->WriteLogDir(6, true, rel);
            if (!CopyLocalDir(m_htmPath, remote, nCop, caseMode, overwrite, false, false, fi.fileName(), rel)) {
                nDel = -1;
                break;
            }
        }
    } else {
        const QString active = activeFile();
        if (!active.isEmpty() || scope == tmFolder) {
            const QString folder =
                QDir::cleanPath(scope == tmFolder ? directory : QFileInfo(QDir::cleanPath(active)).path());
            if (IsSubPath(m_htmPath, folder)) {
                const QString rel = RelativePath(m_htmPath, folder);
                const QString fileMask = scope == tmCurrentFile ? QFileInfo(active).fileName()
                                         : scope == tmCurrentDir || mask.isEmpty() ? QStringLiteral("*.*")
                                                                                  : mask;
                const bool useFilter = scope != tmFolder;
                status->SetDirectory(rel);
                if (sync) {
                    status->StartSync();
                    m_env.Log->WriteLog(4, _("Synchronize files"));
                    m_env.Log->WriteLogDir(6, true, rel);
                    if (syncConfirmed(folder, useFilter, recurse, fileMask, [&](int &n) {
                            SyncLocalDir(m_htmPath, remote, n, caseMode, useFilter, recurse, fileMask, rel);
                        }))
                        SyncLocalDir(m_htmPath, remote, nDel, caseMode, useFilter, recurse, fileMask, rel);
                }
                if (stopped()) {
                    nDel = -1;
                } else {
                    status->StartCopy();
                    m_env.Log->WriteLog(4, _("Copy files"));
                    m_env.Log->WriteLogDir(6, true, rel);
                    if (!CopyLocalDir(m_htmPath, remote, nCop, caseMode, overwrite, useFilter, recurse, fileMask,
                                      rel))
                        nDel = -1;
                }
            }
        }
    }
    summary(nDel, nCop);
}

bool TTransferDriver::configureFtp(bool withProxy)
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    ftp->SetSecureTransfer(project->SecureMode);
    ftp->Host = project->Host;
    ftp->Port = project->Port;
    ftp->Username = project->Username;
    ftp->Passive = project->Passive;
    ftp->CaseMode = project->CaseMode;
    ftp->TransferTimeout = 60000;
    ftp->OnConfirmCert = [this](const TCerticateInfo &info) {
        if (m_env.ConfirmCert)
            return m_env.ConfirmCert(info);
        return ConfirmDialogAt(MainFormCenterPos, m_env.Caption, TMsgText::Plain(CertificateQuestion(info)));
    };
    if (m_env.KnownFingerprint) {
        ftp->KnownFingerprint = m_env.KnownFingerprint(serverKey());
    } else {
        const auto it = m_fingerprints.find(serverKey());
        ftp->KnownFingerprint = it == m_fingerprints.end() ? QString() : it->second;
    }
    const auto ask = [this](const QString &prompt, QString &password) { return askPassword(prompt, password); };
    // A typed password becomes the project's only once the server has taken it.
    m_typedPassword.reset();
    m_typedProxyPassword.reset();
    QString password = project->Password;
    if (password.isEmpty()) {
        if (!ask(passwordPrompt(), password))
            return false;
        m_typedPassword = password;
    }
    if (withProxy) {
        if (project->ProxyPar.Mode != fpcmNone) {
            ftp->ProxySettings.Mode = project->ProxyPar.Mode;
            ftp->ProxySettings.Server = project->ProxyPar.Server;
            ftp->ProxySettings.Port = project->ProxyPar.Port;
            ftp->ProxySettings.Username = project->ProxyPar.Username;
            QString proxyPassword = project->ProxyPar.Password;
            if (proxyPassword.isEmpty()) {
                if (!ask(TryFormat(_("The connection to proxy server:\r\n  %s:%u\r\nfor user: \"%s\" requires a "
                                     "password!"),
                                   project->ProxyPar.Server, project->ProxyPar.Port, project->ProxyPar.Username),
                         proxyPassword))
                    return false;
                m_typedProxyPassword = proxyPassword;
            }
            ftp->ProxySettings.Password = proxyPassword;
        } else {
            ftp->ProxySettings = TFtpProxyParams();
        }
    }
    ftp->Password = password;
    return true;
}

void TTransferDriver::passwordRefused()
{
    // The prompt was cancelled: no connection, nothing sent; the log says why.
    const TProjectInfo *project = m_env.Project;
    m_env.Log->WriteLog(2, _("FTP: ") + project->Host + QStringLiteral(" ==> ") + project->RemotePath);
    m_env.Log->WriteLogError(4, _("No password entered: the connection was not made"));
}

QString TTransferDriver::serverKey() const
{
    return m_env.Project->Host + u':' + QString::number(m_env.Project->Port);
}

QString TTransferDriver::passwordPrompt() const
{
    const TProjectInfo *project = m_env.Project;
    return TryFormat(_("The connection to server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!"),
                     project->Host, project->Port, project->Username);
}

bool TTransferDriver::askPassword(const QString &prompt, QString &password)
{
    if (m_env.AskPassword)
        return m_env.AskPassword(_("FTP connection"), prompt, password);
    TPasswordDialog dialog(m_env.Window);
    return dialog.Execute(MainFormCenterPos, _("FTP connection"), prompt, password) == mrOk;
}

QString TTransferDriver::failureText(const QString &message) const
{
    const QString cause = m_env.Ftp->LastErrorText();
    return cause.isEmpty() ? message : message + QStringLiteral("\r\n") + cause;
}

bool TTransferDriver::connectFtp()
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    m_env.Status->ShowWindow(cancelHandle(), _("FTP: ") + project->Host, project->RemotePath,
                             _("Trying to connect"));
    m_env.Log->WriteLog(2, _("FTP: ") + project->Host + QStringLiteral(" ==> ") + project->RemotePath);
    TLongWork::ProcessEvents();
    bool ok = false;
    QString newPassword;
    for (int round = 0;; ++round) {
        m_connecting = true;
        ok = ftp->Connect();
        m_connecting = false;
        // A refused login asks again rather than repeating the stored password.
        if (ok || ftp->LastResponseCode() != 530 || round == MaxPasswordPrompts)
            break;
        m_env.Log->WriteLogError(4, ftp->LastErrorText());
        QString password;
        if (TLongWork::Ending() || !askPassword(passwordPrompt(), password))
            break;
        ftp->Password = password;
        newPassword = password;
    }
    if (!ok)
        return false;
    if (m_typedProxyPassword)
        project->ProxyPar.Password = *m_typedProxyPassword;
    if (m_typedPassword && newPassword.isEmpty())
        project->Password = *m_typedPassword;
    m_typedPassword.reset();
    m_typedProxyPassword.reset();
    if (!newPassword.isEmpty() && newPassword != project->Password) {
        const QString question = _("The server accepted the new password. Keep it for this project?");
        if (m_env.Confirm ? m_env.Confirm(question) : ConfirmDialogAt(MainFormCenterPos, m_env.Caption, question)) {
            project->Password = newPassword;
            project->Changed = true;
        }
    }
    if (ftp->CertConfirmedByUser()) {
        if (m_env.StoreFingerprint)
            m_env.StoreFingerprint(serverKey(), ftp->Fingerprint());
        else
            m_fingerprints[serverKey()] = ftp->Fingerprint();
    }
    return true;
}

void TTransferDriver::transferFtp(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                                  const QString &mask, const std::vector<TTransferDoc> &docs)
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    TTransferStatus *status = m_env.Status;
    if (!configureFtp(true)) {
        passwordRefused();
        return;
    }
    const auto failWith = [&](const QString &message) {
        status->hide();
        m_env.Log->WriteLogError(4, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
        m_nDel = -1;
        showError(message);
    };
    if (!connectFtp()) {
        failWith(failureText(TryFormat(_("Connection to FTP server:\r\n%s failed!"), project->Host)));
    } else {
        bool remoteOk = false;
        {
            const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone); // the destination folder is named as the project says
            remoteOk = ftp->ForceDir(project->RemotePath);
        }
        if (!remoteOk) {
            failWith(failureText(TryFormat(_("Cannot create remote directory:\r\n%s!"), project->RemotePath)));
        } else if (scope == tmAllFiles) {
            int nDel = 0;
            int nCop = 0;
            bool ok = true;
            if (sync) {
                status->StartSync();
                m_env.Log->WriteLog(4, _("Synchronize files"));
                if (syncConfirmed(m_htmPath, true, true, QStringLiteral("*.*"), [&](int &n) {
                        SyncFtpDir(m_htmPath, QString(), n, true, true, QStringLiteral("*.*"));
                    }))
                    ok = SyncFtpDir(m_htmPath, QString(), nDel, true, true, QStringLiteral("*.*"));
            }
            if (ok && !stopped()) {
                status->StartCopy();
                m_env.Log->WriteLog(4, _("Copy files"));
                ok = CopyFtpDir(m_htmPath, QString(), nCop, overwrite, true, true, QStringLiteral("*.*"));
            }
            summary(ok && !stopped() ? nDel : -1, nCop);
        } else if (scope == tmChanged) {
            int nCop = 0;
            bool ok = true;
            status->StartCopy();
            m_env.Log->WriteLog(4, _("Copy files"));
            for (const TTransferDoc &doc : docs) {
                if (!doc.Modified || !FileInProject(m_htmPath, doc.FileName))
                    continue;
                const QFileInfo fi(doc.FileName);
                const QString rel = RelativePath(m_htmPath, fi.path());
                ok = ftp->ForceDir(rel) && !stopped();
                if (ok) {
                    status->SetDirectory(rel);
                    m_env.Log->WriteLogDir(6, true, rel);
                    ok = CopyFtpDir(fi.path(), QString(), nCop, overwrite, false, false, fi.fileName());
                    ok = ftp->ForceDirUp() && ok;
                }
                if (!ok)
                    break;
            }
            if (ok) {
                summary(0, nCop);
            } else {
                m_nCop = nCop;
                failWith(m_failure.isEmpty() ? _("Error writing to FTP server!")
                                             : _("Error writing to FTP server!") + QStringLiteral("\r\n") + m_failure);
            }
        } else {
            const QString active = activeFile();
            if (active.isEmpty() && scope != tmFolder) {
                summary(0, 0);
            } else {
                const QString folder =
                    QDir::cleanPath(scope == tmFolder ? directory : QFileInfo(QDir::cleanPath(active)).path());
                if (!IsSubPath(m_htmPath, folder)) {
                    failWith(TryFormat(_("File: %s\r\nnot found in project directory!"), folder));
                } else {
                    const QString rel = RelativePath(m_htmPath, folder);
                    if (!ftp->ForceDir(rel)) {
                        failWith(failureText(TryFormat(_("Cannot create remote directory:\r\n%s!"), rel)));
                    } else {
                        const QString fileMask = scope == tmCurrentFile ? QFileInfo(active).fileName()
                                                 : scope == tmCurrentDir || mask.isEmpty() ? QStringLiteral("*.*")
                                                                                          : mask;
                        const bool useFilter = scope != tmFolder;
                        int nDel = 0;
                        int nCop = 0;
                        bool ok = true;
                        status->SetDirectory(rel);
                        if (sync) {
                            status->StartSync();
                            m_env.Log->WriteLog(4, _("Synchronize files"));
                            m_env.Log->WriteLogDir(6, true, rel);
                            if (syncConfirmed(folder, useFilter, recurse, fileMask, [&](int &n) {
                                    SyncFtpDir(folder, QString(), n, useFilter, recurse, fileMask);
                                }))
                                ok = SyncFtpDir(folder, QString(), nDel, useFilter, recurse, fileMask);
                        }
                        if (ok && !stopped()) {
                            TLongWork::ProcessEvents();
                            status->StartCopy();
                            m_env.Log->WriteLog(4, _("Copy files"));
                            m_env.Log->WriteLogDir(6, true, rel);
                            ok = CopyFtpDir(folder, QString(), nCop, overwrite, useFilter, recurse, fileMask);
                        }
                        summary(ok && !stopped() ? nDel : -1, nCop);
                    }
                }
            }
        }
    }
    ftp->Disconnect();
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
    m_env.Log->OpenLog(true);
    m_env.Log->WriteLogHeader(_("Delete files on server"));
    if (project->TransferMode == tmDirect && !foldersApart(project->RemotePath)) {
        m_env.Log->CloseLog();
        return;
    }
    int nDel = 0;
    TTransferStatus *status = m_env.Status;
    if (project->TransferMode == tmDirect) {
        status->ShowWindow(cancelHandle(), _("Direct destination"), project->RemotePath, QString());
        m_env.Log->WriteLog(2, _("Direct destination") + QStringLiteral(" ==> ") + project->RemotePath);
        status->StartDelete();
        ClearLocalDir(project->RemotePath, QString(), nDel, true);
        summary(nDel, 0);
    } else if (!configureFtp(true)) {
        passwordRefused();
    } else {
        TExtFtp *ftp = m_env.Ftp;
        bool ok = connectFtp();
        if (ok) {
            const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
            ok = ftp->ForceDir(project->RemotePath);
        }
        if (ok) {
            status->StartDelete();
            ClearFtpDir(QString(), nDel);
            summary(nDel, 0);
        } else {
            status->hide();
            const QString message = failureText(TryFormat(_("Connection to FTP server:\r\n%s failed!"), project->Host));
            m_env.Log->WriteLogError(4, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
            showError(message);
        }
        ftp->Disconnect();
    }
    m_env.Log->CloseLog();
}
