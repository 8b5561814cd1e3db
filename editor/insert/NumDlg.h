#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class TNumUpDown;
class TRangeEdit;

// How the up/down step of a number field follows its value.
enum TIncrMode : int { imFixed, imDecAuto, imBinAuto };

// The step for a value: imDecAuto 150 -> 50, imBinAuto 600 -> 512; negative values step by 1;
// imFixed keeps fixedStep.
int IncrementFor(TIncrMode mode, qint64 value, int fixedStep);

// One or two integers, each in its own range and with its own step rule.
class TInputNumber : public QDialog
{
    Q_OBJECT
public:
    explicit TInputNumber(QWidget *parent = nullptr);

    void SetRange(int field, int min, int max, int incr, TIncrMode mode);
    // The second field shows only with a non-empty desc2. True for OK, then the values are set.
    bool Execute(QPoint pos, const QString &titel, const QString &desc1, const QString &desc2, int &aVal,
                 int &bVal);

    TRangeEdit *reNum1 = nullptr;
    TRangeEdit *reNum2 = nullptr;
    TNumUpDown *udNum1 = nullptr;
    TNumUpDown *udNum2 = nullptr;
    QLabel *Descriptor1 = nullptr;
    QLabel *Descriptor2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void updateStep(int field);

    TIncrMode m_mode[2] = {imFixed, imFixed};
    int m_incr[2] = {1, 1};
};

// Makes the dialog, sets both ranges and step rules, runs it and releases it again.
bool ExecuteInputNumber(QPoint pos, const QString &titel, const QString &desc1, const QString &desc2, int min1,
                        int max1, int incr1, TIncrMode mode1, int min2, int max2, int incr2, TIncrMode mode2,
                        int &aVal, int &bVal);
