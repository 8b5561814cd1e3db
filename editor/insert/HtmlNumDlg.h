#pragma once

#include "editor/insert/HtmlCommands.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace HtmlNumValue {
inline constexpr int UnitCount = 10;
QString UnitText(int index);  // 0 -> "", 1 -> "%", 2 -> "px", ...
int UnitDecimals(int index);
// The number and the unit item of a value; a unit counts only right after the number.
// "12.5em" -> "12.5", 8; "inherit" -> "inherit", 0; "50 %" -> "50", 1
void Split(const QString &value, QString &number, int &unit);
// The value text for a number in "." notation and a unit: fixed decimals of the unit, or
// rounded; a text that is not a number comes back as it is. ("12.5", 8) -> "12.5em"
QString Join(const QString &number, int unit);
// Whether a typed value is a number ("." or "," as separator), for sizes optionally followed by
// one of the units: "12.5 em" and "50%" pass, "12 apples" and "auto" do not.
bool IsValidValue(const QString &value, bool withUnit);
// The largest number a value may have (either sign), as browsers hold attribute numbers.
inline constexpr qint64 MaxNumber = 2147483647;
// Whether the number of a valid value lies in its range: -MaxNumber (0 unless mayBeNegative)
// .. MaxNumber. "-5" unsigned and "12345678901" do not.
bool InRange(const QString &value, bool mayBeNegative);
// "0 .. 2147483647" or "-2147483647 .. 2147483647".
QString RangeText(bool mayBeNegative);
} // namespace HtmlNumValue

// A numeric attribute value with an optional length unit.
class THtmlNumDialog : public QDialog
{
    Q_OBJECT
public:
    explicit THtmlNumDialog(QWidget *parent = nullptr);
    // value in and out; an empty value is the answer of "no value". OK on a number out of
    // its range (below 0 unless mayBeNegative, too many digits) says so and keeps the dialog open.
    bool Execute(const QString &caption, TAttrType type, QString &value, bool mayBeNegative = false);

    QLabel *Descriptor = nullptr;
    QLineEdit *edValue = nullptr;
    QComboBox *cbUnit = nullptr;
    QPushButton *btnNoValue = nullptr;

    void done(int result) override;

private:
    bool m_noValue = false;
    TAttrType m_type = atNumber;
    bool m_mayBeNegative = false;
};
