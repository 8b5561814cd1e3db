/*
 * Loads ini text into memory, answers typed reads by section and key, and writes everything back
 * as UTF-16LE. Sections and entries sit in lists that keep the file's order, while an index maps
 * each folded name to its list iterator for look-up, so an insertion or removal has to change
 * both. The typed writers all end in WriteString, which changes memory only; nothing reaches the
 * disk before Save.
 */
#include "foundation/IniFileUtils.h"

#include "foundation/GnuGetText.h"
#include "foundation/StringUtils.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QStringDecoder>

#include <limits>

namespace {

// The marker section, kept up by ensureMarker and also the target of WriteProgramInfo.
const QString kUnicodeSection = QStringLiteral("Unicode");
const QString kEncodingKey = QStringLiteral("Encoding");
const QString kEncodingValue = QStringLiteral("UTF-16LE");

// Names compare without regard to case.
QString nameKey(const QString &name)
{
    // Each index access has to use this key: "[Main]" and "[MAIN]" are one section, shown in the
    // spelling that came first.
    return name.toCaseFolded();
}

} // namespace

// The byte order mark picks the decoder and is cut off, so it can't become part of the first line.
// Without a mark the bytes are read as Windows-1252.
QString DecodeTextWithBom(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    return Win1252::decode(bytes);
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForRead(const QString &fileName)
{
    return std::make_unique<TUnicodeIniFile>(fileName, true, false);
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForWrite(const QString &fileName, bool clearEntries)
{
    return std::make_unique<TUnicodeIniFile>(fileName, false, clearEntries);
}

TUnicodeIniFile::TUnicodeIniFile(const QString &fileName, bool readOnly, bool clearEntries)
    : m_fileName(fileName), m_readOnly(readOnly)
{
    QFile f(fileName);
    // A missing file leaves the object without sections, so reads then return their defaults.
    if (!fileName.isEmpty() && f.open(QIODevice::ReadOnly))
        LoadFromBytes(f.readAll());
    if (!readOnly) {
        if (clearEntries)
            clearSections();
        ensureMarker(clearEntries);
    }
    // Loading and the marker don't count as changes, although LoadFromBytes has just set the flag.
    m_modified = false;
}

TUnicodeIniFile::~TUnicodeIniFile() = default;

// With cleared set, the sections must already be empty, or a second marker section could be added.
// An existing marker keeps its place and its other keys.
void TUnicodeIniFile::ensureMarker(bool cleared)
{
    Section *unicode = findSection(kUnicodeSection);
    if (cleared || !unicode) {
        // A new marker section goes first.
        unicode = &addSection(kUnicodeSection, true);
    }
    // Overwritten whatever the loaded file said, because ToBytes writes UTF-16LE in every case.
    if (Entry *e = unicode->find(kEncodingKey))
        e->value = kEncodingValue;
    else
        unicode->add(kEncodingKey, kEncodingValue);
}

TUnicodeIniFile::Entry *TUnicodeIniFile::Section::find(const QString &ident)
{
    const auto it = index.constFind(nameKey(ident));
    // The first star yields the list iterator held in the index, the second the entry itself.
    return it == index.constEnd() ? nullptr : &**it;
}

const TUnicodeIniFile::Entry *TUnicodeIniFile::Section::find(const QString &ident) const
{
    const auto it = index.constFind(nameKey(ident));
    return it == index.constEnd() ? nullptr : &**it;
}

// Doesn't look for an existing key: the caller must have checked, or the older entry would stay in
// the list and be saved, but no longer be found.
TUnicodeIniFile::Entry &TUnicodeIniFile::Section::add(const QString &ident, const QString &value)
{
    entries.push_back({ident, value});
    const auto it = std::prev(entries.end());
    index.insert(nameKey(ident), it);
    return *it;
}

bool TUnicodeIniFile::Section::remove(const QString &ident)
{
    const auto it = index.constFind(nameKey(ident));
    if (it == index.constEnd())
        return false;
    // The list goes first, because the iterator to erase is stored in the index element that the
    // next line destroys.
    entries.erase(*it);
    index.erase(it);
    return true;
}

// An existing entry keeps its place and spelling: setting "COLOR" to 2 over "Color=1" gives
// "Color=2". A new one goes to the end.
void TUnicodeIniFile::Section::set(const QString &ident, const QString &value)
{
    QString folded = nameKey(ident);
    const auto it = index.constFind(folded);
    if (it != index.constEnd()) {
        (*it)->value = value;
        return;
    }
    entries.push_back({ident, value});
    index.insert(std::move(folded), std::prev(entries.end()));
}

void TUnicodeIniFile::Section::clear()
{
    entries.clear();
    index.clear();
}

// Like Section::add, this expects a name that isn't there yet.
TUnicodeIniFile::Section &TUnicodeIniFile::addSection(const QString &name, bool first)
{
    const auto it = m_sections.insert(first ? m_sections.begin() : m_sections.end(), Section{name, {}, {}});
    m_sectionIndex.insert(nameKey(name), it);
    return *it;
}

void TUnicodeIniFile::clearSections()
{
    m_sections.clear();
    m_sectionIndex.clear();
}

// Replaces the whole content, one line at a time, with current as the section that receives the
// entries. Comment lines and entries ahead of the first header are dropped, so a later Save
// doesn't write them back.
void TUnicodeIniFile::LoadFromBytes(const QByteArray &bytes)
{
    clearSections();
    const QString decoded = DecodeTextWithBom(bytes);
    const QStringView text(decoded);
    const QChar *const data = text.data();
    const qsizetype size = text.size();
    Section *current = nullptr;
    qsizetype pos = 0;
    // pos moves past the line break each time, so the loop ends. Equality is allowed and gives at
    // most one empty last line, which is skipped.
    while (pos <= size) {
        qsizetype end = pos;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        const QStringView line = text.mid(pos, end - pos).trimmed();
        // CR LF counts as one break; a lone CR or LF ends a line as well.
        if (end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            ++end;
        pos = end + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toString();
            // A repeated header continues the earlier section, so both blocks merge and the later
            // value of a key wins.
            current = findSection(name);
            if (!current)
                current = &addSection(name);
            continue;
        }
        if (!current)
            continue;
        // Only the first equals sign splits: "a=b=c" is key "a" with value "b=c". A line without
        // one becomes a key with an empty value and is saved as "key=".
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = (eq < 0 ? line : line.left(eq)).trimmed();
        if (key.isEmpty())
            continue;
        current->set(key.toString(), eq < 0 ? QString() : line.mid(eq + 1).trimmed().toString());
    }
    m_modified = true;
}

QByteArray TUnicodeIniFile::ToBytes() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QLatin1String("\r\n");
    }
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    // Low byte first whatever the machine's byte order: "A" (U+0041) becomes 41 00. Surrogate
    // pairs need no special care, since each half is written as its own unit.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

TResult<> TUnicodeIniFile::Save()
{
    // A read-only object reports success without touching the file.
    if (m_readOnly)
        return TResult<>::Success();
    const auto written = WriteFileAtomic(m_fileName, ToBytes(), m_access);
    if (!written) {
        QString error = GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\"")
                            .replace(QLatin1String("%s"), m_fileName);
        if (!written.Message().isEmpty())
            error += QStringLiteral("\r\n") + written.Message();
        // m_modified stays as it was on failure, so the changes still count as unsaved.
        return TResult<>::Fail(written.Code(), error);
    }
    m_modified = false;
    return TResult<>::Success();
}

