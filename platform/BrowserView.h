#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

// The two browser engines of the preview and reference windows.
enum TBrowserEngine : int { beClassic = 0, beModern = 1 };

// One browser area over either engine. All calls and signals are on the GUI thread.
class TBrowserView : public QWidget
{
    Q_OBJECT
public:
    explicit TBrowserView(QWidget *parent = nullptr);

    virtual TBrowserEngine Engine() const = 0;
    // False when the engine cannot show the address (the classic engine shows local files only).
    virtual bool Navigate(const QUrl &url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // ignoreCache: reload bypassing the cache (the classic engine always reads the file again).
    // Nothing happens without a current location.
    virtual void Reload(bool ignoreCache) = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;

signals:
    void urlChanged(const QUrl &url);
    void loadFinished(bool ok);
    void titleChanged(const QString &title);
    // The mouse's back/forward side buttons or the keyboard's browser keys inside the view.
    void historyBackRequested();
    void historyForwardRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Watches w and every widget later added below it for the side buttons and browser keys.
    void WatchInput(QWidget *w);
};

// The classic engine: QTextBrowser; local files only, no scripts, links to other
// addresses are refused.
class QTextBrowser;
class TClassicBrowserView : public TBrowserView
{
    Q_OBJECT
public:
    explicit TClassicBrowserView(QWidget *parent = nullptr);

    TBrowserEngine Engine() const override { return beClassic; }
    bool Navigate(const QUrl &url) override;
    void GoBack() override;
    void GoForward() override;
    void Reload(bool ignoreCache) override;
    QUrl Url() const override;
    QString Title() const override;

    QTextBrowser *TextBrowser() const { return m_browser; }

private:
    void linkClicked(const QUrl &url);

    QTextBrowser *m_browser = nullptr;
};

// Engine routines: decided without creating a view.
namespace BrowserEngines {

// As root Chromium refuses to start without this: sets QTWEBENGINE_DISABLE_SANDBOX=1
// when the process runs as root, never otherwise. Call before the first modern view.
void PrepareModernEngine();
// True when the modern engine's helper process and resources are installed.
// reason names what is missing.
bool ModernEngineInstalled(QString *reason = nullptr);
// "Chromium 102.0.5005.177" style version text of the modern engine (loads it).
QString ModernEngineVersion();
// True once the modern engine was loaded into the process.
bool ModernEngineLoaded();

// The modern engine with a profile of its own whose files live in storageFolder
// (created when missing). Starts the engine on first use.
TBrowserView *CreateModernView(const QString &storageFolder, QWidget *parent);
TBrowserView *CreateClassicView(QWidget *parent);

// A local file name (no "://") becomes a file URL, anything else is parsed as an address.
// "/tmp/a b.html" -> file:///tmp/a%20b.html; "https://x.org/" stays.
QUrl UrlFromText(const QString &text);

} // namespace BrowserEngines
