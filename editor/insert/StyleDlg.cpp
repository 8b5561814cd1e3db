/*
 * Lets the user choose one entry from a list given as comma text. Execute splits the text into the
 * list, sizes and places the dialog, runs it and hands back the selected entry; a double click on
 * an entry counts as OK. The overload without a position centres the dialog on the primary screen.
 */
#include "editor/insert/StyleDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace StyleItems {
QStringList Split(const QString &items)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : items) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    // The last item has no comma behind it, so it is added here. "a," gives "a" and an empty item,
    // while an empty or blank text gives no items.
    if (!cur.trimmed().isEmpty() || !out.isEmpty())
        out << cur.trimmed();
    return out;
}
} // namespace StyleItems

TStyleDialog::TStyleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StyleDialog"));
    setWindowTitle(QStringLiteral("Select property"));
    auto *v = new QVBoxLayout(this);
    lblPrompt = new QLabel(this);
    lbStyles = new QListWidget(this);
    lbStyles->setObjectName(QStringLiteral("lbStyles"));
    lblPrompt->setBuddy(lbStyles);
    v->addWidget(lblPrompt);
    v->addWidget(lbStyles);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    v->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbStyles, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    GnuGetText::TranslateComponent(this);
}

bool TStyleDialog::Execute(QPoint pos, const QString &caption, const QString &items, QString &style)
{
    lblPrompt->setText(caption);
    lbStyles->clear();
    lbStyles->addItems(StyleItems::Split(items));
    lbStyles->setCurrentRow(0);
    // The size must be settled before the position, which is worked out from width() and height().
    adjustSize();
    const QScreen *s = pos.x() >= 0 ? QGuiApplication::screenAt(pos) : QGuiApplication::primaryScreen();
    const QRect r = s ? s->availableGeometry() : QRect();
    if (pos.x() < 0) {
        move(r.center() - rect().center());
    } else {
        if (pos.y() < 0)
            pos.setY(y());
        if (s) {
            // The inner qMax keeps the upper bound from falling below the lower one when the
            // dialog is wider than the screen; the left edge then stays visible. The same holds
            // for the top edge below.
            pos.setX(qBound(r.left(), pos.x(), qMax(r.left(), r.right() - width())));
            pos.setY(qBound(r.top(), pos.y(), qMax(r.top(), r.bottom() - height())));
        }
        move(pos);
    }
    // With an empty list row 0 selects nothing, so even OK returns false and style is unchanged.
    if (exec() != QDialog::Accepted || lbStyles->selectedItems().isEmpty())
        return false;
    style = lbStyles->selectedItems().first()->text();
    return true;
}

bool TStyleDialog::Execute(const QString &caption, const QString &items, QString &style)
{
    return Execute(QPoint(-1, -1), caption, items, style);
}
