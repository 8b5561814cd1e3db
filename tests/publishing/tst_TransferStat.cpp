/*
 * Checks the progress window of a file transfer through its labels, bar, button and log list. A
 * run starts with ShowWindow(), which resets the window and shows it without blocking; status,
 * progress and error calls then update it. CloseWindow() ends the run by turning the same window
 * into a modal summary and blocks until its button is pressed, so the tests queue a timer first to
 * read and press it. Log lines are collected and reach the list later, which is why most checks of
 * the log flush it first.
 */
#include "publishing/TransferStat.h"

#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/Prgrss.h"
#include "support/SettingsSave.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Stands in for the main window: counts the cancel messages it receives.
class CancelReceiver : public QObject {
public:
    int cancels = 0;
    // Counts the message in event() because it arrives as a posted event of its own type. Other
    // events must go on to QObject, which handles timers and deferred deletion there.
    bool event(QEvent *e) override
    {
        if (e->type() == WM_CANCELTRANSFER) {
            ++cancels;
            return true;
        }
        return QObject::event(e);
    }
};

// Looks up a child widget by type and object name, and ends the program if there is none, so the
// result is never null. The window is taken as const, yet the child comes back writable and can be
// clicked.
template<typename T>
T *child(const TTransferStatus &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The protocol as the list shows it once the lines waiting for the next paint are in.
QStringList logLines(TTransferStatus &w)
{
    w.FlushLog();
    QStringList lines;
    const auto *log = child<QListWidget>(w, "lbxLog");
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    return lines;
}

// The window sets its status colour through the label's palette, so the text role of that palette
// tells blue from red.
QColor statusColor(const TTransferStatus &w)
{
    return child<QLabel>(w, "StatusLabel")->palette().color(QPalette::WindowText);
}

// The defaults of modal and barVisible are the opposite of what a summary must show. If the timer
// never read the window, the checks would fail rather than pass by accident.
struct Summary {
    QString status;
    QColor color;
    QString button;
    bool modal = false;
    bool barVisible = true;
};

// Runs the modal summary; reads it and presses its button as soon as it shows.
Summary runSummary(TTransferStatus &w, int nDel, int nCop)
{
    Summary s;
    // Queued before CloseWindow(), because that call blocks. The timer fires in the event loop of
    // the summary, and the click at its end is what lets CloseWindow() return. The captured locals
    // are still alive at that point.
    QTimer::singleShot(0, &w, [&] {
        s.status = child<QLabel>(w, "StatusLabel")->text();
        s.color = statusColor(w);
        s.button = child<QPushButton>(w, "Button")->text();
        s.modal = w.isModal() && w.isVisible();
        s.barVisible = child<TNewProgressBar>(w, "pbTransfer")->isVisible();
        QTest::mouseClick(child<QPushButton>(w, "Button"), Qt::LeftButton);
    });
    w.CloseWindow(nDel, nCop);
    return s;
}

} // namespace

class tst_TransferStat : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs these slots in the order of their declaration, and each builds its own window,
    // so none depends on an earlier one.
    void showWindowStartsARun();
    void cancelPostsTheMessage_data();
    void cancelPostsTheMessage();
    void cancelWithoutReceiver();
    void updateProgress_data();
    void updateProgress();
    void summary_data();
    void summary();
    void okOnSummaryStopsUntilNextRun();
    void failureBelowTheError();
    void protocol();
    void statusAndError();
    void protocolLinesArriveInBatches();
    void geometryInSettings();
};

