#pragma once

#include "editor/HtmlOptTypes.h"
#include "foundation/dialogs/StyleUtils.h"
#include "platform/SynHighlighter.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TUnicodeIniFile;

struct TSynEditProperties {
    quint32 Options = 0x026C0193;
    int TabWidth = 2;
    int RightEdge = 80;
    bool Highlight = true;
    TFileTypes FileType = ftHtml;
    QString Types;
    QFont Font;
    TColor FontColor = clWindowText; // chosen in the font dialog, kept for the run only
    TColor BgColor = 0xFFFFFF;
};

struct TSynGutterProperties {
    bool Visible = true;
    bool ShowLineNumbers = true;
    bool LeadingZeros = false;
    int DigitCount = 4;
    bool operator==(const TSynGutterProperties &) const = default;
};

// Defaults of a type: "Courier New" 10, options $026C0193, highlighting except for text.
TSynEditProperties DefaultSynEditProperties(TFileTypes type);

// One file-type section ("HTML", "CSS", ... "Text"); props carries the type's defaults.
void ReadFileTypeSection(const TUnicodeIniFile &ini, const QString &section, TSynEditProperties &props,
                         TSynGutterProperties &gutter);
void WriteFileTypeSection(TUnicodeIniFile &ini, const QString &section, const TSynEditProperties &props,
                          const TSynGutterProperties &gutter);

// The type whose extension list names the file's extension (in type order), else ftNone.
TFileTypes FileTypeOfName(const QString &fileName, const TSynEditProperties props[FileTypeCount]);

// The highlighter of a type with its built-in colours; nullptr for text and none.
std::unique_ptr<TSynCustomHighlighter> CreateHighlighter(TFileTypes type);

namespace HighlighterFiles {
// "/cfg/Quelto.ini" + "HTML" -> "/cfg/Quelto-HTML.hlt"
QString FileNameFor(const QString &iniName, const QString &section);
// The settings folder's colour file, else the program folder's ("<prog>/<name>-HTML.hlt");
// returns the file used, empty when the built-in colours stay.
QString Load(TSynCustomHighlighter &hl, TFileTypes type, const QString &iniName,
             const QString &progPath, const QString &progName);
// Writes beside the settings file.
bool Save(const TSynCustomHighlighter &hl, TFileTypes type, const QString &iniName,
          QString *errorText = nullptr);
} // namespace HighlighterFiles

struct TFontSettings;
// QFont plus colour <-> the font picker's values (name, size, style bits, colour).
TFontSettings FontSettingsOf(const QFont &font, TColor color);
void ApplyFontSettings(const TFontSettings &fs, QFont &font, TColor &color);

// Options of one file type: editor options, gutter, font, colours of the highlighter.
class THtmlOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit THtmlOptionsDialog(QWidget *parent = nullptr);
    ~THtmlOptionsDialog() override;

    // Edits the values of one type; AHighlighter is nullptr for text. True on OK.
    bool Execute(TSynCustomHighlighter *highlighter, TSynEditProperties &props,
                 TSynGutterProperties &gutter);

    // The parts of Execute before and after the modal run.
    void Prepare(const TSynCustomHighlighter *highlighter, const TSynEditProperties &props,
                 const TSynGutterProperties &gutter);
    void Apply(TSynCustomHighlighter *highlighter, TSynEditProperties &props,
               TSynGutterProperties &gutter);

    // Shown texts of the attribute list for a type.
    static QStringList AttributeTitles(TFileTypes type);
    // Index into the highlighter's attributes for list entry i.
    static int AttributeIndexOfEntry(TFileTypes type, int entry);

    QString SampleText() const;
    TSynHighlighterAttribute *CurrentAttribute();

private:
    void selectAttribute(int entry);
    void updateSample();
    void drawColorGlyph();

    TSynHighlighterAttribute *m_ha = nullptr;
    std::unique_ptr<TSynCustomHighlighter> m_highlighter;
    TFileTypes m_fileType = ftHtml;
    QFont m_font;
    TColor m_fontColor = clWindowText;
    TColor m_color = 0xFFFFFF;

    QLabel *m_title = nullptr;
    QCheckBox *m_gutterVisible = nullptr;
    QCheckBox *m_lineNumbers = nullptr;
    QCheckBox *m_leadingZeros = nullptr;
    QSpinBox *m_digits = nullptr;
    QGroupBox *m_hlGroup = nullptr;
    QCheckBox *m_useHighlight = nullptr;
    QLineEdit *m_types = nullptr;
    QListWidget *m_attrList = nullptr;
    QPushButton *m_fg = nullptr;
    QPushButton *m_bg = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QLabel *m_sample = nullptr;
    QCheckBox *m_smartTabs = nullptr;
    QCheckBox *m_tabsToSpaces = nullptr;
    QCheckBox *m_autoIndent = nullptr;
    QCheckBox *m_specialChars = nullptr;
    QCheckBox *m_altColumn = nullptr;
    QCheckBox *m_pastEol = nullptr;
    QCheckBox *m_keepCaretX = nullptr;
    QSpinBox *m_tabWidth = nullptr;
    QSpinBox *m_rightEdge = nullptr;
    QPushButton *m_fontButton = nullptr;
    QPushButton *m_bgColorButton = nullptr;
};
