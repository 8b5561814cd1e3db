/*
 * Turns text in the document window's editor between characters, HTML entities, tag cases and
 * JavaScript strings, and builds the menu commands that do it. Install makes the actions, whose
 * handlers call the editor functions above it with the form's text buffer. Conversions of the
 * whole document go through one helper that replaces the text as a single undo step, while the
 * others work on the selection or insert at the caret. The encoded mail link and the decode
 * function are two halves of one scheme: the inserted script calls MailEncode, which
 * InsertDecodeFunction puts into the page.
 */
#include "editor/insert/ConvertActions.h"

#include "editor/InsertUtils.h"
#include "editor/QueltoMDI.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/HtmlConvert.h"
#include "foundation/GnuGetText.h"
#include "foundation/WinUtils.h"
#include "platform/SynEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>

namespace ConvertActions {
namespace {

// Each number is handed to QueltoAction::Setup as the action's tag. The mail menu in Install looks
// up commands by tag with ActionByTag, so two commands sharing a number would make such a lookup
// ambiguous.
constexpr int kTagEntitiesToChars = 2023, kTagCharsToEntities = 2024, kTagLowerTags = 2025,
              kTagUpperTags = 2026, kTagWrapText = 2027, kTagRemoveTags = 2028, kTagEntityAtCaret = 2029,
              kTagJsArgument = 4806, kTagDecodeMail = 4807;

// The whole text replaced as one undo step; false when nothing changed.
bool rewriteText(TSynEdit &ed, const QString &text)
{
    // An unchanged text returns before the undo block, so a conversion that finds nothing to do
    // leaves no undo step and does not mark the document as modified.
    const QString old = ed.Text();
    if (text == old)
        return false;
    ed.BeginUndoBlock();
    ed.ReplaceRange(0, int(old.size()), text);
    ed.EndUndoBlock();
    ed.SetModified(true);
    return true;
}

// Counts spaces and tabs alike as one character, so the result is a character offset and not a
// visual column. A line of blanks gives its full length.
int leadingBlanks(const QString &line)
{
    int n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return n;
}

} // namespace

void CharsToEntities(TSynEdit &ed, const THtmlCharList &list)
{
    // The line number is read before the rewrite. Entities differ in length from their characters,
    // so the old column would point at other text; the caret goes to the start of the same line
    // instead, and stays put when nothing changed.
    const int line = ed.CaretY();
    if (rewriteText(ed, HtmlConvert::CharsToEntities(ed.Text(), list)))
        ed.SetCaretXY({1, line});
}

void EntitiesToChars(TSynEdit &ed, const THtmlCharList &list)
{
    const int line = ed.CaretY();
    if (rewriteText(ed, HtmlConvert::EntitiesToChars(ed.Text(), list)))
        ed.SetCaretXY({1, line});
}

void EntityAtCaret(TSynEdit &ed, const THtmlCharList &list)
{
    const QString text = ed.Text();
    if (text.isEmpty())
        return;
    if (!ed.SelAvail()) {
        // With no selection, the range around the caret is looked up as a start index and a
        // length. A length of 0 or less means there is no entity there, and nothing is selected or
        // changed.
        const auto range = HtmlConvert::EntityWordRange(text, ed.RowColToCharIndex(ed.CaretXY()));
        if (range.second <= 0)
            return;
        ed.Select(range.first, range.second);
    }
    const QString sel = ed.SelText();
    const QString conv = HtmlConvert::EntitiesToChars(sel, list);
    // Text that converts to itself is not written back, which avoids an empty edit. A range
    // selected above then stays selected.
    if (conv != sel)
        ed.SetSelText(conv);
}

void ChangeTagCase(TSynEdit &ed, bool upper)
{
    // Unlike the entity conversions, this puts the caret back at its exact line and column, which
    // relies on TagCase keeping the length of the text.
    const TBufferCoord caret = ed.CaretXY();
    if (rewriteText(ed, HtmlConvert::TagCase(ed.Text(), upper)))
        ed.SetCaretXY(caret);
}

// Re-wraps the selection, or the caret's whole line when nothing is selected, and leaves the
// result selected. The first line's column and the indent of the following lines are worked out
// before the text is replaced.
void WrapParagraph(TSynEdit &ed)
{
    int column, indent;
    if (ed.SelAvail()) {
        column = ed.BlockBegin().Char - 1;
        indent = InsertUtils::IndentPosition(ed);
    } else {
        const int x = ed.CaretX();
        column = x - 1;
        // The caret column doubles as the indent wish: at column 5 both column and indent are 4,
        // while at column 1 the column is 0 and the indent is one tab width.
        indent = x == 1 ? ed.TabWidth() : x - 1;
        const int line = ed.CaretY();
        // Columns count from 1 and the block end is exclusive, so a line of 10 characters is
        // selected from column 1 to 11, without its line break.
        ed.SetBlock({1, line}, {int(ed.LineText(line).size()) + 1, line});
    }
    column = qMax(column, InsertUtils::IndentPosition(ed));
    // Must be read before SetSelText, because the replacement moves the selection. The end is
    // taken afterwards from the caret, which stands behind the inserted text, so the new length
    // needs no separate count.
    const int start = ed.SelStart();
    QString wrapped = HtmlConvert::WrapText(ed.SelText(), column, indent, ed.RightEdge());
    // The wrapped text is brought to the editor's own line break first, so a document with another
    // break style does not end up with mixed ones.
    if (ed.LineBreak() != QLatin1String("\r\n"))
        wrapped.replace(QLatin1String("\r\n"), ed.LineBreak());
    ed.SetSelText(wrapped);
    const int end = ed.RowColToCharIndex(ed.CaretXY());
    ed.Select(start, end - start);
}

void TextAsJsArgument(TSynEdit &ed, const QString &clipboardText)
{
    InsertUtils::InsertText(ed, HtmlConvert::JsArgument(clipboardText, ed.RightEdge()));
}

// bounded(128) gives 0 to 127, so the key is 128 to 255 and has its top bit set. An ASCII
// character XORed with it also lands in 128 to 255 and can never equal the plain code.
int NewMailKey() { return 128 + int(QRandomGenerator::global()->bounded(128)); }

void InsertEncodedMail(TSynEdit &ed, const QString &address, int key)
{
    const QString s = ed.SelText();
    if (address.isEmpty()) {
        const QString head = QStringLiteral("<a href=\"mailto:\">");
        // The offset counts back from the end of the inserted text to the spot right after
        // "mailto:", where the address is typed. The closing part of the link is 6 characters
        // long; with "Info" selected the offset is -10.
        InsertUtils::InsertText(ed, head + s + QLatin1String("</a>"), s.isEmpty() ? -6 : -int(s.size()) - 6);
        return;
    }
    // The line is remembered before inserting because the caret moves. The script tag starts on
    // it, so the MailEncode call stands on line + 1.
    const int line = ed.CaretY();
    // Placeholders are expanded in the fixed pieces alone. The selected text and the mail code are
    // joined in afterwards, so percent signs in them are not taken for placeholders at this step.
    const QString head = InsertUtils::ExpandPlaceholders(
        ed, QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\">\r\n%indent%%tab%MailEncode('"));
    const QString tail = InsertUtils::ExpandPlaceholders(ed, QStringLiteral("',\r\n%indent%%tab%'"))
        + HtmlConvert::MailCode(address, key)
        + InsertUtils::ExpandPlaceholders(ed, QStringLiteral("');\r\n%indent%</script>\r\n"));
    InsertUtils::InsertText(ed, head + HtmlConvert::JsSingleQuoted(s) + tail);
    // Without a selection the link name is still empty, so the caret goes between its quotes. The
    // call's opening up to the first quote has 12 characters: after 4 blanks it fills columns 5 to
    // 16 and the caret goes to 17.
    if (s.isEmpty())
        ed.SetCaretXY({leadingBlanks(ed.LineText(line + 1)) + 13, line + 1});
}

