#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QTemporaryDir;
class THauptForm;
class TQueltoProgram;
class TUserPrompts;
class TScopedPrompts;

// The whole program for a test: its settings live in a temporary folder that
// names a projects root, so the start asks nothing. While it lives, the file questions
// are cancelled (no modal file dialog stops a test); the other questions show their dialogs.
// Prompts a test installs later (TScriptedPrompts) answer in its place.
class TTestProgram
{
public:
    explicit TTestProgram(const QTemporaryDir &dir);
    ~TTestProgram();

    // Starts the program on the files; nullptr when it did not start.
    THauptForm *Start(const QStringList &files = {});
    // Closes the main window without questions (documents count as saved) and ends the program.
    void Stop();
    THauptForm *MainForm() const;
    QString IniFile() const;
    // A file below the folder "web" with the content.
    QString WebFile(const QString &name, const QByteArray &content) const;

private:
    const QTemporaryDir &m_dir;
    // Declared before the program: they outlive its close.
    std::unique_ptr<TUserPrompts> m_prompts;
    std::unique_ptr<TScopedPrompts> m_promptScope;
    std::unique_ptr<TQueltoProgram> m_program;
};

// Panel index (0 to 5) of the main window's status bar.
QLabel *StatusPanel(const THauptForm *form, int index);
