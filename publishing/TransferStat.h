#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>

class QFontMetrics;
class QLabel;
class QListWidget;
class QPushButton;
class TNewProgressBar;
class TUnicodeIniFile;

// Sent to the object that the driver names when the user cancels a running transfer.
inline constexpr QEvent::Type WM_CANCELTRANSFER = QEvent::Type(QEvent::User + 1);

// Fits a path into a pixel width, the ellipsis standing for left-out folders:
// "/srv/www/site/img/logo.png" -> "/srv/.../logo.png".
QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width);

// The window of a running transfer or deletion: destination, action, folder, file, progress
// of the file and a protocol; at the end a modal summary. Created once and reused per run.
class TTransferStatus : public QDialog {
    Q_OBJECT
public:
    explicit TTransferStatus(QWidget *parent = nullptr);
    ~TTransferStatus() override;

    // Reads Top, Left, Width and Height (client size) when both names are given; from then on
    // the window writes them back with every save of the settings.
    void LoadFromIni(const QString &iniName, const QString &section);
    // The geometry into the section LoadFromIni named, once the window has one of the user's.
    void SaveToIni(TUnicodeIniFile &ini) const;

    // Starts a run: shows the window non-modal; Cancel notifies cfHandle (may be null).
    void ShowWindow(QObject *cfHandle, const QString &title, const QString &dest,
                    const QString &action);
    // Turns the window into the modal summary of the run; returns when the user closes it.
    void CloseWindow(int nDel, int nCop);

    void SetPosition(int position);
    void SetAction(const QString &text);
    void SetError(const QString &text);
    void SetStatus(const QString &text);
    void SetTarget(const QString &text);
    void SetDirectory(const QString &text);

    // What failed and why (a file or folder and the cause), shown below the summary's error
    // text; cleared by ShowWindow.
    void SetFailure(const QString &text) { m_failure = text; }
    QString Failure() const { return m_failure; }
    // The summary's text as shown.
    QString StatusText() const;

    void StartDelete();
    void StartSync();
    void StartCopy();
    // Bytes of size done; a size of 0 or less clears the bar and its text.
    void UpdateProgress(qint64 bytes, qint64 size);

    // The user pressed Cancel (or OK on the summary); read by the driver between steps.
    bool Stopped() const { return m_stopped.load(); }
    const std::atomic<bool> &StopFlag() const { return m_stopped; }
    bool SummaryShown() const { return m_wStatus; }
    // Puts the protocol lines that wait for the next paint into the list now.
    void FlushLog();

    void reject() override;
    // Shortest time between two paints of the window while it runs: a run of many small
    // files changes the texts far more often than anybody can read them.
    static constexpr int PaintIntervalMs = 40;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void paintNow();
    void buttonClick();
    void addLogLine(const QString &line, bool select);
    int pathWidth() const;

    QLabel *m_actionLabel = nullptr;
    QLabel *m_destLabel = nullptr;
    QLabel *m_dirLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_button = nullptr;
    TNewProgressBar *m_pbTransfer = nullptr;
    QLabel *m_progLabel = nullptr;
    QListWidget *m_lbxLog = nullptr;

    QPointer<QObject> m_handle;
    int m_cw = 0;
    bool m_wStatus = false;
    QString m_failure;
    std::atomic<bool> m_stopped {false};
    QString m_iniName;
    QString m_iniSection;
    bool m_geometryKnown = false; // read from the section, or shown once: worth writing back
    QElapsedTimer m_lastPaint;
    QTimer m_paintTimer;
    bool m_paintHeld = false;
    // Protocol lines not yet in the list: they go in together, once per paint interval.
    QStringList m_pendingLines;
    int m_pendingSelect = -1; // the last line to select among them
    QTimer m_logTimer;
};
