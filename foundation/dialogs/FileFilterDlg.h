#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class QLineEdit;
class QTableWidget;

using TFilterRow = QPair<QString, QString>; // description, mask

// "Images|*.gif;*.png|Text|" -> (Images, *.gif;*.png), (Text, *.*); at most 14 rows.
QList<TFilterRow> ParseFileFilter(const QString &filter);
// (HTML files, *.htm;*.html), (All files (*.*), *.*) ->
// "HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*"
QString BuildFileFilter(const QList<TFilterRow> &rows);

// Edits the description and mask pairs of a file-dialog filter.
class TFileFilterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFileFilterDialog(QWidget *parent = nullptr);

    bool Execute(const QString &title, QString &filter);

    QList<TFilterRow> Rows() const { return m_rows; }
    int CurrentRow() const { return m_current; }

    QTableWidget *FilterListe = nullptr;
    QLineEdit *FilterNameEdit = nullptr;
    QLineEdit *FilterEdit = nullptr;

    void MoveUp();
    void MoveDown();
    void RemoveRow();
    void AddRow();
    void ReplaceRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows();
    void selectRow(int row);

    QList<TFilterRow> m_rows;
    int m_current = 0;
};
