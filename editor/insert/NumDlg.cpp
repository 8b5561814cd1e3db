/*
 * Asks for one or two whole numbers in a modal dialog whose up/down steps can follow the size of
 * the number typed. ExecuteInputNumber creates the dialog, gives each field its range and step
 * rule through SetRange, then lets Execute fill the fields, run the dialog and write the results
 * back. While it runs, each change of text goes to updateStep, which reads the number and passes
 * it to IncrementFor. The caller's variables change only after OK.
 */
#include "editor/insert/NumDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/NumberEd.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

// Picks the step from the size of the value, so that a few clicks cover small and large numbers
// alike. Each limit belongs to the next step up: decimal 9 gives 1 and 10 gives 5; binary 63 gives
// 8 and 64 gives 64. Above the last limit the step stays at 5000 or 4096.
int IncrementFor(TIncrMode mode, qint64 value, int fixedStep)
{
    if (mode == imFixed)
        return fixedStep;
    if (value < 0)
        return 1;
    if (mode == imDecAuto)
        return value < 10 ? 1 : value < 100 ? 5 : value < 1000 ? 50 : value < 10000 ? 500 : 5000;
    return value < 8 ? 1 : value < 64 ? 8 : value < 512 ? 64 : value < 4096 ? 512 : 4096;
}

namespace {
const int kEditLeft = 36; // room for the up/down buttons on the left
const int kRow1 = 30;
const int kRow2 = 86;
} // namespace

