/*
 * Covers number entry from the bottom up: first the plain functions that format, read and filter
 * number texts, then the edits built for typing, the up-down buttons joined to them, and the guard
 * for ordinary spin boxes. The function tests run over tables of rows. The widget tests need a
 * shown window with real focus, because reformatting and range checks happen when a field is left.
 * Throughout, a readable number out of range differs from a text that is no number: the first
 * becomes the value, the second leaves the old one.
 */
#include "foundation/dialogs/NumberEd.h"
#include "support/DialogsTestSupport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QMessageBox>
#include <QtTest>

class tst_NumberEd : public QObject
{
    Q_OBJECT
private slots:
    void digits_data();
    void digits();
    void text_data();
    void text();
    void read_data();
    void read();
    void accepts_data();
    void accepts();
    void rangeText_data();
    void rangeText();
    void floatText_data();
    void floatText();

    void hexEditTypedAndLeft();
    void decimalKeeps64Bits();
    void rangeClamps();
    void rangeCheckKeepsFocusAndShowsMessage_data();
    void rangeCheckKeepsFocusAndShowsMessage();
    void floatEditStepsAndRefusesLetters();
    void upDownButtons();
    void secondUpDownRefused();
    void spinBoxRefusesWhatItCannotHold_data();
    void spinBoxRefusesWhatItCannotHold();

private:
    struct Form {
        QWidget widget;
        QLineEdit *other = nullptr;
    };
};

void tst_NumberEd::digits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("expected");
    // 0 means no filling up: a plain decimal is as long as its number.
    QTest::newRow("decimal takes Digits") << int(nmDecimal) << 32 << 0 << 0;
    QTest::newRow("hex 32 bits") << int(nmHex) << 32 << 0 << 8;
    // Three bits to a digit: 32 / 3 is rounded up to 11.
    QTest::newRow("octal 32 bits") << int(nmOctal) << 32 << 0 << 11;
    QTest::newRow("binary 32 bits") << int(nmBin) << 32 << 0 << 32;
    // The largest 32-bit number, 4294967295, has ten digits.
    QTest::newRow("zero-padded decimal 32 bits") << int(nmZeroDec) << 32 << 0 << 10;
    QTest::newRow("hex 16 bits") << int(nmHex) << 16 << 0 << 4;
    // 63 bits at four to a digit give 15.75, rounded up to 16.
    QTest::newRow("bits above 63 count as 63") << int(nmHex) << 64 << 0 << 16;
    QTest::newRow("explicit digits win") << int(nmHex) << 32 << 3 << 3;
}

void tst_NumberEd::digits()
{
    // The enum travels through the table as an int and is cast back at the call.
    QFETCH(int, mode);
    QFETCH(int, bits);
    QFETCH(int, digits);
    QFETCH(int, expected);
    QCOMPARE(NumberEditDigits(TNumMode(mode), bits, digits), expected);
}

void tst_NumberEd::text_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hex with prefix") << qint64(255) << int(nmHex) << 32 << 0 << 0 << true << false << "$000000FF";
    QTest::newRow("hex without prefix") << qint64(255) << int(nmHex) << 32 << 2 << 0 << false << false << "FF";
    QTest::newRow("hex bytes of 16 bits") << qint64(4660) << int(nmHex) << 16 << 0 << 0 << true << false << "$1234";
    // 4660 is 0x1234; split into bytes it gives 12 and 34, each with its own prefix.
    QTest::newRow("hex bytes") << qint64(4660) << int(nmHex) << 16 << 0 << 0 << true << true << "$12_$34";
    // 256 is 1 * 256 + 0, so the bytes are 1 and 0, each written with three digits.
    QTest::newRow("decimal bytes") << qint64(256) << int(nmDecimal) << 16 << 0 << 0 << true << true << "001_000";
    QTest::newRow("decimal groups") << qint64(1234567) << int(nmDecimal) << 32 << 0 << 3 << true << false << "1 234 567";
    QTest::newRow("zero-padded decimal") << qint64(42) << int(nmZeroDec) << 32 << 0 << 0 << true << false << "0000000042";
    // 8 is 10 in octal, filled up to the three digits asked for, behind the octal sign.
    QTest::newRow("octal") << qint64(8) << int(nmOctal) << 32 << 3 << 0 << true << false << "%010";
    QTest::newRow("binary groups") << qint64(5) << int(nmBin) << 8 << 0 << 4 << true << false << "!0000 0101";
    // A negative number is cut to the given bits: 32 ones are eight F.
    QTest::newRow("minus one in 32 bits") << qint64(-1) << int(nmHex) << 32 << 0 << 0 << true << false << "$FFFFFFFF";
    // This one needs 37 bits, so cutting it to 32 would lose the leading digits; it is written in
    // full instead.
    QTest::newRow("value beyond 32 bits keeps 64 bits") << qint64(0x123456789A) << int(nmHex) << 32 << 0 << 0 << true << false << "$123456789A";
    QTest::newRow("64-bit decimal") << qint64(9000000000) << int(nmDecimal) << 32 << 0 << 0 << true << false << "9000000000";
}

