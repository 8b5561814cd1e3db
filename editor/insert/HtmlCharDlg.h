#pragma once

#include "editor/insert/HtmlCharList.h"

#include <QDialog>
#include <QPoint>

class QComboBox;
class QPushButton;
class QTreeWidget;

// The pick list of named HTML characters; also the look-ups of the document conversions.
class THtmlCharDialog : public QDialog
{
    Q_OBJECT
public:
    explicit THtmlCharDialog(QWidget *parent = nullptr);

    // Appends directory's charList, or def when that file does not exist there.
    void LoadCharList(const QString &directory, const QString &def, const QString &charList);
    // The chosen entity in htmlStr; false on Cancel, with no list or an empty group.
    bool Execute(QPoint pos, QString &htmlStr);

    QString GetHtmlName(int value) const { return m_list.GetHtmlName(value); }
    int GetIsoChar(const QString &name) const { return m_list.GetIsoChar(name); }
    int GetUnicodeChar(const QString &name) const { return m_list.GetUnicodeChar(name); }
    const THtmlCharList &CharList() const { return m_list; }

    QComboBox *cbGroups = nullptr;
    QTreeWidget *lvChars = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void fillList();
    THtmlCharList m_list;
};

// The one dialog of the program, made on first use.
THtmlCharDialog *HtmlCharDialog();

// The list file for an interface language: "html-codes-de.txt"; "html-codes.txt" for none or "en".
QString HtmlCharListFileName(const QString &langCode);
