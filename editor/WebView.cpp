#include "editor/WebView.h"

#include "foundation/CBFunctions.h"
#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinShell.h"
#include "foundation/WinUtils.h"
#include "platform/BrowserView.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QDeadlineTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <limits>

#include <signal.h>

namespace {

const char *const kDomain = "dialogs";
constexpr int kToolPanelHeight = 36;

QString dlg(const char *text) { return GnuGetText::dgettext(QString::fromLatin1(kDomain), text); }

struct TRuntimeState {
    QString cacheRoot;
    QString cacheFolder;
    bool canUse = false;
    bool engineStarted = false;
};

TRuntimeState &runtime()
{
    static TRuntimeState state;
    return state;
}

// The engine icons: a blue "C" and a green "E".
QPixmap engineIcon(bool edge)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(edge ? QColor(0x1e, 0x8e, 0x3e) : QColor(0x1a, 0x5f, 0xb4));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, edge ? QStringLiteral("E") : QStringLiteral("C"));
    return pm;
}

QToolButton *toolButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(QString::fromLatin1(hint));
    b->setAutoRaise(true);
    return b;
}

const QSize kSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}};

// Content hash of a shown local file; empty for addresses and unreadable files.
QByteArray fileHash(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    QFile f(url.toLocalFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

// Whether a process with the id runs (one of another user counts too).
bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A run that was killed or crashed could not remove its cache folder: the folders named
// after processes that no longer run are removed; a running process keeps its own.
void removeCachesOfEndedRuns(const QString &cacheRoot)
{
    const QStringList names = QDir(cacheRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid <= 0 || QString::number(pid) != name || processRuns(pid))
            continue;
        DeleteDirTree(cacheRoot + QLatin1Char('/') + name, true);
    }
}

} // namespace

// ---- runtime ----------------------------------------------------------------

namespace WebViewRuntime {

void Start()
{
    TRuntimeState &st = runtime();
    st.cacheRoot = GetLocalAppDataFolder() + QStringLiteral("/WebView2Cache");
    // One subfolder per running program, so that one ending never deletes another's cache.
    st.cacheFolder = st.cacheRoot + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
    removeCachesOfEndedRuns(st.cacheRoot);
    QDir().mkpath(st.cacheFolder);
    BrowserEngines::PrepareModernEngine();
    st.canUse = BrowserEngines::ModernEngineInstalled();
}

void End()
{
    TRuntimeState &st = runtime();
    if (!st.cacheFolder.isEmpty()) {
        // Released engine objects are deleted later, and the engine's own threads may
        // still write their last files: remove the folder again until they are done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QDeadlineTimer deadline(st.engineStarted ? 1000 : 0);
        for (;;) {
            if (QFileInfo::exists(st.cacheFolder))
                DeleteDirTree(st.cacheFolder, true);
            if (deadline.hasExpired())
                break;
            TLongWork::ProcessEvents(50);
            QThread::msleep(100);
        }
    }
    if (!st.cacheRoot.isEmpty())
        QDir().rmdir(st.cacheRoot); // only when no other instance keeps its folder there
    st.cacheFolder.clear();
    st.cacheRoot.clear();
    st.engineStarted = false;
}

QString CacheFolder() { return runtime().cacheFolder; }
bool CanUseWebView() { return runtime().canUse; }
void SetCanUseWebView(bool canUse) { runtime().canUse = canUse; }
void EngineStarted() { runtime().engineStarted = true; }

} // namespace WebViewRuntime

namespace PreviewSize {
QString Text(QSize size) { return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()); }
int Tag(QSize size) { return int((quint32(size.height() & 0xFFFF) << 16) | quint32(size.width() & 0xFFFF)); }
QSize FromTag(int tag) { return QSize(int(quint32(tag) & 0xFFFF), int(quint32(tag) >> 16)); }
} // namespace PreviewSize

// ---- window -----------------------------------------------------------------

