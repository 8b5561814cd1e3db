#include "editor/QueltoApp.h"

#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/InitProg.h"
#include "platform/PosixSignals.h"

#include <QApplication>

TQueltoProgram::TQueltoProgram() = default;

TQueltoProgram::~TQueltoProgram() = default;

bool TQueltoProgram::Start(const QStringList &args)
{
    InitProgramPaths();
    AppSubDir = QStringLiteral("Koltrane");
    InitQueltoTranslation(args);
    QApplication::setApplicationName(QStringLiteral("Lindaro"));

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
    if (!program.Start(args))
        return 0;
    OnTerminationSignal([&program]() { program.MainForm()->close(); });
    return app.exec();
}
