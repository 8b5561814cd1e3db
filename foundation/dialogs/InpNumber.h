#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TNumUpDown;
class TRangeEdit;

// "0 .. 100" for the out-of-range message of the number dialog.
QString NumberRangeText(int min, int max);

// One or two range-checked integers.
class TInputNumberDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInputNumberDialog(QWidget *parent = nullptr);

    // True for OK; then Val1 and Val2 hold the values. OK with a value out of range shows
    // "Error: Out of range (...)" and keeps the dialog open.
    bool ShowDialog(QPoint pos, bool bottomPos, bool dual, const QString &titel,
                    const QString &desc1, const QString &desc2, const QString &units1,
                    const QString &units2, const QString &cancel, int incr, int digits, int min,
                    int max, bool hex, int &val1, int &val2);

    TRangeEdit *NumEdit = nullptr;
    TRangeEdit *NumEdit2 = nullptr;
    TNumUpDown *NumUpDown = nullptr;
    TNumUpDown *NumUpDown2 = nullptr;
    QLabel *Descriptor = nullptr;
    QLabel *Descriptor2 = nullptr;
    QLabel *Units = nullptr;
    QLabel *Units2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void tryAccept();
    bool m_dual = false;
};

bool ExecuteInputNumberDialog(QPoint pos, bool bottomPos, const QString &titel,
                              const QString &desc, const QString &units, const QString &cancel,
                              int incr, int digits, int min, int max, bool hex, int &value);
