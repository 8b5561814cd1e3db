/*
 * Turns the table of HTML commands into actions, menus, tool bars and keys for one document
 * window, and adds the find, bracket, bookmark, tag and decoding commands. Install does the wiring
 * once the form has its editor and menus; later code finds the actions again by object name, built
 * from the command's tag. A triggered command collects the document's remembered settings, runs
 * with the dialogs that Dialogs returns, and writes the settings back. The find dialog is shared
 * by all windows, so DocumentActivated must point it at the window in front. Tag commands depend
 * on the form's TagMark, which mouse clicks and the opening popup refresh.
 */
#include "editor/insert/HtmlActions.h"

#include "editor/FindReplDlg.h"
#include "editor/InsertUtils.h"
#include "editor/QueltoMDI.h"
#include "editor/insert/DateDlg.h"
#include "editor/insert/FileSizeDlg.h"
#include "editor/insert/HtmlNumDlg.h"
#include "editor/insert/ImageDlg.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/InsertDialogs.h"
#include "editor/insert/LinkDlg.h"
#include "editor/insert/MailDlg.h"
#include "editor/insert/NumDlg.h"
#include "editor/insert/StyleDlg.h"
#include "editor/insert/URLDialog.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/InpText.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectFromListDlg.h"
#include "foundation/dialogs/TextDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyle>
#include <QLayout>
#include <QEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace HtmlActions {
namespace {

// Install gives this command a second key, Ctrl with the minus key below.
constexpr int kSoftHyphenTag = 4953;
// Numbers of the find, bracket, bookmark and decoding commands in the key table.
constexpr int kTagFind = 2019, kTagReplace = 2022, kTagFindNext = 2032, kTagFindPrevious = 2037,
              kTagSearchBracket = 2038, kTagDecodeText = 2039, kTagSetBookmark = 4423, kTagDeleteBookmarks = 4424;
constexpr quint16 kVkMinus = 0xBD;

// The program's own dialogs: the shared insertion forms and the input dialogs.
class TWindowDialogs : public QObject, public THtmlCommandDialogs
{
public:
    // The form owns the object, and windowDialogs finds it again by the name set here.
    explicit TWindowDialogs(QWidget *parent) : QObject(parent), m_parent(parent)
    {
        setObjectName(QStringLiteral("HtmlCommandDialogs"));
    }

    // Replaces this object in Dialogs while it is set. It is not owned here, so it must outlive
    // its use or be reset to null.
    THtmlCommandDialogs *Override = nullptr;

