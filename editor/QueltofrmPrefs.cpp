// The smaller commands of the preferences menu: editor view options, autosave, the source of
// the HTML reference, the external browser and its preview, and saving a template.
#include "editor/QueltofrmPrefs.h"

#include "editor/HtmlOptDlg.h"
#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"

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

// An empty result means that no file was chosen; both callers then leave their setting as it was.
// The question goes through Prompts(), so this code does not open a dialog class directly.
QString chooseFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                   const QString &proposed)
{
    TFileQuestion question(parent, title, dir, filter);
    question.Proposed = proposed;
    return Prompts().OpenFileName(question);
}
} // namespace

TPreferenceCommands::TPreferenceCommands(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services)
{
}

TPreferenceCommands::~TPreferenceCommands() = default;

// The menus fetched here must already exist, and ActionReference and ActionSaveHtml should be in
// place too, since two commands are positioned by them.
void TPreferenceCommands::Install()
{
    QWidget *window = m_services.Window();
    TEditorSettings &settings = m_services.Settings();
    m_optionsDialog = new THtmlOptionsDialog(window);

    QMenu *editor = m_services.Menu(msEditorPreferences);
    auto *view = new QAction(_("&View .."), window);
    view->setObjectName(QStringLiteral("ActionEditorView"));
    connect(view, &QAction::triggered, this, &TPreferenceCommands::ActionEditorViewExecute);
    // Puts the item first in the menu. With an empty menu value(0) is nullptr, and Qt then appends
    // the action.
    editor->insertAction(editor->actions().value(0), view);
    m_autoSave = new QAction(_("&Autosave .."), window);
    m_autoSave->setObjectName(QStringLiteral("ActionAutoSave"));
    m_autoSave->setCheckable(true);
    m_autoSave->setChecked(settings.Config.AutoSave > 0);
    connect(m_autoSave, &QAction::triggered, this, &TPreferenceCommands::ActionAutoSaveExecute);
    editor->addAction(m_autoSave);
    m_services.AddActions({view, m_autoSave});

    QMenu *prefs = m_services.Menu(msPreferences);
    QMenu *reference = prefs->addMenu(_("HTML &Reference"));
    reference->setObjectName(QStringLiteral("mnHtmlReference"));
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    // N_ only marks the captions for translation; the lookup happens in the loop with _(). The
    // mode beside each caption is what ChooseReference receives.
    const struct { const char *name; const char *caption; THtmlHelp mode; } items[] = {
        {"ActionRefChm", N_("as &Windows help file .."), hhChm},
        {"ActionRefHtml", N_("as &HTML files .."), hhHtml},
        {"ActionRefWiki", N_("from Wiki .."), hhWiki},
    };
    for (const auto &item : items) {
        QAction *a = reference->addAction(_(item.caption));
        a->setObjectName(QLatin1String(item.name));
        a->setCheckable(true);
        a->setChecked(m_services.Preview()->HtmlHelpMode() == item.mode);
        group->addAction(a);
        // The lambda runs long after Install has returned, so it needs its own copy of the mode
        // and not a reference into the local array.
        const THtmlHelp mode = item.mode;
        connect(a, &QAction::triggered, this, [this, mode] { ChooseReference(mode); });
    }

    auto *browser = new QAction(_("External &browser .."), window);
    browser->setObjectName(QStringLiteral("ActionExtBrowser"));
    connect(browser, &QAction::triggered, this, &TPreferenceCommands::ActionExtBrowserExecute);
    prefs->addAction(browser);

    auto *extPreview = new QAction(_("&ext. preview"), window);
    extPreview->setObjectName(QStringLiteral("ActionExtPreview"));
    QueltoAction::Setup(extPreview, cmExtPreview, kF10, QStringLiteral("View"), _("External preview"));
    // The browser is read from the settings at each call, so a choice made later in
    // ActionExtBrowserExecute takes effect without reconnecting.
    connect(extPreview, &QAction::triggered, this,
            [this] { m_services.Preview()->ActionExtPreview(m_services.Settings().Config.ExternalBrowser); });
    m_services.Menu(msView)->insertAction(m_services.Action(QStringLiteral("ActionReference")), extPreview);
    auto *saveTemplate = new QAction(_("Save as &template"), window);
    saveTemplate->setObjectName(QStringLiteral("ActionSaveTemplate"));
    QueltoAction::Setup(saveTemplate, cmSaveTemplate, 0, QStringLiteral("File"), _("Save as template"));
    connect(saveTemplate, &QAction::triggered, this, &TPreferenceCommands::ActionSaveTemplateExecute);
    QMenu *file = m_services.Menu(msFile);
    const QList<QAction *> fileItems = file->actions();
    // This is the index just behind ActionSaveHtml: found at 3, the template item goes before item
    // 4. If it is last, value() gives nullptr and the item is appended; if it is not in the menu,
    // -1 + 1 = 0 puts the item first.
    const qsizetype afterHtml = fileItems.indexOf(m_services.Action(QStringLiteral("ActionSaveHtml"))) + 1;
    file->insertAction(fileItems.value(afterHtml), saveTemplate);
    m_services.AddActions({browser, extPreview, saveTemplate});
}

