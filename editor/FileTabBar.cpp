/*
 * Shows files as tabs and keeps the tabs in step with the document windows. TFileTabBar paints the
 * tabs and turns mouse input into signals; TFileTabs answers them by looking for the document
 * named in the tab's TTabInfo and bringing it to the front. In AddTab(), RemoveTab(), UpdateTabs()
 * and TabDropped() the flag m_quiet keeps a change of the current tab from being taken for the
 * user's choice. Install() creates the bar and has to run before the other methods of TFileTabs.
 * Two further classes describe the bar and its tabs to assistive clients, by place.
 */
#include "editor/FileTabBar.h"

#include "editor/HtmlOptDlg.h"
#include "editor/MainToolBar.h"
#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "foundation/GnuGetText.h"
#include "foundation/PathUtils.h"
#include "foundation/WinUtils.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <vector>

namespace {

QColor fileTypeColor(TFileTypes t)
{
    static const QColor colors[] = {QColor(0xe3, 0x4c, 0x26), QColor(0x26, 0x4d, 0xe4), QColor(0xd4, 0xb8, 0x30),
                                    QColor(0x77, 0x7b, 0xb4), QColor(0x60, 0x60, 0x60), QColor(0x39, 0x45, 0x7e),
                                    QColor(0x90, 0x90, 0x90)};
    return t >= 0 && t < FileTypeCount ? colors[t] : QColor(Qt::gray);
}


// One tab of the bar as assistive clients read it: the tab at its place now.
class TTabAccess : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TTabAccess(TFileTabBar *bar, int index) : m_bar(bar), m_index(index) {}

