#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// A file's size as text, in decimal or binary units with a chosen decimal separator.
class TFileSizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFileSizeDialog(QWidget *parent = nullptr);
    bool Execute(const QString &fileName, bool &fileSzDec, bool &decComma, QString &fileSize);

    QLineEdit *edFileName = nullptr;
    QLineEdit *edSize = nullptr;
    QRadioButton *rbDecimal = nullptr, *rbBinary = nullptr, *rbComma = nullptr, *rbPoint = nullptr;
    QPushButton *btnFile = nullptr, *btnCopy = nullptr, *btnOk = nullptr;

private:
    void setFile(const QString &fileName);
    void showSize();
    bool parse(qint64 &size) const;
    QChar decSep() const;
    void tryAccept();

    qint64 m_size = 0;
};
