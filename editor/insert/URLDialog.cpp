/*
 * Edits a link in a modal dialog: its address, text, title and target window. HtmlRef and AreaRef
 * fill the controls, share run for the modal part and write to the caller's strings only after OK.
 * HtmlRef also parses the tag's attribute text beforehand and rebuilds it afterwards, so that
 * attributes without a control survive. The file and anchor buttons resolve the address against
 * m_path, which run sets. The functions in LinkAttributes and LinkTargets hold no state and do the
 * text work for the dialog.
 */
#include "editor/insert/URLDialog.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/NumberUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/FileFilterDlg.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/InpText.h"
#include "foundation/dialogs/SelectFromListDlg.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace LinkAttributes {
namespace {

bool isSpace(QChar c) { return c.isSpace(); }

// Only the quote entity is decoded, the counterpart of what AttributeText encodes. Other entities
// pass through both ways as written, so an &amp; in a title is shown and saved as &amp;.
QString decode(QString v)
{
    v.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    return v;
}

} // namespace

// Walks the text once, with i at the end of what has been consumed and start at the beginning of
// the current attribute. Names keep their case, and duplicates stay in the list in their order.
QList<THtmlAttribute> Parse(const QString &s)
{
    QList<THtmlAttribute> attrs;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        while (i < n && isSpace(s[i]))
            ++i;
        if (i >= n)
            break;
        const int start = i;
        while (i < n && !isSpace(s[i]) && s[i] != QLatin1Char('=') && s[i] != QLatin1Char('>'))
            ++i;
        THtmlAttribute a;
        a.Name = s.mid(start, i - start);
        // j looks ahead for a "=" while i stays at the end of the name. In "defer class=x" no "="
        // follows the first name, so its Raw is "defer" without the blank.
        int j = i;
        while (j < n && isSpace(s[j]))
            ++j;
        if (j < n && s[j] == QLatin1Char('=')) {
            ++j;
            while (j < n && isSpace(s[j]))
                ++j;
            if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
                const QChar q = s[j];
                const int close = s.indexOf(q, j + 1);
                // A quote that is not closed takes the rest of the text as the value: title="abc
                // gives abc and ends the loop.
                const int end = close < 0 ? n : close;
                a.Value = decode(s.mid(j + 1, end - j - 1));
                i = close < 0 ? n : close + 1;
            } else {
                const int vs = j;
                while (j < n && !isSpace(s[j]))
                    ++j;
                a.Value = decode(s.mid(vs, j - vs));
                i = j;
            }
        } else if (i == start) {
            // Without this step i would stay on the same character and the loop would not end.
            ++i; // a stray "=" or ">"
            continue;
        }
        // i now stands behind the value and its closing quote, so Raw keeps the quote marks and
        // the spacing around "=" as they were.
        a.Raw = s.mid(start, i - start);
        attrs.append(a);
    }
    return attrs;
}

