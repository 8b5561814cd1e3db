/*
 * Handles the editor settings of a file type and the modal dialog that edits them. The free
 * functions supply defaults, read and write an ini section, find the type of a file name and
 * create a highlighter, whose attributes are loaded from and saved to separate .hlt files. In the
 * dialog, Execute runs Prepare, the event loop and, after OK, Apply. Prepare copies the caller's
 * attributes into m_highlighter, and m_ha points at the selected row's attribute inside that copy,
 * so m_ha must be cleared whenever the copy goes. Until Apply writes back, the caller's objects
 * stay untouched.
 */
#include "editor/HtmlOptDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/NumberEd.h"
#include "foundation/dialogs/SelectFontDlg.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Option bits that the dialog shows, in the order of its check boxes.
constexpr quint32 kSmartTabs = 0x400000, kTabsToSpaces = 0x2000000, kAutoIndent = 0x2,
                  kSpecialChars = 0x100000, kAltColumn = 0x1, kPastEol = 0x40000,
                  kKeepCaretX = 0x800;

// A type without a case of its own, ftHtml among them, gives hkHtml, so CreateHighlighter sorts
// out the types without highlighting before it calls this.
TSynHighlighterKind kindOf(TFileTypes type)
{
    switch (type) {
    case ftCss: return hkCss;
    case ftJs: return hkJs;
    case ftPhp: return hkPhp;
    case ftVbs: return hkVbs;
    case ftPerl: return hkPerl;
    default: break;
    }
    return hkHtml;
}

// The Latin-1 letters #$C0..#$D6, #$D8..#$F6, #$F8..#$FF.
QString latin1Letters()
{
    QString s;
    // 0xD7 and 0xF7 are the multiplication and division signs that sit among the letters; without
    // them the 64 codes give 62 characters.
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7)
            s += QChar(c);
    return s;
}

} // namespace

// Starting values for a type before its ini section is read; ReadFileTypeSection uses them as the
// fallback for keys the section lacks.
TSynEditProperties DefaultSynEditProperties(TFileTypes type)
{
    TSynEditProperties p;
    p.FileType = type;
    p.Highlight = type != ftText;
    p.Types = FileTypeRow(type).Types;
    p.Font = QFont(QStringLiteral("Courier New"), 10);
    p.Font.setStyleHint(QFont::Monospace);
    // Taken from the default palette at the time of the call, so the background follows the
    // desktop's colours until a stored value replaces it.
    p.BgColor = QColorToSynColor(QPalette().color(QPalette::Base));
    return p;
}

// The current contents of p and g serve as defaults, so a missing key leaves the caller's value as
// it was. The font style is the exception: without a "Fontstyle" key all four styles are switched
// off.
void ReadFileTypeSection(const TUnicodeIniFile &ini, const QString &sec, TSynEditProperties &p,
                         TSynGutterProperties &g)
{
    p.Highlight = ini.ReadBool(sec, "Highlight", p.Highlight);
    p.Types = ini.ReadString(sec, "Types", p.Types);
    QFont font = p.Font;
    font.setFamily(ini.ReadString(sec, "Font", font.family()));
    // pointSize() is -1 for a font that was sized in pixels, hence the fallback of 10; the next
    // line does the same for a stored size of 0 or less, which QFont would refuse.
    const int size = ini.ReadInteger(sec, "FontSize", font.pointSize() > 0 ? font.pointSize() : 10);
    font.setPointSize(size > 0 ? size : 10);
    // Bit values 1 bold, 2 italic, 4 underline, 8 strike-out, the same as in WriteFileTypeSection;
    // a stored 5 gives bold and underlined.
    const int style = ini.ReadInteger(sec, "Fontstyle", 0);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    p.Font = font;
    p.BgColor = TColor(ini.ReadInt64(sec, "BackgroundColor", p.BgColor));
    p.TabWidth = ini.ReadInteger(sec, "TabWidth", p.TabWidth);
    p.RightEdge = ini.ReadInteger(sec, "RightEdge", p.RightEdge);
    // Read as 64 bits because Options is unsigned: a value with the top bit set does not fit a
    // signed 32-bit integer.
    p.Options = quint32(ini.ReadInt64(sec, "Options", p.Options));
    g.Visible = ini.ReadBool(sec, "Gutter", g.Visible);
    g.ShowLineNumbers = ini.ReadBool(sec, "LineNumbers", g.ShowLineNumbers);
    g.DigitCount = ini.ReadInteger(sec, "Digits", g.DigitCount);
    g.LeadingZeros = ini.ReadBool(sec, "LeadingZeroes", g.LeadingZeros);
}

