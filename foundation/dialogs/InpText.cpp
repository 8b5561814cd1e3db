/*
 * Edits one line of text in a modal dialog, with earlier entries offered in a combo box. The
 * history comes either from SetItems or from LoadFromIni, and has to be there before Execute,
 * which picks the combo style by whether there are items. After OK, Execute returns the text and
 * adds it to the combo, from where Items or the save handler carries it back.
 * ExecuteInputTextDialog runs the whole path for a caller that keeps its history in a string list.
 */
#include "foundation/dialogs/InpText.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/ListUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/CharTableDlg.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/InputString.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputTextDialog::TInputTextDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputTextDialog"));
    setWindowTitle(QStringLiteral("Edit text"));
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    TextFeld = new QComboBox(this);
    TextFeld->setObjectName(QStringLiteral("TextFeld"));
    // Must come before the completer and line edit are used: a QComboBox has neither until it is
    // editable.
    TextFeld->setEditable(true);
    // Enter adds nothing to the items by itself; Execute does that after OK.
    TextFeld->setInsertPolicy(QComboBox::NoInsert);
    TextFeld->setMaxVisibleItems(15);
    TextFeld->completer()->setCompletionMode(QCompleter::InlineCompletion);
    TextFeld->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    SetComboStyle(TextFeld, csSimple);
    Descriptor->setBuddy(TextFeld);
    CharTabBtn = new QPushButton(QStringLiteral("Character table"), this);
    CharTabBtn->setObjectName(QStringLiteral("CharTabBtn"));
    CharTabBtn->setAutoDefault(false);
    connect(CharTabBtn, &QPushButton::clicked, this, [this]() {
        // The table opens in the field's own font, so a font name given to Execute applies there
        // too. A code of 0 means that no character was picked.
        const int code = ExecuteCharTableDialog(TopRightPos(CharTabBtn), TextFeld->font().family());
        if (code != 0) {
            TextFeld->setEditText(TextFeld->currentText() + QChar(code));
            TextFeld->setFocus();
            // Puts the cursor behind the added character without a selection, so typing goes on
            // from there.
            TextFeld->lineEdit()->end(false);
        }
    });
    auto *buttons = OkCancelButtons(this);
    auto *row = new QHBoxLayout;
    row->addWidget(CharTabBtn);
    row->addStretch();
    row->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Descriptor);
    layout->addWidget(TextFeld);
    layout->addLayout(row);
    m_defWidth = 360;
    resize(m_defWidth, sizeHint().height());
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

TInputTextDialog::~TInputTextDialog() = default;

QStringList TInputTextDialog::Items() const
{
    QStringList items;
    for (int i = 0; i < TextFeld->count(); ++i)
        items << TextFeld->itemText(i);
    return items;
}

void TInputTextDialog::SetItems(const QStringList &items)
{
    TextFeld->clear();
    TextFeld->addItems(items);
}

void TInputTextDialog::LoadFromIni(const QString &iniName, const QString &iniSection)
{
    // Just the first call connects the save handler; a second connection would write the list
    // twice. The handler reads the members when it runs, so later calls only switch the section.
    // With this as context, Qt drops the connection when the dialog is destroyed.
    if (m_iniName.isEmpty() && m_iniSection.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, [this](TUnicodeIniFile &ini) {
            if (!m_iniName.isEmpty() && !m_iniSection.isEmpty())
                SaveListToIni(ini, m_iniSection, QString(), false, TextFeld->maxVisibleItems(), Items(), true);
        });
    m_iniName = iniName;
    m_iniSection = iniSection;
    LoadComboFromIni(iniName, iniSection, TextFeld, false, -1);
}

// An empty title or font name keeps the current one. After Cancel both aText and the items stay as
// they were.
bool TInputTextDialog::Execute(QPoint pos, const QString &titel, const QString &desc,
                               bool showTable, const QString &fontName, QString &aText)
{
    if (!titel.isEmpty())
        setWindowTitle(titel);
    Descriptor->setText(desc);
    TextFeld->setToolTip(desc);
    CharTabBtn->setVisible(showTable);
    if (!fontName.isEmpty()) {
        QFont f = TextFeld->font();
        f.setFamily(fontName);
        TextFeld->setFont(f);
    }
    SetComboStyle(TextFeld, TextFeld->count() > 0 ? csDropDown : csSimple);
    // Filling an empty combo makes its first item current. Clearing that also clears the edit
    // text, so it has to happen before aText is put in.
    TextFeld->setCurrentIndex(-1);
    TextFeld->setEditText(aText);
    // Measured after the font change above, since the width depends on the font in use.
    const int width = InputDialogWidth(m_defWidth, TextFeld->fontMetrics().horizontalAdvance(aText),
                                       ScaleForForm(20, this));
    resize(width, sizeHint().height());
    DlgSetPosition(this, pos);
    TextFeld->setFocus();
    TextFeld->lineEdit()->selectAll();
    if (exec() != QDialog::Accepted)
        return false;
    aText = TextFeld->currentText();
    AddToComboHistory(TextFeld, aText);
    return true;
}

bool ExecuteInputTextDialog(QPoint pos, const QString &titel, const QString &desc, bool showTable,
                            const QString &fontName, QStringList *hList, bool sorted,
                            QString &aText)
{
    TInputTextDialog dialog(QApplication::activeWindow());
    if (hList) {
        // Sorting works on a copy, so the caller's list keeps its order after Cancel. After OK it
        // takes over the combo's order, including the new entry. Without a list the combo stays
        // empty and gets the simple style.
        QStringList items = *hList;
        if (sorted)
            items.sort(Qt::CaseInsensitive);
        dialog.SetItems(items);
    }
    const bool ok = dialog.Execute(pos, titel, desc, showTable, fontName, aText);
    if (ok && hList)
        *hList = dialog.Items();
    return ok;
}