const TUnicodeIniFile::Section *TUnicodeIniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(nameKey(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &**it;
}

TUnicodeIniFile::Section *TUnicodeIniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(nameKey(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &**it;
}

TUnicodeIniFile::Section &TUnicodeIniFile::sectionForWrite(const QString &name)
{
    if (Section *s = findSection(name))
        return *s;
    return addSection(name);
}

// A missing section and a missing key both give null, which the readers turn into the default.
const TUnicodeIniFile::Entry *TUnicodeIniFile::findEntry(const QString &section, const QString &ident) const
{
    const Section *s = findSection(section);
    return s ? s->find(ident) : nullptr;
}

QString TUnicodeIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const Entry *e = findEntry(section, ident);
    return e ? e->value : def;
}

int TUnicodeIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const Entry *e = findEntry(section, ident);
    qint64 v = 0;
    // Plain numbers must fit an int. The "$" test below lets only hex text wrap: "$80000000" gives
    // -2147483648, but "4294967295" gives def.
    if (!e || !TryStrToInt64(e->value.trimmed(), v) || v < std::numeric_limits<int>::min()
        || v > std::numeric_limits<int>::max()) {
        // "$FFFFFFFF" is -1 as a 32-bit pattern.
        if (e && v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL
            && e->value.trimmed().startsWith(QLatin1Char('$')))
            return int(quint32(v));
        return def;
    }
    return int(v);
}