// Counterpart of ReadFileTypeSection: key names and style bits must stay the same in both, or
// stored settings fall back to the defaults on the next read.
void WriteFileTypeSection(TUnicodeIniFile &ini, const QString &sec, const TSynEditProperties &p,
                          const TSynGutterProperties &g)
{
    ini.WriteBool(sec, "Highlight", p.Highlight);
    ini.WriteString(sec, "Types", p.Types);
    ini.WriteString(sec, "Font", p.Font.family());
    ini.WriteInteger(sec, "FontSize", p.Font.pointSize());
    const int style = (p.Font.bold() ? 1 : 0) | (p.Font.italic() ? 2 : 0) | (p.Font.underline() ? 4 : 0)
                      | (p.Font.strikeOut() ? 8 : 0);
    ini.WriteInteger(sec, "Fontstyle", style);
    ini.WriteInt64(sec, "BackgroundColor", p.BgColor);
    ini.WriteInteger(sec, "TabWidth", p.TabWidth);
    ini.WriteInteger(sec, "RightEdge", p.RightEdge);
    ini.WriteInt64(sec, "Options", p.Options);
    ini.WriteBool(sec, "Gutter", g.Visible);
    ini.WriteBool(sec, "LineNumbers", g.ShowLineNumbers);
    ini.WriteInteger(sec, "Digits", g.DigitCount);
    ini.WriteBool(sec, "LeadingZeroes", g.LeadingZeros);
}

// Compares the part after the last dot with the comma-separated Types list of each entry, ignoring
// case and blanks around the commas. The position in props is the type, so the array must be in
// TFileTypes order, and an extension listed twice goes to the lower type. With "htm, html" in
// entry 0, "Index.HTML" gives TFileTypes(0); a name without an extension gives ftNone.
TFileTypes FileTypeOfName(const QString &fileName, const TSynEditProperties props[FileTypeCount])
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext.isEmpty())
        return ftNone;
    for (int i = 0; i < FileTypeCount; ++i) {
        const QStringList exts = props[i].Types.split(u',');
        for (const QString &e : exts)
            if (e.trimmed().compare(ext, Qt::CaseInsensitive) == 0)
                return TFileTypes(i);
    }
    return ftNone;
}

// The caller owns the result and must expect null for types outside the range ftHtml to ftPerl.
// The range test relies on the highlighted types lying next to each other in the enumeration.
std::unique_ptr<TSynCustomHighlighter> CreateHighlighter(TFileTypes type)
{
    if (type < ftHtml || type > ftPerl)
        return nullptr;
    auto hl = std::make_unique<TSynCustomHighlighter>(kindOf(type));
    // Lets accented Latin-1 letters count as part of identifiers, for HTML only.
    if (type == ftHtml)
        hl->SetAdditionalIdentChars(latin1Letters());
    hl->SetDefaultFilter(FileTypeRow(type).Types);
    return hl;
}

