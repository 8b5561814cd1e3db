/*
 * Keeps window ids in most-recently-used order and maps a file extension to its type.
 */
#include "editor/QueltofrmTypes.h"

void TIdList::Clear()
{
    m_list.clear();
    m_idNr = 0;
}

int TIdList::NewId()
{
    // Counting up before returning keeps 0 free as the "no window" result of the other methods.
    return ++m_idNr;
}

int TIdList::IndexOf(int id) const
{
    return int(m_list.indexOf(id));
}

void TIdList::Add(int id)
{
    m_list.removeAll(id);
    m_list.prepend(id);
}

int TIdList::Remove(int id)
{
    m_list.removeOne(id);
    return m_list.isEmpty() ? 0 : m_list.first();
}

int TIdList::Next()
{
    if (m_list.size() < 2)
        return 0;
    // With ids 3, 1, 2 this gives 2, 3, 1 and returns 2; Previous() undoes it.
    m_list.prepend(m_list.takeLast());
    return m_list.first();
}

int TIdList::Previous()
{
    if (m_list.size() < 2)
        return 0;
    m_list.append(m_list.takeFirst());
    return m_list.first();
}

TFileTypes FileTypeOfExt(const QString &ext, const QStringList &typeLists, TFileTypes def)
{
    QString e = ext;
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    for (int t = 0; t < typeLists.size(); ++t) {
        const QStringList entries = typeLists.at(t).split(QLatin1Char(','));
        for (const QString &entry : entries) {
            // The position of the list is itself the enum value, so the lists must follow the
            // enum's order; the first match wins.
            if (entry.trimmed() == e)
                return TFileTypes(t);
        }
    }
    return def;
}
