/*
 * Locates the test folders and moves whole files as raw bytes.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

QString binDir() { return QStringLiteral(QUELTO_BIN_DIR); }
QString fixtureDir() { return QStringLiteral(QUELTO_FIXTURE_DIR); }

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &fileName, const QByteArray &bytes)
{
    // QFile does not create folders, so they must exist before open().
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return f.write(bytes) == bytes.size();
}

} // namespace TestSupport
