#include "LanguageWalk.h"

#include "foundation/GnuGetText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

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
        if (a->toolTip() != QString(a->text()).remove(u'&'))
            add(a->toolTip());
        if (QMenu *sub = a->menu())
            CollectTexts(sub, out, seen);
    }
    if (auto *menu = qobject_cast<QMenu *>(w))
        add(menu->title());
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
    if (auto *table = qobject_cast<QTableWidget *>(w))
        for (int r = 0; r < qMin(table->rowCount(), kMaxItems); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem *item = table->item(r, c))
                    add(item->text());
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
        const QAbstractItemModel *model = view->model();
        auto *tree = qobject_cast<QTreeView *>(view);
        auto *table = qobject_cast<QTableView *>(view);
        if ((tree && !tree->isHeaderHidden()) || (table && table->horizontalHeader()->isVisibleTo(table)))
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                add(model->headerData(c, Qt::Horizontal).toString());
        if (table && table->verticalHeader()->isVisibleTo(table))
            for (int r = 0; r < qMin(model->rowCount(view->rootIndex()), kMaxItems); ++r)
                add(model->headerData(r, Qt::Vertical).toString());
    }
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
