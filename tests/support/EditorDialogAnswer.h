#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QWidget;

// Answers the modal message boxes that come up while a test runs: each one gets the
// next queued modal result (mrYes = 6 ...) by clicking the button that carries it,
// and its text is recorded. It acts when the box takes the keys (TModalWatch).
class TEditorDialogAnswer : public QObject
{
    Q_OBJECT
public:
    TEditorDialogAnswer();
    void Queue(int modalResult) { m_answers.append(modalResult); }
    const QStringList &Texts() const { return m_texts; }
    int Pending() const { return int(m_answers.size()); }

private:
    void answer(QWidget *modal);
    QList<int> m_answers;
    QStringList m_texts;
};