void tst_NumberEd::text()
{
    QFETCH(qint64, value);
    QFETCH(int, mode);
    QFETCH(int, bits);
    QFETCH(int, digits);
    QFETCH(int, group);
    QFETCH(bool, prefix);
    QFETCH(bool, bytes);
    QFETCH(QString, expected);
    TNumberFormat f;
    f.mode = TNumMode(mode);
    f.bits = bits;
    f.digits = digits;
    f.groupDigits = group;
    f.prefix = prefix;
    f.bytes = bytes;
    QCOMPARE(NumberEditText(value, f), expected);
}

void tst_NumberEd::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<int>("inputMode");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("hex by prefix") << "$1F" << true << int(nmDecimal) << qint64(31) << true;
    QTest::newRow("hex bytes") << "$12_$34" << true << int(nmDecimal) << qint64(4660) << true;
    // The byte form works backwards too: 1 * 256 + 0 = 256.
    QTest::newRow("decimal bytes") << "1_0" << true << int(nmDecimal) << qint64(256) << true;
    // A minus is the start of a negative number, so it counts as 0 and not as an error while the
    // user is still typing.
    QTest::newRow("lone minus") << "-" << true << int(nmDecimal) << qint64(0) << true;
    QTest::newRow("empty") << "  " << true << int(nmDecimal) << qint64(0) << true;
    // A failed read still writes 0 to the result. A caller that wants to keep its old value must
    // look at the return value first.
    QTest::newRow("bad decimal") << "12a" << true << int(nmDecimal) << qint64(0) << false;
    QTest::newRow("decimal with blanks") << "1 234" << true << int(nmDecimal) << qint64(1234) << true;
    // With prefixes off, the base comes from the input mode alone.
    QTest::newRow("input base without prefix") << "ff" << false << int(nmHex) << qint64(255) << true;
    QTest::newRow("octal") << "%17" << true << int(nmDecimal) << qint64(15) << true;
    QTest::newRow("binary") << "!101" << true << int(nmDecimal) << qint64(5) << true;
    QTest::newRow("64-bit decimal") << "9000000000" << true << int(nmDecimal) << qint64(9000000000) << true;
    QTest::newRow("negative decimal") << "-42" << true << int(nmDecimal) << qint64(-42) << true;
}

void tst_NumberEd::read()
{
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(int, inputMode);
    QFETCH(qint64, value);
    QFETCH(bool, ok);
    // A start value that no row expects, so the comparison shows that the function wrote to it, on
    // failure as well.
    qint64 v = -99;
    QCOMPARE(NumberEditRead(text, prefix, TNumMode(inputMode), v), ok);
    QCOMPARE(v, value);
}

