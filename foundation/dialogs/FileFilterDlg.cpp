/*
 * Turns a file-dialog filter string into pairs of description and mask, lets the user edit them in
 * a modal dialog and joins them again. m_rows holds the data and m_current the chosen index; the
 * table and the two edits just display them. An operation changes m_rows first, then calls
 * showRows to refill the table and selectRow to choose a row and load the edits. Keys pressed in
 * the edits pass through eventFilter, which can step through the rows, replace one or append one.
 * The caller's string is written only after OK.
 */
#include "foundation/dialogs/FileFilterDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/dialogs/DlgPlacement.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table is created with this many lines, parsing stops at it and adding is refused beyond it.
// showRows depends on the limit, because it sets items without growing the table.
const int kMaxRows = 14;

} // namespace

// Cuts one pair per pass from the front of the text; whatever follows the last permitted row is
// dropped. "A|*.a|B" gives (A, *.a) and then, as no bar is left, an empty description with the
// mask "B".
QList<TFilterRow> ParseFileFilter(const QString &filter)
{
    QList<TFilterRow> rows;
    QString rest = filter;
    while (!rest.isEmpty() && rows.count() < kMaxRows) {
        const int bar = int(rest.indexOf(QLatin1Char('|')));
        if (bar < 0) {
            // No "|" follows: an empty description and the text as mask.
            rows.append({QString(), rest});
            break;
        }
        const QString description = rest.left(bar);
        rest = rest.mid(bar + 1);
        // Without a second bar the mask takes all the remaining text, and the emptied rest ends
        // the loop.
        const int next = int(rest.indexOf(QLatin1Char('|')));
        QString mask = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        if (mask.isEmpty())
            mask = QStringLiteral("*.*");
        rows.append({description, mask});
    }
    return rows;
}

// A description that already contains "(" is used as it stands, so parsing the result and building
// it again does not append the mask a second time.
QString BuildFileFilter(const QList<TFilterRow> &rows)
{
    QString text;
    for (const TFilterRow &row : rows) {
        text += row.first;
        if (!row.first.contains(QLatin1Char('(')))
            text += QStringLiteral(" (") + row.second + QLatin1Char(')');
        text += QLatin1Char('|') + row.second + QLatin1Char('|');
    }
    // Removes the bar after the last pair. With no rows the text is empty and chop leaves it so.
    text.chop(1);
    return text;
}