void tst_TransferStat::showWindowStartsARun()
{
    TTransferStatus w;
    // Leaves a status text and a log line from before the run. ShowWindow() has to clear both,
    // which the empty label and empty log below confirm.
    w.SetStatus("old file");
    // A null receiver is allowed: the window then works without anyone to notify of a cancel.
    w.ShowWindow(nullptr, "Publishing", "ftp.example.org", "Connecting");
    QVERIFY(w.isVisible());
    QVERIFY(!w.isModal());
    QCOMPARE(w.windowTitle(), QString("Publishing"));
    QCOMPARE(child<QLabel>(w, "DestLabel")->text(), QString("ftp.example.org"));
    QCOMPARE(child<QLabel>(w, "ActionLabel")->text(), QString("Connecting"));
    QVERIFY(child<QLabel>(w, "StatusLabel")->text().isEmpty());
    QVERIFY(child<QLabel>(w, "DirLabel")->text().isEmpty());
    QVERIFY(logLines(w).isEmpty());
    QCOMPARE(child<QPushButton>(w, "Button")->text(), QString("Cancel"));
    QCOMPARE(child<TNewProgressBar>(w, "pbTransfer")->Position(), 0);
    QVERIFY(!w.Stopped());
}

// Both ways of cancelling have to give the same result, so the rows differ just in the input used.
void tst_TransferStat::cancelPostsTheMessage_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Cancel button clicked") << false;
    QTest::newRow("Escape pressed") << true;
}

void tst_TransferStat::cancelPostsTheMessage()
{
    QFETCH(bool, byKey);
    CancelReceiver mainWindow;
    TTransferStatus w;
    w.ShowWindow(&mainWindow, "Transfer", "/srv/www", "Copying to");
    // Waits until the window is really on screen before input is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (byKey)
        QTest::keyClick(&w, Qt::Key_Escape);
    else
        QTest::mouseClick(child<QPushButton>(w, "Button"), Qt::LeftButton);
    // The stop flag is set within the click or key press itself, so it can be checked at once. The
    // message to the receiver is posted and needs the event loop, hence QTRY_COMPARE for the
    // count.
    QVERIFY(w.Stopped());
    QVERIFY(w.StopFlag().load());
    QTRY_COMPARE(mainWindow.cancels, 1);
    QVERIFY(w.isVisible()); // the run goes on until the driver stops
}

void tst_TransferStat::cancelWithoutReceiver()
{
    // QPointer becomes null when its object is deleted. The receiver dies between the start of the
    // run and the cancel, so the window must notice that and still set its stop flag without
    // posting to the deleted object.
    QPointer<CancelReceiver> gone = new CancelReceiver;
    TTransferStatus w;
    w.ShowWindow(gone, "Transfer", "/srv/www", "Copying to");
    delete gone.data();
    QTest::mouseClick(child<QPushButton>(w, "Button"), Qt::LeftButton);
    QVERIFY(w.Stopped());
}

void tst_TransferStat::updateProgress_data()
{
    // The bar shows the rounded percentage, limited to 100, while the text gives the amounts as
    // they were passed. Amounts below 1024 appear as whole bytes, larger ones in KiB with two
    // decimals.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    // No percentage can be computed for size 0, so the bar goes to 0 and the text is empty.
    QTest::newRow("size 0: bar at 0, no text") << qint64(10) << qint64(0) << 0 << QString();
    QTest::newRow("half a KiB") << qint64(512) << qint64(1024) << 50 << "512 B of 1.00 KiB copied";
    // 2 of 3 bytes are 66.67 percent, which must be rounded to 67 and not cut to 66.
    QTest::newRow("rounded") << qint64(2) << qint64(3) << 67 << "2 B of 3 B copied";
    QTest::newRow("done") << qint64(1536) << qint64(1536) << 100 << "1.50 KiB of 1.50 KiB copied";
    // 4000 of 2000 bytes would be 200 percent; the bar stops at 100. The text isn't limited: 4000
    // / 1024 gives 3.91 and 2000 / 1024 gives 1.95.
    QTest::newRow("more than the size is clamped") << qint64(4000) << qint64(2000) << 100
                                                   << "3.91 KiB of 1.95 KiB copied";
}