// The function splits the code at colons, takes the first number as the key and XORs the others
// with it: "200:169" gives 97, the letter a. Its name and its argument order, name before code,
// must match the call written by InsertEncodedMail.
void InsertDecodeFunction(TSynEdit &ed)
{
    const QStringList lines = {
        QStringLiteral("%indent%// Encode mail address"),
        QStringLiteral("%indent%%tab%function MailEncode (Name,Text) {"),
        QStringLiteral("%indent%%tab%  var ac=Text.split(\":\"); var s=\"\";"),
        QStringLiteral("%indent%%tab%for(i=1;i<ac.length;++i){s+=String.fromCharCode(Number(ac[i])^(Number(ac[0])));}"),
        QStringLiteral("%indent%%tab%document.write('<a href=\"mailto:'+s+'\">'+Name+'</a>');}"),
    };
    InsertUtils::InsertLines(ed, lines, 5, 1, 5);
}

// Any of the three menus may be null and is then skipped, but the actions are still made and
// appended to the list. The actions belong to the form.
void Install(TMDIForm &form, TActionList &actions, QMenu *editMenu, QMenu *insertMenu, QMenu *popup)
{
    // The handlers run long after this call, so they capture these pointers by value and not the
    // reference parameters. The form is also the connection's context object, which ends the
    // handlers with it.
    TMDIForm *f = &form;
    TSynEdit *ed = form.TextBuffer();
    auto add = [&](const char *text, int tag, const char *name, const char *category, const char *hint,
                   std::function<void()> run) {
        auto *a = new QAction(QString::fromUtf8(text), f);
        a->setObjectName(QString::fromLatin1(name));
        QueltoAction::Setup(a, tag, 0, QString::fromUtf8(category), QString::fromUtf8(hint));
        QObject::connect(a, &QAction::triggered, f, std::move(run));
        actions.append(a);
        return a;
    };
    // The character list is fetched when a command runs, not here, so the handlers see the
    // dialog's list as it is at that moment.
    auto list = [] () -> const THtmlCharList & { return HtmlCharDialog()->CharList(); };

    QAction *toEntities = add("All not &ASCII to HTML entities", kTagCharsToEntities, "actCharsToEntities",
                              "Conversions", "Characters to HTML entities", [ed, list] { CharsToEntities(*ed, list()); });
    QAction *toChars = add("All &HTML entities  to characters", kTagEntitiesToChars, "actEntitiesToChars",
                           "Conversions", "HTML entities to characters", [ed, list] { EntitiesToChars(*ed, list()); });
    QAction *atCaret = add("&HTML entity to character", kTagEntityAtCaret, "actEntityAtCaret", "Conversions",
                           "HTML entity to character", [ed, list] { EntityAtCaret(*ed, list()); });
    QAction *lower = add("&Lower case tags", kTagLowerTags, "actLowerCaseTags", "Conversions", "Tags in lower case",
                         [ed] { ChangeTagCase(*ed, false); });
    QAction *upper = add("&Upper case tags", kTagUpperTags, "actUpperCaseTags", "Conversions", "Tags in upper case",
                         [ed] { ChangeTagCase(*ed, true); });
    QAction *wrap = add("&Wrap text", kTagWrapText, "actWrapText", "Conversions", "Wrap text at the right margin",
                        [ed] { WrapParagraph(*ed); });
    QAction *removeTags = add("Remove &tags ..", kTagRemoveTags, "actRemoveTags", "Conversions",
                              "Convert HTML to plain text", [f] {
                                  if (TMainWindowLink *m = f->MainWindow())
                                      m->RemoveTags();
                              });
    QAction *jsArg = add("&Text as JS argument", kTagJsArgument, "actTextAsJsArgument", "Other",
                         "Clipboard text as JavaScript string", [ed] {
                             // The clipboard may hold no data or something other than text, such
                             // as an image; the command then does nothing.
                             const QMimeData *md = QApplication::clipboard()->mimeData();
                             if (md && md->hasText())
                                 TextAsJsArgument(*ed, md->text());
                         });
    QAction *decodeMail = add("&Decode mail address", kTagDecodeMail, "actDecodeMailFunction", "Other",
                              "Insert the script function that decodes mail addresses",
                              [ed] { InsertDecodeFunction(*ed); });
    QAction *entities = add("&Character entities ..", 0, "actCharEntities", "Other", "Insert HTML character entity",
                            [ed] {
                                QString entity;
                                // The picker opens at the mouse position, and a false result
                                // leaves the document as it was.
                                if (HtmlCharDialog()->Execute(MouseCursorPos(), entity))
                                    InsertUtils::InsertText(*ed, entity);
                            });
    entities->setIcon(QIcon::fromTheme(QStringLiteral("character-set")));
    // The "Other" page's drop-down, built from the command table, holds these two as well.
    if (auto *js = form.findChild<QMenu *>(QStringLiteral("mnuJavaScriptimplementation")))
        js->addActions({jsArg, decodeMail});

    if (editMenu) {
        // addMenu does not take ownership of a menu, so the edit menu is given as its parent here.
        QMenu *convert = new QMenu(QStringLiteral("&Convert"), editMenu);
        convert->setObjectName(QStringLiteral("mnuConvert"));
        convert->addActions({toEntities, toChars, lower, upper});
        convert->addSeparator();
        convert->addAction(removeTags);
        editMenu->addSeparator();
        editMenu->addMenu(convert);
        editMenu->addAction(wrap);
    }
    if (insertMenu) {
        QAction *symbols = insertMenu->addAction(QStringLiteral("&Symbols .."));
        symbols->setObjectName(QStringLiteral("mnuSymbols"));
        // The symbol entries here and in the popup only trigger the one entity action, so the
        // picker's code exists once.
        QObject::connect(symbols, &QAction::triggered, entities, &QAction::trigger);
        QMenu *mail = insertMenu->addMenu(QStringLiteral("&Mail address"));
        mail->setObjectName(QStringLiteral("mnuMailAddress"));
        QAction *plain = mail->addAction(QStringLiteral("&uncoded"));
        QAction *coded = mail->addAction(QStringLiteral("&coded"));
        coded->setObjectName(QStringLiteral("mnuMailCoded"));
        // Both mail commands are looked up when clicked, so they need not exist yet while the
        // menus are built. A missing one makes the click do nothing.
        QObject::connect(plain, &QAction::triggered, f, [f] {
            if (QAction *a = f->ActionByTag(4405))
                a->trigger();
        });
        QObject::connect(coded, &QAction::triggered, f, [f] {
            if (QAction *a = f->ActionByTag(4416))
                a->trigger();
        });
        QMenu *js = insertMenu->addMenu(QStringLiteral("JavaScript implementation"));
        js->setObjectName(QStringLiteral("mnuJavaScript"));
        js->addActions({jsArg, decodeMail});
    }
    if (popup) {
        QAction *symbols = new QAction(QStringLiteral("S&ymbols .."), popup);
        symbols->setObjectName(QStringLiteral("pmSymbols"));
        QObject::connect(symbols, &QAction::triggered, entities, &QAction::trigger);
        QAction *insertCode = nullptr;
        QAction *lowercase = nullptr;
        const QList<QAction *> items = popup->actions();
        // insertAction places an action before another one, so to insert behind an entry the loop
        // remembers its successor. If the entry is last or not found, the pointer stays null and
        // the action goes to the end of the popup.
        for (int i = 0; i < items.size(); ++i) {
            if (items[i]->menu() && items[i]->menu()->objectName() == QLatin1String("mnuInsertCode"))
                insertCode = i + 1 < items.size() ? items[i + 1] : nullptr;
            if (items[i]->objectName() == QLatin1String("actLowercase"))
                lowercase = i + 1 < items.size() ? items[i + 1] : nullptr;
        }
        popup->insertAction(lowercase, atCaret);
        popup->insertAction(insertCode, symbols);
    }
}

} // namespace ConvertActions
