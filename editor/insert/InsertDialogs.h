#pragma once

#include <QStringList>

#include <functional>

class TDateDialog;
class TFileSizeDialog;
class TImageDialog;
class TImageMapEditor;
class THtmlNumDialog;
class TLinkDialog;
class TStyleDialog;
class TMailAdrDialog;
class TURLEingabeDialog;
class TUnicodeIniFile;

// The insertion forms every document window shares: made at first use, kept for the whole run.
namespace InsertDialogs {

TURLEingabeDialog *UrlDialog();
TLinkDialog *LinkDialog();
TMailAdrDialog *MailDialog();
THtmlNumDialog *HtmlNumDialog();
TStyleDialog *StyleDialog();
TDateDialog *DateDialog();
TFileSizeDialog *FileSizeDialog();
TImageDialog *ImageDialog();
TImageMapEditor *ImageMapEditor();

// The folder of the image dialog's downloaded copy (the main window's AppPath).
void SetAppPath(const QString &folder);

// The main window's unit choice for file sizes (true: units of 1000), kept by the size dialog.
bool &FileSzDec();

// The lists the questions share: anchor names, and the name and domain parts of mail
// addresses (sections "AnchorList" and "MailtoList", 20 entries each).
QStringList &AnchorNames();
QStringList &MailNames();
QStringList &MailAddresses();

// Called before each run of the URL dialog to set what the main window decides (size format,
// decimal separator, letter case of links); nullptr: the dialog's own settings.
void SetUrlOptions(std::function<void(TURLEingabeDialog &)> prepare);
void PrepareUrlDialog();

// Reads the address histories of the URL dialog (section "UrlList", with its file filter), the
// image dialog ("ImageList") and the link dialog ("LinkList"), the map editor's window
// ("ImageMap") and the shared lists; each form is made when it is first used and takes its
// section then. From then on they go back with every save of the settings.
void LoadFromIni(const TUnicodeIniFile &ini);
void SaveToIni(TUnicodeIniFile &ini);

} // namespace InsertDialogs