void tst_TransferStat::updateProgress()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, size);
    QFETCH(int, position);
    QFETCH(QString, text);
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    // Moves the bar to 99 and fills the text first. Otherwise the row with size 0 would also pass
    // if UpdateProgress() did nothing at all.
    w.UpdateProgress(99, 100);
    w.UpdateProgress(bytes, size);
    QCOMPARE(child<TNewProgressBar>(w, "pbTransfer")->Position(), position);
    QCOMPARE(child<QLabel>(w, "ProgLabel")->text(), text);
}

void tst_TransferStat::summary_data()
{
    QTest::addColumn<int>("nDel");
    QTest::addColumn<int>("nCop");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    const QColor blue(Qt::blue);
    const QColor red(Qt::red);
    QTest::newRow("nothing done") << 0 << 0 << false << "Nothing to do!" << blue;
    // A negative count of deleted files signals an error and takes precedence over the 3 copied
    // files, which aren't mentioned.
    QTest::newRow("error") << -1 << 3 << false << "Error during file transfer!" << red;
    QTest::newRow("copied only") << 0 << 4 << false << "4 file(s) copied" << blue;
    QTest::newRow("deleted only") << 3 << 0 << false << "3 file(s) deleted!" << blue;
    QTest::newRow("deleted and copied") << 2 << 5 << false << "2 file(s) deleted\n5 file(s) copied!" << blue;
    // A cancel by the user outranks the counts. The invalid QColor means that the summary sets no
    // colour of its own, so the previous one is expected.
    QTest::newRow("cancelled, whatever the counts") << 2 << 5 << true << "Canceled by user!" << QColor();
}

void tst_TransferStat::summary()
{
    QFETCH(int, nDel);
    QFETCH(int, nCop);
    QFETCH(bool, cancelled);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    // Gives the status label the blue of a running transfer, which the cancelled row expects to
    // find again in the summary.
    w.SetStatus("index.html");
    if (cancelled)
        QTest::mouseClick(child<QPushButton>(w, "Button"), Qt::LeftButton);
    // In the cancelled row the button has now been pressed twice: as Cancel during the run, and as
    // OK inside runSummary().
    const Summary s = runSummary(w, nDel, nCop);
    QCOMPARE(s.status, text);
    if (color.isValid())
        QCOMPARE(s.color, color);
    else
        QCOMPARE(s.color, QColor(Qt::blue)); // left as the running status had it
    QCOMPARE(s.button, QString("OK"));
    QVERIFY(s.modal);
    QVERIFY(!s.barVisible);
    // Pressing OK also hides the window, so nothing is left open for the caller to close.
    QVERIFY(!w.isVisible());
}

// The same button serves as Cancel and as OK. Pressing OK leaves the window stopped but must not
// notify the receiver, and the next ShowWindow() has to restore the running state: flags cleared,
// Cancel button and progress bar back.
void tst_TransferStat::okOnSummaryStopsUntilNextRun()
{
    CancelReceiver mainWindow;
    TTransferStatus w;
    w.ShowWindow(&mainWindow, "Transfer", "/srv", "Copying to");
    runSummary(w, 0, 1);
    QVERIFY(w.Stopped());
    QVERIFY(w.SummaryShown());
    // Delivers whatever has been posted so far. Without this a wrongly sent cancel message would
    // still be waiting, and the count of 0 would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(mainWindow.cancels, 0); // OK on the summary is no cancel
    w.ShowWindow(&mainWindow, "Transfer", "/srv", "Copying to");
    QVERIFY(!w.Stopped());
    QVERIFY(!w.SummaryShown());
    QCOMPARE(child<QPushButton>(w, "Button")->text(), QString("Cancel"));
    QVERIFY(child<TNewProgressBar>(w, "pbTransfer")->isVisible());
}

