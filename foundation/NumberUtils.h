#pragma once

#include <QString>

#include <stdexcept>

// Integers in four bases with digit groups, significant-digit and SI-prefix
// texts of floats, and file sizes. A NUL decimal separator (QChar()) means
// the user's locale.

// Number base of the integer edits.
enum TNumMode : int { nmDecimal = 0, nmHex = 1, nmOctal = 2, nmBin = 3, nmZeroDec = 4 };

// Thrown by HexToInt64, OctToInt64 and BinToInt64; what() is the UTF-8 message.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Prefix letter of index 1..10 ("f" .. "T"; index 6 is the blank of no prefix).
QChar PrefixLetter(int index);

// ZeroPadInt(3, -7) -> "-007"
QString ZeroPadInt(int digits, qint64 value);
// IntToStrWidth(5, 42) -> "   42"
QString IntToStrWidth(int width, qint64 value);
// IntToDecGroups(8, 3, true, 1234567) -> "01 234 567"
QString IntToDecGroups(int digits, int groupLen, bool zeroPad, qint64 value);
// IntToHexGroups(255, 4, 2) -> "00 FF"
QString IntToHexGroups(quint32 value, int digits, int groupLen);
QString IntToOctGroups(quint32 value, int digits, int groupLen);
// IntToBinGroups(5, 8, 4) -> "0000 0101"
QString IntToBinGroups(quint32 value, int digits, int groupLen);
// GroupText("1234567", 3, ' ') -> "1 234 567"
QString GroupText(const QString &s, int groupLen, QChar ch);
// FillLeft("7", '0', 3) -> "007"
QString FillLeft(const QString &s, QChar ch, int len);
QString RemoveBlanks(const QString &s);

// "- 1F", "$1F", "1f" -> -31, 31, 31; "$" fails. Value 0 on failure.
bool TryHexToInt64(const QString &text, qint64 &value);
// "%" alone -> 0; "129" fails
bool TryOctToInt64(const QString &text, qint64 &value);
// "!101" -> 5
bool TryBinToInt64(const QString &text, qint64 &value);
qint64 HexToInt64(const QString &text); // throws EConvertError
qint64 OctToInt64(const QString &text); // throws EConvertError
qint64 BinToInt64(const QString &text); // throws EConvertError

// x = 12345 -> x = 12.345, factor 1e-3, index 7
void ScaleToPrefix(double &x, double &factor, int &index);
// (3, 12345) -> "12.3", index 7
void FloatToSignificant(int digits, QString &text, int &index, QChar decSep, double x);
// (0, 1500) -> "1.5E3"
QString FloatToStrEng(int digits, QChar decSep, double x);
// (3, ' ', 12345) -> "12.3 k"
QString FloatToStrPrefix(int digits, QChar separator, QChar decSep, double x);
// "12.5k" -> 12500; "" -> 0
bool TryStrToFloatPrefix(const QString &text, double &value, QChar decSep);
// True when x with that many decimals shows only zeros behind the separator.
bool IsRoundAt(int decimals, double x);

// (1536, false, false) -> "1.50 KiB"; (12000, true, true) -> "12 kB"
QString FileSizeToStr(qint64 size, bool dec1000, bool dropZeros, QChar decSep = QChar());
// "1.5 KiB" -> 1536, "2 MB" -> 2000000, "1,5 k" with ',' -> 1500
bool StrToFileSize(const QString &text, qint64 &size, QChar decSep = QChar());
// Floating-point text with the given decimal separator (NUL: the locale's).
bool TryStrToFloatSep(const QString &text, double &value, QChar decSep);