namespace HighlighterFiles {

// Swaps the last suffix of the ini name for "-section.hlt": "conf.ini" with section "Css" becomes
// "conf-Css.hlt", since 8 - 3 - 1 leaves the 4 characters "conf". Only the last suffix goes, so
// "a.b.ini" keeps "a.b", and a name without a suffix is used whole. The folder stays part of the
// result.
QString FileNameFor(const QString &iniName, const QString &section)
{
    const QFileInfo fi(iniName);
    const QString base = fi.completeSuffix().isEmpty() ? iniName
                                                       : iniName.left(iniName.size() - fi.suffix().size() - 1);
    return base + u'-' + section + QStringLiteral(".hlt");
}

// Tries the user's file next to the ini file first, then the one in the program folder. A user
// file that exists but fails to load also leads on to the second. Returns the path that was
// loaded, or an empty string when neither was.
QString Load(TSynCustomHighlighter &hl, TFileTypes type, const QString &iniName,
             const QString &progPath, const QString &progName)
{
    const QString section = FileTypeRow(type).Section;
    const QString own = FileNameFor(iniName, section);
    if (QFileInfo::exists(own) && hl.LoadFromFile(own))
        return own;
    QString prog = progPath;
    // An empty path stays empty, which makes the second name relative to the current folder;
    // otherwise exactly one slash must separate folder and name.
    if (!prog.isEmpty() && !prog.endsWith(u'/'))
        prog += u'/';
    const QString shipped = prog + progName + u'-' + section + QStringLiteral(".hlt");
    if (QFileInfo::exists(shipped) && hl.LoadFromFile(shipped))
        return shipped;
    return {};
}

// Writes to the name that Load tries first, so saved attributes take precedence over the ones in
// the program folder from then on.
bool Save(const TSynCustomHighlighter &hl, TFileTypes type, const QString &iniName, QString *errorText)
{
    return hl.SaveToFile(FileNameFor(iniName, FileTypeRow(type).Section), errorText);
}

} // namespace HighlighterFiles

// ---- dialog ----------------------------------------------------------------

QStringList THtmlOptionsDialog::AttributeTitles(TFileTypes type)
{
    switch (type) {
    case ftHtml:
        return {_("Text (abcdefg)"), _("Comment (<!-- .. --!>)"), _("Tags (<body> <b>)"),
                _("Attributes (width href)"),
                _("Values") + QStringLiteral(" (\"http://www.example.com\")"), _("Symbols"),
                _("Entities  (&nbsp;)"), _("Unknown Tags"), _("Spaces")};
    case ftCss:
        return {_("Comments"), _("Properties"), _("Colors"), _("Numbers"),
                QStringLiteral("@") + _("-Rules"), _("Selectors"), _("Attributes"), _("Spaces"),
                _("Strings"), _("Symbols"), _("Text"), _("Values"), _("Important Marker"),
                _("Undefinined")};
    case ftJs:
        return {_("Comments"), _("Identifiers"), _("Key Words"), _("Events"), _("Numbers"),
                _("Spaces"), _("Strings"), _("Symbols"), _("Undefinined")};
    case ftPhp:
        return {_("Comments"), _("Identifiers"), _("Key Words"), _("Numbers"), _("Spaces"),
                _("Strings"), _("Symbols"), _("Variables"), _("Undefinined")};
    case ftVbs:
        return {_("Comments"), _("Identifiers"), _("Key Words"), _("Numbers"), _("Spaces"),
                _("Strings"), _("Symbols"), _("Undefinined")};
    case ftPerl:
        return {_("Comments"), _("Identifiers"), _("Key Words"), _("Numbers"), _("Operators"),
                _("Pragmas"), _("Spaces"), _("Strings"), _("Symbols"), _("Variables"), _("Invalid")};
    default:
        break;
    }
    return {};
}

