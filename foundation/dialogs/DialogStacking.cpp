#include "foundation/dialogs/DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace DialogStacking {

namespace {

bool isDialog(const QWidget *w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Dialog || type == Qt::Sheet;
}

bool keptOnTop(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && type != Qt::ToolTip
           && type != Qt::Popup && type != Qt::Desktop;
}

// w, or a window that w's windows lead up to through their parents.
bool isOrLeadsTo(const QWidget *w, const QWidget *ancestor)
{
    for (const QWidget *p = w; p; p = p->parentWidget() ? p->parentWidget()->window() : nullptr)
        if (p == ancestor)
            return true;
    return false;
}

constexpr const char *kLent = "queltoStackedAbove";

class TStackingWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent before the window is mapped: the window manager reads the parent with the map.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isDialog(w) && w->windowHandle())
                place(w);
        }
        return false;
    }

private:
    static void place(QWidget *dialog)
    {
        QWindow *window = dialog->windowHandle();
        if (QWidget *owner = StayOnTopOwner(dialog)) {
            if (owner->windowHandle() && window->transientParent() != owner->windowHandle()) {
                window->setTransientParent(owner->windowHandle());
                dialog->setProperty(kLent, true);
            }
            return;
        }
        if (!dialog->property(kLent).toBool())
            return;
        dialog->setProperty(kLent, false);
        const QWidget *parent = dialog->parentWidget();
        window->setTransientParent(parent && parent->window()->windowHandle() ? parent->window()->windowHandle()
                                                                              : nullptr);
    }
};

} // namespace

QWidget *StayOnTopOwner(const QWidget *dialog)
{
    QWidget *found = nullptr;
    QWidget *active = QApplication::activeWindow();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == dialog || !keptOnTop(w))
            continue;
        // A window of the dialog's own (a box the dialog asked) is not its owner.
        if (dialog && isOrLeadsTo(w, dialog))
            continue;
        // One that already stands below the dialog's own windows needs nothing.
        if (dialog && isOrLeadsTo(dialog, w))
            return nullptr;
        if (w == active)
            return w;
        found = w;
    }
    return found;
}

void KeepDialogsAboveTheirWindows()
{
    static QPointer<TStackingWatcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new TStackingWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace DialogStacking
