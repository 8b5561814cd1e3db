#pragma once

#include "editor/MacroFile.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class TSynEdit;

// The main window's commands the page works with (actions 3010-3017).
struct TMacroActions {
    QAction *New = nullptr;
    QAction *Delete = nullptr;
    QAction *Insert = nullptr;
    QAction *Up = nullptr;
    QAction *Down = nullptr;
    QAction *Rename = nullptr;
    QAction *Replace = nullptr;
    QAction *Edit = nullptr; // checkable
};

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

    // The tool bar gets New, Replace, Insert, Rename, Delete and Edit; the side buttons Up and Down.
    void SetActions(const TMacroActions &actions);
    const TMacroActions &Actions() const { return m_actions; }
    // The editor of the active document, nullptr when there is none.
    std::function<TSynEdit *()> ActiveEditor;
    // Caption of the questions ("Quelto" and the version).
    std::function<QString()> Caption;

    // The list from the file (missing: empty); false with the reason when it cannot be read.
    bool LoadMacros(const QString &fileName, QString *errorText = nullptr);
    // A running edit is stored first.
    TResult<> SaveMacros(const QString &fileName);
    QList<TMacro> Macros() const;
    int Count() const;
    int CurrentIndex() const;
    void SetCurrentIndex(int index);

    void NewMacro();
    void ReplaceMacro();
    void RenameMacro();
    void DeleteMacro();
    void InsertMacro();
    // Down: the preview becomes editable; up: its text becomes the selected macro's text.
    void EditMacro(bool on);
    // Ends a running edit as releasing the Edit button does.
    void EndEdit();
    bool Editing() const;
    void MoveUp();
    void MoveDown();
    void ShowPreview();

signals:
    void listWidthChanged(int width);
    // The list or a macro's text changed (the owner writes the macro file).
    void macrosChanged();

private:
    QSplitter *m_splitter = nullptr;
    QWidget *m_listPanel = nullptr;
    QListWidget *m_lbMacros = nullptr;
    QPlainTextEdit *m_memPreview = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_btnUp = nullptr;
    QToolButton *m_btnDown = nullptr;
    int m_listWidth = 0;
    TMacroActions m_actions;

    QWidget *buttonOf(QAction *action) const;
    void addMacro(const QString &description, const QString &text);
    int indexOfDescription(const QString &description) const;
    QString selectionText() const;
    QString caption() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
