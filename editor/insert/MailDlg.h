#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QComboBox;

// A mail address from a name part and a domain part, each with its own history.
class TMailAdrDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TMailAdrDialog(QWidget *parent = nullptr);
    // names and adrs are the histories (newest first, at most 20), updated on OK.
    bool Execute(QPoint pos, QStringList &names, QStringList &adrs, QString &text);

    QComboBox *cbName = nullptr;
    QComboBox *cbAddress = nullptr;
};

namespace MailAddress {
// ("info", "example.org") -> "info@example.org"; a domain already starting with "@" is kept.
QString Join(const QString &name, const QString &domain);
// Newest first, at most 20; a text already there (any case) moves to the top in the new spelling.
void AddRecent(QStringList &list, const QString &text);
} // namespace MailAddress
