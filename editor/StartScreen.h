#pragma once

#include <QWidget>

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

    QString StatusText() const;
    QString ProjectText() const;
    QString VersionText() const;
    QString NoticeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_lblVers = nullptr;
    QLabel *m_lblCop = nullptr;
    QLabel *m_lblStat = nullptr;
    QLabel *m_lblProject = nullptr;
    QLabel *m_lblFiles = nullptr;
};
