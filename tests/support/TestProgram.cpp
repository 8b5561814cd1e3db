/*
 * Runs the program inside a test, with settings and prompts prepared before it starts. The
 * constructor installs the prompts that cancel file questions, points the configuration folder
 * into the temporary directory and writes a first settings file; Start() then builds the program
 * and Stop() closes it. The temporary directory is held by reference and must outlive the object.
 */
#include "TestProgram.h"

#include "TestSupport.h"

#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/InitProg.h"
#include "foundation/dialogs/UserPrompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

namespace {
// File questions cancelled, the rest to the prompts installed before.
class TCancelFileQuestions : public TUserPrompts
{
public:
    // Prompts() is read before the scope installs this object, so m_next is the earlier one; read
    // afterwards, the forwarded questions could come back here.
    TCancelFileQuestions() : m_next(Prompts()) {}

    QString OpenFileName(const TFileQuestion &) override { return QString(); }
    QString SaveFileName(const TFileQuestion &) override { return QString(); }
    QString ChooseFolder(const QString &title, const QString &start, const QString &home) override
    {
        return m_next.ChooseFolder(title, start, home);
    }
    QString InputText(const QString &title, const QString &label) override { return m_next.InputText(title, label); }
    bool Confirm(QPoint pos, const QString &caption, const TMsgText &text) override
    {
        return m_next.Confirm(pos, caption, text);
    }
    void ShowError(const TMsgText &text) override { m_next.ShowError(text); }
    void ShowInfo(const TMsgText &text) override { m_next.ShowInfo(text); }
    bool SelectColor(QPoint pos, const QString &title, TColor &color) override
    {
        return m_next.SelectColor(pos, title, color);
    }
    bool SelectFont(QPoint pos, int pitchAndFamily, TFontSettings &font) override
    {
        return m_next.SelectFont(pos, pitchAndFamily, font);
    }
    bool PrintDialog(QWidget *parent, QPrinter &printer, std::optional<int> pageCount) override
    {
        return m_next.PrintDialog(parent, printer, pageCount);
    }
    bool PrinterSetup(QWidget *parent, QPrinter &printer, const QString &title) override
    {
        return m_next.PrinterSetup(parent, printer, title);
    }

private:
    TUserPrompts &m_next;
};
} // namespace

TTestProgram::TTestProgram(const QTemporaryDir &dir)
    : m_dir(dir), m_prompts(std::make_unique<TCancelFileQuestions>()),
      m_promptScope(std::make_unique<TScopedPrompts>(*m_prompts))
{
    // The variable is set for the whole process and is not restored by the destructor.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    // An existing file is kept, so a second object on the same directory sees the settings saved
    // earlier.
    if (!QFileInfo::exists(IniFile()))
        TestSupport::writeAll(IniFile(), "[Config]\r\nStdPath=" + m_dir.filePath(QStringLiteral("projects/")).toUtf8()
                                             + "\r\n");
}

TTestProgram::~TTestProgram() { Stop(); }

QString TTestProgram::IniFile() const
{
    const QString prgName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return m_dir.filePath(QStringLiteral("config/Koltrane/") + prgName + QStringLiteral(".ini"));
}

QString TTestProgram::WebFile(const QString &name, const QByteArray &content) const
{
    const QString path = m_dir.filePath(QStringLiteral("web/") + name);
    TestSupport::writeAll(path, content);
    return path;
}

THauptForm *TTestProgram::Start(const QStringList &files)
{
    // Ends a previous run first, so the old program is gone before the new one is built.
    Stop();
    m_program = std::make_unique<TQueltoProgram>();
    if (!m_program->Start(files))
        return nullptr;
    return m_program->MainForm();
}

THauptForm *TTestProgram::MainForm() const { return m_program ? m_program->MainForm() : nullptr; }

void TTestProgram::Stop()
{
    if (m_program && m_program->MainForm()) {
        THauptForm *form = m_program->MainForm();
        // Clearing the modified mark keeps close() from asking about unsaved documents.
        for (TMDIForm *doc : form->Documents())
            doc->TextBuffer()->SetModified(false);
        form->close();
    }
    // Also needed when there is no main window, as a failed Start() leaves its program object
    // here.
    m_program.reset();
}

QLabel *StatusPanel(const THauptForm *form, int index)
{
    // Index 2 looks for "StatusPanel2"; an index without such a label gives nullptr.
    return form->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(index));
}
