#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// One text with a history drop-down and a character-table button.
class TInputTextDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInputTextDialog(QWidget *parent = nullptr);
    ~TInputTextDialog() override;

    // True for OK; then AText is the text, also put at the top of the drop-down items.
    bool Execute(QPoint pos, const QString &titel, const QString &desc, bool showTable,
                 const QString &fontName, QString &aText);
    // The items from the section; from then on they go back with every save of the settings.
    void LoadFromIni(const QString &iniName, const QString &iniSection);
    QStringList Items() const;
    void SetItems(const QStringList &items);

    QComboBox *TextFeld = nullptr;
    QLabel *Descriptor = nullptr;
    QPushButton *CharTabBtn = nullptr;

private:
    QString m_iniName;
    QString m_iniSection;
    int m_defWidth = 0;
};

// With HList given, the items come from it (sorted when asked) and go back to it after OK.
bool ExecuteInputTextDialog(QPoint pos, const QString &titel, const QString &desc, bool showTable,
                            const QString &fontName, QStringList *hList, bool sorted,
                            QString &aText);
