#pragma once

#include "editor/AnchorReader.h"
#include "foundation/StringUtils.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class THistoryCombo;
class TUnicodeIniFile;

// One attribute of a tag as written: name, value (entities &quot; decoded) and its original text.
struct THtmlAttribute {
    QString Name;
    QString Value;
    QString Raw; // name="value" exactly as it stood
};

namespace LinkAttributes {
// ` class="x" title='a &quot;b&quot;' defer` -> class/x, title/a "b", defer/(empty)
QList<THtmlAttribute> Parse(const QString &attrText);
// Index of the attribute with exactly this name (any case), -1 when none: "title" never
// matches "subtitle".
int IndexOf(const QList<THtmlAttribute> &attrs, const QString &name);
QString Value(const QList<THtmlAttribute> &attrs, const QString &name);
// ` name="value"` with a double quote in the value written as &quot;
QString AttributeText(const QString &name, const QString &value);
// The attributes in their order and form, with title and target set to the values
// (replaced in place, appended when new, left out when empty).
QString Rebuild(const QList<THtmlAttribute> &attrs, const QString &title, const QString &target);
// A start tag "<a class=x href="u" id=y>" -> url "u", rest " class=x id=y"; false without href.
bool SplitStartTag(const QString &tag, const QString &urlAttr, QString &url, QString &rest);
} // namespace LinkAttributes

namespace LinkTargets {
// A "Desc|*.a;*.b|..." filter for the file dialog: "Desc (*.a *.b);;..."; "*.*" becomes "*".
QString QtFilter(const QString &filter);
// "_blank" .. "_top" -> 1..4, anything else (any case) 0 = none.
int IndexOfTarget(const QString &value);
QString TargetValue(int index); // 0 -> ""
// Addresses beginning with http://, ftp://, mailto:, news:, ldap:, telnet:// (any case).
bool IsRemoteAddress(const QString &url);
// The link to a file from the document's folder: "../" steps where needed, "/" separators;
// an address with "://" stays as it is.
QString RelativeLink(const QString &folder, const QString &fileName);
// The address with the anchor of an anchor entry: ("a.html#old", "top (3): Start") -> "a.html#top"
QString AddressWithAnchor(const QString &url, const QString &entry);
} // namespace LinkTargets

// The hyperlink dialog: address with history, link text, title, target window.
class TURLEingabeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TURLEingabeDialog(QWidget *parent = nullptr);

    // The address history and the file filter (key FileFilter) of the section; a missing file or
    // section keeps what the dialog has.
    void LoadFromIni(const QString &iniName, const QString &section);
    void LoadFromIni(const TUnicodeIniFile &ini, const QString &section);
    // Nothing is written while there is neither a history nor an own filter nor a stored section.
    void SaveToIni(TUnicodeIniFile &ini, const QString &section) const;
    QString FileFilter() const { return m_filter; }
    // attr is the attribute text of the tag apart from href; attributes not shown are kept.
    bool HtmlRef(const QString &caption, const QString &path, QString &url, QString &text, QString &attr);
    bool AreaRef(const QString &caption, const QString &path, const QStringList &anchors, QString &url,
                 QString &text, QString &title);

    QString LastLocalFile;
    // The file size put on the clipboard: decimal separator "," and units of 1000 (else 1024).
    bool DecComma = false;
    bool SizeDec1000 = true;
    // Letter case of chosen local files (the active project's rule).
    TTextChange LinkCase = tcNone;
    // The anchor question: the entries (without "|"); returns the chosen or typed entry, empty = cancel.
    std::function<QString(const QStringList &entries, const QString &fileName)> SelectAnchor;
    // The names typed for anchors, newest first (the main window's list); nullptr: none kept.
    QStringList *AnchorHistory = nullptr;

    THistoryCombo *URLCombo = nullptr;
    QLineEdit *edText = nullptr;
    QLineEdit *edHinweis = nullptr;
    QComboBox *cbTarget = nullptr;
    QToolButton *FileBtn = nullptr;
    QToolButton *btnAnchor = nullptr;
    QToolButton *btnCopy = nullptr;
    QToolButton *btnFilter = nullptr;
    QLabel *lblText = nullptr;

private:
    bool run(const QString &caption, const QString &path);
    void fileClicked();
    void anchorClicked();
    void filterClicked();
    QString askAnchorName();
    void updateAnchorButton();
    QString absoluteFile(const QString &url) const;

    QString m_path;
    QString m_url;
    QString m_filter;
    QString m_defFilter;
    bool m_stored = false; // the section was in the settings file
    QStringList m_anchors;
};
