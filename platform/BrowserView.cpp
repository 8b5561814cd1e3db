#include "platform/BrowserView.h"

#include "platform/ProgramModules.h"
#include "platform/SynUnicode.h"

#include <QCoreApplication>

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QStringConverter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <QLibrary>
#include <QOpenGLContext>

#include <memory>


#include <unistd.h>

// Qt Gui's setter of the shared context (what Qt::AA_ShareOpenGLContexts does at start).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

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

namespace {

// Qt reads a page without a byte order mark or declared charset as UTF-8; the editor reads
// such a page that is no valid UTF-8 in the ANSI code page, and the preview shows it so.
class TAnsiTextBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        QVariant data = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || data.typeId() != QMetaType::QByteArray)
            return data;
        const QByteArray bytes = data.toByteArray();
        const SynUnicode::TDetected detected = SynUnicode::DetectEncoding(bytes);
        if (detected.encoding != seAnsi || detected.asciiOnly
            || QStringConverter::encodingForHtml(bytes) != QStringConverter::Utf8)
            return data;
        return SynUnicode::Decode(bytes, detected);
    }
};

} // namespace

TClassicBrowserView::TClassicBrowserView(QWidget *parent) : TBrowserView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new TAnsiTextBrowser(this);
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

// The modern engine lives in a module of its own, loaded on first use: linked into the
// program, its library would set up an OpenGL context and its dependencies at every start.
struct TModernModule {
    bool tried = false;
    TBrowserView *(*create)(const QString &, QWidget *) = nullptr;
    const char *(*version)() = nullptr;
};

TModernModule &modernModule()
{
    static TModernModule m;
    return m;
}

const TModernModule &loadModernModule()
{
    TModernModule &m = modernModule();
    if (m.tried)
        return m;
    m.tried = true;
    // What the engine's library does when it is linked in: one OpenGL context that every
    // later one shares, made before the engine starts.
    if (!QOpenGLContext::globalShareContext()) {
        auto *share = new QOpenGLContext(qApp);
        share->create();
        qt_gl_set_global_share_context(share);
    }
    QLibrary lib(ModuleFolder() + QStringLiteral("/libquelto_webengine.so"));
    if (!lib.load()) {
        qWarning("Quelto: %s", qPrintable(lib.errorString()));
        return m;
    }
    m.create = reinterpret_cast<TBrowserView *(*)(const QString &, QWidget *)>(lib.resolve("QueltoCreateModernView"));
    m.version = reinterpret_cast<const char *(*)()>(lib.resolve("QueltoModernEngineVersion"));
    return m;
}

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
    const TModernModule &m = loadModernModule();
    return QStringLiteral("Chromium ") + (m.version ? QString::fromLatin1(m.version()) : QString());
}

bool ModernEngineLoaded() { return modernModule().tried; }

TBrowserView *CreateModernView(const QString &storageFolder, QWidget *parent)
{
    PrepareModernEngine();
    const TModernModule &m = loadModernModule();
    // Without the module the window falls back to the classic engine.
    return m.create ? m.create(storageFolder, parent) : new TClassicBrowserView(parent);
}

TBrowserView *CreateClassicView(QWidget *parent) { return new TClassicBrowserView(parent); }

QUrl UrlFromText(const QString &text)
{
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    return QUrl::fromLocalFile(text);
}

} // namespace BrowserEngines