// Turns a list row into the highlighter's attribute index. HTML is the one type with a real
// reordering: row 0, "Text", is attribute 5, and row 3, "Attributes", is attribute 1. In the PHP
// and VBScript tables the last row shares attribute 1 with "Identifiers", so an edit in either row
// shows in both. A negative row, a row past the end or a type without a table gives -1, which
// selectAttribute takes as nothing to edit.
int THtmlOptionsDialog::AttributeIndexOfEntry(TFileTypes type, int entry)
{
    // Attribute order of the highlighters (SynHighlighter.cpp) per list entry.
    static const QList<int> html{5, 0, 2, 1, 7, 4, 8, 6, 3};
    static const QList<int> css{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    static const QList<int> js{0, 1, 2, 3, 4, 5, 6, 7, 8};
    static const QList<int> php{0, 1, 2, 3, 4, 5, 6, 7, 1};
    static const QList<int> vbs{0, 1, 2, 3, 4, 5, 6, 1};
    static const QList<int> perl{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const QList<int> *map = nullptr;
    switch (type) {
    case ftHtml: map = &html; break;
    case ftCss: map = &css; break;
    case ftJs: map = &js; break;
    case ftPhp: map = &php; break;
    case ftVbs: map = &vbs; break;
    case ftPerl: map = &perl; break;
    default: return -1;
    }
    return entry >= 0 && entry < map->size() ? map->at(entry) : -1;
}

// Packs font and colour into the record the font picker edits; a font sized in pixels has no point
// size and is passed as 10.
TFontSettings FontSettingsOf(const QFont &font, TColor color)
{
    TFontSettings fs;
    fs.FontName = font.family();
    fs.FontSize = font.pointSize() > 0 ? font.pointSize() : 10;
    fs.FontStyle = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0)
                   | (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
    fs.FontColor = color;
    return fs;
}

// Reverse of FontSettingsOf. It changes the given font in place, so properties the record does not
// hold stay as they were.
void ApplyFontSettings(const TFontSettings &fs, QFont &font, TColor &color)
{
    font.setFamily(fs.FontName);
    font.setPointSize(fs.FontSize);
    font.setBold(fs.FontStyle & fsBold);
    font.setItalic(fs.FontStyle & fsItalic);
    font.setUnderline(fs.FontStyle & fsUnderline);
    font.setStrikeOut(fs.FontStyle & fsStrikeOut);
    color = fs.FontColor;
}

THtmlOptionsDialog::THtmlOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Editor options"));
    setObjectName(QStringLiteral("HtmlOptionsDialog"));
    UpdateFileTypeDescs();

    auto *main = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont tf = m_title->font();
    tf.setBold(true);
    m_title->setFont(tf);
    main->addWidget(m_title);

    auto *top = new QHBoxLayout;
    main->addLayout(top);

    // Editor options
    auto *optGroup = new QGroupBox(QStringLiteral("Editor"), this);
    auto *og = new QGridLayout(optGroup);
    // The boxes start as children of the dialog; a layout moves them to its group box when they
    // are added.
    auto mk = [this](const char *text, const char *name) {
        auto *cb = new QCheckBox(QString::fromUtf8(text), this);
        cb->setObjectName(QString::fromLatin1(name));
        return cb;
    };
    og->addWidget(new QLabel(QStringLiteral("Tabs:"), this), 0, 0);
    m_smartTabs = mk("Automatic", "cbSmartTabs");
    m_tabsToSpaces = mk("Fill with spaces", "cbTabsToSpaces");
    m_autoIndent = mk("Automatic indent", "cbAutoIndent");
    m_specialChars = mk("Show special characters", "cbSpecialChars");
    m_altColumn = mk("Mark columns with Alt", "cbAltColumn");
    m_pastEol = mk("Cursor behind line and", "cbPastEol");
    m_keepCaretX = mk("Keep cursor position", "cbKeepCaretX");
    og->addWidget(m_smartTabs, 0, 1);
    og->addWidget(m_tabsToSpaces, 1, 1);
    og->addWidget(m_autoIndent, 2, 1);
    og->addWidget(m_specialChars, 3, 1);
    og->addWidget(m_altColumn, 4, 1);
    og->addWidget(m_pastEol, 5, 1);
    og->addWidget(m_keepCaretX, 6, 1);
    m_tabWidth = new QSpinBox(this);
    m_tabWidth->setObjectName(QStringLiteral("seTabWidth"));
    // A spin box clamps what setValue gives it, so a stored value of 120 is shown as 100 and goes
    // back as 100 through Apply. The same holds for the right edge and the digits.
    m_tabWidth->setRange(0, 100);
    m_rightEdge = new QSpinBox(this);
    m_rightEdge->setObjectName(QStringLiteral("seRightEdge"));
    m_rightEdge->setRange(0, 100);
    og->addWidget(new QLabel(QStringLiteral("Tabwidth:"), this), 7, 0);
    og->addWidget(m_tabWidth, 7, 1);
    og->addWidget(new QLabel(QStringLiteral("Right edge marker at:"), this), 8, 0);
    og->addWidget(m_rightEdge, 8, 1);
    top->addWidget(optGroup);

    // Gutter
    auto *gGroup = new QGroupBox(QStringLiteral("Line numbers"), this);
    auto *gl = new QGridLayout(gGroup);
    m_gutterVisible = mk("Gutter at left margin", "cbGutterVisible");
    m_lineNumbers = mk("Show", "cbLineNumbers");
    m_leadingZeros = mk("Leading zeros", "cbLeadingZeros");
    m_digits = new QSpinBox(this);
    m_digits->setObjectName(QStringLiteral("seDigits"));
    m_digits->setRange(0, 100);
    gl->addWidget(m_gutterVisible, 0, 0, 1, 2);
    gl->addWidget(m_lineNumbers, 1, 0, 1, 2);
    gl->addWidget(m_leadingZeros, 2, 0, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("Digits:"), this), 3, 0);
    gl->addWidget(m_digits, 3, 1);
    m_fontButton = new QPushButton(QStringLiteral("Font"), this);
    m_fontButton->setObjectName(QStringLiteral("btnFont"));
    m_bgColorButton = new QPushButton(QStringLiteral("Bg. Color"), this);
    m_bgColorButton->setObjectName(QStringLiteral("btnBgColor"));
    m_bgColorButton->setToolTip(QStringLiteral("Default background color"));
    gl->addWidget(m_fontButton, 4, 0, 1, 2);
    gl->addWidget(m_bgColorButton, 5, 0, 1, 2);
    top->addWidget(gGroup);

    // Highlighting
    m_hlGroup = new QGroupBox(QStringLiteral("Syntax highlighting"), this);
    m_hlGroup->setObjectName(QStringLiteral("gbHighlight"));
    // Widgets added to this grid become children of m_hlGroup, which is how Prepare can enable or
    // disable the whole section with findChildren.
    auto *hl = new QGridLayout(m_hlGroup);
    m_useHighlight = mk("Use on these types:", "cbUseHighlight");
    m_types = new QLineEdit(this);
    m_types->setObjectName(QStringLiteral("edTypes"));
    m_attrList = new QListWidget(this);
    m_attrList->setObjectName(QStringLiteral("lbAttributes"));
    m_fg = new QPushButton(QStringLiteral("Foreground"), this);
    m_fg->setObjectName(QStringLiteral("btnForeground"));
    m_bg = new QPushButton(QStringLiteral("Background"), this);
    m_bg->setObjectName(QStringLiteral("btnBackground"));
    m_bold = mk("Bold", "cbBold");
    m_italic = mk("Italic", "cbItalic");
    m_underline = mk("Underline", "cbUnderline");
    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("lblSample"));
    // Samples such as "<body> <b>" would be taken for rich text in the automatic mode and vanish
    // from the label.
    m_sample->setTextFormat(Qt::PlainText);
    // Without this the label does not paint its Window colour, and updateSample could not show the
    // attribute's background.
    m_sample->setAutoFillBackground(true);
    m_sample->setMinimumHeight(40);
    m_sample->setAlignment(Qt::AlignCenter);
    hl->addWidget(m_useHighlight, 0, 0);
    hl->addWidget(m_types, 0, 1, 1, 2);
    hl->addWidget(m_attrList, 1, 0, 5, 1);
    hl->addWidget(m_fg, 1, 1);
    hl->addWidget(m_bg, 2, 1);
    hl->addWidget(m_bold, 1, 2);
    hl->addWidget(m_italic, 2, 2);
    hl->addWidget(m_underline, 3, 2);
    hl->addWidget(m_sample, 4, 1, 2, 2);
    main->addWidget(m_hlGroup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    // A spin box's text that is none of its values is refused with a message, not taken as the old value.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (AcceptSpinBoxes(this))
            accept();
    });
    GuardSpinBoxes(this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);


    // Only the enabled state changes; the box keeps its check mark while disabled, and Apply still
    // stores it.
    connect(m_pastEol, &QCheckBox::toggled, this, [this](bool on) { m_keepCaretX->setEnabled(!on); });
    connect(m_attrList, &QListWidget::currentRowChanged, this, &THtmlOptionsDialog::selectAttribute);
    auto styleBit = [this](QCheckBox *cb, int bit) {
        // clicked, unlike toggled, is not sent for setChecked, so selectAttribute can load the
        // boxes without writing anything back to an attribute.
        connect(cb, &QCheckBox::clicked, this, [this, cb, bit](bool on) {
            Q_UNUSED(cb);
            if (!m_ha)
                return;
            m_ha->Style = on ? (m_ha->Style | bit) : (m_ha->Style & ~bit);
            updateSample();
        });
    };
    styleBit(m_bold, fsBold);
    styleBit(m_italic, fsItalic);
    styleBit(m_underline, fsUnderline);
    connect(m_fg, &QPushButton::clicked, this, [this] {
        // The picker works on the attribute inside the working copy, so Cancel of the whole dialog
        // still drops the new colour. m_ha is null when no attribute is selected, and then the
        // picker is not opened.
        if (m_ha && Prompts().SelectColor(TopRightPos(m_fg), _("Syntax highlighting: foreground color"),
                                          m_ha->Foreground))
            m_highlighter->Changed();
        updateSample();
    });
    connect(m_bg, &QPushButton::clicked, this, [this] {
        if (m_ha && Prompts().SelectColor(TopRightPos(m_bg), _("Syntax highlighting: background color"),
                                          m_ha->Background))
            m_highlighter->Changed();
        updateSample();
    });
    connect(m_fontButton, &QPushButton::clicked, this, [this] {
        // The picker gets a separate record, so closing it without a choice leaves m_font and
        // m_fontColor as they were.
        TFontSettings fs = FontSettingsOf(m_font, m_fontColor);
        // pitch and family 1: fixed-pitch fonts; the picker's own preview line
        if (!Prompts().SelectFont(BottomRightPos(m_fg), 1, fs))
            return;
        ApplyFontSettings(fs, m_font, m_fontColor);
        updateSample();
    });
    connect(m_bgColorButton, &QPushButton::clicked, this, [this] {
        if (Prompts().SelectColor(TopRightPos(m_bg), _("Select background color"), m_color))
            drawColorGlyph();
    });

    // Comes last, when the widgets exist and carry their English texts.
    GnuGetText::TranslateComponent(this);
}

