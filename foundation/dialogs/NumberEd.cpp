/*
 * Provides number entry for dialogs: line edits for integers and floats, a button pair that steps
 * them, and a check for plain QSpinBox fields at the dialog's OK. Free functions convert between
 * values and text, and the edit classes wrap them and keep the last readable number in m_value. A
 * typed character passes keyPressEvent and AcceptChar, the key release reads the text into
 * m_value, and leaving the field reads it again and writes it back formatted. Error messages for a
 * left field are queued on a timer, because they must not run inside the focus change. Spin boxes
 * need GuardSpinBox before the user types, since AcceptSpinBox relies on the properties it
 * records.
 */
#include "foundation/dialogs/NumberEd.h"

#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/StringUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/CBFunctions.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QSpinBox>
#include <QStyleOption>
#include <QTimer>

#include <cfenv>
#include <cmath>

namespace {

QString dialogsText(const char *text)
{
    return GnuGetText::dgettext(QStringLiteral("dialogs"), text);
}

int baseOf(TNumMode mode)
{
    switch (mode) {
    case nmHex: return 16;
    case nmOctal: return 8;
    case nmBin: return 2;
    case nmDecimal:
    case nmZeroDec: break;
    }
    return 10;
}

QString prefixOf(TNumMode mode)
{
    switch (mode) {
    case nmHex: return QStringLiteral("$");
    case nmOctal: return QStringLiteral("%");
    case nmBin: return QStringLiteral("!");
    case nmDecimal:
    case nmZeroDec: break;
    }
    return {};
}

// Inverse of prefixOf for the three prefixed bases. Every other character, a digit or a sign
// included, means nmDecimal, so nmZeroDec is never the result of reading a text.
TNumMode modeOfPrefix(QChar ch)
{
    if (ch == QLatin1Char('$'))
        return nmHex;
    if (ch == QLatin1Char('%'))
        return nmOctal;
    if (ch == QLatin1Char('!'))
        return nmBin;
    return nmDecimal;
}

// Digits of a value in base 16, 8 or 2: inside the word size the word's two's complement
// (-1 at 32 bits -> FFFFFFFF), beyond it all 64 bits.
QString baseDigits(qint64 value, int base, int bits, int digits)
{
    quint64 v = quint64(value);
    const int word = qBound(1, bits, 64);
    // A full 64-bit word needs no mask, and shifting a 64-bit number by 64 would be undefined.
    // With 8 bits the accepted span is -128 to 255: -128 gives 80 and 255 gives FF, while 256
    // keeps its higher bits and gives 100.
    if (word < 64) {
        const qint64 low = -(qint64(1) << (word - 1));
        const quint64 high = quint64(1) << word;
        if (value >= low && (value < 0 || quint64(value) < high))
            v &= high - 1;
    }
    return FillLeft(QString::number(v, base).toUpper(), QLatin1Char('0'), digits);
}

// Decimal modes leave here early and ignore both prefix and bits. For the other bases the padding
// comes first, then the grouping, and the prefix last, so that it is not counted as a digit: 255
// in hex with 8 digits and groups of 4 becomes "$0000 00FF".
QString plainText(qint64 value, TNumMode mode, int digits, int groupLen, bool prefix, int bits)
{
    if (mode == nmDecimal || mode == nmZeroDec)
        return IntToDecGroups(digits, groupLen, mode == nmZeroDec, value);
    const QString text = GroupText(baseDigits(value, baseOf(mode), bits, digits), groupLen,
                                   QLatin1Char(' '));
    return prefix ? prefixOf(mode) + text : text;
}

// Converts one part of a text, without the "_" between bytes, in the given base. A false result
// leaves it to the caller to decide what the part counts for.
bool readPart(const QString &part, TNumMode mode, qint64 &value)
{
    switch (mode) {
    case nmHex: return TryHexToInt64(part, value);
    case nmOctal: return TryOctToInt64(part, value);
    case nmBin: return TryBinToInt64(part, value);
    case nmDecimal:
    case nmZeroDec: break;
    }
    const QString digits = RemoveSpaces(part);
    // Only a sign and digits: the platform conversion would also take "$FF".
    for (int i = 0; i < digits.size(); ++i) {
        const QChar ch = digits.at(i);
        if (!(ch.isDigit() || (i == 0 && (ch == QLatin1Char('-') || ch == QLatin1Char('+')))))
            return false;
    }
    return TryStrToInt64(digits, value);
}

QString platformFloat(TNumFloatFormat format, int precision, int decimals, double x)
{
    // This locale drops the thousands separators. The ffNumber and ffCurrency cases use a fresh
    // QLocale instead, because their output is meant to carry them.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (format) {
    case ffGeneral: return locale.toString(x, 'g', qMax(1, precision));
    // The 'E' format counts digits after the point, while precision counts all significant digits,
    // hence one less: precision 6 gives one digit before the point and five after it.
    case ffExponent: return locale.toString(x, 'E', qMax(0, precision - 1));
    case ffFixed: return locale.toString(x, 'f', qMax(0, decimals));
    case ffNumber: return QLocale().toString(x, 'f', qMax(0, decimals));
    case ffCurrency: return QLocale().toCurrencyString(x, QString(), qMax(0, decimals));
    case ffNormalized:
    case ffPrefix: break;
    }
    return locale.toString(x, 'g', precision);
}