// Builds the wanted order in a list, empties the menu and fills it again. With an unlisted item X,
// mnDesktopLanguage and mnPrinter in the menu, the result is mnPrinter, X, a separator,
// mnDesktopLanguage. Names without a matching item are skipped.
void TPreferenceCommands::OrderPreferenceMenu()
{
    static const char *const order[] = {"mnEditorPrefs", "mnPrinter", "ActionDictionaries", "mnDictLanguage",
                                        "mnHtmlReference", "mnPreviewEngine", "ActionExtBrowser",
                                        "mnTransferLog", "ActionKeyPassword", "-", "mnDesktopLanguage"};
    QMenu *prefs = m_services.Menu(msPreferences);
    QList<QAction *> items = prefs->actions();
    // A submenu carries its object name on the QMenu, not on the action that opens it, so both
    // kinds are looked up here.
    auto nameOf = [](const QAction *a) {
        return a->menu() ? a->menu()->objectName() : a->objectName();
    };
    QList<QAction *> sorted;
    for (const char *name : order) {
        // At this point the named items above the separator are already in sorted, which is how
        // the leftovers are told apart. mnDesktopLanguage is held back because its turn comes
        // after the separator. Old separators are dropped, so calling this again still gives just
        // one.
        if (QLatin1String(name) == QLatin1String("-")) {
            // what the list does not name stays above the separator, in its order
            for (QAction *a : std::as_const(items))
                if (!a->isSeparator() && !sorted.contains(a) && nameOf(a) != QLatin1String("mnDesktopLanguage"))
                    sorted << a;
            // A nullptr in the list stands for the separator.
            sorted << nullptr;
            continue;
        }
        for (QAction *a : std::as_const(items))
            if (nameOf(a) == QLatin1String(name))
                sorted << a;
    }
    // removeAction takes an action out of the menu without deleting it, so the pointers in sorted
    // stay valid.
    for (QAction *a : std::as_const(items))
        prefs->removeAction(a);
    for (QAction *a : std::as_const(sorted)) {
        if (a)
            prefs->addAction(a);
        else
            prefs->addSeparator();
    }
}

// Changes the options of the active document's file type, not of that one document, and does
// nothing when no document is open.
void TPreferenceCommands::ActionEditorViewExecute()
{
    TMDIForm *doc = m_services.ActiveDocument();
    if (!doc)
        return;
    const TFileTypes type = doc->FileType();
    // The type selects the highlighter and the option sets below, so a value outside 0 to
    // FileTypeCount - 1 must not get further.
    if (type < 0 || type >= FileTypeCount)
        return;
    TSynCustomHighlighter *hl = m_services.Highlighter(type);
    // Taken by reference, so the dialog and ApplyFileTypeOptions work with the stored options of
    // the type and not with copies.
    TSynEditProperties &props = m_services.EditorProps(type);
    TSynGutterProperties &gutter = m_services.GutterProps(type);
    if (!m_optionsDialog->Execute(hl, props, gutter))
        return;
    QString reason;
    // The highlighter may be null, and then there is no file to write. A failed write is reported,
    // but the new options are still applied to the open documents.
    if (hl && !HighlighterFiles::Save(*hl, type, m_services.Paths().IniName, &reason)) {
        QString msg = TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""),
                                HighlighterFiles::FileNameFor(m_services.Paths().IniName, FileTypeRow(type).Section));
        if (!reason.isEmpty())
            msg += QStringLiteral("\r\n") + reason;
        ErrorDialog(TMsgText::Plain(msg));
    }
    ApplyFileTypeOptions(m_services.Documents(), type, hl, props, gutter);
    m_services.RefilterExplorer();
    m_services.ShowStatus(true);
    m_services.SettingsChanged();
}

