#include "LanguageWalk.h"

#include "foundation/GnuGetText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace LanguageWalk {

// The texts a user sees in a window or menu: captions, labels, items, tips.
void CollectTexts(QWidget *w, QStringList &out, QSet<const QObject *> &seen)
{
    if (!w || seen.contains(w))
        return;
    seen.insert(w);
    auto add = [&out](QString t) {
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
        if (QMenu *sub = a->menu())
            CollectTexts(sub, out, seen);
    }
    if (auto *menu = qobject_cast<QMenu *>(w))
        add(menu->title());
    if (auto *l = qobject_cast<QLabel *>(w); l && l->textFormat() != Qt::RichText)
        add(l->text());
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        add(b->text());
        add(b->toolTip());
    }
    if (auto *g = qobject_cast<QGroupBox *>(w))
        add(g->title());
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable())
        for (int i = 0; i < c->count(); ++i)
            add(c->itemText(i));
    for (QWidget *child : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        CollectTexts(child, out, seen);
}

// Texts that are still the English message id of a translation the catalogues hold.
QStringList Untranslated(const QStringList &texts)
{
    QStringList bad;
    for (const QString &t : texts) {
        for (const char *domain : {"default", "dialogs", "Units", "Runtime10"}) {
            if (GnuGetText::dgettext(QString::fromLatin1(domain), t) != t) {
                bad << QStringLiteral("%1 (%2)").arg(t, QString::fromLatin1(domain));
                break;
            }
        }
    }
    bad.removeDuplicates();
    return bad;
}

} // namespace LanguageWalk
