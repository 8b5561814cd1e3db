#pragma once

#include "platform/SynEditKeyCmds.h"

#include <QObject>
#include <QString>

class TKeyboardDialog;
class TMainWindowServices;
class TShowKeyCodes;

// The program's keyboard layout: the strokes the main window's key dispatch and every document
// run by, the key file beside the settings file, and Preferences > "&Editor" > "&Keyboard ..".
class TKeyboardCommands : public QObject
{
    Q_OBJECT

public:
    explicit TKeyboardCommands(TMainWindowServices &services);
    ~TKeyboardCommands() override;

    // The two commands in their menu and the layout dialog with its overview.
    void Install();
    // At start, once every command of the window exists: registers the commands for the dialog,
    // then the key file when valid (completed by the missing commands), else the defaults; the
    // menus show the keys.
    void LoadKeyLayout();
    // The key file, written when the layout changes and at the end; false after telling the user.
    bool SaveKeyLayout();

    // The layout in use; a document takes it when it opens.
    TSynEditKeyStrokes &KeyStrokes() { return m_actKeyStrokes; }
    const TSynEditKeyStrokes &KeyStrokes() const { return m_actKeyStrokes; }

    TKeyboardDialog *KeyboardDialog() const { return m_keyboardDialog; }
    TShowKeyCodes *KeyCodesOverview() const { return m_showKeyCodes; }
    // "&Edit layout ...": the dialog on the layout, then every action and document follows it.
    void EditKeyLayout();
    // "&Default layout ...": with a document, after a question, the default layout.
    void DefaultKeyLayout();

private:
    // The settings file's name with "key".
    QString KeyFileName() const;
    // The menus and every document show and run the layout now; the key file is written.
    void ApplyLayout();

    TMainWindowServices &m_services;
    TSynEditKeyStrokes m_actKeyStrokes;
    // Both live as long as the main window.
    TKeyboardDialog *m_keyboardDialog = nullptr;
    TShowKeyCodes *m_showKeyCodes = nullptr;
};
