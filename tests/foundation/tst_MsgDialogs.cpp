/*
 * Drives modal message dialogs from within their own event loop and checks their text, buttons,
 * size, position and results. A test first hands an action to whenShown and then makes the dialog
 * call, which blocks; the action records what it sees in the test's local variables and usually
 * answers the box, so that the call returns and the comparisons can run. Other tests let the box
 * end by its time limit or by the program-ending state. That state and the interface language
 * outlast a single call, so the tests that change them also set them back.
 */
#include "foundation/MsgDialogs.h"

#include "foundation/GnuGetText.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#include <unistd.h>

// addColumn and QFETCH carry their values through QMetaType, so the dialog types used as table
// columns have to be declared to it.
Q_DECLARE_METATYPE(TMsgDlgButtons)
Q_DECLARE_METATYPE(TMsgDlgType)
Q_DECLARE_METATYPE(TModalResult)

namespace {

// Finds the box by its object name and ignores hidden forms, so a null result also serves as proof
// that a box has gone.
QDialog *visibleMessageForm()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("TMessageForm") && w->isVisible())
            return qobject_cast<QDialog *>(w);
    }
    return nullptr;
}

// Runs act on the message dialog as soon as it is up (the dialog call blocks meanwhile).
void whenShown(std::function<void(QDialog *)> act)
{
    // The timer lives on the heap because it must outlast whenShown and fire inside the dialog's
    // event loop. If no box comes up it keeps polling, and the action then runs on the next box
    // that appears.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act]() {
        if (QDialog *d = visibleMessageForm()) {
            // Polling stops before the action runs, since the action may process events and must
            // not be started twice. Deletion is deferred because this lambda is still being called
            // by the timer's own signal.
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}

// Looks the button up by object name, which stays "Yes" or "Cancel" when the caption is
// translated. The result is null if the box has no such button, so ask only for those passed to
// the dialog call.
QPushButton *button(QDialog *d, const char *name)
{
    return d->findChild<QPushButton *>(QLatin1String(name));
}

// Standard error into a file while it lives.
class TStandardErrorCapture
{
public:
    TStandardErrorCapture()
    {
        // Output buffered before the capture belongs to the old target and must leave before the
        // descriptor is switched.
        std::fflush(stderr);
        if (m_file.open()) {
            // The copy keeps the original standard error reachable; dup2 then points descriptor 2
            // at the temporary file, so writes that bypass stdio are caught too.
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    // A failing QCOMPARE returns from the test early, and the destructor still gives standard
    // error back.
    ~TStandardErrorCapture() { restore(); }
    QByteArray Text()
    {
        // Restoring first flushes pending text into the file and ends the capture, so output after
        // the first call to Text is no longer collected.
        restore();
        // Descriptor 2 shared its file offset with m_file, so the captured writes left the
        // position at the end.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        std::fflush(stderr);
        // Text and the destructor both come through here; the reset to -1 makes the second pass a
        // no-op and keeps the descriptor from being closed twice.
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Qt Test runs each slot once per row of the _data slot that bears its name, and takes the tests
// in the order of their declaration.
class tst_MsgDialogs : public QObject
{
    Q_OBJECT

private slots:
    void splitMessageText_data();
    void splitMessageText();
    void captionAndMessageShown_data();
    void captionAndMessageShown();
    void valuesNeverSplit_data();
    void valuesNeverSplit();
    void defaultButton_data();
    void defaultButton();
    void escapeAndClose_data();
    void escapeAndClose();
    void confirmDialogAnswers();
    void captionWidensTheDialog();
    void pointIsKeptInTheWorkArea();
    void timeOutReturnsOk_data();
    void timeOutReturnsOk();
    void clickBeforeTheTimeOut();
    void buttonsAreTranslated();
    void skippedWhileTheProgramEnds_data();
    void skippedWhileTheProgramEnds();
    void openBoxAnsweredWhenTheEndComes();
};

void tst_MsgDialogs::splitMessageText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("caption part and message") << QString() << "Save|Save changes?" << "Save" << "Save changes?";
    QTest::newRow("second bar stays in the message") << QString() << "a|b|c" << "a" << "b|c";
    // The part before the bar is dropped when a caption is passed, so "x" appears in neither
    // result.
    QTest::newRow("caption argument wins") << "Given" << "x|y" << "Given" << "y";
    // The caption stays empty at this stage; a title that fits the dialog type is filled in later,
    // as the rows of captionAndMessageShown expect.
    QTest::newRow("no bar, no caption") << QString() << "plain" << QString() << "plain";
    QTest::newRow("no bar with caption") << "Given" << "plain" << "Given" << "plain";
}

void tst_MsgDialogs::splitMessageText()
{
    QFETCH(QString, caption);
    QFETCH(QString, msg);
    QFETCH(QString, title);
    QFETCH(QString, message);
    const TMsgText t = SplitMessageText(caption, msg);
    QCOMPARE(t.caption, title);
    QCOMPARE(t.message, message);
}

void tst_MsgDialogs::captionAndMessageShown_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("caption from the text") << QString() << "Quelto|Saved." << mtInformation << "Quelto" << "Saved.";
    QTest::newRow("standard warning title") << QString() << "Careful" << mtWarning << "Warning" << "Careful";
    QTest::newRow("standard error title") << QString() << "Broken" << mtError << "Error" << "Broken";
    QTest::newRow("standard confirmation title") << QString() << "Sure?" << mtConfirmation << "Confirm" << "Sure?";
    QTest::newRow("caption argument") << "Mine" << "a|b|c" << mtInformation << "Mine" << "b|c";
}

void tst_MsgDialogs::captionAndMessageShown()
{
    QFETCH(QString, caption);
    QFETCH(QString, msg);
    QFETCH(TMsgDlgType, type);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QString seenTitle, seenMessage;
    bool onTop = false;
    // Capturing locals by reference works because MessageDialog does not return until the box is
    // closed, so they are still alive when the action runs.
    whenShown([&](QDialog *d) {
        seenTitle = d->windowTitle();
        seenMessage = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
        onTop = d->windowFlags() & Qt::WindowStaysOnTopHint;
        // The click ends the dialog call, so everything to be compared is read before it.
        button(d, "OK")->click();
    });
    QCOMPARE(MessageDialog(caption, msg, type, mbOK), mrOk);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenMessage, message);
    QVERIFY(onTop);
}

void tst_MsgDialogs::valuesNeverSplit_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The bar arrives with the value, not with the format, so it must not split the text, and the
    // title falls back to the one for mtError.
    QTest::newRow("bar in the searched text") << QString() << "\"%s\" not found!" << QStringList{"a|b"}
                                              << "Error" << "\"a|b\" not found!";
    QTest::newRow("bar in a file name, caption argument")
        << "Quelto 1.0" << "Save %s?" << QStringList{"site/x|y.html"} << "Quelto 1.0" << "Save site/x|y.html?";
    QTest::newRow("own caption, bar in the value")
        << QString() << "Find|\"%s\" not found!" << QStringList{"a|b"} << "Find" << "\"a|b\" not found!";
    // The values are used up in order across the bar: "p|q" fills the caption's %s and "x|y" the
    // one in the message.
    QTest::newRow("values in caption and message")
        << QString() << "Project: %s|Delete file: %s?" << QStringList{"p|q", "x|y"} << "Project: p|q"
        << "Delete file: x|y?";
    QTest::newRow("caption argument wins over the own caption")
        << "Given" << "Own|Text %s" << QStringList{"a|b"} << "Given" << "Text a|b";
    QTest::newRow("value holding only bars") << QString() << "%s" << QStringList{"||"} << "Error" << "||";
    // U+FDD0 is a Unicode noncharacter that ordinary text does not contain; a value that does hold
    // it, with a bar behind it, must still come through unchanged.
    QTest::newRow("value holding the split mark")
        << QString() << "Find|%s" << QStringList{QString(QChar(0xFDD0)) + "|x"} << "Find"
        << QString(QChar(0xFDD0)) + "|x";
    // %d does not fit a string. The message then shows the format unsplit, bar included, and
    // "Find" is not used as the title.
    QTest::newRow("format error shows the format whole")
        << QString() << "Find|%d" << QStringList{"a|b"} << "Error" << "Format error: Find|%d";
}

void tst_MsgDialogs::valuesNeverSplit()
{
    QFETCH(QString, caption);
    QFETCH(QString, fmt);
    QFETCH(QStringList, values);
    QFETCH(QString, title);
    QFETCH(QString, message);
    Format::TFormatArgs args;
    for (const QString &v : values)
        args << Format::TFormatArg(v);
    QString seenTitle, seenMessage;
    whenShown([&](QDialog *d) {
        seenTitle = d->windowTitle();
        seenMessage = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
        button(d, "OK")->click();
    });
    QCOMPARE(MessageDialog(caption, MsgFormat(fmt, args), mtError, mbOK), mrOk);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenMessage, message);
}

