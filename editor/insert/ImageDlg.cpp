/*
 * Edits the picture reference and the attributes of an HTML image tag, with a preview of the
 * picture. Parse splits the attribute text into the fields the dialog shows and a remainder,
 * Execute fills the controls from them, and after OK Build writes the text back with the remainder
 * as it was. Pictures reach the preview through LoadLocal; LoadRemote first downloads to a local
 * file and then goes the same way. Execute has to set m_path and reset m_cancel and m_closing
 * before it loads anything, since the loaders and handlers depend on them.
 */
#include "editor/insert/ImageDlg.h"

#include "editor/insert/HtmlNumDlg.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/NumberEd.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/HttpGet.h"
#include "platform/SaveFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace ImageAttributes {
namespace {
const char *const kAlign[] = {"left", "right", "top", "middle", "bottom"};
// Attributes with a field of their own in the dialog; Parse puts other names into Others. A name
// added here also needs a branch in Parse and a line in Build, or the attribute is lost.
const char *const kShown[] = {"alt", "title", "width", "height", "align", "border", "hspace", "vspace"};

// Text that is not a whole number, "5px" for example, counts as 0.
int toInt(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool isShown(const QString &name)
{
    for (const char *n : kShown)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

// Returns 1 to 5, or 0 for an empty or unknown value, which Build treats as no align attribute.
int AlignIndex(const QString &value)
{
    for (int i = 0; i < 5; ++i)
        if (value.trimmed().compare(QLatin1String(kAlign[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString AlignValue(int index) { return index >= 1 && index <= 5 ? QString::fromLatin1(kAlign[index - 1]) : QString(); }

// The first occurrence of a shown name fills its field; a repeated or unknown name goes to Others
// in the order read. From alt="a" class="c" alt="b" / come Alt "a" and Closed, with class and the
// second alt in Others.
TImageAttrs Parse(const QString &attrText)
{
    TImageAttrs r;
    QString text = attrText.trimmed();
    // "/>" of the tag: a lone "/" at the end, not the end of an unquoted value.
    if (text.endsWith(QLatin1Char('/'))
        && (text.size() == 1 || text[text.size() - 2].isSpace() || text[text.size() - 2] == QLatin1Char('"')
            || text[text.size() - 2] == QLatin1Char('\''))) {
        r.Closed = true;
        // The slash goes before the attributes are parsed, so that it is not read as part of them;
        // Build adds it again from Closed.
        text.chop(1);
    }
    const QList<THtmlAttribute> attrs = LinkAttributes::Parse(text);
    QStringList seen;
    for (const THtmlAttribute &a : attrs) {
        const QString name = a.Name.toLower();
        if (!isShown(name) || seen.contains(name)) {
            r.Others.append(a);
            continue;
        }
        seen << name;
        const QString v = a.Value.trimmed();
        if (name == QLatin1String("alt"))
            r.Alt = v;
        else if (name == QLatin1String("title"))
            r.Title = v;
        else if (name == QLatin1String("width"))
            r.Width = v;
        else if (name == QLatin1String("height"))
            r.Height = v;
        else if (name == QLatin1String("align"))
            r.Align = AlignIndex(v);
        else if (name == QLatin1String("border"))
            r.Border = toInt(v);
        else if (name == QLatin1String("hspace"))
            r.HSpace = toInt(v);
        else if (name == QLatin1String("vspace"))
            r.VSpace = toInt(v);
    }
    return r;
}

// Writes the shown attributes first and in a fixed order, then Others, so even an unedited tag may
// come back with its attributes in another order. Empty texts and a zero align, hspace or vspace
// are left out.
QString Build(const TImageAttrs &a)
{
    using LinkAttributes::AttributeText;
    QString s;
    if (!a.Alt.isEmpty())
        s += AttributeText(QStringLiteral("alt"), a.Alt);
    if (!a.Title.isEmpty())
        s += AttributeText(QStringLiteral("title"), a.Title);
    if (!a.Width.isEmpty())
        s += AttributeText(QStringLiteral("width"), a.Width);
    if (!a.Height.isEmpty())
        s += AttributeText(QStringLiteral("height"), a.Height);
    if (a.Align > 0)
        s += AttributeText(QStringLiteral("align"), AlignValue(a.Align));
    // 0 is a value of its own here and is written; a negative number leaves the attribute out.
    if (a.Border >= 0)
        s += AttributeText(QStringLiteral("border"), QString::number(a.Border));
    if (a.HSpace > 0)
        s += AttributeText(QStringLiteral("hspace"), QString::number(a.HSpace));
    if (a.VSpace > 0)
        s += AttributeText(QStringLiteral("vspace"), QString::number(a.VSpace));
    for (const THtmlAttribute &o : a.Others)
        s += QLatin1Char(' ') + o.Raw;
    if (a.Closed)
        s += QLatin1String(" /");
    return s;
}

// attr is joined directly to the closing quote of src, so unless empty it has to begin with a
// blank. A double quote within src would end the value early and is therefore written as an
// entity.
QString ImageTag(const QString &src, const QString &attr)
{
    QString v = src;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QLatin1String("<img src=\"") + v + QLatin1Char('"') + attr + QLatin1Char('>');
}

} // namespace ImageAttributes

namespace ImageFiles {

// Goes by the suffix alone, in either case: "a.JPG" gives "jpeg". Another suffix gives an empty
// array, which ReadPicture turns into its error.
QByteArray FormatOfName(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg"))
        return "jpeg";
    if (ext == QLatin1String("gif"))
        return "gif";
    if (ext == QLatin1String("png"))
        return "png";
    return {};
}

// Returns an empty string on success, else the message to show. image is then a null image, so the
// caller can hand it to the preview either way.
QString ReadPicture(const QString &fileName, QImage &image)
{
    image = QImage();
    const QByteArray format = FormatOfName(fileName);
    if (!format.isEmpty()) {
        QImageReader reader(fileName, format);
        reader.setDecideFormatFromContent(false);
        image = reader.read();
    }
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        image = QImage();
        return _("Invalid image format!");
    }
    return QString();
}

// The suffix of the last path segment with its dot, the query left aside: "/a/pic.PNG?x=1" gives
// ".PNG".
QString ExtensionOfAddress(const QString &url)
{
    const QString path = QUrl(url).path();
    const QString last = path.section(QLatin1Char('/'), -1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = last.mid(dot + 1);
    if (ext.isEmpty())
        return QString();
    // LoadRemote makes the result part of a local file name, so a single character other than an
    // ASCII letter or digit drops the whole suffix.
    for (const QChar c : ext)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return QString();
    return QLatin1Char('.') + ext;
}

// Fetches url into fileName; on false, error holds the message. Writing starts after the body has
// passed the checks, so a failed request does not touch an existing file.
bool Download(const QString &url, const QString &fileName, int timeoutMs, QString &error)
{
    constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    error.clear();
    const THttpReply reply = HttpGet(url, timeoutMs, kMaxBytes);
    const QByteArray &body = reply.Body;
    // The first match gives the message, from the specific to the general: a 404 is reported with
    // its number before the general reason gets its turn.
    if (reply.Outcome == THttpReply::hoTooLarge)
        error = _("The picture is too large.");
    else if (reply.Outcome == THttpReply::hoTimedOut)
        error = _("The server did not answer in time.");
    else if (reply.Status >= 400)
        error = TryFormat(_("The server answered with status %d."), {reply.Status});
    else if (reply.Outcome != THttpReply::hoDone)
        error = reply.Reason;
    else if (body.isEmpty())
        error = _("The server sent no data.");
    if (!error.isEmpty())
        return false;
    if (const auto written = WriteFileAtomic(fileName, body); !written) {
        error = TryFormat(_("Error writing to \"%s\""), {fileName}) + QLatin1String("\r\n") + written.Message();
        return false;
    }
    return true;
}

// Shrinks to the box with the proportions kept and never enlarges: a picture that fits keeps its
// size at the top left. The proportions are compared as products: 414 x 242 in a box of 207 x 242
// gives 100188 >= 50094, so the width fills the box and the height becomes 242 * 207 / 414 = 121.
QRect PreviewRect(QSize picture, QSize box)
{
    const qint64 w = picture.width(), h = picture.height();
    if ((w <= box.width() && h <= box.height()) || w <= 0 || h <= 0)
        return QRect(QPoint(0, 0), picture);
    if (w * box.height() >= h * box.width()) // wider than the box
        return QRect(0, 0, box.width(), int(std::lround(double(h) * box.width() / double(w))));
    return QRect(0, 0, int(std::lround(double(w) * box.height() / double(h))), box.height());
}

} // namespace ImageFiles

TImagePreview::TImagePreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    setFixedSize(207, 242);
}

// A null image is allowed and empties the preview, because paintEvent then draws nothing.
void TImagePreview::SetImage(const QImage &image)
{
    m_image = image;
    update();
}

void TImagePreview::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(ImageFiles::PreviewRect(m_image.size(), size()), m_image);
}

TImageDialog::TImageDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageDialog"));
    setWindowTitle(QStringLiteral("Insert image"));
    auto *top = new QHBoxLayout;
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlImage"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(2, 2, 2, 2);
    PaintBox = new TImagePreview(panel);
    pl->addWidget(PaintBox);
    top->addWidget(panel);

    auto *props = new QGroupBox(QStringLiteral("Properties"), this);
    props->setObjectName(QStringLiteral("gbProps"));
    auto *g = new QGridLayout(props);
    auto label = [props](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromUtf8(text), props);
        l->setBuddy(buddy);
        return l;
    };
    auto tool = [props](const char *name, const char *text, const char *hint) {
        auto *b = new QToolButton(props);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    auto spin = [props](const char *name, int min, int max) {
        auto *s = new QSpinBox(props);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, max);
        return s;
    };
    URLCombo = new THistoryCombo(props);
    URLCombo->setObjectName(QStringLiteral("URLCombo"));
    URLCombo->SetMaxItems(25);
    URLCombo->setMinimumWidth(260);
    btnFile = tool("btnFile", "...", "Select image");
    edHinweis = new QLineEdit(props);
    edHinweis->setObjectName(QStringLiteral("edHinweis"));
    edTitle = new QLineEdit(props);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    btnCopy = tool("btnCopy", ">", "Copy hint to title");
    edWidth = new QLineEdit(props);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    edHeight = new QLineEdit(props);
    edHeight->setObjectName(QStringLiteral("edHeight"));
    btnCalc = new QPushButton(QStringLiteral("Calculate size"), props);
    btnCalc->setObjectName(QStringLiteral("btnCalc"));
    // -1 is the choice for no border attribute at all, as Build leaves out negative values.
    udBorder = spin("udBorder", -1, 20);
    cbAlign = new QComboBox(props);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    // Execute works with the index, not the caption, so translated captions do no harm; the order
    // has to stay that of kAlign.
    cbAlign->addItems({QStringLiteral("<none>"), QStringLiteral("left"), QStringLiteral("right"),
                       QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")});
    udHSpace = spin("udHSpace", 0, 9999);
    udVSpace = spin("udVSpace", 0, 9999);
    g->addWidget(label("Image:", URLCombo), 0, 0);
    g->addWidget(URLCombo, 0, 1, 1, 3);
    g->addWidget(btnFile, 0, 4);
    g->addWidget(label("Hint:", edHinweis), 1, 0);
    g->addWidget(edHinweis, 1, 1, 1, 3);
    g->addWidget(label("Title:", edTitle), 2, 0);
    g->addWidget(edTitle, 2, 1, 1, 3);
    g->addWidget(btnCopy, 2, 4);
    g->addWidget(label("Width:", edWidth), 3, 0);
    g->addWidget(edWidth, 3, 1);
    g->addWidget(label("Height:", edHeight), 3, 2);
    g->addWidget(edHeight, 3, 3);
    g->addWidget(btnCalc, 4, 1, 1, 3);
    g->addWidget(label("Frame:", udBorder), 5, 0);
    g->addWidget(udBorder, 5, 1);
    g->addWidget(label("Alignment:", cbAlign), 5, 2);
    g->addWidget(cbAlign, 5, 3);
    g->addWidget(label("Spacing left and right:", udHSpace), 6, 0, 1, 2);
    g->addWidget(udHSpace, 6, 2);
    g->addWidget(label("Top and bottom:", udVSpace), 7, 0, 1, 2);
    g->addWidget(udVSpace, 7, 2);
    top->addWidget(props, 1);

    auto *box = new QDialogButtonBox(this);
    btnReset = box->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnReset->setToolTip(QStringLiteral("Reset alle values"));
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(box);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    GuardSpinBoxes(this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Set before reject(), so that a load requested while the dialog closes returns at once in
        // LoadLocal or LoadRemote.
        m_cancel = true;
        reject();
    });
    connect(btnReset, &QPushButton::clicked, this, [this] { resetValues(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { edTitle->setText(edHinweis->text()); });
    connect(btnFile, &QToolButton::clicked, this, [this] { fileClicked(); });
    connect(btnCalc, &QPushButton::clicked, this, [this] { calcClicked(); });
    connect(URLCombo, &QComboBox::textActivated, this, [this](const QString &entry) { historyPicked(entry); });
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the controls
    // in Execute does not alter the spacing of an existing tag. A picture set to left or right,
    // where text flows beside it, gets a spacing of 5 if it has none.
    connect(cbAlign, &QComboBox::activated, this, [this](int index) {
        if ((index == 1 || index == 2) && udHSpace->value() == 0)
            udHSpace->setValue(5);
    });

    GnuGetText::TranslateComponent(this);
}

// m_stored remembers that the section exists, which SaveToIni needs to know. Without the section
// the history stays as it is.
void TImageDialog::LoadFromIni(const TUnicodeIniFile &ini, const QString &section)
{
    if (section.isEmpty() || !ini.SectionExists(section))
        return;
    m_stored = true;
    URLCombo->LoadFromIni(ini, section);
}

void TImageDialog::SaveToIni(TUnicodeIniFile &ini, const QString &section) const
{
    // No section is created just for an empty history, but one that was loaded is written back
    // even if its list is empty.
    if (!m_stored && URLCombo->HistoryList().Count() == 0)
        return;
    URLCombo->SaveToIni(ini, section, true);
}

// Relative names start from m_path: "img/a.png" under "/site" becomes "/site/img/a.png". An
// absolute name, or any name while m_path is empty, comes back unchanged. The file need not exist.
QString TImageDialog::fullName(const QString &name) const
{
    return QDir::isAbsolutePath(name) || m_path.isEmpty() ? name : QDir(m_path).absoluteFilePath(name);
}

// Shows a file in the preview and tells whether that worked. A missing or unreadable file gets a
// message and an empty preview; after Cancel or with an empty name the method returns false
// silently and leaves the preview alone.
bool TImageDialog::LoadLocal(const QString &fileName)
{
    if (m_cancel || fileName.isEmpty())
        return false;
    if (!QFileInfo(fileName).isFile()) {
        Prompts().ShowError(TMsgText::Plain(TryFormat(_("File: \"%s\"\r\nnot found!"), {fileName})));
        URLCombo->setFocus();
        PaintBox->SetImage(QImage());
        return false;
    }
    QImage image;
    const QString error = ImageFiles::ReadPicture(fileName, image);
    PaintBox->SetImage(image);
    if (!error.isEmpty()) {
        Prompts().ShowError(TMsgText::Plain(error));
        return false;
    }
    return true;
}

bool TImageDialog::LoadRemote(const QString &url)
{
    if (m_cancel || url.isEmpty())
        return false;
    // The name is the same for each download with the same extension, so the next one replaces
    // this file. The extension has to be kept, as ReadPicture picks the format by it.
    const QString target =
        QDir(AppPath.isEmpty() ? QDir::tempPath() : AppPath).filePath(QLatin1String("~Quelto") + ImageFiles::ExtensionOfAddress(url));
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = ImageFiles::Download(url, target, TimeoutMs, error);
    // Restored before a message can appear, so that the user does not have to answer it under the
    // wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!loaded) {
        PaintBox->SetImage(QImage());
        Prompts().ShowError(
            TMsgText::Plain(TryFormat(_("The picture \"%s\" could not be loaded:\r\n%s"), {url, error})));
        return false;
    }
    // A file that arrived but cannot be read as a picture is reported there.
    return LoadLocal(target);
}

// Copies the pixel size of the preview's image into the fields, or clears both if loading failed.
// The load has to be finished by then; callers pass its result as the argument or call this after
// it.
void TImageDialog::setSize(bool loaded)
{
    const QImage &img = PaintBox->Image();
    edWidth->setText(loaded ? QString::number(img.width()) : QString());
    edHeight->setText(loaded ? QString::number(img.height()) : QString());
}

void TImageDialog::fileClicked()
{
    const QString url = URLCombo->currentText();
    // The file dialog starts in the folder of a local reference in the field, else in LastPath,
    // else in m_path.
    QString start = LastPath.isEmpty() ? m_path : LastPath;
    if (!url.isEmpty() && !LinkTargets::IsRemoteAddress(url))
        start = QFileInfo(fullName(url)).absolutePath();
    const QString filter = _("all images") + QLatin1String("|*.gif;*.jpg;*.png|GIF|*.gif|JPEG|*.jpg|PNG|*.png|")
                           + _("all files") + QLatin1String("|*.*");
    const QString chosen = Prompts().OpenFileName({this, _("Select image"), start, LinkTargets::QtFilter(filter)});
    if (chosen.isEmpty())
        return;
    // The full name is kept apart from the link, whose text is made relative to m_path and may
    // change case through LinkCase.
    m_imgName = chosen;
    URLCombo->setEditText(ChangeTextCase(LinkTargets::RelativeLink(m_path, chosen), LinkCase));
    setSize(LoadLocal(m_imgName));
}

// OK is checked field by field up to the first refusal, so the user gets one message at a time;
// Cancel skips the checks.
void TImageDialog::done(int r)
{
    // A frame or spacing text that is none of its values is refused with a message, and so is
    // a width or height that is no size.
    if (r == QDialog::Accepted && (!AcceptSpinBoxes(this) || !acceptSize(edWidth) || !acceptSize(edHeight)))
        return;
    // Has to precede QDialog::done: the focus leaves the combo box as the dialog closes, and
    // without the flag historyPicked would take that for a choice and load the picture again.
    m_closing = true;
    QDialog::done(r);
}

// Applies the rules of HtmlNumValue but admits just "%" and "px" of its units: "50%" and "120px"
// pass, "2em" is called invalid and "-5" out of range. False keeps the dialog open through done().
bool TImageDialog::acceptSize(QLineEdit *edit)
{
    // Empty leaves the attribute out; else a number of pixels or a percentage.
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return true;
    QString number;
    int unit = 0;
    HtmlNumValue::Split(text, number, unit);
    QString message;
    if (!HtmlNumValue::IsValidValue(text, true) || (unit != 0 && HtmlNumValue::UnitText(unit) != QLatin1String("%")
                                                     && HtmlNumValue::UnitText(unit) != QLatin1String("px")))
        message = TryFormat(GnuGetText::dgettext(QStringLiteral("dialogs"), "'%s' is not a valid integer value"), {text});
    else if (!HtmlNumValue::InRange(text, false))
        message = TryFormat(GnuGetText::dgettext(QStringLiteral("dialogs"), "Error: Out of range (%s)"),
                            {HtmlNumValue::RangeText(false)});
    if (message.isEmpty())
        return true;
    edit->setFocus();
    ErrorDialogAt(BottomLeftPos(edit), TMsgText::Plain(message));
    // The message may have taken the focus, so it is set once more before the text is selected.
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Loads the chosen entry and takes over the picture's size; if loading fails, both size fields are
// cleared.
void TImageDialog::historyPicked(const QString &entry)
{
    // The box also reports its text when the dialog closes and the focus leaves it.
    if (m_closing)
        return;
    if (LinkTargets::IsRemoteAddress(entry)) {
        m_imgName = entry;
        setSize(LoadRemote(entry));
    } else {
        m_imgName = fullName(entry);
        setSize(LoadLocal(m_imgName));
    }
}

// Loads the picture again to read its size; with an empty field, that is the one m_imgName still
// names. Unlike a pick from the history, a failure leaves the typed width and height alone.
void TImageDialog::calcClicked()
{
    const QString text = URLCombo->currentText();
    bool ok;
    if (LinkTargets::IsRemoteAddress(text)) {
        m_imgName = text;
        ok = LoadRemote(text);
    } else {
        // What is typed counts, not only the picture loaded last.
        if (!text.isEmpty())
            m_imgName = fullName(text);
        ok = LoadLocal(m_imgName);
    }
    if (ok)
        setSize(true);
    else
        Prompts().ShowInfo(TMsgText::Plain(_("Image dimensions not available!")));
}

void TImageDialog::resetValues()
{
    edHinweis->clear();
    edWidth->clear();
    edHeight->clear();
    cbAlign->setCurrentIndex(0);
    // 0 still yields a border attribute, whereas the other controls cleared here get values that
    // Build leaves out.
    udBorder->setValue(0);
    udHSpace->setValue(0);
    udVSpace->setValue(0);
}

// Runs the dialog for one tag, with the reference in img and its attribute text in attr; both
// change on OK alone. An empty img means a new picture. A message about an existing picture that
// fails to load appears before the dialog does.
bool TImageDialog::Execute(const QString &path, QString &img, QString &attr)
{
    // Both flags may still be set from the previous run, and with m_cancel true the loads below
    // would return at once.
    m_cancel = false;
    m_closing = false;
    // The current folder belongs to the whole process, so it is put back at the end, after OK and
    // Cancel alike.
    const QString saved = QDir::currentPath();
    if (!path.isEmpty())
        QDir::setCurrent(path);
    m_path = path;
    m_imgName.clear();
    PaintBox->SetImage(QImage());
    if (LinkTargets::IsRemoteAddress(img)) {
        m_imgName = img;
        URLCombo->setEditText(img);
        // The result is not used: the size fields are filled from attr below, so sizes written in
        // the document win over those of the picture.
        LoadRemote(img);
    } else if (!img.isEmpty() && QFileInfo(fullName(img)).isFile()) {
        m_imgName = fullName(img);
        URLCombo->setEditText(img);
        LoadLocal(m_imgName);
    } else {
        // A reference not known here ("//host/a.png", a file still to come) stays as it is.
        URLCombo->setEditText(img);
    }
    // Noted here because OK overwrites img.
    m_new = img.isEmpty();
    m_attrs = ImageAttributes::Parse(attr);
    edHinweis->setText(m_attrs.Alt);
    edTitle->setText(m_attrs.Title);
    edWidth->setText(m_attrs.Width);
    edHeight->setText(m_attrs.Height);
    cbAlign->setCurrentIndex(m_attrs.Align);
    udBorder->setValue(m_attrs.Border);
    udHSpace->setValue(m_attrs.HSpace);
    udVSpace->setValue(m_attrs.VSpace);
    URLCombo->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        const QString text = URLCombo->currentText();
        if (!text.isEmpty())
            URLCombo->AddItem(text);
        img = text;
        // LastPath follows newly inserted local pictures; editing an existing tag leaves it alone.
        if (m_new && !m_imgName.isEmpty() && !LinkTargets::IsRemoteAddress(m_imgName))
            LastPath = QFileInfo(m_imgName).absolutePath();
        // Starting from the parsed copy carries over Others and Closed, which have no control in
        // the dialog.
        ImageAttributes::TImageAttrs a = m_attrs;
        a.Alt = edHinweis->text();
        a.Title = edTitle->text();
        a.Width = edWidth->text().trimmed();
        a.Height = edHeight->text().trimmed();
        a.Align = cbAlign->currentIndex();
        a.Border = udBorder->value();
        a.HSpace = udHSpace->value();
        a.VSpace = udVSpace->value();
        attr = ImageAttributes::Build(a);
    }
    QDir::setCurrent(saved);
    return ok;
}
