// The main window as used: command states that say what can be done, extra keys.
#include "editor/Queltofrm.h"

#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/StartScreen.h"
#include "platform/SynEditKeyCmds.h"

#include "foundation/GnuGetText.h"

#include <QAction>
#include <QMenu>
#include <QKeyEvent>

void THauptForm::UpdateProjectCommands()
{
    const TProjectInfo *project = m_projects ? m_projects->ActProject() : nullptr;
    const bool publishing = project && project->TransferMode != tmOff;
    for (const char *name : {"ActionTransfer", "ActionClearServer"}) {
        if (QAction *a = Action(QString::fromLatin1(name)))
            a->setEnabled(publishing);
    }
}

void THauptForm::TranslateLateTexts()
{
    for (QMenu *menu : {m_viewMenu, m_engineMenu}) {
        if (!menu)
            continue;
        menu->setTitle(_(menu->title()));
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->text().isEmpty()) {
                a->setText(_(a->text()));
                // the hint names the command in the keyboard dialog
                if (!a->statusTip().isEmpty())
                    a->setStatusTip(_(a->statusTip()));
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
            return true;
        }
    }
    return false;
}
