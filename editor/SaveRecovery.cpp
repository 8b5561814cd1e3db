/*
 * Offers the user what an earlier run left behind, by two independent paths. Interrupted saves are
 * walked once, and each is restored, discarded or left according to the answer. Autosave copies
 * are found by their name beside a document, or, for documents without a file, through a small
 * list on disk. The caller reads a copy, asks about it and deletes it in separate calls; the
 * asking functions only return a choice and change nothing. The list functions share one file
 * name, which has to be set before them.
 */
#include "editor/SaveRecovery.h"

#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "platform/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace SaveRecovery {

void OfferPending()
{
    const QString br = QStringLiteral("\r\n");
    for (const TSaveRecovery &r : PendingSaveRecoveries()) {
        const QStringList lines = {
            _("The program ended while it was writing \"%s\"; the file may be incomplete."),
            _("Its earlier content was kept in \"%s\"."), QString(), _("Put the earlier content back?"),
            _("No keeps the file as it is and removes the copy; Cancel asks again at the next start.")};
        // MsgFormat fills the two %s in order, file name first and copy name second, so the order
        // of the lines above matters to a translator or editor.
        const TModalResult answer = MessageDialog(_("Quelto"), MsgFormat(lines.join(br), r.FileName, r.CopyName),
                                                  mtWarning, mbYes | mbNo | mbCancel);
        // Any answer besides Yes and No falls through both branches and changes nothing.
        if (answer == mrYes) {
            QString reason;
            if (!RestoreSaveRecovery(r, &reason))
                ErrorDialog(MsgFormat(_("The earlier content of \"%s\" could not be put back:") + br + QStringLiteral("%s")
                                          + br + _("It stays in \"%s\"."),
                                      r.FileName, reason, r.CopyName));
        } else if (answer == mrNo) {
            DiscardSaveRecovery(r);
        }
    }
}

// ---- autosave copies -------------------------------------------------------------------

namespace {

const QString kCopyExt = QStringLiteral(".tsv");

// Number 1 has no digit in its name: for "a.html" the names run "a.html.tsv", "a.html.2.tsv",
// "a.html.3.tsv". copyNumber reads the same pattern back, so the two must change together.
QString copyName(const QString &base, int number)
{
    return number <= 1 ? base + kCopyExt : base + u'.' + QString::number(number) + kCopyExt;
}

// The number of a copy name of base: 1 for base.tsv, n for base.n.tsv (n >= 2), else 0.
int copyNumber(const QString &name, const QString &base)
{
    if (!name.startsWith(base) || !name.endsWith(kCopyExt))
        return 0;
    const QString middle = name.mid(base.size(), name.size() - base.size() - kCopyExt.size());
    if (middle.isEmpty())
        return 1;
    // Takes 2 to 999999 without leading zeros, which also keeps toInt in range. With base
    // "a.html", "a.html.12.tsv" leaves ".12" and gives 12, while ".1", ".02" and ".old" give 0.
    static const QRegularExpression number(QStringLiteral("^\\.([2-9]|[1-9][0-9]{1,5})$"));
    const QRegularExpressionMatch m = number.match(middle);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString &listFile()
{
    // Empty until SetNewDocumentList is called; while it is, readList returns no copies and
    // writeList does nothing.
    static QString name;
    return name;
}

QList<TNewDocumentCopy> readList()
{
    QList<TNewDocumentCopy> out;
    QFile f(listFile());
    if (listFile().isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Also drops the empty piece that split leaves behind the last line break.
        if (fields.size() != 3 || fields[2].isEmpty())
            continue;
        TNewDocumentCopy c;
        c.FileType = fields[0].toInt();
        // Clamped so that a damaged number cannot become a value outside the enumeration: 99 turns
        // into seAnsi, and text that is no number reads as 0.
        c.Encoding = TSynEncoding(qBound(0, fields[1].toInt(), int(seAnsi)));
        c.CopyName = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[2]));
        out << c;
    }
    return out;
}

// One line per copy: file type, encoding and the name (percent-encoded: a name may hold a tab
// or a line break), separated by tabs.
void writeList(const QList<TNewDocumentCopy> &copies)
{
    if (listFile().isEmpty())
        return;
    // No copies means no file, which readList takes for an empty list.
    if (copies.isEmpty()) {
        QFile::remove(listFile());
        return;
    }
    QByteArray bytes;
    // Slashes and blanks stay readable; a tab becomes %09, a line break %0A and a percent sign
    // %25, so the separators stay unambiguous for readList.
    for (const TNewDocumentCopy &c : copies)
        bytes += QByteArray::number(c.FileType) + '\t' + QByteArray::number(int(c.Encoding)) + '\t'
                 + c.CopyName.toUtf8().toPercentEncoding("/ ") + '\n';
    // Nothing the user typed is lost when this fails: the copy itself is there.
    [[maybe_unused]] const TResult<> written = WriteFileAtomic(listFile(), bytes);
}

