/*
 * Runs one publishing or clearing job at a time on a pool thread and keeps all its windows and
 * questions on the driver's own thread. A command checks busy state, project and local folder,
 * opens the log and hands the chosen destination's walk to startRun. The job sends its display
 * calls through OnGui as results of the run's promise; deliverRun executes them in order and calls
 * endRun after the last. Ask goes the same way but waits for the answer. A cancel sets m_cancel,
 * then releases waiting questions, the current worker and the destination.
 */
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
#include "foundation/dialogs/PwdDlg.h"
#include "foundation/PathUtils.h"
#include "foundation/TextFilter.h"
#include "foundation/WinUtils.h"
#include "publishing/FtpCopyUtils.h"
#include "platform/ftp/FtpTransport.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThread>


// The masks for everything are taken first because "*.*" as a wildcard would miss names without a
// dot. A mask without "*" and "?" is compared literally and with case, so "a[1].htm" finds the
// file of that name; QDir::match would read the brackets as a character set.
bool TransferMaskMatches(const QString &mask, const QString &name)
{
    if (mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')))
        return mask == name;
    return QDir::match(mask, name);
}

bool IsPlainEntryName(const QString &name) { return IsPlainFtpName(name); }

// Both destinations read Env() from the driver while they are constructed, so m_env has to be a
// member initialized before them.
TTransferDriver::TTransferDriver(TTransferEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_filter(std::make_unique<TTextFilter>(false, true)),
      m_folder(std::make_unique<TFolderDestination>(*this)), m_ftp(std::make_unique<TFtpDestination>(*this))
{
    // one run at a time, on a thread of its own
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("TransferRun"));
    // Both signals lead to the same slot: new results are drained as they come, and the finish
    // still reaches endRun when no result is left to announce it.
    connect(&m_runWatcher, &QFutureWatcherBase::resultsReadyAt, this, &TTransferDriver::deliverRun);
    connect(&m_runWatcher, &QFutureWatcherBase::finished, this, &TTransferDriver::deliverRun);
}

TTransferDriver::~TTransferDriver()
{
    // A run still going ends here: its questions are answered "cancel", its command ends,
    // and the reports it has not handed over are dropped.
    if (m_runPromise) {
        WMCancelTransfer();
        m_runFuture.cancel();
    }
    // The job uses this object and its destinations, so it must be over before any member goes.
    // The cancel above lets it leave a wait for an answer, which nobody would give while this
    // thread blocks here.
    m_pool.waitForDone();
    m_runWatcher.disconnect(this);
}

// ---- the run's job and the GUI thread ---------------------------------------------

void TRunStatus::ShowWindow(const QString &title, const QString &dest, const QString &action)
{
    // The driver is captured so that Env() and CancelHandle() are read on the GUI thread when the
    // call runs. The texts are copies because the run goes on without waiting for the window.
    m_driver.OnGui([d = &m_driver, title, dest, action] {
        d->Env().Status->ShowWindow(d->CancelHandle(), title, dest, action);
    });
}

void TRunStatus::SetStatus(const QString &text)
{
    m_driver.OnGui([s = m_driver.Env().Status, text] { s->SetStatus(text); });
}

void TRunStatus::SetDirectory(const QString &text)
{
    m_driver.OnGui([s = m_driver.Env().Status, text] { s->SetDirectory(text); });
}

void TRunStatus::UpdateProgress(qint64 bytes, qint64 size)
{
    m_driver.OnGui([s = m_driver.Env().Status, bytes, size] { s->UpdateProgress(bytes, size); });
}

void TRunStatus::StartSync()
{
    m_driver.OnGui([s = m_driver.Env().Status] { s->StartSync(); });
}

void TRunStatus::StartCopy()
{
    m_driver.OnGui([s = m_driver.Env().Status] { s->StartCopy(); });
}

void TRunStatus::StartDelete()
{
    m_driver.OnGui([s = m_driver.Env().Status] { s->StartDelete(); });
}

void TRunStatus::hide()
{
    m_driver.OnGui([s = m_driver.Env().Status] { s->hide(); });
}

// On the driver's thread, or with no run going, the call is made at once. From the run's thread it
// is queued and this returns immediately, so gui may not refer to the caller's locals. Order is
// kept, since deliverRun works through the results by index.
void TTransferDriver::OnGui(std::function<void()> gui)
{
    if (QThread::currentThread() == thread() || !m_runPromise) {
        gui();
        return;
    }
    // dropped once the run's future was cancelled (the driver goes)
    m_runPromise->addResult(TRunReport{std::move(gui)});
}

// Puts a question on the GUI thread and blocks the run until it is answered; the driver's thread
// must process events for that. A cancel finishes the promise without a result, and the caller
// then gets a default TRunAnswer.
TRunAnswer TTransferDriver::Ask(std::function<TRunAnswer()> gui)
{
    if (QThread::currentThread() == thread() || !m_runPromise)
        return gui();
    auto answer = std::make_shared<QPromise<TRunAnswer>>();
    answer->start();
    QFuture<TRunAnswer> future = answer->future();
    {
        // WMCancelTransfer sets m_cancel under this mutex before it sweeps m_answers. So either
        // the cancel is seen here, or the answer is already in the list and the sweep finishes it;
        // without the lock a question could slip between the two and wait on.
        const std::lock_guard<std::mutex> lock(m_answersMutex);
        if (m_cancel.load())
            return {};
        m_answers.push_back(answer);
    }
    OnGui([this, answer, gui] {
        if (answer->future().isFinished())
            return; // cancelled before it was asked
        const TRunAnswer given = gui();
        const std::lock_guard<std::mutex> lock(m_answersMutex);
        // a cancel while the question was open has answered it already
        if (!answer->future().isFinished()) {
            answer->addResult(given);
            answer->finish();
        }
        std::erase(m_answers, answer);
    });
    future.waitForFinished();
    return future.resultCount() > 0 ? future.result() : TRunAnswer{};
}

// Finishes each open answer without a result, which wakes Ask. The progress promises of
// TransferProgress are in the same list, so a run waiting for the window to catch up is released
// as well.
void TTransferDriver::cancelAnswers()
{
    const std::lock_guard<std::mutex> lock(m_answersMutex);
    for (const auto &answer : m_answers)
        if (!answer->future().isFinished())
            answer->finish();
    m_answers.clear();
}

// Once the program is ending no dialog opens and the default answer goes back, which keeps the
// shutdown from waiting for a click.
bool TTransferDriver::Confirm(const QString &question)
{
    return Ask([this, question] {
               if (TLongWork::Ending())
                   return TRunAnswer{};
               const bool yes = m_env.Confirm ? m_env.Confirm(question)
                                              : ConfirmDialogAt(MainFormCenterPos, m_env.Caption,
                                                                TMsgText::Plain(question));
               return TRunAnswer{yes, QString()};
           })
        .Yes;
}

bool TTransferDriver::AskPassword(const QString &title, const QString &prompt, QString &password)
{
    // The typed text travels inside the answer and is copied to password afterwards, on the
    // caller's side. A cancel can end the wait while the dialog is still open; a dialog writing
    // straight into the caller's variable could then write to one that is gone. Without a yes,
    // password keeps its old value.
    const TRunAnswer answer = Ask([this, title, prompt] {
        if (TLongWork::Ending())
            return TRunAnswer{};
        QString typed;
        bool ok = false;
        if (m_env.AskPassword) {
            ok = m_env.AskPassword(title, prompt, typed);
        } else {
            TPasswordDialog dialog(m_env.Window);
            ok = dialog.Execute(MainFormCenterPos, title, prompt, typed) == mrOk;
        }
        return TRunAnswer{ok, typed};
    });
    if (answer.Yes)
        password = answer.Text;
    return answer.Yes;
}

// Sets up the state of a run on the driver's thread, then starts the job. Callers have checked
// that nothing else is busy, because the promise, the future and the delivery count of the
// previous run are replaced here.
void TTransferDriver::startRun(int kind, std::function<void()> job)
{
    // Clears the cancel of an earlier run, which would otherwise stop this one at its first check.
    m_cancel.store(false);
    m_work = std::make_unique<TLongWork>(TLongWorkKind(kind), [this] { cancelForEnd(); });
    m_runPromise = std::make_shared<QPromise<TRunReport>>();
    m_runFuture = m_runPromise->future();
    m_runDelivered = 0;
    // An empty future counts as finished, so the first progress report of the run does not wait.
    m_progressShown = QFuture<TRunAnswer>();
    m_runPromise->start();
    m_runWatcher.setFuture(m_runFuture);
    // The job holds its own share of the promise: as soon as finish() is seen, endRun may reset
    // m_runPromise while this lambda is still returning. The TLS state is released before that, on
    // the thread it belongs to.
    m_pool.start([promise = m_runPromise, job = std::move(job)] {
        job();
        Ftp::ReleaseThreadTlsState();
        promise->finish();
    });
}

void TTransferDriver::deliverRun()
{
    // A report that runs the event loop (a question, the modal summary) never meets the next
    // one inside it: the loop below runs that one once the call returned.
    if (m_inRunReport || !m_runPromise)
        return;
    for (;;) {
        const bool ended = m_runFuture.isFinished(); // first: then every report is in the count
        const int count = m_runFuture.resultCount();
        if (m_runDelivered >= count) {
            if (ended)
                endRun();
            return;
        }
        // The index moves on before the report runs, so a report is handed out once even if it
        // runs the event loop. Results that arrive during this inner loop are picked up by the
        // next pass of the outer one, which counts again.
        while (m_runDelivered < count) {
            const TRunReport report = m_runFuture.resultAt(m_runDelivered++);
            m_inRunReport = true;
            if (report.Gui)
                report.Gui();
            m_inRunReport = false;
            if (!m_runPromise)
                return;
        }
    }
}

// Clears the run's state before the signal goes out, and does nothing after it: a slot may start
// the next run, and later clean-up here would hit the new one.
void TTransferDriver::endRun()
{
    m_runWatcher.setFuture(QFuture<TRunReport>());
    m_runFuture = QFuture<TRunReport>();
    m_runPromise.reset();
    m_running = nullptr;
    // the long work ends first: what waits for the run's end may start the next one
    m_work.reset();
    Q_EMIT runFinished();
}

// A TDateTime counts days, so a value below 1 carries no usable date; an unset 0 gives the text
// for an invalid timestamp instead of a date from 1899.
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
    // Without a handle in m_env the status window is given this object as its cancel handle, and
    // the request then arrives as this event.
    if (e->type() == WM_CANCELTRANSFER) {
        WMCancelTransfer();
        return true;
    }
    return QObject::event(e);
}