void tst_MsgDialogs::defaultButton_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QString>("expectedDefault");
    QTest::addColumn<TModalResult>("enterResult");
    QTest::newRow("OK and Cancel: OK") << TMsgDlgButtons(mbOK | mbCancel) << "OK" << mrOk;
    QTest::newRow("Yes, No, Cancel: Yes") << TMsgDlgButtons(mbYes | mbNo | mbCancel) << "Yes" << mrYes;
    QTest::newRow("Abort, Retry, Ignore: Retry") << TMsgDlgButtons(mbAbort | mbRetry | mbIgnore) << "Retry" << mrRetry;
    // The empty name and mrNone mark the case in which Enter has no button to press.
    QTest::newRow("none of OK, Yes, Retry: no default") << TMsgDlgButtons(mbNo | mbCancel) << QString() << mrNone;
}

void tst_MsgDialogs::defaultButton()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QString, expectedDefault);
    QFETCH(TModalResult, enterResult);
    QString seenDefault;
    whenShown([&](QDialog *d) {
        for (QPushButton *b : d->findChildren<QPushButton *>()) {
            if (b->isDefault())
                seenDefault = b->objectName();
        }
        // Without a default button Enter leaves the box open, and the dialog call would go on
        // waiting; Escape then closes it.
        QTest::keyClick(d, Qt::Key_Return);
        if (d->isVisible())
            QTest::keyClick(d, Qt::Key_Escape);
    });
    // No default button is passed here, so the dialog has to choose one from the button set.
    const TModalResult r = MessageDialogAt(QString(), QStringLiteral("Question"), mtConfirmation, buttons,
                                           ScreenCenterPos, 0);
    QCOMPARE(seenDefault, expectedDefault);
    // In the mrNone row it was Escape that closed the box, so the result is checked against
    // EscapeResultOf for the same buttons.
    if (enterResult != mrNone)
        QCOMPARE(r, enterResult);
    else
        QCOMPARE(r, EscapeResultOf(buttons));
}