THtmlOptionsDialog::~THtmlOptionsDialog() = default;

// Draws m_color as a small swatch on the button; it has to be called again after each change of
// m_color.
void THtmlOptionsDialog::drawColorGlyph()
{
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(SynColorToQColor(m_color, Qt::white));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 15 by 11 fills
    // the 16 by 12 pixmap exactly.
    p.drawRect(0, 0, 15, 11);
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    m_bgColorButton->setIcon(QIcon(pm));
}

// Loads the controls from the caller's settings and builds the working copy. A null highlighter is
// allowed and leaves the attribute list empty. It has to run before Apply, which reads everything
// back from the controls and members set here.
void THtmlOptionsDialog::Prepare(const TSynCustomHighlighter *highlighter,
                                 const TSynEditProperties &props, const TSynGutterProperties &gutter)
{
    m_gutterVisible->setChecked(gutter.Visible);
    m_lineNumbers->setChecked(gutter.ShowLineNumbers);
    m_leadingZeros->setChecked(gutter.LeadingZeros);
    m_digits->setValue(gutter.DigitCount);

    m_fileType = props.FileType;
    const bool text = m_fileType == ftText || m_fileType == ftNone;
    for (QWidget *w : m_hlGroup->findChildren<QWidget *>())
        w->setEnabled(!text);
    // For text documents the box is unchecked whatever was stored, so Apply sets Highlight to
    // false for them.
    m_useHighlight->setChecked(!text && props.Highlight);
    m_types->setText(props.Types);

    m_smartTabs->setChecked(props.Options & kSmartTabs);
    m_tabsToSpaces->setChecked(props.Options & kTabsToSpaces);
    m_autoIndent->setChecked(props.Options & kAutoIndent);
    m_specialChars->setChecked(props.Options & kSpecialChars);
    m_altColumn->setChecked(props.Options & kAltColumn);
    m_pastEol->setChecked(props.Options & kPastEol);
    m_keepCaretX->setChecked(props.Options & kKeepCaretX);
    // Needed in addition to the toggled connection, because that signal is not sent when the check
    // state stays the same.
    m_keepCaretX->setEnabled(!m_pastEol->isChecked());
    m_tabWidth->setValue(props.TabWidth);
    m_rightEdge->setValue(props.RightEdge);

    m_font = props.Font;
    m_fontColor = props.FontColor;
    m_color = props.BgColor;
    drawColorGlyph();

    // N_ only marks the texts for translation; the lookup happens below at each call, so the title
    // follows the language in use. The order is that of TFileTypes.
    static const char *const titles[] = {
        N_("Settings for HTML documents"), N_("Settings for CSS files"),
        N_("Settings for Javascript"), N_("Settings for PHP files"),
        N_("Settings for Visual Basic scripts"), N_("Settings for Perl scripts"),
        N_("Settings for text documents")};
    m_title->setText(_(titles[qBound(0, int(m_fileType), FileTypeCount - 1)]));

    // m_ha points into m_highlighter, so it is cleared before the object it refers to is
    // destroyed.
    m_ha = nullptr;
    m_highlighter.reset();
    // Keeps currentRowChanged from reaching selectAttribute while the list is only partly rebuilt.
    m_attrList->blockSignals(true);
    m_attrList->clear();
    if (!text && highlighter) {
        // A separate object of the same kind takes the edits, so the caller's highlighter keeps
        // its attributes until Apply.
        m_highlighter = std::make_unique<TSynCustomHighlighter>(highlighter->Kind());
        m_highlighter->AssignAttributes(*highlighter);
        m_attrList->addItems(AttributeTitles(m_fileType));
    }
    m_attrList->blockSignals(false);
    if (m_attrList->count() > 0) {
        m_attrList->setCurrentRow(0);
        // Called directly as well, because setCurrentRow sends no signal if row 0 is already
        // current, and m_ha would then stay null.
        selectAttribute(0);
    } else {
        m_sample->clear();
    }
}

