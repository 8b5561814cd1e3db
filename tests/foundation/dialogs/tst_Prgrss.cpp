/*
 * Checks a progress bar at three levels: free functions that turn sizes and positions into
 * rectangles, the step and timer logic of TCustomProgress, and the pixels painted by
 * TNewProgressBar. The geometry tests pass plain numbers and need no event loop; the moving-bar
 * functions take offset and direction by reference and change them. The widget tests set
 * properties first, then read the state or render into a QImage. Integer colours are in $00BBGGRR
 * order, the expected ones are QColor.
 */
#include "foundation/dialogs/Prgrss.h"

#include <QImage>
#include <QtTest>

// Qt Test fills a table from a slot named x_data and then runs x once per row, so the two names
// must stay in step, and column names and types must match the QFETCH lines.
class tst_Prgrss : public QObject
{
    Q_OBJECT
private slots:
    void inset_data();
    void inset();
    void normalBar_data();
    void normalBar();
    void reverseFlipsAtEnd();
    void continuousRestarts();
    void colorDistance_data();
    void colorDistance();
    void nudgeStepsOnceInElevenNudges();
    void styleStartsTimer();
    void timerMovesIndicator();
    void paintsBarInBarColor();
    void styleColours_data();
    void styleColours();
};

void tst_Prgrss::inset_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("inset");
    QTest::newRow("default border") << 11 << 1 << 2;
    // The other two rows fit border + 1; here that would be 4, the whole height, and leave no room
    // for a bar.
    QTest::newRow("low bar limits the inset") << 4 << 3 << 1;
    QTest::newRow("no border") << 11 << 0 << 1;
}

void tst_Prgrss::inset()
{
    QFETCH(int, height);
    QFETCH(int, border);
    QFETCH(int, inset);
    QCOMPARE(ProgressInset(height, border), inset);
}

void tst_Prgrss::normalBar_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("right"); // exclusive
    // A width of 151 less an inset of 2 on both sides leaves 147 pixels. 40 of 100 gives 58.8,
    // rounded to 59, and the left inset of 2 makes the right edge 61.
    QTest::newRow("40 of 100 rounds 58.8 up") << 40 << 0 << 100 << 61;
    QTest::newRow("full") << 100 << 0 << 100 << 149;
    QTest::newRow("offset range") << 15 << 10 << 20 << 2 + 74; // 73.5 rounds away from zero
}

void tst_Prgrss::normalBar()
{
    QFETCH(int, pos);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, right);
    const QRect r = NormalBarRect(QSize(151, 11), 2, pos, min, max);
    QCOMPARE(r.left(), 2);
    QCOMPARE(r.top(), 2);
    QCOMPARE(r.left() + r.width(), right);
    QCOMPARE(r.top() + r.height(), 9);
}

void tst_Prgrss::reverseFlipsAtEnd()
{
    // At offset 99 the bar would start at 2 + 99 and run past the right inset, so the call turns
    // the direction and restarts offset at 0. The rectangle still lies at the right end, left edge
    // 99, because offset does not count from the left on the way back.
    int offset = 151 - 50 - 2;
    bool forward = true;
    const QRect r = ReverseBarRect(QSize(151, 11), 2, 50, offset, forward);
    QCOMPARE(offset, 0);
    QVERIFY(!forward);
    QCOMPARE(r.left(), 151 - 50 - 2);
    QCOMPARE(r.width(), 50);
    offset = 10;
    forward = true;
    QCOMPARE(ReverseBarRect(QSize(151, 11), 2, 50, offset, forward).left(), 12);
}

void tst_Prgrss::continuousRestarts()
{
    // The tail of the bar, 196 - 50 = 146, has nearly left the control, so offset starts again at
    // 5. A bar from -45 to 5 is then clipped at the inset, which leaves 2 to 5.
    int offset = 50 + 151 - 5;
    const QRect r = ContinuousBarRect(QSize(151, 11), 2, 50, offset);
    QCOMPARE(offset, 5);
    QCOMPARE(r.left(), 2);
    QCOMPARE(r.left() + r.width(), 5);
    offset = 120; // sliding: offset - BarWidth .. offset
    const QRect mid = ContinuousBarRect(QSize(151, 11), 2, 50, offset);
    QCOMPARE(mid.left(), 70);
    QCOMPARE(mid.left() + mid.width(), 120);
}

void tst_Prgrss::colorDistance_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<int>("distance");
    QTest::newRow("black and white") << 0x000000u << 0xFFFFFFu << 255;
    QTest::newRow("same colour") << 0x123456u << 0x123456u << 0;
    QTest::newRow("plain and system colour") << 0x123456u << uint(clBtnFace) << 255;
    // The values fit a root of summed squares scaled to 255: one full channel gives 255 / sqrt(3)
    // = 147.2, three give 255.
    QTest::newRow("one channel") << 0x000000u << 0x0000FFu << 147;
}

void tst_Prgrss::colorDistance()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(int, distance);
    QCOMPARE(ColorDistance(a, b), distance);
}

