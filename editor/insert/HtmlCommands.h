#pragma once

#include "editor/HtmlOptDlg.h"

#include <QList>
#include <QLocale>
#include <QString>

class TSynEdit;
struct TAreaDataObject;

enum TAttrType : int { atNumber, atSize };

// How a command works on the text.
enum THtmlCmdKind : int {
    hkWrapInline,   // WrapTags(Arg1, Arg2, inline)
    hkWrapBlock,    // WrapTags(Arg1, Arg2, block)
    hkInsert,       // InsertText(Arg1, Num)
    hkInsertBreak,  // InsertText(Arg1), then a line break
    hkAskNumber,    // AskValue(Arg2, Arg1, Arg3, atNumber); below 0 only where Arg1 takes it
    hkAskSize,      // AskValue(Arg2, Arg1, Arg3, atSize); the same
    hkColorAttr,    // colour picker from colour Num; InsertText of Arg1 with the colour
    hkLink, hkMail, hkAnchor, hkGoto, hkComment, hkColorValue, hkBackgroundImage, hkTableTemplate,
    // Arg2 below is a prompt or title: texts joined by "+" are translated one by one and run together.
    hkInsertCss,          // InsertCss(Arg1)
    hkLines,              // InsertLines of Arg1's "\n"-separated lines; caret two lines down, tab width + 1
    hkStyle,              // keyword dialog Arg2 with the comma list Arg3; InsertCss of Arg1 with the item
    hkStyleAttr,          // the same, InsertText
    hkCssColor,           // colour picker Arg2 from black; InsertCss of Arg1 with the colour
    hkCssLink,            // link dialog Arg2 with the filter Arg3; InsertCss of Arg1 with the link
    hkFileLink,           // the same, InsertText
    hkBackgroundPosition, // keyword dialog Arg2 with Arg3; its first item asks two numbers
    hkBlock,              // one-field text Arg2/Label from Arg3; open tag Arg1, empty line, its close tag
    hkAskText,            // one-field text Arg2/Label from Arg3; InsertText of Arg1, caret Num
    hkAskTextBreak,       // the same, then a line break
    hkAskLine,            // text input Arg2/Label without history; InsertText of Arg1
    hkTwoTexts,           // two-field text Arg2 with Label and Label2; InsertText of Arg1 with both
    hkTextArea,           // two numbers Arg2 with Label, Label2 from Arg3 "r,c"; InsertCss of Arg1, line break
    hkFrameLink,          // link dialog Arg2 with the hint Label and filter Arg3; Arg1 with link and text
    hkFrameWrap,          // link dialog Arg2 with the filter Arg3; block wrap of Arg1 with the link, Label
    hkDate,               // date dialog in the document's format
    hkMonth,              // today's month name in the document's locale
    hkYear,               // today's year
    hkFileSize,           // a file's size as text, replacing a size the caret stands on
    hkFileHash,           // Num: algorithm; "NAME: hash" of a chosen file
    hkEncodedMail,        // the mail address as a script call that only a browser decodes
    hkImage,              // image dialog; "<img src=...>" ("img {}" in CSS documents)
    hkImageMap,           // the map editor on the marked image tag (EditImageMap)
};

// Where a command sits on the tool-bar pages: a button of Page, an item of its drop-down, or an
// item of a submenu of that drop-down.
struct THtmlToolPlace {
    const char *Page = "";
    const char *DropDown = ""; // "" for a button of the page
    const char *SubMenu = "";
    int Order = 0; // position in the layout of the pages
    const char *Item = ""; // the item's text in the drop-down, where it is not the caption
};

struct THtmlCommand {
    int Tag = 0;
    const char *Caption = "";
    quint16 ShortCut = 0;
    const char *Category = "";  // category of the command catalogue
    const char *Menu = "";      // submenu of "&Codes"
    THtmlCmdKind Kind = hkInsert;
    const char *Arg1 = "";
    const char *Arg2 = "";
    const char *Arg3 = "";
    int Num = 0;
    const char *Hint = "";
    const char *Label = "";  // label of the first field of a text or number question
    const char *Label2 = ""; // label of the second field
    QList<THtmlToolPlace> Places = {};
    const char *Icon = "";   // theme icon of its buttons
};

// A drop-down of a tool-bar page, in the order the page shows them after its buttons.
// With a default command the button runs it and the arrow opens the menu.
struct THtmlDropDown {
    const char *Page;
    const char *Name;
    const char *Icon;
    int DefaultTag = 0;
};

const QList<THtmlDropDown> &HtmlDropDowns();

// What some commands read from and give back to the document and the main window.
struct THtmlDocState {
    int DateFormat = 0;     // index of the document's date format
    QLocale Locale;         // formats of the document language (month names)
    bool DecComma = true;   // comma as decimal separator of file sizes
    bool FileSzDec = true;  // file sizes in units of 1000 (the main window's choice)
    QString LastSizeFile;   // the file of the last size or hash insertion
    QString LastLocalFile;  // the last local file of the link-target dialog
};

