#pragma once

#include "platform/Result.h"

#include <QObject>
#include <QString>

class QAction;
class QToolButton;
class QWidget;
class TMacroPage;
class TMainWindowServices;

// The text macros: their page in the panel above the documents, its button beside "Select
// document", View > "&Text macros", the macro commands and the macro file beside the settings
// file. A left page that shows a page of its own in the panel disables button and command.
class TMacroCommands : public QObject
{
    Q_OBJECT

public:
    explicit TMacroCommands(TMainWindowServices &services);
    ~TMacroCommands() override;

    // The page, the button, the commands and their menu place; the page starts closed.
    void Install();

    TMacroPage *MacroPage() const { return m_macroPage; }
    QToolButton *MacroButton() const { return m_macroButton; }
    // "&Text macros": opens or closes the macro page.
    void ShowMacroPanel(bool show);
    bool MacroPanelShown() const { return m_macrosShown; }
    // Back to the macro page, open or closed as the macro toggle says; button and command enabled.
    void ShowMacroPage();

    // The text macro file (the settings file's name with "mac"): read at start, written with
    // the settings and at each change.
    QString MacroFileName() const;
    void LoadMacros();
    TResult<> SaveMacros();

private:
    void CreateMacroCommands();
    // "UP" while the page is open, "DOWN" while it is closed.
    void UpdateMacroButton();
    void EndMacroEdit();
    // Another page took the panel (nullptr: the macro page may come back).
    void UpperPageChanged(QWidget *page);

    TMainWindowServices &m_services;
    TMacroPage *m_macroPage = nullptr;     // the panel's
    QToolButton *m_macroButton = nullptr;  // the button row's
    QAction *m_showMacros = nullptr;
    bool m_macrosShown = false;
};
