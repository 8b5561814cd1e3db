// Printing of the active document: page settings, printer choice and the print command.
#include "editor/QueltofrmPrint.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "editor/SynEdPageDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/SaveFile.h"
#include "platform/SynEdit.h"
#include "platform/SynEditPrint.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QWidget>

namespace {
enum : int { cmPrint = 2501, cmPrintSetup = 2502, cmPrintLayout = 2503 };

// The size is that of the page format, which Qt keeps apart from the orientation: A4 gives 210 x
// 297 in landscape too.
QSizeF paperMillimetres(const QPrinter &printer)
{
    return printer.pageLayout().pageSize().size(QPageSize::Millimeter);
}

// Prints to the PDF file that the printer names. Qt's PDF writer does not notice a failed
// write (a full disk leaves a cut file, reported as printed): the pages go to a temporary
// file first, which must be complete, and the file is then written whole through SaveFile.
bool printToPdfFile(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer)
{
    // Remembered because the printer is pointed at the temporary file for the run; it is both the
    // name given back to the printer and the one written at the end.
    const QString target = printer.outputFileName();
    // The folder and the temporary PDF in it go away with this object, on each way out. When it
    // cannot be made, printed stays false and the failure is reported below with the target
    // untouched.
    QTemporaryDir work;
    bool printed = false;
    QByteArray pdf;
    if (work.isValid()) {
        const QString temp = work.filePath(QStringLiteral("print.pdf"));
        printer.setOutputFileName(temp);
        printed = SynEditPrint::Print(editor, s, printer);
        // Put back before the result is looked at: the printer outlives this call and would
        // otherwise keep a name inside a folder that is about to be deleted.
        printer.setOutputFileName(target);
        QFile f(temp);
        // A file that cannot be opened leaves pdf empty, and empty bytes fail the test for the
        // last line just as a cut file does.
        if (printed && f.open(QIODevice::ReadOnly))
            pdf = f.readAll();
    }
    // The writer's last line; a cut file lacks it.
    if (!printed || !pdf.trimmed().endsWith("%%EOF")) {
        ErrorDialog(GnuGetText::dgettext(QStringLiteral("dialogs"), "Printing failed!"));
        return false;
    }
    if (const auto written = WriteFileAtomic(target, pdf); !written) {
        ErrorDialog(TMsgText::Plain(
            MsgFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""), target).message
            + QStringLiteral("\r\n") + written.Message()));
        return false;
    }
    return true;
}
} // namespace

TPrintCommands::TPrintCommands(TMainWindowServices &services) : QObject(services.Window()), m_services(services) {}

TPrintCommands::~TPrintCommands() = default;

void TPrintCommands::Install()
{
    QWidget *window = m_services.Window();
    m_print = new QAction(_("&Print .."), window);
    m_print->setObjectName(QStringLiteral("ActionPrint"));
    QueltoAction::Setup(m_print, cmPrint, 0, QStringLiteral("Printer"), _("Print file"));
    connect(m_print, &QAction::triggered, this, &TPrintCommands::ActionPrintExecute);
    m_setup = new QAction(_("&Selection .."), window);
    m_setup->setObjectName(QStringLiteral("ActionPrintSetup"));
    QueltoAction::Setup(m_setup, cmPrintSetup, 0, QStringLiteral("Printer"), _("Printer options"));
    connect(m_setup, &QAction::triggered, this, &TPrintCommands::ActionPrintSetupExecute);
    m_layout = new QAction(_("&Page settings .."), window);
    m_layout->setObjectName(QStringLiteral("ActionPrintLayout"));
    QueltoAction::Setup(m_layout, cmPrintLayout, 0, QStringLiteral("Printer"), _("Page settings .."));
    connect(m_layout, &QAction::triggered, this, &TPrintCommands::ActionPrintLayoutExecute);
    m_services.AddActions({m_print, m_setup, m_layout});

    // "&Print .." above "&Quit", with a line between
    QMenu *file = m_services.Menu(msFile);
    // Stays nullptr when the menu has no such entry. Qt then appends, so the print command and the
    // line land at the end of the menu instead of being lost.
    QAction *quit = nullptr;
    for (QAction *a : file->actions())
        if (a->objectName() == QLatin1String("ActionQuit"))
            quit = a;
    file->insertAction(quit, m_print);
    file->insertSeparator(quit);
    QMenu *printer = m_services.Menu(msPreferences)->addMenu(_("&Printer"));
    printer->setObjectName(QStringLiteral("mnPrinter"));
    printer->addAction(m_setup);
    printer->addAction(m_layout);

    // Must exist before a printer is handed to SetPrinter, which passes the paper size on to this
    // dialog without a test.
    m_pageDialog = new TPageFormatDialog(window);
    // Nothing to print on until the start has chosen a printer.
    for (QAction *a : {m_print, m_setup, m_layout})
        a->setEnabled(false);
}

