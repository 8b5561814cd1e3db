/*
 * Translates the visible texts of a Qt object tree in place and can do it again when the language
 * changes. TranslateComponent lets a TWalker go through the root, its children, actions and menus,
 * replacing texts and recording the earlier text of what it found. That record is kept in a marker
 * object parented to the root, and RetranslateComponent later replays it against the language then
 * active. The TP_ functions fill shared, mutex-guarded ignore lists, which the walker reads when
 * it starts, so they have to be called before the translation they should affect. A separate
 * function shows the engine's problem notices in message boxes.
 */
#include "foundation/GnuGetTextForms.h"

#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>

#include <functional>

namespace GnuGetText {

// ------------------------------------------------------------------ form translation

namespace {

// One ignore rule. It also matches subclasses, because the walker tests it with inherits().
struct TClassMode {
    QByteArray className;
    QStringList propertiesToIgnore; // upper case; empty = ignore the class entirely
};

// The global list holds for the rest of the run, while next and ignoreList are emptied by the walk
// that takes them. A TranslateComponent call that returns early starts no walk and leaves them for
// a later one.
struct TTranslationLists {
    QMutex mutex;
    // By default the title of an MDI sub-window is left alone, but its other texts and its
    // contents are still visited.
    QList<TClassMode> global{{"QMdiSubWindow", {QStringLiteral("WINDOWTITLE")}}};
    QList<TClassMode> next;
    QStringList ignoreList; // upper case, next translation only
};

TTranslationLists &translationLists()
{
    // Built on first use, so the TP_ functions can be called before main() without depending on
    // the order of static initialisation.
    static TTranslationLists lists;
    return lists;
}

// What a translation changed, so that it can be redone for another language.
struct TRetranslatorItem {
    // Becomes null by itself when the object is deleted, so a record may outlive the object it
    // names.
    QPointer<QObject> obj;
    QByteArray property; // a Q_PROPERTY, or "@item", "@tab", "@tabtip", "@header", "@vheader", "@box"
    // Position of the item, tab or header section; -1 for a real property.
    int index = -1;
    QString oldValue; // the English text
};

const char kMarkerName[] = "GNUgettextMarker";

// Remembers what was done to one translated root. As a child of that root it is deleted together
// with it, and its presence is what marks the root as already translated.
class TGnuGettextComponentMarker : public QObject
{
public:
    explicit TGnuGettextComponentMarker(QObject *parent) : QObject(parent)
    {
        setObjectName(QLatin1String(kMarkerName));
    }
    QString lastLanguage;
    QString textDomain;
    QList<TRetranslatorItem> retranslator;
};

// Looks at direct children only, so a marker deeper in the tree does not count for this object.
// The class has no Q_OBJECT macro, hence the object name as key and dynamic_cast instead of
// qobject_cast.
TGnuGettextComponentMarker *markerOf(QObject *obj)
{
    for (QObject *child : obj->children()) {
        if (child->objectName() == QLatin1String(kMarkerName))
            return dynamic_cast<TGnuGettextComponentMarker *>(child);
    }
    return nullptr;
}

// An empty domain and "default" in any letter case go through the component domain list; another
// name is looked up in that domain alone.
QString translateText(const QString &text, const QString &domain)
{
    if (domain.isEmpty() || domain.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return ComponentText(text);
    return dgettext(domain, text);
}

// The text properties worth translating, by class.
struct TTextProperty {
    const char *className;
    const char *property;
};
// Rows are matched with inherits(), so one object can match several classes. A QPushButton, for
// example, gets the six QWidget rows and the text row of QAbstractButton.
const TTextProperty kTextProperties[] = {
    {"QWidget", "windowTitle"},     {"QWidget", "toolTip"},
    {"QWidget", "statusTip"},       {"QWidget", "whatsThis"},
    {"QWidget", "accessibleName"},  {"QWidget", "accessibleDescription"},
    {"QLabel", "text"},             {"QAbstractButton", "text"},
    {"QGroupBox", "title"},         {"QMenu", "title"},
    {"QLineEdit", "placeholderText"}, {"QTextEdit", "placeholderText"},
    {"QPlainTextEdit", "placeholderText"}, {"QAbstractSpinBox", "specialValueText"},
    {"QSpinBox", "prefix"},         {"QSpinBox", "suffix"},
    {"QDoubleSpinBox", "prefix"},   {"QDoubleSpinBox", "suffix"},
    {"QAction", "text"},            {"QAction", "iconText"},
    {"QAction", "toolTip"},         {"QAction", "statusTip"},
    {"QAction", "whatsThis"},
};

// Serves a single walk: it takes its copy of the ignore lists in run() and appends to the caller's
// recorder, which must outlive it. A null recorder turns recording off.
class TWalker
{
public:
    TWalker(const QString &domain, QList<TRetranslatorItem> *recorder)
        : m_domain(domain), m_recorder(recorder)
    {
    }

    void run(QObject *root);

private:
    void translateObject(QObject *obj, const QString &prefix, const QSet<QString> &skip);
    void translateProperty(QObject *obj, const char *prop, const QString &prefix, const QSet<QString> &skip);
    void translateItems(QObject *obj, const QSet<QString> &skip, const QString &prefix);
    void record(QObject *obj, const QByteArray &prop, int index, const QString &value)
    {
        if (m_recorder)
            m_recorder->append({QPointer<QObject>(obj), prop, index, value});
    }
    QString tr(const QString &text) const { return translateText(text, m_domain); }

    QString m_domain;
    QList<TRetranslatorItem> *m_recorder;
    QStringList m_ignore;
    QList<TClassMode> m_classes;
};

void TWalker::run(QObject *root)
{
    {
        // Copy the rules and clear the one-time ones in one locked step, so that no other walk can
        // pick them up too. The lock is released before the walk, which therefore works on a fixed
        // set of rules.
        TTranslationLists &lists = translationLists();
        QMutexLocker lock(&lists.mutex);
        m_classes = lists.next + lists.global;
        m_ignore = lists.ignoreList;
        lists.next.clear();
        lists.ignoreList.clear();
    }
    // Breadth-first queue. An action can be reached as a child, through the actions() of several
    // widgets and through a menu; the done set makes sure it is translated once, since a second
    // pass would take the translated text for the English one.
    QList<QObject *> work{root};
    QSet<QObject *> done;
    while (!work.isEmpty()) {
        QObject *obj = work.takeFirst();
        if (!obj || done.contains(obj))
            continue;
        done.insert(obj);
        const bool isRoot = obj == root;
        // A nested object with its own marker was translated separately, perhaps in another
        // domain, so it is left to its own record. Neither it nor an object ignored by name gets
        // its children queued. The root is exempt from both tests.
        if (!isRoot && (markerOf(obj) || m_ignore.contains(obj->objectName().toUpper())))
            continue;
        if (obj->objectName() == QLatin1String(kMarkerName))
            continue;
        QSet<QString> skip;
        bool ignored = false;
        // Property rules from several matching classes add up in skip, whereas one whole-class
        // rule ends the search.
        for (const TClassMode &mode : std::as_const(m_classes)) {
            if (!obj->inherits(mode.className.constData()))
                continue;
            if (mode.propertiesToIgnore.isEmpty()) {
                ignored = true;
                break;
            }
            for (const QString &p : mode.propertiesToIgnore)
                skip.insert(p);
        }
        // Leaving here also keeps the children of an ignored object out of the queue, and this
        // applies to the root as well.
        if (ignored)
            continue;
        // The contents of a document window keep their caption.
        if (qobject_cast<QMdiSubWindow *>(obj->parent()))
            skip.insert(QStringLiteral("WINDOWTITLE"));
        // First half of the key for ignoring a single property. With object okButton, the entry
        // "okButton.text" is stored as "OKBUTTON.TEXT" and matches here. The root's own properties
        // have an empty prefix, as in ".WINDOWTITLE"; the \x01 keeps unnamed objects from matching
        // such root entries.
        const QString prefix = isRoot ? QString() : (obj->objectName().isEmpty() ? QStringLiteral("\x01")
                                                                                  : obj->objectName().toUpper());
        translateObject(obj, prefix, skip);
        for (QObject *child : obj->children())
            work.append(child);
        // Actions and submenus may have a parent outside this tree, so following children() alone
        // could miss them.
        if (auto *w = qobject_cast<QWidget *>(obj)) {
            for (QAction *a : w->actions())
                work.append(a);
        }
        if (auto *a = qobject_cast<QAction *>(obj)) {
            if (a->menu())
                work.append(a->menu());
        }
    }
}

void TWalker::translateProperty(QObject *obj, const char *prop, const QString &prefix,
                                const QSet<QString> &skip)
{
    const QString upper = QString::fromLatin1(prop).toUpper();
    if (skip.contains(upper) || m_ignore.contains(prefix + QLatin1Char('.') + upper))
        return;
    // A menu's own action mirrors the menu's title.
    if (auto *a = qobject_cast<QAction *>(obj); a && a->menu())
        return;
    const QVariant v = obj->property(prop);
    // A property the object lacks gives an invalid variant, which is dropped here as well.
    if (v.typeId() != QMetaType::QString)
        return;
    const QString value = v.toString();
    if (value.isEmpty())
        return;
    const QString translated = tr(value);
    // Recorded even when the text has no translation now, because the next language may have one.
    record(obj, prop, -1, value);
    if (translated != value)
        obj->setProperty(prop, translated);
}

void TWalker::translateObject(QObject *obj, const QString &prefix, const QSet<QString> &skip)
{
    for (const TTextProperty &p : kTextProperties) {
        if (obj->inherits(p.className))
            translateProperty(obj, p.property, prefix, skip);
    }
    translateItems(obj, skip, prefix);
}

void TWalker::translateItems(QObject *obj, const QSet<QString> &skip, const QString &prefix)
{
    // ITEMS, TABS and HEADERS are not Qt properties but can be ignored in the same way, for
    // instance with "myCombo.items". Names must be passed in upper case, as they are not converted
    // here.
    auto wanted = [&](const char *name) {
        const QString upper = QString::fromLatin1(name);
        return !skip.contains(upper) && !m_ignore.contains(prefix + QLatin1Char('.') + upper);
    };
    // Shared step for indexed texts: skip empty ones, record the old text under its kind and
    // index, then call the setter only if the text changes. The setter runs before apply returns,
    // so the lambdas may capture loop variables by reference.
    auto apply = [&](const QString &value, const QByteArray &kind, int index,
                     const std::function<void(const QString &)> &set) {
        if (value.isEmpty())
            return;
        record(obj, kind, index, value);
        const QString t = tr(value);
        if (t != value)
            set(t);
    };
    if (auto *combo = qobject_cast<QComboBox *>(obj); combo && wanted("ITEMS")) {
        for (int i = 0; i < combo->count(); ++i)
            apply(combo->itemText(i), "@item", i, [&](const QString &t) { combo->setItemText(i, t); });
    } else if (auto *list = qobject_cast<QListWidget *>(obj); list && wanted("ITEMS")) {
        const bool sorted = list->isSortingEnabled();
        for (int i = 0; i < list->count(); ++i)
            apply(list->item(i)->text(), "@item", i, [&](const QString &t) { list->item(i)->setText(t); });
        if (sorted)
            list->sortItems();
    } else if (auto *tabs = qobject_cast<QTabWidget *>(obj); tabs && wanted("TABS")) {
        for (int i = 0; i < tabs->count(); ++i) {
            apply(tabs->tabText(i), "@tab", i, [&](const QString &t) { tabs->setTabText(i, t); });
            apply(tabs->tabToolTip(i), "@tabtip", i, [&](const QString &t) { tabs->setTabToolTip(i, t); });
        }
    } else if (auto *bar = qobject_cast<QTabBar *>(obj);
               bar && !qobject_cast<QTabWidget *>(bar->parent()) && wanted("TABS")) {
        // Only a free-standing tab bar gets here. The bar inside a QTabWidget shows the same texts
        // that the branch above handles, and would otherwise be translated twice.
        for (int i = 0; i < bar->count(); ++i) {
            apply(bar->tabText(i), "@tab", i, [&](const QString &t) { bar->setTabText(i, t); });
            apply(bar->tabToolTip(i), "@tabtip", i, [&](const QString &t) { bar->setTabToolTip(i, t); });
        }
    } else if (auto *box = qobject_cast<QToolBox *>(obj); box && wanted("ITEMS")) {
        for (int i = 0; i < box->count(); ++i)
            apply(box->itemText(i), "@box", i, [&](const QString &t) { box->setItemText(i, t); });
    }
    if (auto *table = qobject_cast<QTableWidget *>(obj); table && wanted("HEADERS")) {
        for (int i = 0; i < table->columnCount(); ++i) {
            // Sections without a header item show Qt's default numbering and have nothing to
            // translate.
            if (QTableWidgetItem *h = table->horizontalHeaderItem(i))
                apply(h->text(), "@header", i, [h](const QString &t) { h->setText(t); });
        }
        for (int i = 0; i < table->rowCount(); ++i) {
            if (QTableWidgetItem *h = table->verticalHeaderItem(i))
                apply(h->text(), "@vheader", i, [h](const QString &t) { h->setText(t); });
        }
    } else if (auto *tree = qobject_cast<QTreeWidget *>(obj); tree && wanted("HEADERS")) {
        if (QTreeWidgetItem *h = tree->headerItem()) {
            for (int i = 0; i < h->columnCount(); ++i)
                apply(h->text(i), "@header", i, [h, i](const QString &t) { h->setText(i, t); });
        }
    }
}

// Sets one recorded text again (retranslation).
void applyRecorded(const TRetranslatorItem &item, const QString &text)
{
    QObject *obj = item.obj.data();
    if (!obj)
        return;
    const int i = item.index;
    // The kinds starting with '@' are the walker's own and need the index; anything else is a real
    // property name. The text is set without comparing, so a return to English also overwrites the
    // previous translation.
    if (!item.property.startsWith('@')) {
        obj->setProperty(item.property.constData(), text);
    } else if (item.property == "@item") {
        // The widget may have fewer entries now than when it was recorded, so the index is checked
        // before use.
        if (auto *combo = qobject_cast<QComboBox *>(obj); combo && i < combo->count())
            combo->setItemText(i, text);
        else if (auto *list = qobject_cast<QListWidget *>(obj); list && i < list->count())
            list->item(i)->setText(text);
    } else if (item.property == "@tab" || item.property == "@tabtip") {
        const bool tip = item.property == "@tabtip";
        if (auto *tabs = qobject_cast<QTabWidget *>(obj); tabs && i < tabs->count())
            tip ? tabs->setTabToolTip(i, text) : tabs->setTabText(i, text);
        else if (auto *bar = qobject_cast<QTabBar *>(obj); bar && i < bar->count())
            tip ? bar->setTabToolTip(i, text) : bar->setTabText(i, text);
    } else if (item.property == "@box") {
        if (auto *box = qobject_cast<QToolBox *>(obj); box && i < box->count())
            box->setItemText(i, text);
    } else if (item.property == "@header" || item.property == "@vheader") {
        if (auto *table = qobject_cast<QTableWidget *>(obj)) {
            QTableWidgetItem *h = item.property == "@header" ? table->horizontalHeaderItem(i)
                                                             : table->verticalHeaderItem(i);
            if (h)
                h->setText(text);
        } else if (auto *tree = qobject_cast<QTreeWidget *>(obj); tree && tree->headerItem()) {
            tree->headerItem()->setText(i, text);
        }
    }
}

void reportProgrammingError(const QString &caption, const QString &text)
{
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    qWarning("%s", qPrintable(text));
    Q_UNUSED(caption);
}

// The caller must hold the lists' mutex. A class already listed is refused even if only some of
// its properties are ignored: adding QMdiSubWindow to the global list returns false because of its
// default WINDOWTITLE entry.
bool addClass(QList<TClassMode> &list, const char *className, const QString &error)
{
    for (const TClassMode &mode : list) {
        if (mode.className == className) {
            reportProgrammingError(QStringLiteral("Error"), error + QLatin1String(className) + QLatin1Char('.'));
            return false;
        }
    }
    list.append({QByteArray(className), {}});
    return true;
}

} // namespace

// Meant for the first translation of a root. After teardown it does nothing and sets no marker. A
// repeated call in the same language has no effect, and one after a language switch only reports
// the mistake without changing the texts.
void TranslateComponent(QObject *root, const QString &domain)
{
    if (!root || UnitEnded())
        return;
    const QString lang = GetCurrentLanguage();
    if (TGnuGettextComponentMarker *marker = markerOf(root)) {
        if (marker->lastLanguage != lang) {
            const QString text = QStringLiteral(
                "This application tried to switch the language, but in an incorrect way. The "
                "programmer needs to replace a call to TranslateComponent with a call to "
                "RetranslateComponent(). The programmer should see the changelog of gnugettext "
                "for more information.");
            DefaultGettextInstance().ReportProblem(QStringLiteral("Error"), text);
            // Storing the new language limits the report to one for each switch.
            marker->lastLanguage = lang;
        }
        return;
    }
    QList<TRetranslatorItem> recorder;
    TWalker(domain, &recorder).run(root);
    // Owned by the root through the parent link, so nobody has to delete it.
    auto *marker = new TGnuGettextComponentMarker(root);
    marker->lastLanguage = lang;
    marker->textDomain = domain;
    marker->retranslator = std::move(recorder);
}

// Replays the record without a new walk. Objects added since the translation are therefore not
// reached, the ignore lists play no part, and nested components with their own marker need their
// own call.
void RetranslateComponent(QObject *root)
{
    TGnuGettextComponentMarker *marker = root ? markerOf(root) : nullptr;
    if (!marker) {
        qWarning("Retranslate was called on an object that has not been translated before. Please "
                 "use TranslateComponent() before RetranslateComponent().");
        return;
    }
    // Each look-up starts from the recorded text, not from the one on display, so a switch from
    // German to French still uses the English message id.
    for (const TRetranslatorItem &item : std::as_const(marker->retranslator))
        applyRecorded(item, translateText(item.oldValue, marker->textDomain));
    marker->lastLanguage = GetCurrentLanguage();
}

// Affects walks that start later; components already translated keep their texts and records.
bool TP_GlobalIgnoreClass(const char *className)
{
    TTranslationLists &lists = translationLists();
    QMutexLocker lock(&lists.mutex);
    return addClass(lists.global, className,
                    QStringLiteral("You cannot add a class to the ignore list that is already on "
                                   "that list: "));
}

// Returns false only if the whole class is ignored already. A property that is listed before
// counts as success and is not added twice.
bool TP_GlobalIgnoreClassProperty(const char *className, const QString &propertyName)
{
    TTranslationLists &lists = translationLists();
    QMutexLocker lock(&lists.mutex);
    const QString upper = propertyName.toUpper();
    for (TClassMode &mode : lists.global) {
        if (mode.className == className) {
            if (mode.propertiesToIgnore.isEmpty())
                return false; // the whole class is ignored already
            if (!mode.propertiesToIgnore.contains(upper))
                mode.propertiesToIgnore.append(upper);
            return true;
        }
    }
    lists.global.append({QByteArray(className), {upper}});
    return true;
}

// The entry is an object name, or an object name and property joined by a dot, in any letter case.
// It is not tied to the given root: the next walk uses it, whichever root that walk has.
void TP_Ignore(QObject *root, const QString &name)
{
    Q_UNUSED(root);
    TTranslationLists &lists = translationLists();
    QMutexLocker lock(&lists.mutex);
    lists.ignoreList.append(name.toUpper());
}

// Checks for duplicates among the one-time rules only, so a class that also has a global rule is
// accepted; the walk applies both.
bool TP_IgnoreClass(const char *className)
{
    TTranslationLists &lists = translationLists();
    QMutexLocker lock(&lists.mutex);
    return addClass(lists.next, className,
                    QStringLiteral("You cannot add a class to the ignore list that is already on "
                                   "that list: "));
}

void TP_IgnoreClassProperty(const char *className, const QString &propertyName)
{
    TTranslationLists &lists = translationLists();
    QMutexLocker lock(&lists.mutex);
    const QString upper = propertyName.toUpper();
    for (TClassMode &mode : lists.next) {
        if (mode.className == className) {
            // An empty list already ignores the whole class. Appending to it would narrow the rule
            // to this one property.
            if (!mode.propertiesToIgnore.isEmpty())
                mode.propertiesToIgnore.append(upper);
            return;
        }
    }
    lists.next.append({QByteArray(className), {upper}});
}

void InstallMessageBoxReporter()
{
    SetProblemReporter([](const QString &caption, const QString &text) {
        // Without a QApplication there can be no message box, so a console program shows nothing
        // from here.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Queued: a look-up may run inside a paint event or on a worker thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [caption, text]() {
                // Tested when the queued call runs, not when the problem was reported, as the
                // program may have begun to end in between.
                if (ProgramEnding())
                    MessageDialog(caption, TMsgText::Plain(text), mtWarning, mbOK); // to standard error
                else
                    QMessageBox::warning(nullptr, caption, text);
            },
            Qt::QueuedConnection);
    });
}

} // namespace GnuGetText
