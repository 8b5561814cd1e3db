/*
 * Builds and takes apart the paths a transfer works with, and finds the local name behind a name
 * on the destination. TLocalCounterparts lists its folder once, in the constructor, and only under
 * a case rule; later changes in the folder do not reach that table.
 */
#include "editor/TransferDestination.h"

#include "editor/TransferDriver.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"

#include <QFileInfo>

TTransferDestination::TTransferDestination(TTransferDriver &driver) : m_driver(driver), m_env(driver.Env()) {}

TTransferDestination::~TTransferDestination() = default;

QString JoinTransferPath(const QString &dir, const QString &name)
{
    QString d = dir;
    // Stops at one character so that the root "/" is not emptied; "a//" becomes "a".
    while (d.size() > 1 && d.endsWith(PathDelim))
        d.chop(1);
    if (name.isEmpty())
        return d;
    if (d.isEmpty())
        return name;
    return d == QLatin1String("/") ? d + name : d + PathDelim + name;
}

QString LastPathLevel(const QString &subDir) { return subDir.mid(subDir.lastIndexOf(PathDelim) + 1); }

bool IsTemplateName(const QString &name)
{
    return ExtractExtNoDot(name).compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0;
}

QString TransferDisplayName(const QString &subDir, const QString &name)
{
    return subDir.isEmpty() ? name : subDir + PathDelim + name;
}

TLocalCounterparts::TLocalCounterparts(const QString &dir, TTextChange caseMode, bool folders)
    : m_dir(dir), m_folders(folders), m_caseMode(caseMode)
{
    if (caseMode == tcNone)
        return;
    // Two local names that turn into the same name share one key, and the one listed later stays.
    for (const QFileInfo &fi : folders ? ListLocalFolders(dir) : ListLocalFiles(dir, true))
        m_turned.insert(ChangeTextCase(fi.fileName(), caseMode), fi.fileName());
}

bool TLocalCounterparts::Has(const QString &name) const
{
    // The kind must fit too: a folder called like the wanted file is no counterpart.
    const QFileInfo exact(JoinTransferPath(m_dir, name));
    if (exact.exists() && (m_folders ? exact.isDir() : !exact.isDir()))
        return true;
    return m_turned.contains(name);
}

QString TLocalCounterparts::LocalName(const QString &name) const
{
    if (m_caseMode == tcNone || QFileInfo(JoinTransferPath(m_dir, name)).isDir() == m_folders)
        return name;
    return m_turned.value(name, name);
}