qint64 TUnicodeIniFile::ReadInt64(const QString &section, const QString &ident, qint64 def) const
{
    const Entry *e = findEntry(section, ident);
    if (!e)
        return def;
    QString s = e->value;
    // Rewrites the C prefix to the "$" form: "0x1F" becomes "$1F", which is 31. A bare "0x" has no
    // digits and gives def.
    if (s.size() > 2 && s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        s = QLatin1Char('$') + s.mid(2);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return def;
    qint64 v = 0;
    return TryStrToInt64(s.trimmed(), v) ? v : def;
}

bool TUnicodeIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // Any nonzero number is true, so "2" and "-1" are too; text that ReadInteger rejects gives
    // def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TUnicodeIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    const Entry *e = findEntry(section, ident);
    if (!e)
        return def;
    bool ok = false;
    // Accepts a decimal comma: "1,5" reads as 1.5. With both signs, "1.234,5" turns into
    // "1.234.5", which fails and gives def. The copy keeps the stored value unchanged.
    const double v = QString(e->value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : def;
}

// Creates the section at the end if needed. The flag is set even when the value is the same, and
// on a read-only object the change lives in memory only.
void TUnicodeIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    sectionForWrite(section).set(ident, value);
    m_modified = true;
}

void TUnicodeIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TUnicodeIniFile::WriteInt64(const QString &section, const QString &ident, qint64 value)
{
    WriteString(section, ident, QString::number(value));
}

void TUnicodeIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TUnicodeIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    // Fifteen digits keep 0.1 as "0.1", where 17 would give "0.10000000000000001"; the last bits
    // of some values are lost, as in 1/3. The decimal sign is a point in any locale.
    WriteString(section, ident, QString::number(value, 'g', 15));
}

void TUnicodeIniFile::WriteProgramInfo(const QString &ident, const QString &value)
{
    WriteString(kUnicodeSection, ident, value);
}

bool TUnicodeIniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TUnicodeIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return findEntry(section, ident) != nullptr;
}

QStringList TUnicodeIniFile::ReadSections() const
{
    QStringList out;
    // In file order, with the marker section among them.
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

// A missing section gives the same empty list as one without keys; SectionExists tells them apart.
QStringList TUnicodeIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries)
            out << e.key;
    }
    return out;
}

QStringList TUnicodeIniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries)
            out << e.key + QLatin1Char('=') + e.value;
    }
    return out;
}

void TUnicodeIniFile::EraseSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(nameKey(section));
    if (it == m_sectionIndex.constEnd())
        return;
    // Copied out first, since erasing the index element ends the life of the iterator stored in
    // it.
    const auto erased = *it;
    m_sectionIndex.erase(it);
    m_sections.erase(erased);
    m_modified = true;
}

// Unlike EraseSection, this leaves the header in place, so the section still exists and is saved
// empty.
void TUnicodeIniFile::EraseSectionValues(const QString &section)
{
    if (Section *s = findSection(section)) {
        s->clear();
        m_modified = true;
    }
}

void TUnicodeIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Section *s = findSection(section);
    // Only a key that was really there counts as a change; the section stays even after its last
    // key is gone.
    if (s && s->remove(ident))
        m_modified = true;
}