TCopyChoice choiceOf(TModalResult answer)
{
    // Escape, the close button and an answer the coming end gave leave the copy.
    if (answer == mrYes && !ProgramEnding())
        return ccRestore;
    if (answer == mrNo && !ProgramEnding())
        return ccDelete;
    return ccLater;
}

} // namespace

bool IsCopyOf(const QString &name, const QString &base)
{
    // Every name starts with an empty base, so without the first test ".tsv" and ".2.tsv" would
    // pass as copies of nothing.
    return !base.isEmpty() && copyNumber(name, base) > 0;
}

// Nothing is created or reserved: until a file is written under the returned name, a second call
// gives the same one.
QString FreeCopyName(const QString &base)
{
    for (int n = 1;; ++n) {
        const QString name = copyName(base, n);
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too; its name counts as taken.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

QStringList NewerCopiesOf(const QString &base)
{
    const QFileInfo file(base);
    const QDir folder = file.absoluteDir();
    const QString prefix = file.fileName();
    QList<QFileInfo> found;
    // Hidden entries are included because the copies of a dot file begin with a dot themselves.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (copyNumber(entry.fileName(), prefix) == 0)
            continue;
        // A copy of exactly the file's age is not newer and is left out.
        if (file.exists() && entry.lastModified() <= file.lastModified())
            continue;
        found << entry;
    }
    std::sort(found.begin(), found.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    QStringList out;
    for (const QFileInfo &entry : found)
        out << folder.filePath(entry.fileName());
    return out;
}

bool ReadCopy(const QString &copyName, TSynEncoding encoding, QString &text, QString &reason)
{
    QFile f(copyName);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    SynUnicode::TDetected how{encoding, false, false};
    // Detection runs only when a mark is present. Without one the content is never guessed at, and
    // the caller's encoding stands.
    for (const TSynEncoding marked : {seUTF8, seUTF16LE, seUTF16BE})
        if (bytes.startsWith(SynUnicode::Bom(marked))) {
            how = SynUnicode::DetectEncoding(bytes);
            break;
        }
    text = SynUnicode::Decode(bytes, how);
    return true;
}

TCopyChoice AskAboutCopy(const QString &fileName, const QString &copyName)
{
    const QString br = QStringLiteral("\r\n");
    const QStringList lines = {_("An autosave copy of \"%s\" is newer than the file:"), QStringLiteral("\"%s\""),
                               _("It holds changes that were never saved."), QString(),
                               _("Open the kept text in the document?"),
                               _("Yes shows it in the document, not yet saved; No keeps the file as it is and deletes "
                                 "the copy; Cancel leaves the copy and asks again when the file is opened next.")};
    return choiceOf(MessageDialog(_("Quelto"), MsgFormat(lines.join(br), fileName, copyName), mtConfirmation,
                                  mbYes | mbNo | mbCancel));
}

TCopyChoice AskAboutNewDocumentCopy(const QString &copyName)
{
    const QString br = QStringLiteral("\r\n");
    const QStringList lines = {_("A new document that was never saved is kept in \"%s\"."), QString(),
                               _("Open the kept text in a new document?"),
                               _("Yes opens it, not yet saved; No deletes the copy; Cancel leaves the copy and asks "
                                 "again at the next start.")};
    return choiceOf(
        MessageDialog(_("Quelto"), MsgFormat(lines.join(br), copyName), mtConfirmation, mbYes | mbNo | mbCancel));
}

void DeleteCopy(const QString &copyName)
{
    QFile f(copyName);
    // A copy that is already gone counts as deleted, without a message.
    if (f.exists() && !f.remove())
        ErrorDialog(MsgFormat(_("The copy \"%s\" could not be deleted:") + QStringLiteral("\r\n%s"), copyName,
                              f.errorString()));
}

void SetNewDocumentList(const QString &name)
{
    listFile() = name;
}

// The copy name is the key: the list holds one entry per name, and noting a name again with
// another type or encoding replaces the entry and moves it to the end.
void NoteNewDocumentCopy(const TNewDocumentCopy &copy)
{
    QList<TNewDocumentCopy> copies = readList();
    // An identical entry ends the call before any write, so noting the same copy repeatedly does
    // not rewrite the file.
    for (const TNewDocumentCopy &c : copies)
        if (c.CopyName == copy.CopyName && c.FileType == copy.FileType && c.Encoding == copy.Encoding)
            return;
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&copy](const TNewDocumentCopy &c) { return c.CopyName == copy.CopyName; }),
                 copies.end());
    copies << copy;
    writeList(copies);
}

QList<TNewDocumentCopy> NewDocumentCopies()
{
    const QList<TNewDocumentCopy> listed = readList();
    QList<TNewDocumentCopy> kept;
    for (const TNewDocumentCopy &c : listed)
        if (QFileInfo(c.CopyName).isFile())
            kept << c;
    // kept is a subset of listed in the same order, so equal sizes mean equal lists and the file
    // need not be written.
    if (kept.size() != listed.size())
        writeList(kept);
    return kept;
}

} // namespace SaveRecovery
