#pragma once

#include "foundation/NumberUtils.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

// ---- pure rules ----

// How a TNumberEdit shows its value.
struct TNumberFormat {
    TNumMode mode = nmDecimal;
    int bits = 32;
    int digits = 0;
    int groupDigits = 0;
    bool prefix = true;
    bool bytes = false;
};

// Digit count of a value: Digits in nmDecimal, else Digits or what a word of Bits needs
// (32 bits: 8 hex, 11 octal, 32 binary, 10 zero-padded decimal digits).
int NumberEditDigits(TNumMode mode, int bits, int digits);
// 255 in nmHex, 32 bits, prefix -> "$000000FF"; 4660 as bytes of 16 bits -> "$12_$34".
// A value that needs more than the word size is shown with all its 64 bits.
QString NumberEditText(qint64 value, const TNumberFormat &format);
// Reads a text; false when a part is no number in its base (that part counts as 0).
// "1_0" in decimal -> 256, "-" -> 0, "12a" -> false.
bool NumberEditRead(const QString &text, bool prefix, TNumMode inputMode, qint64 &value);
// Whether a typed character is accepted; the base it decides (by a prefix character) goes
// to inputMode. "$" on an empty text -> hex; "G" then refused.
bool NumberEditAccepts(QChar typed, const QString &text, bool wholeSelected, bool prefix,
                       TNumMode &inputMode);
// "Range check error (0 .. 100)"; hex "($0 .. $FF)".
QString RangeErrorText(qint64 min, qint64 max, TNumMode mode);

enum TNumFloatFormat : int {
    ffGeneral = 0,
    ffExponent,
    ffFixed,
    ffNumber,
    ffCurrency,
    ffNormalized,
    ffPrefix
};

// A float in one of the seven formats: (ffFixed, 6, 1, 42) -> "42.0".
QString NumFloatToStr(TNumFloatFormat format, int digits, int decimal, double x);
// Reads a float text of an edit; false when it cannot be read.
bool FloatEditRead(const QString &text, TNumFloatFormat format, double &value);

// ---- controls ----

// Base of the number edits: a character filter for typed text, select-all on entry and an
// increment used by the up/down buttons.
class TCustomNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCustomNumEdit(QWidget *parent = nullptr);

    virtual bool AcceptChar(QChar ch);
    virtual void IncrementValue(double delta);

    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    // The up/down buttons stepping this edit, if any.
    QPointer<QWidget> UpDown;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Focus-out handling that may keep the focus; reasons of window changes are left out.
    static bool isUserFocusChange(const QFocusEvent *event);

private:
    bool m_autoSelect = true;
};

// An edit for a 64-bit integer in decimal, hexadecimal, octal or binary.
class TNumberEdit : public TCustomNumEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    // Reads the text. A text that is no number beeps and sets CheckError; the value then
    // stays the one the field had.
    qint64 Value();
    virtual void SetValue(qint64 value);
    bool CheckError() const { return m_convertError; }
    // "'12a' is not a valid integer value", for the text as it stands.
    QString UnreadableText() const;
    // An empty text (or a lone sign) counts as unreadable, not as 0: for a field where empty
    // means nothing.
    void SetEmptyRefused(bool value) { m_emptyRefused = value; }
    bool EmptyRefused() const { return m_emptyRefused; }

    int Bits() const { return m_format.bits; }
    void SetBits(int bits);
    int Digits() const { return m_format.digits; }
    void SetDigits(int digits);
    int GroupDigits() const { return m_format.groupDigits; }
    void SetGroupDigits(int groupDigits);
    bool Prefix() const { return m_format.prefix; }
    void SetPrefix(bool prefix);
    bool Bytes() const { return m_format.bytes; }
    void SetBytes(bool bytes);
    TNumMode NumMode() const { return m_format.mode; }
    void SetNumMode(TNumMode mode);

    bool AcceptChar(QChar ch) override;
    void IncrementValue(double delta) override;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void reformat();
    qint64 readText();
    bool emptyRefused() const;

    qint64 m_value = 0;
    bool m_convertError = false;
    bool m_emptyRefused = false;
    TNumberFormat m_format;
    TNumMode m_inpNumMd = nmDecimal;
};

