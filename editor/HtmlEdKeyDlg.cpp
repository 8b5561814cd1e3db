#include "editor/HtmlEdKeyDlg.h"

#include "foundation/GnuGetText.h"
#include "platform/SaveFile.h"

#include <QAction>
#include <QFile>
#include <QtEndian>
#include <QVariant>

namespace QueltoAction {

namespace {
constexpr const char *kTag = "queltoTag";
constexpr const char *kShortCut = "queltoShortCut";
constexpr const char *kCategory = "queltoCategory";
constexpr const char *kSecondShortCut = "queltoSecondShortCut";
} // namespace

int Tag(const QAction *action) { return action->property(kTag).toInt(); }
void SetTag(QAction *action, int tag) { action->setProperty(kTag, tag); }
quint16 ShortCut(const QAction *action) { return quint16(action->property(kShortCut).toUInt()); }

void SetShortCut(QAction *action, quint16 shortCut)
{
    action->setProperty(kShortCut, uint(shortCut));
    // Menus show the key as text only.
    const QString text = SynKeys::ShortCutToText(shortCut);
    QString plain = action->text();
    const int tab = plain.indexOf(u'\t');
    if (tab >= 0)
        plain.truncate(tab);
    action->setText(text.isEmpty() ? plain : plain + u'\t' + text);
}

quint16 SecondShortCut(const QAction *action) { return quint16(action->property(kSecondShortCut).toUInt()); }
void SetSecondShortCut(QAction *action, quint16 shortCut) { action->setProperty(kSecondShortCut, uint(shortCut)); }

QString Category(const QAction *action) { return action->property(kCategory).toString(); }
void SetCategory(QAction *action, const QString &category) { action->setProperty(kCategory, category); }

QString Hint(const QAction *action)
{
    if (!action->statusTip().isEmpty())
        return action->statusTip();
    QString t = action->text();
    const int tab = t.indexOf(u'\t');
    if (tab >= 0)
        t.truncate(tab);
    return t.remove(u'&');
}

QAction *Setup(QAction *action, int tag, quint16 shortCut, const QString &category, const QString &hint)
{
    SetTag(action, tag);
    SetCategory(action, category);
    if (!hint.isEmpty())
        action->setStatusTip(hint);
    // The key joins the menu text later (SetShortCut), once the text is translated.
    action->setProperty(kShortCut, uint(shortCut));
    return action;
}

} // namespace QueltoAction

namespace {

struct EditorCommandDef { int value; const char *name; };

const EditorCommandDef kEditorCommands[] = {
    {1, N_("One character left")}, {2, N_("One character right")}, {3, N_("One line up")},
    {4, N_("One line down")}, {5, N_("Word left")}, {6, N_("Word right")},
    {7, N_("To line start")}, {8, N_("To line end")}, {9, N_("One page up")},
    {10, N_("One page down")}, {13, N_("Top of page")}, {14, N_("End of page")},
    {15, N_("Begin of text")}, {16, N_("End of text")}, {101, N_("Select character left")},
    {102, N_("Select character right")}, {103, N_("Select line up")}, {104, N_("Select line down")},
    {109, N_("Select page up")}, {110, N_("Select page down")}, {105, N_("Select word left")},
    {106, N_("Select word right")}, {107, N_("Select to line start")}, {108, N_("Select to line end")},
    {115, N_("Select to begin of text")}, {116, N_("Select to end of text")}, {199, N_("Select all")},
    {501, N_("Delete character left")}, {502, N_("Delete character")}, {503, N_("Delete word")},
    {504, N_("Delete word left")}, {507, N_("Delete line")}, {505, N_("Delete to line start")},
    {506, N_("Delete to line end")}, {508, N_("Delete all")}, {509, N_("Line break")},
    {510, N_("Insert line")}, {211, N_("Scroll up")}, {212, N_("Scroll down")}, {603, N_("Cut")},
    {201, N_("Copy")}, {604, N_("Paste")}, {223, N_("Insert/Overwrite")}, {610, N_("Block indent")},
    {611, N_("Block unindent")}, {612, N_("Tab")}, {613, N_("Back tab")}, {231, N_("Normal mode")},
    {232, N_("Column mode")}, {233, N_("Row mode")}, {490, N_("Help")},
    {301, N_("To marker 0")}, {302, N_("To marker 1")}, {303, N_("To marker 2")},
    {304, N_("To marker 3")}, {305, N_("To marker 4")}, {306, N_("To marker 5")},
    {307, N_("To marker 6")}, {308, N_("To marker 7")}, {309, N_("To marker 8")},
    {310, N_("To marker 9")},
    {351, N_("Set marker 0")}, {352, N_("Set marker 1")}, {353, N_("Set marker 2")},
    {354, N_("Set marker 3")}, {355, N_("Set marker 4")}, {356, N_("Set marker 5")},
    {357, N_("Set marker 6")}, {358, N_("Set marker 7")}, {359, N_("Set marker 8")},
    {360, N_("Set marker 9")},
    {625, N_("To upper case")}, {626, N_("To lower case")}, {198, N_("Select word")},
};

bool isCommandAction(const QAction *a) { return a && QueltoAction::Tag(a) >= QueltoAction::FirstCommandTag; }

// Clears the key of every stroke that holds it.
void releaseShortCut(TSynEditKeyStrokes &ks, quint16 sc)
{
    if (sc == 0)
        return;
    for (int i = ks.FindShortCut(sc); i >= 0; i = ks.FindShortCut(sc))
        ks[i].SetShortCut(0);
}

} // namespace

void TCategoryItem::AddCommand(int value, const QString &name, bool translate)
{
    FCommands.append({value, name, translate});
}