// Takes no ownership: the caller keeps the printer alive while it is set here. With nullptr the
// three commands are turned off and the page dialog is left alone, so that call also works before
// Install has made the actions.
void TPrintCommands::SetPrinter(QPrinter *printer)
{
    m_printer = printer;
    for (QAction *a : {m_print, m_setup, m_layout})
        if (a)
            a->setEnabled(printer != nullptr);
    if (printer)
        m_pageDialog->SetPaperSize(paperMillimetres(*printer));
}

// Tries the stored name, then the system's default, then the first printer in the list. The name
// that wins replaces the stored one in the settings, so a printer that was removed is not looked
// for again.
void TPrintCommands::SelectPrinter()
{
    TEditorSettings &settings = m_services.Settings();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) {
        // No queue: printing goes to a PDF file that the user names in the print dialog,
        // which offers that file printer beside any queue.
        settings.Config.Printer.clear();
        // Assigning here destroys the former own printer while m_printer may still point at it;
        // SetPrinter has to follow before anything uses m_printer.
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_ownPrinter->setOutputFormat(QPrinter::PdfFormat);
        SetPrinter(m_ownPrinter.get());
        return;
    }
    // An unknown or empty name gives a null info, not an error, which is what leads to the two
    // fallbacks below.
    QPrinterInfo chosen = QPrinterInfo::printerInfo(settings.Config.Printer);
    if (chosen.isNull())
        chosen = QPrinterInfo::defaultPrinter();
    if (chosen.isNull())
        chosen = printers.first();
    m_ownPrinter = std::make_unique<QPrinter>(chosen, QPrinter::HighResolution);
    settings.Config.Printer = chosen.printerName();
    SetPrinter(m_ownPrinter.get());
}

// The paper size is passed on again at each call, since the printer dialog may have changed it
// after SetPrinter did so.
void TPrintCommands::ActionPrintLayoutExecute()
{
    if (m_printer)
        m_pageDialog->SetPaperSize(paperMillimetres(*m_printer));
    if (m_pageDialog->Execute(_("Page settings for print out"), false, m_services.Settings().Printer))
        m_services.SettingsChanged();
}

void TPrintCommands::ActionPrintSetupExecute()
{
    if (!m_printer)
        return;
    TEditorSettings &settings = m_services.Settings();
    // The stored orientation goes into the printer before the dialog and is read back after it,
    // with 1 for landscape. Cancelling returns before the settings are touched.
    m_printer->setPageOrientation(settings.Printer.Orientation == 1 ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
    if (!Prompts().PrinterSetup(m_services.Window(), *m_printer, _("Printer options")))
        return;
    settings.Printer.Orientation = m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    // A printer without a name, such as one that writes to a file, leaves the stored choice as it
    // is.
    if (!m_printer->printerName().isEmpty())
        settings.Config.Printer = m_printer->printerName();
    m_services.SettingsChanged();
}

// Prepares name, output file and page range on the shared printer, lets the dialog change them,
// then reads the orientation back, because the print must follow what was chosen there and not
// what the settings held before.
void TPrintCommands::ActionPrintExecute()
{
    TMDIForm *doc = m_services.ActiveDocument();
    if (!doc || !m_printer)
        return;
    TEditorSettings &settings = m_services.Settings();
    TSynPrintSettings s = PrintSettingsOf(settings.Printer);
    s.Title = doc->TextName().isEmpty() ? doc->Caption() : doc->TextName();
    s.Date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // A new document's name is "*New1", without folder: it would be saved in its text folder.
    const QFileInfo file(doc->TextName());
    QString base = file.completeBaseName();
    if (!file.isAbsolute() && base.startsWith(QLatin1Char('*')))
        base.remove(0, 1);
    // A saved "/web/page.html" prints as "page.html", a new "*New1" as "New1".
    m_printer->setDocName(file.isAbsolute() ? file.fileName() : base);
    // Qt's dialog would propose <current folder>/<document name>.pdf: the file goes beside the document.
    if (m_printer == m_ownPrinter.get() && m_printer->outputFormat() == QPrinter::PdfFormat) {
        const QString folder = file.isAbsolute() ? file.absolutePath() : doc->TextPath();
        m_printer->setOutputFileName(QDir(folder).filePath(base + QStringLiteral(".pdf")));
    }
    const int pageCount = SynEditPrint::PageCount(*doc->TextBuffer(), s, *m_printer);
    m_printer->setPrintRange(QPrinter::AllPages);
    // An empty text may count no pages; the range still has to be a valid one, so it becomes 1 to
    // 1.
    m_printer->setFromTo(1, qMax(1, pageCount));
    if (!Prompts().PrintDialog(m_services.Window(), *m_printer, pageCount))
        return;
    settings.Printer.Orientation = m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    s.Landscape = settings.Printer.Orientation == 1;
    if (!m_printer->printerName().isEmpty())
        settings.Config.Printer = m_printer->printerName();
    if (m_printer->printRange() == QPrinter::AllPages)
        m_printer->setFromTo(1, qMax(1, pageCount));
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        printToPdfFile(*doc->TextBuffer(), s, *m_printer);
    else if (!SynEditPrint::Print(*doc->TextBuffer(), s, *m_printer))
        ErrorDialog(GnuGetText::dgettext(QStringLiteral("dialogs"), "Printing failed!"));
}
