#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;

// The page "Macros" of the upper panel: the macro list `lbMacros` with its up and down
// buttons and tool bar at the left, the preview `memPreview` at the right.
class TMacroPage : public QWidget
{
    Q_OBJECT
public:
    explicit TMacroPage(QWidget *parent = nullptr);

    QListWidget *MacroList() const { return m_lbMacros; }
    QPlainTextEdit *Preview() const { return m_memPreview; }
    QToolBar *ToolBar() const { return m_toolBar; }
    QToolButton *UpButton() const { return m_btnUp; }
    QToolButton *DownButton() const { return m_btnDown; }

    // Width of the list panel; never below MinListWidth (6 tool buttons + 6).
    int ListWidth() const;
    void SetListWidth(int width);
    int MinListWidth() const;

signals:
    void listWidthChanged(int width);

private:
    QSplitter *m_splitter = nullptr;
    QWidget *m_listPanel = nullptr;
    QListWidget *m_lbMacros = nullptr;
    QPlainTextEdit *m_memPreview = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_btnUp = nullptr;
    QToolButton *m_btnDown = nullptr;
    int m_listWidth = 0;
};
