/*
 * Copies installed Hunspell dictionaries into a test's folder, pair by pair, stopping at the first
 * problem and describing it through error, which must not be null.
 */
#include "SpellTestDicts.h"

#include <QDir>
#include <QFile>

namespace SpellTestDicts {

QString systemDictDir()
{
    return QStringLiteral("/usr/share/hunspell");
}

bool copyDictionary(const QString &dir, const QString &source, QString *error, const QString &target)
{
    const QString name = target.isEmpty() ? source : target;
    // A failure at .dic leaves the .aff already copied. With source en_US and target xx, the files
    // become xx.aff and xx.dic.
    for (const char *ext : {".aff", ".dic"}) {
        const QString from = systemDictDir() + QLatin1Char('/') + source + QLatin1String(ext);
        const QString to = QDir(dir).filePath(name + QLatin1String(ext));
        if (!QFile::exists(from)) {
            *error = from + QStringLiteral(" is missing: install the hunspell-* dictionary"
                                           " packages of tools/debian-packages-run.txt");
            return false;
        }
        // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
            return false;
        }
    }
    return true;
}

bool copyAll(const QString &dir, QString *error)
{
    for (const char *name : {"en_US", "de_DE", "hu_HU"})
        if (!copyDictionary(dir, QString::fromLatin1(name), error))
            return false;
    return true;
}

} // namespace SpellTestDicts
