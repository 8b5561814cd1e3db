/*
 * Shows a modal question with an icon, rows of buttons and an optional check box, and turns the
 * answer into one number. Execute sets the texts and the caption font, layoutForm measures them,
 * has SelectDialogLayout compute the rectangles and creates the buttons, and a click leaves its
 * number in m_selection for Execute to read once exec returns. The rules for layout, focus and the
 * initial check are plain functions that depend only on their arguments. In the button lists the
 * closing button is always last.
 */
#include "foundation/dialogs/SelectDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace {

QString dialogsText(const char *text)
{
    return GnuGetText::dgettext(QStringLiteral("dialogs"), text);
}

} // namespace

TSelectLayout SelectDialogLayout(const TSelectLayoutInput &in)
{
    // Lengths are written for 96 pixels per inch and scaled in integers, rounding down: at 144,
    // s(5) is 720 / 96 = 7.
    const auto s = [&](int x) { return x * in.scale96 / 96; };
    const int bw = s(in.buttonWidth > 0 ? in.buttonWidth : 105);
    // The form is never narrower than this; at 96 with the default buttons it is 70 + 3 * 105 =
    // 385.
    const int total = s(70) + 3 * bw;
    const int left = s(50);
    const int m = s(10);
    const int textWidth = in.bold ? in.textWidth * 5 / 4 : in.textWidth;
    const int lineHeight = int(std::lround(1.2 * in.fontHeight));
    const int h = int(std::lround(2.4 * in.fontHeight));

    TSelectLayout out;
    int questionWidth = textWidth;
    // A short question is widened to fill the minimum form. At 96 the limit is 385 - 50 - 10 =
    // 325; from there on the form grows with the text.
    if (textWidth < total - left - m) {
        questionWidth = total - left - m;
        out.clientWidth = total;
    } else {
        out.clientWidth = left + textWidth + m;
    }
    out.question = QRect(left, m, questionWidth, m + in.lineCount * lineHeight);
    int y = out.question.y() + out.question.height() + 2 * m;
    if (in.hasOption) {
        // The check box starts half a margin higher, inside the gap left below the question, while
        // the buttons move down by its full height.
        out.option = QRect(left, y - m / 2, out.clientWidth - left - m, in.optionHeight);
        y += in.optionHeight;
    }
    const int x0 = out.clientWidth - (3 * bw + 4 * s(5));
    const int k = in.buttonCount;
    // Every third given button ends a full row, and the remaining ones share the last row with the
    // closing button. With 4 buttons, row one holds 0 to 2 and row two holds button 3 in column 1
    // and the closing button in column 2; with 3, the closing button stands alone in column 2.
    const int fullRows = k / 3;
    const int rest = k % 3;
    const int rowStep = h * 30 / 26;
    for (int i = 0; i < 3 * fullRows; ++i) {
        out.buttons.append(QRect(x0 + (i % 3) * (bw + 5), y, bw, h));
        if (i % 3 == 2)
            y += rowStep;
    }
    // The last row: the remaining buttons and the closing one, right-aligned.
    const int firstColumn = 2 - rest;
    for (int j = 0; j <= rest; ++j)
        out.buttons.append(QRect(x0 + (firstColumn + j) * (bw + 5), y, bw, h));
    // y is still the top of the last row here, so that row's step has to be added.
    out.clientHeight = y + rowStep + s(5);
    return out;
}

int SelectDialogFocus(int preSelection, int buttonCount)
{
    // The low byte is the button and bit 8 belongs to the check box, so 257 gives button 1.
    // Negative values skip the mask, which would turn -1 into 255.
    int pre = preSelection > 0 ? preSelection & 0xFF : preSelection;
    if (pre > buttonCount)
        pre = -1;
    // A negative or too large number falls back to the closing button at index buttonCount, so the
    // result is a valid index into the button list.
    return pre < 0 ? buttonCount : pre;
}

bool SelectDialogPreChecked(int preSelection)
{
    // The sign test is needed because -1 has bit 8 set too.
    return preSelection > 0 && (preSelection & 0x100) != 0;
}

// ---------------------------------------------------------------------------------------------

TSelectDialog::TSelectDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("imgIcon"));
    m_icon->setGeometry(8, 8, 32, 32);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("stCaption"));
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_option = new QCheckBox(this);
    m_option->setObjectName(QStringLiteral("cbOption"));
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

