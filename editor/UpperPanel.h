#pragma once

#include <QWidget>

class QStackedWidget;

// The panel above the documents: one page at a time (the text macros, the search
// results) in the page stack `pcTop`, and below it the 2-pixel bar `pnlSplit` that
// drags its height. Height 0 hides both.
//
// Adding a page: AddPage(page) once, then ShowPage(page) and SetPagesHeight(h).
// The main window decides which page shows when (its services: ShowUpperPage, LinkUpperPage).
class TUpperPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TUpperPanel(QWidget *parent = nullptr);

    QStackedWidget *Pages() const { return m_pcTop; }
    QWidget *SplitBar() const { return m_pnlSplit; }
    // The panel takes ownership; returns the page's index.
    int AddPage(QWidget *page);
    void ShowPage(QWidget *page);
    QWidget *CurrentPage() const;

    // Height of the page stack; 0 hides the panel.
    int PagesHeight() const { return m_height; }
    void SetPagesHeight(int height);
    // The least height a drag leaves (stored heights below it are not kept at start).
    static constexpr int MinDragHeight = 100;

signals:
    // The bar was dragged to a new page height (emitted when the mouse is released).
    void heightDragged(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStackedWidget *m_pcTop = nullptr;
    QWidget *m_pnlSplit = nullptr;
    int m_height = 0;
    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartHeight = 0;
};
