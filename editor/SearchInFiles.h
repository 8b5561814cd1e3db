#pragma once

#include "editor/QueltofrmTypes.h"
#include "platform/FileIdentity.h"
#include "platform/SynUnicode.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TTextFilter;

// Search and replace in files on the decoded text of each file, with the editor's
// positions ((char, line) from 1, in UTF-16 units; lines end at CR LF, LF or CR) and its
// whole-word rule. Replacing splices only the matched bytes, so encoding, byte-order
// mark, line ends and every other byte stay as they were.

// The files of Base (and of SubDir below it) whose extension passes the filter, names
// beginning with "~" left out; subfolders first, recursively when asked. Links to
// folders are never entered; links to files are listed, unless the file they lead to is
// listed already or later under its own name or an earlier link's.
void CollectFiles(const QString &base, const QString &subDir, QStringList &list, bool recursive,
                  const TTextFilter &filter);

// Each file of the names once, at the place of its first name, under its own path (no
// link on the way) when one of its names is that: {"/w/alink.txt", "/w/a.txt"} gives
// {"/w/a.txt"}. Names that lead to no file stay as they are.
QStringList OneNamePerFile(const QStringList &names);

// The files a search has taken, known by identity: a file reached under several names is
// taken once, and so is a file rewritten meanwhile when its new identity is added.
class TTakenFiles
{
public:
    // False when the file was taken before; a state without a file is always taken.
    bool Take(const TFileState &file);
    void Add(const TFileState &file);

private:
    QSet<QPair<quint64, quint64>> m_taken;
};

enum TSearchLoad : int {
    slOk = 0,
    slMissing = 1,    // no such file
    slNotText = 2,    // a NUL byte outside a UTF-16 file with byte-order mark
    slUnreadable = 3, // exists but cannot be read
};

// True when the file is still the one read with that stamp (same file, size and time).
bool FileUnchangedSince(const QString &fileName, const TFileState &stamp);

// A file as the search sees it.
struct TSearchFile {
    QByteArray Bytes;
    SynUnicode::TDetected Detected;
    QString Text;
    TFileState Stamp;  // what the file was when it was read; none when it changed while read
    TFileState Opened; // the file the name led to when it was opened (also when not text)
};
TSearchLoad LoadSearchFile(const QString &fileName, TSearchFile &file, QString *error = nullptr);
// The two halves of LoadSearchFile: the bytes (and whether they are text), then the text.
// ReadSearchFile reads into the room file.Bytes already has, so that one TSearchFile
// passed file after file reads every file without a new buffer.
TSearchLoad ReadSearchFile(const QString &fileName, TSearchFile &file, QString *error = nullptr);
void DecodeSearchFile(TSearchFile &file);

// The folder of the file read last, kept open: the files of a folder come one after the
// other, and a name looked up in an open folder costs less than its whole path.
class TSearchFolder
{
public:
    TSearchFolder() = default;
    ~TSearchFolder();
    TSearchFolder(const TSearchFolder &) = delete;
    TSearchFolder &operator=(const TSearchFolder &) = delete;
    // A descriptor of the folder, or -1 when it cannot be opened.
    int Open(const QString &folder);

private:
    QString m_path;
    int m_fd = -1;
};
// ReadSearchFile with the file's name looked up in its folder, opened through `folder`.
// Only with `stamp` is the state the bytes were read in taken (for FileUnchangedSince),
// at the cost of a second look at the file; without it a short read is the end. With
// `stop`, a long file is read in parts and left unread (slMissing) once stop is set.
TSearchLoad ReadSearchFile(const QString &fileName, TSearchFile &file, TSearchFolder &folder, bool stamp,
                           QString *error = nullptr, const std::atomic<bool> *stop = nullptr);

// The encoding new text is written in: the detected one, except that a file of plain ASCII
// (which reads the same in every encoding) takes UTF-8 when it declares it, in an HTML meta
// charset or a leading @charset rule.
TSynEncoding ReplacementEncoding(const TSearchFile &file);

// The editor's word classes (whole-word matching): a match must begin and end at a
// change of class, and its first and last characters must be word or punctuation
// characters.
enum TCharClass : int { ccSpace, ccNewLine, ccWord, ccPunctuation };
bool IsWordAt(const QString &text, qsizetype start, qsizetype end);

struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWord = false;
};

