#include "TestProgram.h"

#include "TestSupport.h"

#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/InitProg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

TTestProgram::TTestProgram(const QTemporaryDir &dir) : m_dir(dir)
{
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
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
    Stop();
    m_program = std::make_unique<TQueltoProgram>();
    if (!m_program->Start(files))
        return nullptr;
    THauptForm *form = m_program->MainForm();
    form->OpenFileName = [](const QString &, const QString &, const QString &) { return QString(); };
    form->SaveFileName = [](const QString &, const QString &, const QString &, const QString &,
                            const QString &) { return QString(); };
    return form;
}

THauptForm *TTestProgram::MainForm() const { return m_program ? m_program->MainForm() : nullptr; }

void TTestProgram::Stop()
{
    if (m_program && m_program->MainForm()) {
        THauptForm *form = m_program->MainForm();
        for (TMDIForm *doc : form->Documents())
            doc->TextBuffer()->SetModified(false);
        form->close();
    }
    m_program.reset();
}