void tst_Prgrss::nudgeStepsOnceInElevenNudges()
{
    TCustomProgress progress;
    progress.SetProgressStatus(psNudge);
    QVERIFY(!progress.TimerActive());
    int steps = 0;
    progress.OnIncrement = [&](QObject *) { ++steps; };
    // Ten calls only count and the eleventh makes one step. The next eleven give exactly one more,
    // so the count restarts after a step.
    for (int i = 0; i < 10; ++i)
        progress.Nudge();
    QCOMPARE(steps, 0);
    progress.Nudge();
    QCOMPARE(steps, 1);
    QCOMPARE(progress.ProgressCurrent(), 2);
    for (int i = 0; i < 11; ++i)
        progress.Nudge();
    QCOMPARE(steps, 2);
    progress.Stop();
    progress.Nudge();
    QCOMPARE(steps, 2);
}

void tst_Prgrss::styleStartsTimer()
{
    TNewProgressBar bar;
    QCOMPARE(bar.size(), QSize(151, 11));
    QVERIFY(!bar.TimerActive());
    bar.SetStyle(npsContinuous);
    QVERIFY(bar.TimerActive());
    QCOMPARE(bar.ProgressCurrent(), 5);
    // Pausing stops the timer but leaves the status at psOn, so TimerActive and ProgressStatus are
    // separate states.
    bar.Pause(true);
    QVERIFY(!bar.TimerActive());
    QCOMPARE(bar.ProgressStatus(), psOn);
    bar.SetStyle(npsNormal);
    QVERIFY(!bar.TimerActive());
    QCOMPARE(bar.Position(), 0);
    // Max equal to Min: an empty bar, no division.
    bar.SetMax(0);
    bar.SetPosition(5);
    QVERIFY(bar.CurrentBarRect().isEmpty());
}

void tst_Prgrss::timerMovesIndicator()
{
    TCustomProgress progress;
    int steps = 0;
    progress.OnIncrement = [&](QObject *) { ++steps; };
    progress.Start();
    // The timer fires only while events are processed; QTRY_VERIFY keeps them running until three
    // steps are made or its timeout ends the test.
    QTRY_VERIFY(steps >= 3);
    progress.Stop();
    QVERIFY(!progress.TimerActive());
}

void tst_Prgrss::paintsBarInBarColor()
{
    TNewProgressBar bar;
    bar.SetTransparent(false);
    bar.SetBackColor(0xFFFFFF);
    bar.SetBarColor(0x0000FF); // red in $00BBGGRR
    bar.SetPosition(50);
    QImage image(bar.size(), QImage::Format_RGB32);
    bar.render(&image);
    // With a range of 0 to 100 the bar ends at 2 + 74 = 76, so x = 10 lies in it and x = 140
    // beyond it.
    QCOMPARE(QColor(image.pixel(10, 5)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(140, 5)), QColor(Qt::white));
}

void tst_Prgrss::styleColours_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("expectedBar");
    QTest::addColumn<QColor>("expectedBack");
    // #353535 against #2a2a2a: distance 11, the combo colour would vanish in the panel
    QTest::newRow("dark style, close colours: bar colour")
        << QColor(0x35, 0x35, 0x35) << QColor(0x2a, 0x2a, 0x2a) << false << QColor(Qt::red) << QColor(0x35, 0x35, 0x35);
    QTest::newRow("style with a distinct combo colour")
        << QColor(0xe0, 0xe0, 0xe0) << QColor(0x20, 0x40, 0x80) << false << QColor(0x20, 0x40, 0x80)
        << QColor(0xe0, 0xe0, 0xe0);
    QTest::newRow("transparent: the control's own colour")
        << QColor(0x35, 0x35, 0x35) << QColor(0x2a, 0x2a, 0x2a) << true << QColor(Qt::red) << QColor(0x35, 0x35, 0x35);
}

// Under a palette of its own (a desktop theme, a dark look) the bar takes the style's panel
// and combo-box colours, not the colours set for the platform's own look.
void tst_Prgrss::styleColours()
{
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    QFETCH(bool, transparent);
    QFETCH(QColor, expectedBar);
    QFETCH(QColor, expectedBack);
    TNewProgressBar bar;
    QPalette pal = bar.palette();
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::Base, base);
    bar.setPalette(pal);
    bar.SetTransparent(transparent);
    bar.SetBackColor(0xFFFFFF);
    bar.SetBarColor(0x0000FF); // red in $00BBGGRR
    bar.SetPosition(50);
    QImage image(bar.size(), QImage::Format_RGB32);
    // Green is not among the expected colours, so a pixel that render leaves unpainted fails the
    // comparison instead of passing by chance.
    image.fill(Qt::green);
    bar.render(&image);
    QCOMPARE(QColor(image.pixel(10, 5)), expectedBar);
    QCOMPARE(QColor(image.pixel(140, 5)), expectedBack);
}

QTEST_MAIN(tst_Prgrss)
#include "tst_Prgrss.moc"
