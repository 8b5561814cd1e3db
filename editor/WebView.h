#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class TBrowserView;
class TUnicodeIniFile;

// Asked by a preview or reference window when it becomes active: the owner fills the
// caption, the page to show (empty = nothing new) and the document the page comes from.
using TRefreshEvent = std::function<void(QObject *sender, QString &title, QString &url, QString &org)>;

// The modern engine's run-time state: its cache folder lives for one run of the program.
namespace WebViewRuntime {
// Decides whether the modern engine can be used (without starting it), prepares its
// environment and creates the cache folder. Called once at program start.
void Start();
// Removes the cache folder. Called at the end, after every browser window is gone.
void End();
// Local application-data folder + "/WebView2Cache/<process id>"; empty before Start.
QString CacheFolder();
bool CanUseWebView();
// A window created a modern view: the end then waits for the engine's files.
void EngineStarted();
// The tests switch the engine off to see the fallback.
void SetCanUseWebView(bool canUse);
} // namespace WebViewRuntime

// "1024x768" for 1024 x 768, and the size a tag of the size list stands for.
namespace PreviewSize {
QString Text(QSize size);
int Tag(QSize size);          // height in the upper 16 bits, width in the lower
QSize FromTag(int tag);
} // namespace PreviewSize

// The preview window: the preview file of the active document in either engine.
class TfrmWebView : public QWidget
{
    Q_OBJECT
public:
    // mainForm is the window that Exit brings back when no caller is given; it does not own this.
    explicit TfrmWebView(QWidget *mainForm = nullptr);
    ~TfrmWebView() override;

    // Reads Left, Top, Width and Height (the browser area) from the section, and writes them
    // back with every save of the settings.
    void LoadFromIni(const QString &iniName, const QString &section);
    // False when the modern engine was asked for and cannot be used; the mode then stays.
    bool SetBrowserMode(bool edgeMode);
    void ShowWebPage(QWidget *caller, const QString &title, const QString &url, const QString &org);
    void ShowWebPage(const QString &title, const QString &url, const QString &org);
    void HideWebPage();

    void SetOnRefresh(TRefreshEvent handler) { m_onRefresh = std::move(handler); }
    bool CanUseWebView() const { return m_canUseWebView; }
    bool EdgeMode() const { return m_edgeMode; }
    QString Home() const { return m_home; }
    QString Org() const { return m_org; }

    // The browser area: client width x (client height - tool panel height).
    QSize BrowserAreaSize() const;
    void SetBrowserArea(QSize size);
    // The engine in use; the modern one exists only once the window was shown in that mode.
    TBrowserView *Browser() const;

    QComboBox *SizeList() const { return m_cbSize; }
    QLineEdit *UrlEdit() const { return m_edURL; }
    QLabel *EngineIcon() const { return m_imgIcon; }
    QWidget *ToolPanel() const { return m_paTop; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    void saveToIni(TUnicodeIniFile &ini) const;
    void ensureBrowser();
    void navigate(const QString &text);
    void refresh();
    void exitClicked();
    void sizeChosen(int index);
    void setSizeEntry(QSize size);
    void updateIcon(bool edge);
    void connectBrowser(TBrowserView *view);

    QWidget *m_paTop = nullptr;
    QLabel *m_imgIcon = nullptr;
    QLineEdit *m_edURL = nullptr;
    QToolButton *m_bbGo = nullptr;
    QComboBox *m_cbSize = nullptr;
    QToolButton *m_bbRefresh = nullptr;
    QToolButton *m_bbBack = nullptr;
    QToolButton *m_bbHome = nullptr;
    QToolButton *m_bbFwd = nullptr;
    QToolButton *m_bbExit = nullptr;
    QStackedWidget *m_browserArea = nullptr;
    TBrowserView *m_classic = nullptr;
    TBrowserView *m_modern = nullptr;

    bool m_canUseWebView = false;
    bool m_edgeMode = false;
    bool m_saveResize = false;
    QSize m_appliedSize;        // size set by the size list, whose resize event may come later
    int m_sizeTag = 0;
    QString m_iniName;
    QString m_section;
    QString m_home;
    QString m_org;
    QUrl m_shownUrl;            // the page shown: asked for by us, or reached by a link
    QByteArray m_shownHash;     // content of the local file last loaded
    QString m_pendingUrl;       // shown once the window (and its engine) is up
    QPointer<QWidget> m_caller;
    QPointer<QWidget> m_mainForm;
    TRefreshEvent m_onRefresh;
};
