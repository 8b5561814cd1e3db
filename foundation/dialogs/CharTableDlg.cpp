/*
 * Shows the 256 codes 0 to 255 as a 16 x 16 grid and returns the one the user picks. The
 * constructor fills the grid once, and Execute only changes the cell font, places the dialog and
 * runs it. The grid's current cell is the one place the choice is kept: a click, the arrow keys or
 * a typed hex value move it, and CurrentCode reads it back after the dialog is accepted.
 */
#include "foundation/dialogs/CharTableDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

int CharTableValue(const QString &text)
{
    // The range check also turns away negative input, which toInt reads without an error. Empty
    // text fails in toInt itself, so clearing the field gives -1.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 16);
    return ok && value >= 0 && value <= 0xFF ? value : -1;
}

TCharTableDialog::TCharTableDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CharTableDialog"));
    setWindowTitle(QStringLiteral("Character table"));
    CharGrid = new QTableWidget(16, 16, this);
    CharGrid->setObjectName(QStringLiteral("CharGrid"));
    CharGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont headerFont = CharGrid->font();
    headerFont.setPointSize(8);
    QStringList labels;
    // Both headers share the labels 00 to 0F: the row gives the high hex digit and the column the
    // low one, so row 04 and column 01 meet at 41 hex, code 65.
    for (int i = 0; i < 16; ++i)
        labels << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    CharGrid->setHorizontalHeaderLabels(labels);
    CharGrid->setVerticalHeaderLabels(labels);
    for (QHeaderView *header : {CharGrid->horizontalHeader(), CharGrid->verticalHeader()}) {
        header->setFont(headerFont);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(20);
        header->setMinimumSectionSize(20);
    }
    CharGrid->horizontalHeader()->setFixedHeight(20);
    CharGrid->verticalHeader()->setFixedWidth(20);
    // Every cell gets an item, also the ones without a picture, because Execute sets a font on all
    // 256 items without a null check.
    for (int code = 0; code < 256; ++code) {
        // Control characters have no picture.
        const bool control = code < 32 || (code >= 127 && code < 160);
        auto *item = new QTableWidgetItem(control ? QString() : QString(QChar(code)));
        item->setTextAlignment(Qt::AlignCenter);
        CharGrid->setItem(code / 16, code % 16, item);
    }
    // 17 sections of 20 pixels are the 16 cells and one header, 340 in all, plus the frame on both
    // sides. The grid then fits exactly and needs no scroll bars.
    CharGrid->setFixedSize(17 * 20 + 2 * CharGrid->frameWidth(), 17 * 20 + 2 * CharGrid->frameWidth());
    CharGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    leValue = new QLineEdit(this);
    leValue->setObjectName(QStringLiteral("leValue"));
    leValue->setMaxLength(2);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *select = buttons->addButton(QStringLiteral("Select"), QDialogButtonBox::AcceptRole);
    select->setObjectName(QStringLiteral("SelectBtn"));
    select->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(CharGrid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // textEdited comes only from the user's typing. Typing 4A first moves to code 4 (row 0, column
    // 4), then to code 74 (row 4, column 10); text that is no hex number leaves the current cell
    // alone.
    connect(leValue, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int value = CharTableValue(text);
        if (value >= 0)
            CharGrid->setCurrentCell(value / 16, value % 16);
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Hex value:"), leValue);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CharGrid);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

int TCharTableDialog::CurrentCode() const
{
    // Both are -1 while no cell is current, and the result is then 0.
    const int row = CharGrid->currentRow();
    const int column = CharGrid->currentColumn();
    return row >= 0 && column >= 0 ? CharTableCode(row, column) : 0;
}

int TCharTableDialog::Execute(QPoint pos, const QString &fontName)
{
    // An empty font name keeps the grid's own family. The font goes on the items, so the headers
    // keep theirs.
    QFont f = CharGrid->font();
    if (!fontName.isEmpty())
        f.setFamily(fontName);
    f.setPointSize(8);
    for (int code = 0; code < 256; ++code)
        CharGrid->item(code / 16, code % 16)->setFont(f);
    DlgSetPosition(this, pos);
    CharGrid->setFocus();
    if (exec() != QDialog::Accepted)
        return 0;
    return CurrentCode();
}

int ExecuteCharTableDialog(QPoint pos, const QString &fontName)
{
    TCharTableDialog dialog(QApplication::activeWindow());
    return dialog.Execute(pos, fontName);
}
