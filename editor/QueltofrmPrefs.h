#pragma once

enum THtmlHelp : int;

#include <QObject>

class QAction;
class THtmlOptionsDialog;
class TMainWindowServices;

// The smaller commands of the preferences menu: editor view options, autosave, the source of
// the HTML reference, the external browser and its preview, and saving a template.
class TPreferenceCommands : public QObject
{
    Q_OBJECT

public:
    explicit TPreferenceCommands(TMainWindowServices &services);
    ~TPreferenceCommands() override;

    // The commands, their menu places and the options dialog.
    void Install();
    // The preferences menu in its order, whoever added the items: after every feature is installed.
    void OrderPreferenceMenu();

    THtmlOptionsDialog *OptionsDialog() const { return m_optionsDialog; }
    void ActionEditorViewExecute();
    void ActionAutoSaveExecute();
    void ChooseReference(THtmlHelp mode);
    void ActionExtBrowserExecute();
    void ActionSaveTemplateExecute();

private:
    TMainWindowServices &m_services;
    THtmlOptionsDialog *m_optionsDialog = nullptr;
    QAction *m_autoSave = nullptr;
};
