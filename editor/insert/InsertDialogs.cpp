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
constexpr int kListLength = 20;

struct THistories {
    QStringList anchors, names, addresses;
};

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

template <typename T> T *shared(QPointer<T> &dialog)
{
    if (!dialog) {
        // a window of the main window: it ends with it
        dialog = new T(MainForm());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}

// The sections of the forms with a history, as the start read them: a form is made when it is
// first used and then loads its own; until then a save writes them back as they were.
TUnicodeIniFile &heldSections()
{
    static TUnicodeIniFile held(QString(), false, true);
    return held;
}

void copySection(const TUnicodeIniFile &from, TUnicodeIniFile &to, const QString &section)
{
    to.EraseSection(section);
    for (const QString &key : from.ReadSection(section))
        to.WriteString(section, key, from.ReadString(section, key, QString()));
}

// A form with a history: made on first use, with its section from the start.
template <typename T> T *withHistory(QPointer<T> &dialog, const QString &section)
{
    const bool made = !dialog;
    T *d = shared(dialog);
    if (made)
        d->LoadFromIni(heldSections(), section);
    return d;
}

QPointer<TLinkDialog> &linkDialog()
{
    static QPointer<TLinkDialog> dialog;
    return dialog;
}

QPointer<TImageDialog> &imageDialog()
{
    static QPointer<TImageDialog> dialog;
    return dialog;
}

QPointer<TImageMapEditor> &imageMapEditor()
{
    static QPointer<TImageMapEditor> editor;
    return editor;
}

QString &appPath()
{
    static QString folder;
    return folder;
}

} // namespace

TURLEingabeDialog *UrlDialog()
{
    TURLEingabeDialog *d = withHistory(urlDialog(), kUrlList);
    d->AnchorHistory = &histories().anchors;
    return d;
}

TLinkDialog *LinkDialog()
{
    return withHistory(linkDialog(), kLinkList);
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
    const bool made = !imageDialog();
    TImageDialog *d = withHistory(imageDialog(), kImageList);
    if (made)
        d->AppPath = appPath();
    return d;
}

TImageMapEditor *ImageMapEditor()
{
    return withHistory(imageMapEditor(), kImageMap);
}

void SetAppPath(const QString &folder)
{
    appPath() = folder;
    if (imageDialog())
        imageDialog()->AppPath = folder;
}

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
    for (const QString &section : {kUrlList, kLinkList, kImageList, kImageMap})
        copySection(ini, heldSections(), section);
    if (urlDialog())
        urlDialog()->LoadFromIni(ini, kUrlList);
    if (linkDialog())
        linkDialog()->LoadFromIni(ini, kLinkList);
    if (imageDialog())
        imageDialog()->LoadFromIni(ini, kImageList);
    if (imageMapEditor())
        imageMapEditor()->LoadFromIni(ini, kImageMap);

    THistories &h = histories();
    h.anchors.clear();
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

    // Answers the settings' save requests for the forms, as long as they live (to the end).
    static QPointer<QObject> answering;
    if (!answering) {
        answering = new QObject;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, answering.data(), &QObject::deleteLater);
        QObject::connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, answering.data(),
                         [](TUnicodeIniFile &settings) { SaveToIni(settings); });
    }
}

void SaveToIni(TUnicodeIniFile &ini)
{
    const THistories &h = histories();
    ini.EraseSection(kAnchorList);
    for (int i = 0; i < h.anchors.size() && i < kListLength; ++i)
        ini.WriteString(kAnchorList, QStringLiteral("History%1").arg(i), h.anchors.at(i));
    ini.EraseSection(kMailtoList);
    for (int i = 0; i < h.names.size() && i < kListLength; ++i)
        ini.WriteString(kMailtoList, QStringLiteral("Name%1").arg(i), h.names.at(i));
    for (int i = 0; i < h.addresses.size() && i < kListLength; ++i)
        ini.WriteString(kMailtoList, QStringLiteral("Address%1").arg(i), h.addresses.at(i));
    auto save = [&ini](const auto &dialog, const QString &section) {
        if (dialog)
            dialog->SaveToIni(ini, section);
        else if (heldSections().SectionExists(section))
            copySection(heldSections(), ini, section);
    };
    save(urlDialog(), kUrlList);
    save(linkDialog(), kLinkList);
    save(imageDialog(), kImageList);
    save(imageMapEditor(), kImageMap);
}

} // namespace InsertDialogs
