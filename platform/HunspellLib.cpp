/*
 * Binds the Hunspell C functions at run time and wraps one dictionary handle per object.
 * THunspellLib::Load must succeed before THunspellDict::Open, which creates the handle; the
 * constructor then reads the dictionary's encoding from it. From then on words pass through encode
 * on their way in and suggestions through decode on their way out. Creating and freeing handles
 * share one process-wide lock; checking words takes none.
 */
#include "platform/HunspellLib.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <dlfcn.h>

void THunspellLib::TModuleCloser::operator()(void *module) const
{
    if (module)
        dlclose(module);
}

THunspellLib::THunspellLib(QString libraryName)
    : m_libraryName(std::move(libraryName))
{
}

THunspellLib::~THunspellLib() = default;

THunspellLib &THunspellLib::Instance()
{
    static THunspellLib lib;
    // Static initialisation runs Load once even when several threads arrive together; a failed
    // load is not repeated here.
    static const bool loaded = lib.Load();
    Q_UNUSED(loaded);
    return lib;
}

namespace {

template <typename F>
bool bind(void *module, const char *name, F &target, QString &error)
{
    void *address = dlsym(module, name);
    if (!address) {
        error = QStringLiteral("entry point %1 missing").arg(QString::fromLatin1(name));
        return false;
    }
    target = reinterpret_cast<F>(address);
    return true;
}

} // namespace

bool THunspellLib::Load()
{
    if (m_available)
        return true;
    m_error.clear();
    // Owns the module from the start, so a return on a missing entry point closes it again.
    // RTLD_NOW makes unresolved functions fail here instead of at a later call.
    std::unique_ptr<void, TModuleCloser> module(dlopen(QFile::encodeName(m_libraryName).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!module) {
        const char *why = dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : m_libraryName + QStringLiteral(": cannot be loaded");
        return false;
    }
    // Filled apart from m_entry, which therefore stays empty unless every lookup succeeds.
    TEntryPoints entry;
    void *h = module.get();
    if (!bind(h, "Hunspell_create", entry.Create, m_error) || !bind(h, "Hunspell_destroy", entry.Destroy, m_error)
        || !bind(h, "Hunspell_spell", entry.Spell, m_error) || !bind(h, "Hunspell_suggest", entry.Suggest, m_error)
        || !bind(h, "Hunspell_free_list", entry.FreeList, m_error) || !bind(h, "Hunspell_add", entry.Add, m_error)
        || !bind(h, "Hunspell_remove", entry.Remove, m_error)
        || !bind(h, "Hunspell_get_dic_encoding", entry.GetDicEncoding, m_error))
        return false;
    m_module = std::move(module);
    m_entry = entry;
    m_available = true;
    return true;
}

namespace {

// Hunspell's SET names -> names the converters know ("microsoft-cp1251" -> "windows-1251").
QByteArray codecNameOf(const QByteArray &set)
{
    // The cuts at 12 and 8 are the lengths of the prefixes: "ISO8859-2" becomes "ISO-8859-2".
    // Other names pass through in upper case.
    const QByteArray upper = set.trimmed().toUpper();
    if (upper.startsWith("MICROSOFT-CP"))
        return "windows-" + upper.mid(12);
    if (upper.startsWith("ISO8859-"))
        return "ISO-8859-" + upper.mid(8);
    return upper;
}

// Opens the file as a real test of access; isFile keeps out directories.
bool readable(const QString &fileName)
{
    QFile f(fileName);
    return QFileInfo(fileName).isFile() && f.open(QIODevice::ReadOnly);
}

} // namespace

std::mutex &THunspellLib::BuildLock()
{
    // Two objects made or freed at once on two threads would corrupt the shared table.
    static std::mutex lock;
    return lock;
}

void THunspellDict::THandleDeleter::operator()(Hunhandle *h) const
{
    if (!h || !destroy)
        return;
    const std::lock_guard<std::mutex> guard(THunspellLib::BuildLock());
    destroy(h);
}

std::unique_ptr<THunspellDict> THunspellDict::Open(const THunspellLib &lib, const QString &affFile,
                                                   const QString &dicFile, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<THunspellDict>();
    };
    if (!lib.Available())
        return fail(QStringLiteral("The Hunspell library %1 is not available").arg(lib.LibraryName()));
    for (const QString &f : {affFile, dicFile})
        if (!readable(f))
            return fail(QStringLiteral("Cannot read the dictionary file %1").arg(f));
    Hunhandle *handle = nullptr;
    {
        // The lock ends with this block: a later failure return destroys the dictionary, whose
        // deleter takes the same non-recursive mutex and would wait for itself.
        const std::lock_guard<std::mutex> guard(THunspellLib::BuildLock());
        handle = lib.EntryPoints().Create(QFile::encodeName(affFile).constData(), QFile::encodeName(dicFile).constData());
    }
    if (!handle)
        return fail(QStringLiteral("Cannot open the dictionary %1").arg(affFile));
    std::unique_ptr<THunspellDict> dict(new THunspellDict(lib.EntryPoints(), handle));
    const QByteArray codec = codecNameOf(dict->m_encodingName.toLatin1());
    // Checked once here, so that encode can rely on a converter for this name.
    if (!dict->m_utf8 && !QStringEncoder(codec.constData()).isValid())
        return fail(QStringLiteral("The dictionary %1 uses the unknown encoding %2").arg(affFile, dict->m_encodingName));
    return dict;
}