// A byte string found in bytes, exactly or with ASCII letters in either case:
// "zephyr" folding finds "<P>ZEPHYR" at 3.
class TByteSearcher
{
public:
    TByteSearcher() = default;
    TByteSearcher(const QByteArray &needle, bool foldAscii);
    bool IsEmpty() const { return m_needle.isEmpty(); }
    qsizetype Size() const { return m_needle.size(); }
    // Offset of the first match at or after from; -1 when none.
    qsizetype IndexIn(const char *data, qsizetype size, qsizetype from = 0) const;
    bool FoundIn(const QByteArray &bytes) const { return IndexIn(bytes.constData(), bytes.size()) >= 0; }

private:
    bool EqualAt(const unsigned char *at) const;

    QByteArray m_needle; // lower case when folding
    bool m_fold = false;
    // Per end of the needle: OR-ed into a byte before comparing (0x20 for a folded letter).
    unsigned char m_firstOr = 0;
    unsigned char m_lastOr = 0;
};

// Finds a text again and again in many texts.
class TTextFinder
{
public:
    TTextFinder(const QString &what, const TSearchOptions &options);
    // Position of the next match at or after from; -1 when none.
    qsizetype FindNext(const QString &text, qsizetype from) const;
    qsizetype Length() const { return m_length; }
    bool WholeWord() const { return m_wholeWord; }
    // A look at the raw bytes of a file: false only when its text cannot hold a match
    // (most files of a search), so that it need not be decoded.
    bool MayMatchBytes(const QByteArray &bytes) const;
    // True when the matches in the bytes are the matches in the decoded text, before the
    // whole-word rule: an ASCII search text in a file that is not UTF-16, unless case is
    // ignored and U+017F or U+212A (which fold to "s" and "k") may stand in the file.
    bool MatchesBytes(const QByteArray &bytes) const;
    // The next match in the bytes at or after from (MatchesBytes must hold); -1 when none.
    qsizetype FindNextBytes(const QByteArray &bytes, qsizetype from) const
    {
        return m_bytes.IndexIn(bytes.constData(), bytes.size(), from);
    }

private:
    QStringMatcher m_matcher;
    TByteSearcher m_bytes;        // the ASCII search text
    bool m_foldsOutside = false;  // ... holds "s" or "k" and case is ignored
    // Non-ASCII search texts: bytes every file that can match holds, in one encoding or the
    // other (UTF-8, Windows-1252), or an ASCII part of the text; none: no look at the bytes.
    TByteSearcher m_utf8Part;
    TByteSearcher m_ansiPart;
    bool m_partFoldsOutside = false;
    qsizetype m_length = 0;
    bool m_wholeWord = false;
};

// The 1-based (char, line) of 0-based offsets of one text, asked for in rising order.
// A text that is a part of a longer one, beginning at a line start, counts its lines from
// that line's number.
class TLineCursor
{
public:
    explicit TLineCursor(const QString &text, int firstLine = 1) : m_text(text), m_line(firstLine), m_firstLine(firstLine)
    {
    }
    TBufferCoord CoordOf(qsizetype offset);
    // Offsets of the line that holds the offset: its start and the end before its line break.
    qsizetype LineStart(qsizetype offset);
    qsizetype LineEnd(qsizetype offset) const;
    // After the text changed at or after `at` (everything before it is unchanged).
    void TextChanged(qsizetype at);

private:
    const QString &m_text;
    qsizetype m_pos = 0;       // offsets before m_pos are counted
    qsizetype m_lineStart = 0; // start of the line that holds m_pos
    int m_line = 1;
    int m_firstLine = 1;
};

// One line of the result tree: "12: text |match| more" and where the match stands in it.
struct TSearchHit {
    QString Text;
    TTextBlockPos Pos;
    int MarkStart = 0;  // the match in Text, between its bars
    int MarkLength = 0;
};

// The hit line for a match from start to end (0-based, end exclusive) of the text:
// the line number, ": ", and the trimmed line with "|" before and after the match.
TSearchHit MakeSearchHit(const QString &text, qsizetype start, qsizetype end, TLineCursor &lines);

enum TMatchAnswer : int { maYes = 6, maNo = 7, maAllInFile = 12, maCancel = 2 };

// Why a file that had to be changed is left as it is.
enum TReplaceRefusal : int {
    rrNone = 0,
    rrEncoding = 2,   // the replacement holds characters its Windows-1252 cannot store
};

struct TFileSearchResult {
    QList<TSearchHit> Hits;
    bool Cancelled = false;
    int Replaced = 0;
    QByteArray NewBytes;      // the file's new bytes when something was replaced
    TReplaceRefusal Refusal = rrNone;
    // Matches passed over because they began or ended inside a UTF-8 character of a file
    // read as Windows-1252 (not valid UTF-8 throughout): there the UTF-8 "\u00E9" reads
    // "\u00C3\u00A9", and a search for "\u00A9" must not take its last byte.
    int PassedOver = 0;
};

