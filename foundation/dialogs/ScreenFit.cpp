/*
 * Keeps dialogs within the usable area of their screen. An event filter on the application notices
 * dialogs that appear or whose layout changes, and queues one fit for each through a zero timer.
 * The fit compares the wanted size with the screen's work area, moves an oversized dialog's
 * content into a scroll area once, and then has the window placed. A dynamic property on the
 * dialog remembers that conversion between calls.
 */
#include "foundation/dialogs/ScreenFit.h"

#include "foundation/WinUtils.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ScreenFit {

namespace {

constexpr const char *kScrolled = "queltoScrollBody";

QRect workAreaOf(const QWidget *w)
{
    // The centre of a dialog can lie outside all screens, in which case screenAt() returns null
    // and the next two choices apply. An empty rectangle tells FitDialog to leave the dialog
    // alone.
    QScreen *screen = QGuiApplication::screenAt(w->geometry().center());
    if (!screen)
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The dialog's layout moves into a scroll area; a button box of it stays below, outside.
void scrollBody(QDialog *dialog)
{
    QLayout *old = dialog->layout();
    if (!old)
        return;
    QDialogButtonBox *buttons = nullptr;
    // Looks at direct items of the layout, starting from the end; a button box in a nested layout
    // scrolls with the body. It has to be taken out before setLayout() below moves the layout's
    // widgets to the new body.
    for (int i = old->count() - 1; i >= 0; --i) {
        if (auto *b = qobject_cast<QDialogButtonBox *>(old->itemAt(i)->widget())) {
            buttons = b;
            old->removeWidget(b);
            break;
        }
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("ScrollBody"));
    body->setLayout(old); // takes the layout and its widgets over from the dialog
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    // Possible because body took over the old layout; Qt refuses a second layout on a widget that
    // still has one.
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    if (buttons) {
        auto *row = new QHBoxLayout;
        // The outer layout has no margins, so the row repeats the old ones to keep the buttons off
        // the edge.
        row->setContentsMargins(old->contentsMargins());
        row->addWidget(buttons);
        outer->addLayout(row);
    }
    dialog->setProperty(kScrolled, true);
}

class TDialogWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees the events of all its objects, so the cheap
        // type test comes first. It returns false throughout, as it watches without consuming.
        if (event->type() != QEvent::Show && event->type() != QEvent::LayoutRequest)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->isVisible() || m_pending.contains(dialog))
            return false;
        // Once the dialog has taken its new size.
        QPointer<QDialog> d(dialog);
        m_pending.append(d);
        QTimer::singleShot(0, this, [this, d] {
            // Removed before fitting, so that a layout request caused by the fit can queue another
            // one.
            m_pending.removeIf([&d](const QPointer<QDialog> &p) { return p.isNull() || p == d; });
            if (d && d->isVisible())
                FitDialog(d);
        });
        return false;
    }

private:
    // Guarded: a dialog that dies before its fit leaves a null here, not its address, which
    // the next dialog made there would match.
    QList<QPointer<QDialog>> m_pending;
};

} // namespace

void KeepDialogsOnScreen()
{
    // The application owns the watcher and deletes it; the QPointer then turns null, and a later
    // application object can get a new one.
    static QPointer<TDialogWatcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new TDialogWatcher(qApp);
    qApp->installEventFilter(watcher);
}

bool FitDialog(QDialog *dialog)
{
    if (!dialog)
        return false;
    const QRect area = workAreaOf(dialog);
    if (area.isEmpty())
        return dialog->property(kScrolled).toBool();
    const int frameW = dialog->frameGeometry().width() - dialog->width();
    const int frameH = dialog->frameGeometry().height() - dialog->height();
    // On a 1920 x 1040 area, with unscaled margins and a frame of 2 x 30, the limit is 1878 x 960.
    // A dialog of 600 x 1200 then becomes 960 high and wider by the scroll bar.
    const int maxW = area.width() - ScaleForForm(40, dialog) - frameW;
    const int maxH = area.height() - ScaleForForm(50, dialog) - frameH;
    QSize want = dialog->size().expandedTo(dialog->minimumSizeHint());
    if (want.width() > maxW || want.height() > maxH) {
        if (!dialog->property(kScrolled).toBool())
            scrollBody(dialog);
        // Room for the scroll bar that the body now needs.
        const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        want = QSize(qMin(want.width() + bar, maxW), qMin(want.height(), maxH));
        // A minimum size left from before would stop resize() from shrinking the dialog.
        dialog->setMinimumSize(0, 0);
        dialog->resize(want);
    }
    FitFormToWorkArea(dialog);
    return dialog->property(kScrolled).toBool();
}

} // namespace ScreenFit
