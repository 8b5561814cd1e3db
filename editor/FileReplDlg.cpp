/*
 * Runs the modal question whether one found place in a file is to be replaced. The buttons come
 * from a table whose numbers serve both as the answer and as the key for Button(). Execute() fills
 * the fields, runs the dialog and returns the number the clicked button left in m_result.
 * FileReplaceDialog() hands out the same instance again, so Execute() sets whatever belongs to a
 * single question.
 */
#include "editor/FileReplDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/WinUtils.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TFileReplaceDialog::TFileReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace file"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *v = new QVBoxLayout(this);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("laFile"));
    m_file->setMinimumWidth(420);
    m_file->setFrameShape(QFrame::StyledPanel);
    v->addWidget(m_file);
    auto *inLine = new QLabel(QStringLiteral("In line:"), this);
    v->addWidget(inLine);
    m_line = new QPlainTextEdit(this);
    m_line->setObjectName(QStringLiteral("meLine"));
    m_line->setReadOnly(true);
    m_line->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_line->setFixedHeight(m_line->fontMetrics().lineSpacing() * 4 + 10);
    inLine->setBuddy(m_line);
    v->addWidget(m_line);
    auto *form = new QFormLayout;
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("edFrom"));
    m_from->setReadOnly(true);
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("edTo"));
    m_to->setReadOnly(true);
    form->addRow(QStringLiteral("Replace"), m_from);
    form->addRow(QStringLiteral("by:"), m_to);
    v->addLayout(form);
    auto *h = new QHBoxLayout;
    const struct { const char *text; const char *name; int result; } buttons[] = {
        {"Yes", "btnYes", 6}, {"No", "btnNo", 7}, {"All in this file", "btnAll", 12}, {"Cancel", "btnCancel", 2}};
    for (const auto &b : buttons) {
        auto *p = new QPushButton(QString::fromUtf8(b.text), this);
        p->setObjectName(QString::fromLatin1(b.name));
        p->setProperty("modalResult", b.result);
        p->setAutoDefault(false);
        const int r = b.result;
        connect(p, &QPushButton::clicked, this, [this, r] {
            m_result = r;
            // Cancel ends in accept() too: the answers differ by m_result, not by the code exec()
            // returns.
            accept();
        });
        h->addWidget(p);
    }
    Button(6)->setDefault(true);
    v->addLayout(h);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    GnuGetText::TranslateComponent(this);
}

// Searches by the modalResult property set in the constructor: 12 finds "All in this file", a
// number without a button gives null.
QPushButton *TFileReplaceDialog::Button(int result) const
{
    for (QPushButton *p : findChildren<QPushButton *>()) {
        if (p->property("modalResult").toInt() == result)
            return p;
    }
    return nullptr;
}

int TFileReplaceDialog::Execute(QPoint pos, const QString &file, const QString &line, const QString &from,
                                const QString &to)
{
    m_fileName = file;
    m_file->setToolTip(file);
    m_file->setText(m_file->fontMetrics().elidedText(file, Qt::ElideMiddle, m_file->width() - 8));
    m_line->setPlainText(line);
    m_from->setText(from);
    m_to->setText(to);
    move(pos);
    // Closing the window runs no click handler, so the answer for Cancel has to stand here before
    // exec(); otherwise the previous question's answer would be returned.
    m_result = 2;
    Button(6)->setFocus();
    exec();
    return m_result;
}

void TFileReplaceDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Shortened anew from the full name: the label holds only the shortened text, from which a
    // wider label could not get the rest back.
    m_file->setText(m_file->fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, m_file->width() - 8));
}

TFileReplaceDialog *FileReplaceDialog()
{
    // Turns null when the dialog is deleted with its parent; the next call then makes a new one
    // instead of returning a dangling pointer.
    static QPointer<TFileReplaceDialog> dialog;
    if (!dialog) {
        // a window of the main window: it ends with it
        dialog = new TFileReplaceDialog(MainForm());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}
