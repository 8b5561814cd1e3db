#include "editor/QueltoApp.h"

#include "foundation/GnuGetText.h"
#include "foundation/LangUtils.h"

#include <QString>

// Steps 2 and 3 of the program body: what the form translation leaves alone, and the
// choice of the interface language (command line, language file, system).
void InitQueltoTranslation(const QStringList &args)
{
    GnuGetText::TP_GlobalIgnoreClass("QWebEngineView");
    GnuGetText::TP_GlobalIgnoreClassProperty("QMdiSubWindow", QStringLiteral("windowTitle"));
    GnuGetText::TP_GlobalIgnoreClassProperty("TMDIForm", QStringLiteral("windowTitle"));
    InitTranslation(QStringLiteral("Koltrane"), QString(),
                    {QStringLiteral("Runtime10"), QStringLiteral("Indy10"), QStringLiteral("Units")}, args);
    InstallQtTranslations(LangCode());
}
