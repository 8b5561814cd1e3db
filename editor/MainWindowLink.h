#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QAction;
class TMDIForm;
class TSynEditKeyStrokes;
class TSynEditSpellCheck;
enum TTextStatus : int;

// What a document window asks of the main window. The main window's services
// (MainWindowServices.h) extend it, so a document and a feature ask the same host.
class TMainWindowLink
{
public:
    virtual ~TMainWindowLink() = default;
    // Every call has a do-nothing answer, so a window can live without the main window.
    virtual int GetId() { return 0; }
    virtual void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status) {}
    virtual void ShowStatus(bool updateTabs) {}
    // True only when the document was saved (or nothing needed saving).
    virtual bool SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm) { return true; }
    virtual void PreviousMDI(int id) {}
    virtual void NextMDI(int id) {}
    virtual int GetClientLeft() { return 0; }
    virtual int GetClientTop() { return 0; }
    virtual bool GetCurrentDecMode() { return false; }
    // Gives each action the key of the first stroke whose command is its tag.
    virtual void UpdateKeyStrokes(const TSynEditKeyStrokes &keyStrokes, const QList<QAction *> &actions) {}
    virtual QString HtmPath() const { return {}; } // projects root of the active project, with "/"
    virtual QString ProgVers() const { return {}; }
    virtual bool DynTB() const { return false; }
    virtual void SetDynTB(bool on) {}
    virtual bool LoadingProj() const { return false; }
    // The folder tree shows the folder.
    virtual void ShowFolderInTree(const QString &folder) {}
    // The spell checker shared by the documents; nullptr when there is none.
    virtual TSynEditSpellCheck *SpellChecker() const { return nullptr; }
    // Display names and language ids of the loaded dictionaries.
    virtual QList<QPair<QString, quint16>> DictLanguages() const { return {}; }
    // The active document as plain text in a new text window.
    virtual void RemoveTags() {}
};
