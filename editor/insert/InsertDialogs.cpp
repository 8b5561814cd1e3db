#include "editor/insert/InsertDialogs.h"

#include "editor/insert/DateDlg.h"
#include "editor/insert/FileSizeDlg.h"
#include "editor/insert/HtmlNumDlg.h"
#include "editor/insert/LinkDlg.h"
#include "editor/insert/MailDlg.h"
#include "editor/insert/StyleDlg.h"
#include "editor/insert/URLDialog.h"

#include <QCoreApplication>
#include <QPointer>

namespace InsertDialogs {
namespace {

const QString kUrlList = QStringLiteral("UrlList");
const QString kLinkList = QStringLiteral("LinkList");

struct THistories {
    QStringList ownAnchors, ownNames, ownAddresses;
    QStringList *anchors = &ownAnchors;
    QStringList *names = &ownNames;
    QStringList *addresses = &ownAddresses;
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
        dialog = new T;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}

} // namespace

TURLEingabeDialog *UrlDialog()
{
    TURLEingabeDialog *d = shared(urlDialog());
    d->AnchorHistory = histories().anchors;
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

bool &FileSzDec()
{
    static bool decimal = true;
    return decimal;
}

void SetHistories(QStringList *anchorNames, QStringList *mailNames, QStringList *mailAddresses)
{
    THistories &h = histories();
    h.anchors = anchorNames ? anchorNames : &h.ownAnchors;
    h.names = mailNames ? mailNames : &h.ownNames;
    h.addresses = mailAddresses ? mailAddresses : &h.ownAddresses;
    if (urlDialog())
        urlDialog()->AnchorHistory = h.anchors;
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

QStringList &AnchorNames() { return *histories().anchors; }
QStringList &MailNames() { return *histories().names; }
QStringList &MailAddresses() { return *histories().addresses; }

void LoadFromIni(const TUnicodeIniFile &ini)
{
    UrlDialog()->LoadFromIni(ini, kUrlList);
    LinkDialog()->LoadFromIni(ini, kLinkList);
}

void SaveToIni(TUnicodeIniFile &ini)
{
    UrlDialog()->SaveToIni(ini, kUrlList);
    LinkDialog()->SaveToIni(ini, kLinkList);
}

} // namespace InsertDialogs
