// The main window as used: command states that say what can be done, extra keys.
#include "editor/Queltofrm.h"

#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltoMDI.h"
#include "editor/StartScreen.h"
#include "platform/SynEditKeyCmds.h"

#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QKeyEvent>

void THauptForm::UpdateProjectCommands()
{
    const TProjectInfo *project = m_projects ? m_projects->ActProject() : nullptr;
    const bool publishing = project && project->TransferMode != tmOff;
    // Long work holds the active project: nothing may change it meanwhile.
    const bool busy = TLongWork::Busy();
    for (QAction *a : std::as_const(m_actions)) {
        if (!IsBusyCommand(a))
            continue;
        const bool transfer = a->objectName() == QLatin1String("ActionTransfer")
                              || a->objectName() == QLatin1String("ActionClearServer");
        a->setEnabled(!busy && (publishing || !transfer));
    }
}

void THauptForm::TranslateLateTexts()
{
    for (QMenu *menu : {m_viewMenu, m_engineMenu}) {
        if (!menu)
            continue;
        menu->setTitle(_(menu->title()));
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            // A hint made from the English caption follows it into the interface language.
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            if (a->statusTip() == QString(caption).remove(QLatin1Char('&')))
                a->setStatusTip(_(caption).remove(QLatin1Char('&')));
            a->setText(_(a->text()));
        }
    }
}

bool THauptForm::HandleExtraKey(QKeyEvent *event)
{
    // The keyboard's browser keys switch documents like the mouse's side buttons.
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Forward) {
        TMDIForm *doc = ActiveDocument();
        if (!doc)
            return false;
        if (event->key() == Qt::Key_Back)
            PreviousMDI(doc->DocId());
        else
            NextMDI(doc->DocId());
        return true;
    }
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    if (sc == 0 || ActKeyStrokes.CommandOf(sc) != 0)
        return false;
    for (QAction *a : std::as_const(m_actions)) {
        if (QueltoAction::SecondShortCut(a) == sc) {
            if (a->isEnabled())
                a->trigger();
            else if (IsBusyCommand(a))
                RefusedWhileBusy();
            return true;
        }
    }
    return false;
}

void THauptForm::SetApplicationTitle(const QString &title)
{
    m_appTitle = title;
    QGuiApplication::setApplicationDisplayName(title);
    UpdateTitle();
}

void THauptForm::UpdateTitle()
{
    // Qt's MDI area writes the maximised child's title into ours and takes it out again when
    // windows change activation (after a dialog, at a restart): the title is ours alone.
    QString title = _("Quelto") + ProgVersText;
    if (const TMDIForm *doc = ActiveDocument(); doc && !doc->windowTitle().isEmpty())
        title += QStringLiteral(" - [") + doc->windowTitle() + u']';
    // The separator the platform puts before the display name, which it then does not repeat.
    title += QStringLiteral(" \u2014 ") + m_appTitle;
    if (title == windowTitle())
        return;
    m_settingTitle = true;
    setWindowTitle(title);
    m_settingTitle = false;
}

void THauptForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle)
        UpdateTitle();
}