void TTransferDriver::WMCancelTransfer()
{
    // The request takes effect at once: the running command ends (every socket of the run
    // watches the cancel), an open question is answered "cancel", and the walk stops at its
    // next check.
    {
        // The flag is atomic, yet it is set under the lock so that Ask and TransferProgress cannot
        // test it and add an answer around the sweep that follows.
        const std::lock_guard<std::mutex> lock(m_answersMutex);
        m_cancel.store(true);
    }
    cancelAnswers();
    {
        // runWorker clears m_worker under the same mutex before it destroys the worker, so the
        // pointer read here stays valid until RequestCancel returns.
        const std::lock_guard<std::mutex> lock(m_workerMutex);
        if (TCopyThread *worker = m_worker.load())
            worker->RequestCancel();
    }
    if (m_running)
        m_running->Cancel();
}

bool TTransferDriver::UploadFailedBefore(const QString &relativeName) const
{
    return m_ftp->UploadFailedBefore(relativeName);
}

bool TTransferDriver::Connecting() const { return m_ftp->Connecting(); }

// Every mode other than tmDirect gets the FTP destination. The commands return on tmOff before
// they call this.
TTransferDestination &TTransferDriver::destination()
{
    if (m_env.Project->TransferMode == tmDirect)
        return *m_folder;
    return *m_ftp;
}

