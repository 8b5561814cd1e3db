/*
 * Asks for one or two integers in a modal dialog and hands them back through reference parameters
 * only after the user confirms. The constructor builds the widgets once; ShowDialog then sets
 * texts, limits and start values, lays everything out by hand and runs the event loop. OK goes
 * through tryAccept, which ends that loop only when each field in use passes its check.
 * ExecuteInputNumberDialog wraps this for a single value, with a dialog that lives for one call.
 */
#include "foundation/dialogs/InpNumber.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/NumberEd.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

// For -5 and 20 this gives "-5 .. 20". The numbers are put in as passed, with no check that min is
// below max.
QString NumberRangeText(int min, int max)
{
    return QStringLiteral("%1 .. %2").arg(min).arg(max);
}

namespace {

const int kEditLeft = 36;   // room for the up/down buttons on the left
// Tops of the two edit rows in pixels. The unit labels are centred on the same rows, and the
// second description sits 18 pixels above the second one, at 64.
const int kRow1 = 26;
const int kRow2 = 82;

} // namespace

// The dialog is the parent of its widgets, so Qt deletes them with it. Geometry that depends on
// digits, units or captions is left to ShowDialog.
TInputNumberDialog::TInputNumberDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputNumberDialog"));
    setWindowTitle(QStringLiteral("Numeric input"));
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    Descriptor->move(12, 8);
    Descriptor2 = new QLabel(this);
    Descriptor2->setObjectName(QStringLiteral("Descriptor2"));
    Descriptor2->move(12, kRow2 - 18);
    NumEdit = new TRangeEdit(this);
    NumEdit->setObjectName(QStringLiteral("NumEdit"));
    NumEdit2 = new TRangeEdit(this);
    NumEdit2->setObjectName(QStringLiteral("NumEdit2"));
    Descriptor->setBuddy(NumEdit);
    Descriptor2->setBuddy(NumEdit2);
    for (TRangeEdit *edit : {NumEdit, NumEdit2}) {
        edit->setAlignment(Qt::AlignRight);
        edit->SetGroupDigits(3);
        // The dialog checks the range on OK with its own message; leaving the field keeps
        // the text as typed for that check.
        edit->SetRangeCheck(false);
        // An emptied field is no answer (it would read as 0, which may be a value: "off").
        edit->SetEmptyRefused(true);
    }
    NumUpDown = new TNumUpDown(this);
    NumUpDown->setObjectName(QStringLiteral("NumUpDown"));
    NumUpDown2 = new TNumUpDown(this);
    NumUpDown2->setObjectName(QStringLiteral("NumUpDown2"));
    NumUpDown->SetAlignButton(TNumUpDown::abLeft);
    NumUpDown2->SetAlignButton(TNumUpDown::abLeft);
    Units = new QLabel(this);
    Units->setObjectName(QStringLiteral("Units"));
    Units2 = new QLabel(this);
    Units2->setObjectName(QStringLiteral("Units2"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // With autoDefault on, Cancel would become the default button while it has the focus, and
    // Enter would cancel instead of confirming.
    CancelBtn->setAutoDefault(false);
    // OK is not wired to accept() directly: a failed check has to leave the event loop in
    // ShowDialog running.
    connect(OKBtn, &QPushButton::clicked, this, &TInputNumberDialog::tryAccept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once the children exist and carry their built-in captions. The texts ShowDialog sets
    // later are shown as the caller passed them.
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// val1 and val2 are both start values and results. After Cancel neither is changed, and without
// dual val2 is never written. The same dialog can be shown again, because each call sets the
// texts, limits and visibility anew; just the Cancel caption stays when the new one is empty.
bool TInputNumberDialog::ShowDialog(QPoint pos, bool bottomPos, bool dual, const QString &titel,
                                    const QString &desc1, const QString &desc2,
                                    const QString &units1, const QString &units2,
                                    const QString &cancel, int incr, int digits, int min, int max,
                                    bool hex, int &val1, int &val2)
{
    m_dual = dual;
    setWindowTitle(titel);
    if (!cancel.isEmpty())
        CancelBtn->setText(cancel);
    Descriptor->setText(desc1);
    Descriptor->adjustSize();
    Descriptor2->setText(desc2);
    Descriptor2->adjustSize();
    // Leaves room for two characters more than digits, plus the frame on both sides and 8 pixels:
    // for 3 digits the measured text is "00000".
    const int editWidth = fontMetrics().horizontalAdvance(QString(digits + 2, QLatin1Char('0')))
                          + 2 * NumEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    const int editHeight = NumEdit->sizeHint().height();
    NumEdit->setGeometry(kEditLeft, kRow1, editWidth, editHeight);
    NumEdit2->setGeometry(kEditLeft, kRow2, editWidth, editHeight);
    // Pairing each edit with its start value gives both the same mode and limits. The second is
    // prepared even when it stays hidden.
    const QList<std::pair<TRangeEdit *, int>> edits{{NumEdit, val1}, {NumEdit2, val2}};
    for (const auto &[edit, value] : edits) {
        edit->SetNumMode(hex ? nmHex : nmDecimal);
        edit->SetDigits(digits);
        edit->SetMinValue(min);
        edit->SetMaxValue(max);
        edit->SetValue(value);
    }
    NumUpDown->SetAssociate(NumEdit);
    NumUpDown2->SetAssociate(NumEdit2);
    NumUpDown->SetIncrement(incr);
    NumUpDown2->SetIncrement(incr);
    Units->setText(units1);
    Units->adjustSize();
    // Puts the unit 5 pixels right of the edit and centres it on the row: an edit 24 high and a
    // label 16 high give a top of 26 + 4 = 30.
    Units->move(NumEdit->x() + NumEdit->width() + 5, kRow1 + (editHeight - Units->height()) / 2);
    Units2->setText(units2);
    Units2->adjustSize();
    Units2->move(NumEdit2->x() + NumEdit2->width() + 5, kRow2 + (editHeight - Units2->height()) / 2);
    // The casts give the list one element type, which the loop needs to deduce it. Visibility is
    // set both ways, so a dual call can be followed by a single one.
    for (QWidget *w : {static_cast<QWidget *>(Descriptor2), static_cast<QWidget *>(NumEdit2),
                       static_cast<QWidget *>(NumUpDown2), static_cast<QWidget *>(Units2)})
        w->setVisible(dual);

    // The button row starts 14 pixels below the last row in use: with an edit height of 24 that is
    // 64 for one value and 120 for two.
    const int bottom = (dual ? kRow2 : kRow1) + editHeight + 14;
    const int bw = qMax(OKBtn->sizeHint().width(), CancelBtn->sizeHint().width());
    // The labels of the second row count here even when they are hidden, so long texts passed
    // without dual would still widen the dialog.
    const int contentWidth = std::max({Descriptor->width(), Descriptor2->width(),
                                   Units->x() + Units->width(), Units2->x() + Units2->width(),
                                   2 * bw + 8});
    const int width = contentWidth + 24;
    // Both buttons get the wider one's width, 12 pixels from the right edge and 6 apart: with
    // width 200 and bw 75, Cancel starts at 113 and OK at 32.
    CancelBtn->setGeometry(width - 12 - bw, bottom, bw, OKBtn->sizeHint().height());
    OKBtn->setGeometry(width - 12 - 2 * bw - 6, bottom, bw, OKBtn->sizeHint().height());
    // The size is final before the dialog is placed, so the placement can work with the real
    // height and width.
    setFixedSize(width, bottom + OKBtn->height() + 12);
    DlgSetPosition(this, pos, bottomPos);
    NumEdit->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    val1 = int(NumEdit->Value());
    if (dual)
        val2 = int(NumEdit2->Value());
    return true;
}

// Stops at the first field that fails, so the user sees one message at a time and the focus lands
// on the field to correct.
void TInputNumberDialog::tryAccept()
{
    QList<TRangeEdit *> edits{NumEdit};
    if (m_dual)
        edits << NumEdit2;
    for (TRangeEdit *edit : edits) {
        if (!edit->CheckRange()) {
            // A failed check has two causes: text that can't be read as a number gets the edit's
            // own message, and a readable number outside the limits gets the range message.
            const QString message = edit->CheckError()
                                        ? edit->UnreadableText()
                                        : TryFormat(GnuGetText::dgettext(QStringLiteral("dialogs"),
                                                                         "Error: Out of range (%s)"),
                                                    {NumberRangeText(int(edit->MinValue()), int(edit->MaxValue()))});
            ErrorDialogAt(BottomRightPos(OKBtn), TMsgText::Plain(message));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    accept();
}

bool ExecuteInputNumberDialog(QPoint pos, bool bottomPos, const QString &titel,
                              const QString &desc, const QString &units, const QString &cancel,
                              int incr, int digits, int min, int max, bool hex, int &value)
{
    TInputNumberDialog dialog(QApplication::activeWindow());
    // ShowDialog needs a variable to bind val2 to; without dual it is not written.
    int unused = 0;
    return dialog.ShowDialog(pos, bottomPos, false, titel, desc, QString(), units, QString(),
                             cancel, incr, digits, min, max, hex, value, unused);
}
