/*
 * Keeps a byte count behind an editable text field. Execute presets the radio buttons from the
 * caller's values, loads the file's size and runs the dialog modally. The count in m_size is the
 * shared state: choosing a file or another format writes the field anew from it, while typed text
 * goes back into it only through parse, on Copy or OK. Reading and writing use the separator that
 * is checked at that moment, so both must go through decSep.
 */
#include "editor/insert/FileSizeDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/NumberUtils.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Both buttons have the group box as parent, which makes them exclusive within their own pair
// only. The first one starts checked, before any signal is connected.
QGroupBox *pair(QWidget *parent, const QString &title, QRadioButton *&a, QRadioButton *&b, const QString &ta,
                const QString &tb)
{
    auto *g = new QGroupBox(title, parent);
    auto *l = new QHBoxLayout(g);
    a = new QRadioButton(ta, g);
    b = new QRadioButton(tb, g);
    l->addWidget(a);
    l->addWidget(b);
    a->setChecked(true);
    return g;
}
} // namespace

TFileSizeDialog::TFileSizeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileSizeDialog"));
    setWindowTitle(QStringLiteral("Insert file size value"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setMinimumWidth(300);
    btnFile = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(edFileName);
    fileRow->addWidget(btnFile);
    form->addRow(QStringLiteral("Filename"), fileRow);
    auto *sizeRow = new QHBoxLayout;
    edSize = new QLineEdit(this);
    edSize->setObjectName(QStringLiteral("edSize"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    sizeRow->addWidget(edSize);
    sizeRow->addWidget(btnCopy);
    form->addRow(QStringLiteral("File size"), sizeRow);
    v->addLayout(form);
    auto *groups = new QHBoxLayout;
    groups->addWidget(pair(this, QStringLiteral("Unit prefix format"), rbDecimal, rbBinary, QStringLiteral("Decimal"),
                           QStringLiteral("Binary")));
    groups->addWidget(pair(this, QStringLiteral("Decimal separator"), rbComma, rbPoint, QStringLiteral("Comma"),
                           QStringLiteral("Point")));
    v->addLayout(groups);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = box->button(QDialogButtonBox::Ok);
    btnOk->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    v->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TFileSizeDialog::tryAccept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A change toggles both buttons of a pair, so only the one switched on redraws. The redraw
    // starts from m_size and replaces typed text that was not yet copied or accepted.
    for (QRadioButton *r : {rbDecimal, rbBinary, rbComma, rbPoint})
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) showSize(); });
    connect(btnFile, &QPushButton::clicked, this, [this] {
        const QString f = Prompts().OpenFileName({this, _("Select file"), QFileInfo(edFileName->text()).absolutePath(),
                                                  _("all") + QLatin1String(" (*)")});
        // An empty name keeps the current file and size.
        if (!f.isEmpty())
            setFile(f);
    });
    connect(btnCopy, &QPushButton::clicked, this, [this] {
        qint64 size = 0;
        if (!parse(size))
            return;
        // The typed size is stored and formatted again first, so the clipboard gets the dialog's
        // own notation and not the raw input.
        m_size = size;
        showSize();
        QApplication::clipboard()->setText(edSize->text());
    });
    GnuGetText::TranslateComponent(this);
}

QChar TFileSizeDialog::decSep() const { return rbComma->isChecked() ? QLatin1Char(',') : QLatin1Char('.'); }

void TFileSizeDialog::setFile(const QString &fileName)
{
    edFileName->setText(fileName);
    const QFileInfo fi(fileName);
    // A folder or a missing file counts as 0 bytes.
    m_size = fi.isFile() ? fi.size() : 0;
    showSize();
}

void TFileSizeDialog::showSize() { edSize->setText(FileSizeToStr(m_size, rbDecimal->isChecked(), false, decSep())); }

bool TFileSizeDialog::parse(qint64 &size) const { return StrToFileSize(edSize->text(), size, decSep()); }

void TFileSizeDialog::tryAccept()
{
    qint64 size = 0;
    // Unreadable text keeps the dialog open with the input in place, and m_size stays as it was.
    if (!parse(size)) {
        ErrorDialog(_("Invalid file size format!"));
        return;
    }
    m_size = size;
    accept();
}

// The two flags are read as presets and written back only after OK; on Cancel all three references
// stay untouched.
bool TFileSizeDialog::Execute(const QString &fileName, bool &fileSzDec, bool &decComma, QString &fileSize)
{
    (fileSzDec ? rbDecimal : rbBinary)->setChecked(true);
    (decComma ? rbComma : rbPoint)->setChecked(true);
    // Has to follow the presets: their redraw can still show the size of an earlier call, which
    // this replaces.
    setFile(fileName);
    if (exec() != QDialog::Accepted)
        return false;
    fileSzDec = rbDecimal->isChecked();
    decComma = rbComma->isChecked();
    // Formatted from the count that tryAccept stored, so the result does not depend on how the
    // user spelled it.
    fileSize = FileSizeToStr(m_size, fileSzDec, false, decSep());
    return true;
}
