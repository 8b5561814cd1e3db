/*
 * Lets tests of editor commands run without real dialogs. Load and Show translate between an
 * editor's state and a marked string, so a test can compare text and selection in one go. The
 * dialog class logs each question in Asked as fields joined by "|", then takes its reply from the
 * front of Answers through next(). Answers must therefore be queued in the order the command asks.
 * Most replies are split at "^" into the caller's output parameters.
 */
#include "InsertTestSupport.h"

#include "editor/InsertUtils.h"
#include "editor/insert/ImgMapEdit.h"
#include "platform/SynEdit.h"

#include <QFileInfo>

namespace InsertMarks {

// Needs either a "[" with its "]" or a "|" in the text. Brackets win: when "[" is found, a "|"
// stays in the text as an ordinary character.
void Load(TSynEdit &ed, const QString &marked)
{
    QString text = marked;
    const int open = text.indexOf(QLatin1Char('['));
    if (open >= 0) {
        // "[" goes before "]" is searched, so both positions count in the unmarked text: "ab[cd]e"
        // gives open 2, close 4 and a selection of 2 characters from 2.
        text.remove(open, 1);
        const int close = text.indexOf(QLatin1Char(']'));
        text.remove(close, 1);
        ed.SetText(text);
        ed.Select(open, close - open);
        return;
    }
    const int caret = text.indexOf(QLatin1Char('|'));
    text.remove(caret, 1);
    ed.SetText(text);
    // The index is turned into row and column by the editor itself, so its text has to be set
    // first.
    ed.SetCaretXY(ed.CharIndexToRowCol(caret));
}

QString Show(const TSynEdit &ed)
{
    QString text = ed.Text();
    if (ed.SelAvail()) {
        // The end mark goes in first; inserting "[" before it would shift the end position by one.
        text.insert(ed.SelEnd(), QLatin1Char(']'));
        text.insert(ed.SelStart(), QLatin1Char('['));
    } else {
        text.insert(ed.RowColToCharIndex(ed.CaretXY()), QLatin1Char('|'));
    }
    return text;
}

} // namespace InsertMarks

// An exhausted queue counts as "cancel", so a question the test did not expect ends the command
// instead of blocking. Callers that split the reply read it into a local string first, which
// leaves their output parameters untouched on cancel.
bool TScriptedInsertDialogs::next(QString &answer)
{
    answer = Answers.isEmpty() ? QStringLiteral("cancel") : Answers.takeFirst();
    if (answer == QLatin1String("cancel"))
        return false;
    if (answer == QLatin1String("empty"))
        answer.clear();
    return true;
}

bool TScriptedInsertDialogs::AskValue(const QString &caption, const QString &def, TAttrType type,
                                      bool mayBeNegative, QString &value)
{
    // Logged as "caption|default|size" or "caption|default|number", with "|signed" added when
    // negative values are allowed.
    Asked << caption + QLatin1Char('|') + def + QLatin1Char('|')
            + (type == atSize ? QLatin1String("size") : QLatin1String("number"))
            + (mayBeNegative ? QLatin1String("|signed") : QLatin1String(""));
    return next(value);
}

bool TScriptedInsertDialogs::PickColor(const QString &title, quint32 &color)
{
    // The incoming colour is logged as text before the reply replaces it, so a test can check the
    // suggested value.
    Asked << title + QLatin1Char('|') + InsertUtils::ColorToText(color);
    QString a;
    if (!next(a))
        return false;
    color = InsertUtils::TextToColor(a);
    return true;
}

bool TScriptedInsertDialogs::InputText(const QString &title, const QString &label, bool withHistory, QString &text)
{
    Asked << title + QLatin1Char('|') + label + (withHistory ? QLatin1String("|history") : QLatin1String(""));
    return next(text);
}

bool TScriptedInsertDialogs::TwoNumbers(const QString &title, const QString &label1, const QString &label2,
                                        int min, int max, int &v1, int &v2)
{
    // The limits are only logged, not applied to the reply: "5,7" sets 5 and 7 whatever min and
    // max are. A part that is missing or not a number becomes 0.
    Asked << title + QLatin1Char('|') + label1 + QLatin1Char('|') + label2 + QLatin1Char('|')
            + QString::number(v1) + QLatin1Char(',') + QString::number(v2) + QLatin1Char('|')
            + QString::number(min) + QLatin1String("..") + QString::number(max);
    QString a;
    if (!next(a))
        return false;
    v1 = a.section(QLatin1Char(','), 0, 0).toInt();
    v2 = a.section(QLatin1Char(','), 1, 1).toInt();
    return true;
}

bool TScriptedInsertDialogs::HtmlRef(const QString &caption, const QString &path, QString &url, QString &text,
                                     QString &attr)
{
    Q_UNUSED(path);
    Asked << caption + QLatin1Char('|') + url + QLatin1Char('|') + text + QLatin1Char('|') + attr;
    QString a;
    if (!next(a))
        return false;
    // All three values are replaced. A reply of just "a.html" empties text and attr, while further
    // "^" characters after the second stay in attr.
    url = a.section(QLatin1Char('^'), 0, 0);
    text = a.section(QLatin1Char('^'), 1, 1);
    attr = a.section(QLatin1Char('^'), 2);
    return true;
}

bool TScriptedInsertDialogs::LinkDialog(const QString &title, const QString &hint, const QString &filter,
                                        const QString &path, QString &link, QString &text)
{
    Q_UNUSED(path);
    Asked << title + QLatin1Char('|') + hint + QLatin1Char('|') + filter;
    QString a;
    if (!next(a))
        return false;
    link = a.section(QLatin1Char('^'), 0, 0);
    // Without a "^" the caller's text is kept; "a.html^" sets it to an empty string.
    if (a.contains(QLatin1Char('^')))
        text = a.section(QLatin1Char('^'), 1);
    return true;
}

