// Printing of the active document: page settings, printer choice and the print command.
#include "editor/Queltofrm.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/StartScreen.h"
#include "editor/SynEdPageDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/SaveFile.h"
#include "platform/SynEdit.h"
#include "platform/SynEditPrint.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

namespace {
enum : int { cmPrint = 2501, cmPrintSetup = 2502, cmPrintLayout = 2503 };

QSizeF paperMillimetres(const QPrinter &printer)
{
    return printer.pageLayout().pageSize().size(QPageSize::Millimeter);
}

// Prints to the PDF file that the printer names. Qt's PDF writer does not notice a failed
// write (a full disk leaves a cut file, reported as printed): the pages go to a temporary
// file first, which must be complete, and the file is then written whole through SaveFile.
bool printToPdfFile(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer)
{
    const QString target = printer.outputFileName();
    QTemporaryDir work;
    bool printed = false;
    QByteArray pdf;
    if (work.isValid()) {
        const QString temp = work.filePath(QStringLiteral("print.pdf"));
        printer.setOutputFileName(temp);
        printed = SynEditPrint::Print(editor, s, printer);
        printer.setOutputFileName(target);
        QFile f(temp);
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

void THauptForm::CreatePrintCommands()
{
    auto *print = new QAction(_("&Print .."), this);
    print->setObjectName(QStringLiteral("ActionPrint"));
    QueltoAction::Setup(print, cmPrint, 0, QStringLiteral("Printer"), _("Print file"));
    connect(print, &QAction::triggered, this, &THauptForm::ActionPrintExecute);
    auto *setup = new QAction(_("&Selection .."), this);
    setup->setObjectName(QStringLiteral("ActionPrintSetup"));
    QueltoAction::Setup(setup, cmPrintSetup, 0, QStringLiteral("Printer"), _("Printer options"));
    connect(setup, &QAction::triggered, this, &THauptForm::ActionPrintSetupExecute);
    auto *layout = new QAction(_("&Page settings .."), this);
    layout->setObjectName(QStringLiteral("ActionPrintLayout"));
    QueltoAction::Setup(layout, cmPrintLayout, 0, QStringLiteral("Printer"), _("Page settings .."));
    connect(layout, &QAction::triggered, this, &THauptForm::ActionPrintLayoutExecute);
    m_actions << print << setup << layout;

    m_fileMenu->insertAction(Action("ActionQuit"), print);
    m_fileMenu->insertSeparator(Action("ActionQuit"));
    QMenu *printer = m_prefMenu->addMenu(_("&Printer"));
    printer->setObjectName(QStringLiteral("mnPrinter"));
    printer->addAction(setup);
    printer->addAction(layout);

    m_pageDialog = new TPageFormatDialog(this);
    // Nothing to print on until Init has chosen a printer.
    for (QAction *a : {print, setup, layout})
        a->setEnabled(false);
}

QPrinter *THauptForm::Printer() const { return m_printer; }

void THauptForm::SetPrinter(QPrinter *printer)
{
    m_printer = printer;
    for (const char *name : {"ActionPrint", "ActionPrintSetup", "ActionPrintLayout"})
        if (QAction *a = Action(QString::fromLatin1(name)))
            a->setEnabled(printer != nullptr);
    if (printer)
        m_pageDialog->SetPaperSize(paperMillimetres(*printer));
}

void THauptForm::SelectPrinter()
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) {
        // No queue: printing goes to a PDF file that the user names in the print dialog,
        // which offers that file printer beside any queue.
        Settings.Config.Printer.clear();
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_ownPrinter->setOutputFormat(QPrinter::PdfFormat);
        SetPrinter(m_ownPrinter.get());
        return;
    }
    QPrinterInfo chosen = QPrinterInfo::printerInfo(Settings.Config.Printer);
    if (chosen.isNull())
        chosen = QPrinterInfo::defaultPrinter();
    if (chosen.isNull())
        chosen = printers.first();
    m_ownPrinter = std::make_unique<QPrinter>(chosen, QPrinter::HighResolution);
    Settings.Config.Printer = chosen.printerName();
    SetPrinter(m_ownPrinter.get());
}

void THauptForm::ActionPrintLayoutExecute()
{
    if (m_printer)
        m_pageDialog->SetPaperSize(paperMillimetres(*m_printer));
    if (m_pageDialog->Execute(_("Page settings for print out"), false, Settings.Printer))
        SettingsChanged();
}

void THauptForm::ActionPrintSetupExecute()
{
    if (!m_printer)
        return;
    m_printer->setPageOrientation(Settings.Printer.Orientation == 1 ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
    if (!Prompts().PrinterSetup(this, *m_printer, _("Printer options")))
        return;
    Settings.Printer.Orientation = m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    if (!m_printer->printerName().isEmpty())
        Settings.Config.Printer = m_printer->printerName();
    SettingsChanged();
}

void THauptForm::ActionPrintExecute()
{
    TMDIForm *doc = ActiveDocument();
    if (!doc || !m_printer)
        return;
    TSynPrintSettings s = PrintSettingsOf(Settings.Printer);
    s.Title = doc->TextName().isEmpty() ? doc->Caption() : doc->TextName();
    s.Date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    m_printer->setDocName(doc->Caption());
    const int pageCount = SynEditPrint::PageCount(*doc->TextBuffer(), s, *m_printer);
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setFromTo(1, qMax(1, pageCount));
    if (!Prompts().PrintDialog(this, *m_printer, pageCount))
        return;
    Settings.Printer.Orientation = m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    s.Landscape = Settings.Printer.Orientation == 1;
    if (!m_printer->printerName().isEmpty())
        Settings.Config.Printer = m_printer->printerName();
    if (m_printer->printRange() == QPrinter::AllPages)
        m_printer->setFromTo(1, qMax(1, pageCount));
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        printToPdfFile(*doc->TextBuffer(), s, *m_printer);
    else if (!SynEditPrint::Print(*doc->TextBuffer(), s, *m_printer))
        ErrorDialog(GnuGetText::dgettext(QStringLiteral("dialogs"), "Printing failed!"));
}
