/*
 * Lets the user edit one HTML attribute value as a number and, for lengths, a unit. The free
 * functions hold the rules and the dialog applies them: Split takes the text apart when the dialog
 * opens and again after OK, IsValidValue and InRange judge the typed text before the dialog may
 * close, and Join puts the result together. All of them refer to a unit by its index in kUnits,
 * which is also the item index in the unit list.
 */
#include "editor/insert/HtmlNumDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace HtmlNumValue {
namespace {
struct Unit { const char *text; const char *display; int decimals; };
// The position of an entry is the unit number that Split returns, so the order must stay in step
// with the dialog's list. Entry 0 stands for no unit. decimals is the number of places Join
// writes; 0 makes it round to a whole number.
const Unit kUnits[UnitCount] = {
    {"", "", 0}, {"%", N_("Percent"), 0}, {"px", N_("Pixel"), 0}, {"pt", N_("Point"), 1},
    {"pc", N_("Pica"), 2}, {"mm", N_("Millimeter"), 1}, {"cm", N_("Centimeter"), 2}, {"in", N_("Inch"), 2},
    {"em", N_("relative to font"), 1}, {"ex", N_("relative to \"x\""), 1},
};
} // namespace

QString UnitText(int index)
{
    return index >= 0 && index < UnitCount ? QString::fromLatin1(kUnits[index].text) : QString();
}

int UnitDecimals(int index) { return index >= 0 && index < UnitCount ? kUnits[index].decimals : 0; }

// Reads an optional sign, then digits, "." and ",", and accepts what follows as a unit if the
// table has it, blanks and case aside: "12 PX" gives "12" and 2. With other text behind the
// number, as in "12 apples", number keeps the whole value and unit is 0, so that IsValidValue can
// refuse it.
void Split(const QString &value, QString &number, int &unit)
{
    const QString v = value.trimmed();
    int i = 0;
    if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+')))
        ++i;
    const int digitsFrom = i;
    while (i < v.size() && (v[i].isDigit() || v[i] == QLatin1Char('.') || v[i] == QLatin1Char(',')))
        ++i;
    unit = 0;
    number = v;
    if (i == digitsFrom)
        return; // no number: "inherit", "auto" stay whole
    const QString rest = v.mid(i).trimmed().toLower();
    for (int u = 1; u < UnitCount; ++u)
        if (rest == QLatin1String(kUnits[u].text)) {
            unit = u;
            number = v.left(i);
            return;
        }
    if (rest.isEmpty())
        number = v.left(i);
}

// Text that is no number comes back trimmed and without the unit. Otherwise the unit's decimals
// fix the form: ("1,5", 4) gives "1.50pc", while ("12.5", 2) gives "13px", because llround takes
// halves away from zero.
QString Join(const QString &number, int unit)
{
    QString n = number.trimmed();
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = n.toDouble(&ok);
    if (!ok)
        return number.trimmed();
    const int dec = UnitDecimals(unit);
    const QString text = dec > 0 ? QString::number(d, 'f', dec) : QString::number(qint64(std::llround(d)));
    return text + UnitText(unit);
}
bool IsValidValue(const QString &value, bool withUnit)
{
    QString number;
    int unit = 0;
    Split(value, number, unit);
    if (unit != 0 && !withUnit)
        return false;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = number.toDouble(&ok);
    return ok && std::isfinite(d);
}

bool InRange(const QString &value, bool mayBeNegative)
{
    QString number;
    int unit = 0;
    Split(value, number, unit);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = number.toDouble(&ok);
    // What the value is written as: rounded where the unit shows no decimals.
    const double shown = UnitDecimals(unit) > 0 ? d : std::round(d);
    // Where the unit has no decimals, both limits apply to the rounded number: "2147483647.4" is
    // written as 2147483647 and passes, "2147483647.5" would become 2147483648 and does not.
    return ok && std::isfinite(d) && shown <= double(MaxNumber) && shown >= (mayBeNegative ? -double(MaxNumber) : 0.0);
}

