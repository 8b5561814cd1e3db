#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;

namespace DateFormats {
inline constexpr int Count = 7;
QString OutputFormat(int index); // "yyyy-mm-dd", ... with "\"/\"" literals in 6
QString PickerFormat(int index); // Qt's format of the date editor
// The document's date text: d, dd, m, mm, mmm, mmmm, yy, yyyy and "quoted" literals;
// month names from the locale. ("mm\"/\"dd\"/\"yyyy", 1 May 2024) -> "05/01/2024"
QString Format(const QString &format, const QDate &date, const QLocale &locale);
} // namespace DateFormats

// A date in one of the document date formats.
class TDateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDateDialog(QWidget *parent = nullptr);
    // format < 0 keeps the selected format; date is read with the short date format (else today).
    bool Execute(int &format, QString &date);
    bool Execute(QString &date);

    QComboBox *cbFormat = nullptr;
    QDateEdit *dtPicker = nullptr;
};
