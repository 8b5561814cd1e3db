#pragma once

#include "platform/FileIdentity.h"
#include "platform/SynUnicode.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

enum TSynEolStyle : int { eolCrLf, eolLf, eolCr };

// Where a document's text lives (the editor control's buffer), as UTF-8.
class TSynTextStore
{
public:
    virtual ~TSynTextStore() = default;
    // The whole text; valid until the next change.
    virtual QByteArrayView TextUtf8() const = 0;
    // Nothing a failed read must keep: no text, no undo, not modified.
    virtual bool HoldsNothing() const = 0;
    // A new text in pieces of whole characters: the old one goes at BeginText (utf8Size is
    // what will come), EndText makes the new one the document's.
    virtual void BeginText(qsizetype utf8Size) = 0;
    virtual void AppendText(QByteArrayView utf8) = 0;
    virtual void EndText() = 0;
    // Drops what came since BeginText; the text is then empty.
    virtual void DropText() = 0;
    // New line breaks are made in the style.
    virtual void LineEndsChanged(TSynEolStyle style) = 0;
    // A conversion changed the form the text is saved in (FormChanged may differ now).
    virtual void FormConverted() {}
};

// The encoding a save writes, and whether a byte-order mark goes first.
struct TSynSaveForm {
    TSynEncoding Encoding = seAnsi;
    bool WithBom = false;
    bool operator==(const TSynSaveForm &) const = default;
};

// What a save writes besides the characters: the encoding, whether a byte-order mark goes
// first (only where the encoding has one), the style of line ends.
struct TSynFileForm {
    TSynEncoding Encoding = seAnsi;
    bool Bom = false;
    TSynEolStyle Eol = eolCrLf;
    bool operator==(const TSynFileForm &) const = default;
};

// A text document apart from the control that shows it: its file name, the encoding and
// byte-order mark it is saved in, its line ends, the state of its file on disk, loading
// and saving. The text itself is the store's.
class TSynDocument
{
public:
    explicit TSynDocument(TSynTextStore &store);

    // The file of the text; a document never saved carries its caption here (*New3).
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &name) { m_fileName = name; }

    // The setters say how the text is stored (a new window taking the project's choice, a
    // text set); they are no change of the document. The conversions below are.
    TSynEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TSynEncoding encoding) { m_encoding = m_savedEncoding = encoding; }
    // The byte-order-mark choice; a UTF-16 text is always written with its mark (WritesBom),
    // since without it the file would read back as ANSI or UTF-8.
    bool UseBom() const { return m_useBom; }
    void SetUseBom(bool useBom) { m_useBom = m_savedUseBom = useBom; }
    bool WritesBom() const { return m_useBom || m_encoding == seUTF16LE || m_encoding == seUTF16BE; }

    TSynEolStyle EolStyle() const { return m_eolStyle; }
    void SetEolStyle(TSynEolStyle style);

    // A deliberate conversion: the document differs from its file (FormChanged) until it is
    // saved, or converted back to the form the file has.
    void ConvertEncoding(TSynEncoding encoding);
    void ConvertUseBom(bool useBom);
    // The form a save writes now, and whether it differs from the one of the file as last
    // read or written (or of the text as last set).
    TSynFileForm FileForm() const { return formOf(m_encoding, m_useBom, m_eolStyle); }
    bool FormChanged() const { return FileForm() != formOf(m_savedEncoding, m_savedUseBom, m_savedEol); }
    // The form now is the file's: after a load or a save, or when the text counts as unchanged.
    void TakeSavedForm();
    // The first line end of the text decides the style of new ones (none: CR LF); after a
    // load, and after the text was set.
    void TakeLineEnds();

    // A file read from disk is saved as it was read: in its encoding, with its byte-order
    // mark when it had one and without when not. Only a file of ASCII bytes alone, which
    // reads the same in ANSI and UTF-8, takes the encoding it declares (declared, when it
    // names ANSI or UTF-8), else the preferred one (the project's, when ANSI or UTF-8),
    // never with a mark.
    static TSynSaveForm FileSaveForm(const SynUnicode::TDetected &read, std::optional<TSynEncoding> declared,
                                     TSynEncoding preferred);

    // What the text declares of its encoding; asked only after a file of ASCII bytes alone was
    // read, with the text in the store.
    using TDeclared = std::function<std::optional<TSynEncoding>()>;
    // Reads the file into the store (detection of SynUnicode: every byte comes back on saving).
    // The whole file is read and judged before the old text goes; on failure the text, the
    // name and the encoding stay. Then the document is the file's: its name, its disk state,
    // and the encoding and mark of FileSaveForm, preferred being the document's encoding before.
    bool Load(const QString &fileName, QString &errorText, const TDeclared &declared = {});
    // How the last Load read the file.
    const SynUnicode::TDetected &Detected() const { return m_detected; }
    // Size of the pieces a file is read in, 0 for the usual 4 MiB (tests make them small to
    // put the cuts where they matter).
    static void SetLoadPieceSize(qsizetype bytes);

    // Writes the text to its file in its encoding and mark, then takes the file's state.
    // False with the system's reason; *unstorable: an ANSI text holds a character without a
    // byte there, and nothing was written (the file stays as it was).
    bool Save(QString &errorText, bool *unstorable = nullptr);
    // Writes the text to another file (a copy), the document's file state unchanged.
    bool WriteTo(const QString &fileName, TSynEncoding encoding, bool withBom, QString &errorText,
                 bool *unstorable = nullptr) const;
    QByteArray ToBytes(TSynEncoding encoding, bool withBom) const;
    // The characters the encoding cannot store (each once, in order, at most max); empty for
    // the Unicode encodings.
    QList<char32_t> UnstorableChars(TSynEncoding encoding, int max) const;
    bool CanEncode(TSynEncoding encoding) const;

    // The file on disk as the text last read it or wrote it.
    void TakeDiskState();
    // The document no longer belongs to a file (a new document).
    void ForgetFile();
    // Another program wrote, replaced or deleted the file since; a file that was not there
    // and still is not counts as unchanged.
    bool ChangedOnDisk() const;
    // The text was read from or written to its file (a name only proposed does not count).
    bool OwnsFile() const { return m_ownsFile; }
    // Last-write time of the file when last read or written, seconds since 1970 (UTC).
    qint64 TimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(qint64 secs) { m_timeStamp = secs; }

private:
    static TSynFileForm formOf(TSynEncoding encoding, bool useBom, TSynEolStyle eol);
    bool readFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText, bool keepPieces);
    void setText(QByteArrayView utf8);

    TSynTextStore &m_store;
    QString m_fileName;
    TSynEncoding m_encoding = seAnsi;
    bool m_useBom = true;
    TSynEolStyle m_eolStyle = eolCrLf;
    TSynEncoding m_savedEncoding = seAnsi;
    bool m_savedUseBom = true;
    TSynEolStyle m_savedEol = eolCrLf;
    SynUnicode::TDetected m_detected;
    TFileState m_diskState;
    bool m_ownsFile = false;
    qint64 m_timeStamp = 0;
};
