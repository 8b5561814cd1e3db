/*
 * Translates texts with GNU gettext .mo catalogues. The free functions go through one process-wide
 * instance built on first use; it maps a domain to its catalogue, which is opened at the first
 * lookup and kept until the language or folder changes. The locator takes the bytes from disk, a
 * Qt resource, registered data or a region of the program file, and hands out shared catalogues
 * that do not change after opening, so the search itself needs no lock. Without a translation the
 * caller gets its own text back.
 */
#include "foundation/GnuGetText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QtEndian>

#include <atomic>

namespace {

// TMoFile::open reads the first four bytes in both byte orders; the order that yields this number
// is the file's.
const quint32 kMoMagic = 0x950412de;
// Raised when the process-wide instance is destroyed, so texts asked for during later static
// destruction come back untranslated. Atomic because other threads may read it.
std::atomic<bool> g_unitEnded{false};

QString programFile()
{
    // Leads to the real binary even when the program was started through a link, so the locale
    // folder beside it is found.
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

QString programFolder()
{
    return QFileInfo(programFile()).absolutePath();
}

QString withSlash(const QString &dir)
{
    // An empty folder stays empty; adding a slash would turn it into the root.
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

// Same line ends as the message id: a key written with CR LF gets CR LF back.
QString restoreLineEnds(const QString &msgId, QString text)
{
    if (msgId.contains(QLatin1String("\r\n"))) {
        // Existing CR LF pairs are first reduced to LF, otherwise the second replacement would
        // turn them into CR CR LF.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    return text;
}

// Ids are looked up without CR, so an id with CR LF finds the entry written with LF;
// restoreLineEnds puts the pairs back into the result.
QByteArray keyOf(const QString &msgId)
{
    QByteArray key = msgId.toUtf8();
    key.replace('\r', QByteArray());
    return key;
}

// Appended catalogue table: a build step may overwrite the 8 bytes after the signature
// with the little-endian offset of a record chain in the program file (zero as delivered).
extern "C" {
// Holds 36 signature characters, then 8 offset bytes. volatile forces a read from memory at run
// time; without it the compiler could use the zeros known at build time.
[[gnu::used]] volatile const char QueltoAppendedCatalogueTable[44] =
    "6637DB2E-62E1-4A60-AC19-C23867046A89\0\0\0\0\0\0\0";
}

quint64 appendedTableOffset()
{
    quint64 v = 0;
    // Goes from the highest byte down, so the bytes 10 02 00 00 00 00 00 00 give 0x0210.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(QueltoAppendedCatalogueTable[36 + i]);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------- TMoFile

TMoFile::TMoFile(TPrivate) {}

TMoFile::~TMoFile()
{
    // Applies to mapped files; after FromData m_mem points into m_data, which frees itself.
    if (m_file && m_mem)
        m_file->unmap(const_cast<uchar *>(m_mem));
}

std::shared_ptr<TMoFile> TMoFile::FromData(QByteArray data, const QString &name, QString *error)
{
    auto mo = std::make_shared<TMoFile>(TPrivate{});
    mo->m_data = std::move(data);
    // Taken after the move, because m_mem must point into the object's own m_data, which may not
    // change afterwards.
    mo->m_mem = reinterpret_cast<const uchar *>(mo->m_data.constData());
    mo->m_size = quint64(mo->m_data.size());
    mo->m_name = name;
    if (!mo->open(error))
        return nullptr;
    return mo;
}

std::shared_ptr<TMoFile> TMoFile::FromFile(const QString &fileName, QString *error)
{
    auto mo = std::make_shared<TMoFile>(TPrivate{});
    mo->m_name = fileName;
    mo->m_file = std::make_unique<QFile>(fileName);
    if (!mo->m_file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file ") + fileName;
        return nullptr;
    }
    mo->m_size = quint64(mo->m_file->size());
    // An empty file cannot be mapped; it goes on without m_mem, and open() refuses it by its size
    // before reading.
    if (mo->m_size > 0) {
        mo->m_mem = mo->m_file->map(0, qint64(mo->m_size));
        if (!mo->m_mem) {
            if (error)
                *error = QStringLiteral("Cannot map file ") + fileName
                         + QStringLiteral(" into memory. Reason: ") + mo->m_file->errorString();
            return nullptr;
        }
    }
    if (!mo->open(error))
        return nullptr;
    return mo;
}

// Checks no bounds: open() has tested both tables and each string against the file size.
// m_bigEndianFile must be set before the first call.
quint32 TMoFile::word(quint32 offset) const
{
    const uchar *p = m_mem + offset;
    return m_bigEndianFile ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

bool TMoFile::open(QString *error)
{
    auto invalid = [&](const char *why) {
        if (error)
            *error = QStringLiteral("This file is not a valid GNU gettext mo file: ") + m_name
                     + QStringLiteral(" (") + QLatin1String(why) + QLatin1Char(')');
        return false;
    };
    // The last header word read starts at byte 16, so 20 bytes are needed.
    if (m_size < 20)
        return invalid("truncated header");
    const quint32 le = qFromLittleEndian<quint32>(m_mem);
    const bool fileLittle = le == kMoMagic;
    if (!fileLittle && qFromBigEndian<quint32>(m_mem) != kMoMagic)
        return invalid("bad magic number");
    m_bigEndianFile = !fileLittle;
    m_doSwap = fileLittle != (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    m_n = word(8);
    m_o = word(12);
    m_t = word(16);
    // The sums are 64-bit: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the
    // test.
    const quint64 tableBytes = quint64(m_n) * 8;
    if (quint64(m_o) + tableBytes > m_size || quint64(m_t) + tableBytes > m_size)
        return invalid("string table beyond the end of the file");
    // Each id and translation is checked once here, which lets gettext and stringAt read without
    // further tests.
    for (quint32 i = 0; i < m_n; ++i) {
        for (quint32 table : {m_o, m_t}) {
            const quint32 len = word(table + i * 8);
            const quint32 off = word(table + i * 8 + 4);
            if (quint64(off) + len > m_size)
                return invalid("string beyond the end of the file");
        }
    }
    m_startIndex = 0;
    if (m_n > 0) {
        m_startIndex = 1;
        // With 5 entries the index goes 1, 2, 4 and stops as 8 exceeds 5; the search then starts
        // at 4 with step 2. The second condition ends the loop when doubling would wrap.
        while (m_startIndex * 2 <= m_n && m_startIndex < 0x80000000u)
            m_startIndex *= 2;
    }
    m_startStep = m_startIndex / 2;
    return true;
}

// Copies the bytes, so the result may outlive the catalogue.
QByteArray TMoFile::stringAt(quint32 tableOffset, quint32 index) const
{
    const quint32 len = word(tableOffset + index * 8);
    const quint32 off = word(tableOffset + index * 8 + 4);
    return QByteArray(reinterpret_cast<const char *>(m_mem + off), int(len));
}

// Binary search over the sorted ids, indexes from 1: startindex is the largest power of two
// not above N, and the step halves each round.
std::optional<QByteArray> TMoFile::gettext(const QByteArray &msgId) const
{
    if (m_n == 0)
        return std::nullopt;
    // With 5 entries, the search for the fifth compares 4, then 4 + 2 capped to 5. The search for
    // the first compares 4, 2, 1. The entry reached with step 0 is still compared before giving
    // up.
    quint32 i = m_startIndex;
    quint32 step = m_startStep;
    for (;;) {
        const quint32 len = word(m_o + (i - 1) * 8);
        const quint32 off = word(m_o + (i - 1) * 8 + 4);
        const int common = int(qMin<quint64>(len, quint64(msgId.size())));
        int cmp = memcmp(msgId.constData(), m_mem + off, size_t(common));
        // When the shared bytes are equal the shorter string sorts first, so "Save" comes before
        // "Save as" and the empty id before both.
        if (cmp == 0)
            cmp = msgId.size() < qint64(len) ? -1 : (msgId.size() > qint64(len) ? 1 : 0);
        if (cmp == 0)
            return stringAt(m_t, i - 1);
        if (step == 0)
            return std::nullopt;
        if (cmp > 0)
            i = qMin(i + step, m_n);
        else
            i = i <= step ? 1 : i - step;
        step /= 2;
    }
}

// ------------------------------------------------------------------------------ TFileLocator

void TFileLocator::AnalyzeVirtualResources(const QString &baseDirectory)
{
    QDirIterator it(QStringLiteral(":/"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (!name.startsWith(QLatin1String("IDR_TRANS_"), Qt::CaseInsensitive))
            continue;
        // After the 10-character prefix come language and domain: IDR_TRANS_de_default is
        // registered as locale/de/LC_MESSAGES/default.mo below the base folder.
        const QStringList parts = name.mid(10).split(QLatin1Char('_'));
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        RegisterResource(withSlash(baseDirectory)
                             + QStringLiteral("locale/%1/LC_MESSAGES/%2.mo")
                                   .arg(parts[0].toLower(), parts[1].toLower()),
                         path);
    }
}

// Walks a chain of records: 8 bytes each for the position of the next record, the offset and the
// size of the contents, then the file name up to the next record. A next of 0 ends the chain. When
// the result is false, records read before the faulty one stay registered.
bool TFileLocator::Analyze(const QString &programFile, quint64 tableOffset)
{
    if (tableOffset == 0)
        return true;
    QFile f(programFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const quint64 fileSize = quint64(f.size());
    const QString base = withSlash(QFileInfo(programFile).absolutePath());
    quint64 pos = tableOffset;
    QSet<quint64> seen;
    while (pos + 24 <= fileSize && !seen.contains(pos)) {
        seen.insert(pos);
        f.seek(qint64(pos));
        const QByteArray head = f.read(24);
        if (head.size() != 24)
            return false;
        const quint64 next = qFromLittleEndian<quint64>(head.constData());
        if (next == 0)
            return true;
        const quint64 offset = qFromLittleEndian<quint64>(head.constData() + 8);
        const quint64 size = qFromLittleEndian<quint64>(head.constData() + 16);
        // The next record must lie behind this header, so the walk goes forward and the name
        // length below is positive; the last test catches a 64-bit sum that wraps.
        if (next <= pos + 24 || next > fileSize || offset + size > fileSize || offset + size < offset)
            return false;
        // With pos 1000 and next 1060 the name field has 36 bytes, padding included.
        const QString rel = QString::fromLocal8Bit(f.read(qint64(next - pos - 24))).trimmed()
                                .remove(QChar(0));
        const QString full = base + rel;
        // A file on disk at the same path takes precedence. Just the position is stored; the
        // contents are read when GetMoFile needs them.
        if (!rel.isEmpty() && !QFileInfo::exists(full)) {
            TEmbeddedFileInfo info;
            info.containerFile = programFile;
            info.offset = offset;
            info.size = size;
            QWriteLocker lock(&m_filesLock);
            m_fileList.insert(full.toLower(), info);
        }
        pos = next;
    }
    return true;
}

void TFileLocator::RegisterResource(const QString &virtualName, const QString &resourcePath)
{
    TEmbeddedFileInfo info;
    info.resourcePath = resourcePath;
    info.size = quint64(QFileInfo(resourcePath).size());
    QWriteLocker lock(&m_filesLock);
    m_fileList.insert(virtualName.toLower(), info);
}

// Replaces an entry of the same name. A catalogue already open under that name stays in use as
// long as a domain or lookup holds it.
void TFileLocator::RegisterData(const QString &virtualName, const QByteArray &data)
{
    TEmbeddedFileInfo info;
    info.data = data;
    info.size = quint64(data.size());
    QWriteLocker lock(&m_filesLock);
    m_fileList.insert(virtualName.toLower(), info);
}

bool TFileLocator::FileExists(const QString &fileName) const
{
    QReadLocker lock(&m_filesLock);
    return m_fileList.contains(fileName.toLower());
}

QStringList TFileLocator::VirtualFiles() const
{
    QReadLocker lock(&m_filesLock);
    return m_fileList.keys();
}

std::shared_ptr<TMoFile> TFileLocator::GetMoFile(const QString &fileName, QString *error)
{
    std::optional<TEmbeddedFileInfo> info;
    {
        // The entry is copied so that m_filesLock is free again while the catalogue is loaded.
        QReadLocker lock(&m_filesLock);
        const auto it = m_fileList.constFind(fileName.toLower());
        if (it != m_fileList.constEnd())
            info = *it;
    }
    // The prefixes keep both kinds of names apart: virtual names ignore case, disk names do not.
    const QString key = (info ? QStringLiteral("v:") + fileName.toLower() : QStringLiteral("f:") + fileName);
    // Held over the cache test and the loading, so two threads asking for one catalogue do not
    // load it twice. The cache does not keep catalogues alive: once the last user lets go, the
    // next request loads anew.
    QWriteLocker lock(&m_moFilesCS);
    if (std::shared_ptr<TMoFile> cached = m_moFiles.value(key).lock())
        return cached;
    std::shared_ptr<TMoFile> mo;
    if (!info) {
        mo = TMoFile::FromFile(fileName, error);
    } else if (!info->resourcePath.isEmpty()) {
        QFile f(info->resourcePath);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Cannot open file ") + fileName;
            return nullptr;
        }
        mo = TMoFile::FromData(f.readAll(), fileName, error);
    } else if (!info->containerFile.isEmpty()) {
        QFile f(info->containerFile);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(info->offset))) {
            if (error)
                *error = QStringLiteral("Cannot open file ") + fileName;
            return nullptr;
        }
        // If fewer bytes arrive than recorded, open() checks against the length actually read.
        mo = TMoFile::FromData(f.read(qint64(info->size)), fileName, error);
    } else {
        mo = TMoFile::FromData(info->data, fileName, error);
    }
    if (mo)
        m_moFiles.insert(key, mo);
    return mo;
}

// ----------------------------------------------------------------------- TGnuGettextInstance

struct TGnuGettextInstance::TDomain {
    QString name;
    QString directory; // with trailing "/"
    // When set, this file is used whatever the language, and directory is not consulted.
    QString specificFilename;
    QString curLang;
    std::shared_ptr<TMoFile> mofile;
    // Cleared when a catalogue is not declared as UTF-8. close() leaves it alone, so the domain
    // stays off after a change of language.
    bool enabled = true;
    // Spares later lookups another try at the disk until close() clears it.
    bool openHasFailedBefore = false;

    void close()
    {
        // A search running in another thread holds its own reference, so the catalogue lives until
        // that search is done.
        mofile.reset();
        openHasFailedBefore = false;
    }
};

TGnuGettextInstance::TGnuGettextInstance(std::shared_ptr<TFileLocator> locator,
                                         const QString &defaultDirectory)
    : m_locator(std::move(locator)), m_defaultDirectory(withSlash(defaultDirectory))
{
    // Comes first so that the domain created by the next call starts with this language.
    UseLanguage(QString());
    bindtextdomain(QStringLiteral("default"), m_defaultDirectory);
}

// Defined here because the domains are destroyed with the instance, and TDomain must be a complete
// type for that.
TGnuGettextInstance::~TGnuGettextInstance() = default;

void TGnuGettextInstance::SetProblemReporter(GnuGetText::TProblemReporter reporter)
{
    QWriteLocker lock(&m_lock);
    m_reporter = std::move(reporter);
}

void TGnuGettextInstance::SetEnabled(bool enabled)
{
    QWriteLocker lock(&m_lock);
    m_enabled = enabled;
}

// Needs m_lock held for writing, since it may insert. The lower-case name is the map key, while
// the spelling of the first call is kept and becomes part of the catalogue's file name.
TGnuGettextInstance::TDomain *TGnuGettextInstance::domainFor(const QString &name)
{
    auto &slot = m_domains[name.toLower()];
    if (!slot) {
        slot = std::make_unique<TDomain>();
        slot->name = name;
        slot->directory = m_defaultDirectory;
        slot->curLang = m_curLang;
    }
    return slot.get();
}

// Runs under the write lock. Problems are collected instead of reported, because a reporter that
// looks up a text would wait for that same lock.
void TGnuGettextInstance::openCatalogue(TDomain &d, QStringList *problems)
{
    QString fileName = d.specificFilename;
    auto exists = [this](const QString &n) { return m_locator->FileExists(n) || QFileInfo::exists(n); };
    if (fileName.isEmpty()) {
        const QString tail = QStringLiteral("/LC_MESSAGES/") + d.name + QStringLiteral(".mo");
        // For de_AT the folder de_AT is tried first, then de.
        fileName = d.directory + d.curLang + tail;
        if (!exists(fileName))
            fileName = d.directory + d.curLang.left(2) + tail;
    }
    if (d.curLang.isEmpty() && d.specificFilename.isEmpty())
        fileName.clear();
    if (fileName.isEmpty() || !exists(fileName)) {
        // A missing catalogue is not reported as a problem; the domain's texts just stay
        // untranslated.
        d.openHasFailedBefore = true;
        return;
    }
    QString error;
    d.mofile = m_locator->GetMoFile(fileName, &error);
    if (!d.mofile) {
        // Refused once: the domain stays English until its language or folder changes.
        d.openHasFailedBefore = true;
        problems->append(error + QStringLiteral("\nTexts of the domain ") + d.name
                         + QStringLiteral(" are shown in English."));
        return;
    }
    // The translation of the empty id holds the header lines of the catalogue.
    const std::optional<QByteArray> header = d.mofile->gettext(QByteArray());
    QString contentType;
    for (const QString &line : QString::fromUtf8(header.value_or(QByteArray())).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("CONTENT-TYPE: "), Qt::CaseInsensitive)) {
            contentType = line.mid(14).trimmed();
            break;
        }
    }
    // Lookups decode with fromUtf8, so another charset would give garbled texts. A catalogue
    // without this header line is turned off too.
    if (!contentType.toUpper().contains(QLatin1String("CHARSET=UTF-8"))) {
        d.mofile.reset();
        d.enabled = false;
        problems->append(QStringLiteral("The translation for the language code ") + d.curLang
                         + QStringLiteral(" (in ") + fileName
                         + QStringLiteral(") does not have charset=utf-8 in its Content-Type. "
                                          "Translations are turned off."));
    }
}

// Must be called without m_lock held for writing, as ReportProblem takes it for reading.
void TGnuGettextInstance::report(const QStringList &problems)
{
    for (const QString &text : problems)
        ReportProblem(QStringLiteral("Localization problem"), text);
}

void TGnuGettextInstance::ReportProblem(const QString &caption, const QString &text)
{
    // Copied under the lock and called after its release, so the reporter may call back into this
    // object.
    GnuGetText::TProblemReporter reporter;
    {
        QReadLocker lock(&m_lock);
        reporter = m_reporter;
    }
    qWarning("%s: %s", qPrintable(caption), qPrintable(text));
    if (reporter)
        reporter(caption, text);
}

std::optional<QByteArray> TGnuGettextInstance::lookupUtf8(const QString &domain, const QByteArray &key)
{
    std::shared_ptr<TMoFile> mo;
    bool needOpen = false;
    {
        // A catalogue already open is served under the read lock, so such lookups do not block
        // each other; the write lock is taken when something may have to be opened.
        QReadLocker lock(&m_lock);
        if (!m_enabled)
            return std::nullopt;
        const auto it = m_domains.find(domain.toLower());
        if (it == m_domains.end()) {
            needOpen = true;
        } else {
            const TDomain &d = *it->second;
            if (!d.enabled)
                return std::nullopt;
            mo = d.mofile;
            needOpen = !mo && !d.openHasFailedBefore;
        }
    }
    if (needOpen) {
        QStringList problems;
        {
            QWriteLocker lock(&m_lock);
            TDomain *d = domainFor(domain);
            // Tested again, because another thread may have opened the catalogue, or failed to,
            // between the two locks.
            if (d->enabled && !d->mofile && !d->openHasFailedBefore)
                openCatalogue(*d, &problems);
            mo = d->enabled ? d->mofile : nullptr;
        }
        report(problems);
    }
    if (!mo)
        return std::nullopt;
    // No lock is held: mo keeps the catalogue alive even if UseLanguage closes the domain
    // meanwhile.
    return mo->gettext(key);
}

std::optional<QString> TGnuGettextInstance::lookup(const QString &domain, const QString &msgId)
{
    // The empty id would return the catalogue header as a text.
    if (msgId.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> found = lookupUtf8(domain, keyOf(msgId));
    if (!found)
        return std::nullopt;
    return restoreLineEnds(msgId, QString::fromUtf8(*found));
}

QString TGnuGettextInstance::gettext(const QString &msgId)
{
    return dgettext(getcurrenttextdomain(), msgId);
}

QString TGnuGettextInstance::dgettext(const QString &domain, const QString &msgId)
{
    return lookup(domain, msgId).value_or(msgId);
}

QString TGnuGettextInstance::ngettext(const QString &singular, const QString &plural, qint64 n)
{
    return dngettext(getcurrenttextdomain(), singular, plural, n);
}

QString TGnuGettextInstance::dngettext(const QString &domain, const QString &singular,
                                       const QString &plural, qint64 n)
{
    // A plural entry is stored under singular, NUL, plural, and its translation holds the forms
    // separated by NUL.
    QByteArray key = keyOf(singular);
    key.append('\0');
    key.append(keyOf(plural));
    const std::optional<QByteArray> found = lookupUtf8(domain, key);
    int index;
    QList<QByteArray> parts;
    if (!found) {
        // Without a translation the English rule applies, with -1 counted as singular.
        index = (n == 1 || n == -1) ? 0 : 1;
        return index == 0 ? singular : plural;
    }
    // The rule comes from the language code, not from the Plural-Forms line of the catalogue.
    index = GnuGetText::PluralFormIndex(GetCurrentLanguage(), n);
    parts = found->split('\0');
    // A catalogue with fewer forms than the rule expects gives its last one: index 2 with two
    // forms takes form 1. split returns at least one part, so the index is not negative.
    const QByteArray &form = parts.value(qMin<qsizetype>(index, parts.size() - 1));
    return restoreLineEnds(singular, QString::fromUtf8(form));
}

void TGnuGettextInstance::UseLanguage(const QString &languageCode)
{
    QString code = languageCode;
    if (code.isEmpty()) {
        code = qEnvironmentVariable("LANG");
        if (code.isEmpty())
            code = QLocale::system().name();
        // Reduces de_DE.UTF-8@euro to de_DE. A code given by the caller is not cut.
        code = code.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    }
    {
        QWriteLocker lock(&m_lock);
        m_curLang = code;
        // Closing lets the next lookup in each domain open the catalogue of the new language.
        for (auto &[name, d] : m_domains) {
            d->close();
            d->curLang = code;
        }
    }
    // Outside the lock: a listener may look texts up.
    NotifyLanguageChanged(code);
}

// Listeners are not owned and must unregister before they are destroyed. Null and duplicates are
// ignored.
void TGnuGettextInstance::RegisterWhenNewLanguageListener(IGnuGettextInstanceWhenNewLanguageListener *listener)
{
    const QMutexLocker lock(&m_listenersLock);
    if (listener && !m_whenNewLanguageListeners.contains(listener))
        m_whenNewLanguageListeners.append(listener);
}

void TGnuGettextInstance::UnregisterWhenNewLanguageListener(IGnuGettextInstanceWhenNewLanguageListener *listener)
{
    const QMutexLocker lock(&m_listenersLock);
    m_whenNewLanguageListeners.removeAll(listener);
}

void TGnuGettextInstance::NotifyLanguageChanged(const QString &languageCode)
{
    // A copy: a listener may unregister itself (or register another) while it is told.
    QList<IGnuGettextInstanceWhenNewLanguageListener *> listeners;
    {
        const QMutexLocker lock(&m_listenersLock);
        listeners = m_whenNewLanguageListeners;
    }
    for (IGnuGettextInstanceWhenNewLanguageListener *listener : std::as_const(listeners))
        listener->LanguageChanged(languageCode);
}

void TGnuGettextInstance::DomainChanged(const QString &) {}

void TGnuGettextInstance::DomainDirectoryChanged(const QString &, const QString &) {}

QString TGnuGettextInstance::GetCurrentLanguage() const
{
    QReadLocker lock(&m_lock);
    return m_curLang;
}

void TGnuGettextInstance::textdomain(const QString &domain)
{
    {
        QWriteLocker lock(&m_lock);
        m_curMsgDomain = domain;
    }
    DomainChanged(domain);
}

QString TGnuGettextInstance::getcurrenttextdomain() const
{
    QReadLocker lock(&m_lock);
    return m_curMsgDomain;
}

void TGnuGettextInstance::bindtextdomain(const QString &domain, const QString &directory)
{
    {
        QWriteLocker lock(&m_lock);
        TDomain *d = domainFor(domain);
        // Drops the old catalogue and a remembered failure. A specific file would take precedence
        // over the folder, so it is cleared too.
        d->close();
        d->specificFilename.clear();
        d->directory = withSlash(directory);
    }
    DomainDirectoryChanged(domain, withSlash(directory));
}

void TGnuGettextInstance::bindtextdomainToFile(const QString &domain, const QString &fileName)
{
    QWriteLocker lock(&m_lock);
    TDomain *d = domainFor(domain);
    d->close();
    // With no folder, GetListOfLanguages returns an empty list for this domain.
    d->directory.clear();
    d->specificFilename = fileName;
}

QStringList TGnuGettextInstance::GetListOfLanguages(const QString &domain)
{
    QString directory;
    QString name;
    {
        // A write lock, since domainFor may create the domain.
        QWriteLocker lock(&m_lock);
        TDomain *d = domainFor(domain);
        directory = d->directory;
        name = d->name;
    }
    QStringList result;
    if (directory.isEmpty())
        return result;
    const QString tail = QStringLiteral("/LC_MESSAGES/") + name + QStringLiteral(".mo");
    for (const QString &sub : QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(directory + sub + tail) && !result.contains(sub.toLower()))
            result.append(sub.toLower());
    }
    const QString dirLower = directory.toLower();
    const QString tailLower = tail.toLower();
    for (const QString &v : m_locator->VirtualFiles()) {
        if (!v.startsWith(dirLower) || !v.endsWith(tailLower))
            continue;
        // What lies between folder and tail is the language; a slash in it means a deeper folder.
        QString code = v.mid(dirLower.size(), v.size() - dirLower.size() - tailLower.size());
        if (code.isEmpty() || code.contains(QLatin1Char('/')))
            continue;
        // Registered names are lower case, so the country part is raised again: pt_br becomes
        // pt_BR.
        code = code.left(3) + code.mid(3).toUpper();
        if (!result.contains(code))
            result.append(code);
    }
    return result;
}

QString TGnuGettextInstance::GetTranslationProperty(const QString &propertyName)
{
    // Calls lookupUtf8 directly, as lookup refuses the empty id.
    const std::optional<QByteArray> header = lookupUtf8(getcurrenttextdomain(), QByteArray());
    const QString prefix = propertyName.toUpper() + QStringLiteral(": ");
    for (const QString &line : QString::fromUtf8(header.value_or(QByteArray())).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

TGnuGettextInstance &DefaultGettextInstance()
{
    struct Holder {
        TGnuGettextInstance instance;
        Holder()
            : instance(
                [] {
                    auto locator = std::make_shared<TFileLocator>();
                    // Files are registered before the instance exists. Resources come second and
                    // so replace an appended file of the same path.
                    locator->Analyze(programFile(), appendedTableOffset());
                    locator->AnalyzeVirtualResources(programFolder());
                    return locator;
                }(),
                programFolder() + QStringLiteral("/locale"))
        {
        }
        // This body runs before the instance member is destroyed, so the flag is up before the
        // object goes.
        ~Holder() { g_unitEnded = true; }
    };
    static Holder holder;
    return holder.instance;
}

// ------------------------------------------------------------------------- unit routines

namespace GnuGetText {

namespace {

// A domain list with its own lock: the resource-string list is read by worker threads.
struct TDomainList {
    mutable QReadWriteLock lock;
    QStringList domains{QStringLiteral("default")};

    QString translate(const QString &text) const
    {
        if (text.isEmpty() || g_unitEnded)
            return text;
        // Held during the lookups, so a problem reporter called from here must not add a
        // resource-string domain, which needs the write lock.
        QReadLocker locker(&lock);
        for (const QString &d : domains) {
            const std::optional<QString> t = DefaultGettextInstance().lookup(d, text);
            // A translation equal to the text counts as none, and the next domain is tried.
            if (t && *t != text)
                return *t;
        }
        return text;
    }
};

TDomainList &resourceStringDomains()
{
    static TDomainList list;
    return list;
}

TDomainList &componentDomains()
{
    static TDomainList list;
    return list;
}

} // namespace

QString gettext(const char *msgId) { return gettext(QString::fromUtf8(msgId)); }

QString gettext(const QString &msgId)
{
    return g_unitEnded ? msgId : DefaultGettextInstance().gettext(msgId);
}

QString dgettext(const QString &domain, const char *msgId) { return dgettext(domain, QString::fromUtf8(msgId)); }

QString dgettext(const QString &domain, const QString &msgId)
{
    return g_unitEnded ? msgId : DefaultGettextInstance().dgettext(domain, msgId);
}

QString ngettext(const char *singular, const char *plural, qint64 n)
{
    // The instance is gone by then, so the English choice of dngettext is made here.
    if (g_unitEnded)
        return QString::fromUtf8(n == 1 || n == -1 ? singular : plural);
    return DefaultGettextInstance().ngettext(QString::fromUtf8(singular), QString::fromUtf8(plural), n);
}

QString dngettext(const QString &domain, const char *singular, const char *plural, qint64 n)
{
    if (g_unitEnded)
        return QString::fromUtf8(n == 1 || n == -1 ? singular : plural);
    return DefaultGettextInstance().dngettext(domain, QString::fromUtf8(singular),
                                              QString::fromUtf8(plural), n);
}

QString GetCurrentLanguage() { return DefaultGettextInstance().GetCurrentLanguage(); }

void UseLanguage(const QString &languageCode) { DefaultGettextInstance().UseLanguage(languageCode); }

QString LoadResString(const char *msgId) { return LoadResString(QString::fromUtf8(msgId)); }

QString LoadResString(const QString &msgId) { return resourceStringDomains().translate(msgId); }

void AddResourceStringDomain(const QString &domain)
{
    TDomainList &list = resourceStringDomains();
    QWriteLocker locker(&list.lock);
    // Lookups ignore the case of domain names, so the comparison does too. Domains are searched in
    // the order they were added.
    if (!list.domains.contains(domain, Qt::CaseInsensitive))
        list.domains.append(domain);
}

QStringList ResourceStringDomains()
{
    TDomainList &list = resourceStringDomains();
    QReadLocker locker(&list.lock);
    return list.domains;
}

void SetProblemReporter(TProblemReporter reporter)
{
    DefaultGettextInstance().SetProblemReporter(std::move(reporter));
}

QString ComponentText(const QString &text) { return componentDomains().translate(text); }

bool UnitEnded() { return g_unitEnded; }

int PluralFormIndex(const QString &languageCode, qint64 number)
{
    const QString code = languageCode.toLower();
    const QString two = code.left(2);
    // Magnitude without overflow: the smallest qint64 has no positive counterpart, so 1 is added
    // before the negation and again afterwards as unsigned.
    const quint64 n = number < 0 ? quint64(-(number + 1)) + 1 : quint64(number);
    const quint64 n10 = n % 10;
    const quint64 n100 = n % 100;
    // 0 and 1 share the singular. pt_br is compared in full, as other pt codes take the default
    // rule at the end.
    if (code == QLatin1String("pt_br") || two == QLatin1String("fr") || two == QLatin1String("fa"))
        return n <= 1 ? 0 : 1;
    if (two == QLatin1String("hu") || two == QLatin1String("ko") || two == QLatin1String("zh")
        || two == QLatin1String("ja") || two == QLatin1String("tr"))
        return 0;
    // 21 gives 0, 11 gives 1, and zero has a form of its own, 2.
    if (two == QLatin1String("lv"))
        return (n10 == 1 && n100 != 11) ? 0 : (n != 0 ? 1 : 2);
    if (two == QLatin1String("ga"))
        return n == 1 ? 0 : (n == 2 ? 1 : 2);
    // 21 gives 0, 22 gives 1, 12 and 20 give 2.
    if (two == QLatin1String("lt"))
        return (n10 == 1 && n100 != 11) ? 0 : ((n10 >= 2 && (n100 < 10 || n100 >= 20)) ? 1 : 2);
    // 21 gives 0, 22 gives 1, 5 and 12 give 2.
    if (two == QLatin1String("ru") || two == QLatin1String("uk") || two == QLatin1String("hr"))
        return (n10 == 1 && n100 != 11) ? 0
               : ((n10 >= 2 && n10 <= 4 && (n100 < 10 || n100 >= 20)) ? 1 : 2);
    // The whole number decides, not its last digit: 3 gives 1, but 23 gives 2.
    if (two == QLatin1String("cs") || two == QLatin1String("sk"))
        return n == 1 ? 0 : ((n >= 2 && n <= 4) ? 1 : 2);
    // 1 alone is singular, so 21 gives 2, while 22 gives 1 and 12 gives 2.
    if (two == QLatin1String("pl"))
        return n == 1 ? 0 : ((n10 >= 2 && n10 <= 4 && (n100 < 10 || n100 >= 20)) ? 1 : 2);
    // The last two digits decide: 101 gives 0, 102 gives 1, 103 gives 2 and 105 gives 3.
    if (two == QLatin1String("sl"))
        return n100 == 1 ? 0 : (n100 == 2 ? 1 : ((n100 == 3 || n100 == 4) ? 2 : 3));
    return n == 1 ? 0 : 1;
}

} // namespace GnuGetText
