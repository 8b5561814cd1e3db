#pragma once

#include "editor/insert/HtmlConvert.h"

#include <QObject>
#include <QPointer>

class TMainWindowServices;
class TRemoveTagsDialog;

// The main window's HTML-to-text command: the active document as plain text in a new tab.
class TRemoveTagsCommand : public QObject
{
    Q_OBJECT

public:
    explicit TRemoveTagsCommand(TMainWindowServices &services);
    ~TRemoveTagsCommand() override;

    // Answers the documents' "Remove tags".
    void Install();

    // Asks for the options, then opens the text beside the document.
    void RemoveTags();

    // The HTML-to-text options of this run (not stored).
    TRemoveTagsOptions RtOptions{true, true, true, true, true, true, true, 80};

private:
    TMainWindowServices &m_services;
    QPointer<TRemoveTagsDialog> m_removeTagsDialog;
};
