#include "platform/BrowserView.h"

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <memory>

#include <unistd.h>

TBrowserView::TBrowserView(QWidget *parent) : QWidget(parent) {}

void TBrowserView::WatchInput(QWidget *w)
{
    w->installEventFilter(this);
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    for (QWidget *c : children)
        c->installEventFilter(this);
}

bool TBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The modern engine adds its render widget only once a page loads.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            WatchInput(static_cast<QWidget *>(child));
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::BackButton) {
            emit historyBackRequested();
            return true;
        }
        if (me->button() == Qt::ForwardButton) {
            emit historyForwardRequested();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Back) {
            emit historyBackRequested();
            return true;
        }
        if (ke->key() == Qt::Key_Forward) {
            emit historyForwardRequested();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- classic engine ---------------------------------------------------------

TClassicBrowserView::TClassicBrowserView(QWidget *parent) : TBrowserView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("ClassicBrowser"));
    // Links are checked here: only local files are followed.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &TClassicBrowserView::linkClicked);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
        emit urlChanged(url);
        emit titleChanged(m_browser->documentTitle());
    });
    WatchInput(this);
}

bool TClassicBrowserView::Navigate(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const bool exists = QFileInfo(url.toLocalFile()).isFile();
    // QTextBrowser does not load again an address it already shows.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment)) {
        m_browser->reload();
        if (url.hasFragment())
            m_browser->scrollToAnchor(url.fragment());
        emit titleChanged(m_browser->documentTitle());
    } else {
        m_browser->setSource(url, QTextDocument::HtmlResource);
    }
    emit loadFinished(exists);
    return true;
}

void TClassicBrowserView::linkClicked(const QUrl &link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment()) {
        m_browser->scrollToAnchor(link.fragment());
        return;
    }
    Navigate(target);
}

void TClassicBrowserView::GoBack()
{
    if (m_browser->isBackwardAvailable())
        m_browser->backward();
}

void TClassicBrowserView::GoForward()
{
    if (m_browser->isForwardAvailable())
        m_browser->forward();
}

void TClassicBrowserView::Reload(bool ignoreCache)
{
    Q_UNUSED(ignoreCache);
    if (m_browser->source().isEmpty())
        return;
    m_browser->reload();
    emit titleChanged(m_browser->documentTitle());
    emit loadFinished(QFileInfo(m_browser->source().toLocalFile()).isFile());
}

QUrl TClassicBrowserView::Url() const { return m_browser->source(); }

QString TClassicBrowserView::Title() const { return m_browser->documentTitle(); }

// ---- modern engine ----------------------------------------------------------

namespace {

class TModernBrowserView : public TBrowserView
{
public:
    TModernBrowserView(const QString &storageFolder, QWidget *parent) : TBrowserView(parent)
    {
        QDir().mkpath(storageFolder);
        // A named profile keeps its files in the folder given, not in the user's data folder.
        m_profile = std::make_unique<QWebEngineProfile>(QFileInfo(storageFolder).fileName());
        m_profile->setPersistentStoragePath(storageFolder + QStringLiteral("/storage"));
        m_profile->setCachePath(storageFolder + QStringLiteral("/cache"));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Declared after the profile, so the view and its page die first.
        m_view = std::make_unique<QWebEngineView>();
        m_view->setObjectName(QStringLiteral("ModernBrowser"));
        auto *page = new QWebEnginePage(m_profile.get(), m_view.get());
        m_view->setPage(page);
        layout->addWidget(m_view.get());

        connect(m_view.get(), &QWebEngineView::urlChanged, this, &TBrowserView::urlChanged);
        connect(m_view.get(), &QWebEngineView::loadFinished, this, &TBrowserView::loadFinished);
        connect(m_view.get(), &QWebEngineView::titleChanged, this, &TBrowserView::titleChanged);
        WatchInput(this);
    }

    ~TModernBrowserView() override
    {
        m_view.reset();
        m_profile.reset();
    }

    TBrowserEngine Engine() const override { return beModern; }

    bool Navigate(const QUrl &url) override
    {
        m_view->setUrl(url);
        return true;
    }
    void GoBack() override { m_view->back(); }
    void GoForward() override { m_view->forward(); }
    void Reload(bool ignoreCache) override
    {
        if (m_view->url().isEmpty())
            return;
        m_view->triggerPageAction(ignoreCache ? QWebEnginePage::ReloadAndBypassCache
                                              : QWebEnginePage::Reload);
    }
    QUrl Url() const override { return m_view->url(); }
    QString Title() const override { return m_view->title(); }

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
};

bool isExecutable(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.isFile() && fi.isExecutable();
}

} // namespace

namespace BrowserEngines {

void PrepareModernEngine()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool ModernEngineInstalled(QString *reason)
{
    // The same variables the engine itself honours.
    QString process = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (process.isEmpty())
        process = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                  + QStringLiteral("/QtWebEngineProcess");
    QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (resources.isEmpty())
        resources = QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources");
    QString missing;
    if (!isExecutable(process))
        missing = process;
    else if (!QFileInfo(resources + QStringLiteral("/qtwebengine_resources.pak")).isFile())
        missing = resources + QStringLiteral("/qtwebengine_resources.pak");
    if (reason)
        *reason = missing;
    return missing.isEmpty();
}

QString ModernEngineVersion()
{
    return QStringLiteral("Chromium ") + QString::fromLatin1(qWebEngineChromiumVersion());
}

TBrowserView *CreateModernView(const QString &storageFolder, QWidget *parent)
{
    PrepareModernEngine();
    return new TModernBrowserView(storageFolder, parent);
}

TBrowserView *CreateClassicView(QWidget *parent) { return new TClassicBrowserView(parent); }

QUrl UrlFromText(const QString &text)
{
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    return QUrl::fromLocalFile(text);
}

} // namespace BrowserEngines