// The handle is owned from the initialiser list on, so it is freed however the object ends.
// m_entry only refers to the library object's table of functions.
THunspellDict::THunspellDict(const THunspellLib::TEntryPoints &entry, Hunhandle *handle)
    : m_entry(entry)
    , m_handle(handle, THandleDeleter{entry.Destroy})
{
    const char *set = m_entry.GetDicEncoding(handle);
    // With no name reported, Latin-1 is assumed.
    m_encodingName = set ? QString::fromLatin1(set) : QStringLiteral("ISO8859-1");
    const QByteArray codec = codecNameOf(m_encodingName.toLatin1());
    m_utf8 = codec == "UTF-8" || codec == "UTF8";
    if (!m_utf8)
        m_codecName = codec;
}

bool THunspellDict::encode(const QString &word, QByteArray &out) const
{
    if (m_utf8) {
        out = word.toUtf8();
        return true;
    }
    // A new converter for each word, so that an error in one word does not carry over to the next.
    QStringEncoder encoder(m_codecName.constData());
    out = encoder.encode(word);
    return !encoder.hasError();
}

QString THunspellDict::decode(const char *text) const
{
    if (m_utf8)
        return QString::fromUtf8(text);
    QStringDecoder decoder(m_codecName.constData());
    return decoder.decode(QByteArrayView(text));
}

bool THunspellDict::Spell(const QString &word) const
{
    QByteArray bytes;
    if (!encode(word, bytes))
        return false;
    return m_entry.Spell(m_handle.get(), bytes.constData()) != 0;
}

QStringList THunspellDict::Suggest(const QString &word) const
{
    QStringList result;
    QByteArray bytes;
    if (!encode(word, bytes))
        return result;
    char **list = nullptr;
    const int n = m_entry.Suggest(m_handle.get(), &list, bytes.constData());
    for (int i = 0; i < n && list; ++i)
        if (list[i])
            result.append(decode(list[i]));
    // The list was allocated by Hunspell and goes back to it with the same count; decode has
    // already copied the words.
    if (list)
        m_entry.FreeList(m_handle.get(), &list, n);
    return result;
}

bool THunspellDict::Add(const QString &word)
{
    QByteArray bytes;
    if (!encode(word, bytes))
        return false;
    // The result of the call is not used: true means only that the word could be encoded and was
    // handed over.
    m_entry.Add(m_handle.get(), bytes.constData());
    return true;
}

bool THunspellDict::Remove(const QString &word)
{
    QByteArray bytes;
    if (!encode(word, bytes))
        return false;
    m_entry.Remove(m_handle.get(), bytes.constData());
    return true;
}