    // An interface can outlive its tab and even the bar: the QPointer turns null with the bar, and
    // the index is compared with the present count on each call.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_bar ? QAccessible::queryAccessibleInterface(m_bar) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_bar->tabText(m_index);
        return t == QAccessible::Description ? m_bar->tabToolTip(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = st.focusable = true;
        st.selected = m_index == m_bar->currentIndex();
        st.focused = st.selected && m_bar->hasFocus();
        // A tab scrolled out of the bar still has a rectangle, but one that no longer meets the
        // bar's own.
        st.invisible = !m_bar->isVisible() || !m_bar->rect().intersects(m_bar->tabRect(m_index));
        return st;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast is needed: with two base classes the action part lies at another address than
        // this, and the caller gets only a void pointer.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Changes the current tab as a click does, so currentChanged leads on to
        // TFileTabs::SelectTabWindow().
        if (name == pressAction() && isValid())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TFileTabBar> m_bar;
    int m_index;
};

// The bar: its tabs, then its scroll buttons. Qt's own interface of a tab bar keeps the
// interfaces of removed tabs by their places and hands them out (invalid: a client sees null
// children) where the scroll buttons now stand.
class TTabBarAccess : public QAccessibleWidget
{
public:
    explicit TTabBarAccess(TFileTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TTabBarAccess() override
    {
        // The tab interfaces have no QObject whose end would remove them from Qt's cache, so they
        // are removed here by their ids.
        for (QAccessible::Id id : m_tabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    TFileTabBar *bar() const { return static_cast<TFileTabBar *>(widget()); }
    QList<QToolButton *> scrollButtons() const
    {
        return bar()->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    }
    int childCount() const override { return bar()->count() + int(scrollButtons().size()); }
    // Tabs come first, then buttons: with 3 tabs and 2 buttons, 0 to 2 are tabs, 3 and 4 are
    // buttons and 5 gives null. A tab's interface is made when first asked for and then reused, so
    // a client gets the same pointer for the same place.
    QAccessibleInterface *child(int index) const override
    {
        const int tabs = bar()->count();
        if (index < 0)
            return nullptr;
        if (index >= tabs) {
            const QList<QToolButton *> buttons = scrollButtons();
            return index - tabs < buttons.size() ? QAccessible::queryAccessibleInterface(buttons.at(index - tabs))
                                                 : nullptr;
        }
        // Asking for place 4 first makes five entries; the 0 in the other four means that nothing
        // is registered there yet.
        if (size_t(index) >= m_tabs.size())
            m_tabs.resize(size_t(index) + 1, 0);
        QAccessible::Id &id = m_tabs[size_t(index)];
        if (QAccessibleInterface *tab = id ? QAccessible::accessibleInterface(id) : nullptr)
            return tab;
        auto *tab = new TTabAccess(bar(), index); // the cache owns it
        id = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because child() returns the registered interface again; as a
        // side effect the search registers the places it passes.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        // A bar without a name of its own is announced by the caption of its current tab.
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() && bar()->currentIndex() >= 0
                   ? bar()->tabText(bar()->currentIndex())
                   : own;
    }
    // The interfaces of places beyond the tabs go (between events: no caller holds one).
    void trim()
    {
        // With 5 entries and 3 tabs left, places 4 and 3 go. The interfaces kept now speak for
        // whichever tabs moved into their places.
        while (m_tabs.size() > size_t(bar()->count())) {
            if (m_tabs.back())
                QAccessible::deleteAccessibleInterface(m_tabs.back());
            m_tabs.pop_back();
        }
    }

private:
    // Cache ids by tab place, 0 for none; mutable because the const child() fills it.
    mutable std::vector<QAccessible::Id> m_tabs;
};

QAccessibleInterface *tabBarFactory(const QString &, QObject *object)
{
    // Null for other objects leaves them to the other factories and to Qt's own.
    if (auto *bar = qobject_cast<TFileTabBar *>(object))
        return new TTabBarAccess(bar);
    return nullptr;
}

} // namespace

TFileTabBar::TFileTabBar(QWidget *parent) : QTabBar(parent)
{
    // The factory serves the whole program, so the static lets only the first bar install it.
    static const bool accessible = [] {
        QAccessible::installFactory(tabBarFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setShape(QTabBar::RoundedSouth);
    // Without tracking, moves arrive only while a button is held, and hoverChanged would not
    // follow the bare pointer.
    setMouseTracking(true);
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    // Tab height 21 + 3, also while tabs are added to a hidden bar (it would keep height 0).
    setFixedHeight(24);
}

void TFileTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    // Put off until control is back in the event loop, as trim() deletes interfaces that a caller
    // may still be using now. With this as context the call lapses if the bar is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (QAccessible::isActive())
            if (auto *iface = dynamic_cast<TTabBarAccess *>(QAccessible::queryAccessibleInterface(this)))
                iface->trim();
    });
}

TTabInfo TFileTabBar::Info(int index) const
{
    // A tab without data gives a default TTabInfo; where the difference matters, callers test
    // tabData().isValid().
    return tabData(index).value<TTabInfo>();
}

void TFileTabBar::SetInfo(int index, const TTabInfo &info)
{
    setTabData(index, QVariant::fromValue(info));
    // The caption becomes the name without its folder, "pages/index.html" showing as "index.html";
    // InsertTab() keeps the caption it is given.
    setTabText(index, QFileInfo(info.Filename).fileName());
}

int TFileTabBar::InsertTab(int index, const QString &caption, const TTabInfo &info)
{
    // Inserting the first tab makes it current and emits currentChanged before its data are set;
    // AddTab() is quiet meanwhile, and SelectTabWindow() ignores a tab without data.
    const int i = insertTab(index, caption);
    setTabData(i, QVariant::fromValue(info));
    return i;
}

void TFileTabBar::ResetHover()
{
    // The next move over a tab then emits hoverChanged even if it is the same tab as before.
    m_hintIndex = -1;
}

QSize TFileTabBar::tabSizeHint(int index) const
{
    // The 36 pixels have to fit the offsets in paintEvent(). A caption of 80 gives a tab of 116:
    // when selected, its text runs from 28 to 108 and stays clear of the divider at 112.
    const int w = fontMetrics().horizontalAdvance(tabText(index)) + 36;
    return QSize(w, 21);
}

void TFileTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        QPoint origin;
        if (selected) {
            p.fillRect(r.adjusted(0, 0, -2, 0), QColor(166, 202, 240));
            p.setPen(Qt::blue);
            origin = QPoint(r.left() + 6, r.top() + 3);
        } else {
            p.fillRect(r.adjusted(0, 1, -2, 0), QColor(255, 251, 240));
            p.setPen(Qt::black);
            origin = QPoint(r.left() + 2, r.top() + 3);
        }
        // Kept because the divider is drawn in gray, while the caption needs the blue or black
        // chosen above.
        const QPen textPen = p.pen();
        p.setPen(Qt::gray);
        p.drawLine(r.right() - 3, r.top(), r.right() - 3, r.bottom());
        const TTabInfo info = Info(i);
        // The file-type glyph.
        const QRect icon(origin.x() + 4, origin.y() + 1, 12, 12);
        const QIcon typeIcon = MainToolBar::FileTypeIcon(tabData(i).isValid() ? int(info.FileType) : -1);
        if (typeIcon.isNull())
            p.fillRect(icon, fileTypeColor(tabData(i).isValid() ? info.FileType : ftNone));
        else
            typeIcon.paint(&p, QRect(icon.left() - 2, icon.top() - 2, 16, 16));
        // Asked anew at each painting, so a changed state shows after a plain update().
        if (IsModified && IsModified(i)) {
            QPainterPath tri;
            const int x = icon.left();
            const int y = icon.top() + 2;
            tri.moveTo(x - 5, y - 2);
            tri.lineTo(x, y - 2);
            tri.lineTo(x - 5, y + 3);
            tri.closeSubpath();
            p.fillPath(tri, Qt::red);
        }
        p.setPen(textPen);
        const QString caption = tabData(i).isValid() ? tabText(i) : _("<unknown>");
        p.drawText(QRect(origin.x() + 22, r.top(), r.width() - 24, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   caption);
        // The bar marks where the dragged tab will land. Dragged from 3 to 1 it takes the place
        // before the old tab 1, so the left edge is marked; from 1 to 3 it ends up behind the old
        // tab 3, so the right edge is.
        if (m_orgTabIndex >= 0 && i == m_lastTabIndex && i != m_orgTabIndex) {
            const int x = i < m_orgTabIndex ? r.left() : r.right() - 6;
            p.fillRect(QRect(x, r.top(), 3, r.height()), Qt::black);
        }
    }
}

void TFileTabBar::mousePressEvent(QMouseEvent *event)
{
    // Returns before the base class sees the press, so no tab is selected and no drag begins.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        emit closeRequested();
        return;
    }
    QTabBar::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Read after the base class has handled the press, when a style that selects on press has
        // already made the pressed tab current.
        m_orgTabIndex = currentIndex();
        m_lastTabIndex = -1;
        setCursor(Qt::DragMoveCursor);
    }
}