// Builds plain text with the certificate's data first and the objections after it. The heading for
// problems appears only when at least one check failed; several failures are listed together, for
// example an expired certificate whose name does not match either.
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
    // The verifier's own reason is added in brackets when there is one.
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

QString TTransferDriver::ActiveFile() const { return m_activeFile; }

// True means that the command must return. It asks TLongWork and not only this driver's run, so
// long work started elsewhere holds a command back too.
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
    m_status.UpdateProgress(0, 0);
    m_status.SetStatus(display);
}

void TTransferDriver::ShowError(const QString &message)
{
    OnGui([this, message] {
        // a program that ends asks nobody to read it: the log has the error
        if (TLongWork::Ending())
            return;
        if (m_env.ShowError)
            m_env.ShowError(message);
        else
            ErrorDialogAt(MainFormCenterPos, TMsgText::Plain(message));
    });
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
    // The error flag is masked out, so a user break is recognized with or without it. Such a file
    // is logged as canceled and does not reach NoteFailure, because the user's own cancel is no
    // error to report.
    if (Stopped() || (code & ~ftpErrorFlag) == ftpUserBreak) {
        m_env.Log->WriteLog(8, _("Canceled by user: ") + name);
        return;
    }
    m_status.SetStatus(_("Error: ") + display);
    m_env.Log->WriteLogError(8, what + name);
    if (!cause.isEmpty())
        m_env.Log->WriteLogError(8, cause);
    NoteFailure(what + display, cause);
}

