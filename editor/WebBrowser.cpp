#include "editor/WebBrowser.h"

#include "foundation/WinUtils.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/MsgDialogs.h"
#include "platform/BrowserView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char *const kDomain = "dialogs";
constexpr int kTopPanelHeight = 36;

QString dlg(const char *text) { return GnuGetText::dgettext(QString::fromLatin1(kDomain), text); }

const QSize kSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

} // namespace

TWebBrowserWin::TWebBrowserWin(QWidget *mainForm) : QDialog(nullptr, Qt::Window), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("WebBrowserWin"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_paTop = new QWidget(this);
    m_paTop->setObjectName(QStringLiteral("paTop"));
    m_paTop->setFixedHeight(kTopPanelHeight);
    auto *tl = new QHBoxLayout(m_paTop);
    tl->setContentsMargins(4, 2, 4, 2);
    tl->setSpacing(3);
    m_edURL = new QLineEdit(m_paTop);
    m_edURL->setObjectName(QStringLiteral("edURL"));
    m_edURL->setAccessibleName(QStringLiteral("Address"));
    m_edURL->installEventFilter(this);
    m_edURL->setMinimumWidth(m_edURL->fontMetrics().averageCharWidth() * 24);
    tl->addWidget(m_edURL, 1);
    for (int i = 0; i < 3; ++i) {
        m_btnSize[i] = new QPushButton(PreviewSize::Text(kSizes[i]), m_paTop);
        m_btnSize[i]->setObjectName(QStringLiteral("btnSize%1").arg(i + 1));
        m_btnSize[i]->setToolTip(QStringLiteral("Window size"));
        m_btnSize[i]->setAutoDefault(false);
        m_btnSize[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_btnSize[i], &QPushButton::clicked, this, [this, i]() { SetBrowserArea(kSizes[i]); });
        tl->addWidget(m_btnSize[i]);
    }
    m_tbButtons = new QToolBar(m_paTop);
    m_tbButtons->setObjectName(QStringLiteral("tbButtons"));
    // Pictures only, so that the address keeps room at the window's default size of 600 pixels;
    // the captions and hints stay in the tool tips and accessible names.
    m_tbButtons->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tbButtons->setIconSize(QSize(16, 16));
    tl->addWidget(m_tbButtons);
    layout->addWidget(m_paTop);
    m_browserHost = new QWidget(this);
    m_browserHost->setObjectName(QStringLiteral("BrowserHost"));
    auto *hl = new QVBoxLayout(m_browserHost);
    hl->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browserHost, 1);

    auto action = [this](const char *name, const QString &caption, const char *hint,
                         QStyle::StandardPixmap icon, const QKeySequence &key) {
        auto *a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        m_tbButtons->addAction(a);
        return a;
    };
    m_actRefresh = action("ActionRefresh", QString(), "Reload", QStyle::SP_BrowserReload, {});
    m_actBack = action("ActionBack", QString(), "Previous page", QStyle::SP_ArrowBack,
                       QKeySequence(Qt::ALT | Qt::Key_Left));
    m_actHome = action("ActionHome", QString(), "Home", QStyle::SP_DirHomeIcon, {});
    m_actFwd = action("ActionFwd", QString(), "Next page", QStyle::SP_ArrowForward,
                      QKeySequence(Qt::ALT | Qt::Key_Right));
    m_tbButtons->addSeparator();
    m_actEdit = action("ActionEdit", QString(), "Edit source text", QStyle::SP_FileDialogContentsView,
                       QKeySequence(Qt::Key_F10));
    m_actExit = action("ActionExit", QStringLiteral("Exit"), "OK and close", QStyle::SP_DialogOkButton,
                       QKeySequence(Qt::Key_Return));
    m_actCancel = action("ActionCancel", QStringLiteral("Cancel"), "Close", QStyle::SP_DialogCancelButton,
                         QKeySequence(Qt::Key_Escape));

    connect(m_actRefresh, &QAction::triggered, this, [this]() {
        if (m_webBrowser)
            m_webBrowser->Reload(false);
    });
    connect(m_actBack, &QAction::triggered, this, [this]() {
        if (m_webBrowser)
            m_webBrowser->GoBack();
    });
    connect(m_actFwd, &QAction::triggered, this, [this]() {
        if (m_webBrowser)
            m_webBrowser->GoForward();
    });
    connect(m_actHome, &QAction::triggered, this, &TWebBrowserWin::GotoHomePage);
    connect(m_actEdit, &QAction::triggered, this, &TWebBrowserWin::bringCallerToFront);
    connect(m_actExit, &QAction::triggered, this, &QDialog::accept);
    connect(m_actCancel, &QAction::triggered, this, &QDialog::reject);

    resize(600, 450);
    GnuGetText::TranslateComponent(this, QString::fromLatin1(kDomain));
    // Most tool buttons show only a picture: a screen reader reads the (translated) hint.
    for (QAction *a : m_tbButtons->actions())
        if (QWidget *button = m_tbButtons->widgetForAction(a); button && !a->isSeparator())
            button->setAccessibleName(a->toolTip());
}

TWebBrowserWin::~TWebBrowserWin() = default;

