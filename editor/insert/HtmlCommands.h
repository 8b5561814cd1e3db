#pragma once

#include "editor/HtmlOptDlg.h"

#include <QList>
#include <QString>

class TSynEdit;

enum TAttrType : int { atNumber, atSize };

// How a command works on the text.
enum THtmlCmdKind : int {
    hkWrapInline,   // WrapTags(Arg1, Arg2, inline)
    hkWrapBlock,    // WrapTags(Arg1, Arg2, block)
    hkInsert,       // InsertText(Arg1, Num)
    hkInsertBreak,  // InsertText(Arg1), then a line break
    hkAskNumber,    // AskValue(Arg2, Arg1, Arg3, atNumber)
    hkAskSize,      // AskValue(Arg2, Arg1, Arg3, atSize)
    hkColorAttr,    // colour picker from colour Num; InsertText of Arg1 with the colour
    hkLink, hkMail, hkAnchor, hkGoto, hkComment, hkColorValue, hkBackgroundImage, hkTableTemplate,
    hkEncodedMail,  // the mail address as a script call that only a browser decodes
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
    // Numeric attribute value; an empty value is a valid answer.
    virtual bool AskValue(const QString &caption, const QString &def, TAttrType type, QString &value) = 0;
    virtual bool PickColor(const QString &title, quint32 &color) = 0;
    // One-line text; withHistory: the anchor name history.
    virtual bool InputText(const QString &title, const QString &label, bool withHistory, QString &text) = 0;
    virtual bool TwoNumbers(const QString &title, const QString &label1, const QString &label2, int &v1,
                            int &v2) = 0;
    virtual bool HtmlRef(const QString &caption, const QString &path, QString &url, QString &text,
                         QString &attr) = 0;
    virtual bool LinkDialog(const QString &title, const QString &hint, const QString &filter,
                            const QString &path, QString &link, QString &text) = 0;
    virtual bool MailAddress(QString &address) = 0;
    // The anchor list: 1 with the chosen entry, 6 (Yes) to type another name, 0 cancelled.
    virtual int SelectAnchor(const QStringList &entries, const QString &fileName, QString &entry) = 0;
};

// Runs the command on the editor; false when a dialog was cancelled (nothing changed).
bool ExecuteHtmlCommand(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType, const QString &textPath,
                        THtmlCommandDialogs &dialogs, const QString &fileName = QString());

// The link tag the link dialog's answers make.
// ("a.html", " title=\"t\"", "Home") -> "<a href=\"a.html\" title=\"t\">Home</a>"
QString LinkTag(const QString &url, const QString &attr, const QString &text);

struct TTagMark;
// "Edit &tag" on a link: the marked start tag, its link text and "</a>" are replaced by what
// the link dialog returns; attributes it does not show stay. The mark is cleared; false when
// nothing was changed.
bool EditLinkTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs);
