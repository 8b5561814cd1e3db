#pragma once

#include "editor/insert/HtmlCommands.h"

#include <QString>
#include <QStringList>

class TSynEdit;

// Editor texts with marks: "|" is the caret, "[" and "]" the selection (caret at its end).
namespace InsertMarks {
void Load(TSynEdit &ed, const QString &marked);
QString Show(const TSynEdit &ed);
} // namespace InsertMarks

// Answers the commands' questions from a queue and records what each question was given.
// An answer "cancel" cancels, "empty" is an empty answer; HtmlRef answers "url^text^attr", TwoNumbers "a,b",
// colours "RRGGBB", LinkDialog "link" or "link^text", two text fields "a^b", DateText "format^date",
// FileSize "size" or "size^decimal^comma" (0 or 1), OpenFile the file name. Errors shown are recorded.
class TScriptedInsertDialogs : public THtmlCommandDialogs
{
public:
    QStringList Answers;
    QStringList Asked;

    bool AskValue(const QString &caption, const QString &def, TAttrType type, bool mayBeNegative,
                  QString &value) override;
    bool PickColor(const QString &title, quint32 &color) override;
    bool InputText(const QString &title, const QString &label, bool withHistory, QString &text) override;
    bool TwoNumbers(const QString &title, const QString &label1, const QString &label2, int min, int max, int &v1,
                    int &v2) override;
    bool HtmlRef(const QString &caption, const QString &path, QString &url, QString &text,
                 QString &attr) override;
    bool LinkDialog(const QString &title, const QString &hint, const QString &filter, const QString &path,
                    QString &link, QString &text) override;
    bool MailAddress(QString &address) override;
    // Answers "other" (type a name) or an entry.
    int SelectAnchor(const QStringList &entries, const QString &fileName, QString &entry) override;
    bool SelectStyle(const QString &caption, const QString &items, QString &style) override;
    bool TextFields(const QString &title, const QString &label1, const QString &label2, QString &text1,
                    QString &text2) override;
    bool InputLine(const QString &title, const QString &label, QString &text) override;
    bool DateText(int &format, QString &date) override;
    bool FileSize(const QString &fileName, bool &fileSzDec, bool &decComma, QString &size) override;
    QString OpenFile(const QString &title, const QString &start, const QString &filter) override;
    void ShowError(const QString &text) override;
    // ImageDialog answers "img^attr"; ImageMap "keep", or area attribute texts joined by "&&"
    // (` shape="rect" coords="1,2,3,4" href="a.html"`) that replace the areas.
    bool ImageDialog(const QString &path, QString &img, QString &attr) override;
    bool ImageMap(const QString &path, const QString &img, const QString &map, const QStringList &anchors,
                  QList<TAreaDataObject> &areas) override;

private:
    bool next(QString &answer);
};
