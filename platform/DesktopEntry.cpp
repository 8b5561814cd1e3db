/*
 * Turns a desktop entry file into a program, its arguments and a working folder for opening one
 * document. ReadCommand reads the file, gathers its keys with EntryKeys, removes the value escapes
 * and passes the Exec text to SplitExec, which first splits it by the quoting rules and only then
 * expands the field codes. That order matters: a blank or quote in the document's name can never
 * start a new argument. Failures come back as a TExecError, with the command's program left empty.
 */
#include "platform/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DesktopEntry {
namespace {

// The escapes of every string value of an entry: \s \n \t \r \\; the others stay as written,
// for the quoting rules of Exec to read.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // Both characters stay, so a \" in Exec reaches SplitExec still escaped.
        default: out += c; out += n; break;
        }
    }
    return out;
}

// An argument can mix pieces: --x="a b"%f becomes the plain --x=, the quoted a b and the plain %f.
struct TPiece {
    QString text;
    bool quoted = false; // a piece of a quoted part: taken literally
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

} // namespace

TExecError SplitExec(const QString &exec, const QString &document, TCommand &command,
                     const QString &entryFile, const QString &name, const QString &icon)
{
    command.Program.clear();
    command.Arguments.clear();
    // Each argument as its pieces, so that the field codes are read only outside quotes.
    QList<QList<TPiece>> args;
    QList<TPiece> current;
    // Keeps a run of blanks from adding empty arguments, while "" still adds one through its empty
    // quoted piece.
    bool inArg = false;
    for (qsizetype i = 0; i < exec.size();) {
        const QChar c = exec.at(i);
        if (isBlank(c)) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == u'"') {
            TPiece piece{QString(), true};
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                const QChar q = exec.at(i);
                if (q == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Within quotes a backslash may stand only before a double quote, backtick, dollar
                // sign or backslash, and is dropped: "a\$b" reads as a$b. Before another
                // character, or at the end of the text, the whole line is refused.
                if (q == u'\\') {
                    if (i + 1 == exec.size())
                        return TExecError::BadQuoting;
                    const QChar n = exec.at(i + 1);
                    if (n != u'"' && n != u'`' && n != u'$' && n != u'\\')
                        return TExecError::BadQuoting;
                    piece.text += n;
                    i += 2;
                    continue;
                }
                piece.text += q;
                ++i;
            }
            if (!closed)
                return TExecError::BadQuoting;
            current.append(piece);
            continue;
        }
        if (c == u'\\') {
            // Outside quotes only the doubled backslash of the value escapes is an escape.
            if (i + 1 < exec.size() && exec.at(i + 1) == u'\\') {
                // Marked as quoted so that the expansion below copies it literally.
                current.append({QStringLiteral("\\"), true});
                i += 2;
                continue;
            }
            return TExecError::BadQuoting;
        }
        // The run stops before a blank, quote or backslash, which the outer loop handles. It takes
        // at least one character, as c is none of these, so the outer loop always advances.
        TPiece piece;
        while (i < exec.size() && !isBlank(exec.at(i)) && exec.at(i) != u'"' && exec.at(i) != u'\\')
            piece.text += exec.at(i++);
        current.append(piece);
    }
    if (inArg)
        args.append(current);

    // The program is the entry's own text: never a name that a field code puts there.
    if (args.isEmpty())
        return TExecError::NoCommand;
    // Refuses %f as well as /opt/%c/run, but a percent sign within quotes is literal and passes.
    for (const TPiece &piece : std::as_const(args.first()))
        if (!piece.quoted && piece.text.contains(u'%'))
            return TExecError::NoCommand;

    const QString url = QUrl::fromLocalFile(document).toString(QUrl::FullyEncoded);
    bool documentPlaced = false;
    QStringList argv;
    for (const QList<TPiece> &pieces : std::as_const(args)) {
        // A field code standing alone as an argument may expand to several or none.
        if (pieces.size() == 1 && !pieces.first().quoted && pieces.first().text.size() == 2
            && pieces.first().text.at(0) == u'%') {
            const QChar code = pieces.first().text.at(1);
            // Each continue here belongs to the loop over the arguments, so a code handled in this
            // switch never reaches the joining of pieces below.
            switch (code.unicode()) {
            case 'f': case 'F': argv << document; documentPlaced = true; continue;
            case 'u': case 'U': argv << url; documentPlaced = true; continue;
            case 'i':
                // An icon named app adds two arguments, --icon and app; without an icon the code
                // adds none.
                if (!icon.isEmpty())
                    argv << QStringLiteral("--icon") << icon;
                continue;
            case 'c': argv << name; continue;
            case 'k': argv << entryFile; continue;
            case '%': argv << QStringLiteral("%"); continue;
            default: continue; // deprecated (%d %D %n %N %v %m) or unknown: dropped
            }
        }
        QString arg;
        for (const TPiece &piece : pieces) {
            if (piece.quoted) {
                arg += piece.text;
                continue;
            }
            // Codes inside a longer text join it: --open=%f with /tmp/a b gives the single
            // argument --open=/tmp/a b. A percent sign ending the piece is kept, and a code not
            // listed here, %i included, vanishes.
            for (qsizetype i = 0; i < piece.text.size(); ++i) {
                const QChar c = piece.text.at(i);
                if (c != u'%' || i + 1 == piece.text.size()) {
                    arg += c;
                    continue;
                }
                const QChar code = piece.text.at(++i);
                switch (code.unicode()) {
                case '%': arg += u'%'; break;
                case 'f': case 'F': arg += document; documentPlaced = true; break;
                case 'u': case 'U': arg += url; documentPlaced = true; break;
                case 'c': arg += name; break;
                case 'k': arg += entryFile; break;
                default: break;
                }
            }
        }
        argv << arg;
    }
    // A program written as "" passes the checks above and is caught here.
    if (argv.isEmpty() || argv.first().isEmpty())
        return TExecError::NoCommand;
    // Without a file or URL code the document goes last: editor --new becomes editor, --new,
    // document. A quoted "%f" is plain text and does not count as placed.
    if (!documentPlaced)
        argv << document;
    command.Program = argv.takeFirst();
    command.Arguments = argv;
    return TExecError::None;
}

