/*
 * Finds interface texts that were left in English. The collectors walk a widget tree and append
 * texts to a list; the two checks then compare such a list with the catalogues and return the
 * suspects without duplicates. One check looks up the exact text through gettext, the other reads
 * the .mo resources itself to match captions that have lost their "&" or gained a shortcut. Two of
 * the collectors share their progress through a set the caller passes in.
 */
#include "LanguageWalk.h"

#include "foundation/GnuGetText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtEndian>

namespace LanguageWalk {

// The texts a user sees in a window or menu: captions, labels, items, tips.
void CollectTexts(QWidget *w, QStringList &out, QSet<const QObject *> &seen)
{
    // A menu can be reached both through its action and as a child widget, so the set keeps it
    // from being walked twice. Passing the same set to several calls skips what earlier ones
    // covered.
    if (!w || seen.contains(w))
        return;
    seen.insert(w);
    auto add = [&out](QString t) {
        // Menu texts may carry a shortcut after a tab, which is no part of the message id:
        // "Open\tCtrl+O" is kept as "Open".
        const qsizetype tab = t.indexOf(u'\t');
        if (tab >= 0)
            t.truncate(tab);
        if (!t.trimmed().isEmpty())
            out << t;
    };
    if (w->isWindow())
        add(w->windowTitle());
    for (QAction *a : w->actions()) {
        if (a->isSeparator() || seen.contains(a))
            continue;
        seen.insert(a);
        add(a->text());
        // Qt derives a missing tool tip from the action's text, so one that equals the text
        // without "&" adds nothing new.
        if (a->toolTip() != QString(a->text()).remove(u'&'))
            add(a->toolTip());
        if (QMenu *sub = a->menu())
            CollectTexts(sub, out, seen);
    }
    if (auto *menu = qobject_cast<QMenu *>(w))
        add(menu->title());
    // Only labels set explicitly to rich text are left out; those that let Qt detect the format
    // are still taken.
    if (auto *l = qobject_cast<QLabel *>(w); l && l->textFormat() != Qt::RichText)
        add(l->text());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        add(b->text());
    add(w->toolTip());
    if (auto *e = qobject_cast<QLineEdit *>(w))
        add(e->placeholderText());
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        add(e->placeholderText());
    if (auto *e = qobject_cast<QTextEdit *>(w))
        add(e->placeholderText());
    if (auto *g = qobject_cast<QGroupBox *>(w))
        add(g->title());
    // The tab bar inside a tab widget is visited again as a child, so these texts may come twice;
    // both checks remove duplicates.
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        for (int i = 0; i < tabs->count(); ++i) {
            add(tabs->tabText(i));
            add(tabs->tabToolTip(i));
        }
    if (auto *bar = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < bar->count(); ++i) {
            add(bar->tabText(i));
            add(bar->tabToolTip(i));
        }
    if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable())
        for (int i = 0; i < c->count(); ++i)
            add(c->itemText(i));
    if (auto *c = qobject_cast<QComboBox *>(w); c && c->isEditable())
        add(c->lineEdit() ? c->lineEdit()->placeholderText() : QString());
    // Items of the item widgets, and the column headers of every item view.
    constexpr int kMaxItems = 500;
    if (auto *list = qobject_cast<QListWidget *>(w))
        for (int i = 0; i < qMin(list->count(), kMaxItems); ++i) {
            add(list->item(i)->text());
            add(list->item(i)->toolTip());
        }
    if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
        // Walks the tree level by level and counts items, not columns. When the limit of 500 is
        // reached, it is the deeper levels that are cut off.
        int left = kMaxItems;
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            items << tree->topLevelItem(i);
        while (!items.isEmpty() && left-- > 0) {
            QTreeWidgetItem *item = items.takeFirst();
            for (int c = 0; c < item->columnCount(); ++c) {
                add(item->text(c));
                add(item->toolTip(c));
            }
            for (int i = 0; i < item->childCount(); ++i)
                items << item->child(i);
        }
    }
    // Cells that never got an item return null and are skipped.
    if (auto *table = qobject_cast<QTableWidget *>(w))
        for (int r = 0; r < qMin(table->rowCount(), kMaxItems); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem *item = table->item(r, c))
                    add(item->text());
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
        const QAbstractItemModel *model = view->model();
        auto *tree = qobject_cast<QTreeView *>(view);
        auto *table = qobject_cast<QTableView *>(view);
        // isVisibleTo() asks whether the header would show if the table did, so tables in a window
        // not yet shown, or on a hidden page, are covered too.
        if ((tree && !tree->isHeaderHidden()) || (table && table->horizontalHeader()->isVisibleTo(table)))
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                add(model->headerData(c, Qt::Horizontal).toString());
        if (table && table->verticalHeader()->isVisibleTo(table))
            for (int r = 0; r < qMin(model->rowCount(view->rootIndex()), kMaxItems); ++r)
                add(model->headerData(r, Qt::Vertical).toString());
    }
    // Only direct children, since the recursion reaches the rest. This includes dialogs parented
    // to w.
    for (QWidget *child : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        CollectTexts(child, out, seen);
}