int TSelectDialog::Execute(QPoint pos, const QString &title, const QString &caption,
                           TMsgDlgType dlgType, TFontStyles captionFormat,
                           const TButtonArray &buttons, const QString &option, int buttonWidth,
                           int preSelection, const QString &defaultButton)
{
    QString windowTitle = title;
    if (windowTitle.isEmpty()) {
        switch (dlgType) {
        case mtWarning: windowTitle = GnuGetText::dgettext(QStringLiteral("Runtime10"), "Warning"); break;
        case mtError: windowTitle = GnuGetText::dgettext(QStringLiteral("Runtime10"), "Error"); break;
        case mtInformation: windowTitle = GnuGetText::dgettext(QStringLiteral("Runtime10"), "Information"); break;
        case mtConfirmation: windowTitle = GnuGetText::dgettext(QStringLiteral("Runtime10"), "Confirm"); break;
        case mtCustom: windowTitle = QApplication::applicationDisplayName(); break;
        }
    }
    setWindowTitle(windowTitle);
    QString text = caption;
    // The label gets plain line feeds, while the property keeps the caption as passed for
    // layoutForm to measure.
    m_caption->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_caption->setProperty("rawText", caption);
    QFont f = font();
    f.setBold(captionFormat & fsBold);
    f.setItalic(captionFormat & fsItalic);
    f.setUnderline(captionFormat & fsUnderline);
    f.setStrikeOut(captionFormat & fsStrikeOut);
    // The font must be set before layoutForm runs, because the width of the question is measured
    // with the label's font.
    m_caption->setFont(f);
    m_option->setText(option);
    layoutForm(dlgType, captionFormat, buttons, option, buttonWidth, preSelection, defaultButton);
    DlgSetPosition(this, pos);
    // Reset for each run, so that closing the window without a button yields -1 and not the answer
    // of an earlier run.
    m_selection = -1;
    exec();
    int result = m_selection;
    // isHidden tells whether the box itself was hidden for lack of option text; isVisible would be
    // false here anyway, as the dialog has already closed. The test on result keeps -1 free of the
    // added 256.
    if (result >= 0 && !m_option->isHidden() && m_option->isChecked())
        result += 256;
    // The buttons belong to one run only; the next call to layoutForm creates its own set.
    for (QPushButton *b : std::as_const(m_buttons))
        b->deleteLater();
    m_buttons.clear();
    return result;
}

void TSelectDialog::layoutForm(TMsgDlgType dlgType, TFontStyles captionFormat,
                               const TButtonArray &buttons, const QString &option,
                               int buttonWidth, int preSelection, const QString &defaultButton)
{
    // Indexed by dlgType, so the order must follow the enumeration from mtWarning to
    // mtConfirmation. The range check below keeps mtCustom out of the table.
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    if (dlgType >= mtWarning && dlgType <= mtConfirmation) {
        m_icon->setPixmap(style()->standardIcon(icons[dlgType]).pixmap(32, 32));
        m_icon->show();
    } else {
        m_icon->hide();
    }

    TSelectLayoutInput in;
    in.scale96 = ScaleForForm(96, this);
    in.buttonWidth = buttonWidth;
    const QString question = m_caption->property("rawText").toString();
    in.textWidth = MaxTextWidth(question, QFontMetrics(m_caption->font()));
    in.lineCount = CountLines(question);
    // Line and button heights come from the dialog's font, not from the caption's styled one.
    in.fontHeight = QFontMetrics(font()).height();
    in.bold = captionFormat & fsBold;
    in.buttonCount = int(buttons.count());
    in.hasOption = !option.isEmpty();
    in.optionHeight = m_option->sizeHint().height();
    const TSelectLayout layout = SelectDialogLayout(in);

    m_caption->setGeometry(layout.question);
    m_option->setVisible(in.hasOption);
    if (in.hasOption) {
        m_option->setGeometry(layout.option);
        m_option->setChecked(SelectDialogPreChecked(preSelection));
    }
    const int k = in.buttonCount;
    // Runs to k inclusive: the extra turn creates the closing button, matching the k + 1
    // rectangles of the layout.
    for (int i = 0; i <= k; ++i) {
        const bool closing = i == k;
        const QString text = closing ? (defaultButton.isEmpty() ? dialogsText("Cancel") : defaultButton)
                                     : buttons.at(i);
        auto *b = new QPushButton(text, this);
        b->setObjectName(closing ? QStringLiteral("closeButton") : QStringLiteral("button%1").arg(i));
        b->setGeometry(layout.buttons.at(i));
        // Otherwise the default would follow the focus from button to button instead of staying
        // with the one chosen below.
        b->setAutoDefault(false);
        // The closing button also ends the dialog through accept, so only this number tells the
        // answers apart. When it is the only button it counts as button 0.
        const int selection = closing ? (k == 0 ? 0 : -1) : i;
        connect(b, &QPushButton::clicked, this, [this, selection]() {
            m_selection = selection;
            accept();
        });
        b->show();
        m_buttons.append(b);
    }
    // Tab order: the buttons in their numbers.
    for (int i = 1; i < m_buttons.count(); ++i)
        setTabOrder(m_buttons.at(i - 1), m_buttons.at(i));
    setFixedSize(layout.clientWidth, layout.clientHeight);
    QPushButton *focused = m_buttons.at(SelectDialogFocus(preSelection, k));
    focused->setDefault(true);
    focused->setFocus();
}

void TSelectDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through the closing button, so it gives the same result as a click: 0 when there
    // are no other buttons, where a plain reject would leave -1.
    if (event->key() == Qt::Key_Escape && !m_buttons.isEmpty()) {
        m_buttons.last()->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

int ExecuteSelectDialog(const QString &title, const QString &caption, TMsgDlgType dlgType,
                        TFontStyles captionFormat, const TButtonArray &buttons,
                        const QString &option, int buttonWidth, int preSelection,
                        const QString &defaultButton)
{
    TSelectDialog dialog(QApplication::activeWindow());
    return dialog.Execute(MainFormCenterPos, title, caption, dlgType, captionFormat, buttons,
                          option, buttonWidth, preSelection, defaultButton);
}