QChar decimalSeparator()
{
    return QLocale().decimalPoint().at(0);
}

// Switching to another window or opening a popup such as the context menu also takes the focus,
// but the user has not finished with the field then.
bool isUserReason(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// ---- pure rules ----

int NumberEditDigits(TNumMode mode, int bits, int digits)
{
    if (mode == nmDecimal || digits != 0)
        return digits;
    // The word is capped at 63, and the half-to-even rounding then still gives the full width of
    // 64 bits: hex 15.75 + 0.5 = 16.25 -> 16, binary 63.5 -> 64, octal 21.5 -> 22.
    const int word = qMin(bits == 0 ? 32 : bits, 63);
    // Round half to even, as the word sizes are meant (32 bits: 8.5 -> 8 hex digits).
    const int saved = std::fegetround();
    // nearbyint follows the current rounding mode of the thread, so the mode is set for this one
    // call and put back afterwards; other floating-point code must not notice it.
    std::fesetround(FE_TONEAREST);
    const int n = int(std::nearbyint(word * std::log(2.0) / std::log(double(baseOf(mode))) + 0.5));
    std::fesetround(saved);
    return n;
}

QString NumberEditText(qint64 value, const TNumberFormat &format)
{
    const int bits = format.bits == 0 ? 32 : format.bits;
    const int n = NumberEditDigits(format.mode, bits, format.digits);
    if (!format.bytes)
        return plainText(value, format.mode, n, format.groupDigits, format.prefix, bits);
    int byteDigits = 3;
    switch (format.mode) {
    case nmHex: byteDigits = 2; break;
    case nmBin: byteDigits = 8; break;
    default: break;
    }
    // Rounds up to whole bytes: 16 bits give 2 parts, 12 bits give (11 / 8) + 1 = 2 as well. Bytes
    // of the value above that count are not shown.
    const int count = (bits - 1) / 8 + 1;
    QStringList parts;
    quint64 v = quint64(value);
    for (int i = 0; i < count; ++i) {
        // Decimal bytes are zero-padded to three digits so that the parts line up: 4660 is 18 *
        // 256 + 52 and shows as "018_052".
        const TNumMode mode = format.mode == nmDecimal ? nmZeroDec : format.mode;
        // The loop takes the lowest byte first, so each part goes in front of those before it.
        // Every part gets its own prefix.
        parts.prepend(plainText(qint64(v & 0xFF), mode, byteDigits, format.groupDigits,
                                format.prefix, 8));
        v >>= 8;
    }
    return parts.join(QLatin1Char('_'));
}

bool NumberEditRead(const QString &text, bool prefix, TNumMode inputMode, qint64 &value)
{
    const QString t = text.trimmed();
    value = 0;
    if (t.isEmpty() || t == QLatin1String("+") || t == QLatin1String("-"))
        return true;
    // With prefix on, the first character of the whole text sets the base for all parts, and
    // inputMode is ignored: a text without a prefix is decimal. With prefix off, only inputMode
    // counts.
    const TNumMode mode = prefix ? modeOfPrefix(t.at(0)) : inputMode;
    bool ok = true;
    quint64 v = 0;
    for (const QString &part : t.split(QLatin1Char('_'))) {
        qint64 p = 0;
        if (!readPart(part.trimmed(), mode, p)) {
            ok = false;
            p = 0;
        }
        // Each part shifts the earlier ones up by a byte: "$12_$34" gives 18 * 256 + 52 = 4660.
        // The sum is unsigned because overflow then wraps, where signed overflow would be
        // undefined. After a bad part the loop goes on, so value is filled even when the result is
        // false.
        v = v * 256 + quint64(p);
    }
    value = qint64(v);
    return ok;
}

bool NumberEditAccepts(QChar typed, const QString &text, bool wholeSelected, bool prefix,
                       TNumMode &inputMode)
{
    const QString t = text.trimmed();
    // The first character already in the field decides the base, unless the typed one starts the
    // text or replaces all of it. With "$1" in the field an "F" is taken as a hex digit; with "12"
    // it is refused.
    const QChar deciding = !t.isEmpty() && !wholeSelected ? t.at(0) : typed;
    if (prefix)
        inputMode = modeOfPrefix(deciding);
    if (typed.unicode() < 33)
        return true;
    // A character outside Latin-1 becomes 0 here and so matches none of the cases below.
    const char c = typed.toLatin1();
    switch (inputMode) {
    case nmHex:
        return c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case nmOctal: return c == '%' || (c >= '0' && c <= '7');
    case nmBin: return c == '!' || c == '0' || c == '1';
    case nmDecimal:
    case nmZeroDec: break;
    }
    return c == ' ' || c == '+' || c == '-' || (c >= '0' && c <= '9');
}

QString RangeErrorText(qint64 min, qint64 max, TNumMode mode)
{
    QString range;
    switch (mode) {
    case nmHex:
        // The limits are printed as unsigned 64-bit numbers, so a minimum of -1 reads
        // $FFFFFFFFFFFFFFFF, whatever the word size of the edit.
        range = QStringLiteral("$%1 .. $%2").arg(QString::number(quint64(min), 16).toUpper(),
                                                 QString::number(quint64(max), 16).toUpper());
        break;
    case nmOctal:
        // In "%%1" the first % stays as the octal prefix and "%1" is the placeholder, so 0 and 255
        // give "%0 .. %377".
        range = QStringLiteral("%%1 .. %%2").arg(QString::number(quint64(min), 8),
                                                 QString::number(quint64(max), 8));
        break;
    case nmBin:
        range = QStringLiteral("!%1 .. !%2").arg(QString::number(quint64(min), 2),
                                                 QString::number(quint64(max), 2));
        break;
    case nmDecimal:
    case nmZeroDec:
        range = QStringLiteral("%1 .. %2").arg(min).arg(max);
        break;
    }
    return GnuGetText::dgettext(QStringLiteral("dialogs"), "Range check error") + QStringLiteral(" (")
           + range + QLatin1Char(')');
}

QString NumFloatToStr(TNumFloatFormat format, int digits, int decimal, double x)
{
    switch (format) {
    case ffNormalized: return FloatToStrEng(digits, decimalSeparator(), x);
    case ffPrefix: return FloatToStrPrefix(digits, QLatin1Char(' '), decimalSeparator(), x);
    default: break;
    }
    return platformFloat(format, digits, decimal, x);
}

bool FloatEditRead(const QString &text, TNumFloatFormat format, double &value)
{
    // The prefix format is read from the raw text, because NumFloatToStr writes it with a space
    // that belongs to the format.
    if (format == ffPrefix)
        return TryStrToFloatPrefix(text, value, decimalSeparator());
    QString t = RemoveSpaces(text);
    // Thousands separators of the locale are no part of the number.
    const QString group = QLocale().groupSeparator();
    // If both separators were the same character, removing the group separator would also take out
    // the decimal point. In a locale with "." for groups and "," for decimals, "1.234,5" becomes
    // "1234,5".
    if (!group.isEmpty() && group != QLocale().decimalPoint())
        t.remove(group);
    return TryStrToFloatSep(t, value, decimalSeparator());
}

// ---- TCustomNumEdit ----

TCustomNumEdit::TCustomNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

bool TCustomNumEdit::AcceptChar(QChar)
{
    return true;
}

void TCustomNumEdit::IncrementValue(double)
{
}

// Filters single printable characters only. Shortcuts with Ctrl or Alt and control codes below 32,
// such as Backspace, go on to QLineEdit. Pasted text does not pass AcceptChar, so the reading
// functions must cope with any text.
void TCustomNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!command && text.size() == 1 && text.at(0).unicode() >= 32 && !AcceptChar(text.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A click places the cursor itself, so nothing is selected while the left button is down. The
    // selection waits for the event loop, so that it comes after the rest of the focus change, and
    // is dropped if the edit is destroyed first.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        QTimer::singleShot(0, this, [this]() { selectAll(); });
}

bool TCustomNumEdit::isUserFocusChange(const QFocusEvent *event)
{
    return isUserReason(event->reason());
}

// ---- TNumberEdit ----

TNumberEdit::TNumberEdit(QWidget *parent)
    : TCustomNumEdit(parent)
{
    setText(QStringLiteral("0"));
}

qint64 TNumberEdit::readText()
{
    qint64 value = 0;
    // NumberEditRead takes an empty text or a lone sign as 0 and reports success, so emptyRefused
    // has to be asked separately.
    m_convertError = !NumberEditRead(text(), m_format.prefix, m_inpNumMd, value) || emptyRefused();
    if (m_convertError) {
        // Never a silent 0: the value stays what it was until the text is a number.
        QApplication::beep();
        return m_value;
    }
    return value;
}

bool TNumberEdit::emptyRefused() const
{
    const QString t = text().trimmed();
    return m_emptyRefused && (t.isEmpty() || t == QLatin1String("+") || t == QLatin1String("-"));
}

QString TNumberEdit::UnreadableText() const
{
    return TryFormat(dialogsText("'%s' is not a valid integer value"), {text().trimmed()});
}

// Reading is not free of effects: it updates m_value and m_convertError and beeps on an unreadable
// text. Look at CheckError after the call to tell a fresh number from the kept one.
qint64 TNumberEdit::Value()
{
    m_value = readText();
    return m_value;
}

void TNumberEdit::SetValue(qint64 value)
{
    const bool changed = value != m_value;
    m_value = value;
    // setText clears the modified flag of QLineEdit, so setModified has to come after it.
    setText(NumberEditText(value, m_format));
    end(false);
    if (changed)
        setModified(true);
}

// Rewrites the text from m_value, not from what stands in the field. SetValue is virtual, so a
// TRangeEdit also clamps the value here.
void TNumberEdit::reformat()
{
    SetValue(m_value);
}

void TNumberEdit::SetBits(int bits)
{
    m_format.bits = bits == 0 ? 32 : bits;
    reformat();
}

void TNumberEdit::SetDigits(int digits)
{
    m_format.digits = digits;
    reformat();
}

void TNumberEdit::SetGroupDigits(int groupDigits)
{
    m_format.groupDigits = groupDigits;
    reformat();
}

void TNumberEdit::SetPrefix(bool prefix)
{
    m_format.prefix = prefix;
    reformat();
}

void TNumberEdit::SetBytes(bool bytes)
{
    m_format.bytes = bytes;
    reformat();
}

void TNumberEdit::SetNumMode(TNumMode mode)
{
    m_format.mode = mode;
    // The input base follows the display base. It matters for reading when the prefix is off,
    // since the text itself then does not tell its base.
    m_inpNumMd = mode;
    reformat();
}

bool TNumberEdit::AcceptChar(QChar ch)
{
    // When everything is selected the typed character replaces the text, so the old first
    // character must not decide the base. The call may change m_inpNumMd.
    const bool whole = hasSelectedText() && selectedText() == text();
    return NumberEditAccepts(ch, text(), whole, m_format.prefix, m_inpNumMd);
}

void TNumberEdit::IncrementValue(double delta)
{
    // Steps from the text as typed, or from the last readable value if the text is no number. The
    // cast drops the fraction, so a delta of 0.5 leaves the value as it is.
    SetValue(Value() + qint64(delta));
}

void TNumberEdit::keyReleaseEvent(QKeyEvent *event)
{
    TCustomNumEdit::keyReleaseEvent(event);
    qint64 value = 0;
    // Calls NumberEditRead directly rather than Value(), so that a half-typed number does not beep
    // at every key.
    m_convertError = !NumberEditRead(text(), m_format.prefix, m_inpNumMd, value);
    if (!m_convertError)
        m_value = value;
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    TCustomNumEdit::focusOutEvent(event);
    // An unreadable text stays as typed, for the user to mend.
    const qint64 value = Value();
    if (!m_convertError)
        SetValue(value);
}

// ---- TRangeEdit ----

TRangeEdit::TRangeEdit(QWidget *parent)
    : TNumberEdit(parent)
{
}

qint64 TRangeEdit::clamp(qint64 value) const
{
    // Equal limits switch the range off and must not reach qBound, which would force every value
    // to that one number.
    if (m_minValue == m_maxValue)
        return value;
    return qBound(m_minValue, value, m_maxValue);
}

// Values set by code are clamped to the limits in force at that moment. Set the limits first: with
// the default 0 .. 100, SetValue(250) followed by SetMaxValue(500) leaves 100.
void TRangeEdit::SetValue(qint64 value)
{
    TNumberEdit::SetValue(clamp(value));
}

void TRangeEdit::SetMinValue(qint64 value)
{
    m_minValue = value;
    SetValue(m_value);
}

void TRangeEdit::SetMaxValue(qint64 value)
{
    m_maxValue = value;
    SetValue(m_value);
}

// Value() does not clamp, so a typed number outside the limits is seen as it is. An unreadable
// text clears m_rangeError, so the two error flags are never set together and ValueErrorText can
// choose by m_convertError.
bool TRangeEdit::CheckRange()
{
    const qint64 value = Value();
    if (m_convertError) {
        m_rangeError = false;
        return false;
    }
    m_rangeError = m_minValue != m_maxValue && (value < m_minValue || value > m_maxValue);
    return !m_rangeError;
}

QString TRangeEdit::ValueErrorText() const
{
    return m_convertError ? UnreadableText() : RangeErrorText(m_minValue, m_maxValue, m_format.mode);
}

void TRangeEdit::focusOutEvent(QFocusEvent *event)
{
    // Skip the plain re-formatting of the base: an out-of-range text must stay as typed.
    TCustomNumEdit::focusOutEvent(event);
    m_value = Value();
    // While the message is up the field loses the focus to it, and m_reporting keeps that from
    // starting another report. A window change only updates m_value and leaves the text as typed.
    if (m_reporting || !isUserFocusChange(event))
        return;
    if (!CheckRange()) {
        // Never clamped here: the value would change without a word when the focus left for
        // the dialog's OK button. The dialog's OK check sees the text as typed.
        if (m_rangeCheck && !m_reportPending) {
            // An event handler cannot raise: take the focus back and say what is wrong.
            QApplication::beep();
            m_reportPending = true;
            // Runs after the focus change is complete. m_reportPending prevents a second timer and
            // lets AcceptValue cancel this one.
            QTimer::singleShot(0, this, &TRangeEdit::reportPending);
        }
        return;
    }
    SetValue(m_value);
}

void TRangeEdit::reportPending()
{
    // AcceptValue clears the flag when it takes over the report, and the timer still queued then
    // ends here.
    if (!m_reportPending)
        return;
    // The press that took the focus away may still be held: wait for its release, so that a
    // click on OK reaches the dialog, whose check then shows the message (AcceptValue).
    if (QApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(20, this, &TRangeEdit::reportPending);
        return;
    }
    m_reportPending = false;
    // Time has passed since the focus left, so the text is checked again, and nothing is shown for
    // a field that is no longer visible.
    if (isVisible() && !CheckRange())
        reportRangeError();
}

void TRangeEdit::reportRangeError()
{
    // Set before the first focus change and cleared after the last one, so that focusOutEvent
    // ignores the focus moves made here. The text is selected at the end so that the next key
    // replaces it.
    m_reporting = true;
    const QString message = ValueErrorText();
    setFocus(Qt::OtherFocusReason);
    emit rangeErrorShown(message);
    ErrorDialogAt(BottomLeftPos(this), TMsgText::Plain(message));
    setFocus(Qt::OtherFocusReason);
    selectAll();
    m_reporting = false;
}

bool TRangeEdit::AcceptValue()
{
    // Cleared before the check, so that a report queued by the click on OK does not show the same
    // message again.
    m_reportPending = false;
    if (CheckRange())
        return true;
    reportRangeError();
    return false;
}

// ---- TFloatEdit ----

TFloatEdit::TFloatEdit(QWidget *parent)
    : TCustomNumEdit(parent)
{
    // Writes the initial 0 in the default format, with two decimals.
    reformat();
}

double TFloatEdit::Value()
{
    const QString t = text();
    // A field left empty or with a lone sign is no error here: the last value stays and comes back
    // on leaving the field. TNumberEdit reads such a text as 0 instead.
    if (t.isEmpty() || t == QLatin1String(" ") || t == QLatin1String("+") || t == QLatin1String("-")) {
        m_convertError = false;
        return m_value;
    }
    double value = 0;
    m_convertError = !FloatEditRead(t, m_floatFormat, value);
    if (!m_convertError)
        m_value = value;
    return m_value;
}

void TFloatEdit::SetValue(double value)
{
    const bool changed = value != m_value;
    m_value = value;
    // The text may hold fewer digits than m_value. With two decimals 1.239 shows as "1.24", and
    // the next Value() reads that text and makes m_value 1.24.
    QString t = NumFloatToStr(m_floatFormat, m_digits, m_decimal, value);
    if (!m_thSep.isNull())
        t = InsertDigitGroups(t, m_thSep, false, decimalSeparator());
    setText(t);
    if (changed)
        setModified(true);
}

void TFloatEdit::reformat()
{
    SetValue(m_value);
}

void TFloatEdit::SetDigits(int digits)
{
    m_digits = digits;
    reformat();
}

void TFloatEdit::SetDecimal(int decimal)
{
    m_decimal = decimal;
    reformat();
}

void TFloatEdit::SetFloatFormat(TNumFloatFormat format)
{
    m_floatFormat = format;
    reformat();
}

void TFloatEdit::SetThSeparator(QChar sep)
{
    m_thSep = sep;
    reformat();
}

bool TFloatEdit::AcceptChar(QChar ch)
{
    const char c = ch.toLatin1();
    // Letters pass only in the prefix format, where they can follow the number. The decimal
    // character is the one of the locale, the same that FloatEditRead expects.
    return ch.unicode() < 33 || c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E'
           || c == 'e' || ch == decimalSeparator()
           || (m_floatFormat == ffPrefix && ch.isLetter()) || (!m_thSep.isNull() && ch == m_thSep);
}

void TFloatEdit::IncrementValue(double delta)
{
    // The step is scaled by the multiplier: a delta of 1 with m_mult 0.1 adds 0.1.
    SetValue(Value() + delta * m_mult);
}

void TFloatEdit::keyReleaseEvent(QKeyEvent *event)
{
    TCustomNumEdit::keyReleaseEvent(event);
    double value = 0;
    if (FloatEditRead(text(), m_floatFormat, value))
        m_value = value;
}

void TFloatEdit::focusOutEvent(QFocusEvent *event)
{
    TCustomNumEdit::focusOutEvent(event);
    const double value = Value();
    if (m_convertError && !m_reporting && isUserFocusChange(event)) {
        const QString message = TryFormat(dialogsText("'%s' is not a valid floating point value"),
                                          {text()});
        // Set at once, not in the timer, so that another focus-out before the message appears does
        // not queue a second one. The message was built beforehand and names the text as it was on
        // leaving.
        m_reporting = true;
        QTimer::singleShot(0, this, [this, message]() {
            setFocus(Qt::OtherFocusReason);
            ErrorDialogAt(BottomLeftPos(this), TMsgText::Plain(message));
            setFocus(Qt::OtherFocusReason);
            m_reporting = false;
        });
        return;
    }
    // After a window change an unreadable text ends up here too and stays as typed.
    if (!m_convertError)
        SetValue(value);
}

// ---- TNumUpDown ----

TNumUpDown::TNumUpDown(QWidget *parent)
    : QWidget(parent)
{
    // Only the Tab key gives the buttons the focus. A click leaves it in the edit, so stepping
    // with the mouse causes no focus-out there.
    setFocusPolicy(Qt::TabFocus);
    resize(16, 21);
}

bool TNumUpDown::SetAssociate(TCustomNumEdit *edit, QString *error)
{
    // A null edit, or one with another parent, releases the current edit and still returns true.
    // The back pointer UpDown is cleared only if it points to this pair, here and below, so
    // another pair's link is left alone.
    if (!edit || edit->parentWidget() != parentWidget()) {
        if (m_associate && m_associate->UpDown == this)
            m_associate->UpDown = nullptr;
        m_associate = nullptr;
        return true;
    }
    // The refusal comes before any change, so this pair keeps the edit it had.
    if (edit->UpDown && edit->UpDown != this) {
        if (error) {
            *error = TryFormat(dialogsText("%s is already associated with %s"),
                               {edit->objectName(), edit->UpDown->objectName()});
        }
        return false;
    }
    if (m_associate && m_associate != edit && m_associate->UpDown == this)
        m_associate->UpDown = nullptr;
    m_associate = edit;
    edit->UpDown = this;
    place();
    return true;
}

void TNumUpDown::SetAlignButton(TAlignButton align)
{
    m_alignButton = align;
    place();
}

void TNumUpDown::place()
{
    if (!m_associate)
        return;
    // Both widgets share a parent, so the edit's geometry can be used directly. For an edit at x
    // 40 with width 80 the buttons go to x 120 on the right or x 24 on the left. Give the edit its
    // geometry before SetAssociate, as a later move of it does not run this.
    const QRect g = m_associate->geometry();
    const int x = m_alignButton == abRight ? g.x() + g.width() : g.x() - 16;
    setGeometry(x, g.y(), 16, g.height());
}

// The edit is stepped first, so OnUpClick already sees the new value. Without an associated edit
// only the callback runs.
void TNumUpDown::UpClick()
{
    if (m_associate)
        m_associate->IncrementValue(m_increment);
    if (OnUpClick)
        OnUpClick(this);
}

void TNumUpDown::DownClick()
{
    if (m_associate)
        m_associate->IncrementValue(-m_increment);
    if (OnDownClick)
        OnDownClick(this);
}

// Overlaps DownRect in one row, which gives the halves a common border: at height 21 this covers
// rows 0 to 10 and DownRect rows 10 to 20. The mouse handlers count the shared row as up.
QRect TNumUpDown::UpRect() const
{
    return QRect(0, 0, width(), height() / 2 + 1);
}

QRect TNumUpDown::DownRect() const
{
    return QRect(0, height() / 2, width(), height() - height() / 2);
}

void TNumUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    const auto drawHalf = [&](const QRect &r, bool pressed, QStyle::PrimitiveElement arrow) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = r;
        button.state = (enabled ? QStyle::State_Enabled : QStyle::State_None)
                       | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &p, this);
        QStyleOption indicator = button;
        indicator.rect = r.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrow, &indicator, &p, this);
        p.setPen(palette().color(enabled ? QPalette::Dark : QPalette::Mid));
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen draws one pixel beyond the width and height, so the
        // rectangle is made smaller to keep the frame inside its half.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    drawHalf(UpRect(), m_upPressed, QStyle::PE_IndicatorArrowUp);
    drawHalf(DownRect(), m_downPressed, QStyle::PE_IndicatorArrowDown);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void TNumUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_upPressed = UpRect().contains(pos) && pos.y() < height() / 2 + 1;
    m_downPressed = !m_upPressed && DownRect().contains(pos);
    update();
}

