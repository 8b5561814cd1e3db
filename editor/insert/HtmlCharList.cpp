/*
 * Reads character list files into groups of entries and answers look-ups between entity and code
 * point. Bytes are decoded, split into lines and appended to the groups, so several files can be
 * loaded one after the other. m_charList takes the entries of all groups by name while loading;
 * the two ISO tables cover one group, are built on the first look-up and are dropped by the next
 * load.
 */
#include "editor/insert/HtmlCharList.h"

#include "foundation/StringUtils.h"
#include "platform/Win1252.h"

#include <QFile>

namespace {

// Trim of blanks and control characters at both ends.
QString trimLine(const QString &s)
{
    int b = 0, e = int(s.size());
    // The carriage return that splitting at line feeds leaves behind goes here too; a no-break
    // space lies above the blank and stays.
    while (b < e && s[b] <= u' ')
        ++b;
    while (e > b && s[e - 1] <= u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString THtmlCharList::DecodeListFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return Win1252::decode(bytes);
}

bool THtmlCharList::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LoadFromBytes(f.readAll());
    return true;
}

void THtmlCharList::LoadFromBytes(const QByteArray &bytes) { LoadFromText(DecodeListFile(bytes)); }

// Finds the group or appends it. The groups are held by pointer, so their addresses stay the same
// when the vector grows.
THtmlCharGroup *THtmlCharList::groupFor(const QString &name)
{
    const int i = GroupIndex(name);
    if (i >= 0)
        return m_groups[size_t(i)].get();
    m_groups.push_back(std::make_unique<THtmlCharGroup>(name));
    return m_groups.back().get();
}

void THtmlCharList::LoadFromText(const QString &text)
{
    m_isoValid = false;
    QString current;
    bool haveGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = trimLine(raw);
        // This also ensures that line[1] exists in the test for "##" below.
        if (line.size() <= 1)
            continue;
        if (line[0] == u'#') {
            if (line[1] == u'#') {
                current = line.mid(2);
                // The last "##" heading read decides, so a file loaded later can move the ISO
                // group to another one.
                m_isoName = current;
            } else {
                current = line.mid(1);
            }
            haveGroup = true;
            groupFor(current);
            continue;
        }
        QString rest = line;
        const QString desc = ReadNextString(rest, QLatin1Char('|'));
        const QString name = ReadNextString(rest, QLatin1Char('|'));
        const QString codeText = ReadNextString(rest, QLatin1Char('|')).trimmed();
        bool ok = false;
        int code = codeText.toInt(&ok);
        // A missing, negative or non-decimal code becomes 0, and the entry is still kept with its
        // description and name.
        if (!ok || code < 0)
            code = 0;
        // Entries ahead of the first heading are collected in a group with an empty name.
        if (!haveGroup) {
            haveGroup = true;
            current.clear();
        }
        groupFor(current)->AddCommand(desc, name, code);
        // A name met again keeps its first code, also when the second one comes from a file loaded
        // later.
        if (!m_charList.contains(name))
            m_charList.insert(name, code);
    }
}

int THtmlCharList::GroupIndex(const QString &name) const
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->GroupName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void THtmlCharList::buildIsoCache() const
{
    m_isoByValue.clear();
    m_isoByName.clear();
    // Set before the early returns, so that a list without an ISO group is searched once and then
    // answers from empty tables until the next load.
    m_isoValid = true;
    if (m_isoName.isEmpty())
        return;
    const int g = GroupIndex(m_isoName);
    if (g < 0)
        return;
    for (const THtmlChar &c : m_groups[size_t(g)]->Chars()) {
        // The first entry wins in both directions: a code with two entities gives the one that
        // stands first in the group. Names are compared with their case, which keeps "&Auml;"
        // apart from "&auml;".
        if (!m_isoByValue.contains(c.Value))
            m_isoByValue.insert(c.Value, c.Name);
        if (!m_isoByName.contains(c.Name))
            m_isoByName.insert(c.Name, c.Value);
    }
}

QString THtmlCharList::GetHtmlName(int value) const
{
    if (!m_isoValid)
        buildIsoCache();
    return m_isoByValue.value(value);
}

int THtmlCharList::GetIsoChar(const QString &name) const
{
    if (!m_isoValid)
        buildIsoCache();
    return m_isoByName.value(name, 0);
}

int THtmlCharList::GetUnicodeChar(const QString &name) const { return m_charList.value(name, 0); }