TfrmWebView::TfrmWebView(QWidget *mainForm) : QWidget(nullptr, Qt::Window), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("frmWebView"));
    setWindowTitle(QStringLiteral("WebView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_paTop = new QWidget(this);
    m_paTop->setObjectName(QStringLiteral("paTop"));
    m_paTop->setFixedHeight(kToolPanelHeight);
    auto *tl = new QHBoxLayout(m_paTop);
    tl->setContentsMargins(4, 2, 4, 2);
    tl->setSpacing(3);
    m_imgIcon = new QLabel(m_paTop);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    m_imgIcon->setFixedSize(24, 24);
    m_edURL = new QLineEdit(m_paTop);
    m_edURL->setObjectName(QStringLiteral("edURL"));
    m_edURL->setAccessibleName(QStringLiteral("Address"));
    m_edURL->installEventFilter(this);
    m_bbGo = toolButton(m_paTop, "bbGo", QStyle::SP_ArrowRight, "Open site");
    m_cbSize = new QComboBox(m_paTop);
    m_cbSize->setObjectName(QStringLiteral("cbSize"));
    m_cbSize->setAccessibleName(QStringLiteral("Window size"));
    m_cbSize->addItem(QString());
    for (const QSize &s : kSizes)
        m_cbSize->addItem(PreviewSize::Text(s));
    m_bbRefresh = toolButton(m_paTop, "bbRefresh", QStyle::SP_BrowserReload, "Reload");
    m_bbBack = toolButton(m_paTop, "bbBack", QStyle::SP_ArrowBack, "Previous page");
    m_bbHome = toolButton(m_paTop, "bbHome", QStyle::SP_DirHomeIcon, "Home");
    m_bbFwd = toolButton(m_paTop, "bbFwd", QStyle::SP_ArrowForward, "Next page");
    m_bbExit = toolButton(m_paTop, "bbExit", QStyle::SP_DialogCloseButton, "Exit");
    tl->addWidget(m_imgIcon);
    tl->addWidget(m_edURL, 1);
    tl->addWidget(m_bbGo);
    tl->addWidget(m_cbSize);
    tl->addWidget(m_bbRefresh);
    tl->addWidget(m_bbBack);
    tl->addWidget(m_bbHome);
    tl->addWidget(m_bbFwd);
    tl->addWidget(m_bbExit);
    layout->addWidget(m_paTop);

    m_browserArea = new QStackedWidget(this);
    m_browserArea->setObjectName(QStringLiteral("BrowserArea"));
    m_browserArea->setMinimumSize(1, 1);
    m_classic = BrowserEngines::CreateClassicView(m_browserArea);
    m_browserArea->addWidget(m_classic);
    connectBrowser(m_classic);
    layout->addWidget(m_browserArea, 1);

    connect(m_bbGo, &QToolButton::clicked, this, [this]() { navigate(m_edURL->text()); });
    connect(m_bbHome, &QToolButton::clicked, this, [this]() { navigate(m_home); });
    connect(m_bbBack, &QToolButton::clicked, this, [this]() { Browser()->GoBack(); });
    connect(m_bbFwd, &QToolButton::clicked, this, [this]() { Browser()->GoForward(); });
    connect(m_bbRefresh, &QToolButton::clicked, this, &TfrmWebView::refresh);
    connect(m_bbExit, &QToolButton::clicked, this, &TfrmWebView::exitClicked);
    connect(m_cbSize, &QComboBox::activated, this, &TfrmWebView::sizeChosen);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TfrmWebView::exitClicked);

    GnuGetText::TranslateComponent(this, QString::fromLatin1(kDomain));

    m_cbSize->setCurrentIndex(3);
    SetBrowserArea(kSizes[2]);
    m_saveResize = true;
    m_canUseWebView = WebViewRuntime::CanUseWebView();
    SetBrowserMode(false);
}

TfrmWebView::~TfrmWebView() = default;

void TfrmWebView::connectBrowser(TBrowserView *view)
{
    connect(view, &TBrowserView::urlChanged, this, [this, view](const QUrl &url) {
        if (view != Browser())
            return;
        m_edURL->setText(url.isLocalFile() ? url.toLocalFile() : url.toString());
        // The user followed a link: the page shown is no longer the one asked for.
        if (url != m_shownUrl)
            m_shownUrl = url;
    });
}

TBrowserView *TfrmWebView::Browser() const
{
    return m_edgeMode && m_modern ? m_modern : m_classic;
}

void TfrmWebView::LoadFromIni(const QString &iniName, const QString &section)
{
    // The window's place goes back with every save of the settings.
    if (m_iniName.isEmpty() && m_section.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { saveToIni(ini); });
    m_iniName = iniName;
    m_section = section;
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    const int left = ini->ReadInteger(section, QStringLiteral("Left"), 10);
    const int top = ini->ReadInteger(section, QStringLiteral("Top"), 10);
    const QSize area(ini->ReadInteger(section, QStringLiteral("Width"), 1024),
                     ini->ReadInteger(section, QStringLiteral("Height"), 768));
    move(left, top);
    setSizeEntry(area);
    m_cbSize->setCurrentIndex(0);
    SetBrowserArea(area);
}

void TfrmWebView::saveToIni(TUnicodeIniFile &ini) const
{
    if (m_iniName.isEmpty() || m_section.isEmpty())
        return;
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        const QSize area = BrowserAreaSize();
        ini.WriteInteger(m_section, QStringLiteral("Left"), pos().x());
        ini.WriteInteger(m_section, QStringLiteral("Top"), pos().y());
        ini.WriteInteger(m_section, QStringLiteral("Width"), area.width());
        ini.WriteInteger(m_section, QStringLiteral("Height"), area.height());
    }
}

QSize TfrmWebView::BrowserAreaSize() const
{
    return QSize(width(), height() - m_paTop->height());
}

void TfrmWebView::SetBrowserArea(QSize size)
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const bool save = m_saveResize;
    m_saveResize = false;
    m_appliedSize = size;
    resize(size.width(), size.height() + m_paTop->height());
    m_saveResize = save;
}