    bool AskValue(const QString &caption, const QString &def, TAttrType type, bool mayBeNegative,
                  QString &value) override
    {
        THtmlNumDialog *num = InsertDialogs::HtmlNumDialog();
        // The default goes in first because Execute takes the value as its preset.
        value = def;
        num->move(MouseCursorPos(QPoint(0, 20)));
        return num->Execute(caption, type, value, mayBeNegative);
    }
    bool PickColor(const QString &title, quint32 &color) override
    {
        QString t = title;
        // Captions carry "&" as a key marker, which would show up in a window title.
        t.remove(QLatin1Char('&'));
        TColor c = color;
        // "no color" has no text form: it inserts nothing, like Cancel.
        if (!ExecuteSelectColorDialog(MouseCursorPos(), t, CustomColorList(), c) || c == clNone)
            return false;
        // Keeps the low 24 bits, so 0x01FF8040 becomes 0xFF8040. When the choice is refused above,
        // the caller's color stays unchanged.
        color = c & 0xFFFFFF;
        return true;
    }
    bool InputText(const QString &title, const QString &label, bool withHistory, QString &text) override
    {
        const QPoint pos = MouseCursorPos(QPoint(0, 20));
        // Only this branch hands over the shared list of anchor names; the plain input dialog
        // below knows nothing of it.
        if (withHistory)
            return ExecuteInputTextDialog(pos, title, label, false, QString(), &InsertDialogs::AnchorNames(), false,
                                          text);
        return ExecuteInputStringDialog(pos, title, label, text);
    }
    bool TwoNumbers(const QString &title, const QString &label1, const QString &label2, int min, int max, int &v1,
                    int &v2) override
    {
        // Both numbers get the same limits, min to max.
        return ExecuteInputNumber(MouseCursorPos(QPoint(0, 20)), title, label1, label2, min, max, 1, imDecAuto, min,
                                  max, 1, imDecAuto, v1, v2);
    }
    bool HtmlRef(const QString &caption, const QString &path, QString &url, QString &text, QString &attr) override
    {
        // The shared URL dialog has to be prepared before each use; ImageDialog does the same
        // before it reads a setting from it.
        InsertDialogs::PrepareUrlDialog();
        return InsertDialogs::UrlDialog()->HtmlRef(caption, path, url, text, attr);
    }
    bool LinkDialog(const QString &title, const QString &hint, const QString &filter, const QString &path,
                    QString &link, QString &text) override
    {
        return InsertDialogs::LinkDialog()->Execute(title, hint, filter, path, link, text);
    }
    // Returns 1 for OK, 6 for the Yes button and 0 for anything else, so the caller can tell the
    // two ways of confirming apart.
    int SelectAnchor(const QStringList &entries, const QString &fileName, QString &entry) override
    {
        TSelectFromListDialog dlg(m_parent);
        // Works on a copy since the entries are const. With no entries, value(0) below gives an
        // empty string and nothing is preselected.
        QStringList list = entries;
        // The first anchor comes selected, so that OK alone links to it.
        if (entry.isEmpty())
            entry = list.value(0);
        const TModalResult r =
            dlg.Select(MouseCursorPos(), _("Select local anchor"), fileName, QString(), true, list, entry);
        return r == mrOk ? 1 : r == mrYes ? 6 : 0;
    }
    bool MailAddress(QString &address) override
    {
        return InsertDialogs::MailDialog()->Execute(MouseCursorPos(), InsertDialogs::MailNames(),
                                                    InsertDialogs::MailAddresses(), address);
    }
    bool SelectStyle(const QString &caption, const QString &items, QString &style) override
    {
        return InsertDialogs::StyleDialog()->Execute(MouseCursorPos(QPoint(0, 20)), caption, items, style);
    }
    bool TextFields(const QString &title, const QString &label1, const QString &label2, QString &text1,
                    QString &text2) override
    {
        const QPoint pos = MouseCursorPos(QPoint(0, 20));
        // An empty second label asks for one text only and leaves text2 alone.
        if (label2.isEmpty())
            return ExecuteTextEingabe(pos, title, label1, text1);
        return ExecuteTextEingabe(pos, title, label1, label2, text1, text2);
    }
    bool InputLine(const QString &title, const QString &label, QString &text) override
    {
        return ExecuteInputTextDialog(MouseCursorPos(QPoint(0, 20)), title, label, false, QString(), nullptr, false,
                                      text);
    }
    bool DateText(int &format, QString &date) override
    {
        TDateDialog *dlg = InsertDialogs::DateDialog();
        dlg->move(MouseCursorPos(QPoint(0, 20)));
        return dlg->Execute(format, date);
    }
    bool FileSize(const QString &fileName, bool &fileSzDec, bool &decComma, QString &size) override
    {
        TFileSizeDialog *dlg = InsertDialogs::FileSizeDialog();
        dlg->move(MouseCursorPos(QPoint(0, 20)));
        return dlg->Execute(fileName, fileSzDec, decComma, size);
    }
    QString OpenFile(const QString &title, const QString &start, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(m_parent, title, start, LinkTargets::QtFilter(filter), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    }
    void ShowError(const QString &text) override { ErrorDialog(TMsgText::Plain(text)); }
    bool ImageDialog(const QString &path, QString &img, QString &attr) override
    {
        InsertDialogs::PrepareUrlDialog();
        TImageDialog *dlg = InsertDialogs::ImageDialog();
        // Copied on each call, so a change made in the URL dialog also holds for the next image.
        dlg->LinkCase = InsertDialogs::UrlDialog()->LinkCase;
        return dlg->Execute(path, img, attr);
    }
    bool ImageMap(const QString &path, const QString &img, const QString &map, const QStringList &anchors,
                  TAreaList &areas) override
    {
        return InsertDialogs::ImageMapEditor()->Execute(path, img, map, anchors, areas);
    }

private:
    QWidget *m_parent;
};

// Creates the form's dialogs on first use. The lookup relies on the object name, which must match
// the constructor's and be unique among the form's direct children.
TWindowDialogs *windowDialogs(TMDIForm &form)
{
    auto *d = form.findChild<TWindowDialogs *>(QStringLiteral("HtmlCommandDialogs"), Qt::FindDirectChildrenOnly);
    return d ? d : new TWindowDialogs(&form);
}

constexpr int kTagEditTag = 4413;
// Must be the tag of an entry in HtmlCommands(): Install looks the action up by it and uses the
// result at once.
constexpr int kImageMapTag = 4415;

// skDialog takes the direction from the find dialog's options, the other two force one.
enum TSearchKind : int { skDialog, skNext, skPrevious };

// Below the match, kept 20 pixels inside the screen's right and bottom edges.
QPoint confirmPos(TSynEdit *ed, int line, int column, QSize dlgSize)
{
    QWidget *w = ed->EditorWidget();
    const int lineHeight = ed->LineHeight();
    // One line height is added so that the point lies under the matched line and leaves it
    // readable.
    QPoint p = w->mapToGlobal(ed->RowColumnToPixels({column, line}) + QPoint(0, lineHeight));
    const QScreen *screen = w->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // With a right edge of 1023, x = 900 and a width of 300, the dialog would end at 1200, past
    // 1003, so x becomes 703.
    if (p.x() + dlgSize.width() > avail.right() - 20)
        p.setX(avail.right() - 20 - dlgSize.width());
    // Moving up just to the edge could cover the match, so the dialog jumps above it. With bottom
    // 767, y = 700, height 200 and line height 20, y becomes 460: the dialog ends at 660, 20
    // pixels above the line that starts at 680.
    if (p.y() + dlgSize.height() > avail.bottom() - 20)
        p.setY(p.y() - dlgSize.height() - 20 - lineHeight);
    return p;
}

// Runs one search in this form with the shared dialog's text and options. The options are a local
// copy, so forcing a direction for next or previous does not alter what the dialog shows.
void searchStep(TMDIForm &form, TSearchKind kind)
{
    TFindReplDialog *dlg = FindReplDialog();
    const QString text = dlg->FindText();
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    TSynEdit *ed = form.TextBuffer();
    int options = dlg->Options();
    if (kind == skNext) {
        // Starts behind the selected match, otherwise the same match would be found again.
        // Searching backwards starts before it for the same reason.
        ed->SetCaretXY(ed->BlockEnd());
        options &= ~ssoBackwards;
    } else if (kind == skPrevious) {
        ed->SetCaretXY(ed->BlockBegin());
        options |= ssoBackwards;
    } else if ((options & ssoBackwards) && !(options & (ssoEntireScope | ssoSelectedOnly))) {
        // Backwards from the caret, so that a match just found (caret at its end) is found again.
        ed->SetCaretXY(ed->CaretXY());
    }
    const bool replacing = options & (ssoReplace | ssoReplaceAll);
    // The handler stays set on the editor after this function returns, so it may capture only what
    // lives as long as the form; the local options and texts must not be captured by reference.
    ed->OnReplaceText = [ed, &form](const QString &search, const QString &replace, int line, int column) {
        // The confirmation dialog is made at the first question and then reused as a child of the
        // form.
        auto *confirm = form.findChild<TConfirmReplDialog *>();
        if (!confirm)
            confirm = new TConfirmReplDialog(&form);
        // confirmPos needs the real size, which a dialog not yet shown gets only through this
        // call.
        confirm->adjustSize();
        // The result is cast directly, so the dialog's return values must agree with
        // TSynReplaceAction.
        return TSynReplaceAction(confirm->Execute(
            confirmPos(ed, line, column, confirm->size()),
            TryFormat(GnuGetText::dgettext(QStringLiteral("dialogs"), "Replace this match of \"%s\"\r\nby \"%s\"?"),
                      search, replace)));
    };
    // a match the user skipped or cancelled at was found all the same
    int found = 0;
    // The count comes back through the last argument; the message below depends on it and not on
    // the number of replacements.
    ed->SearchReplace(text, replacing ? dlg->ReplaceText() : QString(), options, &found);
    if (found == 0) {
        QApplication::beep();
        ErrorDialog(MsgFormat(_("\"%s\" not found!"), text));
    }
}

void bindFindDialog(TMDIForm &form, bool replace)
{
    TFindReplDialog *dlg = FindReplDialog();
    // The shared dialog can outlive the window, and the guarded pointer turns its callbacks into
    // no-ops once the form is gone.
    QPointer<TMDIForm> f(&form);
    dlg->OnFind = [f] { if (f) searchStep(*f, skDialog); };
    // Without replacing, an earlier form's callback must not stay behind, hence the explicit null.
    dlg->OnReplace = replace ? std::function<void()>([f] { if (f) searchStep(*f, skDialog); }) : nullptr;
}

void enableFindSteps(TMDIForm &form, bool on)
{
    // The names are those Install gives the two actions; a form without them is skipped.
    for (const char *name : {"actFindNext", "actFindPrevious"})
        if (QAction *a = form.findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(on);
}

// Install also puts these two commands into the editor's popup menu, so both tags must exist in
// the command table.
constexpr int kFileSizeTag = 4801, kColorValueTag = 4206;

// Gathers what a command may need to know about earlier choices. The URL dialog is asked for its
// last file only when withLinkFile is set, which is the case for the file size command.
THtmlDocState docState(const TMDIForm &form, bool withLinkFile)
{
    THtmlDocState state;
    state.DateFormat = form.TextDateFormat();
    state.Locale = form.FormSet();
    state.DecComma = form.DecComma();
    state.FileSzDec = InsertDialogs::FileSzDec();
    state.LastSizeFile = form.LastSizeFile();
    if (withLinkFile)
        state.LastLocalFile = InsertDialogs::UrlDialog()->LastLocalFile;
    return state;
}

// The counterpart of docState. The locale and the last linked file are input only and are not
// written back.
void keepDocState(TMDIForm &form, const THtmlDocState &state)
{
    form.SetTextDateFormat(state.DateFormat);
    form.SetDecComma(state.DecComma);
    // This choice is shared by all documents, while the other three belong to the form.
    InsertDialogs::FileSzDec() = state.FileSzDec;
    form.SetLastSizeFile(state.LastSizeFile);
}

// A button's tool tip is its action's caption and key, also after the key layout changes.
void followToolTip(QAction *a)
{
    auto update = [a] {
        const QString tip = ToolTipOfCaption(a->text());
        // Setting the tip emits changed again, which calls this lambda once more. The comparison
        // ends that loop.
        if (a->toolTip() != tip)
            a->setToolTip(tip);
    };
    QObject::connect(a, &QAction::changed, a, update);
    update();
}

// Makes a caption usable in an object name: "&My list" becomes "Mylist".
QString plainName(const QString &name)
{
    QString s = name;
    return s.remove(QLatin1Char('&')).remove(QLatin1Char(' '));
}

QToolButton *newToolButton(QToolBar *bar, QAction *before)
{
    auto *b = new QToolButton(bar);
    b->setAutoRaise(true);
    b->setIconSize(bar->iconSize());
    // A null "before" appends the button at the end of the bar.
    bar->insertWidget(before, b);
    return b;
}

// A page too narrow for its drop-downs' captions shows the last ones with their icon alone
// (their tip names them), so that no command is pushed into the bar's overflow menu.
class TCaptionFit : public QObject
{
public:
    explicit TCaptionFit(QToolBar *bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Layout requests count too, since a caption can change without the bar being resized. The
        // event is only observed, and false lets the bar handle it as usual.
        if (watched == m_bar
            && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                || event->type() == QEvent::LayoutRequest))
            fit();
        return false;
    }

private:
    // The two widths of a button, valid for the caption in text.
    struct TWidths {
        QString text;
        int withText = 0;
        int iconOnly = 0;
    };

    const TWidths &measure(QToolButton *b)
    {
        // The entry is filled once and again after the caption changes, for instance by a
        // translation. Use the reference at once, because a later insertion into the hash may move
        // it.
        TWidths &m = m_widths[b];
        if (m.text != b->text()) {
            // A size hint depends on the style in force, so the button is switched to both styles
            // for measuring and then put back.
            const Qt::ToolButtonStyle shown = b->toolButtonStyle();
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            m.withText = b->sizeHint().width();
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            m.iconOnly = b->sizeHint().width();
            b->setToolButtonStyle(shown);
            m.text = b->text();
        }
        return m;
    }

    // Adds up the bar as if every drop-down showed its caption, then takes captions away from the
    // right until the sum fits. Starting from full captions each time lets them return when the
    // bar gets wider.
    void fit()
    {
        // Changing styles can lead back here, which the flag stops. A bar without a width has not
        // been laid out yet.
        if (m_fitting || m_bar->width() <= 0)
            return;
        QScopedValueRollback<bool> guard(m_fitting, true);
        const int spacing = m_bar->layout() ? m_bar->layout()->spacing() : 0;
        QList<QToolButton *> dropDowns;
        int total = 0;
        for (QAction *a : m_bar->actions()) {
            QWidget *w = m_bar->widgetForAction(a);
            if (!w || !a->isVisible())
                continue;
            auto *b = qobject_cast<QToolButton *>(w);
            // The "dd" prefix is given in installToolBars. A drop-down without an icon would be
            // left blank without its caption, so it counts as fixed width.
            if (b && b->objectName().startsWith(QLatin1String("dd")) && !b->icon().isNull()) {
                dropDowns << b;
                total += measure(b).withText + spacing;
            } else {
                total += w->sizeHint().width() + spacing;
            }
        }
        const QMargins margins = m_bar->layout() ? m_bar->layout()->contentsMargins() : QMargins();
        const int handle = m_bar->isMovable() ? m_bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_bar) : 0;
        // What is left for the buttons after margins, the drag handle of a movable bar and the
        // frame on both sides.
        const int room = m_bar->width() - margins.left() - margins.right() - handle
                         - 2 * m_bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, m_bar);
        QSet<QToolButton *> iconOnly;
        // Three drop-downs of 100 pixels, 30 as icons, need 300 without spacing. With room for
        // 200, the last one brings the sum to 230 and the middle one to 160, so the first keeps
        // its caption.
        for (qsizetype i = dropDowns.size() - 1; i >= 0 && total > room; --i) {
            iconOnly.insert(dropDowns[i]);
            total -= measure(dropDowns[i]).withText - measure(dropDowns[i]).iconOnly;
        }
        for (QToolButton *b : std::as_const(dropDowns)) {
            const Qt::ToolButtonStyle style = iconOnly.contains(b) ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
            // Setting a style causes a new layout request. Touching only buttons that differ lets
            // the process come to rest.
            if (b->toolButtonStyle() != style)
                b->setToolButtonStyle(style);
        }
    }

