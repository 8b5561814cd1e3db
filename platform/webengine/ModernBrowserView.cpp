/*
 * Puts a Qt WebEngine view behind the TBrowserView interface and hands it out through a C-linkage
 * factory. Navigation calls go straight to the web view, whose address, load and title signals are
 * passed on as the base class's own. The page depends on the profile, which fixes the order of
 * building and teardown.
 */
#include "platform/BrowserView.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <memory>

// The modern browser engine, loaded by BrowserEngines on first use.

namespace {

class TModernBrowserView : public TBrowserView
{
public:
    TModernBrowserView(const QString &storageFolder, QWidget *parent) : TBrowserView(parent)
    {
        QDir().mkpath(storageFolder);
        // A named profile keeps its files in the folder given, not in the user's data folder.
        m_profile = std::make_unique<QWebEngineProfile>(QFileInfo(storageFolder).fileName());
        // For a storageFolder of /a/web the profile is named web and its data goes to
        // /a/web/storage. A trailing slash would make the name empty.
        m_profile->setPersistentStoragePath(storageFolder + QStringLiteral("/storage"));
        m_profile->setCachePath(storageFolder + QStringLiteral("/cache"));
        // Cookies stay in memory and end with the profile, although other site data is kept on
        // disk.
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Declared after the profile, so the view and its page die first.
        m_view = std::make_unique<QWebEngineView>();
        m_view->setObjectName(QStringLiteral("ModernBrowser"));
        // The view is the page's parent, so deleting the view deletes the page too.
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
        // The layout made the view a child of this widget. Deleting it here takes it off the child
        // list before the QWidget destructor deletes what is left there.
        m_view.reset();
        m_profile.reset();
    }

    TBrowserEngine Engine() const override { return beModern; }

    // True means only that the load was handed over; its result comes later through loadFinished.
    bool Navigate(const QUrl &url) override
    {
        m_view->setUrl(url);
        return true;
    }
    void GoBack() override { m_view->back(); }
    void GoForward() override { m_view->forward(); }
    void Reload(bool ignoreCache) override
    {
        // Before the first navigation the address is empty and there is nothing to reload.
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

} // namespace

extern "C" Q_DECL_EXPORT TBrowserView *QueltoCreateModernView(const QString &storageFolder, QWidget *parent)
{
    return new TModernBrowserView(storageFolder, parent);
}

extern "C" Q_DECL_EXPORT const char *QueltoModernEngineVersion()
{
    return qWebEngineChromiumVersion();
}