// Copies controls and working copy into the caller's objects, then drops the working copy.
// Attributes therefore go back once per Prepare; a second call would transfer only the plain
// settings.
void THtmlOptionsDialog::Apply(TSynCustomHighlighter *highlighter, TSynEditProperties &props,
                               TSynGutterProperties &gutter)
{
    if (highlighter && m_highlighter) {
        highlighter->AssignAttributes(*m_highlighter);
        highlighter->Changed();
    }
    gutter.Visible = m_gutterVisible->isChecked();
    gutter.ShowLineNumbers = m_lineNumbers->isChecked();
    gutter.LeadingZeros = m_leadingZeros->isChecked();
    gutter.DigitCount = m_digits->value();
    props.Highlight = m_useHighlight->isChecked();
    // Stored trimmed and in lower case: " HTM,Html " becomes "htm,html".
    props.Types = m_types->text().trimmed().toLower();
    // Changes one bit and leaves the others, so options without a check box here survive: 0x2 with
    // 0x400000 switched on becomes 0x400002.
    auto setBit = [&props](quint32 bit, bool on) {
        props.Options = on ? (props.Options | bit) : (props.Options & ~bit);
    };
    setBit(kSmartTabs, m_smartTabs->isChecked());
    setBit(kTabsToSpaces, m_tabsToSpaces->isChecked());
    setBit(kAutoIndent, m_autoIndent->isChecked());
    setBit(kSpecialChars, m_specialChars->isChecked());
    setBit(kAltColumn, m_altColumn->isChecked());
    setBit(kPastEol, m_pastEol->isChecked());
    setBit(kKeepCaretX, m_keepCaretX->isChecked());
    props.TabWidth = m_tabWidth->value();
    props.RightEdge = m_rightEdge->value();
    props.Font = m_font;
    props.FontColor = m_fontColor;
    props.BgColor = m_color;
    m_ha = nullptr;
    m_highlighter.reset();
}

