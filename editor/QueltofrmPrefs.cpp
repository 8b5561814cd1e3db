// The smaller commands of the preferences menu: editor view options, autosave, the source of
// the HTML reference, the external browser and its preview, and saving a template.
#include "editor/Queltofrm.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/PreviewControl.h"
#include "editor/StartScreen.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/InpNumber.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "foundation/dialogs/TextDlg.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/SynEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

namespace {
enum : int { cmExtPreview = 2004, cmSaveTemplate = 2005 };
constexpr quint16 kF10 = 0x79;

QString chooseFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                   const QString &proposed)
{
    TFileQuestion question(parent, title, dir, filter);
    question.Proposed = proposed;
    return Prompts().OpenFileName(question);
}
} // namespace

void THauptForm::CreatePreferenceCommands()
{
    m_optionsDialog = new THtmlOptionsDialog(this);

    QMenu *editor = EditorPrefMenu();
    auto *view = new QAction(_("&View .."), this);
    view->setObjectName(QStringLiteral("ActionEditorView"));
    connect(view, &QAction::triggered, this, &THauptForm::ActionEditorViewExecute);
    editor->insertAction(editor->actions().value(0), view);
    auto *autoSave = new QAction(_("&Autosave .."), this);
    autoSave->setObjectName(QStringLiteral("ActionAutoSave"));
    autoSave->setCheckable(true);
    autoSave->setChecked(Settings.Config.AutoSave > 0);
    connect(autoSave, &QAction::triggered, this, &THauptForm::ActionAutoSaveExecute);
    editor->addAction(autoSave);
    m_actions << view << autoSave;

    QMenu *reference = m_prefMenu->addMenu(_("HTML &Reference"));
    reference->setObjectName(QStringLiteral("mnHtmlReference"));
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    const struct { const char *name; const char *caption; THtmlHelp mode; } items[] = {
        {"ActionRefChm", N_("as &Windows help file .."), hhChm},
        {"ActionRefHtml", N_("as &HTML files .."), hhHtml},
        {"ActionRefWiki", N_("from Wiki .."), hhWiki},
    };
    for (const auto &item : items) {
        QAction *a = reference->addAction(_(item.caption));
        a->setObjectName(QLatin1String(item.name));
        a->setCheckable(true);
        a->setChecked(Preview->HtmlHelpMode() == item.mode);
        group->addAction(a);
        const THtmlHelp mode = item.mode;
        connect(a, &QAction::triggered, this, [this, mode] { ChooseReference(mode); });
    }

    auto *browser = new QAction(_("External &browser .."), this);
    browser->setObjectName(QStringLiteral("ActionExtBrowser"));
    connect(browser, &QAction::triggered, this, &THauptForm::ActionExtBrowserExecute);
    m_prefMenu->addAction(browser);
    m_actions << browser;

    auto *extPreview = new QAction(_("&ext. preview"), this);
    extPreview->setObjectName(QStringLiteral("ActionExtPreview"));
    QueltoAction::Setup(extPreview, cmExtPreview, kF10, QStringLiteral("View"), _("External preview"));
    connect(extPreview, &QAction::triggered, this, [this] { Preview->ActionExtPreview(Settings.Config.ExternalBrowser); });
    m_viewMenu->insertAction(Action("ActionReference"), extPreview);
    auto *saveTemplate = new QAction(_("Save as &template"), this);
    saveTemplate->setObjectName(QStringLiteral("ActionSaveTemplate"));
    QueltoAction::Setup(saveTemplate, cmSaveTemplate, 0, QStringLiteral("File"), _("Save as template"));
    connect(saveTemplate, &QAction::triggered, this, &THauptForm::ActionSaveTemplateExecute);
    const QList<QAction *> fileItems = m_fileMenu->actions();
    const qsizetype afterHtml = fileItems.indexOf(Action("ActionSaveHtml")) + 1;
    m_fileMenu->insertAction(fileItems.value(afterHtml), saveTemplate);
    m_actions << extPreview << saveTemplate;

    OrderPreferenceMenu();
}

void THauptForm::OrderPreferenceMenu()
{
    static const char *const order[] = {"mnEditorPrefs", "mnPrinter", "ActionDictionaries", "mnDictLanguage",
                                        "mnHtmlReference", "mnPreviewEngine", "ActionExtBrowser",
                                        "mnTransferLog", "ActionKeyPassword", "-", "mnDesktopLanguage"};
    QList<QAction *> items = m_prefMenu->actions();
    auto nameOf = [](const QAction *a) {
        return a->menu() ? a->menu()->objectName() : a->objectName();
    };
    QList<QAction *> sorted;
    for (const char *name : order) {
        if (QLatin1String(name) == QLatin1String("-")) {
            // what the list does not name stays above the separator, in its order
            for (QAction *a : std::as_const(items))
                if (!a->isSeparator() && !sorted.contains(a) && nameOf(a) != QLatin1String("mnDesktopLanguage"))
                    sorted << a;
            sorted << nullptr;
            continue;
        }
        for (QAction *a : std::as_const(items))
            if (nameOf(a) == QLatin1String(name))
                sorted << a;
    }
    for (QAction *a : std::as_const(items))
        m_prefMenu->removeAction(a);
    for (QAction *a : std::as_const(sorted)) {
        if (a)
            m_prefMenu->addAction(a);
        else
            m_prefMenu->addSeparator();
    }
}