bool TScriptedInsertDialogs::MailAddress(QString &address)
{
    Asked << QStringLiteral("mail");
    return next(address);
}

// Returns 0 for cancel, 6 for "other" and 1 for a chosen entry; entry is written only in the last
// case. The reply is not checked against the entries offered.
int TScriptedInsertDialogs::SelectAnchor(const QStringList &entries, const QString &fileName, QString &entry)
{
    Q_UNUSED(fileName);
    Asked << QStringLiteral("anchors|") + entries.join(QLatin1Char(','));
    QString a;
    if (!next(a))
        return 0;
    if (a == QLatin1String("other"))
        return 6;
    entry = a;
    return 1;
}

bool TScriptedInsertDialogs::SelectStyle(const QString &caption, const QString &items, QString &style)
{
    Asked << QStringLiteral("style|") + caption + QLatin1Char('|') + items;
    return next(style);
}

bool TScriptedInsertDialogs::TextFields(const QString &title, const QString &label1, const QString &label2,
                                        QString &text1, QString &text2)
{
    // An empty second label means a dialog with one field. Only that form logs the current text;
    // the two-field form logs both labels instead.
    if (label2.isEmpty())
        Asked << QStringLiteral("text|") + title + QLatin1Char('|') + label1 + QLatin1Char('|') + text1;
    else
        Asked << QStringLiteral("texts|") + title + QLatin1Char('|') + label1 + QLatin1Char('|') + label2;
    QString a;
    if (!next(a))
        return false;
    // With one field, text2 is left alone and anything from the first "^" on is dropped.
    text1 = a.section(QLatin1Char('^'), 0, 0);
    if (!label2.isEmpty())
        text2 = a.section(QLatin1Char('^'), 1);
    return true;
}

bool TScriptedInsertDialogs::InputLine(const QString &title, const QString &label, QString &text)
{
    Asked << QStringLiteral("line|") + title + QLatin1Char('|') + label;
    return next(text);
}

bool TScriptedInsertDialogs::DateText(int &format, QString &date)
{
    Asked << QStringLiteral("date|") + QString::number(format);
    QString a;
    if (!next(a))
        return false;
    // "2^1 May" gives format 2 and date "1 May".
    format = a.section(QLatin1Char('^'), 0, 0).toInt();
    date = a.section(QLatin1Char('^'), 1);
    return true;
}

bool TScriptedInsertDialogs::FileSize(const QString &fileName, bool &fileSzDec, bool &decComma, QString &size)
{
    // Only the file name without its folder is logged, so the expected string does not depend on
    // where the test keeps its files. The flags appear as 0 or 1.
    Asked << QStringLiteral("size|") + QFileInfo(fileName).fileName() + QLatin1Char('|')
            + QString::number(int(fileSzDec)) + QLatin1Char('|') + QString::number(int(decComma));
    QString a;
    if (!next(a))
        return false;
    size = a.section(QLatin1Char('^'), 0, 0);
    // The flags change only when the reply has exactly two "^": "12 KB^1^0" turns the first on and
    // the second off, while "12 KB" keeps both.
    if (a.count(QLatin1Char('^')) == 2) {
        fileSzDec = a.section(QLatin1Char('^'), 1, 1) == QLatin1String("1");
        decComma = a.section(QLatin1Char('^'), 2, 2) == QLatin1String("1");
    }
    return true;
}

QString TScriptedInsertDialogs::OpenFile(const QString &title, const QString &start, const QString &filter)
{
    Asked << QStringLiteral("open|") + title + QLatin1Char('|') + start + QLatin1Char('|') + filter;
    QString a;
    // Cancel and the reply "empty" both give an empty name here, so the caller cannot tell them
    // apart.
    return next(a) ? a : QString();
}

// Takes nothing from Answers, so an error does not shift the replies to later questions.
void TScriptedInsertDialogs::ShowError(const QString &text)
{
    Asked << QStringLiteral("error|") + text;
}

bool TScriptedInsertDialogs::ImageDialog(const QString &path, QString &img, QString &attr)
{
    Q_UNUSED(path);
    Asked << QStringLiteral("image|") + img + QLatin1Char('|') + attr;
    QString a;
    if (!next(a))
        return false;
    img = a.section(QLatin1Char('^'), 0, 0);
    // Everything after the first "^" belongs to attr; without one, attr becomes empty.
    attr = a.section(QLatin1Char('^'), 1);
    return true;
}

bool TScriptedInsertDialogs::ImageMap(const QString &path, const QString &img, const QString &map,
                                      const QStringList &anchors, QList<TAreaDataObject> &areas)
{
    Q_UNUSED(path);
    // The areas are turned into text before the reply can replace them, so the log shows what the
    // command passed in.
    QStringList read;
    for (const TAreaDataObject &a : areas)
        read << ImageMaps::AreaText(a);
    Asked << QStringLiteral("map|") + img + QLatin1Char('|') + map + QLatin1Char('|') + anchors.join(QLatin1Char(','))
            + QLatin1Char('|') + read.join(QLatin1Char(' '));
    QString a;
    if (!next(a))
        return false;
    // "keep" accepts the dialog with the areas unchanged. Any other accepted reply replaces the
    // whole list, and "empty" leaves it without areas, because empty parts are skipped.
    if (a != QLatin1String("keep")) {
        areas.clear();
        for (const QString &area : a.split(QLatin1String("&&"), Qt::SkipEmptyParts))
            areas << ImageMaps::ReadArea(area);
    }
    return true;
}