void TFileTabBar::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tabAt(event->position().toPoint());
    if (index != m_hintIndex && index >= 0) {
        m_hintIndex = index;
        emit hoverChanged(index);
    }
    // Repaints only when the pointer reaches another tab. Off the tabs the index is -1, which
    // removes the drop mark.
    if (m_orgTabIndex >= 0 && (event->buttons() & Qt::LeftButton) && index != m_lastTabIndex) {
        m_lastTabIndex = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TFileTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_orgTabIndex >= 0 && event->button() == Qt::LeftButton) {
        const int target = tabAt(event->position().toPoint());
        const int from = m_orgTabIndex;
        // The drag is ended before the signal goes out: its handler moves tabs, after which the
        // stored places would be wrong.
        m_orgTabIndex = -1;
        m_lastTabIndex = -1;
        unsetCursor();
        if (target >= 0 && target != from)
            emit tabDropped(from, target);
        update();
    }
    QTabBar::mouseReleaseEvent(event);
}

void TFileTabBar::leaveEvent(QEvent *event)
{
    m_hintIndex = -1;
    emit hoverChanged(-1);
    QTabBar::leaveEvent(event);
}

void TFileTabBar::wheelEvent(QWheelEvent *event)
{
    // One tab per wheel step: backwards for a negative delta.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // An event counts as one step whatever its size, so 240 moves as far as 120. The range is
    // clamped, not circular: a negative delta on tab 0 changes nothing.
    if (count() > 0 && delta != 0) {
        const int next = qBound(0, currentIndex() + (delta < 0 ? -1 : 1), count() - 1);
        setCurrentIndex(next);
    }
    event->accept();
}

void TFileTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    // Ends a drag under way, so that a release after the menu is not taken for a drop.
    m_orgTabIndex = -1;
    m_lastTabIndex = -1;
    unsetCursor();
    emit contextMenuAt(tabAt(event->pos()), event->globalPos());
}


// ---- the feature ------------------------------------------------------------------------

TFileTabs::TFileTabs(TMainWindowServices &services) : QObject(services.Window()), m_services(services)
{
    setObjectName(QStringLiteral("FileTabs"));
}

TFileTabs::~TFileTabs() = default;

void TFileTabs::Install()
{
    m_tabs = new TFileTabBar(m_services.Window());
    m_tabs->setObjectName(QStringLiteral("TCFiles"));
    m_tabs->IsModified = [this](int index) {
        const QString name = m_tabs->Info(index).Filename;
        for (const TMDIForm *doc : m_services.Documents())
            if (doc->TextName() == name)
                return doc->TextBuffer()->Modified();
        return false;
    };
    // Needed beside currentChanged, which stays silent when the tab clicked is already current. A
    // click that selects another tab may run SelectTabWindow() twice.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { SelectTabWindow(index); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_quiet)
            SelectTabWindow(index);
    });
    connect(m_tabs, &TFileTabBar::closeRequested, this, [this] { m_services.CloseActiveDocument(); });
    connect(m_tabs, &TFileTabBar::hoverChanged, this, &TFileTabs::TabHover);
    connect(m_tabs, &TFileTabBar::tabDropped, this, &TFileTabs::TabDropped);
    connect(m_tabs, &TFileTabBar::contextMenuAt, this, &TFileTabs::TabContextMenu);
    m_services.AddBelowDocuments(m_tabs);
    // Windows that open over the main window leave the tabs in sight.
    KeepInSight(m_tabs);
}

void TFileTabs::Detach()
{
    // Cuts the signals only, so later changes in the bar no longer reach the documents; IsModified
    // is a plain function and stays set.
    disconnect(m_tabs, nullptr, this, nullptr);
}

int TFileTabs::AddTab(int after, const QString &caption, const TTabInfo &info)
{
    // The new tab goes behind the given one: after 1 means place 2, after -1 the front. In an
    // empty bar the place is 0 whatever was passed.
    const int at = m_tabs->count() == 0 ? 0 : after + 1;
    m_quiet = true;
    const int tab = m_tabs->InsertTab(at, caption, info);
    m_tabs->setCurrentIndex(tab);
    m_quiet = false;
    return tab;
}

void TFileTabs::RemoveTab(int index)
{
    // Removing the current tab makes Qt choose another and emit currentChanged, which would bring
    // that document to the front.
    m_quiet = true;
    if (index < m_tabs->count())
        m_tabs->removeTab(index);
    m_quiet = false;
}

void TFileTabs::RemoveAll()
{
    m_tabs->ResetHover();
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
}

int TFileTabs::Count() const
{
    return m_tabs->count();
}

int TFileTabs::CurrentIndex() const
{
    return m_tabs->currentIndex();
}

void TFileTabs::SelectTab(int index)
{
    // Not quiet, unlike UpdateTabs(): a change of tab here also brings its document to the front.
    m_tabs->setCurrentIndex(index);
}

void TFileTabs::SetInfo(int index, const TTabInfo &info)
{
    // Lets -1 pass without effect, the index Renumber() gives a document that has no tab.
    if (index >= 0 && index < m_tabs->count())
        m_tabs->SetInfo(index, info);
}

void TFileTabs::Repaint()
{
    m_tabs->update();
}

int TFileTabs::HintIndex() const
{
    return m_tabs->HintIndex();
}

void TFileTabs::ResetHover()
{
    m_tabs->ResetHover();
}

