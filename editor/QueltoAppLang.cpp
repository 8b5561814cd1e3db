#include "editor/QueltoApp.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/LangUtils.h"

#include "editor/HtmlOptDlg.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace {

// Texts of Qt's own file views that its shipped catalogues lack for some languages ("Folder"
// and "Drive" in Hungarian): looked up in our catalogues of the platform's texts.
class TQtGapTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        const QString source = QString::fromUtf8(sourceText);
        const QString text = GnuGetText::dgettext(QStringLiteral("Runtime10"), source);
        return text == source ? QString() : text;
    }
};

} // namespace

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
    if (QCoreApplication::instance()) {
        // Asked before Qt's catalogues: the translator installed last is asked first.
        static QTranslator *gaps = nullptr;
        if (!gaps)
            gaps = new TQtGapTranslator(QCoreApplication::instance());
        QCoreApplication::removeTranslator(gaps);
        QCoreApplication::installTranslator(gaps);
    }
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
