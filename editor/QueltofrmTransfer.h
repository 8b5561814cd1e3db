#pragma once

#include <QObject>

#include <memory>

class QEvent;
class TExtFtp;
class TMainWindowServices;
class TTransferDriver;
class TTransferLog;
class TTransferStatus;

// Publishing of the active project: the menu "P&ublish" (transfer, server folder deletion, the
// transfer log), the log switch and the client certificate's password under Preferences.
// It receives the status window's Cancel (WM_CANCELTRANSFER) and hands it to the running
// transfer.
class TTransferCommands : public QObject
{
    Q_OBJECT

public:
    explicit TTransferCommands(TMainWindowServices &services);
    ~TTransferCommands() override;

    // The FTP client, the log, the status window, the driver; the commands and their menus.
    void Install();

    TTransferDriver *Driver() const { return m_transfer.get(); }
    TTransferStatus *Status() const { return m_transferStatus; }

    void ActionShowLogExecute();
    void ActionKeyPasswordExecute();
    // The publishing commands follow the active project's transfer mode; the commands that
    // would pull the project from under long work are disabled while it runs.
    void UpdateProjectCommands();

protected:
    bool event(QEvent *e) override; // WM_CANCELTRANSFER

private:
    // Hands the active project to the driver; false when long work holds it.
    bool PrepareRun();

    TMainWindowServices &m_services;
    std::unique_ptr<TExtFtp> m_ftp;
    std::unique_ptr<TTransferLog> m_transferLog;
    TTransferStatus *m_transferStatus = nullptr; // child of the window
    // Declared after the client and the log it uses: it and its worker go first.
    std::unique_ptr<TTransferDriver> m_transfer;
};