void tst_NumberEd::accepts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("dollar starts hex") << "$" << "" << false << int(nmDecimal) << true << int(nmHex);
    // The prefix already in the text decides: the mode passed in is decimal, yet "$1" makes it hex
    // and the letter is taken.
    QTest::newRow("hex digit after dollar") << "c" << "$1" << false << int(nmDecimal) << true << int(nmHex);
    // The reverse case: "12" has no prefix, so the mode falls back from hex to decimal and the
    // letter is refused.
    QTest::newRow("letter in decimal refused") << "c" << "12" << false << int(nmHex) << false << int(nmDecimal);
    // The typed character will replace the whole selection, so the old "$" no longer counts and
    // "%" switches to octal.
    QTest::newRow("whole text selected: typed char decides") << "%" << "$FF" << true << int(nmHex) << true << int(nmOctal);
    QTest::newRow("8 refused in octal") << "8" << "%1" << false << int(nmDecimal) << false << int(nmOctal);
    QTest::newRow("2 refused in binary") << "2" << "!1" << false << int(nmDecimal) << false << int(nmBin);
    QTest::newRow("minus in decimal") << "-" << "" << false << int(nmDecimal) << true << int(nmDecimal);
}

void tst_NumberEd::accepts()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(int, mode);
    QFETCH(bool, accepted);
    QFETCH(int, modeAfter);
    // Goes in as the current mode and comes out as the one found, even when the character is
    // refused.
    TNumMode m = TNumMode(mode);
    QCOMPARE(NumberEditAccepts(typed.at(0), text, whole, true, m), accepted);
    QCOMPARE(int(m), modeAfter);
}

void tst_NumberEd::rangeText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal") << int(nmDecimal) << "Range check error (0 .. 100)";
    QTest::newRow("zero-padded decimal") << int(nmZeroDec) << "Range check error (0 .. 100)";
    // 100 is 6 * 16 + 4, so $64. The bounds are written in the field's base but not filled up with
    // zeros.
    QTest::newRow("hex") << int(nmHex) << "Range check error ($0 .. $64)";
    // 1 * 64 + 4 * 8 + 4 = 100.
    QTest::newRow("octal") << int(nmOctal) << "Range check error (%0 .. %144)";
    QTest::newRow("binary") << int(nmBin) << "Range check error (!0 .. !1100100)";
}

void tst_NumberEd::rangeText()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(RangeErrorText(0, 100, TNumMode(mode)), expected);
}

void tst_NumberEd::floatText_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("decimal");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fixed") << int(ffFixed) << 6 << 1 << 42.0 << "42.0";
    // 1500 is 1.5 times 10 to the power 3; the two decimals allowed do not force a trailing zero.
    QTest::newRow("engineering") << int(ffNormalized) << 0 << 2 << 1500.0 << "1.5E3";
    // Three significant digits in total: 12345 becomes 12.3 thousand.
    QTest::newRow("SI prefix") << int(ffPrefix) << 3 << 2 << 12345.0 << "12.3 k";
    QTest::newRow("general") << int(ffGeneral) << 4 << 2 << 0.5 << "0.5";
}

void tst_NumberEd::floatText()
{
    QFETCH(int, format);
    QFETCH(int, digits);
    QFETCH(int, decimal);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(NumFloatToStr(TNumFloatFormat(format), digits, decimal, x), expected);
}

void tst_NumberEd::hexEditTypedAndLeft()
{
    QWidget form;
    // The edits belong to the form, which deletes them when it goes out of scope.
    auto *edit = new TNumberEdit(&form);
    auto *other = new QLineEdit(&form);
    other->move(0, 40);
    edit->SetNumMode(nmHex);
    edit->SetValue(255);
    QCOMPARE(edit->text(), QStringLiteral("$000000FF"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("$1FG")); // G is refused
    // While the field has the focus the text stays as typed; filling up to eight digits waits
    // until it is left.
    QCOMPARE(edit->text(), QStringLiteral("$1F"));
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("$0000001F"));
    QCOMPARE(edit->Value(), qint64(31));

    // A text that is no number leaves the value as it was.
    edit->setText(QStringLiteral("12x"));
    // The mode changes while the text cannot be read, which must not disturb the stored 31 either.
    edit->SetNumMode(nmDecimal);
    edit->setText(QStringLiteral("12a"));
    QCOMPARE(edit->Value(), qint64(31));
    QVERIFY(edit->CheckError());
}