    QToolBar *m_bar;
    QHash<QToolButton *, TWidths> m_widths;
    bool m_fitting = false;
};

// The buttons and drop-downs of the pages, from the places of the commands. What a page
// already holds (the "dynamic Toolbars" box) stays at its end.
void installToolBars(TMDIForm &form)
{
    QTabWidget *pages = form.ToolPages();
    if (!pages)
        return;
    // Holds a pointer into the command table, so HtmlCommands() must return a list that stays in
    // place. A command appears once for each of its places.
    struct TItem { int order; const THtmlCommand *cmd; THtmlToolPlace place; };
    QList<TItem> items;
    for (const THtmlCommand &c : HtmlCommands())
        for (const THtmlToolPlace &p : c.Places)
            items.append({p.Order, &c, p});
    // The sort is not stable: places with equal numbers come in no fixed order, so numbers must
    // differ where the order matters.
    std::sort(items.begin(), items.end(), [](const TItem &a, const TItem &b) { return a.order < b.order; });
    auto actionOf = [&form](const THtmlCommand *c) {
        // Finds the actions Install has created before, which is why the tool bars are built after
        // its command loop.
        return form.findChild<QAction *>(QStringLiteral("actHtml%1").arg(c->Tag), Qt::FindDirectChildrenOnly);
    };

    for (int i = 0; i < pages->count(); ++i) {
        auto *bar = qobject_cast<QToolBar *>(pages->widget(i));
        if (!bar)
            continue;
        // A bar is named with two leading characters and then the page name, so "xxFont" serves
        // the page "Font".
        const QString page = bar->objectName().mid(2);
        // New buttons go in front of the first existing entry. An empty bar gives null here, and
        // they are appended.
        QAction *before = bar->actions().value(0);
        for (const TItem &it : std::as_const(items)) {
            // An empty drop-down name marks a button placed directly on the page; the others are
            // handled in the next loop.
            if (QString::fromLatin1(it.place.Page) != page || *it.place.DropDown)
                continue;
            QAction *a = actionOf(it.cmd);
            followToolTip(a);
            QToolButton *b = newToolButton(bar, before);
            b->setObjectName(QStringLiteral("btn%1").arg(it.cmd->Tag));
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        for (const THtmlDropDown &dd : HtmlDropDowns()) {
            if (QString::fromLatin1(dd.Page) != page)
                continue;
            const QString name = QString::fromUtf8(dd.Name);
            QToolButton *b = newToolButton(bar, before);
            b->setObjectName(QStringLiteral("dd") + plainName(name));
            b->setText(name);
            b->setIcon(QIcon::fromTheme(QString::fromLatin1(dd.Icon)));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            auto *menu = new QMenu(name, b);
            menu->setObjectName(QStringLiteral("mnu") + plainName(name));
            b->setMenu(menu);
            QHash<QString, QMenu *> subMenus;
            for (const TItem &it : std::as_const(items)) {
                if (QString::fromLatin1(it.place.Page) != page || QString::fromUtf8(it.place.DropDown) != name)
                    continue;
                QMenu *target = menu;
                // A submenu is created by the first command that names it, so its position follows
                // that command's order number.
                if (*it.place.SubMenu) {
                    const QString sub = QString::fromUtf8(it.place.SubMenu);
                    target = subMenus.value(sub);
                    if (!target) {
                        target = menu->addMenu(sub);
                        subMenus.insert(sub, target);
                    }
                }
                QAction *command = actionOf(it.cmd);
                if (*it.place.Item) {
                    // the same command under the drop-down's own name for it
                    QAction *item = target->addAction(QString::fromUtf8(it.place.Item));
                    item->setObjectName(QStringLiteral("itm%1").arg(it.cmd->Tag));
                    QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
                    // The item is an action of its own, so its enabled state has to be passed on.
                    // The signal reports later changes only, hence the direct copy of the current
                    // state below.
                    QObject::connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
                    item->setEnabled(command->isEnabled());
                } else {
                    target->addAction(command);
                }
            }
            // A default tag of 0 means the drop-down has no command of its own.
            const THtmlCommand *def = dd.DefaultTag ? FindHtmlCommand(dd.DefaultTag) : nullptr;
            if (QAction *a = def ? actionOf(def) : nullptr) {
                // With a default command, the button runs it and only the arrow opens the menu.
                // Without one, a click anywhere opens the menu.
                b->setPopupMode(QToolButton::MenuButtonPopup);
                followToolTip(a);
                // The action is not made the button's default action, which would replace the
                // drop-down's caption and icon, so the tip is copied by hand.
                auto tip = [a, b] { b->setToolTip(a->toolTip()); };
                QObject::connect(a, &QAction::changed, b, tip);
                tip();
                QObject::connect(b, &QToolButton::clicked, a, &QAction::trigger);
            } else {
                b->setPopupMode(QToolButton::InstantPopup);
                b->setToolTip(QString(name).remove(QLatin1Char('&')));
            }
        }
        new TCaptionFit(bar);
    }
}

void openFindDialog(TMDIForm &form, bool replace)
{
    TFindReplDialog *dlg = FindReplDialog();
    dlg->SetFindText(InsertUtils::SelectionOrWord(*form.TextBuffer()));
    bindFindDialog(form, replace);
    // Enabled even if no text is known yet, since searchStep answers an empty text with a beep.
    enableFindSteps(form, true);
    dlg->Execute(replace);
}

} // namespace

