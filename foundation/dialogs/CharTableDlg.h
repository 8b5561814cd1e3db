#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

// The cell of a character code (row and column of the 16 x 16 grid, without headers) and back.
// 65 -> row 4, column 1.
inline int CharTableCode(int row, int column) { return row * 16 + column; }
// A typed hexadecimal value 0..FF, -1 for any other text: "4a" -> 74.
int CharTableValue(const QString &text);

// Pick one of 256 characters.
class TCharTableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TCharTableDialog(QWidget *parent = nullptr);

    // The chosen code (0-255), 0 when cancelled.
    int Execute(QPoint pos, const QString &fontName);
    int CurrentCode() const;

    QTableWidget *CharGrid = nullptr;
    QLineEdit *leValue = nullptr;
};

int ExecuteCharTableDialog(QPoint pos, const QString &fontName);
