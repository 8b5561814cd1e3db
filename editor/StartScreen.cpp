/*
 * Paints a small splash window and runs a timed sequence of names in its project label. ShowNames
 * starts the sequence and Recheck moves it on, whether called by the pause timer, by a show event,
 * after SkipPauses or from outside. A sequence is running while m_nameIndex is 0 or more, and
 * texts that arrive meanwhile are parked until finishNames puts them in their labels. Time counts
 * towards a name's pause just while the window is visible, so the show and hide events start and
 * stop the clock.
 */
#include "editor/StartScreen.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"

#include <QApplication>
#include <QCloseEvent>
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
    // The top margin keeps the labels below the "</>" that paintEvent draws between y = 8 and y =
    // 48.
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
    m_pauseTimer.setSingleShot(true);
    // A coarse timer may fire early; the pause is a minimum.
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, &TStartScreen::Recheck);
}

void TStartScreen::ShowMsg(const TFileVersionInfo &versInfo)
{
    m_lblVers->setText(versInfo.Comments);
    // Breaks the notice at its commas: "A, B" becomes "A" and, on the next line, "B" indented by
    // four spaces.
    m_lblCop->setText(QString(versInfo.Copyright).replace(QLatin1String(", "), QLatin1String("\n    ")));
    m_lblProject->clear();
    m_lblFiles->clear();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For an available area of 1920 x 1040 at the origin, the centre is (959, 519) and the
        // window moves to (809, 407).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TStartScreen::ShowStatus(const QString &text)
{
    // A later text replaces an earlier parked one. The optional tells an empty text, which clears
    // the label at the end, from no text at all.
    if (!NamesShown())
        m_laterStatus = text;
    else
        m_lblStat->setText(text);
}

void TStartScreen::ShowProject(const QString &text)
{
    if (!NamesShown())
        m_laterProject = text;
    else
        m_lblProject->setText(text);
}

void TStartScreen::ShowFileName(const QString &fileName)
{
    if (!NamesShown())
        m_laterFile = fileName;
    else
        setFileText(fileName);
}

void TStartScreen::ShowNames(const QStringList &names, int pauseMs, std::function<bool(int)> ready)
{
    m_names = names;
    m_pauseMs = qMax(0, pauseMs);
    m_ready = std::move(ready);
    if (m_names.isEmpty()) {
        // NamesDone is emitted before ShowNames returns here, so a listener must be connected
        // beforehand.
        finishNames();
        return;
    }
    showName(0);
    // With no pause and every name ready, the whole sequence can finish inside this call.
    Recheck();
}

void TStartScreen::showName(int index)
{
    m_nameIndex = index;
    m_lblProject->setText(m_names.at(index));
    // The pause counts from after whoever watches has seen the name.
    emit NameShown(m_names.at(index));
    // Time from the previous name must not count. If the window is hidden, the clock stays invalid
    // until showEvent starts it.
    m_nameSeenMs = 0;
    if (isVisible())
        m_nameClock.start();
    else
        m_nameClock.invalidate();
}

qint64 TStartScreen::nameShownMs() const
{
    // Adds the visible stretches: 300 ms before hiding and 200 ms since the window came back give
    // 500.
    return m_nameSeenMs + (m_nameClock.isValid() ? m_nameClock.elapsed() : 0);
}

void TStartScreen::Recheck()
{
    // One name after another while each has had its time and its work is done.
    while (!NamesShown()) {
        // With a pause of 1000 ms and 400 ms seen, 600 ms are left and the timer is set for that.
        const qint64 left = m_skipPauses ? 0 : m_pauseMs - nameShownMs();
        if (left > 0) {
            // While the screen is hidden (a question over it) the name waits to be seen.
            if (m_nameClock.isValid())
                m_pauseTimer.start(int(left));
            return;
        }
        // No timer is started for work that is not done, so whoever finishes it has to call
        // Recheck.
        if (m_ready && !m_ready(m_nameIndex))
            return;
        if (m_nameIndex + 1 >= m_names.size()) {
            finishNames();
            return;
        }
        showName(m_nameIndex + 1);
    }
}

void TStartScreen::SkipPauses()
{
    // The flag stays set, so a later ShowNames runs without pauses as well.
    m_skipPauses = true;
    // Recheck runs from the event loop, so m_ready and the signals are not called inside the
    // caller, which may be closeEvent.
    if (!NamesShown())
        QTimer::singleShot(0, this, &TStartScreen::Recheck);
}

void TStartScreen::finishNames()
{
    m_pauseTimer.stop();
    // Ends the running state before NamesDone goes out, so a slot that calls ShowStatus writes
    // straight to the label.
    m_nameIndex = -1;
    m_ready = nullptr;
    if (m_laterStatus)
        m_lblStat->setText(*m_laterStatus);
    // If no project text was parked, the last name stays in the label.
    if (m_laterProject)
        m_lblProject->setText(*m_laterProject);
    if (m_laterFile)
        setFileText(*m_laterFile);
    m_laterStatus.reset();
    m_laterProject.reset();
    m_laterFile.reset();
    emit NamesDone();
}

void TStartScreen::closeEvent(QCloseEvent *event)
{
    // A closed window is hidden and its clock stands still, so a remaining pause would hold up the
    // sequence for good. Without pauses it depends on readiness alone.
    SkipPauses();
    QWidget::closeEvent(event);
}

void TStartScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A clock that is already running must not be restarted, or the time it has counted would be
    // lost.
    if (!NamesShown() && !m_nameClock.isValid()) {
        m_nameClock.start();
        Recheck();
    }
}

void TStartScreen::hideEvent(QHideEvent *event)
{
    if (!NamesShown() && m_nameClock.isValid()) {
        // Saves the elapsed time before the clock is invalidated. The timer is stopped because the
        // pause does not run on while hidden, and showEvent works out the rest.
        m_nameSeenMs += m_nameClock.elapsed();
        m_nameClock.invalidate();
        m_pauseTimer.stop();
    }
    QWidget::hideEvent(event);
}

void TStartScreen::setFileText(const QString &fileName)
{
    // Shorten by whole folders until the text fits the label.
    const QFontMetrics fm(m_lblFiles->font());
    // The layout's left and right margins of 20 leave 260 of the 300 pixels.
    const int avail = width() - 40;
    QString text = fileName;
    // Every turn shortens the full name again, to one character less, not the previous result. The
    // last length tried is 5.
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
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so shrinking
    // it keeps the right and bottom edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 8, width(), 40), Qt::AlignCenter, QStringLiteral("</>"));
}
