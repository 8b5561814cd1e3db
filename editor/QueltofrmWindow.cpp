// The main window as used: command states that say what can be done, extra keys.
#include "editor/Queltofrm.h"

#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/StartScreen.h"
#include "platform/SynEditKeyCmds.h"

#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"

#include <QAction>
#include <QComboBox>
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
    if (m_projectCombo)
        m_projectCombo->setEnabled(!busy);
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