// Whether the file is text the replacement can be written into byte-exactly.
TReplaceRefusal CheckReplaceable(const TSearchFile &file, const QString &replacement);

// Searches one file. Without `replace`, every match is a hit. With it, each match is
// first offered to `confirm` (nullptr: replace all): Yes and "All in this file" replace
// and record it, No passes over it, Cancel stops at once. `beforeFirstReplace` runs once
// before the first replacement; false stops the search (the file is not written).
// A file that cannot be written byte-exactly gets no replacements: its matches are hits
// and Refusal says why.
struct TFileSearchRequest {
    const TTextFinder *Finder = nullptr;
    const QString *Replacement = nullptr; // nullptr: search only
    std::function<TMatchAnswer(const QString &line)> Confirm;
    std::function<bool()> BeforeFirstReplace;
};
TFileSearchResult SearchFile(TSearchFile &file, const TFileSearchRequest &request);

// SearchFile for a file as ReadSearchFile left it (its bytes, no text yet). A search
// without replacement whose matches the bytes show is done on the bytes, decoding only the
// lines of the hits; any other is decoded first, when the bytes do not rule out a match.
// Either way the result is the one SearchFile gives on the decoded text.
TFileSearchResult SearchReadFile(TSearchFile &file, const TFileSearchRequest &request);

// A file of the list as a worker of TSearchReadAhead left it.
struct TReadAheadFile {
    QString Name;
    TSearchLoad Load = slMissing;
    TSearchFile File;         // read only: as ReadSearchFile left it; searched: File.Opened alone
    TFileSearchResult Result; // searched: the result of SearchReadFile
    bool Searched = false;
};

// A folder whose files a search walks as CollectFiles lists them.
struct TSearchWalk {
    QString Folder;
    bool Recursive = false;
    const TTextFilter *Filter = nullptr; // not changed while the walk runs
};

// The files of a search read on worker threads ahead of the one that takes them, in list
// order. With a search request (no replacement, no questions: nothing that must run on
// the taker's thread) the workers search them too and keep only the results; without one
// they keep the bytes with the state they were read in, for the taker to search and
// replace. What is read ahead for a replacement is bounded in files and bytes. A walked
// folder is listed on one more thread while the first files are read and taken.
class TSearchReadAhead
{
public:
    TSearchReadAhead(const QStringList &files, const TFileSearchRequest *search, int threads);
    TSearchReadAhead(const TSearchWalk &walk, const TFileSearchRequest *search, int threads);
    // Stops the workers after the part they read and waits for them.
    ~TSearchReadAhead();
    TSearchReadAhead(const TSearchReadAhead &) = delete;
    TSearchReadAhead &operator=(const TSearchReadAhead &) = delete;

    // Waits until the list is complete; the number of its files.
    qsizetype WaitListed();
    // The number of files once the list is complete, -1 while the walk goes on.
    qsizetype ListedCount();
    // The next file of the list when it is ready within waitMs; false meanwhile and after
    // the last one.
    bool TakeNext(TReadAheadFile &file, int waitMs);
    // Every file of the complete list taken.
    bool Finished();
    // The workers a search gets on this machine.
    static int DefaultThreads();

private:
    void Start(int threads);
    void Work();
    std::unique_ptr<TReadAheadFile> readOne(const QString &name, TSearchFile &file, TSearchFolder &folder);
    void publish(qsizetype index, std::unique_ptr<TReadAheadFile> done);
    void List(const TSearchWalk &walk);
    bool takerMayGoOn() const; // under the lock
    qsizetype maxAhead() const;

    QStringList m_files; // grows while the walk lists
    bool m_listed = false;
    const TFileSearchRequest *m_search;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ready; // a file is done, or the list complete
    std::condition_variable m_room;  // the taker made room ahead, or files were listed
    std::vector<std::unique_ptr<TReadAheadFile>> m_done; // by list index, until taken
    qsizetype m_next = 0;            // the next index a worker claims
    qsizetype m_taken = 0;           // the next index to take
    qsizetype m_bytesAhead = 0;      // bytes kept by files done and not taken
    // Who waits: a wake-up costs a switch of threads, so only a waiting one is woken.
    bool m_takerWaits = false;
    int m_workersWaiting = 0;
    std::jthread m_walker;
    std::vector<std::jthread> m_workers; // last: they stop before the state above goes
};
