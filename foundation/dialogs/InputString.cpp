/*
 * Edits one line of text in a modal dialog, with an optional fixed suffix shown to the right of
 * the field. The constructor sets up the layout; Execute fills it, widens the dialog for long
 * texts and writes the text back only after OK. ExecuteInputStringDialog does this with a dialog
 * that lives for one call. InputDialogWidth is also used by the text dialog with history, so a
 * change to it affects both.
 */
#include "foundation/dialogs/InputString.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/CharTableDlg.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// With a design width of 360 and a margin of 20, a text 300 wide keeps 360, and one 400 wide gives
// 420.
int InputDialogWidth(int designWidth, int textWidth, int scaledMargin)
{
    return qMax(designWidth, textWidth + scaledMargin);
}

TInputStringDialog::TInputStringDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputStringDialog"));
    setWindowTitle(QStringLiteral("Edit text"));
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    TextFeld = new QLineEdit(this);
    TextFeld->setObjectName(QStringLiteral("TextFeld"));
    Descriptor->setBuddy(TextFeld);
    SuffixText = new QLabel(this);
    SuffixText->setObjectName(QStringLiteral("SuffixText"));
    SuffixText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CharTabBtn = new QPushButton(QStringLiteral("Character table"), this);
    CharTabBtn->setObjectName(QStringLiteral("CharTabBtn"));
    // Keeps Enter from opening the character table while this button has the focus.
    CharTabBtn->setAutoDefault(false);
    connect(CharTabBtn, &QPushButton::clicked, this, [this]() {
        const int code = ExecuteCharTableDialog(TopRightPos(CharTabBtn), TextFeld->font().family());
        // 0 means that no character was picked and leaves the text alone. Any other code is
        // appended at the end of the text, not at the cursor.
        if (code != 0) {
            TextFeld->setText(TextFeld->text() + QChar(code));
            TextFeld->setFocus();
            TextFeld->end(false);
        }
    });
    auto *buttons = OkCancelButtons(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Descriptor, 0, 0, 1, 2);
    grid->addWidget(TextFeld, 1, 0);
    grid->addWidget(SuffixText, 1, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(CharTabBtn);
    row->addStretch();
    row->addWidget(buttons);
    grid->addLayout(row, 2, 0, 1, 2);
    m_defWidth = 360;
    resize(m_defWidth, sizeHint().height());
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// aText is start value and result, and stays as it was after Cancel. An empty title keeps the one
// already set.
bool TInputStringDialog::Execute(QPoint pos, const QString &titel, const QString &desc,
                                 const QString &suffix, QString &aText)
{
    if (!titel.isEmpty())
        setWindowTitle(titel);
    Descriptor->setText(desc);
    TextFeld->setToolTip(desc);
    SuffixText->setText(suffix);
    SuffixText->setVisible(!suffix.isEmpty());
    TextFeld->setText(aText);
    // Field and suffix share a row, so both widths count: a text of 330, a suffix of 40 and a
    // margin of 20 give 390 instead of 360.
    const int width = InputDialogWidth(
        m_defWidth, TextFeld->fontMetrics().horizontalAdvance(aText) + SuffixText->sizeHint().width(),
        ScaleForForm(20, this));
    resize(width, sizeHint().height());
    DlgSetPosition(this, pos);
    TextFeld->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    aText = TextFeld->text();
    return true;
}

bool ExecuteInputStringDialog(QPoint pos, const QString &titel, const QString &desc,
                              QString &aText, const QString &suffix)
{
    // The dialog sits over the active window; if there is none, the parent is null and it stands
    // alone.
    TInputStringDialog dialog(QApplication::activeWindow());
    return dialog.Execute(pos, titel, desc, suffix, aText);
}