// Every HTML insertion command of the document window, in the order the actions are made
// (a later command takes a key an earlier one also names).
const QList<THtmlCommand> &HtmlCommands();
const THtmlCommand *FindHtmlCommand(int tag);

// The questions the commands ask; the document window answers them with the real dialogs.
class THtmlCommandDialogs
{
public:
    virtual ~THtmlCommandDialogs() = default;
    // Numeric attribute value; an empty value is a valid answer. mayBeNegative: the property
    // takes values below 0 (margins, indents, spacing, a list's start).
    virtual bool AskValue(const QString &caption, const QString &def, TAttrType type, bool mayBeNegative,
                          QString &value) = 0;
    virtual bool PickColor(const QString &title, quint32 &color) = 0;
    // One-line text; withHistory: the anchor name history.
    virtual bool InputText(const QString &title, const QString &label, bool withHistory, QString &text) = 0;
    // Both numbers limited to min..max.
    virtual bool TwoNumbers(const QString &title, const QString &label1, const QString &label2, int min, int max,
                            int &v1, int &v2) = 0;
    virtual bool HtmlRef(const QString &caption, const QString &path, QString &url, QString &text,
                         QString &attr) = 0;
    virtual bool LinkDialog(const QString &title, const QString &hint, const QString &filter,
                            const QString &path, QString &link, QString &text) = 0;
    virtual bool MailAddress(QString &address) = 0;
    // The anchor list: 1 with the chosen entry, 6 (Yes) to type another name, 0 cancelled.
    virtual int SelectAnchor(const QStringList &entries, const QString &fileName, QString &entry) = 0;
    // One keyword of a comma list (items may be quoted).
    virtual bool SelectStyle(const QString &caption, const QString &items, QString &style) = 0;
    // One field, or two when label2 is given.
    virtual bool TextFields(const QString &title, const QString &label1, const QString &label2, QString &text1,
                            QString &text2) = 0;
    // One line without history and without character table.
    virtual bool InputLine(const QString &title, const QString &label, QString &text) = 0;
    virtual bool DateText(int &format, QString &date) = 0;
    virtual bool FileSize(const QString &fileName, bool &fileSzDec, bool &decComma, QString &size) = 0;
    // The open-file question, starting at a folder or a file; empty = cancelled.
    virtual QString OpenFile(const QString &title, const QString &start, const QString &filter) = 0;
    virtual void ShowError(const QString &text) = 0;
    // The image dialog: picture reference and the tag's other attributes.
    virtual bool ImageDialog(const QString &path, QString &img, QString &attr)
    {
        Q_UNUSED(path) Q_UNUSED(img) Q_UNUSED(attr) return false;
    }
    // The map editor over the picture img; areas changed on OK only.
    virtual bool ImageMap(const QString &path, const QString &img, const QString &map, const QStringList &anchors,
                          QList<TAreaDataObject> &areas)
    {
        Q_UNUSED(path) Q_UNUSED(img) Q_UNUSED(map) Q_UNUSED(anchors) Q_UNUSED(areas) return false;
    }
};

// Runs the command on the editor; false when a dialog was cancelled (nothing changed).
// state: nullptr gives the commands that need one a fresh default.
bool ExecuteHtmlCommand(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType, const QString &textPath,
                        THtmlCommandDialogs &dialogs, const QString &fileName = QString(),
                        THtmlDocState *state = nullptr);

// The size text the caret stands on, on its own line: "Size: |1,5 MB" selects " 1,5 MB".
// False (and nothing selected) when there is none.
bool SelectSizeAtCaret(TSynEdit &ed);

// "B&old\tCtrl+B" -> "Bold (Ctrl+B)"
QString ToolTipOfCaption(const QString &caption);

// The link tag the link dialog's answers make.
// ("a.html", " title=\"t\"", "Home") -> "<a href=\"a.html\" title=\"t\">Home</a>"
QString LinkTag(const QString &url, const QString &attr, const QString &text);

struct TTagMark;
// "Edit &tag" on a link: the marked start tag, its link text and "</a>" are replaced by what
// the link dialog returns; attributes it does not show stay. The mark is cleared; false when
// nothing was changed.
bool EditLinkTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs);

// "Edit &tag" on an image: the marked tag is rebuilt from what the image dialog returns; every
// attribute it does not show and a closing "/>" stay. The mark is cleared.
bool EditImageTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs);

// The image map of the marked image tag: its map element is read, edited and written back
// (or inserted above the image's line, with usemap added to a tag without one). The mark is cleared.
bool EditImageMap(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs);