void tst_TransferStat::failureBelowTheError()
{
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    // The failure text belongs to the current run, so it is set between ShowWindow() and
    // CloseWindow(). Its Windows line ending must come out as a plain line feed, below the general
    // error line.
    w.SetFailure("Error creating directory: images\r\n550 Create directory operation failed.");
    Summary s = runSummary(w, -1, 2);
    QCOMPARE(s.status, QString("Error during file transfer!\nError creating directory: images\n"
                               "550 Create directory operation failed."));
    QCOMPARE(s.color, QColor(Qt::red));
    // the next run starts without it; a run that went well shows none
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    QVERIFY(w.Failure().isEmpty());
    s = runSummary(w, -1, 0);
    QCOMPARE(s.status, QString("Error during file transfer!"));
}

// StartSync() and StartDelete() write a heading to the log, and StartCopy() removes it again if no
// line has followed. In the second run "old.html" stands below the heading, so that heading stays.
// File lines are indented by two blanks, headings are not.
void tst_TransferStat::protocol()
{
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Connecting");
    w.StartSync();
    QCOMPARE(child<QLabel>(w, "ActionLabel")->text(), QString("Synchronizing"));
    w.StartCopy(); // nothing was deleted: the lone heading goes
    QCOMPARE(logLines(w), QStringList {"Copy files:"});
    QCOMPARE(child<QLabel>(w, "ActionLabel")->text(), QString("Copying to"));

    w.ShowWindow(nullptr, "Transfer", "/srv", "Connecting");
    w.StartDelete();
    QCOMPARE(child<QLabel>(w, "ActionLabel")->text(), QString("Deleting"));
    w.SetStatus("old.html");
    w.StartCopy();
    QCOMPARE(logLines(w), (QStringList {"Delete files:", "  old.html", "Copy files:"}));
}

void tst_TransferStat::statusAndError()
{
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    // How much of the path fits depends on the width of the label, so the window should be laid
    // out and shown before the status is set.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString longPath = "/home/author/projects/website/images/gallery/2026/summer/very-long-name.png";
    w.SetStatus(longPath);
    const QString shown = child<QLabel>(w, "StatusLabel")->text();
    // The path is shortened with "..." but must keep its end, because the file name tells the user
    // most.
    QVERIFY2(shown.contains("...") && shown.endsWith("very-long-name.png"), qPrintable(shown));
    QVERIFY(shown.size() < longPath.size());
    QCOMPARE(statusColor(w), QColor(Qt::blue));
    const auto *log = child<QListWidget>(w, "lbxLog");
    w.FlushLog();
    QCOMPARE(log->currentRow(), 0);
    // The log holds the same shortened text as the label, indented by two blanks, and selects that
    // line.
    QCOMPARE(log->item(0)->text(), "  " + shown);

    w.SetError("550 Permission denied");
    QCOMPARE(child<QLabel>(w, "StatusLabel")->text(), QString("550 Permission denied"));
    QCOMPARE(statusColor(w), QColor(Qt::red));
    // Errors go into the log without the indent of the file lines, and turn the status label red.
    QCOMPARE(logLines(w).last(), QString("550 Permission denied"));

    w.SetDirectory("/a/b");
    QCOMPARE(child<QLabel>(w, "DirLabel")->text(), QString("/a/b"));
    w.SetTarget(longPath); // the target is shown unchanged
    QCOMPARE(child<QLabel>(w, "DestLabel")->text(), longPath);
    // Positions outside 0 to 100 are limited to the nearer end: 250 becomes 100 and -4 becomes 0.
    w.SetPosition(250);
    QCOMPARE(child<TNewProgressBar>(w, "pbTransfer")->Position(), 100);
    w.SetPosition(-4);
    QCOMPARE(child<TNewProgressBar>(w, "pbTransfer")->Position(), 0);
}

