#include "editor/Queltofrm.h"

#include "editor/StartScreen.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/LanguageIds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QWindow>

THauptForm::THauptForm(const QStringList &args, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HauptForm"));
    FormCreate(args);
}

THauptForm::~THauptForm() = default;

void THauptForm::CreateMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_actQuit = new QAction(QStringLiteral("&Quit"), this);
    m_actQuit->setObjectName(QStringLiteral("actQuit"));
    connect(m_actQuit, &QAction::triggered, this, &QWidget::close);
    m_fileMenu->addAction(m_actQuit);
}

void THauptForm::FormCreate(const QStringList &args)
{
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_mdiArea);
    CreateMenus();
    statusBar();
    GnuGetText::TranslateComponent(this);

    GetProgramPaths(AppPath, UserPath);
    InitProgramInfo(QStringLiteral("Lindaro"), QStringLiteral(" - Vers. 6.4"),
                    QStringLiteral(QUELTO_COPYRIGHT), 3, ProgVersName, ProgVers, ProgVersDate);
    DictPath = PrgPath + QStringLiteral("dict/");
    setWindowTitle(_("Quelto") + ProgVers);

    ComLineFiles.clear();
    IdeDecComma = GnuGetText::GetCurrentLanguage().compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0;
    ReadCommandLine(args);
    LogName = ChangeExt(IniName, QStringLiteral("log"));
    ReadSettings();
}

void THauptForm::ReadCommandLine(const QStringList &args)
{
    IniName = MakeFileName(AppPath, PrgName, QStringLiteral("ini"));
    for (const QString &arg : args) {
        if (arg == QLatin1String("-") || arg == QLatin1String("--"))
            continue;
        if (arg.startsWith(QLatin1Char('-'))) {
            QString opt = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
            // The name is taken literally here; only the language file's folder expands it.
            if (MatchOptionKey(opt, QStringLiteral("ini")))
                IniName = MakeFileName(AppPath, opt, QStringLiteral("ini"));
            continue;
        }
        ComLineFiles << arg;
    }
}

TFormDefaults THauptForm::FormDefaults() const
{
    return TFormDefaults();
}

void THauptForm::ReadSettings()
{
    const auto ini = TUnicodeIniFile::CreateForRead(IniName);
    ReadConfigSection(*ini, Settings.Config, LanguageIds::SystemLangId(), GnuGetText::GetCurrentLanguage());
    IdeDecComma = Settings.Config.DecimalComma;
    ReadDictionariesSection(*ini, Settings);
    ReadFormSection(*ini, Settings.Form, FormDefaults());
    ReadPrinterSection(*ini, Settings.Printer);
    ReadListSections(*ini, Settings);
}

bool THauptForm::Init()
{
    m_startScreen = new TStartScreen(this);
    m_startScreen->ShowMsg(VersInfo);
    m_startScreen->ShowStatus(_("Loading project ..."));
    m_startScreen->ShowProject(QString());
    QApplication::processEvents();

    const bool result = true;
    if (m_startScreen) {
        m_startScreen->close();
        m_startScreen->deleteLater();
    }
    return result;
}

void THauptForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void THauptForm::FormShow()
{
    const QRect r = Settings.Form.HForm;
    move(r.left(), r.top());
    resize(r.width(), r.height());
    if (Settings.Form.State == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (Settings.Form.State == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
}

void THauptForm::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        FormClose();
        m_closed = true;
    }
    event->accept();
}

void THauptForm::FormClose()
{
    // Geometry first: the state decides whether the normal geometry is written.
    const Qt::WindowStates st = windowState();
    Settings.Form.State = st & Qt::WindowMinimized ? 1 : st & Qt::WindowMaximized ? 2 : 0;
    if (Settings.Form.State == 0)
        Settings.Form.HForm = QRect(pos(), size());
    hide();
    SaveSettings();
}

bool THauptForm::SaveSettings()
{
    const auto ini = TUnicodeIniFile::CreateForWrite(IniName, false);
    WriteConfigSection(*ini, Settings.Config);
    WriteDictionariesSection(*ini, Settings);
    WriteFormSection(*ini, Settings.Form);
    WritePrinterSection(*ini, Settings.Printer);
    WriteListSections(*ini, Settings);
    QString error;
    if (!ini->Save(&error)) {
        ErrorDialog(error);
        return false;
    }
    return true;
}
