// The main window during long work (a transfer, deleting the server folder, search and
// replace in files, the anchor search): what must not run meanwhile is disabled and
// refused, and closing the program cancels the work before it ends.
#include "editor/Queltofrm.h"

#include "editor/StartScreen.h"

#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>

namespace {

// Commands that would pull the active project or the FTP client from under the running work.
constexpr const char *kBusyCommands[] = {
    "ActionTransfer",      "ActionClearServer",   "ActionProjectNew",     "ActionProjectEdit",
    "ActionProjectLoad",   "ActionProjectSaveAs", "ActionProjectClose",   "ActionProjectManager",
    "ActionRootDir",
};

QString busyText(TLongWorkKind kind)
{
    switch (kind) {
    case lwClearServer:
        return _("This command has to wait: the server directory is still being deleted.");
    case lwSearch:
        return _("This command has to wait: the search in files is still running.");
    case lwAnchors:
        return _("This command has to wait: the anchor search is still running.");
    case lwTransfer:
    case lwNone:
        break;
    }
    return _("This command has to wait: the file transfer is still running.");
}

} // namespace

bool THauptForm::IsBusyCommand(const QAction *action)
{
    for (const char *name : kBusyCommands)
        if (action->objectName() == QLatin1String(name))
            return true;
    return false;
}

void THauptForm::WatchLongWork()
{
    // the transfer commands follow the long work themselves
    connect(TLongWork::Notifier(), &TLongWorkNotifier::changed, this, [this](bool busy) {
        if (!busy && m_closeAfterWork)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

bool THauptForm::RefusedWhileBusy()
{
    if (!TLongWork::Busy())
        return false;
    InfoDialogAt(MainFormCenterPos, windowTitle(), TMsgText::Plain(busyText(TLongWork::Running())));
    return true;
}

void THauptForm::EndProgram()
{
    m_endRequested = true;
    close();
}

bool THauptForm::CloseDuringLongWork()
{
    if (!TLongWork::Busy())
        return false;
    if (m_closeAfterWork)
        return true; // the work winds down; the window closes when it has ended
    const TLongWorkKind kind = TLongWork::Running();
    // A search loses nothing; a transfer stopped half-way is worth a question, unless the
    // end was asked for from outside (SIGTERM), where nobody may be there to answer.
    if ((kind == lwTransfer || kind == lwClearServer) && !m_endRequested) {
        const QString question = kind == lwTransfer
                                     ? _("A transfer is running: cancel it and quit?")
                                     : _("The server directory is being deleted: cancel it and quit?");
        if (MessageDialogAt(_("Quelto") + m_progVersText, TMsgText::Plain(question), mtConfirmation, mbYes | mbNo,
                            mbNo, MainFormCenterPos, 0)
            != mrYes)
            return true;
        // the question ran the event loop: the work may have ended meanwhile
        if (!TLongWork::Busy())
            return false;
    }
    m_closeAfterWork = true;
    TLongWork::CancelForEnd();
    return true;
}