void tst_NumberEd::decimalKeeps64Bits()
{
    QWidget form;
    auto *edit = new TNumberEdit(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("-9000000000"));
    // Far below the 32-bit minimum of -2147483648, so an int anywhere on the way would spoil it.
    QCOMPARE(edit->Value(), qint64(-9000000000));
    QVERIFY(!edit->CheckError());
}

void tst_NumberEd::rangeClamps()
{
    TRangeEdit edit;
    // A new edit has the range 0 .. 100, so 150 is cut to 100.
    edit.SetValue(150);
    QCOMPARE(edit.text(), QStringLiteral("100"));
    // Lowering the maximum also pulls down a value already set, here from 100 to 50.
    edit.SetMaxValue(50);
    QCOMPARE(edit.text(), QStringLiteral("50"));
    edit.SetMinValue(7);
    // Equal bounds switch the range off, so they cannot be used to pin the field to the single
    // value 7.
    edit.SetMaxValue(7);
    edit.SetValue(-3000);
    QCOMPARE(edit.text(), QStringLiteral("-3000")); // no range when both are equal
}

void tst_NumberEd::rangeCheckKeepsFocusAndShowsMessage_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("out of range") << "150" << false << "Range check error (0 .. 100)" << qint64(150) << false;
    QTest::newRow("20 digits pasted") << "99999999999999999999" << true
                                      << "'99999999999999999999' is not a valid integer value" << qint64(40)
                                      << true;
    // Each key takes the text read so far; the digit that overflows is not taken.
    QTest::newRow("20 digits typed") << "99999999999999999999" << false
                                     << "'99999999999999999999' is not a valid integer value"
                                     << qint64(999999999999999999) << true;
    QTest::newRow("letter pasted") << "12a" << true << "'12a' is not a valid integer value" << qint64(40) << true;
    // Characters that could be taken for a placeholder or a separator must come through in the
    // message unchanged.
    QTest::newRow("per cent and bar pasted") << "%s|1" << true << "'%s|1' is not a valid integer value"
                                             << qint64(40) << true;
}

// Leaving a field whose text is out of range or no number at all says so and takes the focus
// back; the text stays as typed, a text that is no number leaves the value as it was.
void tst_NumberEd::rangeCheckKeepsFocusAndShowsMessage()
{
    QFETCH(QString, entered);
    QFETCH(bool, pasted);
    QFETCH(QString, message);
    QFETCH(qint64, kept);
    QFETCH(bool, unreadable);
    QWidget form;
    auto *edit = new TRangeEdit(&form);
    auto *other = new QLineEdit(&form);
    other->move(0, 40);
    edit->SetValue(40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    if (pasted)
        edit->insert(entered);
    else
        QTest::keyClicks(edit, entered);
    QCOMPARE(edit->text(), entered);
    QString said;
    // The answer and the spy are both set up before the focus moves, since moving it is what
    // brings up the message.
    DialogsTestSupport::answerNextMessage(&said);
    QSignalSpy shown(edit, &TRangeEdit::rangeErrorShown);
    other->setFocus(Qt::TabFocusReason);
    // wait() counts just signals that arrive after it starts, so the message must come later from
    // the event loop, not during setFocus itself.
    QVERIFY(shown.wait());
    QCOMPARE(shown.at(0).at(0).toString(), message);
    QTRY_COMPARE(said, message);
    QTRY_COMPARE(form.focusWidget(), edit);
    QCOMPARE(edit->text(), entered); // left as typed for the user to correct
    QCOMPARE(edit->Value(), kept);
    QCOMPARE(edit->CheckError(), unreadable);
    // The two faults exclude each other: 150 is a number out of range, "12a" is no number and so
    // has no range fault. CheckRange fails for both.
    QCOMPARE(edit->RangeError(), !unreadable);
    QVERIFY(!edit->CheckRange());
    QCOMPARE(edit->ValueErrorText(), message);

    // The message took the activation away from the form, and without an active window the edit
    // cannot get the keyboard focus.
    form.activateWindow();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("99"));
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    // A corrected value lets the focus go and clears both faults.
    QCOMPARE(edit->Value(), qint64(99));
    QVERIFY(!edit->RangeError());
    QVERIFY(!edit->CheckError());
}