// Texts that are still the English message id of a translation the catalogues hold.
QStringList Untranslated(const QStringList &texts)
{
    QStringList bad;
    for (const QString &t : texts) {
        for (const char *domain : {"default", "dialogs", "Units", "Runtime10"}) {
            // gettext hands back the id itself when it has no translation. A different result
            // therefore means the shown text is still an id that could have been translated:
            // "Open" with a German entry "Öffnen" is reported as "Open (default)". The first
            // matching domain is enough.
            if (GnuGetText::dgettext(QString::fromLatin1(domain), t) != t) {
                bad << QStringLiteral("%1 (%2)").arg(t, QString::fromLatin1(domain));
                break;
            }
        }
    }
    bad.removeDuplicates();
    return bad;
}

// Needs a set of its own: with one already filled by CollectTexts, the widgets in it would be
// skipped along with their tips.
void CollectTips(QWidget *w, QStringList &out, QSet<const QObject *> &seen)
{
    if (!w || seen.contains(w))
        return;
    seen.insert(w);
    auto add = [&out](const QString &t) {
        if (!t.trimmed().isEmpty())
            out << t;
    };
    add(w->toolTip());
    add(w->statusTip());
    for (QAction *a : w->actions()) {
        if (a->isSeparator() || seen.contains(a))
            continue;
        seen.insert(a);
        // Includes tips Qt derives from the action text. These have no "&" and so may not match an
        // id exactly, but UntranslatedCaptions compares without it.
        add(a->toolTip());
        add(a->statusTip());
        if (QMenu *sub = a->menu())
            CollectTips(sub, out, seen);
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabToolTip(i));
    for (QWidget *child : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        CollectTips(child, out, seen);
}

void CollectItemTexts(QWidget *w, QStringList &out)
{
    if (!w)
        return;
    auto add = [&out](const QString &t) {
        if (!t.trimmed().isEmpty())
            out << t;
    };
    // findChildren() searches all levels by default, so there is no recursion and no set of seen
    // objects; it leaves out w itself, which is put in front.
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.prepend(w);
    for (QWidget *c : std::as_const(widgets)) {
        if (auto *list = qobject_cast<QListWidget *>(c)) {
            for (int i = 0; i < list->count(); ++i)
                add(list->item(i)->text());
        } else if (auto *tree = qobject_cast<QTreeWidget *>(c)) {
            // Only top-level items are read, not their children.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int col = 0; col < tree->columnCount(); ++col)
                    add(tree->topLevelItem(i)->text(col));
        }
        // Not an else branch, because list and tree widgets are item views as well and have
        // headers of their own. Headers are taken even when hidden.
        if (auto *view = qobject_cast<QAbstractItemView *>(c); view && view->model()) {
            for (int col = 0; col < view->model()->columnCount(view->rootIndex()); ++col)
                add(view->model()->headerData(col, Qt::Horizontal).toString());
        }
        if (auto *edit = qobject_cast<QLineEdit *>(c)) {
            add(edit->placeholderText());
            // Text in an editable field may be the user's own input, so only a read-only field
            // counts as a caption.
            if (edit->isReadOnly())
                add(edit->text());
        } else if (auto *text = qobject_cast<QTextEdit *>(c)) {
            add(text->placeholderText());
        } else if (auto *plainEdit = qobject_cast<QPlainTextEdit *>(c)) {
            add(plainEdit->placeholderText());
        }
        // The special value text belongs to the common base class, so date and time editors are
        // covered here too; prefix and suffix are read from QSpinBox only.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(c))
            add(spin->specialValueText());
        if (auto *spin = qobject_cast<QSpinBox *>(c)) {
            add(spin->prefix());
            add(spin->suffix());
        }
    }
}

namespace {

// "B&old\tCtrl+B" -> "Bold"; "&&" stays one "&".
QString plainCaption(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t')
            break;
        if (text[i] == u'&') {
            // Of "&&" the second character is kept and stepped over, so it does not start a new
            // mnemonic; a single "&" is dropped, even at the end. "Save && E&xit" becomes "Save &
            // Exit".
            if (i + 1 < text.size() && text[i + 1] == u'&')
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain.trimmed();
}

// An id is stored only if its translation differs, but translations also hold texts that stay the
// same. The second set clears a text that is an id in one entry and a correct translation in
// another.
struct TCaptions {
    QSet<QString> ids;          // message ids, without "&", translated into another text
    QSet<QString> translations; // every translation without "&"
};

// Reads the .mo files directly because gettext looks up exact ids, while here all ids are needed
// without "&". Language "DE" and domain "DEFAULT" give ":/IDR_TRANS_DE_DEFAULT"; a resource that
// cannot be opened is skipped.
TCaptions translatedCaptions(const QString &lang)
{
    TCaptions captions;
    for (const char *domain : {"DEFAULT", "DIALOGS", "UNITS", "RUNTIME10"}) {
        QFile file(QStringLiteral(":/IDR_TRANS_%1_%2").arg(lang, QLatin1String(domain)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray mo = file.readAll();
        // The header fields used below end at byte 20.
        if (mo.size() < 20)
            continue;
        const auto *data = reinterpret_cast<const uchar *>(mo.constData());
        // The magic number read as little-endian matches only in a little-endian file; otherwise
        // all numbers are read as big-endian.
        const bool swap = qFromLittleEndian<quint32>(data) != 0x950412de;
        auto word = [&](qsizetype at) -> quint32 {
            // A position outside the file reads as 0, so a truncated table yields empty strings
            // instead of reading past the buffer.
            if (at < 0 || at + 4 > mo.size())
                return 0;
            return swap ? qFromBigEndian<quint32>(data + at) : qFromLittleEndian<quint32>(data + at);
        };
        auto string = [&](quint32 table, quint32 i) {
            // Each table row has 8 bytes, the length and then the offset of the string. With a
            // table at 28, row 3 has its length at 52 and its offset at 56.
            const quint32 len = word(qsizetype(table) + 8 * qsizetype(i));
            const quint32 at = word(qsizetype(table) + 8 * qsizetype(i) + 4);
            if (qsizetype(at) + qsizetype(len) > mo.size())
                return QString();
            return QString::fromUtf8(mo.constData() + at, len);
        };
        // The header holds the number of strings at 8 and the offsets of the id table and the
        // translation table at 12 and 16. Row i of both tables belongs to the same message.
        const quint32 n = word(8), ids0 = word(12), strs0 = word(16);
        for (quint32 i = 0; i < n; ++i) {
            const QString id = string(ids0, i);
            // The empty id is the catalogue header, and a NUL inside an id separates singular from
            // plural; neither is a plain caption.
            if (id.isEmpty() || id.contains(QChar(0)))
                continue;
            const QString plainId = plainCaption(id);
            const QString plainStr = plainCaption(string(strs0, i));
            if (plainStr.isEmpty())
                continue;
            captions.translations.insert(plainStr);
            if (!plainId.isEmpty() && plainStr != plainId)
                captions.ids.insert(plainId);
        }
    }
    return captions;
}

} // namespace

QStringList UntranslatedCaptions(const QStringList &texts)
{
    // Kept for the whole run, so each language's catalogues are read only once, on first use.
    static QHash<QString, TCaptions> byLanguage;
    // "de_DE" becomes "DE", the form used in the resource names.
    const QString lang = GnuGetText::GetCurrentLanguage().left(2).toUpper();
    if (!byLanguage.contains(lang))
        byLanguage.insert(lang, translatedCaptions(lang));
    const TCaptions &captions = byLanguage[lang];
    // "&Javascript" becomes "&JavaScript", while "Javascript" stays: a text that some
    // translation shows is taken as translated.
    auto untranslated = [&captions](const QString &text) {
        return !text.isEmpty() && captions.ids.contains(text) && !captions.translations.contains(text);
    };
    QStringList bad;
    for (const QString &t : texts) {
        QString plain = plainCaption(t);
        // "Bold (Ctrl+B)": the caption without its key.
        const qsizetype open = plain.lastIndexOf(QLatin1String(" ("));
        // For "Bold (Ctrl+B)" the bracket is found at 4, leaving "Bold". Without a closing bracket
        // this stays empty and is never reported. Both forms are tested, since a caption may end
        // in brackets itself.
        const QString withoutKey = plain.endsWith(u')') && open > 0 ? plain.left(open).trimmed() : QString();
        if (untranslated(plain) || untranslated(withoutKey))
            bad << t;
    }
    bad.removeDuplicates();
    return bad;
}

} // namespace LanguageWalk
