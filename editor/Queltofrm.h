#pragma once

#include "editor/QueltofrmSettings.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMdiArea;
class QMenu;
class QAction;
class QLabel;
class TStartScreen;
class TUnicodeIniFile;

// The main window: frame of the document windows, owner of the settings.
class THauptForm : public QMainWindow
{
    Q_OBJECT

public:
    // args: the command-line arguments after the program name.
    explicit THauptForm(const QStringList &args, QWidget *parent = nullptr);
    ~THauptForm() override;

    // Runs once after all forms exist; false: the program must not run on.
    bool Init();

    // Writes the settings file and its companions; false (after telling the user)
    // when the settings file could not be written.
    bool SaveSettings();

    QString AppPath;
    QString UserPath;
    QString DictPath;
    QString IniName;
    QString LogName;
    QStringList ComLineFiles;
    QString ProgVersName;
    QString ProgVers;
    QString ProgVersDate;
    bool IdeDecComma = true;
    int ProjectIndex = -1;
    TEditorSettings Settings;

    TStartScreen *StartScreen() const { return m_startScreen; }
    QAction *QuitAction() const { return m_actQuit; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QStringList &args);
    void ReadCommandLine(const QStringList &args);
    void ReadSettings();
    void CreateMenus();
    void FormShow();
    void FormClose();
    TFormDefaults FormDefaults() const;

    QMdiArea *m_mdiArea = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_actQuit = nullptr;
    QPointer<TStartScreen> m_startScreen;
    bool m_shownOnce = false;
    bool m_closed = false;
};
