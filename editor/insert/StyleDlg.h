#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QListWidget;

// One keyword out of a comma list ("italic,oblique,normal").
class TStyleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TStyleDialog(QWidget *parent = nullptr);
    // pos.x() < 0: centred; pos.y() < 0 keeps the current top. False on Cancel or with nothing chosen.
    bool Execute(QPoint pos, const QString &caption, const QString &items, QString &style);
    bool Execute(const QString &caption, const QString &items, QString &style);

    QLabel *lblPrompt = nullptr;
    QListWidget *lbStyles = nullptr;
};

namespace StyleItems {
// Comma text: items split at commas outside double quotes, quotes removed.
// "a,\"<user defined>\",b" -> a | <user defined> | b
QStringList Split(const QString &items);
} // namespace StyleItems