// A TNumberEdit kept within MinValue .. MaxValue (no limit when both are equal).
class TRangeEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TRangeEdit(QWidget *parent = nullptr);

    void SetValue(qint64 value) override;
    qint64 MinValue() const { return m_minValue; }
    void SetMinValue(qint64 value);
    qint64 MaxValue() const { return m_maxValue; }
    void SetMaxValue(qint64 value);
    bool RangeCheck() const { return m_rangeCheck; }
    void SetRangeCheck(bool value) { m_rangeCheck = value; }
    bool RangeError() const { return m_rangeError; }
    // True when the text is a number in the range; false for one out of it (RangeError) and
    // for a text that is no number (CheckError).
    bool CheckRange();
    // What is wrong with the text when CheckRange is false: unreadable, or out of range.
    QString ValueErrorText() const;
    // For the owning dialog's OK: false when the text is no number or lies out of range, after
    // the error was shown at the field and the field took the focus back. A report that leaving
    // the field has scheduled is taken over, so the user sees one message.
    bool AcceptValue();

signals:
    // A value out of range was left in the field; the field keeps the focus.
    void rangeErrorShown(const QString &message);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    qint64 clamp(qint64 value) const;
    void reportPending();
    void reportRangeError();

    qint64 m_minValue = 0;
    qint64 m_maxValue = 100;
    bool m_rangeError = false;
    bool m_rangeCheck = true;
    bool m_reporting = false;
    bool m_reportPending = false;
};

// An edit for a floating-point value.
class TFloatEdit : public TCustomNumEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *parent = nullptr);

    // The text's value; an unreadable text leaves the last value and sets CheckError.
    double Value();
    void SetValue(double value);
    bool CheckError() const { return m_convertError; }

    int Digits() const { return m_digits; }
    void SetDigits(int digits);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int decimal);
    double StepMultiplier() const { return m_mult; }
    void SetStepMultiplier(double mult) { m_mult = mult; }
    TNumFloatFormat FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(TNumFloatFormat format);
    QChar ThSeparator() const { return m_thSep; }
    void SetThSeparator(QChar sep);

    bool AcceptChar(QChar ch) override;
    void IncrementValue(double delta) override;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void reformat();

    int m_digits = 10;
    int m_decimal = 2;
    double m_mult = 1.0;
    double m_value = 0;
    TNumFloatFormat m_floatFormat = ffFixed;
    QChar m_thSep;
    bool m_convertError = false;
    bool m_reporting = false;
};

// The up/down button pair that steps a number edit of the same parent.
class TNumUpDown : public QWidget
{
    Q_OBJECT
public:
    enum TAlignButton : int { abLeft = 0, abRight = 1 };

    explicit TNumUpDown(QWidget *parent = nullptr);

    TCustomNumEdit *Associate() const { return m_associate; }
    // False, with the translated "%s is already associated with %s" in *error, when another
    // button pair of the parent steps that edit; an edit of another parent is not taken.
    bool SetAssociate(TCustomNumEdit *edit, QString *error = nullptr);
    double Increment() const { return m_increment; }
    void SetIncrement(double value) { m_increment = value; }
    TAlignButton AlignButton() const { return m_alignButton; }
    void SetAlignButton(TAlignButton align);

    void UpClick();
    void DownClick();

    std::function<void(QObject *)> OnUpClick;
    std::function<void(QObject *)> OnDownClick;

    QRect UpRect() const;
    QRect DownRect() const;
    bool UpPressed() const { return m_upPressed; }
    bool DownPressed() const { return m_downPressed; }
    QSize sizeHint() const override { return {16, 21}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    QPointer<TCustomNumEdit> m_associate;
    double m_increment = 1;
    bool m_upPressed = false;
    bool m_downPressed = false;
    TAlignButton m_alignButton = abRight;
};

// ---- spin boxes ----

class QSpinBox;

// A spin box keeps its last value while its text is none of its range (empty, or a number
// below the minimum as it is typed), and goes back to it when the box is left: the dialog's
// OK would take the old value without a word. The guard remembers such a text from the
// moment it is typed until the box holds a value again or its window opens anew.
void GuardSpinBox(QSpinBox *box);
// Every spin box below the widget.
void GuardSpinBoxes(QWidget *dialog);
// For the dialog's OK: false when the box's text, as typed, was none of its values, after
// "'' is not a valid integer value" (nothing typed) or "Error: Out of range (20 .. 250)" was
// shown at the box; the box keeps its old value and takes the focus.
bool AcceptSpinBox(QSpinBox *box);
// The same for every shown and enabled spin box below the widget, the first refusal ends it.
bool AcceptSpinBoxes(QWidget *dialog);