// Returns true after OK. After Cancel or Esc it returns false with the three arguments unchanged,
// and only the working copy has to be discarded.
bool THtmlOptionsDialog::Execute(TSynCustomHighlighter *highlighter, TSynEditProperties &props,
                                 TSynGutterProperties &gutter)
{
    Prepare(highlighter, props, gutter);
    if (exec() != QDialog::Accepted) {
        m_ha = nullptr;
        m_highlighter.reset();
        return false;
    }
    Apply(highlighter, props, gutter);
    return true;
}

// Null while no attribute is selected. The pointer refers to the working copy and must not be kept
// beyond the next Prepare or Apply, or the end of Execute.
TSynHighlighterAttribute *THtmlOptionsDialog::CurrentAttribute() { return m_ha; }

// Makes the given list row the target of the style boxes and colour buttons. m_ha is cleared
// first, so with row -1, without a working copy or with an index the highlighter does not have,
// those controls have nothing to change.
void THtmlOptionsDialog::selectAttribute(int entry)
{
    m_ha = nullptr;
    if (!m_highlighter)
        return;
    const int idx = AttributeIndexOfEntry(m_fileType, entry);
    if (idx < 0 || idx >= m_highlighter->AttrCount())
        return;
    m_ha = &m_highlighter->Attribute(idx);
    m_bold->setChecked(m_ha->Style & fsBold);
    m_italic->setChecked(m_ha->Style & fsItalic);
    m_underline->setChecked(m_ha->Style & fsUnderline);
    updateSample();
}

