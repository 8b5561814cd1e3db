/*
 * Creates the QScintilla lexer that belongs to a highlighter kind. HTML, CSS, JavaScript and Perl
 * use the library's own classes, while PHP and VBScript get small subclasses that name a Scintilla
 * lexer and supply its keywords and style descriptions. Their style numbers follow the same scheme
 * as the LexerStyles lists in SynHighlighter.cpp, so the two places have to be changed together.
 * No highlighter colours are applied here.
 */
#include "platform/SynLexers.h"

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>

namespace {

// PHP files on their own: Scintilla's "phpscript" lexer starts in PHP mode
// and uses the PHP styles of the hypertext lexer.
class SynLexerPhp : public QsciLexer
{
public:
    using QsciLexer::QsciLexer;
    const char *language() const override { return "PHP"; }
    // QScintilla passes this name to Scintilla to select the lexer, so it must match Scintilla's
    // spelling; language() is only the readable name.
    const char *lexer() const override { return "phpscript"; }
    // QScintilla counts keyword sets from 1 and Scintilla from 0, so set 5 here is list 4 there.
    // The adjacent literals are joined into one string, so each piece but the last must end in a
    // blank or two words would run together.
    const char *keywords(int set) const override
    {
        // Keyword set 5 of the hypertext lexer holds the PHP words.
        if (set == 5)
            return "abstract and array as break callable case catch class clone const continue "
                   "declare default die do echo else elseif empty enddeclare endfor endforeach "
                   "endif endswitch endwhile eval exit extends final finally fn for foreach "
                   "function global goto if implements include include_once instanceof "
                   "insteadof interface isset list match namespace new or print private "
                   "protected public readonly require require_once return static switch throw "
                   "trait try unset use var while xor yield true false null self parent";
        return nullptr;
    }
    // An empty string is how a QsciLexer says that a style number is not in use.
    QString description(int style) const override
    {
        switch (style) {
        case 18: return QStringLiteral("PHP tag");
        case 118: return QStringLiteral("Default");
        case 119: return QStringLiteral("Double-quoted string");
        case 120: return QStringLiteral("Single-quoted string");
        case 121: return QStringLiteral("Keyword");
        case 122: return QStringLiteral("Number");
        case 123: return QStringLiteral("Variable");
        case 124: return QStringLiteral("Comment");
        case 125: return QStringLiteral("Line comment");
        case 126: return QStringLiteral("Variable in string");
        case 127: return QStringLiteral("Operator");
        default: break;
        }
        return style == 0 ? QStringLiteral("Default") : QString();
    }
    // The base class answers true; PHP keywords may be written in either case.
    bool caseSensitive() const override { return false; }
};

// Scintilla's "vbscript" lexer (SCE_B_* styles).
class SynLexerVbs : public QsciLexer
{
public:
    using QsciLexer::QsciLexer;
    const char *language() const override { return "VBScript"; }
    const char *lexer() const override { return "vbscript"; }
    // VBScript words go into the first set only; nullptr leaves the other sets without words.
    const char *keywords(int set) const override
    {
        // The lexer compares lower-cased words.
        if (set == 1)
            return "and as boolean byref byte byval call case class const currency debug dim do "
                   "double each else elseif empty end endif enum eqv erase error event exit "
                   "explicit false for function get goto if imp implements in integer is let like "
                   "long loop lset me mod new next not nothing null on option optional or "
                   "paramarray preserve private property public raiseevent randomize redim rem "
                   "resume rset select set single static stop string sub then to true type "
                   "typeof until variant wend while with xor";
        return nullptr;
    }
    // The style number is the index into names, so the order of entries matters. The 14 entries
    // cover 0 to 13, the size check follows the array when it grows, and 19 is handled apart
    // because it lies beyond the run.
    QString description(int style) const override
    {
        static const char *const names[] = {"Default", "Comment", "Number", "Keyword", "String",
                                            "Preprocessor", "Operator", "Identifier", "Date",
                                            "Unclosed string", "Keyword 2", "Keyword 3",
                                            "Keyword 4", "Constant"};
        if (style >= 0 && style < int(sizeof(names) / sizeof(names[0])))
            return QString::fromLatin1(names[style]);
        return style == 19 ? QStringLiteral("Comment block") : QString();
    }
    bool caseSensitive() const override { return false; }
};

} // namespace

namespace SynLexers {

// Each call allocates a new lexer. With a null parent nothing else deletes it, so the caller has
// to. A value outside the enum gives nullptr.
QsciLexer *CreateLexer(TSynHighlighterKind kind, QObject *parent)
{
    switch (kind) {
    case hkHtml: return new QsciLexerHTML(parent);
    case hkCss: return new QsciLexerCSS(parent);
    case hkJs: return new QsciLexerJavaScript(parent);
    case hkPhp: return new SynLexerPhp(parent);
    case hkVbs: return new SynLexerVbs(parent);
    case hkPerl: return new QsciLexerPerl(parent);
    }
    return nullptr;
}

} // namespace SynLexers