void THauptForm::ActionEditorViewExecute()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc)
        return;
    const TFileTypes type = doc->FileType();
    if (type < 0 || type >= FileTypeCount)
        return;
    TSynCustomHighlighter *hl = Highlighters[type].get();
    if (!m_optionsDialog->Execute(hl, EditorProps[type], GutterProps[type]))
        return;
    QString reason;
    if (hl && !HighlighterFiles::Save(*hl, type, IniName, &reason)) {
        QString msg = TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""),
                                HighlighterFiles::FileNameFor(IniName, FileTypeRow(type).Section));
        if (!reason.isEmpty())
            msg += QStringLiteral("\r\n") + reason;
        ErrorDialog(TMsgText::Plain(msg));
    }
    ApplyFileTypeOptions(Documents(), type, hl, EditorProps[type], GutterProps[type]);
    RefilterExplorer();
    ShowStatus(true);
    SettingsChanged();
}

void THauptForm::ActionAutoSaveExecute()
{
    int minutes = Settings.Config.AutoSave;
    if (ExecuteInputNumberDialog(MouseCursorPos(), false, _("Save text automatically"), _("Interval (0 = off):"),
                                 _("min"), QString(), 1, 2, 0, 99, false, minutes)) {
        Settings.Config.AutoSave = minutes;
        if (minutes > 0)
            m_saveTimer->start(minutes * 60000);
        else
            m_saveTimer->stop();
        SettingsChanged();
    }
    Action("ActionAutoSave")->setChecked(Settings.Config.AutoSave > 0);
}

void THauptForm::ChooseReference(THtmlHelp mode)
{
    const THtmlHelp before = Preview->HtmlHelpMode();
    QString path = Preview->HtmlRefPath();
    bool ok = false;
    if (mode == hhWiki) {
        path = before == hhWiki ? path : Settings.Config.HtmlWiki;
        ok = ExecuteTextEingabe(MouseCursorPos(QPoint(0, 20)), _("Insert URL of HTML reference"), _("URL:"), path)
             && !path.trimmed().isEmpty();
        path = path.trimmed();
    } else {
        const QString folder = path.isEmpty() || before == hhWiki ? PrgPath : QFileInfo(path).absolutePath();
        const QString filter = mode == hhChm ? _("Windows help file") + QStringLiteral(" (*.chm)")
                                             : _("HTML document") + QStringLiteral(" (*.htm *.html)");
        const QString chosen = chooseFile(this, _("Search for HTML reference"), folder, filter,
                                          mode == hhHtml ? QStringLiteral("index.htm") : QString());
        ok = !chosen.isEmpty();
        if (ok)
            path = chosen;
    }
    if (ok) {
        Preview->SetReference(mode, path);
        SettingsChanged();
    }
    // the checked item follows the source in use
    for (const auto &[name, m] : {std::pair{"ActionRefChm", hhChm}, {"ActionRefHtml", hhHtml}, {"ActionRefWiki", hhWiki}})
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setChecked(Preview->HtmlHelpMode() == m);
    ShowStatus(true);
}

void THauptForm::ActionExtBrowserExecute()
{
    const QString current = Settings.Config.ExternalBrowser;
    // Browsers are found by their desktop entries (firefox-esr.desktop, chromium.desktop, ...),
    // whose command is started; a program file is taken as well.
    QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (folder.isEmpty()) {
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            if (QFileInfo(data + QStringLiteral("/applications")).isDir() && !data.startsWith(QDir::homePath())) {
                folder = data + QStringLiteral("/applications");
                break;
            }
    }
    if (folder.isEmpty())
        folder = GetProgramFilesFolder(0);
    const QString entries = _("Desktop entries") + QStringLiteral(" (*.desktop)");
    const QString programs = _("Programs") + QStringLiteral(" (*)");
    // The first filter is the one shown: the kind of the current choice.
    const bool program = !current.isEmpty() && !current.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
    const QString chosen = chooseFile(this, _("Search for external browser"), folder,
                                      program ? programs + QStringLiteral(";;") + entries
                                              : entries + QStringLiteral(";;") + programs,
                                      current);
    if (!chosen.isEmpty()) {
        Settings.Config.ExternalBrowser = chosen;
        SettingsChanged();
    }
}

void THauptForm::ActionSaveTemplateExecute()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc)
        return;
    QString dir = doc->TextName().isEmpty() ? HtmPath() : QFileInfo(doc->TextName()).absolutePath();
    if (!ExecuteShellDirDialog(_("Select subdirectory for template"), false, false, HtmPath(), dir))
        return;
    const QString file = AddPathDelimiter(dir) + QStringLiteral("~template.html");
    if (QFileInfo::exists(file)
        && !ConfirmDialogAt(MouseCursorPos(), QStringLiteral("Quelto") + ProgVersText,
                            MsgFormat(_("Overwrite existing template:\r\n%s?"), file)))
        return;
    QString reason;
    if (!doc->SaveTemplate(file, &reason)) {
        QString msg = TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""), file);
        if (!reason.isEmpty())
            msg += QStringLiteral("\r\n") + reason;
        ErrorDialog(TMsgText::Plain(msg));
    }
}