// Turns the result into what the user sees. Any failure or cancel replaces nDel by -1, whatever
// was deleted, while nCop keeps its value. The failure text is copied here, on the run's thread,
// and set in the window before the summary opens.
void TTransferDriver::Summary(int nDel, int nCop)
{
    // a step that failed while the walk went on fails the run too; the summary's OK stops
    // the run as Cancel does, so the cancel is read before it is shown
    const bool canceled = Stopped();
    if (m_runFailed || canceled)
        nDel = -1;
    m_nDel = nDel;
    m_nCop = nCop;
    m_env.Log->WriteLogSummary(4, nDel, nCop, canceled);
    const QString failure = nDel < 0 ? m_failure : QString();
    OnGui([this, nDel, nCop, failure] {
        if (!failure.isEmpty())
            m_env.Status->SetFailure(failure);
        if (m_env.Summary)
            m_env.Summary(nDel, nCop);
        else if (TLongWork::Ending())
            m_env.Status->hide(); // nobody waits for the summary of a program that ends
        else
            m_env.Status->CloseWindow(nDel, nCop);
    });
}

// A negative count announces the size, other counts are bytes done: -5000 stores 5000 and shows 0
// of 5000, then 2000 shows 2000 of 5000. Both numbers are copied into the report, since m_fSize
// may belong to the next file by the time it is shown.
void TTransferDriver::TransferProgress(qint64 count)
{
    if (count < 0)
        m_fSize = -count;
    const qint64 bytes = count < 0 ? 0 : count;
    const qint64 size = m_fSize;
    const auto show = [this, bytes, size] {
        m_env.Status->UpdateProgress(bytes, size);
        if (m_env.OnProgress)
            m_env.OnProgress(bytes, size);
    };
    if (QThread::currentThread() == thread() || !m_runPromise) {
        show();
        return;
    }
    // A count runs at most one report ahead of the window: the memory stays bounded, and a
    // Cancel given at a count is taken within the next step. A cancel ends the wait.
    m_progressShown.waitForFinished();
    auto shown = std::make_shared<QPromise<TRunAnswer>>();
    shown->start();
    {
        // The promise joins m_answers so that a cancel can release the next wait. If the cancel
        // has come already, the sweep may be over, and the promise is finished at once instead.
        const std::lock_guard<std::mutex> lock(m_answersMutex);
        if (m_cancel.load())
            shown->finish();
        else
            m_answers.push_back(shown);
    }
    m_progressShown = shown->future();
    OnGui([this, show, shown] {
        show();
        const std::lock_guard<std::mutex> lock(m_answersMutex);
        if (!shown->future().isFinished())
            shown->finish();
        std::erase(m_answers, shown);
    });
}