// To be called when a window comes to the front. An open find dialog would otherwise go on
// searching in the former window. The step actions follow the text of the shared dialog, which may
// have been entered from another document.
void DocumentActivated(TMDIForm &form)
{
    TFindReplDialog *dlg = FindReplDialog();
    if (dlg->isVisible())
        bindFindDialog(form, true);
    enableFindSteps(form, !dlg->FindText().isEmpty());
}

// Passing null brings back the program's own dialogs.
void SetDialogs(TMDIForm &form, THtmlCommandDialogs *dialogs) { windowDialogs(form)->Override = dialogs; }

// Fetch this at each use and do not keep the reference, since the override can change at any time.
THtmlCommandDialogs &Dialogs(TMDIForm &form)
{
    TWindowDialogs *d = windowDialogs(form);
    return d->Override ? *d->Override : *d;
}

// Adds every action it creates to the list given. The order of the parts matters: command actions
// come before the tool bars and the popup entries that look them up, and the key clean-up follows
// the actions that bring keys.
void Install(TMDIForm &form, TActionList &actions, QMenu *insertMenu, QMenu *popup)
{
    TMDIForm *f = &form;
    QMenu *codes = insertMenu->addMenu(QStringLiteral("&Codes"));
    codes->setObjectName(QStringLiteral("mnuCodes"));
    QMenu *popupCodes = popup->addMenu(QStringLiteral("Insert &code"));
    popupCodes->setObjectName(QStringLiteral("mnuInsertCode"));
    // Keyed by the menu text including "&", exactly as the command table spells it. A command
    // whose menu is not found here gets no entry in these menus but still has its action and key.
    QHash<QString, QMenu *> subMenus, popupSubMenus;
    for (const char *m : {"&Global", "&Font", "&Lists", "&Tables", "&Frames", "Ali&gnment"}) {
        subMenus.insert(QString::fromUtf8(m), codes->addMenu(QString::fromUtf8(m)));
        popupSubMenus.insert(QString::fromUtf8(m), popupCodes->addMenu(QString::fromUtf8(m)));
    }
    QMenu *dateMenu = insertMenu->addMenu(QStringLiteral("&Date"));
    dateMenu->setObjectName(QStringLiteral("mnuDate"));
    // The date menu stands beside the codes menu and has no counterpart in the popup.
    subMenus.insert(QStringLiteral("&Date"), dateMenu);

    for (const THtmlCommand &cmd : HtmlCommands()) {
        auto *a = new QAction(QString::fromUtf8(cmd.Caption), f);
        // The later lookups, here and in installToolBars, rebuild this name from the tag.
        a->setObjectName(QStringLiteral("actHtml%1").arg(cmd.Tag));
        // Without a hint of its own the status bar shows the caption, looked up with its "&".
        QueltoAction::Setup(a, cmd.Tag, cmd.ShortCut, QString::fromUtf8(cmd.Category),
                            *cmd.Hint ? QString::fromUtf8(cmd.Hint)
                                      : GnuGetText::gettext(cmd.Caption).remove(QLatin1Char('&')));
        if (cmd.Tag == kSoftHyphenTag)
            QueltoAction::SetSecondShortCut(a, quint16(scCtrl | kVkMinus));
        // The lambda keeps this pointer for the life of the form, so the table entry must not
        // move.
        const THtmlCommand *c = &cmd;
        QObject::connect(a, &QAction::triggered, f, [f, c] {
            // The image map works on the marked tag and not through ExecuteHtmlCommand, so it
            // leaves the remembered settings out.
            if (c->Kind == hkImageMap) {
                EditImageMap(*f->TextBuffer(), f->TagMark(), f->TextPath(), Dialogs(*f));
                return;
            }
            // A local copy is passed and then stored back whatever the outcome, so a command must
            // leave fields alone that it does not mean to change.
            THtmlDocState state = docState(*f, c->Kind == hkFileSize);
            ExecuteHtmlCommand(*c, *f->TextBuffer(), f->FileType(), f->TextPath(), Dialogs(*f), f->GetTextName(),
                               &state);
            keepDocState(*f, state);
        });
        if (*cmd.Icon)
            a->setIcon(QIcon::fromTheme(QString::fromLatin1(cmd.Icon)));
        actions.append(a);
        if (QMenu *m = subMenus.value(QString::fromUtf8(cmd.Menu)))
            m->addAction(a);
        if (QMenu *m = popupSubMenus.value(QString::fromUtf8(cmd.Menu)))
            m->addAction(a);
    }
    installToolBars(form);

    // Without an edit menu the commands below still exist and keep their keys; they only have no
    // menu entry.
    QMenu *edit = nullptr;
    for (const auto &m : form.Menus())
        if (m.first == 3)
            edit = m.second;
    // The function key codes are consecutive, so F1 + 2 is F3: alone for next, with Shift for
    // previous. Entries marked as step need a known search text.
    const struct { const char *text; const char *name; int tag; quint16 key; bool step; std::function<void()> run; } finders[] = {
        {"&Find ..", "actFind", kTagFind, quint16(scCtrl | 'F'), false, [f] { openFindDialog(*f, false); }},
        {"Re&place ..", "actReplace", kTagReplace, quint16(scCtrl | 'R'), false, [f] { openFindDialog(*f, true); }},
        {"Find &next", "actFindNext", kTagFindNext, quint16(VK::F1 + 2), true, [f] { searchStep(*f, skNext); }},
        {"Find &previous", "actFindPrevious", kTagFindPrevious, quint16(scShift | (VK::F1 + 2)), true,
         [f] { searchStep(*f, skPrevious); }},
    };
    if (edit)
        edit->addSeparator();
    for (const auto &fd : finders) {
        auto *a = new QAction(QString::fromUtf8(fd.text), f);
        a->setObjectName(QString::fromLatin1(fd.name));
        QueltoAction::Setup(a, fd.tag, fd.key, QStringLiteral("Edit"), QString::fromUtf8(fd.text).remove(QLatin1Char('&')));
        QObject::connect(a, &QAction::triggered, f, fd.run);
        actions.append(a);
        if (fd.step)
            a->setEnabled(false); // until a search text is known
        if (edit)
            edit->addAction(a);
    }

    auto *bracket = new QAction(QStringLiteral("&Search bracket"), f);
    bracket->setObjectName(QStringLiteral("actSearchBracket"));
    QueltoAction::Setup(bracket, kTagSearchBracket, quint16(scCtrl | 'M'), QStringLiteral("Edit"),
                        QStringLiteral("Jump to the matching bracket"));
    QObject::connect(bracket, &QAction::triggered, f, [f] {
        TBufferCoord pos;
        // Without a matching bracket the caret stays where it is.
        if (InsertUtils::MatchingBracket(*f->TextBuffer(), pos))
            f->TextBuffer()->SetCaretXY(pos);
    });
    actions.append(bracket);
    if (edit)
        edit->addAction(bracket);

    // Bookmarks: a free number, else the next one in turn.
    QMenu *bookmarks = nullptr;
    for (const auto &m : form.Menus())
        if (m.first == 5)
            bookmarks = m.second;
    TSynEdit *bed = form.TextBuffer();
    // Takes line, then column, while SetBookMark wants the column first. The form keeps the
    // running count that decides the turn once all numbers are taken.
    auto setBookmark = [f, bed](int line, int chr) {
        int markCount = f->MarkCount();
        const int n = InsertUtils::NextBookmark(*bed, markCount);
        f->SetMarkCount(markCount);
        // The number can still be set on another line when it is reused, so it is cleared there
        // first.
        bed->ClearBookMark(n);
        bed->SetBookMark(n, chr, line);
    };
    auto *setMark = new QAction(QStringLiteral("Set &bookmark"), f);
    setMark->setObjectName(QStringLiteral("actSetBookmark"));
    QueltoAction::Setup(setMark, kTagSetBookmark, quint16(scCtrl | 'D'), QStringLiteral("Bookmarks"), QStringLiteral("Set bookmark"));
    QObject::connect(setMark, &QAction::triggered, f, [bed, setBookmark] {
        setBookmark(bed->CaretY(), bed->CaretX());
    });
    auto *deleteMarks = new QAction(QStringLiteral("&Delete all"), f);
    deleteMarks->setObjectName(QStringLiteral("actDeleteBookmarks"));
    QueltoAction::Setup(deleteMarks, kTagDeleteBookmarks, quint16(scShift | scCtrl | 'D'), QStringLiteral("Bookmarks"),
                        QStringLiteral("Delete all bookmarks"));
    QObject::connect(deleteMarks, &QAction::triggered, f, [bed] {
        // The bookmark numbers run from 0 to 9 here, in the gutter handler and in the submenu.
        for (int i = 0; i < 10; ++i)
            bed->ClearBookMark(i);
    });
    actions << setMark << deleteMarks;
    // Works as a switch: a line that has a bookmark loses the first one found, any other line gets
    // a new one at column 1.
    QObject::connect(bed, &TSynEdit::GutterClicked, f, [bed, setBookmark](int line) {
        for (int i = 0; i < 10; ++i) {
            int x = 0, y = 0;
            if (bed->GetBookMark(i, x, y) && y == line) {
                bed->ClearBookMark(i);
                return;
            }
        }
        setBookmark(line, 1);
    });
    if (bookmarks) {
        // Both insertions use the same entry as their target, so the single command comes first
        // and the submenu after it. In an empty menu the target is null and they are appended.
        QAction *first = bookmarks->actions().value(0);
        bookmarks->insertAction(first, setMark);
        QMenu *setMenu = new QMenu(QStringLiteral("&Set"), bookmarks);
        setMenu->setObjectName(QStringLiteral("mnuSetBookmark"));
        for (int i = 0; i < 10; ++i) {
            QAction *a = setMenu->addAction(QStringLiteral("Bookmark &%1").arg(i));
            QObject::connect(a, &QAction::triggered, f, [bed, a] {
                bool ok = false;
                // The number is the last character of the caption, so "Bookmark &7" gives 7. A
                // translated caption must keep the digit at its end; any other ending gives 0.
                int n = a->text().right(1).toInt(&ok);
                if (!ok)
                    n = 0;
                // A chosen number moves to the caret's line and leaves the form's running count
                // alone.
                bed->ClearBookMark(n);
                bed->SetBookMark(n, 1, bed->CaretY());
            });
        }
        bookmarks->insertMenu(first, setMenu);
        bookmarks->addAction(deleteMarks);
    }

    // One key, one command: an earlier action gives up a key that a later one names.
    for (int i = 0; i < actions.size(); ++i) {
        const quint16 sc = QueltoAction::ShortCut(actions[i]);
        if (sc == 0 || QueltoAction::Tag(actions[i]) < QueltoAction::FirstCommandTag)
            continue;
        for (int j = i + 1; j < actions.size(); ++j)
            if (QueltoAction::ShortCut(actions[j]) == sc && QueltoAction::Tag(actions[j]) >= QueltoAction::FirstCommandTag) {
                QueltoAction::SetShortCut(actions[i], 0);
                break;
            }
    }

    // This action and the decoding one come after the key clean-up, which they do not need as they
    // have no key.
    auto *editTag = new QAction(QStringLiteral("Edit &tag"), f);
    editTag->setObjectName(QStringLiteral("actEditTag"));
    QueltoAction::Setup(editTag, kTagEditTag, 0, QStringLiteral("Global"), QStringLiteral("Edit tag"));
    editTag->setEnabled(false);
    QObject::connect(editTag, &QAction::triggered, f, [f] {
        // Image tags have their own dialog; any other marked tag goes to the link dialog. TagMark
        // is read when the action runs, not when it is set up.
        if (f->TagMark().TagType == ttImg)
            EditImageTag(*f->TextBuffer(), f->TagMark(), f->TextPath(), Dialogs(*f));
        else
            EditLinkTag(*f->TextBuffer(), f->TagMark(), f->TextPath(), Dialogs(*f));
    });
    actions.append(editTag);
    subMenus.value(QStringLiteral("&Global"))->addAction(editTag);
    // Everything inserted before the code submenu lines up in call order: edit tag, image map,
    // file size, color value, decode text.
    popup->insertAction(popupCodes->menuAction(), editTag);
    QAction *imageMap = form.findChild<QAction *>(QStringLiteral("actHtml%1").arg(kImageMapTag));
    imageMap->setEnabled(false);
    popup->insertAction(popupCodes->menuAction(), imageMap);
    for (const int tag : {kFileSizeTag, kColorValueTag})
        popup->insertAction(popupCodes->menuAction(), form.findChild<QAction *>(QStringLiteral("actHtml%1").arg(tag)));

    auto *decode = new QAction(QStringLiteral("&Decode text"), f);
    decode->setObjectName(QStringLiteral("actDecodeText"));
    QueltoAction::Setup(decode, kTagDecodeText, 0, QStringLiteral("Other"), QStringLiteral("Decode an encoded mail address"));
    QObject::connect(decode, &QAction::triggered, f, [f] {
        const QString text = InsertUtils::DecodeText(InsertUtils::DecodeSource(*f->TextBuffer(), f->FileType()));
        // An empty result means there is nothing to show, and no message appears.
        if (!text.isEmpty())
            InfoDialog(TMsgText::Plain(_("Decoded text:") + QLatin1String("\r\n") + text));
    });
    actions.append(decode);
    popup->insertAction(popupCodes->menuAction(), decode);

    // A right click moves the caret to the click and keeps the selection; every click marks the
    // tag it hits.
    TSynEdit *ed = form.TextBuffer();
    QObject::connect(ed, &TSynEdit::MouseDown, f, [f, ed](Qt::MouseButton button, const TBufferCoord &pos) {
        if (button == Qt::RightButton) {
            // Setting the caret alone would drop the selection, so an existing one is passed along
            // with the new caret position.
            if (ed->SelAvail())
                ed->SetCaretAndSelection(pos, ed->BlockBegin(), ed->BlockEnd());
            else
                ed->SetCaretXY(pos);
        }
        // Has to come after the caret has moved, because the search looks at the cursor.
        f->TagMark() = InsertUtils::FindTagAtCursor(*ed, f->FileType());
    });
    // Edit tag for any marked tag, the map only for an image (popup and main tool bar).
    auto enableTagActions = [f, editTag, imageMap] {
        editTag->setEnabled(f->TagMark().TagType != ttNone);
        imageMap->setEnabled(f->TagMark().TagType == ttImg);
    };
    // Slots run in the order they were connected, so this one sees the mark set by the handler
    // above. The two connections below likewise follow the handlers that edit the tag.
    QObject::connect(ed, &TSynEdit::MouseDown, f, enableTagActions);
    QObject::connect(editTag, &QAction::triggered, f, enableTagActions);
    QObject::connect(imageMap, &QAction::triggered, f, enableTagActions);
    // The popup can also open without a mouse click, for example by key, so the mark is looked up
    // again right before it shows.
    QObject::connect(popup, &QMenu::aboutToShow, f, [f, ed, enableTagActions] {
        f->TagMark() = InsertUtils::FindTagAtCursor(*ed, f->FileType());
        enableTagActions();
    });
}

} // namespace HtmlActions