void TNumUpDown::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const bool overUp = UpRect().contains(pos) && pos.y() < height() / 2 + 1;
    const bool overDown = !overUp && DownRect().contains(pos);
    // A click counts only when press and release fall on the same half, so sliding off the button
    // before the release cancels it.
    const bool up = m_upPressed && overUp;
    const bool down = m_downPressed && overDown;
    // Cleared before the click runs, so that a callback, which may take long or open a window,
    // finds the buttons released.
    m_upPressed = m_downPressed = false;
    update();
    if (up)
        UpClick();
    else if (down)
        DownClick();
}

void TNumUpDown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus: UpClick(); break;
    case Qt::Key_Minus: DownClick(); break;
    default: QWidget::keyPressEvent(event); break;
    }
}

// ---- spin boxes ----

namespace {

// Dynamic properties on the box carry the state shared by the guard, the connections and
// AcceptSpinBox. Setting an invalid QVariant removes a property.
const char *const kRefusedText = "quelto_refusedText";
const char *const kRefusedValue = "quelto_refusedValue";
const char *const kGuarded = "quelto_spinBoxGuarded";

// Forgets a refused text when the box is shown again (a dialog kept for the next run) and when
// the user steps it (arrow keys, wheel, its arrow buttons): the box then shows a value again.
class TSpinBoxGuard : public QObject
{
public:
    explicit TSpinBoxGuard(QSpinBox *box) : QObject(box) { box->installEventFilter(this); }