// Many lines at once reach the list together at the next paint, without a flush from
// outside, the last status line selected; a run that starts anew drops the waiting ones.
void tst_TransferStat::protocolLinesArriveInBatches()
{
    TTransferStatus w;
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The list is read directly here. logLines() would flush it and so hide whether the lines
    // arrive on their own.
    const auto *log = child<QListWidget>(w, "lbxLog");
    w.StartCopy();
    for (int i = 0; i < 500; ++i)
        w.SetStatus(QString("dir/file%1.html").arg(i));
    w.SetError("550 Permission denied");
    // One heading, 500 files and one error make 502 lines. They arrive with a later paint, so the
    // check runs the event loop until the count fits.
    QTRY_COMPARE(log->count(), 502);
    QCOMPARE(log->item(0)->text(), QString("Copy files:"));
    QCOMPARE(log->item(1)->text(), QString("  dir/file0.html"));
    QCOMPARE(log->item(500)->text(), QString("  dir/file499.html"));
    QCOMPARE(log->item(501)->text(), QString("550 Permission denied"));
    // Row 500 is the last file. The error in row 501 doesn't take over the selection.
    QCOMPARE(log->currentRow(), 500);

    // This line is still waiting when the new run starts. The list must be empty at once, and the
    // flush in logLines() must not bring the line back.
    w.SetStatus("left over");
    w.ShowWindow(nullptr, "Transfer", "/srv", "Copying to");
    QCOMPARE(log->count(), 0);
    QVERIFY(logLines(w).isEmpty());

    // the summary shows every line
    w.SetStatus("last.html");
    // No flush is made here, so CloseWindow() itself has to move the waiting line into the list
    // before the summary is seen.
    QTimer::singleShot(0, &w, [&] {
        QCOMPARE(log->count(), 1);
        QTest::mouseClick(child<QPushButton>(w, "Button"), Qt::LeftButton);
    });
    w.CloseWindow(0, 1);
    QCOMPARE(log->item(0)->text(), QString("  last.html"));
}

void tst_TransferStat::geometryInSettings()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Quelto.ini");
    {
        auto ini = TUnicodeIniFile::CreateForWrite(name);
        // Four different numbers, so that a mix-up of the sides or of position and size would show
        // in the checks.
        ini->WriteInteger("TransferStatus", "Top", 120);
        ini->WriteInteger("TransferStatus", "Left", 80);
        ini->WriteInteger("TransferStatus", "Width", 500);
        ini->WriteInteger("TransferStatus", "Height", 420);
        QVERIFY(ini->Save());
    }
    {
        TTransferStatus w;
        w.LoadFromIni(name, "TransferStatus");
        QCOMPARE(w.size(), QSize(500, 420));
        QCOMPARE(w.pos(), QPoint(80, 120));
        // Saving has to use the present geometry and not the loaded one, so all four values are
        // changed first.
        w.resize(450, 400);
        w.move(10, 20);
        // Saves while the window still exists. The result converts to bool and carries a message
        // for the failure output.
        const auto saved = SaveSettingsInto(name);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    const auto ini = TUnicodeIniFile::CreateForRead(name);
    QCOMPARE(ini->ReadInteger("TransferStatus", "Width", 0), 450);
    QCOMPARE(ini->ReadInteger("TransferStatus", "Height", 0), 400);
    QCOMPARE(ini->ReadInteger("TransferStatus", "Left", 0), 10);
    QCOMPARE(ini->ReadInteger("TransferStatus", "Top", 0), 20);

    // Without a file nothing is written.
    const QString other = dir.filePath("Other.ini");
    // The window is moved although it has no settings file, so there is a geometry that could be
    // saved. The section must still be absent from the other file.
    TTransferStatus w2;
    w2.LoadFromIni(QString(), "TransferStatus");
    w2.move(30, 40);
    QVERIFY(SaveSettingsInto(other));
    QVERIFY(!TUnicodeIniFile::CreateForRead(other)->SectionExists("TransferStatus"));
}

// Supplies main() with a QApplication for the widgets. The .moc include below it is needed because
// the test class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(tst_TransferStat)
#include "tst_TransferStat.moc"