QString TCategoryItem::Name(int i) const
{
    const TIdentMapEntry &e = FCommands[i];
    return e.Translate ? GnuGetText::gettext(e.Name) : e.Name;
}

TQueltoCommands::TQueltoCommands()
{
    auto editor = std::make_unique<TCategoryItem>(QStringLiteral("Editor"));
    for (const EditorCommandDef &c : kEditorCommands)
        editor->AddCommand(c.value, QString::fromLatin1(c.name), true);
    m_items.push_back(std::move(editor));
}

int TQueltoCommands::EditorCommandCount() { return int(std::size(kEditorCommands)); }
int TQueltoCommands::EditorCommand(int i) { return kEditorCommands[i].value; }

int TQueltoCommands::IndexOf(const QString &category) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Category().compare(category, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList TQueltoCommands::Categories() const
{
    QStringList list;
    for (const auto &item : m_items)
        list.append(item->Category());
    return list;
}

void TQueltoCommands::AddCommand(const QString &category, const QString &name, int value)
{
    int i = IndexOf(category);
    if (i < 0) {
        m_items.push_back(std::make_unique<TCategoryItem>(category));
        i = Count() - 1;
    }
    m_items[i]->AddCommand(value, name);
}

QString TQueltoCommands::GetCommandName(int command, int categoryIndex) const
{
    auto lookIn = [command](const TCategoryItem &c) -> QString {
        for (int j = 0; j < c.Count(); ++j)
            if (c.Command(j).Value == command)
                return c.Name(j);
        return {};
    };
    if (categoryIndex >= 0 && categoryIndex < Count())
        return lookIn(*m_items[categoryIndex]);
    for (const auto &item : m_items) {
        const QString name = lookIn(*item);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

bool TQueltoCommands::FindCommandCategory(int command, int &categoryIndex, QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCategoryItem &c = *m_items[i];
        for (int j = 0; j < c.Count(); ++j)
            if (c.Command(j).Value == command) {
                categoryIndex = i;
                name = c.Name(j);
                return true;
            }
    }
    return false;
}

TQueltoCommands &QueltoCommands()
{
    static TQueltoCommands commands;
    return commands;
}

namespace KeyLayout {

void SetDefaultKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &mainActions,
                          const TActionList &docActions)
{
    ks.SetDefaultEditorKeys();
    AddActionKeyStrokes(ks, mainActions);
    AddActionKeyStrokes(ks, docActions);
}

void AddActionKeyStrokes(TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (const QAction *a : actions) {
        if (!isCommandAction(a))
            continue;
        const quint16 sc = QueltoAction::ShortCut(a);
        releaseShortCut(ks, sc);
        ks.Add(quint16(QueltoAction::Tag(a)), sc);
    }
}

void AddMissingEditorCommands(TSynEditKeyStrokes &ks)
{
    for (const EditorCommandDef &c : kEditorCommands)
        if (ks.FindCommand(quint16(c.value)) < 0)
            ks.Add(quint16(c.value));
}

void AddMissingActionCommands(TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (const QAction *a : actions) {
        if (!isCommandAction(a) || ks.FindCommand(quint16(QueltoAction::Tag(a))) >= 0)
            continue;
        const quint16 sc = QueltoAction::ShortCut(a);
        ks.Add(quint16(QueltoAction::Tag(a)), ks.FindShortCut(sc) < 0 ? sc : 0);
    }
}

void RegisterActionCommands(TQueltoCommands &commands, const TActionList &actions)
{
    for (const QAction *a : actions)
        if (isCommandAction(a))
            commands.AddCommand(QueltoAction::Category(a), QueltoAction::Hint(a), QueltoAction::Tag(a));
}

void UpdateKeyStrokes(const TSynEditKeyStrokes &ks, const TActionList &actions)
{
    for (QAction *a : actions) {
        if (!a)
            continue;
        const int i = ks.FindCommand(quint16(QueltoAction::Tag(a)));
        if (QueltoAction::Tag(a) > 0 && i >= 0)
            QueltoAction::SetShortCut(a, ks[i].ShortCut());
    }
}

bool LoadFromFile(const QString &fileName, TSynEditKeyStrokes &ks)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    if (head.size() != 4)
        return false;
    const qint64 n = qFromLittleEndian<qint32>(head.constData());
    if (f.size() != n * 10 + 4)
        return false;
    return ks.FromBytes(head + f.readAll());
}

bool SaveToFile(const QString &fileName, const TSynEditKeyStrokes &ks, QString *errorText)
{
    QString reason;
    if (WriteFileAtomic(fileName, ks.ToBytes(), &reason))
        return true;
    if (errorText)
        *errorText = GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\"")
                         .replace(QLatin1String("%s"), fileName)
                     + QStringLiteral("\r\n") + reason;
    return false;
}

bool InitKeyStrokes(TSynEditKeyStrokes &ks, const QString &fileName, const TActionList &mainActions,
                    const TActionList &docActions)
{
    ks.Clear();
    if (LoadFromFile(fileName, ks)) {
        AddMissingEditorCommands(ks);
        AddMissingActionCommands(ks, mainActions);
        AddMissingActionCommands(ks, docActions);
        return true;
    }
    SetDefaultKeyStrokes(ks, mainActions, docActions);
    return false;
}

QAction *FindActionForShortCut(const TActionList &actions, quint16 shortCut)
{
    if (shortCut == 0)
        return nullptr;
    for (QAction *a : actions)
        if (a && QueltoAction::ShortCut(a) == shortCut)
            return a;
    for (QAction *a : actions)
        if (a && QueltoAction::SecondShortCut(a) == shortCut)
            return a;
    return nullptr;
}

} // namespace KeyLayout
