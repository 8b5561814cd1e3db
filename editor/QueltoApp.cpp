#include "editor/QueltoApp.h"

#include "editor/MainToolBar.h"
#include "editor/Queltofrm.h"
#include "editor/SaveRecovery.h"
#include "editor/StartScreen.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/InitProg.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/AccessibleTree.h"
#include "foundation/dialogs/DialogStacking.h"
#include "foundation/dialogs/ScreenFit.h"
#include "platform/HttpGet.h"
#include "platform/PosixSignals.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QThread>
#include <QTimer>

namespace {

// The questions open when the program is told to end: nobody may be there to answer them.
// A menu shown by exec() and the download of a picture run a loop of their own too.
void cancelOpenQuestions()
{
    CancelRunningHttpGets();
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

// A termination signal (a logout, a shutdown, Ctrl+C) may come while a dialog, a question or
// a menu runs its own loop inside a command. The signal only marks the end and closes what
// waits for an answer; the end itself (copies of the changed documents, the windows closed,
// the settings) runs once the stack is back in the main loop, so that no frame below is left
// with an editor or a window that the end took away. Long work is the one exception: the end
// asks it to stop from inside its own pump, as the close button does.
class TEndRequest : public QObject
{
public:
    explicit TEndRequest(TQueltoProgram &program) : m_program(program)
    {
        m_check.setInterval(20);
        connect(&m_check, &QTimer::timeout, this, &TEndRequest::Check);
    }

    void Requested()
    {
        // Message boxes are skipped from now on (their texts go to standard error), the
        // questions open now are cancelled: the first start's projects root ends the program.
        SetProgramEnding(true);
        cancelOpenQuestions();
        THauptForm *form = m_program.MainForm();
        if (TStartScreen *screen = form ? form->StartScreen() : nullptr)
            // Nobody is to read the dictionaries' names any more.
            screen->SkipPauses();
        m_check.start();
    }

    void MainLoopEntered() { m_inMainLoop = true; }

private:
    void Check()
    {
        // The start carries on to its end; the main loop comes after it.
        if (!m_inMainLoop)
            return;
        if (QThread::currentThread()->loopLevel() > 1 || (TLongWork::Pumping() && !TLongWork::Busy())) {
            // a dialog that came up while the stack unwinds waits for nobody either
            cancelOpenQuestions();
            return;
        }
        m_check.stop();
        if (THauptForm *form = m_program.MainForm(); form && form->isVisible())
            form->EndProgram();
        else
            QCoreApplication::quit();
    }

    TQueltoProgram &m_program;
    QTimer m_check;
    bool m_inMainLoop = false;
};

} // namespace

TQueltoProgram::TQueltoProgram() = default;

TQueltoProgram::~TQueltoProgram() = default;

bool TQueltoProgram::Start(const QStringList &args)
{
    // Before the first window: the X11 window class is the application name of that moment,
    // and the desktop entry's StartupWMClass names the same. The application name is also
    // what a screen reader calls the program; the desktop entry and the icon go by the id.
    // "Lindaro" is the title.
    QApplication::setApplicationName(QStringLiteral(QUELTO_APP_NAME));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELTO_APP_ID));
    QApplication::setApplicationDisplayName(QStringLiteral("Lindaro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quelto.svg")));
    IgnoreWriteSignals();
    // Before the first look-up: a broken catalogue is reported while the language is chosen.
    GnuGetText::InstallMessageBoxReporter();
    InitProgramPaths();
    AppSubDir = QStringLiteral("Koltrane");
    InitQueltoTranslation(args);
    MainToolBar::UseProgramIconTheme();
    ScreenFit::KeepDialogsOnScreen();
    DialogStacking::KeepDialogsAboveTheirWindows();
    InstallAccessibleTrees();
    // Before the settings and documents are read: one of them may be the interrupted file.
    SaveRecovery::OfferPending();

    m_mainForm = std::make_unique<THauptForm>(args);
    if (!m_mainForm->Init())
        return false;
    m_mainForm->show();
    // once the window is up and its loop runs
    QTimer::singleShot(0, m_mainForm.get(), &THauptForm::OfferKeptNewDocuments);
    return true;
}

int RunQuelto(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    TQueltoProgram program;
    TEndRequest end(program);
    OnTerminationSignal([&end]() { end.Requested(); });
    if (!program.Start(args))
        return 0;
    end.MainLoopEntered();
    return app.exec();
}