int TTransferDriver::runWorker(std::unique_ptr<TCopyThread> worker)
{
    worker->SetOnProgress([this](TFileAction, qint64 count, bool) { TransferProgress(count); });
    {
        // Publishing the worker and testing m_cancel belong together. A cancel that came before is
        // seen here; a later one finds the pointer in m_worker. Either way the worker hears of it.
        const std::lock_guard<std::mutex> lock(m_workerMutex);
        m_worker.store(worker.get());
        if (m_cancel.load())
            worker->RequestCancel();
    }
    // on the run's own thread: its reports are the job's calls
    worker->RunHere();
    const int code = worker->ErrorCode();
    {
        const std::lock_guard<std::mutex> lock(m_workerMutex);
        m_worker.store(nullptr);
    }
    return code;
}

int TTransferDriver::RunJobs(std::unique_ptr<TCopyThread> worker, const QStringList &displays,
                             const QList<qint64> &sizes,
                             const std::function<void(int index, int code, const QString &cause)> &done)
{
    // The callbacks refer to the caller's lists, which is sound because runWorker returns only
    // after the worker has run. The size is set before the display is reset, so the first count of
    // a file is already shown against its own total. Both lists need an entry for each index the
    // worker reports.
    worker->OnFileStart = [this, &displays, &sizes](int i) {
        m_fSize = sizes.at(i);
        m_status.UpdateProgress(0, 0);
        m_status.SetStatus(displays.at(i));
    };
    worker->OnFileDone = done;
    return runWorker(std::move(worker));
}

