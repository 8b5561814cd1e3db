#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class THistoryCombo;
class TUnicodeIniFile;

// Address or file of a referenced document (background images, frames).
class TLinkDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLinkDialog(QWidget *parent = nullptr);

    // The address history of the section; a missing file or section keeps what the box has.
    void LoadFromIni(const QString &iniName, const QString &section);
    void LoadFromIni(const TUnicodeIniFile &ini, const QString &section);
    // Nothing is written while there is neither a history nor a stored section.
    void SaveToIni(TUnicodeIniFile &ini, const QString &section) const;
    // With an empty hint only the file question runs. A link without "://" comes back relative
    // to path.
    bool Execute(const QString &title, const QString &hint, const QString &filter, const QString &path,
                 QString &link, QString &text);

    THistoryCombo *cbLink = nullptr;
    QLabel *lblHinweis = nullptr;
    QLineEdit *edHinweis = nullptr;
    QToolButton *FileBtn = nullptr;

private:
    // The open-file question; empty when cancelled.
    QString selectFile(const QString &title, const QString &startDir, const QString &filter);

    QString m_title;
    QString m_path;
    QString m_filter;
    bool m_stored = false; // the section was in the settings file
};