void TWebBrowserWin::saveToIni(TUnicodeIniFile &ini) const
{
    if (m_iniName.isEmpty() || m_section.isEmpty())
        return;
    const Qt::WindowStates st = windowState();
    const int state = st & Qt::WindowMinimized ? 1 : st & Qt::WindowMaximized ? 2 : 0;
    if (state == 0) {
        ini.WriteInteger(m_section, QStringLiteral("Left"), pos().x());
        ini.WriteInteger(m_section, QStringLiteral("Top"), pos().y());
        ini.WriteInteger(m_section, QStringLiteral("Width"), width());
        ini.WriteInteger(m_section, QStringLiteral("Height"), height());
    }
    ini.WriteInteger(m_section, QStringLiteral("State"), state);
}

void TWebBrowserWin::LoadFromIni(const QString &iniName, const QString &section)
{
    // The window's place goes back with every save of the settings.
    if (m_iniName.isEmpty() && m_section.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { saveToIni(ini); });
    m_iniName = iniName;
    m_section = section;
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    move(ini->ReadInteger(section, QStringLiteral("Left"), 10),
         ini->ReadInteger(section, QStringLiteral("Top"), 10));
    resize(ini->ReadInteger(section, QStringLiteral("Width"), 600),
           ini->ReadInteger(section, QStringLiteral("Height"), 450));
    // A window that opens minimised would be lost: only the maximised state is restored.
    if (ini->ReadInteger(section, QStringLiteral("State"), 0) == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

QSize TWebBrowserWin::BrowserAreaSize() const
{
    return QSize(width(), height() - m_paTop->height());
}

void TWebBrowserWin::SetBrowserArea(QSize size)
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    resize(size.width(), size.height() + m_paTop->height());
}

bool TWebBrowserWin::createBrowser()
{
    if (m_webBrowser)
        return true;
    const QString cache = WebViewRuntime::CacheFolder();
    if (WebViewRuntime::CanUseWebView() && !cache.isEmpty())
    {
        m_webBrowser = BrowserEngines::CreateModernView(cache + QStringLiteral("/Reference"), m_browserHost);
        WebViewRuntime::EngineStarted();
    }
    else
        m_webBrowser = BrowserEngines::CreateClassicView(m_browserHost);
    m_browserHost->layout()->addWidget(m_webBrowser);
    connect(m_webBrowser, &TBrowserView::urlChanged, this, [this](const QUrl &url) {
        m_edURL->setText(url.isLocalFile() ? url.toLocalFile() : url.toString());
    });
    connect(m_webBrowser, &TBrowserView::historyBackRequested, m_webBrowser, &TBrowserView::GoBack);
    connect(m_webBrowser, &TBrowserView::historyForwardRequested, m_webBrowser, &TBrowserView::GoForward);
    return true;
}

bool TWebBrowserWin::navigate(const QUrl &url)
{
    if (m_webBrowser->Navigate(url))
        return true;
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ErrorDialog(MsgFormat(dlg("The classic browser shows local files only: \"%s\""), shown));
    return false;
}

bool TWebBrowserWin::Execute(QWidget *caller, const QString &title, const QString &url,
                             const QString &org, bool showOk, const QKeySequence &shortcut)
{
    m_caller = caller;
    const QUrl target = BrowserEngines::UrlFromText(url);
    m_actExit->setVisible(shortcut.isEmpty() && showOk);
    m_actEdit->setVisible(!shortcut.isEmpty());
    if (!shortcut.isEmpty())
        m_actEdit->setShortcut(shortcut);

    if (isVisible() && (m_webBrowser ? m_webBrowser->Url() == target : org == m_org)) {
        raise();
        activateWindow();
        return false;
    }
    createBrowser();
    setWindowTitle(title);
    m_home = url;
    m_edURL->setText(url);
    if (!navigate(target))
        return false;
    // Beside the main window: below its menu bar, above its document tabs.
    if (!isVisible())
        PlaceInFreeArea(this);
    if (shortcut.isEmpty())
        return exec() == QDialog::Accepted;
    show();
    raise();
    activateWindow();
    return false;
}

void TWebBrowserWin::GotoHomePage()
{
    if (m_webBrowser && !m_home.isEmpty())
        navigate(BrowserEngines::UrlFromText(m_home));
}

void TWebBrowserWin::bringCallerToFront()
{
    QWidget *target = m_caller ? m_caller.data() : m_mainForm.data();
    if (!target)
        return;
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->activateWindow();
}

void TWebBrowserWin::done(int result)
{
    m_org.clear();
    QDialog::done(result);
}

void TWebBrowserWin::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TWebBrowserWin::FormActivate()
{
    if (!m_webBrowser || !m_onRefresh)
        return;
    QString title;
    QString url;
    QString org;
    m_onRefresh(this, title, url, org);
    if (!url.isEmpty()) {
        const QUrl target = BrowserEngines::UrlFromText(url);
        if (org == m_org && m_webBrowser->Url() == target)
            m_webBrowser->Reload(false);
        else
            navigate(target);
        m_home = url;
        setWindowTitle(title);
    }
    m_org = org;
}

bool TWebBrowserWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edURL) {
        // Enter in the address navigates; it must not reach the OK action.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                if (event->type() == QEvent::KeyPress && m_webBrowser)
                    navigate(BrowserEngines::UrlFromText(m_edURL->text().trimmed()));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
