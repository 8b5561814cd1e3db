#pragma once

#include "platform/SynUnicode.h"

#include <QList>
#include <QString>
#include <QStringList>

// What an earlier run left behind: the old bytes of an interrupted in-place save, and the
// autosave copies (".tsv") of documents whose changes were never saved (a termination signal,
// a crash, a kill).
namespace SaveRecovery {

// Asks for each interrupted save whether its earlier content goes back (Yes), the file stays
// as it is and the copy goes (No), or the question comes again at the next start (Cancel).
// Runs at the start before any file is read.
void OfferPending();

// ---- autosave copies -------------------------------------------------------------------

// The copy names of a document: base + ".tsv", then base + ".2.tsv", ".3.tsv", ...
// ("/w/a.html" -> "/w/a.html.tsv", "/w/a.html.2.tsv"; "/w/New1" -> "/w/New1.tsv").
bool IsCopyOf(const QString &copyName, const QString &base);
// The first copy name of base that no file has: a copy of an earlier run stays untouched.
QString FreeCopyName(const QString &base);
// The copies of base that are newer than the file of that name (all of them when it does not
// exist), the newest first.
QStringList NewerCopiesOf(const QString &base);
// The text of a copy written in the given encoding (a byte-order mark at its start wins:
// the copy of the end falls back to UTF-8 with its mark). False with the reason when it cannot
// be read.
bool ReadCopy(const QString &copyName, TSynEncoding encoding, QString &text, QString &reason);

enum TCopyChoice { ccRestore, ccDelete, ccLater };
// Asks what becomes of the kept copy of a file that is opened: its text into the document
// (unsaved), the copy deleted, or the decision left for later (the copy stays).
TCopyChoice AskAboutCopy(const QString &fileName, const QString &copyName);
// The same for the copy of a new document that an earlier run kept.
TCopyChoice AskAboutNewDocumentCopy(const QString &copyName);
// Deletes the copy the user chose to drop; a failure is shown.
void DeleteCopy(const QString &copyName);

// New documents have no file to be opened with: their copies are listed in a file of the
// settings folder so that the next start can offer them.
struct TNewDocumentCopy {
    QString CopyName;
    int FileType = 0;
    TSynEncoding Encoding = seAnsi;
};
void SetNewDocumentList(const QString &listFile);
// Adds the copy to the list (written at once, so that a crash or a kill keeps it).
void NoteNewDocumentCopy(const TNewDocumentCopy &copy);
// The listed copies that still exist; the others leave the list.
QList<TNewDocumentCopy> NewDocumentCopies();

} // namespace SaveRecovery
