/*
 * Builds gettext catalogues for tests: entries become .po text, msgfmt turns that into .mo bytes
 * in a temporary folder, and the bytes are returned or written to a file. Each step signals
 * failure by an empty array or false, so nothing is written unless msgfmt succeeded. The msgfmt
 * program must be on the search path.
 */
#include "support/I18nCatalogues.h"

#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace I18nCatalogues {

namespace {

// Backslashes are doubled first; done later, that step would also double the ones added for quotes
// and line ends. So a"b becomes "a\"b".
QByteArray quoted(const QString &s)
{
    QByteArray b = s.toUtf8();
    b.replace('\\', "\\\\");
    b.replace('"', "\\\"");
    b.replace('\n', "\\n");
    b.replace('\r', "\\r");
    return '"' + b + '"';
}

} // namespace

QByteArray PoText(const QList<TEntry> &entries, const QString &charset, const QString &pluralForms)
{
    QByteArray po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset.toUtf8() + "\\n\"\n";
    if (!pluralForms.isEmpty())
        po += "\"Plural-Forms: " + pluralForms.toUtf8() + "\\n\"\n";
    po += "\"Last-Translator: Tester <t@example.org>\\n\"\n\n";
    for (const TEntry &e : entries) {
        po += "msgid " + quoted(e.msgId) + "\n";
        // The plural id alone decides the form: when it is set, msgStr is ignored and the plurals
        // are numbered from msgstr[0].
        if (e.msgIdPlural.isEmpty()) {
            po += "msgstr " + quoted(e.msgStr) + "\n\n";
            continue;
        }
        po += "msgid_plural " + quoted(e.msgIdPlural) + "\n";
        for (int i = 0; i < e.plurals.size(); ++i)
            po += "msgstr[" + QByteArray::number(i) + "] " + quoted(e.plurals[i]) + "\n";
        po += "\n";
    }
    return po;
}

QByteArray Compile(const QByteArray &poText, bool bigEndian, QString *error)
{
    // The folder goes away with this object, so the .mo is read back before returning.
    QTemporaryDir dir;
    const QString po = dir.filePath(QStringLiteral("in.po"));
    const QString mo = dir.filePath(QStringLiteral("out.mo"));
    if (!TestSupport::writeAll(po, poText)) {
        if (error)
            *error = QStringLiteral("cannot write ") + po;
        return {};
    }
    QProcess p;
    QStringList args{QStringLiteral("-o"), mo, po};
    if (bigEndian)
        args.prepend(QStringLiteral("--endianness=big"));
    p.start(QStringLiteral("msgfmt"), args);
    // Also reached when msgfmt cannot be started; stderr is then empty and errorString() carries
    // the reason.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("msgfmt failed (is gettext installed?): ")
                     + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return {};
    }
    return TestSupport::readAll(mo);
}

bool WriteMo(const QString &fileName, const QList<TEntry> &entries, bool bigEndian, const QString &charset)
{
    const QByteArray mo = Compile(PoText(entries, charset), bigEndian);
    return !mo.isEmpty() && TestSupport::writeAll(fileName, mo);
}

} // namespace I18nCatalogues
