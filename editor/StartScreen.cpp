#include "editor/StartScreen.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TStartScreen::TStartScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StartScreen"));
    setFixedSize(300, 225);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 70, 20, 16);
    auto *title = new QLabel(QStringLiteral("Quelto"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    title->setFont(big);
    m_lblVers = new QLabel(this);
    m_lblCop = new QLabel(this);
    m_lblCop->setStyleSheet(QStringLiteral("color: #c00000"));
    m_lblStat = new QLabel(this);
    m_lblProject = new QLabel(this);
    m_lblProject->setStyleSheet(QStringLiteral("color: #c00000"));
    m_lblFiles = new QLabel(this);
    layout->addWidget(title);
    layout->addWidget(m_lblVers);
    layout->addWidget(m_lblCop);
    layout->addStretch(1);
    layout->addWidget(m_lblStat);
    layout->addWidget(m_lblProject);
    layout->addWidget(m_lblFiles);
    GnuGetText::TranslateComponent(this);
}

void TStartScreen::ShowMsg(const TFileVersionInfo &versInfo)
{
    m_lblVers->setText(versInfo.Comments);
    m_lblCop->setText(QString(versInfo.Copyright).replace(QLatin1String(", "), QLatin1String("\n    ")));
    m_lblProject->clear();
    m_lblFiles->clear();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TStartScreen::ShowStatus(const QString &text) { m_lblStat->setText(text); }
void TStartScreen::ShowProject(const QString &text) { m_lblProject->setText(text); }

void TStartScreen::ShowFileName(const QString &fileName)
{
    // Shorten by whole folders until the text fits the label.
    const QFontMetrics fm(m_lblFiles->font());
    const int avail = width() - 40;
    QString text = fileName;
    for (int len = int(fileName.size()); len > 4 && fm.horizontalAdvance(text) > avail; --len)
        text = ShortenPath(fileName, len);
    m_lblFiles->setText(text);
}

QString TStartScreen::StatusText() const { return m_lblStat->text(); }
QString TStartScreen::ProjectText() const { return m_lblProject->text(); }
QString TStartScreen::VersionText() const { return m_lblVers->text(); }
QString TStartScreen::NoticeText() const { return m_lblCop->text(); }

void TStartScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    g.setColorAt(0.35, QColor(0xe8, 0xf0, 0xfa));
    g.setColorAt(1, QColor(0xff, 0xff, 0xff));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x1d, 0x4e, 0x89));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 8, width(), 40), Qt::AlignCenter, QStringLiteral("</>"));
}
