// Key dispatch: a key press runs the command of the key layout, the active document's first;
// the second keys and the browser keys; the mouse's side buttons switch documents.
#include "editor/Queltofrm.h"

#include "editor/QueltofrmKeys.h"
#include "platform/SynEditKeyCmds.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

// The document's action with this tag comes first, but only while it is enabled; a disabled one
// leaves the key to the window's own actions. False means that no action took the key, so
// eventFilter offers it to HandleExtraKey.
bool THauptForm::HandleKey(QKeyEvent *event)
{
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    if (sc == 0)
        return false;
    const quint16 cmd = m_keyboard->KeyStrokes().CommandOf(sc);
    if (cmd <= 1001)
        return false;
    if (TMDIForm *doc = ActiveDocument()) {
        if (QAction *a = doc->ActionByTag(cmd); a && a->isEnabled()) {
            a->trigger();
            return true;
        }
    }
    for (QAction *a : std::as_const(m_actions)) {
        if (QueltoAction::Tag(a) == cmd)
            return RunKeyCommand(a);
    }
    return false;
}

// True even when the action is disabled: its key must not go on to the focused widget and act
// there as ordinary input.
bool THauptForm::RunKeyCommand(QAction *action)
{
    if (action->isEnabled())
        action->trigger();
    else if (IsBusyCommand(action))
        RefusedWhileBusy(); // the key is taken either way
    return true;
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
    // A second key counts only while the layout gives the stroke no command at all. A stroke that
    // HandleKey turned down for a low command number therefore ends here too.
    if (sc == 0 || m_keyboard->KeyStrokes().CommandOf(sc) != 0)
        return false;
    for (QAction *a : std::as_const(m_actions)) {
        if (QueltoAction::SecondShortCut(a) == sc)
            return RunKeyCommand(a);
    }
    return false;
}

bool THauptForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Widgets of other windows, such as dialogs, keep their keys, and so does this window
        // while a modal one is open. The order matters: the layout has first call on a stroke, the
        // fixed second keys come after it.
        if (w && w->window() == this && !QApplication::activeModalWidget()
            && (HandleKey(static_cast<QKeyEvent *>(event)) || HandleExtraKey(static_cast<QKeyEvent *>(event))))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *me = static_cast<QMouseEvent *>(event);
        // Without an active document the press is not taken and reaches the widget under the mouse
        // as usual.
        if (w && w->window() == this && ActiveDocument()
            && (me->button() == Qt::BackButton || me->button() == Qt::ForwardButton)) {
            const int id = ActiveDocument()->DocId();
            if (me->button() == Qt::BackButton)
                PreviousMDI(id);
            else
                NextMDI(id);
            return true;
        }
    } else if (event->type() == QEvent::WindowTitleChange && watched == ActiveDocument()) {
        UpdateTitle(); // saved under another name, read-only mark
    } else if (event->type() == QEvent::ApplicationActivate && watched == qApp) {
        ApplicationActivated();
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        m_fileTabs->ResetHover();
    }
    return QMainWindow::eventFilter(watched, event);
}
