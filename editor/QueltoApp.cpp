#include "editor/QueltoApp.h"

#include "editor/MainToolBar.h"
#include "editor/Queltofrm.h"
#include "editor/SaveRecovery.h"
#include "editor/StartScreen.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/AccessibleTree.h"
#include "foundation/dialogs/DialogStacking.h"
#include "foundation/dialogs/ScreenFit.h"
#include "platform/PosixSignals.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QTimer>

namespace {

// The questions open when the program is told to end: nobody may be there to answer them.
void cancelOpenQuestions()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

} // namespace

TQueltoProgram::TQueltoProgram() = default;

TQueltoProgram::~TQueltoProgram() = default;

bool TQueltoProgram::Start(const QStringList &args)
{
    // Before the first window: the X11 window class is the application name of that moment.
    // The desktop entry, the icon and the window class share one id; "Lindaro" is the title.
    QApplication::setApplicationName(QStringLiteral(QUELTO_APP_ID));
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
    return true;
}

int RunQuelto(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    TQueltoProgram program;
    // A termination request during start-up is carried out once the window is up.
    bool quitRequested = false;
    OnTerminationSignal([&program, &quitRequested]() {
        quitRequested = true;
        // Message boxes are skipped from now on (their texts go to standard error), the
        // questions open now are cancelled: the first start's projects root ends the program.
        SetProgramEnding(true);
        cancelOpenQuestions();
        THauptForm *form = program.MainForm();
        if (form && form->isVisible())
            form->EndProgram();
        else if (TStartScreen *screen = form ? form->StartScreen() : nullptr)
            // Nobody is to read the dictionaries' names any more.
            screen->SkipPauses();
    });
    if (!program.Start(args))
        return 0;
    if (quitRequested)
        QTimer::singleShot(0, program.MainForm(), &THauptForm::EndProgram);
    return app.exec();
}
