/*
 * Tests for window placement, text measuring, file dialog filters and a hint that hides itself.
 * The geometry functions take plain rectangles and points, so their tables can describe monitors
 * that need not exist. The later tests use real widgets and the primary screen, and derive their
 * expected values from the geometry found at run time. The hint tests depend on a running event
 * loop, because the timer and its signal are delivered there.
 */
#include "foundation/WinUtils.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class tst_WinUtils : public QObject
{
    Q_OBJECT

private slots:
    void fitToWorkArea_data();
    void fitToWorkArea();
    void fitIntoArea_data();
    void fitIntoArea();
    void freeAreaBetween_data();
    void freeAreaBetween();
    void nearestScreen_data();
    void nearestScreen();
    void positionedAt_data();
    void positionedAt();
    void countLines_data();
    void countLines();
    void filterIndex_data();
    void filterIndex();
    void textWidths();
    void formPositionOnTheScreen();
    void cornerPositions();
    void timerHintHidesItself();
    void timerHintHiddenEarlyDoesNotTerminate();
};

void tst_WinUtils::fitToWorkArea_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QPoint>("expected");
    const QRect hd(0, 0, 1920, 1040);
    QTest::newRow("inside stays") << QPoint(100, 100) << QSize(400, 300) << hd << 96 << QPoint(100, 100);
    // The window would end at 1900 + 400, past 1920, so it moves to 1920 - 400 - 20 = 1500.
    // Vertically the margin is 30: 1040 - 300 - 30 = 710.
    QTest::newRow("bottom right corner at 96 dpi") << QPoint(1900, 1000) << QSize(400, 300) << hd << 96 << QPoint(1500, 710);
    // At 144 dpi the margins grow by 1.5 to 30 and 45, which gives 1490 and 695.
    QTest::newRow("bottom right corner at 144 dpi") << QPoint(1900, 1000) << QSize(400, 300) << hd << 144 << QPoint(1490, 695);
    QTest::newRow("left of the area") << QPoint(-50, 100) << QSize(400, 300) << hd << 96 << QPoint(20, 100);
    QTest::newRow("above the area") << QPoint(100, -10) << QSize(400, 300) << hd << 96 << QPoint(100, 20);
    // The window ends exactly at 1920. The margin is applied when a window has to move, not to one
    // that just fits.
    QTest::newRow("touching the right edge stays") << QPoint(1520, 0) << QSize(400, 300) << hd << 96 << QPoint(1520, 0);
    // Pulling the window in from the right gives 1920 - 2000 - 20 = -100, which is left of the
    // area, so the left margin decides. The left check has to come last to keep the title's start
    // reachable.
    QTest::newRow("wider than the area ends at the left margin") << QPoint(0, 0) << QSize(2000, 300) << hd << 96 << QPoint(20, 0);
    QTest::newRow("taller than the area ends at the top margin") << QPoint(0, 0) << QSize(300, 1200) << hd << 96 << QPoint(0, 20);
    // The right edge is that of the area, 1920 + 1920 = 3840, less 400 and 20.
    QTest::newRow("second monitor") << QPoint(3800, 500) << QSize(400, 300) << QRect(1920, 0, 1920, 1080) << 96 << QPoint(3420, 500);
}

void tst_WinUtils::fitToWorkArea()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    QFETCH(int, dpi);
    QFETCH(QPoint, expected);
    QCOMPARE(FitToWorkArea(pos, size, area, dpi), expected);
}

void tst_WinUtils::fitIntoArea_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    // The area runs from 30 to 730 vertically. FitIntoArea uses no margins, unlike FitToWorkArea.
    const QRect small(0, 30, 1024, 700);
    QTest::newRow("inside stays") << QRect(100, 100, 400, 300) << small << QRect(100, 100, 400, 300);
    QTest::newRow("over the menu bar moves down") << QRect(10, 10, 400, 300) << small << QRect(10, 30, 400, 300);
    // Both sides are too long, so the size is cut to 1024 by 700 and the position moves to the
    // area's corner.
    QTest::newRow("larger than the area shrinks to it") << QRect(10, 10, 1044, 800) << small << small;
    // The right edge gives 1024 - 400 = 624 and the bottom edge 730 - 300 = 430. The size is kept.
    QTest::newRow("past the right and bottom edges") << QRect(900, 600, 400, 300) << small << QRect(624, 430, 400, 300);
    QTest::newRow("touching the edges stays") << QRect(624, 430, 400, 300) << small << QRect(624, 430, 400, 300);
    QTest::newRow("second screen") << QRect(1800, 10, 600, 400) << QRect(1920, 0, 1600, 1000)
                                   << QRect(1920, 10, 600, 400);
    // With an empty area the wanted rectangle comes back unchanged, negative position included.
    QTest::newRow("no area leaves it") << QRect(-5, -5, 10, 10) << QRect() << QRect(-5, -5, 10, 10);
}

void tst_WinUtils::fitIntoArea()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(FitIntoArea(wanted, area), expected);
}

