#pragma once

#include <QList>
#include <QString>

// Colours keep the platform's value: $00BBGGRR.
using TColor = quint32;
inline constexpr TColor SynColorNone = 0x1FFFFFFF; // "no colour"

// Style bits of an attribute as stored in colour files.
enum TSynFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Kinds of syntax highlighters.
enum TSynHighlighterKind : int { hkHtml, hkCss, hkJs, hkPhp, hkVbs, hkPerl };

struct TSynHighlighterAttribute {
    QString Name;            // storage name: colour-file section, "attribute at position" answer
    TColor Foreground = SynColorNone;
    TColor Background = SynColorNone;
    int Style = 0;           // TSynFontStyle bits
    QList<int> LexerStyles;  // styles of the lexer that show this attribute
    bool operator==(const TSynHighlighterAttribute &) const = default;
};

// One highlighter: its kind, attributes, word characters and file filter.
class TSynCustomHighlighter
{
public:
    explicit TSynCustomHighlighter(TSynHighlighterKind kind);

    TSynHighlighterKind Kind() const { return m_kind; }
    int AttrCount() const { return int(m_attrs.size()); }
    TSynHighlighterAttribute &Attribute(int i) { return m_attrs[i]; }
    const TSynHighlighterAttribute &Attribute(int i) const { return m_attrs[i]; }
    // nullptr when the highlighter has no attribute of that storage name.
    TSynHighlighterAttribute *AttributeByName(const QString &name);
    const TSynHighlighterAttribute *AttributeByName(const QString &name) const;
    // Storage name of the attribute showing a lexer style; empty when none.
    QString AttributeNameOfStyle(int lexerStyle) const;

    // Copies colours and styles of the attributes of the same name.
    void AssignAttributes(const TSynCustomHighlighter &other);

    // Extra word characters (HTML: the Latin-1 letters).
    QString AdditionalIdentChars() const { return m_additionalIdentChars; }
    void SetAdditionalIdentChars(const QString &chars) { m_additionalIdentChars = chars; }
    QString DefaultFilter() const { return m_defaultFilter; }
    void SetDefaultFilter(const QString &filter) { m_defaultFilter = filter; }

    // Colour file: an INI text, one section per attribute with Background, Foreground, Style.
    // Missing sections or keys leave the values as they are. False when unreadable.
    bool LoadFromFile(const QString &fileName);
    // Written through a temporary file; false (old file intact) on failure.
    bool SaveToFile(const QString &fileName, QString *errorText = nullptr) const;

    // Bumped by every change, so that editors know when to apply it again.
    int Revision() const { return m_revision; }
    void Changed() { ++m_revision; }

private:
    TSynHighlighterKind m_kind;
    QList<TSynHighlighterAttribute> m_attrs;
    QString m_additionalIdentChars;
    QString m_defaultFilter;
    int m_revision = 0;
};

class QColor;
// The colour of a TColor; `fallback` for SynColorNone.
QColor SynColorToQColor(TColor color, const QColor &fallback);
TColor QColorToSynColor(const QColor &color);