QHash<QString, QString> EntryKeys(const QString &text)
{
    QHash<QString, QString> keys;
    bool inEntry = false;
    // Trimming also removes the carriage return of CRLF line ends.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header switches reading off again, so an Exec of an action group
            // does not replace the main one.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inEntry || line.startsWith(u'#') || eq < 0)
            continue;
        // The first equals sign divides the line, so the value of Exec=run --x=1 keeps its own. A
        // repeated key takes the last value, and Name[de] is a key apart from Name.
        keys.insert(line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
    }
    return keys;
}

// errnoCode may be null and is written only when the result is Unreadable.
TExecError ReadCommand(const QString &entryFile, const QString &document, TCommand &command,
                       int *errnoCode)
{
    command = TCommand();
    // Only a regular file is read (a FIFO would block).
    const QFileInfo fi(entryFile);
    int fd = -1;
    // A missing file goes on to open(), which then sets the errno to report.
    if (fi.exists() && !fi.isFile())
        errno = fi.isDir() ? EISDIR : EINVAL;
    else
        fd = ::open(QFile::encodeName(entryFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errnoCode)
            *errnoCode = errno;
        return TExecError::Unreadable;
    }
    QFile f;
    // On success f owns the descriptor and closes it when destroyed; after a failed open it must
    // be closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (errnoCode)
            *errnoCode = EIO;
        return TExecError::Unreadable;
    }
    const QHash<QString, QString> keys = EntryKeys(QString::fromUtf8(f.readAll()));
    const QString exec = keys.value(QStringLiteral("Exec"));
    const QString path = keys.value(QStringLiteral("Path"));
    const QString name = keys.value(QStringLiteral("Name"));
    const QString icon = keys.value(QStringLiteral("Icon"));
    if (exec.isEmpty())
        return TExecError::NoCommand;
    // Value escapes go first, quoting second: four backslashes within quotes in the file become
    // two here and one in the argument.
    const TExecError e = SplitExec(unescapeValue(exec), document, command, entryFile,
                                   unescapeValue(name), unescapeValue(icon));
    // Set only on success, so a failed call leaves the working folder as the reset above made it.
    if (e == TExecError::None)
        command.WorkDir = unescapeValue(path);
    return e;
}

} // namespace DesktopEntry
