/*
 * Asks for the address or file of a referenced document, either through the dialog with its hint
 * field or through a plain file question. Execute picks the way by whether a hint is given,
 * records a non-empty answer in the address history and returns the link through
 * LinkTargets::RelativeLink. Title, folder and filter are stored in members first, since the
 * browse button reads them while the dialog runs. The history is loaded and saved per settings
 * section.
 */
#include "editor/insert/LinkDlg.h"

#include "editor/insert/URLDialog.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Shared by the browse button and by Execute without a hint. The filter arrives as "name|patterns"
// pairs joined by "|" and is converted before it reaches the file prompt.
QString TLinkDialog::selectFile(const QString &title, const QString &startDir, const QString &filter)
{
    return Prompts().OpenFileName({this, title, startDir, LinkTargets::QtFilter(filter)});
}

TLinkDialog::TLinkDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LinkDialog"));
    setWindowTitle(QStringLiteral("Link to document"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Address or path:"), this);
    cbLink = new THistoryCombo(this);
    cbLink->setObjectName(QStringLiteral("cbLink"));
    cbLink->SetMaxItems(25);
    cbLink->setMinimumWidth(320);
    label->setBuddy(cbLink);
    FileBtn = new QToolButton(this);
    FileBtn->setObjectName(QStringLiteral("FileBtn"));
    FileBtn->setText(QStringLiteral("..."));
    lblHinweis = new QLabel(this);
    edHinweis = new QLineEdit(this);
    edHinweis->setObjectName(QStringLiteral("edHinweis"));
    lblHinweis->setBuddy(edHinweis);
    grid->addWidget(label, 0, 0);
    grid->addWidget(cbLink, 0, 1);
    grid->addWidget(FileBtn, 0, 2);
    grid->addWidget(lblHinweis, 1, 0);
    grid->addWidget(edHinweis, 1, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    grid->addWidget(box, 2, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Starting values for the browse button, which reads these members at click time; Execute
    // replaces them on each run.
    m_title = QStringLiteral("Link to internal document");
    m_filter = QStringLiteral("HTML documents|*.htm;*.html|all|*.*");
    connect(FileBtn, &QToolButton::clicked, this, [this] {
        const QString f = selectFile(m_title, m_path, m_filter);
        if (f.isEmpty())
            return;
        cbLink->setEditText(f);
        if (edHinweis->isVisible())
            edHinweis->setFocus();
    });
    // Runs last, when all labels and buttons already exist as children.
    GnuGetText::TranslateComponent(this);
}

void TLinkDialog::LoadFromIni(const QString &iniName, const QString &section)
{
    if (!iniName.isEmpty() && QFileInfo::exists(iniName))
        LoadFromIni(*TUnicodeIniFile::CreateForRead(iniName), section);
}

void TLinkDialog::LoadFromIni(const TUnicodeIniFile &ini, const QString &section)
{
    if (section.isEmpty() || !ini.SectionExists(section))
        return;
    // Set only here and never reset, so once a section has been read, SaveToIni writes even an
    // empty history over it.
    m_stored = true;
    cbLink->LoadFromIni(ini, section);
}

void TLinkDialog::SaveToIni(TUnicodeIniFile &ini, const QString &section) const
{
    if (!m_stored && cbLink->HistoryList().Count() == 0)
        return;
    cbLink->SaveToIni(ini, section, true);
}

// Returns false on cancel in either mode, leaving link and text as the caller passed them.
bool TLinkDialog::Execute(const QString &title, const QString &hint, const QString &filter, const QString &path,
                          QString &link, QString &text)
{
    m_title = title;
    m_path = path;
    m_filter = filter;
    QString result;
    if (!hint.isEmpty()) {
        setWindowTitle(title);
        cbLink->setEditText(link);
        lblHinweis->setText(hint);
        edHinweis->setText(text);
        cbLink->setFocus();
        if (exec() != QDialog::Accepted)
            return false;
        result = cbLink->currentText();
        text = edHinweis->text();
    } else {
        result = selectFile(title, path, filter);
        if (result.isEmpty())
            return false;
        text = edHinweis->text();
    }
    // An empty address can be confirmed with OK in the dialog; it counts as an answer but is kept
    // out of the history.
    if (!result.isEmpty())
        cbLink->AddItem(result);
    link = LinkTargets::RelativeLink(path, result);
    return true;
}
