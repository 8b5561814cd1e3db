#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

struct TFileVersionInfo;
class QLabel;

// The borderless window shown while the main window initialises.
class TStartScreen : public QWidget
{
    Q_OBJECT

public:
    explicit TStartScreen(QWidget *parent = nullptr);

    void ShowMsg(const TFileVersionInfo &versInfo);
    void ShowStatus(const QString &text);
    void ShowProject(const QString &text);
    // Shortened in its folder part to fit the label.
    void ShowFileName(const QString &fileName);

    // Shows the names in the project label one after another, the first at once, each
    // for at least pauseMs and until ready(its index) holds (Recheck asks again). While
    // they run, ShowStatus, ShowProject and ShowFileName keep their texts for the end.
    void ShowNames(const QStringList &names, int pauseMs, std::function<bool(int)> ready = {});
    void Recheck();
    // No more pauses (nobody is to read the names any more); readiness is still awaited.
    void SkipPauses();
    // No names are running (any more).
    bool NamesShown() const { return m_nameIndex < 0; }

    QString StatusText() const;
    QString ProjectText() const;
    QString VersionText() const;
    QString NoticeText() const;

signals:
    void NameShown(const QString &name);
    void NamesDone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showName(int index);
    qint64 nameShownMs() const;
    void finishNames();
    void setFileText(const QString &fileName);

    QStringList m_names;
    int m_nameIndex = -1;
    int m_pauseMs = 0;
    std::function<bool(int)> m_ready;
    QElapsedTimer m_nameClock; // runs while the screen is visible
    qint64 m_nameSeenMs = 0; // how long the name was seen before the screen was last hidden
    QTimer m_pauseTimer;
    bool m_skipPauses = false;
    // What was to be shown while the names ran.
    std::optional<QString> m_laterStatus, m_laterProject, m_laterFile;

    QLabel *m_lblVers = nullptr;
    QLabel *m_lblCop = nullptr;
    QLabel *m_lblStat = nullptr;
    QLabel *m_lblProject = nullptr;
    QLabel *m_lblFiles = nullptr;
};
