#pragma once

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

enum TSwitchMode : int { tsNotVis = 0, tsOff = 1, tsOn = 2 };

// One or two text fields and an optional switch.
class TTextEingabe : public QDialog
{
    Q_OBJECT
public:
    explicit TTextEingabe(QWidget *parent = nullptr);

    // True for OK; then AText, BText (two-field form only) and TSw (when shown) are updated.
    bool Execute(QPoint pos, const QString &titel, const QString &desc1, const QString &desc2,
                 const QString &swDesc, QString &aText, QString &bText, TSwitchMode &tsw);

    QFrame *Rahmen = nullptr;
    QLineEdit *TextFeld1 = nullptr;
    QLineEdit *Textfeld2 = nullptr;
    QLabel *Descriptor1 = nullptr;
    QLabel *Descriptor2 = nullptr;
    QCheckBox *Switch = nullptr;
};

bool ExecuteTextEingabe(QPoint pos, const QString &titel, const QString &desc1, QString &aText);
bool ExecuteTextEingabe(QPoint pos, const QString &titel, const QString &desc1,
                        const QString &desc2, QString &aText, QString &bText);