    // Sees the events of the box itself; a left click into the text goes to the inner line edit
    // and does not forget anything. It returns false so that the box still handles each event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool forget = false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
            forget = true;
            break;
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                forget = true;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        if (forget)
            watched->setProperty(kRefusedText, QVariant());
        return false;
    }
};

// Prefix and suffix are part of the text of a spin box and would make the number unreadable: with
// the suffix " mm", "5 mm" becomes "5".
QString typedNumber(const QSpinBox *box, QString text)
{
    if (!box->prefix().isEmpty() && text.startsWith(box->prefix()))
        text.remove(0, box->prefix().size());
    if (!box->suffix().isEmpty() && text.endsWith(box->suffix()))
        text.chop(box->suffix().size());
    return text.trimmed();
}

} // namespace

void GuardSpinBox(QSpinBox *box)
{
    // A second call for the same box would add another filter and double the connections, so this
    // lets a dialog guard its boxes repeatedly.
    if (box->property(kGuarded).toBool())
        return;
    box->setProperty(kGuarded, true);
    new TSpinBoxGuard(box);
    QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit)
        return;
    // textEdited comes from editing by the user, not from setText, so the box restoring its old
    // text does not wipe the record.
    QObject::connect(edit, &QLineEdit::textEdited, box, [box](const QString &text) {
        const bool acceptable = box->hasAcceptableInput();
        box->setProperty(kRefusedText, acceptable ? QVariant() : QVariant(text));
        // The value still held is stored along with the text. In a box with range 20 .. 250 and
        // value 100, typing "5" records "5" and 100.
        box->setProperty(kRefusedValue, acceptable ? QVariant() : QVariant(box->value()));
    });
    // A step by the arrows gives a value again; the box going back to its old value when it
    // is left or Enter is pressed (which reports that value anew) does not.
    QObject::connect(box, &QSpinBox::valueChanged, box, [box](int value) {
        // A valueChanged with the recorded value is the box falling back to it, so the refused
        // text stays. In the example above 100 keeps the record, while a step to 101 removes it.
        if (box->hasAcceptableInput() && box->property(kRefusedValue) != QVariant(value))
            box->setProperty(kRefusedText, QVariant());
    });
}

