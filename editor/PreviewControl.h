#pragma once

#include "editor/HtmlOptDlg.h"
#include "platform/FileIdentity.h"
#include "platform/SynUnicode.h"

#include <QHash>

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TMDIForm;
class TWebBrowserWin;
class TfrmWebView;
struct TConfigSettings;

// Source of the HTML reference (setting HTMLHelp).
enum THtmlHelp : int { hhOff = 0, hhChm = 1, hhHtml = 2, hhWiki = 3 };

// What the preview needs of the active document.
struct TPreviewDocument {
    QString Caption;
    QString FileName;       // full name of the document
    QString TextPath;       // its folder
    bool NeverSaved = false; // then the preview file goes to the projects root
    TFileTypes FileType = ftNone;
    TSynEncoding Encoding = seUTF8;
    bool UseBom = false;
    QString Text;
};

TPreviewDocument PreviewDocumentOf(const TMDIForm &doc);

namespace PreviewFile {
// "/w/site/" + "Quelto" + "html" -> "/w/site/~Quelto.html"
QString FileName(const QString &folder, const QString &programName, const QString &ext);
// The bytes of the preview file: the document's encoding; a byte-order mark when the
// document has one, always for UTF-16 (it would not read back without), never for ANSI.
QByteArray Bytes(const QString &text, TSynEncoding encoding, bool useBom);
} // namespace PreviewFile

// The main window's side of the preview and the reference: the preview file beside the
// document, the refresh of the preview window, the engine switch, the reference and help
// commands. Owns the preview window and the reference window (HelpWin).
class TPreviewControl : public QObject
{
    Q_OBJECT
public:
    struct THooks {
        // The active document window's state; nullopt when no document is open.
        std::function<std::optional<TPreviewDocument>()> ActiveDocument;
        // The projects root with trailing "/" (folder of never-saved documents).
        std::function<QString()> HtmPath;
        // Defaults: ErrorDialog and QDesktopServices::openUrl.
        std::function<void(const QString &message)> ShowError;
        std::function<bool(const QUrl &url)> OpenUrl;
    };

    // config is the main window's Config section: HTMLHelp, HTMLRefPath and EdgeBrowser
    // are read and written there. Starts the browser run time when not yet started.
    TPreviewControl(QWidget *mainForm, TConfigSettings &config, THooks hooks);
    // Destroys both windows, removes the preview files it wrote and the engine's cache (their
    // sections go with the settings' save, before).
    ~TPreviewControl() override;

    // At creation: a help file or HTML reference that does not exist switches the reference off.
    void FormCreate();
    // Loads the window sections "Preview" and "Reference", binds the refresh and applies
    // the stored engine (a stored Edge choice that fails is reported and reset to classic).
    void Init(const QString &iniName);

    // Preview command (F12).
    void ActionPreview();
    // The preview window's refresh event.
    void RefreshPreview(QObject *sender, QString &title, QString &url, QString &org);
    // Engine switch; false (after telling the user) when Edge cannot be used.
    bool SetPreviewBrowser(bool edgeMode);
    bool UseEdgeBrowser() const;

    THtmlHelp HtmlHelpMode() const;
    QString HtmlRefPath() const;
    // The reference menu's choice of source.
    void SetReference(THtmlHelp mode, const QString &path);
    // The reference command is enabled exactly when this is true.
    bool RefEnabled() const { return HtmlHelpMode() != hhOff; }
    // Reference command (F11); shortcut: the command's own key, which switches back.
    void ActionShowRef(const QKeySequence &shortcut);
    // External preview (F10): the preview file, opened by the browser program given.
    void ActionExtPreview(const QString &browser);
    // Help command (F1).
    void ActionShowHelp();
    QString HelpFileName() const;

    // Hides the preview (main window closes, another project is loaded).
    void ClosePreview();
    // Removes the preview files this program wrote and that are still as it left them; a
    // file of that name that someone else wrote or changed since stays.
    void RemovePreviewFiles();

    TfrmWebView *PreviewWindow() const { return m_preview.get(); }
    TWebBrowserWin *HelpWin() const { return m_helpWin.get(); }

    // "~" + this + ".html"; the program name by default.
    QString ProgramName;

private:
    // Writes the preview file of doc; the name to show, or empty with *error set.
    QString writePreview(const TPreviewDocument &doc, QString *error) const;
    void showError(const QString &message) const;
    bool openDocument(const QString &fileName) const;
    // Keeps what the file written last under this name looks like.
    void noteWritten(const QString &fileName) const;
    // The file is one this program wrote, unchanged since.
    bool isOurs(const QString &fileName) const;

    QPointer<QWidget> m_mainForm;
    TConfigSettings &m_config;
    THooks m_hooks;
    std::unique_ptr<TfrmWebView> m_preview;
    std::unique_ptr<TWebBrowserWin> m_helpWin;
    // The preview files written, by name, as each was left.
    mutable QHash<QString, TFileState> m_written;
};