void tst_NumberEd::floatEditStepsAndRefusesLetters()
{
    QWidget form;
    auto *edit = new TFloatEdit(&form);
    edit->setObjectName(QStringLiteral("width"));
    auto *upDown = new TNumUpDown(&form);
    edit->SetDigits(6);
    edit->SetDecimal(1);
    edit->SetValue(42);
    QCOMPARE(edit->text(), QStringLiteral("42.0"));
    QVERIFY(upDown->SetAssociate(edit));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(upDown, Qt::LeftButton, {}, upDown->UpRect().center());
    // The step is 1 by default, and the result is written with the one decimal set above.
    QCOMPARE(edit->text(), QStringLiteral("43.0"));
    edit->setFocus(Qt::TabFocusReason);
    // The caret goes to the end without selecting, so the following keys are appended.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("x5e"));
    // "x" is refused, but "e" is taken because it can begin an exponent.
    QCOMPARE(edit->text(), QStringLiteral("43.05e"));
}

void tst_NumberEd::upDownButtons()
{
    QWidget form;
    auto *edit = new TRangeEdit(&form);
    edit->setGeometry(10, 10, 60, 24);
    auto *upDown = new TNumUpDown(&form);
    QVERIFY(upDown->SetAssociate(edit));
    // The buttons stand against the edit's right side, 10 + 60 = 70, and take over its top and
    // height; they are 16 wide.
    QCOMPARE(upDown->geometry(), QRect(70, 10, 16, 24));
    upDown->SetAlignButton(TNumUpDown::abLeft);
    // On the left they begin at 10 - 16 = -6; the position is not held inside the form.
    QCOMPARE(upDown->x(), -6);
    upDown->SetIncrement(5);
    int ups = 0;
    upDown->OnUpClick = [&](QObject *) { ++ups; };
    edit->SetValue(10);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(upDown, Qt::LeftButton, {}, upDown->UpRect().center());
    QCOMPARE(edit->Value(), qint64(15));
    QCOMPARE(ups, 1);
    QTest::mouseClick(upDown, Qt::LeftButton, {}, upDown->DownRect().center());
    QCOMPARE(edit->Value(), qint64(10));
    // Pressed on one half, released on the other: nothing.
    QTest::mousePress(upDown, Qt::LeftButton, {}, upDown->UpRect().center());
    QVERIFY(upDown->UpPressed());
    QTest::mouseRelease(upDown, Qt::LeftButton, {}, upDown->DownRect().center());
    QCOMPARE(edit->Value(), qint64(10));
    upDown->setFocus();
    // The keys work like the buttons and use the same step: 10 + 5 = 15, then twice 5 less gives
    // 5.
    QTest::keyClick(upDown, Qt::Key_Plus);
    QCOMPARE(edit->Value(), qint64(15));
    QTest::keyClick(upDown, Qt::Key_Minus);
    QTest::keyClick(upDown, Qt::Key_Minus);
    QCOMPARE(edit->Value(), qint64(5));
    edit->SetValue(99);
    QTest::keyClick(upDown, Qt::Key_Plus);
    // 99 + 5 would be 104, beyond the maximum of 100.
    QCOMPARE(edit->Value(), qint64(100)); // clamped
}

void tst_NumberEd::secondUpDownRefused()
{
    QWidget form;
    auto *edit = new TNumberEdit(&form);
    edit->setObjectName(QStringLiteral("edPort"));
    auto *first = new TNumUpDown(&form);
    first->setObjectName(QStringLiteral("udPort"));
    auto *second = new TNumUpDown(&form);
    QVERIFY(first->SetAssociate(edit));
    QString error;
    // An edit takes one up-down at most. The refusal names both widgets by object name, which is
    // why the names are set above.
    QVERIFY(!second->SetAssociate(edit, &error));
    QCOMPARE(error, QStringLiteral("edPort is already associated with udPort"));
    QVERIFY(!second->Associate());
    QWidget elsewhere;
    auto *foreign = new TNumberEdit(&elsewhere);
    // True here means no conflict, not that the edit was taken; ask Associate() to find out
    // whether the two are joined.
    QVERIFY(second->SetAssociate(foreign));
    QVERIFY(!second->Associate()); // another parent is not taken
}

