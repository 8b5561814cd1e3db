// The preview, reference and help commands and the choice of the preview's browser.
#include "editor/Queltofrm.h"

#include "platform/SynEditKeyCmds.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// The key of a 16-bit shortcut value for a window that takes Qt's own shortcuts.
QKeySequence KeySequenceOf(quint16 shortCut)
{
    // The low byte is the virtual key and the high bits are the modifiers. For example, 0x007A has
    // no modifier bit and is plain F11, while 0x4000 in the value adds Ctrl.
    const int key = SynKeys::QtKeyOfVirtualKey(quint16(shortCut & 0xFF));
    // A key without a Qt counterpart gives an empty sequence, not one made of modifiers alone.
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (shortCut & 0x2000)
        mods |= Qt::ShiftModifier;
    if (shortCut & 0x4000)
        mods |= Qt::ControlModifier;
    if (shortCut & 0x8000)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace

// Needs the view, preferences and engine menus to exist. The preview control is made first because
// the state of the engine items is read from it.
void THauptForm::CreatePreview()
{
    TPreviewControl::THooks hooks;
    // Asked at each use, so the preview follows the active document; nullopt says that none is
    // open.
    hooks.ActiveDocument = [this]() -> std::optional<TPreviewDocument> {
        if (TMDIForm *doc = ActiveDocument())
            return PreviewDocumentOf(*doc);
        return std::nullopt;
    };
    hooks.HtmPath = [this] { return HtmPath(); };
    m_preview = std::make_unique<TPreviewControl>(this, m_settings.Config, hooks);
    m_preview->FormCreate();

    auto addCmd = [this](const char *name, const char *caption, int tag, quint16 key, auto slot) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        // The hint is the caption without its mnemonic mark, so "Pre&view" gives "Preview". text()
        // returns a copy, so the caption itself keeps the mark.
        QueltoAction::Setup(a, tag, key, QStringLiteral("View"), a->text().remove(QLatin1Char('&')));
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    // before what the features put into the menu
    QAction *featureItems = m_viewMenu->actions().value(0);
    // All three commands go before the same action, so they stand in the order of these calls.
    m_viewMenu->insertAction(featureItems, addCmd("ActionPreview", "Pre&view", 2001, 0x7B /* F12 */,
                                                  [this] { m_preview->ActionPreview(); }));
    m_viewMenu->insertAction(featureItems, addCmd("ActionReference", "Html &reference", 2002, 0x7A /* F11 */,
                                 [this] {
                                     // the command's key in the current layout switches back
                                     m_preview->ActionShowRef(KeySequenceOf(QueltoAction::ShortCut(Action("ActionReference"))));
                                 }));
    m_viewMenu->insertAction(featureItems, addCmd("ActionHelp", "&Help", 2003, 0x70 /* F1 */,
                                                  [this] { m_preview->ActionShowHelp(); }));
    // Places the view menu directly before the preferences menu.
    menuBar()->insertMenu(m_prefMenu->menuAction(), m_viewMenu);

    auto *group = new QActionGroup(this);
    QAction *classic = m_engineMenu->addAction(QStringLiteral("Classic browser"));
    QAction *edge = m_engineMenu->addAction(QStringLiteral("Edge browser"));
    classic->setObjectName(QStringLiteral("ActionClassicBrowser"));
    edge->setObjectName(QStringLiteral("ActionEdgeBrowser"));
    for (QAction *a : {classic, edge}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // The marks come from the preview's own state and not from the click, so they show the browser
    // really in use.
    auto sync = [this, classic, edge] {
        const bool useEdge = m_preview->UseEdgeBrowser();
        edge->setChecked(useEdge);
        classic->setChecked(!useEdge);
    };
    connect(classic, &QAction::triggered, this, [this, sync] {
        m_preview->SetPreviewBrowser(false);
        sync();
        SettingsChanged();
    });
    connect(edge, &QAction::triggered, this, [this, sync] {
        m_preview->SetPreviewBrowser(true);
        sync();
        SettingsChanged();
    });
    // Until a choice is made, the marks are set only here, each time the menu opens.
    connect(m_engineMenu, &QMenu::aboutToShow, this, sync);
}