void tst_WinUtils::freeAreaBetween_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QList<QRect>>("kept");
    QTest::addColumn<QRect>("expected");
    const QRect big(0, 0, 1600, 1000);
    const QRect menu(0, 24, 1600, 24);   // below the window's title bar
    const QRect tabs(230, 900, 1370, 28); // above the status bar
    QTest::newRow("nothing kept") << big << QList<QRect>{} << big;
    // The menu bar ends at 24 + 24 = 48 and the tabs begin at 900, which leaves a height of 852.
    QTest::newRow("menu bar and tabs") << big << QList<QRect>{menu, tabs} << QRect(0, 48, 1600, 852);
    // The second band lies above the middle of the area, 384, so it bounds the free space from the
    // top: 300 + 28 = 328, and 768 - 328 = 440 remain.
    QTest::newRow("a band in the upper half keeps what is above it") << QRect(0, 0, 1024, 768)
                                                                    << QList<QRect>{QRect(0, 24, 600, 24), QRect(0, 300, 600, 28)}
                                                                    << QRect(0, 328, 1024, 440);
    // Between the menu bar's end at 200 and the tabs at 400 a height of just 200 would remain. The
    // tabs are covered instead, and the space runs down to 768.
    QTest::newRow("tabs close below the menu bar are given up") << QRect(0, 0, 1024, 768)
                                                               << QList<QRect>{QRect(0, 176, 600, 24), QRect(0, 400, 600, 28)}
                                                               << QRect(0, 200, 1024, 568);
    // A part to the right of the area and an empty rectangle must not narrow the result.
    QTest::newRow("parts off the area do not count") << big << QList<QRect>{QRect(1700, 24, 400, 24), QRect()} << big;
    QTest::newRow("second screen") << QRect(1600, 0, 1024, 768)
                                   << QList<QRect>{QRect(1600, 22, 1024, 22), QRect(1600, 700, 1024, 26)}
                                   << QRect(1600, 44, 1024, 656);
}

void tst_WinUtils::freeAreaBetween()
{
    QFETCH(QRect, available);
    QFETCH(QList<QRect>, kept);
    QFETCH(QRect, expected);
    QCOMPARE(FreeAreaBetween(available, kept), expected);
}

void tst_WinUtils::nearestScreen_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expected");
    QTest::newRow("on the first") << QPoint(10, 10) << 0;
    QTest::newRow("on the second") << QPoint(2000, 10) << 1;
    // The second screen ends at 1200, 300 above the point. The first is off by about 580 sideways
    // and 420 upwards.
    QTest::newRow("below both, closer to the second") << QPoint(2500, 1500) << 1;
    QTest::newRow("left of both") << QPoint(-300, 100) << 0;
}

void tst_WinUtils::nearestScreen()
{
    QFETCH(QPoint, point);
    QFETCH(int, expected);
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1200)};
    QCOMPARE(NearestScreenIndex(point, screens), expected);
    // Without screens there is no index to return, so callers have to check for -1 before using
    // it.
    QCOMPARE(NearestScreenIndex(point, {}), -1);
}

void tst_WinUtils::positionedAt_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("above");
    QTest::addColumn<QPoint>("expected");
    // The form stands at (50, 60) and is 200 high.
    QTest::newRow("ordinary point") << QPoint(300, 400) << false << QPoint(300, 400);
    // A negative coordinate means that the form keeps its own value for that axis. The two axes
    // are treated separately.
    QTest::newRow("negative x keeps the left") << QPoint(-5, 300) << false << QPoint(50, 300);
    QTest::newRow("negative y keeps the top") << QPoint(300, -1) << false << QPoint(300, 60);
    // The form's bottom edge is put at the point, so its top is 400 - 200 = 200.
    QTest::newRow("above ends at the point") << QPoint(300, 400) << true << QPoint(300, 200);
}

void tst_WinUtils::positionedAt()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, above);
    QFETCH(QPoint, expected);
    QCOMPARE(PositionedAt(pos, QPoint(50, 60), 200, above), expected);
}

void tst_WinUtils::countLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // Empty text still takes up one line.
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("one line") << QStringLiteral("a") << 1;
    // CR LF counts as one break, and the final one opens a third, empty line.
    QTest::newRow("final CR LF counts") << QStringLiteral("a\r\nb\r\n") << 3;
    QTest::newRow("LF alone") << QStringLiteral("a\nb") << 2;
}

void tst_WinUtils::countLines()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QCOMPARE(CountLines(text), lines);
}

void tst_WinUtils::filterIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // The index counts pairs of description and masks from 1. The html mask is the second one in
    // the first pair, and still gives 1.
    QTest::newRow("first mask") << QStringLiteral("html") << 1;
    QTest::newRow("case does not matter") << QStringLiteral("HTM") << 1;
    // An unknown mask gives the last pair, so this result cannot be told from a real match there,
    // as the next row shows.
    QTest::newRow("none: the last pair") << QStringLiteral("xyz") << 2;
    QTest::newRow("second mask") << QStringLiteral("*.*") << 2;
}

void tst_WinUtils::filterIndex()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(GetFilterIndex(QStringLiteral("HTML files|*.htm;*.html|All files|*.*"), text), index);
}