// Preview text of the current row: the part in parentheses, or the whole title when there is none.
QString THtmlOptionsDialog::SampleText() const
{
    const QListWidgetItem *item = m_attrList->currentItem();
    if (!item)
        return {};
    const QString entry = item->text();
    const int open = entry.indexOf(u'(');
    if (open < 0)
        return entry;
    // Between the first "(" and the last character.
    return entry.mid(open + 1, entry.size() - open - 2);
}

// Shows the selected attribute on the editor font; without one the label stays as it is, so a new
// font for a text document is not previewed.
void THtmlOptionsDialog::updateSample()
{
    if (!m_ha)
        return;
    m_sample->setText(SampleText());
    // Family, size and strike-out come from the editor font, while bold, italic and underline are
    // replaced by the attribute's own style.
    QFont f = m_font;
    f.setBold(m_ha->Style & fsBold);
    f.setItalic(m_ha->Style & fsItalic);
    f.setUnderline(m_ha->Style & fsUnderline);
    m_sample->setFont(f);
    QPalette pal = m_sample->palette();
    pal.setColor(QPalette::Window, SynColorToQColor(m_ha->Background, Qt::white));
    pal.setColor(QPalette::WindowText, SynColorToQColor(m_ha->Foreground, Qt::black));
    m_sample->setPalette(pal);
}
