#pragma once

#include "foundation/StringUtils.h"
#include "platform/DialogTypes.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
struct TMsgText;
class QPushButton;
class QToolButton;

enum TSelectOption : int {
    soPrompt = 1 << 0,
    soEdit = 1 << 1,
    soOrder = 1 << 2,
    soMulti = 1 << 3,
    soDelAll = 1 << 4,
    soNoConfirm = 1 << 5,
};
using TSelectOptions = int;
// Judges a new or changed entry.
using TCheckEntry = std::function<bool(const QString &text)>;

// Delimited text as the list dialogs read and write it: ("a,\"b c\"", ',', '"') -> a, b c.
QStringList SplitDelimited(const QString &text, QChar delimiter, QChar quote);
QString JoinDelimited(const QStringList &items, QChar delimiter, QChar quote);
// The text a selection hands back: nothing selected -> "", several -> joined by "|".
QString SelectionText(const QStringList &selected);

// Pick an entry from a list; optionally add, change, remove and reorder entries.
class TSelectFromListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectFromListDialog(QWidget *parent = nullptr);

    // mrCancel leaves everything unchanged; mrOk or mrYes ("Prompt") give the selection in
    // AText and, with soEdit, the entries in SList.
    TModalResult Execute(QPoint pos, const QString &titel, const QString &desc,
                         const QString &hint, TSelectOptions options, int cols,
                         TTextChange convert, const QString &defaultEntries, QStringList &sList,
                         QString &aText, bool showCancel, const TCheckEntry &checkEntry);
    bool Select(QPoint pos, const QString &titel, const QString &desc, const QString &hint,
                TSelectOptions options, int cols, const QString &defaultEntries,
                QStringList &sList, QString &aText, bool showCancel, const TCheckEntry &checkEntry);
    // Shows the entries of a delimited text (sorted) without editing and hands them back.
    bool Select(QPoint pos, const QString &titel, const QString &desc, const QString &hint,
                int cols, TTextChange convert, const QString &defaultEntries, QString &listText,
                QChar del, QChar quote);
    TModalResult Select(QPoint pos, const QString &titel, const QString &desc, const QString &hint,
                        bool prompt, QStringList &sList, QString &aText);
    void Show(QPoint pos, const QString &titel, const QString &desc, const QString &hint, int cols,
              QStringList &sList);

    QStringList Entries() const;

    QListWidget *lbxStringList = nullptr;
    QLabel *lbDesc = nullptr;
    QGroupBox *gbEdit = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnChange = nullptr;
    QPushButton *btnDefault = nullptr;
    QPushButton *btnRemoveAll = nullptr;
    QGroupBox *gbMove = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;
    QPushButton *btnPrompt = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool confirm(QWidget *button, const TMsgText &question);
    QPoint inputPos(QWidget *button) const;
    void addItem();
    void changeItem();
    void removeItems();
    void removeAll();
    void resetDefault();
    void moveItem(int delta);
    void doubleClicked();

    bool m_edit = false;
    bool m_noConfirm = false;
    QString m_defDelimitedText;
    TCheckEntry m_checkEntry;
};
