#pragma once

#include <QString>

#include <bitset>
#include <initializer_list>

// Text routines shared by the whole program. Positions are 1-based, 0 means
// "not found", as the callers count them. Nothing here throws.

// Case rule for names; stored as 0, 1, 2 in project files.
enum TTextChange : int { tcNone = 0, tcLower = 1, tcUpper = 2 };

// A set of 8-bit characters; a wider character is tested by its low byte.
class TSysCharSet
{
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char> chars);
    bool contains(QChar ch) const { return m_bits.test(ch.unicode() & 0xFF); }
    void insert(char ch) { m_bits.set(static_cast<unsigned char>(ch)); }

private:
    std::bitset<256> m_bits;
};

// Case mapping one character for one, so that positions stay valid:
// "Straße" -> "STRAßE" (not "STRASSE").
QString UpperCaseText(const QString &s);
QString LowerCaseText(const QString &s);
// Case-insensitive equality with the same mapping.
bool SameText(const QString &a, const QString &b);

// 'A'..'Z' -> 'a'..'z'; everything else unchanged ('Ä' stays 'Ä').
QChar LowerCaseChar(QChar ch);

// TextPos("B", "abc") -> 2
int TextPos(const QString &subStr, const QString &s);
int TextPos(const QString &subStr, const QString &s, int offset);
// TextLastPos("ab", "abcab", 5) -> 4; ... 3) -> 1
int TextLastPos(const QString &subStr, const QString &s, int from);
int TextLastPos(const QString &subStr, const QString &s);

QString ChangeTextCase(const QString &s, TTextChange mode);

QString Spaces(int n);
// " \t a b" -> "a b"
QString TrimLeadingBlanks(const QString &s);
// " a b\t" -> "ab\t"
QString RemoveSpaces(const QString &s);
// Drops every character below 32, tab, CR and LF included.
QString RemoveControlChars(const QString &s);
// "a\r\nb", ' ' -> "a b"
QString LineBreaksToChar(const QString &s, QChar ch);
// "a|b", '|' -> "a\rb"
QString CharToLineBreaks(const QString &s, QChar ch);
// FirstNonBlankPos(" \tx", 1) -> 3
int FirstNonBlankPos(const QString &s, int from);
QString RepeatChar(QChar ch, int count);
bool IsEmptyStr(const QString &s);
QString ReplaceChar(const QString &s, QChar oldCh, QChar newCh);
QString StripLeadingChar(const QString &s, QChar ch);
QString StripTrailingChar(const QString &s, QChar ch);
QString RemoveChar(const QString &s, QChar ch);
bool IsDigitChar(QChar ch);
// FirstNonDigitPos("12a", 1) -> 3; ("123", 1) -> 0
int FirstNonDigitPos(const QString &s, int from);

// "1234567.891", ' ' -> "1 234 567.891" (decimal separator of the user's locale)
QString InsertDigitGroups(const QString &s, QChar sep, bool fractionOnly);
// Same with an explicit decimal separator.
QString InsertDigitGroups(const QString &s, QChar sep, bool fractionOnly, QChar decimalSep);

// "a/b", "/" -> "a%002Fb"
QString EscapeChars(const QString &s, const QString &chars);
// "a%002fb%zz" -> "a/b%zz"
QString UnescapeChars(const QString &s);
// Occurrences starting at position 2 or later, overlapping: ("/", "/a/b") -> 2
int CountSubStr(const QString &subStr, const QString &s);

// The platform's 64-bit conversion: blanks, sign, decimal, "$FF" or "0xFF".
bool TryStrToInt64(const QString &s, qint64 &value);

// s = " 12;x" -> 12, s = "x"; s = "q;1" -> def, error = true, s = "1"
qint64 ReadNextInt64(QString &s, const TSysCharSet &seps, bool &error, qint64 def);
qint64 ReadNextInt64(QString &s, QChar sep, bool &error, qint64 def);
qint64 ReadNextInt64(QString &s, QChar sep, qint64 def);
// s = "a,b" -> "a", s = "b"
QString ReadNextString(QString &s, QChar sep);
QString ReadFirstString(const QString &s, QChar sep);
// s = "\"a,b\",c" -> "a,b", s = "c"
QString ReadNextQuotedString(QString &s, QChar sep, QChar quote);
// "my file", " " -> "\"my file\""; with empty chars every non-empty text is quoted
QString QuoteIfContains(const QString &s, const QString &chars);

// IsAbbreviation("LA", "lang") -> true
bool IsAbbreviation(const QString &part, const QString &keyword);
// arg = "ini:/x.ini", "ini" -> true, arg = "/x.ini"
bool MatchOptionKey(QString &arg, const QString &keyword);
