/*
 * Lets the user pick a date and one of seven layouts and returns the date as document text. A
 * layout is known by its index, which is shared by the two pattern tables and the entries of the
 * combo box. Execute reads the incoming text, runs the dialog and passes the picked date through
 * DateFormats::Format, while the date editor shows the same layout through Qt's own pattern.
 */
#include "editor/insert/DateDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace DateFormats {
namespace {
// Entry i here and entry i of kPicker must describe the same layout, and a new one needs both plus
// a higher Count. The spellings differ because Qt reads a small m as minutes and needs M for the
// month, while Format ignores case.
const char *const kOutput[Count] = {"yyyy-mm-dd", "d.m.yyyy", "d.m.yy", "dd.mm.yyyy", "d. mmm yyyy",
                                    "d. mmmm yyyy", "mm\"/\"dd\"/\"yyyy"};
const char *const kPicker[Count] = {"yyyy-MM-dd", "d.M.yyyy", "d.M.yy", "dd.MM.yyyy", "d. MMM yyyy",
                                    "d. MMMM yyyy", "MM/dd/yyyy"};
} // namespace

// An index outside 0 to Count - 1 gives an empty string, so the -1 of a combo box without
// selection does no harm.
QString OutputFormat(int index) { return index >= 0 && index < Count ? QString::fromLatin1(kOutput[index]) : QString(); }
QString PickerFormat(int index) { return index >= 0 && index < Count ? QString::fromLatin1(kPicker[index]) : QString(); }

// Walks the pattern once from left to right; i is the read position, and every branch moves it on
// by at least one character.
QString Format(const QString &format, const QDate &date, const QLocale &locale)
{
    QString out;
    int i = 0;
    const int n = int(format.size());
    // Measures how many equal letters follow from i, in either case. It compares lowered
    // characters, so c must be passed in lower case.
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && format[k].toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes and ends at the next quote of the same
            // kind. If that is missing, the rest of the pattern is literal and i ends beyond n,
            // which stops the loop.
            const int close = format.indexOf(c, i + 1);
            const int end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        if (lc == QLatin1Char('d')) {
            const int len = run(lc);
            out += len >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) : QString::number(date.day());
            // At most two letters are used up, and a longer run starts a new field: "ddd" on the
            // 5th gives "05" and then "5". Months work the same way with a limit of four.
            i += qMin(len, 2);
        } else if (lc == QLatin1Char('m')) {
            const int len = run(lc);
            if (len >= 4)
                out += locale.monthName(date.month(), QLocale::LongFormat);
            else if (len == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else if (len == 2)
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            else
                out += QString::number(date.month());
            i += qMin(len, 4);
        } else if (lc == QLatin1Char('y')) {
            const int len = run(lc);
            // Three or four letters give the full year, one or two its last two digits with a
            // leading zero: 2005 becomes "05" for "yy".
            out += len >= 3 ? QString::number(date.year())
                            : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            i += len >= 3 ? qMin(len, 4) : len;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
} // namespace DateFormats

TDateDialog::TDateDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateDialog"));
    setWindowTitle(QStringLiteral("Select date and format"));
    auto *v = new QVBoxLayout(this);
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    const QDate today = QDate::currentDate();
    // Entries are added in index order, since Execute uses the combo box index as the layout
    // number. Each shows today's date as a sample and the pattern without its quotes, so the last
    // one reads mm/dd/yyyy.
    for (int i = 0; i < DateFormats::Count; ++i)
        cbFormat->addItem(DateFormats::Format(DateFormats::OutputFormat(i), today, QLocale()) + QLatin1String(" (")
                          + DateFormats::OutputFormat(i).remove(QLatin1Char('"')) + QLatin1Char(')'));
    dtPicker = new QDateEdit(today, this);
    dtPicker->setObjectName(QStringLiteral("dtPicker"));
    dtPicker->setCalendarPopup(true);
    dtPicker->setDisplayFormat(DateFormats::PickerFormat(0));
    v->addWidget(cbFormat);
    v->addWidget(dtPicker);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    v->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the entries are added: the first addItem already changes the index, at a
    // time when dtPicker does not exist yet. That is why the constructor sets the first display
    // format itself.
    connect(cbFormat, &QComboBox::currentIndexChanged, this,
            [this](int i) { dtPicker->setDisplayFormat(DateFormats::PickerFormat(i)); });
    GnuGetText::TranslateComponent(this);
}

bool TDateDialog::Execute(int &format, QString &date)
{
    if (format >= 0 && format < cbFormat->count())
        cbFormat->setCurrentIndex(format);
    // Set directly because choosing the entry that is already current sends no index change.
    dtPicker->setDisplayFormat(DateFormats::PickerFormat(cbFormat->currentIndex()));
    const QDate d = QLocale().toDate(date, QLocale::ShortFormat);
    dtPicker->setDate(d.isValid() ? d : QDate::currentDate());
    // On cancel both arguments keep the caller's values; they are written only after OK.
    if (exec() != QDialog::Accepted)
        return false;
    format = cbFormat->currentIndex();
    date = DateFormats::Format(DateFormats::OutputFormat(format), dtPicker->date(), QLocale());
    return true;
}

bool TDateDialog::Execute(QString &date)
{
    // The -1 leaves the layout selected in the combo box, so a dialog used again starts with the
    // last choice. The chosen index is not passed back.
    int format = -1;
    return Execute(format, date);
}
