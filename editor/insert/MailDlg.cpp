/*
 * Builds a mail address from a name part and a domain part, each picked from or typed over its own
 * history. Execute splits the given text at the "@", shows the dialog near the wanted position
 * and, on OK, joins the parts and updates both caller-owned histories through AddRecent. On
 * cancel, text and histories stay untouched.
 */
#include "editor/insert/MailDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/ListUtils.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace MailAddress {
// Both parts are trimmed, and an empty domain gives the name alone, without a trailing "@".
QString Join(const QString &name, const QString &domain)
{
    const QString d = domain.trimmed();
    return name.trimmed() + (d.startsWith(QLatin1Char('@')) || d.isEmpty() ? d : QLatin1Char('@') + d);
}

void AddRecent(QStringList &list, const QString &text)
{
    AddToHistory(list, text, 20, Qt::CaseInsensitive);
}
} // namespace MailAddress

TMailAdrDialog::TMailAdrDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MailAdrDialog"));
    setWindowTitle(QStringLiteral("Mail address:"));
    auto *form = new QFormLayout(this);
    cbName = new QComboBox(this);
    cbName->setObjectName(QStringLiteral("cbName"));
    cbName->setEditable(true);
    // NoInsert keeps typed text out of the box; Execute refills it from the caller's list instead.
    cbName->setInsertPolicy(QComboBox::NoInsert);
    cbAddress = new QComboBox(this);
    cbAddress->setObjectName(QStringLiteral("cbAddress"));
    cbAddress->setEditable(true);
    cbAddress->setInsertPolicy(QComboBox::NoInsert);
    cbName->setMinimumWidth(260);
    form->addRow(QStringLiteral("Name part of mail address:"), cbName);
    form->addRow(QStringLiteral("Basic mail address:"), cbAddress);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    GnuGetText::TranslateComponent(this);
}

bool TMailAdrDialog::Execute(QPoint pos, QStringList &names, QStringList &adrs, QString &text)
{
    cbName->clear();
    cbName->addItems(names);
    cbAddress->clear();
    cbAddress->addItems(adrs);
    const int at = text.indexOf(QLatin1Char('@'));
    cbName->setEditText(at < 0 ? text : text.left(at));
    cbAddress->setEditText(at < 0 ? QString() : text.mid(at + 1));
    // The size has to be settled before width() and height() are used below.
    adjustSize();
    if (const QScreen *s = QGuiApplication::screenAt(pos)) {
        const QRect r = s->availableGeometry();
        // With a screen spanning 0 to 1919 and a dialog 400 wide, x = 1800 becomes 1519. The qMax
        // keeps the upper bound from falling below the lower one when the dialog is larger than
        // the screen.
        pos.setX(qBound(r.left(), pos.x(), qMax(r.left(), r.right() - width())));
        pos.setY(qBound(r.top(), pos.y(), qMax(r.top(), r.bottom() - height())));
    }
    move(pos);
    cbName->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    QString domain = cbAddress->currentText().trimmed();
    if (!domain.isEmpty() && !domain.startsWith(QLatin1Char('@')))
        domain.prepend(QLatin1Char('@'));
    text = cbName->currentText().trimmed() + domain;
    MailAddress::AddRecent(names, cbName->currentText().trimmed());
    MailAddress::AddRecent(adrs, cbAddress->currentText().trimmed());
    return true;
}