// Gives each document the place of the first tab that bears its text name or caption, or -1 if
// none does. Needed whenever places shift, since UpdateTabs() picks the tab by this index.
void TFileTabs::Renumber(const QList<TMDIForm *> &docs) const
{
    for (TMDIForm *f : docs) {
        int index = -1;
        for (int t = 0; t < m_tabs->count(); ++t) {
            if (m_tabs->Info(t).Filename == f->TextName() || m_tabs->Info(t).Filename == f->Caption()) {
                index = t;
                break;
            }
        }
        f->SetWinIndex(index);
    }
}

void TFileTabs::UpdateTabs(const TMDIForm *active, bool select)
{
    if (select && active && active->WinIndex() >= 0 && active->WinIndex() < m_tabs->count()) {
        // Here the tab follows the document; without the flag, currentChanged would send the same
        // document to the front again.
        m_quiet = true;
        m_tabs->setCurrentIndex(active->WinIndex());
        m_quiet = false;
    }
    m_tabs->update();
}

QStringList TFileTabs::FileNames() const
{
    QStringList out;
    for (int t = 0; t < m_tabs->count(); ++t)
        out << m_tabs->Info(t).Filename;
    return out;
}

void TFileTabs::SelectTabWindow(int tabIndex)
{
    // Also catches the -1 that arrives when the bar has no current tab.
    if (tabIndex < 0 || tabIndex >= m_tabs->count() || !m_tabs->tabData(tabIndex).isValid())
        return;
    const QString name = m_tabs->Info(tabIndex).Filename;
    for (TMDIForm *f : m_services.Documents()) {
        if (f->TextName() == name || f->Caption() == name) {
            // The document comes to the front before the signal and the status update, so that
            // both find it active.
            m_services.BringToFront(f);
            if (m_services.ActiveProject())
                emit m_services.activeDocumentChanged();
            m_services.ShowFileInExplorer(f->TextName());
            m_services.ShowStatus(false);
            return;
        }
    }
}

void TFileTabs::TabHover(int index)
{
    if (index < 0) {
        m_services.ShowFileHint(QString());
        return;
    }
    // The hint joins the type's description and the path relative to HtmPath().
    const TTabInfo info = m_tabs->Info(index);
    m_services.ShowFileHint(FileTypeRow(info.FileType).Desc + QStringLiteral(": ")
                            + RelativePath(m_services.HtmPath(), info.Filename));
}

void TFileTabs::TabDropped(int from, int to)
{
    m_quiet = true;
    m_tabs->moveTab(from, to);
    m_tabs->setCurrentIndex(to);
    m_quiet = false;
    // Moving tab 0 to 2 shifts the old 1 and 2 to 0 and 1, so the documents need their new indices
    // before one of them is activated.
    Renumber(m_services.Documents());
    SelectTabWindow(to);
}

void TFileTabs::TabContextMenu(int index, const QPoint &globalPos)
{
    QMenu menu(m_services.Window());
    // A click beside the tabs comes with -1 and gets only the entry for closing all.
    if (index >= 0) {
        menu.addSection(m_tabs->tabText(index));
        QAction *close = menu.addAction(_("&Close page"));
        QAction *save = menu.addAction(_("&Save file"));
        QAction *path = menu.addAction(_("Select file &path"));
        // Copied into the handlers, which look the document up when they run instead of holding a
        // pointer to it.
        const QString name = m_tabs->Info(index).Filename;
        connect(close, &QAction::triggered, this, [this, index] {
            SelectTabWindow(index);
            m_services.CloseActiveDocument();
        });
        connect(save, &QAction::triggered, this, [this, name] {
            for (TMDIForm *doc : m_services.Documents()) {
                if (doc->TextName() == name) {
                    m_services.SaveDocument(doc);
                    return;
                }
            }
        });
        connect(path, &QAction::triggered, this, [this, name] { m_services.ShowFileInExplorer(name); });
    }
    // addAction() does not take ownership of an existing action, so the shared one survives this
    // local menu; the entries made above belong to the menu and go with it.
    menu.addAction(m_services.Action(QStringLiteral("ActionCloseall")));
    menu.exec(globalPos + QPoint(15, 0));
}
