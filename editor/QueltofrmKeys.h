#pragma once

#include "platform/SynEditKeyCmds.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class TKeyboardDialog;
class TMDIForm;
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

    // The two commands in their menu.
    void Install();
    // At start, once every command of the window exists: the layout is to be read, with the
    // document commands of the first document window (GiveKeyStrokes), so that no window is
    // built for their sake alone. Reading registers the commands for the dialog, then takes the
    // key file when valid (completed by the missing commands), else the defaults; the menus
    // show the keys.
    void LoadKeyLayout();
    // A new document window takes the layout; the first one completes its reading.
    void GiveKeyStrokes(TMDIForm &doc);
    // The key file, written when the layout changes and at the end (not when it was never read);
    // false after telling the user.
    bool SaveKeyLayout();

    // The layout in use; read now, with a temporary document's commands, when it is needed
    // before any document window came.
    TSynEditKeyStrokes &KeyStrokes();

    // The layout dialog and its overview, made when first needed.
    TKeyboardDialog *KeyboardDialog();
    TShowKeyCodes *KeyCodesOverview();
    // "&Edit layout ...": the dialog on the layout, then every action and document follows it.
    void EditKeyLayout();
    // "&Default layout ...": with a document, after a question, the default layout.
    void DefaultKeyLayout();

private:
    // The settings file's name with "key".
    QString KeyFileName() const;
    // The menus and every document show and run the layout now; the key file is written.
    void ApplyLayout();
    // LoadKeyLayout's reading, with a document window's commands.
    void readLayout(const QList<QAction *> &docActions);

    TMainWindowServices &m_services;
    TSynEditKeyStrokes m_actKeyStrokes;
    bool m_layoutWanted = false;
    bool m_layoutRead = false;
    // Both live as long as the main window.
    TKeyboardDialog *m_keyboardDialog = nullptr;
    TShowKeyCodes *m_showKeyCodes = nullptr;
};