void tst_MsgDialogs::escapeAndClose_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<bool>("useClose");
    QTest::addColumn<TModalResult>("expected");
    // Escape gives Cancel if that button is there, otherwise No, and on a box with just OK it
    // gives OK.
    QTest::newRow("Escape on Yes/No") << TMsgDlgButtons(mbYes | mbNo) << false << mrNo;
    QTest::newRow("close button on Yes/No") << TMsgDlgButtons(mbYes | mbNo) << true << mrNo;
    QTest::newRow("Escape on Yes/No/Cancel") << TMsgDlgButtons(mbYes | mbNo | mbCancel) << false << mrCancel;
    QTest::newRow("Escape on OK") << TMsgDlgButtons(mbOK) << false << mrOk;
}

void tst_MsgDialogs::escapeAndClose()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(bool, useClose);
    QFETCH(TModalResult, expected);
    whenShown([&](QDialog *d) {
        // close() stands in for the close button of the title bar and must give the same answer as
        // Escape.
        if (useClose)
            d->close();
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(MessageDialog(QString(), QStringLiteral("Question"), mtConfirmation, buttons), expected);
}

void tst_MsgDialogs::confirmDialogAnswers()
{
    whenShown([](QDialog *d) { button(d, "Yes")->click(); });
    QVERIFY(ConfirmDialog(QStringLiteral("Delete?")));
    // Escape counts as No, so the function returns false.
    whenShown([](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QVERIFY(!ConfirmDialog(QStringLiteral("Delete?")));
    QString seenDefault;
    // With mbNo passed as the default, Enter declines; without that argument Yes would be the
    // default of a Yes/No box.
    whenShown([&](QDialog *d) {
        seenDefault = button(d, "No")->isDefault() ? QStringLiteral("No") : QString();
        QTest::keyClick(d, Qt::Key_Return);
    });
    QVERIFY(!ConfirmDialogAt(ScreenCenterPos, QStringLiteral("Delete?"), mbNo));
    QCOMPARE(seenDefault, QStringLiteral("No"));
}

// Shows the same message "Hi" with no caption of its own, a very long one and a one-letter one,
// and compares the three widths.
void tst_MsgDialogs::captionWidensTheDialog()
{
    int plainWidth = 0, wideWidth = 0, shortWidth = 0, captionWidth = 0;
    const QString longCaption(QStringLiteral("A very long caption that is far wider than the short message below it"));
    whenShown([&](QDialog *d) { plainWidth = d->width(); button(d, "OK")->click(); });
    InfoDialog(QStringLiteral("Hi"));
    whenShown([&](QDialog *d) {
        wideWidth = d->width();
        // The caption is measured with the dialog's own font while the box exists, so the expected
        // width holds for whatever font the platform supplies.
        captionWidth = QFontMetrics(d->font()).horizontalAdvance(longCaption);
        button(d, "OK")->click();
    });
    InfoDialogAt(ScreenCenterPos, longCaption, QStringLiteral("Hi"));
    whenShown([&](QDialog *d) { shortWidth = d->width(); button(d, "OK")->click(); });
    InfoDialogAt(ScreenCenterPos, QStringLiteral("x"), QStringLiteral("Hi"));
    // Makes sure the long caption really needs more room than the plain box; otherwise the next
    // check would say nothing about widening.
    QVERIFY(captionWidth + 50 > plainWidth);
    QCOMPARE(wideWidth, captionWidth + 50);
    QCOMPARE(shortWidth, plainWidth);
    // The result is the larger of the client width and the caption width plus 50: 300 against 100
    // + 50 stays 300, while 100 against 150 becomes 150.
    QCOMPARE(WidenedClientWidth(300, 100), 300);
    QCOMPARE(WidenedClientWidth(100, 100), 150);
}

void tst_MsgDialogs::pointIsKeptInTheWorkArea()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect seen;
    whenShown([&](QDialog *d) { seen = d->frameGeometry(); button(d, "OK")->click(); });
    // The point lies 5 pixels from the bottom right corner, so the box has to be moved back to
    // fit.
    ErrorDialogAt(QPoint(area.right() - 5, area.bottom() - 5), QStringLiteral("Near the corner"));
    QVERIFY2(area.contains(seen), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height())));
    // Beyond fitting in, the right edge must stay more than 10 pixels short of the edge of the
    // work area.
    QVERIFY(seen.right() < area.right() - 10);
    QPoint centredPos, expectedPos;
    whenShown([&](QDialog *d) {
        centredPos = d->pos();
        // The expected position is worked out from the size the box has at this moment, as that
        // depends on font and style.
        expectedPos = CenteredIn(d->size(), area);
        button(d, "OK")->click();
    });
    ErrorDialogAt(ScreenCenterPos, QStringLiteral("Centred"));
    QCOMPARE(centredPos, expectedPos);
    QPoint ordinary;
    whenShown([&](QDialog *d) { ordinary = d->pos(); button(d, "OK")->click(); });
    // An x of -1 alone must not be taken for ScreenCenterPos: the box is not centred, and its y is
    // 5 pixels below the top of the work area.
    ErrorDialogAt(QPoint(-1, 5), QStringLiteral("An ordinary point"));
    QCOMPARE(ordinary.y(), area.y() + 5);
}