void tst_WinUtils::textWidths()
{
    const QFont font = QApplication::font();
    // The width depends on the font in use, so it is measured and compared instead of being
    // written as a number.
    const int wide = TextWidthOfFont(QStringLiteral("a much longer line"), font);
    QVERIFY(wide > TextWidthOfFont(QStringLiteral("short"), font));
    // Lines are measured separately and the widest one counts. The line break characters must not
    // add to the width.
    QCOMPARE(MaxTextWidthOfFont(QStringLiteral("short\r\na much longer line\r\nmid line"), font), wide);
}

void tst_WinUtils::formPositionOnTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    SetFormPosition(&form, ScreenCenterPos);
    // The form is not shown, so its position is what SetFormPosition set, without a window manager
    // moving it.
    QCOMPARE(form.pos(), CenteredIn(QSize(200, 100), area));

    QWidget main;
    main.setGeometry(area.x() + 10, area.y() + 10, 400, 300);
    // The main form is centred on through this registration. It is cleared again below, because
    // main is a local widget and must not stay registered after the test.
    SetMainForm(&main);
    SetFormPosition(&form, MainFormCenterPos);
    QCOMPARE(form.pos(), CenteredIn(QSize(200, 100), main.frameGeometry()));
    SetMainForm(nullptr);

    // A point near the far corner is pulled inside with the margins.
    SetFormPosition(&form, QPoint(area.right(), area.bottom()));
    // The margins are the 20 and 30 of the FitToWorkArea table, scaled here for the real screen.
    const int m20 = ScaleForMonitor(20, QGuiApplication::primaryScreen());
    const int m30 = ScaleForMonitor(30, QGuiApplication::primaryScreen());
    // QRect::right() is one less than x plus width, so the expected corner is built from the width
    // and height and not from right() and bottom().
    QCOMPARE(form.pos(), QPoint(area.x() + area.width() - 200 - m20, area.y() + area.height() - 100 - m30));
    form.move(30, 40);
    SetFormPosition(&form, QPoint(-5, 50));
    // The negative x keeps the 30 from the move above, while y takes the new 50.
    QCOMPARE(form.pos(), QPoint(30, 50));
}

void tst_WinUtils::cornerPositions()
{
    QWidget window;
    window.move(100, 200);
    auto *button = new QPushButton(QStringLiteral("x"), &window);
    button->setGeometry(10, 20, 80, 30);
    window.show();
    // The window manager may place the window elsewhere, so the test waits until it is on the
    // screen and asks for the button's real position afterwards.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint origin = window.mapToGlobal(QPoint(10, 20));
    QCOMPARE(TopLeftPos(button), origin);
    // The corner lies at the full height of 30, just below the button, where QRect::bottom() would
    // give one less.
    QCOMPARE(BottomLeftPos(button), origin + QPoint(0, 30));
    QCOMPARE(BottomLeftPos(button, 1, 2), origin + QPoint(1, 32));
    // The offset is added to the corner: 80 + 5 across and 5 down.
    QCOMPARE(TopRightPos(button, QPoint(5, 5)), origin + QPoint(85, 5));
    QCOMPARE(BottomRightPos(button), origin + QPoint(80, 30));
}

void tst_WinUtils::timerHintHidesItself()
{
    QObject owner;
    auto *hint = new TTimerHint(&owner, 50);
    // The spy is connected before the hint is shown, so that no signal can be missed.
    QSignalSpy spy(hint, &TTimerHint::terminated);
    hint->ShowHint(QRect(10, 10, 120, 20), QStringLiteral("C:/x/index.html"));
    QVERIFY(hint->isShowing());
    QCOMPARE(hint->label()->text(), QStringLiteral("C:/x/index.html"));
    // The label is a window of its own, so a parent widget cannot clip it.
    QVERIFY(hint->label()->parentWidget() == nullptr);
    QVERIFY(hint->label()->windowFlags() & Qt::ToolTip);
    // Waiting runs the event loop, which the 50 ms timer needs. It returns on the signal, and the
    // 2000 ms are just an upper limit for slow machines.
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!hint->isShowing());
    // It can be shown again.
    hint->ShowHint(QRect(), QStringLiteral("again"));
    QVERIFY(hint->isShowing());
    QVERIFY(spy.wait(2000));
    // The spy keeps counting, so the second run brings the total to 2. An empty rectangle did not
    // stop the hint from showing.
    QCOMPARE(spy.count(), 2);
}

void tst_WinUtils::timerHintHiddenEarlyDoesNotTerminate()
{
    QObject owner;
    auto *hint = new TTimerHint(&owner, 30);
    QSignalSpy spy(hint, &TTimerHint::terminated);
    hint->ShowHint(QRect(10, 10, 120, 20), QStringLiteral("tab"));
    hint->HideHint();
    QVERIFY(!hint->isShowing());
    // The wait is ten times the hint's 30 ms and has to run out, which shows that hiding the hint
    // also stopped its timer.
    QVERIFY(!spy.wait(300));
    // The wait notices just signals that arrive during it. The count also covers one sent by
    // HideHint itself.
    QCOMPARE(spy.count(), 0);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(tst_WinUtils)
#include "tst_WinUtils.moc"