void TPreferenceCommands::ActionAutoSaveExecute()
{
    // The dialog edits a local copy; the settings change only when it is confirmed.
    int minutes = m_services.Settings().Config.AutoSave;
    if (ExecuteInputNumberDialog(MouseCursorPos(), false, _("Save text automatically"), _("Interval (0 = off):"),
                                 _("min"), QString(), 1, 2, 0, 99, false, minutes)) {
        // Stored before RestartAutoSave, which takes no argument and so depends on the setting.
        m_services.Settings().Config.AutoSave = minutes;
        m_services.RestartAutoSave();
        m_services.SettingsChanged();
    }
    // The click has already flipped the check mark, so it is set again from the interval. With 5
    // minutes set, a click clears the mark and a cancelled dialog brings it back, as 5 > 0.
    m_autoSave->setChecked(m_services.Settings().Config.AutoSave > 0);
}

// Asks for a URL or a file, depending on the mode, and switches the preview only after a usable
// answer.
void TPreferenceCommands::ChooseReference(THtmlHelp mode)
{
    // The old mode tells how to read the current path: a URL for hhWiki, otherwise a file.
    const THtmlHelp before = m_services.Preview()->HtmlHelpMode();
    QString path = m_services.Preview()->HtmlRefPath();
    bool ok = false;
    if (mode == hhWiki) {
        // A file path would be no use as a URL proposal, so when coming from another mode the
        // input starts with the wiki address from the settings.
        path = before == hhWiki ? path : m_services.Settings().Config.HtmlWiki;
        ok = ExecuteTextEingabe(MouseCursorPos(QPoint(0, 20)), _("Insert URL of HTML reference"), _("URL:"), path)
             && !path.trimmed().isEmpty();
        path = path.trimmed();
    } else {
        // A wiki URL has no folder to start in, so the search then begins in PrgPath, as it does
        // when no path is set.
        const QString folder = path.isEmpty() || before == hhWiki ? PrgPath : QFileInfo(path).absolutePath();
        const QString filter = mode == hhChm ? _("Windows help file") + QStringLiteral(" (*.chm)")
                                             : _("HTML document") + QStringLiteral(" (*.htm *.html)");
        const QString chosen = chooseFile(m_services.Window(), _("Search for HTML reference"), folder, filter,
                                          mode == hhHtml ? QStringLiteral("index.htm") : QString());
        ok = !chosen.isEmpty();
        if (ok)
            path = chosen;
    }
    // Only the switch depends on the answer. The check marks below are set in either case, because
    // the click has already moved the mark within the exclusive group and a cancel must move it
    // back.
    if (ok) {
        m_services.Preview()->SetReference(mode, path);
        m_services.SettingsChanged();
    }
    // the checked item follows the source in use
    for (const auto &[name, m] : {std::pair{"ActionRefChm", hhChm}, {"ActionRefHtml", hhHtml}, {"ActionRefWiki", hhWiki}})
        if (QAction *a = m_services.Window()->findChild<QAction *>(QLatin1String(name)))
            a->setChecked(m_services.Preview()->HtmlHelpMode() == m);
    m_services.ShowStatus(true);
}

// Starts the search in the folder of the present browser, or else in a system folder of desktop
// entries.
void TPreferenceCommands::ActionExtBrowserExecute()
{
    const QString current = m_services.Settings().Config.ExternalBrowser;
    // Browsers are found by their desktop entries (firefox-esr.desktop, chromium.desktop, ...),
    // whose command is started; a program file is taken as well.
    QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    // Takes the first data folder outside the home directory that has an applications subfolder,
    // for example /usr/share/applications.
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
    // With /usr/bin/firefox as the present choice the program filter comes first; with a .desktop
    // file or no choice the desktop entries do.
    const QString chosen = chooseFile(m_services.Window(), _("Search for external browser"), folder,
                                      program ? programs + QStringLiteral(";;") + entries
                                              : entries + QStringLiteral(";;") + programs,
                                      current);
    if (!chosen.isEmpty()) {
        m_services.Settings().Config.ExternalBrowser = chosen;
        m_services.SettingsChanged();
    }
}

// The file name is fixed, so each folder holds one template and the user chooses only the folder.
void TPreferenceCommands::ActionSaveTemplateExecute()
{
    TMDIForm *doc = m_services.ActiveDocument();
    if (!doc)
        return;
    // A document without a name has no folder yet and starts in HtmPath. The dialog gets dir as
    // the starting folder and leaves the chosen one in it.
    QString dir = doc->TextName().isEmpty() ? m_services.HtmPath() : QFileInfo(doc->TextName()).absolutePath();
    if (!ExecuteShellDirDialog(_("Select subdirectory for template"), false, false, m_services.HtmPath(), dir))
        return;
    const QString file = AddPathDelimiter(dir) + QStringLiteral("~template.html");
    // The question comes only when a template is already there; refusing it ends the command
    // before anything is written.
    if (QFileInfo::exists(file)
        && !ConfirmDialogAt(MouseCursorPos(), m_services.Caption(),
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
