#pragma once

#include <QStringList>

#include <memory>

class QApplication;
class THauptForm;

// The program body of the editor: forms in their order, Init, message loop.
class TQueltoProgram
{
public:
    TQueltoProgram();
    ~TQueltoProgram();

    // Everything before the message loop. False when Init failed: the program
    // ends without showing its main window.
    bool Start(const QStringList &args);
    THauptForm *MainForm() const { return m_mainForm.get(); }

private:
    std::unique_ptr<THauptForm> m_mainForm;
};

// Chooses and activates the interface language for the given program arguments.
void InitQueltoTranslation(const QStringList &args);

// Makes the locale of the interface language (a code such as "de") the default for dates and
// numbers; the system's locale when it has that language.
void UseInterfaceLocale(const QString &langCode);

// main(): returns the exit status.
int RunQuelto(int argc, char *argv[]);
