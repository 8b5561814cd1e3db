/*
 * Builds a tool bar from a fixed table that pairs action names with icon names. Fill() finds each
 * action by its object name, gives it a theme icon if it has none, and sizes its button. One event
 * filter on the buttons makes the tip anew through ToolTip() whenever it is asked for, so a
 * changed key shows without filling the bar again. UseProgramIconTheme() sets the theme in which
 * ThemeIcon() looks.
 */
#include "editor/MainToolBar.h"

#include "editor/HtmlEdKeyDlg.h"
#include "platform/SynEditKeyCmds.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHelpEvent>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <iterator>

namespace MainToolBar {

namespace {

// Tool tips follow the key table: the text is made when the tip is asked for.
class TToolTipFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *button = qobject_cast<QToolButton *>(watched);
        // Without a default action there is no caption to build from, so the event goes on to the
        // button's own handling.
        if (!button || !button->defaultAction())
            return false;
        const QString tip = ToolTip(button->defaultAction());
        button->setToolTip(tip);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, button);
        // Stops the event here, so the button does not show its tip a second time.
        return true;
    }
};

} // namespace

const std::vector<TButton> &Buttons()
{
    static const std::vector<TButton> buttons = {
        {"actUndo", "edit-undo"},
        {"actRedo", "edit-redo"},
        {"actCut", "edit-cut"},
        {"actCopy", "edit-copy"},
        {"actPaste", "edit-paste"},
        {"actFind", "edit-find"},
        {"actReplace", "edit-find-replace"},
        {"actFindPrevious", "go-up-search"},
        {"actFindNext", "go-down-search"},
        {"actSearchBracket", "code-context"},
        {"actNextMisspelling", "tools-check-spelling"},
        {"actColumnMode", "select-rectangular"},
        {"actUppercase", "format-text-uppercase"},
        {"actLowercase", "format-text-lowercase"},
        {"actEditTag", "tag"},
        {"actHtml4415", "draw-polygon"},
        {"actHtml4206", "color-picker"},
        {"actCharEntities", "character-set"},
        {"actPrevious", "go-previous"},
        {"actNext", "go-next"},
    };
    return buttons;
}

void UseProgramIconTheme()
{
    // Only some platform plugins name the system's icon folders (offscreen names none).
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = dir + QStringLiteral("/icons");
        // Adds only folders that exist and are not listed yet, after the present ones, so the
        // earlier paths keep their precedence.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon ThemeIcon(const char *name)
{
    return QIcon::fromTheme(QString::fromLatin1(name));
}

QIcon FileTypeIcon(int fileType)
{
    static const char *const names[] = {"text-html", "text-css", "application-javascript", "application-x-php",
                                        "text-x-script", "application-x-perl", "text-plain"};
    // The table has seven names, so 0 to 6 are valid; -1 or 7 gives a null icon.
    if (fileType < 0 || fileType >= int(std::size(names)))
        return QIcon();
    return ThemeIcon(names[fileType]);
}

int Fill(QToolBar *bar, const QObject &owner)
{
    bar->setIconSize(QSize(26, 26));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A child of the bar, so it is deleted with the bar and needs no other owner.
    auto *filter = new TToolTipFilter(bar);
    int count = 0;
    for (const TButton &row : Buttons()) {
        auto *action = owner.findChild<QAction *>(QString::fromLatin1(row.Action));
        if (!action)
            continue;
        // An icon the action already has wins over the one in the table.
        if (action->icon().isNull())
            action->setIcon(ThemeIcon(row.Icon));
        bar->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
            button->setFixedSize(26, 26);
            button->setIconSize(QSize(22, 22));
            button->setToolTip(ToolTip(action));
            button->installEventFilter(filter);
        }
        ++count;
    }
    return count;
}

QString ToolTip(const QAction *action)
{
    QString caption = action->text();
    // Text after a tab is cut off, because the key is added below from the action itself and would
    // otherwise appear twice.
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab >= 0)
        caption.truncate(tab);
    caption.remove(u'&');
    caption = caption.trimmed();
    // Drops the dots of a caption: "&Find...\tCtrl+F" becomes "&Find...", then "Find..." and at
    // last "Find".
    while (caption.endsWith(u'.'))
        caption.chop(1);
    caption = caption.trimmed();
    const QString key = SynKeys::ShortCutToText(QueltoAction::ShortCut(action));
    return key.isEmpty() ? caption : caption + QStringLiteral(" (") + key + u')';
}

} // namespace MainToolBar