TFileFilterDialog::TFileFilterDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FileFilterDialog"));
    FilterListe = new QTableWidget(kMaxRows, 2, this);
    FilterListe->setObjectName(QStringLiteral("FilterListe"));
    FilterListe->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Filter")});
    FilterListe->horizontalHeader()->setDefaultSectionSize(160);
    FilterListe->verticalHeader()->hide();
    FilterListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilterListe->setSelectionMode(QAbstractItemView::SingleSelection);
    FilterListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilterListe->setMinimumWidth(2 * 160 + 4);
    // The table has lines below the filled ones. Choosing such a line puts the selection back on
    // m_current, while a filled line becomes the current row and is loaded into the edits. With no
    // rows at all nothing happens.
    connect(FilterListe, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows.count() && row != m_current)
            selectRow(row);
        else if (row >= m_rows.count() && !m_rows.isEmpty())
            selectRow(m_current); // only filled rows can be chosen
    });
    FilterNameEdit = new QLineEdit(this);
    FilterNameEdit->setObjectName(QStringLiteral("FilterNameEdit"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    // Both edits report their key presses to eventFilter before handling them.
    FilterNameEdit->installEventFilter(this);
    FilterEdit->installEventFilter(this);

    const auto tool = [this](const char *name, const char *hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    QToolButton *up = tool("UpBtn", "Move one line up", QStyle::SP_ArrowUp);
    QToolButton *down = tool("DownBtn", "Move one line down", QStyle::SP_ArrowDown);
    QToolButton *remove = tool("RemoveBtn", "Remove from list", QStyle::SP_TrashIcon);
    QToolButton *add = tool("AddBtn", "Add to list", QStyle::SP_FileDialogNewFolder);
    QToolButton *replace = tool("ReplaceBtn", "Replace in list", QStyle::SP_BrowserReload);
    connect(up, &QToolButton::clicked, this, &TFileFilterDialog::MoveUp);
    connect(down, &QToolButton::clicked, this, &TFileFilterDialog::MoveDown);
    connect(remove, &QToolButton::clicked, this, &TFileFilterDialog::RemoveRow);
    connect(add, &QToolButton::clicked, this, &TFileFilterDialog::AddRow);
    connect(replace, &QToolButton::clicked, this, &TFileFilterDialog::ReplaceRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // With auto-default off, a button does not become the dialog's default just by taking the
    // focus.
    ok->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Description:"), FilterNameEdit);
    form->addRow(QStringLiteral("Filter:"), FilterEdit);
    auto *tools = new QHBoxLayout;
    for (QToolButton *b : {up, down, remove, add, replace})
        tools->addWidget(b);
    tools->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FilterListe);
    layout->addLayout(form);
    layout->addLayout(tools);
    layout->addWidget(buttons);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

// Runs the dialog on a copy of the filter and returns true for OK. On Cancel the caller's string
// stays as it was. The result comes from m_rows, so text typed into the edits counts only once it
// has been added or replaced.
bool TFileFilterDialog::Execute(const QString &title, QString &filter)
{
    setWindowTitle(title.isEmpty() ? GnuGetText::dgettext(QStringLiteral("dialogs"), "File filter dialog")
                                   : title);
    m_rows = ParseFileFilter(filter);
    m_current = 0;
    showRows();
    selectRow(0);
    DlgSetPosition(this, QPoint(-1, 0));
    FilterNameEdit->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    filter = BuildFileFilter(m_rows);
    return true;
}

// Refills the table from m_rows; the table owns the new items. Callers follow with selectRow,
// since this sets neither the current row nor the edits.
void TFileFilterDialog::showRows()
{
    const QSignalBlocker blocker(FilterListe);
    FilterListe->clearContents();
    for (int i = 0; i < m_rows.count(); ++i) {
        FilterListe->setItem(i, 0, new QTableWidgetItem(m_rows.at(i).first));
        FilterListe->setItem(i, 1, new QTableWidgetItem(m_rows.at(i).second));
    }
}

// Makes a row current in m_current, the table and the edits, overwriting whatever was typed there.
// Row 0 is also valid for an empty list.
void TFileFilterDialog::selectRow(int row)
{
    m_current = row;
    {
        // Without the blocker, setting the current cell would run the currentCellChanged handler
        // in the middle of this change.
        const QSignalBlocker blocker(FilterListe);
        FilterListe->setCurrentCell(row, 0);
        FilterListe->selectRow(row);
    }
    // value() yields an empty pair when the row does not exist, which clears both edits for an
    // empty list.
    const TFilterRow shown = m_rows.value(row);
    FilterNameEdit->setText(shown.first);
    FilterEdit->setText(shown.second);
}

// Swaps the current row with the one above and keeps it selected at its new place; the first row
// stays.
void TFileFilterDialog::MoveUp()
{
    if (m_current <= 0 || m_current >= m_rows.count())
        return;
    m_rows.swapItemsAt(m_current, m_current - 1);
    showRows();
    selectRow(m_current - 1);
}

void TFileFilterDialog::MoveDown()
{
    // Also covers the empty list: m_current is 0 there, and 0 + 1 >= 0 returns.
    if (m_current < 0 || m_current + 1 >= m_rows.count())
        return;
    m_rows.swapItemsAt(m_current, m_current + 1);
    showRows();
    selectRow(m_current + 1);
}

void TFileFilterDialog::RemoveRow()
{
    if (m_current < 0 || m_current >= m_rows.count())
        return;
    m_rows.removeAt(m_current);
    showRows();
    // The row that moved up into the gap becomes current, or the new last row if the end was
    // removed. Removing row 2 of 0..2 leaves two rows, so min(2, 1) selects row 1. An empty list
    // gives 0.
    selectRow(qMin(m_current, qMax(0, int(m_rows.count()) - 1)));
}

// Inserts the edits as a new row before the current one and selects it. With row 2 current, the
// new row becomes 2 and the old one 3.
void TFileFilterDialog::AddRow()
{
    if (m_rows.count() >= kMaxRows)
        return;
    const int at = qBound(0, m_current, int(m_rows.count()));
    m_rows.insert(at, {FilterNameEdit->text(), FilterEdit->text()});
    showRows();
    selectRow(at);
}

void TFileFilterDialog::ReplaceRow()
{
    if (m_current < 0)
        return;
    // With an empty list m_current is 0 but no such row exists, so a blank row is appended first
    // and then filled below.
    if (m_current >= m_rows.count()) {
        if (m_rows.count() >= kMaxRows)
            return;
        m_rows.append(TFilterRow());
        m_current = int(m_rows.count()) - 1;
    }
    m_rows[m_current] = {FilterNameEdit->text(), FilterEdit->text()};
    showRows();
    selectRow(m_current);
}

// Lets pairs be entered by keyboard alone: Return goes from the description to the mask, then
// stores the pair. Returning true keeps the key from the edit; all other events go on to the base
// class.
bool TFileFilterDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The cast holds because other event types have already returned.
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == FilterNameEdit) {
        if (enter) {
            FilterEdit->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            if (m_current > 0)
                selectRow(m_current - 1);
            // Up and Down are consumed at the ends of the list too, where they change nothing.
            return true;
        }
        if (key == Qt::Key_Down) {
            if (m_current + 1 < m_rows.count())
                selectRow(m_current + 1);
            return true;
        }
    } else if (watched == FilterEdit && enter) {
        // Return on a row before the last replaces it; on the last row it appends. With three
        // rows, row 0 is replaced, while row 2 leads to a new row 3. A full list replaces in both
        // cases, and an empty one appends, as 0 < -1 is false.
        if (m_current < m_rows.count() - 1 || m_rows.count() >= kMaxRows) {
            ReplaceRow();
        } else {
            // On the last row: a new row from the edits.
            m_rows.append({FilterNameEdit->text(), FilterEdit->text()});
            showRows();
            selectRow(int(m_rows.count()) - 1);
        }
        // Back to the description, ready for the next pair.
        FilterNameEdit->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