// Only the extension is tested against the filter. With useFilter false each name passes.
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
    // Mask and filter have judged the template's own name by now. From here on name and display
    // stand for the page made from it, which is what the caller goes on with. An empty result
    // means that no page was made, and the file is skipped.
    if (IsTemplateName(name)) {
        const QString html = ProcessTemplate(JoinTransferPath(folder, name), [this](const QString &text, bool error) {
            m_status.SetStatus(text);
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

// Applies the same mask, "~" and filter tests as PrepareFile, so files that a run would pass over
// do not count as content. It stops at the first hit, and the depth limit bounds the descent into
// sub-folders.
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

// True lets the synchronization go on. The user is asked only when the local side has nothing to
// publish and the counting walk found something to delete; zero deletions need no question. A no
// is logged as a skipped synchronization, unless it came from a cancel.
bool TTransferDriver::SyncConfirmed(const QString &folder, bool useFilter, bool recurse, const QString &mask,
                                    const std::function<void(int &count)> &countDeletions)
{
    // A missing or emptied local side would make every remote file look stale.
    if (holdsLocalFile(folder, useFilter, recurse, mask))
        return true;
    int count = 0;
    {
        const QScopedValueRollback<bool> mute(m_env.Log->Muted, true); // a walk that only counts
        // m_dryRun is set just for the counting walk and must be false again before the real one.
        // The log is muted by scope, so it speaks again before the question is asked.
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
    const bool yes = Confirm(question);
    // a cancel answers the question too: that is no error
    if (!yes && !Stopped())
        m_env.Log->WriteLogError(6, TryFormat(_("Synchronization skipped: the local folder holds no file: %s"), folder));
    return yes;
}

// The message keeps its line breaks for the dialog but goes into the log as one line. The count of
// -1 marks the run as failed, as in Summary. The result is always false, so a check can return
// this call directly.
bool TTransferDriver::RefuseRun(const QString &message)
{
    m_env.Log->WriteLogError(2, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    m_nDel = -1;
    ShowError(message);
    return false;
}

// Checks the folder that the scope will read: the given one for tmFolder, that of the active file
// for the current file or folder, otherwise the project's. It needs m_htmPath and m_activeFile to
// be set already. An empty folder name is refused like a missing folder.
bool TTransferDriver::localFolderExists(int scope, const QString &directory)
{
    QString folder = m_htmPath;
    if (scope == tmFolder)
        folder = directory;
    else if (scope == tmCurrentFile || scope == tmCurrentDir) {
        const QString active = m_activeFile;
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
    // For FTP the dialog gets host and path in one text, "host|path"; a folder destination is just
    // its path.
    const QString dest = project->TransferMode == tmFtp ? project->Host + QLatin1Char('|') + project->RemotePath
                                                        : project->RemotePath;
    m_htmPath = project->ProjPath;
    const QString fileName = m_env.ActiveFile ? m_env.ActiveFile() : QString();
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
    // Goes into the dialog as the active file's name, possibly empty, and comes back as the
    // directory chosen there.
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
    // Taken over even when the dialog was left without starting, so an edited folder list is not
    // lost.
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
    // The dialog and the saving may have let other work start; Transfer therefore tests for busy
    // again.
    Transfer(mode, directory, filter, std::move(docs));
}

// Reads the active file, paths and case rule on the GUI thread before the job starts, and resets
// the counts and the failure of the last run. A refused run closes the log here, while a started
// one closes it at the end of its job.
void TTransferDriver::Transfer(int mode, const QString &directory, const QString &mask,
                               std::vector<TTransferDoc> docs)
{
    if (refusedWhileBusy())
        return;
    TProjectInfo *project = m_env.Project;
    if (!project || project->TransferMode == tmOff)
        return;
    m_activeFile = m_env.ActiveFile ? m_env.ActiveFile() : QString();
    m_htmPath = project->ProjPath;
    m_caseMode = project->CaseMode;
    m_nDel = 0;
    m_nCop = 0;
    m_failure.clear();
    m_runFailed = false;
    m_env.Log->OpenLog(true);
    m_env.Log->WriteLogHeader(_("Transfer files to server"));

    QStringList types;
    // An empty list is left out so that the joined filter gets no empty entry: "htm,css" and "gif"
    // become "htm|css|gif".
    for (const QString &t : {project->TextTypes, project->BinTypes})
        if (!t.isEmpty())
            types << t;
    QString filter = types.join(QLatin1Char(',')).replace(QLatin1Char(','), QLatin1Char('|'));
    m_filter->Reset();
    m_filter->SetMode(fmInclude);
    // Types that the filter cannot parse do not stop the run: the filter is set again with an
    // empty text, and m_filterEmpty records that.
    try {
        m_filter->SetFilter(filter);
    } catch (const EFilterError &) {
        filter.clear();
        m_filter->SetFilter(filter);
    }
    m_filterEmpty = filter.isEmpty();

    const bool recurse = mode & tmSubDirs;
    const int scope = mode & tmScopeMask;
    // The current file and the changed files are only a selection from the project. Synchronizing
    // deletes what has no local counterpart, so the flag is dropped for these two scopes.
    const bool sync = (mode & tmSync) && scope != tmCurrentFile && scope != tmChanged;
    const bool overwrite = mode & tmOverwrite;
    for (TTransferDoc &doc : docs)
        doc.FileName = QDir::cleanPath(doc.FileName);
    TTransferDestination &dest = destination();
    if (!localFolderExists(scope, directory) || !dest.Accepts()) {
        m_env.Log->CloseLog();
        return;
    }
    m_running = &dest;
    // The job gets copies of all settings, as this call returns long before it ends. The
    // destination goes by reference: it belongs to the driver, whose destructor waits for the job.
    startRun(lwTransfer, [this, &dest, scope, sync, overwrite, recurse, directory, mask, docs = std::move(docs)] {
        dest.Transfer(scope, sync, overwrite, recurse, directory, mask, docs);
        m_env.Log->CloseLog();
    });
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
    // Asks directly instead of through Ask, because no run exists yet and this is already the GUI
    // thread. Nothing is logged or changed before the yes.
    const bool yes = m_env.Confirm ? m_env.Confirm(question)
                                   : ConfirmDialogAt(MouseCursorPos(), m_env.Caption, TMsgText::Plain(question));
    if (!yes)
        return;
    // the question ran the event loop: something else may have started meanwhile
    if (refusedWhileBusy())
        return;
    m_htmPath = project->ProjPath;
    m_failure.clear();
    m_runFailed = false;
    m_env.Log->OpenLog(true);
    m_env.Log->WriteLogHeader(_("Delete files on server"));
    TTransferDestination &dest = destination();
    // Accepts() comes after the log is opened so that a refusal can be written there, and before
    // startRun so that a refused run leaves no long work behind.
    if (!dest.Accepts()) {
        m_env.Log->CloseLog();
        return;
    }
    m_running = &dest;
    startRun(lwClearServer, [this, &dest] {
        dest.Clear();
        m_env.Log->CloseLog();
    });
}
