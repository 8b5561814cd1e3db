#pragma once

#include "editor/WebView.h"

#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QRect>

class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class TBrowserView;
class TUnicodeIniFile;

// The reference window: a browser window shown by the reference command, or modally
// with an OK button. Its browser is created on first use: the modern engine when it can
// be used, else the classic one (local files only).
class TWebBrowserWin : public QDialog
{
    Q_OBJECT
public:
    // mainForm: where messages are centred and what Edit brings back without a caller.
    explicit TWebBrowserWin(QWidget *mainForm = nullptr);
    ~TWebBrowserWin() override;

    // Reads Left, Top, Width, Height (client size) and State (0 normal, 2 maximised), and
    // writes them back with every save of the settings.
    void LoadFromIni(const QString &iniName, const QString &section);
    // Shows url (a file name or an address). With an empty shortcut the window runs
    // modally and the result is true when it closed with OK; otherwise it is shown
    // non-modally, the shortcut switches back to the caller, and the result is false.
    bool Execute(QWidget *caller, const QString &title, const QString &url, const QString &org,
                 bool showOk, const QKeySequence &shortcut);
    void GotoHomePage();

    void SetOnRefresh(TRefreshEvent handler) { m_onRefresh = std::move(handler); }
    QString Home() const { return m_home; }
    QString Org() const { return m_org; }
    // Null until the first Execute.
    TBrowserView *Browser() const { return m_webBrowser; }
    QSize BrowserAreaSize() const;
    void SetBrowserArea(QSize size);

    QLineEdit *UrlEdit() const { return m_edURL; }
    QAction *ActionRefresh() const { return m_actRefresh; }
    QAction *ActionBack() const { return m_actBack; }
    QAction *ActionHome() const { return m_actHome; }
    QAction *ActionFwd() const { return m_actFwd; }
    QAction *ActionEdit() const { return m_actEdit; }
    QAction *ActionExit() const { return m_actExit; }
    QAction *ActionCancel() const { return m_actCancel; }
    QToolBar *ToolBar() const { return m_tbButtons; }
    QWidget *ToolPanel() const { return m_paTop; }

public slots:
    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool createBrowser();
    bool navigate(const QUrl &url);
    void FormActivate();
    void bringCallerToFront();

    QWidget *m_paTop = nullptr;
    QLineEdit *m_edURL = nullptr;
    QPushButton *m_btnSize[3] = {};
    QToolBar *m_tbButtons = nullptr;
    QAction *m_actRefresh = nullptr;
    QAction *m_actBack = nullptr;
    QAction *m_actHome = nullptr;
    QAction *m_actFwd = nullptr;
    QAction *m_actEdit = nullptr;
    QAction *m_actExit = nullptr;
    QAction *m_actCancel = nullptr;
    QWidget *m_browserHost = nullptr;
    TBrowserView *m_webBrowser = nullptr;

    void saveToIni(TUnicodeIniFile &ini) const;

    QString m_iniName;
    QString m_section;
    QPointer<QWidget> m_caller;
    QPointer<QWidget> m_mainForm;
    QString m_home;
    QString m_org;
    TRefreshEvent m_onRefresh;
};