void tst_MsgDialogs::timeOutReturnsOk_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    // Neither this row nor the next has an OK button, and no row has OK as its default, so mrOk
    // can only come from the time limit.
    QTest::newRow("Yes/No, default No") << (int(mbYes) | int(mbNo)) << int(mbNo);
    QTest::newRow("Abort/Retry/Ignore, default Abort") << (int(mbAbort) | int(mbRetry) | int(mbIgnore)) << int(mbAbort);
    QTest::newRow("OK/Cancel, default Cancel") << (int(mbOK) | int(mbCancel)) << int(mbCancel);
}

// Nobody answered in time: the result is OK whatever the buttons and the default are.
void tst_MsgDialogs::timeOutReturnsOk()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QElapsedTimer clock;
    clock.start();
    const TModalResult r = MessageDialogAt(QString(), QStringLiteral("Overwrite?"), mtConfirmation,
                                           TMsgDlgButtons::fromInt(buttons), TMsgDlgBtn(defaultButton), ScreenCenterPos, 1);
    QCOMPARE(r, mrOk);
    // The limit of 1 is in seconds; 900 ms leaves room for a timer that fires slightly early but
    // still rules out a box that ends at once.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(!visibleMessageForm());
}

void tst_MsgDialogs::clickBeforeTheTimeOut()
{
    QElapsedTimer clock;
    clock.start();
    whenShown([](QDialog *d) { button(d, "Yes")->click(); });
    // mrYes differs both from the default No and from the mrOk of a time-out, and returning within
    // 10 seconds of a 30 second limit shows that the click ended the box.
    const TModalResult r = MessageDialogAt(QString(), QStringLiteral("Overwrite?"), mtConfirmation, mbYes | mbNo,
                                           mbNo, ScreenCenterPos, 30);
    QCOMPARE(r, mrYes);
    QVERIFY(clock.elapsed() < 10000);
}