TInputNumber::TInputNumber(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputNumber"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(8, 8, 224, kRow2 + 34);
    Descriptor1 = new QLabel(frame);
    Descriptor1->setObjectName(QStringLiteral("Descriptor1"));
    Descriptor1->move(12, kRow1 - 20);
    Descriptor2 = new QLabel(frame);
    Descriptor2->setObjectName(QStringLiteral("Descriptor2"));
    Descriptor2->move(12, kRow2 - 20);
    reNum1 = new TRangeEdit(frame);
    reNum1->setObjectName(QStringLiteral("reNum1"));
    reNum2 = new TRangeEdit(frame);
    reNum2->setObjectName(QStringLiteral("reNum2"));
    udNum1 = new TNumUpDown(frame);
    udNum1->setObjectName(QStringLiteral("udNum1"));
    udNum2 = new TNumUpDown(frame);
    udNum2->setObjectName(QStringLiteral("udNum2"));
    const int h = reNum1->sizeHint().height();
    // Each row ties an edit to its up/down and label, so both fields get the same set-up below.
    const struct { TRangeEdit *edit; TNumUpDown *ud; QLabel *label; int row; } fields[] = {
        {reNum1, udNum1, Descriptor1, kRow1}, {reNum2, udNum2, Descriptor2, kRow2}};
    for (const auto &f : fields) {
        f.edit->setAlignment(Qt::AlignRight);
        f.edit->SetGroupDigits(3);
        // An emptied field is no answer, not a 0.
        f.edit->SetEmptyRefused(true);
        f.edit->setGeometry(kEditLeft, f.row, 120, h);
        f.label->setBuddy(f.edit);
        f.ud->SetAlignButton(TNumUpDown::abLeft);
        f.ud->SetAssociate(f.edit);
    }
    connect(reNum1, &QLineEdit::textChanged, this, [this] { updateStep(0); });
    connect(reNum2, &QLineEdit::textChanged, this, [this] { updateStep(1); });
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without auto-default Cancel does not become the default button when it gets the focus, so
    // Enter stays with OK.
    CancelBtn->setAutoDefault(false);
    // The second field is asked only when it is shown, since its value is not used in a dialog
    // with one number.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // A field out of its range keeps the dialog open, also when OK is clicked.
        if (reNum1->AcceptValue() && (reNum2->isHidden() || reNum2->AcceptValue()))
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// Field 0 is the first number, any other index the second. The limits are ints, which lets Execute
// narrow the bounded results back to int.
void TInputNumber::SetRange(int field, int min, int max, int incr, TIncrMode mode)
{
    TRangeEdit *edit = field == 0 ? reNum1 : reNum2;
    edit->SetMinValue(min);
    edit->SetMaxValue(max);
    m_incr[field ? 1 : 0] = incr;
    m_mode[field ? 1 : 0] = mode;
    (field == 0 ? udNum1 : udNum2)->SetIncrement(incr);
    // The fixed step was set just before and stays for imFixed; for the automatic modes this
    // replaces it at once with one that fits the present text.
    updateStep(field ? 1 : 0);
}

void TInputNumber::updateStep(int field)
{
    TRangeEdit *edit = field == 0 ? reNum1 : reNum2;
    if (m_mode[field] == imFixed)
        return;
    qint64 v = 0;
    // Text that can't be read as a number, such as a half-typed one, counts as 0 and so gives a
    // step of 1.
    if (!NumberEditRead(edit->text(), edit->Prefix(), nmDecimal, v))
        v = 0;
    (field == 0 ? udNum1 : udNum2)->SetIncrement(IncrementFor(m_mode[field], v, m_incr[field]));
}

bool TInputNumber::Execute(QPoint pos, const QString &titel, const QString &desc1, const QString &desc2, int &aVal,
                           int &bVal)
{
    setWindowTitle(titel);
    const bool dual = !desc2.isEmpty();
    Descriptor1->setText(desc1);
    Descriptor1->adjustSize();
    Descriptor2->setText(desc2);
    Descriptor2->adjustSize();
    reNum1->SetValue(aVal);
    reNum2->SetValue(bVal);
    for (QWidget *w : {static_cast<QWidget *>(Descriptor2), static_cast<QWidget *>(reNum2),
                       static_cast<QWidget *>(udNum2)})
        w->setVisible(dual);
    QWidget *frame = reNum1->parentWidget();
    // The frame grows with the longer label: one of 260 pixels gives 284, short ones leave it at
    // 224. The buttons and the fixed dialog size follow from this width.
    const int frameWidth = qMax(224, qMax(Descriptor1->width(), Descriptor2->width()) + 24);
    frame->resize(frameWidth, (dual ? kRow2 : kRow1) + reNum1->height() + 14);
    const int bw = qMax(OKBtn->sizeHint().width(), CancelBtn->sizeHint().width());
    const int width = frameWidth + 16;
    const int top = frame->geometry().bottom() + 10;
    CancelBtn->setGeometry(width - 8 - bw, top, bw, OKBtn->sizeHint().height());
    OKBtn->setGeometry(width - 8 - 2 * bw - 6, top, bw, OKBtn->sizeHint().height());
    setFixedSize(width, top + OKBtn->height() + 10);
    DlgSetPosition(this, pos);
    reNum1->setFocus();
    reNum1->selectAll();
    // Leaving here on Cancel keeps both of the caller's variables as they were.
    if (exec() != QDialog::Accepted)
        return false;
    // A value typed beyond the range counts as the nearest limit.
    aVal = int(qBound(reNum1->MinValue(), reNum1->Value(), reNum1->MaxValue()));
    // With one field bVal keeps the value it came with.
    if (dual)
        bVal = int(qBound(reNum2->MinValue(), reNum2->Value(), reNum2->MaxValue()));
    return true;
}

bool ExecuteInputNumber(QPoint pos, const QString &titel, const QString &desc1, const QString &desc2, int min1,
                        int max1, int incr1, TIncrMode mode1, int min2, int max2, int incr2, TIncrMode mode2,
                        int &aVal, int &bVal)
{
    // The parent may delete the dialog while it runs; the QPointer is then null and the delete
    // below does nothing.
    QPointer<TInputNumber> dialog = new TInputNumber(QApplication::activeWindow());
    dialog->SetRange(0, min1, max1, incr1, mode1);
    dialog->SetRange(1, min2, max2, incr2, mode2);
    const bool ok = dialog->Execute(pos, titel, desc1, desc2, aVal, bVal);
    delete dialog.data();
    return ok;
}