void TfrmWebView::setSizeEntry(QSize size)
{
    m_sizeTag = PreviewSize::Tag(size);
    m_cbSize->setItemText(0, PreviewSize::Text(size));
}

void TfrmWebView::sizeChosen(int index)
{
    if (index >= 1 && index <= 4)
        SetBrowserArea(kSizes[index - 1]);
    else if (index == 0)
        SetBrowserArea(PreviewSize::FromTag(m_sizeTag));
}

void TfrmWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize area = BrowserAreaSize();
    // The window system may deliver the size list's own change after it returned.
    if (!m_saveResize || area == m_appliedSize)
        return;
    m_appliedSize = QSize();
    setSizeEntry(area);
    m_cbSize->setCurrentIndex(0);
}

bool TfrmWebView::SetBrowserMode(bool edgeMode)
{
    bool result = true;
    bool edgeOn = false;
    if (edgeMode) {
        if (m_canUseWebView) {
            if (isVisible())
                hide();
            m_edgeMode = true;
            edgeOn = true;
        } else {
            result = false;
        }
    } else {
        if (isVisible())
            hide();
        m_edgeMode = false;
    }
    updateIcon(edgeOn);
    return result;
}

void TfrmWebView::updateIcon(bool edge)
{
    m_imgIcon->setPixmap(engineIcon(edge));
    if (edge)
        m_imgIcon->setToolTip(dlg("Edge Browser") + QStringLiteral(" (")
                              + BrowserEngines::ModernEngineVersion() + QLatin1Char(')'));
    else
        m_imgIcon->setToolTip(dlg("Classic Browser"));
}

void TfrmWebView::ensureBrowser()
{
    if (m_edgeMode && !m_modern) {
        // The engine starts here, with the first page shown in this mode.
        m_modern = BrowserEngines::CreateModernView(WebViewRuntime::CacheFolder().isEmpty()
                                                        ? QDir::tempPath() + QStringLiteral("/QueltoPreview")
                                                        : WebViewRuntime::CacheFolder() + QStringLiteral("/Preview"),
                                                    m_browserArea);
        m_browserArea->addWidget(m_modern);
        connectBrowser(m_modern);
        WebViewRuntime::EngineStarted();
    }
    m_browserArea->setCurrentWidget(Browser());
}

void TfrmWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureBrowser();
    if (!m_pendingUrl.isEmpty()) {
        const QString url = m_pendingUrl;
        m_pendingUrl.clear();
        navigate(url);
    }
}

void TfrmWebView::navigate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QUrl url = BrowserEngines::UrlFromText(text.trimmed());
    m_shownHash = fileHash(url);
    m_shownUrl = url;
    if (!Browser()->Navigate(url))
        ErrorDialog(MsgFormat(dlg("The classic browser shows local files only: \"%s\""), text));
}

void TfrmWebView::refresh()
{
    m_shownHash = fileHash(Browser()->Url());
    Browser()->Reload(true);
}

void TfrmWebView::ShowWebPage(QWidget *caller, const QString &title, const QString &url, const QString &org)
{
    setWindowTitle(title);
    m_caller = caller;
    m_home = url;
    // The page is fresh: the activation that follows the show needs no second load.
    m_org = org;
    if (isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        navigate(m_home);
    } else {
        m_pendingUrl = url;
        PlaceInFreeArea(this);
        show();
    }
}

void TfrmWebView::ShowWebPage(const QString &title, const QString &url, const QString &org)
{
    ShowWebPage(nullptr, title, url, org);
}

void TfrmWebView::HideWebPage()
{
    exitClicked();
}

void TfrmWebView::exitClicked()
{
    QWidget *target = m_caller ? m_caller.data() : m_mainForm.data();
    if (!target)
        return;
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->activateWindow();
}

void TfrmWebView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmWebView::FormActivate()
{
    if (!m_onRefresh)
        return;
    QString title;
    QString url;
    QString org;
    m_onRefresh(this, title, url, org);
    if (!url.isEmpty()) {
        ensureBrowser();
        const QUrl target = BrowserEngines::UrlFromText(url);
        // The same document (file names compare exactly, as the file system does): reload
        // its rewritten file, but only while that file is the page shown; after the user
        // followed a link the preview goes back to the document.
        if (org == m_org && m_shownUrl == target) {
            // An unchanged file is not loaded again: the page keeps its scroll position.
            const QByteArray hash = fileHash(target);
            if (hash.isEmpty() || hash != m_shownHash) {
                m_shownHash = hash;
                Browser()->Reload(true);
            }
        } else {
            m_shownHash = fileHash(target);
            m_shownUrl = target;
            Browser()->Navigate(target);
        }
        m_home = url;
        m_pendingUrl.clear();
        setWindowTitle(title);
    }
    m_org = org;
}

bool TfrmWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edURL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            navigate(m_edURL->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