void tst_NumberEd::spinBoxRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("typed"); // the field's text replaced by this
    QTest::addColumn<QString>("then");  // "enter", "click", "up then enter", "reopen then enter"
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<int>("value");
    // Both bounds belong to the range and match setRange in the test below.
    const QString range = QStringLiteral("Error: Out of range (20 .. 250)");
    const QString empty = QStringLiteral("'' is not a valid integer value");
    QTest::newRow("emptied, Enter") << "" << "" << "enter" << empty << 80;
    QTest::newRow("emptied, OK clicked (the box shows its old value by then)") << "" << "" << "click" << empty << 80;
    QTest::newRow("below the minimum, Enter") << "" << "5" << "enter" << range << 80;
    QTest::newRow("below the minimum, OK clicked") << "" << "5" << "click" << range << 80;
    QTest::newRow("emptied with a unit after the number") << " mm" << "" << "click" << empty << 80;
    // The unit is typed as well, because clearing the field removes the suffix together with the
    // number.
    QTest::newRow("below the minimum with a unit") << " mm" << "5 mm" << "enter" << range << 80;
    QTest::newRow("a value of the range") << "" << "120" << "enter" << "" << 120;
    // The box steps from a value only: on a text that is none it shows its value again.
    QTest::newRow("a step after the refused text shows a value again") << "" << "5" << "up then enter" << "" << 80;
    QTest::newRow("the next run starts afresh") << "" << "5" << "reopen then enter" << "" << 80;
}

// A spin box of 20 .. 250 holding 80 in a dialog: its typed text that is none of its values is
// refused on OK with a message; the box keeps 80 and the focus, the dialog stays open.
void tst_NumberEd::spinBoxRefusesWhatItCannotHold()
{
    QFETCH(QString, suffix);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(QString, message);
    QFETCH(int, value);
    QDialog dialog;
    auto *box = new QSpinBox(&dialog);
    box->setRange(20, 250);
    box->setValue(80);
    box->setSuffix(suffix);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->move(0, 40);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] {
        // OK does not accept the dialog directly: it closes only if AcceptSpinBoxes finds nothing
        // to refuse.
        if (AcceptSpinBoxes(&dialog))
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    GuardSpinBoxes(&dialog);
    // The spin box's own inner line edit; the keys are sent to it so that they pass through the
    // normal typing path.
    QLineEdit *edit = box->findChild<QLineEdit *>();
    auto type = [&] {
        box->setFocus();
        // Everything is selected and deleted first, so a row with an empty text leaves the field
        // really empty.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
    };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    type();
    // Cancelling and showing the same dialog again must not carry the earlier refused text into
    // the new run; Enter then accepts 80.
    if (then == QLatin1String("reopen then enter")) {
        buttons->button(QDialogButtonBox::Cancel)->click();
        box->setValue(80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        box->setFocus();
    }
    if (then == QLatin1String("up then enter"))
        QTest::keyClick(edit, Qt::Key_Up);
    QStringList messages;
    {
        // Lives just for this block: it has to be in place before Enter or the click and gathers
        // the texts of the messages that appear.
        DialogsTestSupport::TModalCloser closer(&dialog, &messages);
        if (then == QLatin1String("click"))
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        else
            QTest::keyClick(edit, Qt::Key_Return);
    }
    // Holds for refused rows too: the box's value must still be 80, not the nearest bound 20.
    QCOMPARE(box->value(), value);
    if (message.isEmpty()) {
        QCOMPARE(messages, QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    // Exactly one message: a refusal must not be reported twice, once on leaving the field and
    // again on OK.
    QCOMPARE(messages, QStringList{message});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), box);
    // Mended, it is taken.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // 30 lies inside 20 .. 250, so the guard must now let the dialog close; an earlier refusal may
    // not linger.
    QTest::keyClicks(edit, QStringLiteral("30") + suffix);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(box->value(), 30);
}

QTEST_MAIN(tst_NumberEd)
#include "tst_NumberEd.moc"
