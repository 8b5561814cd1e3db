#include "editor/QueltoApp.h"

#include "foundation/GnuGetText.h"
#include "foundation/LangUtils.h"

#include "editor/HtmlOptDlg.h"

#include <QLocale>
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
    UseInterfaceLocale(LangCode());
    // Texts of tables made before the language was known.
    UpdateFileTypeDescs();
}

void UseInterfaceLocale(const QString &langCode)
{
    // Dates and numbers follow the interface language; the user's own formats stay when the
    // system speaks that language.
    const QString code = langCode.left(2).toLower();
    if (code.isEmpty() || QLocale::system().name().left(2).compare(code, Qt::CaseInsensitive) == 0) {
        QLocale::setDefault(QLocale::system());
        return;
    }
    const QLocale locale(code);
    if (locale.language() != QLocale::C)
        QLocale::setDefault(locale);
}
