#pragma once

#include "editor/QueltofrmTypes.h"

#include <QObject>
#include <QTabBar>

#include <functional>

class TMainWindowServices;
class TMDIForm;

// The row of file tabs below the documents: painted by us, reordered by dragging,
// Ctrl+click closes the active document.
class TFileTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TFileTabBar(QWidget *parent = nullptr);

    TTabInfo Info(int index) const;
    void SetInfo(int index, const TTabInfo &info);
    int InsertTab(int index, const QString &caption, const TTabInfo &info);
    // Whether the tab's document is modified (draws the red marker).
    std::function<bool(int index)> IsModified;

    int HintIndex() const { return m_hintIndex; }
    int OrgTabIndex() const { return m_orgTabIndex; }
    int LastTabIndex() const { return m_lastTabIndex; }
    void ResetHover();

signals:
    void closeRequested();
    void hoverChanged(int index);   // -1 when the mouse left the row
    void tabDropped(int from, int to);
    void contextMenuAt(int index, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QSize tabSizeHint(int index) const override;
    void tabRemoved(int index) override;

private:
    int m_hintIndex = -1;
    int m_orgTabIndex = -1;
    int m_lastTabIndex = -1;
};

// The file tabs feature: one tab per document window, in the order the user gave them; a tab
// selects its document, its popup closes, saves or shows the file in the explorer.
class TFileTabs : public QObject
{
    Q_OBJECT

public:
    explicit TFileTabs(TMainWindowServices &services);
    ~TFileTabs() override;

    // Makes the bar below the documents.
    void Install();
    TFileTabBar *Bar() const { return m_tabs; }
    // The window is being destroyed: the bar's signals reach nothing any more.
    void Detach();

    // While quiet, a change of the current tab selects no document: the window changes the
    // tabs itself and brings the document to the front on its own.
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    bool Quiet() const { return m_quiet; }
    // A new tab after tab `after` (first when there are none), made current quietly.
    int AddTab(int after, const QString &caption, const TTabInfo &info);
    void RemoveTab(int index);
    void RemoveAll();
    int Count() const;
    int CurrentIndex() const;
    // The tab becomes the current one, and its document comes to the front unless quiet.
    void SelectTab(int index);
    // Another file for the tab; nothing when there is no such tab.
    void SetInfo(int index, const TTabInfo &info);
    // The modified markers are drawn again.
    void Repaint();
    // The tab under the mouse, -1 when none.
    int HintIndex() const;
    void ResetHover();
    // Each document learns the index of its tab (-1: none).
    void Renumber(const QList<TMDIForm *> &docs) const;
    // select: the active document's tab becomes the current one (quietly); the bar is repainted.
    void UpdateTabs(const TMDIForm *active, bool select);
    // The document of the tab comes to the front.
    void SelectTabWindow(int tabIndex);
    // The file names of the tabs, left to right.
    QStringList FileNames() const;

private:
    void TabHover(int index);
    void TabDropped(int from, int to);
    void TabContextMenu(int index, const QPoint &globalPos);

    TMainWindowServices &m_services;
    TFileTabBar *m_tabs = nullptr;
    bool m_quiet = false;
};