QString RangeText(bool mayBeNegative)
{
    return QString::number(mayBeNegative ? -MaxNumber : 0) + QStringLiteral(" .. ") + QString::number(MaxNumber);
}
} // namespace HtmlNumValue

THtmlNumDialog::THtmlNumDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HtmlNumDialog"));
    setWindowTitle(QStringLiteral("Value of attribute"));
    auto *v = new QVBoxLayout(this);
    Descriptor = new QLabel(this);
    v->addWidget(Descriptor);
    auto *h = new QHBoxLayout;
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    Descriptor->setBuddy(edValue);
    cbUnit = new QComboBox(this);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    // Item i has to be entry i of kUnits, since Execute passes the unit number to setCurrentIndex
    // and reads it back from currentIndex.
    for (int i = 0; i < HtmlNumValue::UnitCount; ++i)
        cbUnit->addItem(i == 0 ? QString() : QString::fromUtf8(HtmlNumValue::kUnits[i].display));
    h->addWidget(edValue);
    h->addWidget(cbUnit);
    v->addLayout(h);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    btnNoValue = box->addButton(QStringLiteral("no value"), QDialogButtonBox::ActionRole);
    btnNoValue->setObjectName(QStringLiteral("btnNoValue"));
    v->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnNoValue, &QPushButton::clicked, this, [this] {
        // Set before accept(), because accept() runs done(), which skips its checks on the typed
        // text when this flag is set.
        m_noValue = true;
        accept();
    });
    GnuGetText::TranslateComponent(this);
}

// Accept and reject both end here, so OK can be held back: returning without QDialog::done leaves
// the dialog open with the text selected. Cancel, "no value" and an empty field pass unchecked.
void THtmlNumDialog::done(int result)
{
    const QString text = edValue->text().trimmed();
    if (result == QDialog::Accepted && !m_noValue && !text.isEmpty()
        && !HtmlNumValue::IsValidValue(text, m_type == atSize)) {
        // The typed text is a value, never a caption: "ab|cd" is shown whole.
        ErrorDialog(windowTitle(), MsgFormat(GnuGetText::dgettext(QStringLiteral("dialogs"),
                                                                  "'%s' is not a valid floating point value"),
                                             text));
        edValue->setFocus();
        edValue->selectAll();
        return;
    }
    if (result == QDialog::Accepted && !m_noValue && !text.isEmpty()
        && !HtmlNumValue::InRange(text, m_mayBeNegative)) {
        ErrorDialog(windowTitle(), MsgFormat(GnuGetText::dgettext(QStringLiteral("dialogs"), "Error: Out of range (%s)"),
                                             HtmlNumValue::RangeText(m_mayBeNegative)));
        edValue->setFocus();
        edValue->selectAll();
        return;
    }
    QDialog::done(result);
}

bool THtmlNumDialog::Execute(const QString &caption, TAttrType type, QString &value, bool mayBeNegative)
{
    m_mayBeNegative = mayBeNegative;
    Descriptor->setText(caption);
    QString number;
    int unit = 0;
    HtmlNumValue::Split(value, number, unit);
    // A plain number has no unit to show: "50%" opens as "50".
    if (type == atNumber)
        unit = 0;
    cbUnit->setVisible(type == atSize);
    cbUnit->setCurrentIndex(unit);
    edValue->setText(number);
    edValue->selectAll();
    edValue->setFocus();
    // An answer of "no value" from an earlier run has to be gone before exec(), or done() would
    // skip its checks.
    m_noValue = false;
    m_type = type;
    if (exec() != QDialog::Accepted)
        return false;
    if (m_noValue || edValue->text().trimmed().isEmpty()) {
        value.clear();
        return true;
    }
    // A unit typed after the number wins over the list's.
    QString typed;
    int typedUnit = 0;
    HtmlNumValue::Split(edValue->text(), typed, typedUnit);
    // With "12em" typed and "px" in the list, typedUnit is 8 and the result is "12.0em".
    const int chosen = typedUnit != 0 ? typedUnit : cbUnit->currentIndex();
    value = HtmlNumValue::Join(typed, type == atSize ? chosen : 0);
    return true;
}