void tst_MsgDialogs::buttonsAreTranslated()
{
    GnuGetText::UseLanguage(QStringLiteral("de"));
    QStringList texts;
    QString title;
    whenShown([&](QDialog *d) {
        // Title and captions are read while the box is up and German is active; the buttons are
        // still found by their English object names.
        title = d->windowTitle();
        texts << button(d, "Yes")->text() << button(d, "No")->text() << button(d, "Cancel")->text();
        button(d, "Cancel")->click();
    });
    QCOMPARE(MessageDialog(QString(), QStringLiteral("?"), mtConfirmation, mbYes | mbNo | mbCancel), mrCancel);
    // Switching back comes before the last check, which expects the English caption and so shows
    // that ButtonCaption does not hold on to the German text.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QCOMPARE(texts, QStringList({QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));
    QCOMPARE(title, QStringLiteral("Bestätigen"));
    QCOMPARE(ButtonCaption(mbYes), QStringLiteral("&Yes"));
}

void tst_MsgDialogs::skippedWhileTheProgramEnds_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<TModalResult>("expected");
    QTest::newRow("OK") << TMsgDlgButtons(mbOK) << mrOk;
    QTest::newRow("Yes/No: No") << TMsgDlgButtons(mbYes | mbNo) << mrNo;
    QTest::newRow("Yes/No/Cancel: Cancel") << TMsgDlgButtons(mbYes | mbNo | mbCancel) << mrCancel;
    // This set has neither Cancel nor No, yet the result is mrCancel, which matches none of its
    // buttons.
    QTest::newRow("Abort/Retry/Ignore: Cancel") << TMsgDlgButtons(mbAbort | mbRetry | mbIgnore) << mrCancel;
}

// Nobody may be there to answer: no box comes up, the call gives what Escape gives, the text
// (a "|" and a "%s" of a value included) goes to standard error.
void tst_MsgDialogs::skippedWhileTheProgramEnds()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(TModalResult, expected);
    bool shown = false;
    // No box appears during the first call, so this action stays armed. It answers the "Again?"
    // box at the end with Enter, which presses the default Yes and gives mrYes.
    whenShown([&shown](QDialog *d) {
        shown = true;
        QTest::keyClick(d, Qt::Key_Return);
    });
    TStandardErrorCapture err;
    SetProgramEnding(true);
    // TMsgText::Plain takes the text as it is, so the bar does not split it and the %s is not
    // treated as a placeholder.
    const TModalResult result = MessageDialog(QStringLiteral("Quelto"),
                                              TMsgText::Plain(QStringLiteral("Error writing to \"a|b %s.mac\"\r\nIs a directory")),
                                              mtError, buttons);
    // Set back before the comparisons, because a failing QCOMPARE leaves the function and later
    // tests would then get no boxes.
    SetProgramEnding(false);
    QCOMPARE(result, expected);
    // The output is the caption, a colon and the text, with the CR LF inside it turned into a
    // single line feed and one more added at the end.
    QCOMPARE(err.Text(), QByteArray("Quelto: Error writing to \"a|b %s.mac\"\nIs a directory\n"));
    QVERIFY(!shown);
    // the user is there again: the next box shows
    QCOMPARE(MessageDialog(QString(), QStringLiteral("Again?"), mtConfirmation, mbYes | mbNo), mrYes);
    QVERIFY(shown);
}

// The end comes while a box waits for its answer: the box is answered as Escape would, its
// text goes to standard error, with its standard caption.
void tst_MsgDialogs::openBoxAnsweredWhenTheEndComes()
{
    // The action does not touch the box; setting the state must be enough to close it, or the
    // dialog call would go on waiting.
    whenShown([](QDialog *) { SetProgramEnding(true); });
    TStandardErrorCapture err;
    const TModalResult result = MessageDialog(QString(), QStringLiteral("Save changed files?"), mtConfirmation,
                                              mbYes | mbNo | mbCancel);
    // Reading the text first gives standard error back before any comparison can report a failure.
    const QByteArray text = err.Text();
    SetProgramEnding(false);
    QCOMPARE(result, mrCancel);
    // No caption was passed, so the line starts with "Confirm", the same title the box shows for
    // mtConfirmation.
    QCOMPARE(text, QByteArray("Confirm: Save changed files?\n"));
    QVERIFY(!visibleMessageForm());
}

QTEST_MAIN(tst_MsgDialogs)
#include "tst_MsgDialogs.moc"