void GuardSpinBoxes(QWidget *dialog)
{
    for (QSpinBox *box : dialog->findChildren<QSpinBox *>())
        GuardSpinBox(box);
}

bool AcceptSpinBox(QSpinBox *box)
{
    const QVariant refused = box->property(kRefusedText);
    if (box->hasAcceptableInput() && !refused.isValid())
        return true;
    // The recorded text comes first, because the box may already show its old value again. A
    // number that still was refused must be out of range; anything else is reported as no integer.
    const QString typed = typedNumber(box, refused.isValid() ? refused.toString() : box->text());
    bool isNumber = false;
    typed.toLongLong(&isNumber);
    const QString message = isNumber ? TryFormat(dialogsText("Error: Out of range (%s)"),
                                                 {QString::number(box->minimum()) + QStringLiteral(" .. ")
                                                  + QString::number(box->maximum())})
                                     : TryFormat(dialogsText("'%s' is not a valid integer value"), {typed});
    QApplication::beep();
    box->setFocus(Qt::OtherFocusReason);
    ErrorDialogAt(BottomLeftPos(box), TMsgText::Plain(message));
    // The refusal is reported once. If the box has gone back to its old value, the next OK accepts
    // that value.
    box->setProperty(kRefusedText, QVariant());
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

bool AcceptSpinBoxes(QWidget *dialog)
{
    // isVisibleTo leaves out boxes hidden within the dialog, for which the user could not see the
    // message's cause, but does not depend on the dialog itself being shown.
    for (QSpinBox *box : dialog->findChildren<QSpinBox *>())
        if (box->isVisibleTo(dialog) && box->isEnabled() && !AcceptSpinBox(box))
            return false;
    return true;
}
