#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Asks about one replacement of the search in files.
class TFileReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFileReplaceDialog(QWidget *parent = nullptr);

    // Top-left corner at pos; 6 "Yes", 7 "No", 12 "All in this file", 2 "Cancel" or closed.
    int Execute(QPoint pos, const QString &file, const QString &line, const QString &from, const QString &to);

    QPushButton *Button(int result) const;

private:
    QLabel *m_file = nullptr;
    QPlainTextEdit *m_line = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QString m_fileName;
    int m_result = 2;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The one dialog of the program, made at start by the main window.
TFileReplaceDialog *FileReplaceDialog();
