#pragma once

#include <QStringList>

#include <functional>

class TDateDialog;
class TFileSizeDialog;
class THtmlNumDialog;
class TLinkDialog;
class TStyleDialog;
class TMailAdrDialog;
class TURLEingabeDialog;
class TUnicodeIniFile;

// The insertion forms every document window shares: made once, kept for the whole run.
namespace InsertDialogs {

TURLEingabeDialog *UrlDialog();
TLinkDialog *LinkDialog();
TMailAdrDialog *MailDialog();
THtmlNumDialog *HtmlNumDialog();
TStyleDialog *StyleDialog();
TDateDialog *DateDialog();
TFileSizeDialog *FileSizeDialog();

// The main window's unit choice for file sizes (true: units of 1000), kept by the size dialog.
bool &FileSzDec();

// The lists the questions share with the main window's settings: anchor names, and the name
// and domain parts of mail addresses. nullptr goes back to lists of their own.
void SetHistories(QStringList *anchorNames, QStringList *mailNames, QStringList *mailAddresses);
QStringList &AnchorNames();
QStringList &MailNames();
QStringList &MailAddresses();

// Called before each run of the URL dialog to set what the main window decides (size format,
// decimal separator, letter case of links); nullptr: the dialog's own settings.
void SetUrlOptions(std::function<void(TURLEingabeDialog &)> prepare);
void PrepareUrlDialog();

// The address histories of the URL dialog (section "UrlList", with its file filter) and the
// link dialog ("LinkList").
void LoadFromIni(const TUnicodeIniFile &ini);
void SaveToIni(TUnicodeIniFile &ini);

} // namespace InsertDialogs