// With duplicates the first one counts.
int IndexOf(const QList<THtmlAttribute> &attrs, const QString &name)
{
    for (int i = 0; i < attrs.size(); ++i)
        if (attrs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An attribute that is missing and one without a value both give an empty string; IndexOf tells
// them apart.
QString Value(const QList<THtmlAttribute> &attrs, const QString &name)
{
    const int i = IndexOf(attrs, name);
    return i < 0 ? QString() : attrs[i].Value;
}

// The leading blank lets the results be joined directly, behind a tag name or behind each other.
QString AttributeText(const QString &name, const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QLatin1Char(' ') + name + QLatin1String("=\"") + v + QLatin1Char('"');
}

// Attributes other than title and target are copied from Raw, so their quoting is untouched. With
// title "new" and an empty target, class='x' title=old target=_top becomes class='x' title="new",
// with a blank in front.
QString Rebuild(const QList<THtmlAttribute> &attrs, const QString &title, const QString &target)
{
    QString out;
    bool titleDone = false, targetDone = false;
    for (const THtmlAttribute &a : attrs) {
        if (a.Name.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0) {
            if (!titleDone && !title.isEmpty())
                out += AttributeText(QStringLiteral("title"), title);
            // Set also when nothing was written, so that a second title is dropped and none is
            // added at the end. targetDone works the same way.
            titleDone = true;
        } else if (a.Name.compare(QLatin1String("target"), Qt::CaseInsensitive) == 0) {
            if (!targetDone && !target.isEmpty())
                out += AttributeText(QStringLiteral("target"), target);
            targetDone = true;
        } else {
            out += QLatin1Char(' ') + a.Raw;
        }
    }
    if (!titleDone && !title.isEmpty())
        out += AttributeText(QStringLiteral("title"), title);
    if (!targetDone && !target.isEmpty())
        out += AttributeText(QStringLiteral("target"), target);
    return out;
}

// Takes the tag with or without its angle brackets and skips the tag name up to the first white
// space. The remaining attributes are joined from Raw, each with a blank in front.
bool SplitStartTag(const QString &tag, const QString &urlAttr, QString &url, QString &rest)
{
    QString inner = tag;
    if (inner.startsWith(QLatin1Char('<')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('>')))
        inner.chop(1);
    int i = 0;
    while (i < inner.size() && !inner[i].isSpace())
        ++i;
    const QList<THtmlAttribute> attrs = Parse(inner.mid(i));
    const int k = IndexOf(attrs, urlAttr);
    url.clear();
    rest.clear();
    for (int j = 0; j < attrs.size(); ++j) {
        // When the attribute is missing k is -1, so no index matches: every attribute goes to rest
        // and url stays empty. Of two such attributes only the first becomes url, the second
        // remains in rest.
        if (j == k)
            url = attrs[j].Value;
        else
            rest += QLatin1Char(' ') + attrs[j].Raw;
    }
    return k >= 0;
}

} // namespace LinkAttributes

namespace LinkTargets {
namespace {
// The order must match the entries of cbTarget behind its first one, since the combo index is
// turned into a position in this table.
const char *const kTargets[] = {"_blank", "_self", "_parent", "_top"};
const char *const kPrefixes[] = {"http://", "https://", "ftp://", "mailto:", "news:", "ldap:", "telnet://"};
} // namespace

int IndexOfTarget(const QString &value)
{
    for (int i = 0; i < 4; ++i)
        if (value.compare(QLatin1String(kTargets[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// An index outside 1 to 4 gives an empty string, also the -1 of a combo box with no selection.
// Rebuild then leaves the target out.
QString TargetValue(int index)
{
    return index >= 1 && index <= 4 ? QString::fromLatin1(kTargets[index - 1]) : QString();
}

// Judged by the prefix alone: an address typed without one counts as a local file.
bool IsRemoteAddress(const QString &url)
{
    for (const char *p : kPrefixes)
        if (url.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// From the folder /w/doc the file /w/img/a.png becomes ../img/a.png. Without a folder, or with a
// name that is already relative, there is nothing to work out and the name comes back unchanged.
QString RelativeLink(const QString &folder, const QString &fileName)
{
    if (fileName.contains(QLatin1String("://")) || folder.isEmpty() || !QDir::isAbsolutePath(fileName))
        return fileName;
    return QDir(folder).relativeFilePath(fileName);
}

QString AddressWithAnchor(const QString &url, const QString &entry)
{
    const int hash = url.lastIndexOf(QLatin1Char('#'));
    // An old anchor is cut off first. An empty address is allowed and gives just "#" and the name,
    // a link within the same document.
    const QString file = hash < 0 ? url : url.left(hash);
    return file + QLatin1Char('#') + AnchorNameOfEntry(entry);
}

} // namespace LinkTargets

namespace LinkTargets {
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes description and masks in pairs; a last description without masks is left out.
    // "HTML|*.htm;*.html|all|*.*" becomes "HTML (*.htm *.html);;all (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        masks.replace(QLatin1String("*.*"), QLatin1String("*"));
        out << parts[i] + QLatin1String(" (") + masks + QLatin1Char(')');
    }
    return out.join(QLatin1String(";;"));
}
} // namespace LinkTargets

TURLEingabeDialog::TURLEingabeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("URLEingabeDialog"));
    setWindowTitle(QStringLiteral("URL-Dialog"));
    auto *grid = new QGridLayout(this);
    URLCombo = new THistoryCombo(this);
    URLCombo->setObjectName(QStringLiteral("URLCombo"));
    URLCombo->SetMaxItems(15);
    FileBtn = new QToolButton(this);
    FileBtn->setObjectName(QStringLiteral("FileBtn"));
    FileBtn->setText(QStringLiteral("..."));
    FileBtn->setToolTip(QStringLiteral("Select file"));
    btnAnchor = new QToolButton(this);
    btnAnchor->setObjectName(QStringLiteral("btnAnchor"));
    btnAnchor->setText(QStringLiteral("#"));
    btnAnchor->setToolTip(QStringLiteral("Add local anchor"));
    lblText = new QLabel(QStringLiteral("Text:"), this);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    edHinweis = new QLineEdit(this);
    edHinweis->setObjectName(QStringLiteral("edHinweis"));
    btnCopy = new QToolButton(this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setText(QStringLiteral(">"));
    btnCopy->setToolTip(QStringLiteral("Copy to title"));
    cbTarget = new QComboBox(this);
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    // The index in this list is what IndexOfTarget and TargetValue work with, so a new or moved
    // entry needs the same change in kTargets. Translation alters only the words, not the index.
    cbTarget->addItems({QStringLiteral("<none>"), QStringLiteral("new window"), QStringLiteral("current window"),
                        QStringLiteral("parent window"), QStringLiteral("top window")});
    btnFilter = new QToolButton(this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setText(QStringLiteral("*.*"));
    btnFilter->setToolTip(QStringLiteral("File filter for links"));
    auto *fileLabel = new QLabel(QStringLiteral("File:"), this);
    fileLabel->setBuddy(URLCombo);
    lblText->setBuddy(edText);
    auto *titleLabel = new QLabel(QStringLiteral("Title:"), this);
    titleLabel->setBuddy(edHinweis);
    auto *targetLabel = new QLabel(QStringLiteral("Target:"), this);
    targetLabel->setBuddy(cbTarget);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(URLCombo, 0, 1);
    grid->addWidget(FileBtn, 0, 2);
    grid->addWidget(btnAnchor, 0, 3);
    grid->addWidget(lblText, 1, 0);
    grid->addWidget(edText, 1, 1);
    grid->addWidget(titleLabel, 2, 0);
    grid->addWidget(edHinweis, 2, 1);
    grid->addWidget(btnCopy, 2, 2);
    grid->addWidget(targetLabel, 3, 0);
    grid->addWidget(cbTarget, 3, 1);
    grid->addWidget(btnFilter, 3, 2);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    grid->addWidget(box, 4, 0, 1, 4);
    URLCombo->setMinimumWidth(320);

    m_filter = _("HTML document") + QLatin1String("|*.htm;*.html|") + _("PDF document") + QLatin1String("|*.pdf|")
        + _("all") + QLatin1String("|*.*");
    // Keeps the built-in filter so that SaveToIni can tell whether the user has set another one.
    m_defFilter = m_filter;

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(URLCombo, &QComboBox::editTextChanged, this, [this] { updateAnchorButton(); });
    connect(FileBtn, &QToolButton::clicked, this, [this] { fileClicked(); });
    connect(btnAnchor, &QToolButton::clicked, this, [this] { anchorClicked(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { edHinweis->setText(edText->text()); });
    connect(btnFilter, &QToolButton::clicked, this, [this] { filterClicked(); });

    // The default way to ask for an anchor; a caller may put another function in its place.
    SelectAnchor = [this](const QStringList &entries, const QString &fileName) {
        TSelectFromListDialog dlg(this);
        QStringList list = entries;
        QString answer;
        const TModalResult r = dlg.Select(BottomRightPos(btnAnchor), _("Select local anchor"), fileName, QString(),
                                          true, list, answer);
        // mrYes asks for a typed name instead of one from the list.
        if (r == mrYes)
            return askAnchorName();
        return r == mrOk ? answer : QString();
    };
    GnuGetText::TranslateComponent(this);
}

void TURLEingabeDialog::LoadFromIni(const QString &iniName, const QString &section)
{
    if (iniName.isEmpty() || section.isEmpty() || !QFileInfo::exists(iniName))
        return;
    LoadFromIni(*TUnicodeIniFile::CreateForRead(iniName), section);
}

void TURLEingabeDialog::LoadFromIni(const TUnicodeIniFile &ini, const QString &section)
{
    if (section.isEmpty() || !ini.SectionExists(section))
        return;
    // Remembered for SaveToIni: a section that exists is written again even when history and
    // filter are back at their defaults, or its old values would stay in the file.
    m_stored = true;
    // The present filter is the default, so a section without this key leaves it alone.
    m_filter = ini.ReadString(section, QStringLiteral("FileFilter"), m_filter);
    URLCombo->LoadFromIni(ini, section);
}

void TURLEingabeDialog::SaveToIni(TUnicodeIniFile &ini, const QString &section) const
{
    if (!m_stored && URLCombo->HistoryList().Count() == 0 && m_filter == m_defFilter)
        return;
    URLCombo->SaveToIni(ini, section, true);
    ini.WriteString(section, QStringLiteral("FileFilter"), m_filter);
}

void TURLEingabeDialog::filterClicked()
{
    TFileFilterDialog dlg(this);
    // The filter dialog works on a copy, so m_filter changes only when it returns true.
    QString filter = m_filter;
    if (dlg.Execute(_("File filter for links"), filter))
        m_filter = filter;
}

// Cancel gives an empty string, which anchorClicked treats as nothing chosen.
QString TURLEingabeDialog::askAnchorName()
{
    QString name;
    if (!ExecuteInputTextDialog(MouseCursorPos(), _("Goto anchor"), _("Name:"), false, QString(), AnchorHistory, false,
                                name))
        return QString();
    return name;
}

// Returns an empty string when the address names no local file: for a remote address, an empty
// one, or a bare "#top". With m_path /w, "a.html#top" gives /w/a.html. The file need not exist;
// the callers check that.
QString TURLEingabeDialog::absoluteFile(const QString &url) const
{
    QString file = url;
    const int hash = file.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        file.truncate(hash);
    if (file.isEmpty() || LinkTargets::IsRemoteAddress(file))
        return QString();
    return QDir::isAbsolutePath(file) ? file : QDir(m_path).absoluteFilePath(file);
}

void TURLEingabeDialog::updateAnchorButton()
{
    const QString file = absoluteFile(URLCombo->currentText());
    // Anchors handed in by AreaRef are enough to enable the button, even without a file.
    btnAnchor->setEnabled((!file.isEmpty() && QFileInfo(file).isFile()) || !m_anchors.isEmpty());
}

void TURLEingabeDialog::fileClicked()
{
    const QString url = URLCombo->currentText();
    QString start = m_path;
    if (!url.isEmpty()) {
        // Starts in the folder of the file now in the address field if that folder exists,
        // otherwise in the document's folder.
        const QString dir = QFileInfo(absoluteFile(url)).absolutePath();
        if (QFileInfo(dir).isDir())
            start = dir;
    }
    // The anchor is cut off before the extension is read: "a.pdf#p2" gives pdf, which preselects
    // the matching filter.
    const QString ext = QFileInfo(url.section(QLatin1Char('#'), 0, 0)).suffix();
    const QString qtFilter = LinkTargets::QtFilter(m_filter);
    // GetFilterIndex counts from 1.
    const QString selected = qtFilter.split(QLatin1String(";;")).value(GetFilterIndex(m_filter, ext) - 1);
    TFileQuestion question(this, _("Select local file"), start, qtFilter);
    question.SelectedFilter = selected;
    const QString chosen = Prompts().OpenFileName(question);
    if (chosen.isEmpty())
        return;
    URLCombo->setEditText(ChangeTextCase(LinkTargets::RelativeLink(m_path, chosen), LinkCase));
    const QFileInfo fi(chosen);
    const QChar sep = DecComma ? QLatin1Char(',') : QLatin1Char('.');
    QApplication::clipboard()->setText(FileSizeToStr(fi.exists() ? fi.size() : 0, SizeDec1000, false, sep));
    // Choosing the file that is already in the field changes no text and sends no signal, so the
    // button is updated here directly.
    updateAnchorButton();
    edText->setFocus();
}

// Looks for anchors in the file the address names, then in the list passed to AreaRef. If both
// yield none, the user types a name.
void TURLEingabeDialog::anchorClicked()
{
    const QString url = URLCombo->currentText();
    const QString file = absoluteFile(url);
    QStringList entries;
    TAnchorList anchors;
    if (!file.isEmpty() && QFileInfo(file).isFile() && ReadAnchorsFromFile(file, anchors))
        for (const TAnchorEntry &a : anchors)
            entries << a.Text;
    if (entries.isEmpty())
        entries = m_anchors;
    QString answer;
    if (entries.isEmpty()) {
        answer = askAnchorName();
    } else {
        // entries is a copy of its own, so m_anchors keeps the text the caller passed.
        for (QString &e : entries)
            e.remove(QLatin1Char('|'));
        // With no function set the answer is empty, which ends as a cancel does.
        answer = SelectAnchor ? SelectAnchor(entries, QFileInfo(file).fileName()) : QString();
    }
    if (answer.trimmed().isEmpty())
        return;
    URLCombo->setEditText(LinkTargets::AddressWithAnchor(url, answer));
    edText->setFocus();
}

// The modal part shared by HtmlRef and AreaRef, which must have filled the controls and m_anchors
// before. Returns true for OK and leaves the address in m_url.
bool TURLEingabeDialog::run(const QString &caption, const QString &path)
{
    setWindowTitle(caption);
    m_path = path;
    // The working directory of the whole process is moved to the document's folder while the
    // dialog is open and put back after OK and Cancel alike.
    const QString saved = QDir::currentPath();
    if (!path.isEmpty())
        QDir::setCurrent(path);
    // Filling the address field may have updated the button with the folder of an earlier run;
    // m_path is right only from here on.
    updateAnchorButton();
    URLCombo->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    QDir::setCurrent(saved);
    m_url = URLCombo->currentText();
    // Only confirmed addresses enter the history, and empty ones are left out.
    if (ok && !m_url.isEmpty())
        URLCombo->AddItem(m_url);
    return ok;
}

bool TURLEingabeDialog::HtmlRef(const QString &caption, const QString &path, QString &url, QString &text,
                                QString &attr)
{
    URLCombo->setEditText(url);
    edText->setText(text);
    lblText->setText(_("Text:"));
    // The same dialog may have served AreaRef before; its anchors would otherwise still be offered
    // here.
    m_anchors.clear();
    const QList<THtmlAttribute> attrs = LinkAttributes::Parse(attr);
    edHinweis->setText(LinkAttributes::Value(attrs, QStringLiteral("title")));
    cbTarget->setCurrentIndex(LinkTargets::IndexOfTarget(LinkAttributes::Value(attrs, QStringLiteral("target"))));
    if (!run(caption, path))
        return false;
    url = m_url;
    // A remote address leaves LastLocalFile at the last local one. The anchor is not part of it:
    // "a.html#top" stores a.html.
    if (!LinkTargets::IsRemoteAddress(url))
        LastLocalFile = url.section(QLatin1Char('#'), 0, 0);
    text = edText->text();
    // Uses the attributes parsed before the dialog ran, with title and target taken from the
    // controls.
    attr = LinkAttributes::Rebuild(attrs, edHinweis->text(), LinkTargets::TargetValue(cbTarget->currentIndex()));
    return true;
}

// Unlike HtmlRef it takes the title as plain text, with no attribute text to parse or rebuild, and
// neither sets nor returns the target. LastLocalFile is not changed either.
bool TURLEingabeDialog::AreaRef(const QString &caption, const QString &path, const QStringList &anchors,
                                QString &url, QString &text, QString &title)
{
    URLCombo->setEditText(url);
    edText->setText(text);
    edHinweis->setText(title);
    lblText->setText(_("Alt:"));
    // Must be set before run, which decides from it whether the anchor button is enabled.
    m_anchors = anchors;
    if (!run(caption, path))
        return false;
    url = m_url;
    text = edText->text();
    title = edHinweis->text();
    return true;
}
