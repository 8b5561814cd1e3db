/*
 * Keeps one shared instance of each insertion form plus the history lists they work with, and
 * moves both between memory and the settings. Each form accessor passes its own QPointer to
 * shared(), which builds the form on first use and again if it has been destroyed since.
 * LoadFromIni fills the forms and lists and ties the settings hub's writeRequested signal to the
 * URL dialog's lifetime, so that later saves arrive in SaveToIni. PrepareUrlDialog applies the
 * stored options callback and has to run before the URL dialog is shown.
 */
#include "editor/insert/InsertDialogs.h"

#include "editor/insert/DateDlg.h"
#include "editor/insert/FileSizeDlg.h"
#include "editor/insert/HtmlNumDlg.h"
#include "editor/insert/ImageDlg.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/LinkDlg.h"
#include "editor/insert/MailDlg.h"
#include "editor/insert/StyleDlg.h"
#include "editor/insert/URLDialog.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"

#include <QCoreApplication>
#include <QPointer>

namespace InsertDialogs {
namespace {

const QString kUrlList = QStringLiteral("UrlList");
const QString kLinkList = QStringLiteral("LinkList");
const QString kImageList = QStringLiteral("ImageList");
const QString kImageMap = QStringLiteral("ImageMap");
const QString kAnchorList = QStringLiteral("AnchorList");
const QString kMailtoList = QStringLiteral("MailtoList");
// Bounds both reading and writing of the shared lists; entries beyond the first 20 are not saved.
constexpr int kListLength = 20;

// names and addresses are separate lists, not pairs: index 2 of one has no tie to index 2 of the
// other.
struct THistories {
    QStringList anchors, names, addresses;
};

// The static object never moves, so the references and pointers handed out to its lists stay valid
// between calls.
THistories &histories()
{
    static THistories h;
    return h;
}

QPointer<TURLEingabeDialog> &urlDialog()
{
    static QPointer<TURLEingabeDialog> dialog;
    return dialog;
}

// The reference lets the new form be stored in the caller's own static pointer. A QPointer turns
// null when its form is destroyed, which is what triggers a rebuild here.
template <typename T> T *shared(QPointer<T> &dialog)
{
    if (!dialog) {
        // a window of the main window: it ends with it
        dialog = new T(MainForm());
        // A QPointer does not delete its target, so this also disposes of a form that got no
        // parent.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}

} // namespace

// The history pointer is set on every call because the form may just have been rebuilt.
TURLEingabeDialog *UrlDialog()
{
    TURLEingabeDialog *d = shared(urlDialog());
    d->AnchorHistory = &histories().anchors;
    return d;
}

TLinkDialog *LinkDialog()
{
    static QPointer<TLinkDialog> dialog;
    return shared(dialog);
}

TMailAdrDialog *MailDialog()
{
    static QPointer<TMailAdrDialog> dialog;
    return shared(dialog);
}

THtmlNumDialog *HtmlNumDialog()
{
    static QPointer<THtmlNumDialog> dialog;
    return shared(dialog);
}

TStyleDialog *StyleDialog()
{
    static QPointer<TStyleDialog> dialog;
    return shared(dialog);
}

TDateDialog *DateDialog()
{
    static QPointer<TDateDialog> dialog;
    return shared(dialog);
}

TFileSizeDialog *FileSizeDialog()
{
    static QPointer<TFileSizeDialog> dialog;
    return shared(dialog);
}

TImageDialog *ImageDialog()
{
    static QPointer<TImageDialog> dialog;
    return shared(dialog);
}

TImageMapEditor *ImageMapEditor()
{
    static QPointer<TImageMapEditor> editor;
    return shared(editor);
}

void SetAppPath(const QString &folder) { ImageDialog()->AppPath = folder; }

bool &FileSzDec()
{
    static bool decimal = true;
    return decimal;
}

namespace {
std::function<void(TURLEingabeDialog &)> &urlOptions()
{
    static std::function<void(TURLEingabeDialog &)> prepare;
    return prepare;
}
} // namespace

void SetUrlOptions(std::function<void(TURLEingabeDialog &)> prepare) { urlOptions() = std::move(prepare); }

// An empty callback tests false, so without options the dialog is neither changed nor created
// here.
void PrepareUrlDialog()
{
    if (urlOptions())
        urlOptions()(*UrlDialog());
}

QStringList &AnchorNames() { return histories().anchors; }
QStringList &MailNames() { return histories().names; }
QStringList &MailAddresses() { return histories().addresses; }

void LoadFromIni(const TUnicodeIniFile &ini)
{
    UrlDialog();
    HtmlNumDialog();
    ImageDialog();
    DateDialog();
    StyleDialog();
    LinkDialog();
    ImageMapEditor();
    UrlDialog()->LoadFromIni(ini, kUrlList);
    LinkDialog()->LoadFromIni(ini, kLinkList);
    ImageDialog()->LoadFromIni(ini, kImageList);
    ImageMapEditor()->LoadFromIni(ini, kImageMap);

    THistories &h = histories();
    h.anchors.clear();
    // Gaps and exact repeats are dropped: History0=a, History2=b, History3=a gives the list a, b,
    // which the next save writes as History0 and History1.
    for (int i = 0; i < kListLength; ++i) {
        const QString v = ini.ReadString(kAnchorList, QStringLiteral("History%1").arg(i), QString());
        if (!v.isEmpty() && !h.anchors.contains(v))
            h.anchors << v;
    }
    h.names.clear();
    h.addresses.clear();
    for (int i = 0; i < kListLength; ++i) {
        const QString n = ini.ReadString(kMailtoList, QStringLiteral("Name%1").arg(i), QString());
        if (!n.isEmpty())
            h.names << n;
        const QString a = ini.ReadString(kMailtoList, QStringLiteral("Address%1").arg(i), QString());
        if (!a.isEmpty())
            h.addresses << a;
    }

    // The forms live as long as the URL dialog: it answers the settings' save requests for all.
    static QPointer<TURLEingabeDialog> answering;
    // A second load must not connect again, or each save would run twice. A rebuilt URL dialog
    // differs from the remembered one and gets a new connection, the old one having ended with its
    // receiver.
    if (answering != UrlDialog()) {
        answering = UrlDialog();
        QObject::connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, answering.data(),
                         [](TUnicodeIniFile &settings) { SaveToIni(settings); });
    }
}

void SaveToIni(TUnicodeIniFile &ini)
{
    const THistories &h = histories();
    // Erased first, because a list that became shorter would otherwise leave its old
    // higher-numbered entries behind.
    ini.EraseSection(kAnchorList);
    for (int i = 0; i < h.anchors.size() && i < kListLength; ++i)
        ini.WriteString(kAnchorList, QStringLiteral("History%1").arg(i), h.anchors.at(i));
    ini.EraseSection(kMailtoList);
    for (int i = 0; i < h.names.size() && i < kListLength; ++i)
        ini.WriteString(kMailtoList, QStringLiteral("Name%1").arg(i), h.names.at(i));
    for (int i = 0; i < h.addresses.size() && i < kListLength; ++i)
        ini.WriteString(kMailtoList, QStringLiteral("Address%1").arg(i), h.addresses.at(i));
    UrlDialog()->SaveToIni(ini, kUrlList);
    LinkDialog()->SaveToIni(ini, kLinkList);
    ImageDialog()->SaveToIni(ini, kImageList);
    ImageMapEditor()->SaveToIni(ini, kImageMap);
}

} // namespace InsertDialogs
