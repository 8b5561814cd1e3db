/*
 * Shows a modal pick list of named HTML characters and hands the entity of the chosen row back as
 * text. LoadCharList has to come first: it reads a list file into m_list and fills the group box,
 * and Execute refuses to open while there is no group. A change of the group runs fillList, which
 * rebuilds the rows from m_list. The shared instance keeps its list and its group from one call to
 * the next.
 */
#include "editor/insert/HtmlCharDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/WinUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

// The language code goes into the name as it is written, so "en_US" is not "en" and gives
// "html-codes-en_US.txt"; LoadCharList falls back to its def file when there is no such file.
QString HtmlCharListFileName(const QString &langCode)
{
    if (langCode.isEmpty() || langCode.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("html-codes.txt");
    return QStringLiteral("html-codes-") + langCode + QStringLiteral(".txt");
}

THtmlCharDialog *HtmlCharDialog()
{
    // The pointer turns null when the main window deletes the dialog as its child, so a later call
    // makes a new one instead of returning a dead address.
    static QPointer<THtmlCharDialog> dialog;
    if (!dialog) {
        // a window of the main window: it ends with it
        dialog = new THtmlCharDialog(MainForm());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}

THtmlCharDialog::THtmlCharDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HtmlCharDialog"));
    setWindowTitle(QStringLiteral("HTML special characters"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Group:"), this);
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    label->setBuddy(cbGroups);
    top->addWidget(label);
    top->addWidget(cbGroups, 1);
    v->addLayout(top);
    lvChars = new QTreeWidget(this);
    lvChars->setObjectName(QStringLiteral("lvChars"));
    lvChars->setRootIsDecorated(false);
    lvChars->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvChars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvChars->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("HTML name")});
    lvChars->setColumnWidth(0, 260);
    lvChars->setColumnWidth(1, 80);
    lvChars->setMinimumSize(370, 300);
    v->addWidget(lvChars, 1);
    auto *box = new QDialogButtonBox(this);
    OKBtn = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    v->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Execute reads the current item after the window has closed, so the clicked row has to be
    // made current before accept.
    connect(lvChars, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        lvChars->setCurrentItem(item);
        accept();
    });
    connect(cbGroups, &QComboBox::currentIndexChanged, this, &THtmlCharDialog::fillList);
    GnuGetText::TranslateComponent(this);
}

// The fallback to def depends on the file being there, not on its being readable: a charList that
// exists but cannot be opened leaves the list and the group box as they were.
void THtmlCharDialog::LoadCharList(const QString &directory, const QString &def, const QString &charList)
{
    QString name = AddPathDelimiter(directory) + charList;
    if (!QFileInfo(name).isFile())
        name = AddPathDelimiter(directory) + def;
    if (!QFileInfo(name).isFile() || !m_list.LoadFromFile(name))
        return;
    // Adding the first item to an empty box makes it current and would already run fillList;
    // blocked, the rows are built once, by the direct call at the end. That call is also needed
    // when the index was 0 before and no change would be signalled.
    const QSignalBlocker block(cbGroups);
    // Groups are appended in m_list, so the box index equals the group index. With 3 groups shown
    // and 5 loaded, groups 3 and 4 are added; entries merged into a known group add no item.
    for (int g = cbGroups->count(); g < m_list.GroupCount(); ++g)
        cbGroups->addItem(m_list.Group(g).GroupName());
    if (cbGroups->count() > 0)
        cbGroups->setCurrentIndex(0);
    fillList();
}

void THtmlCharDialog::fillList()
{
    lvChars->clear();
    const int g = m_list.GroupIndex(cbGroups->currentText());
    if (g < 0)
        return;
    QList<QTreeWidgetItem *> items;
    for (const THtmlChar &c : m_list.Group(g).Chars()) {
        // An entry without a description has nothing to show here, but it stays in m_list for the
        // look-ups by code and by name.
        if (c.Desc.isEmpty())
            continue;
        auto *item = new QTreeWidgetItem({c.Desc, c.Name});
        item->setData(0, Qt::UserRole, c.Value);
        items << item;
    }
    // Equal descriptions keep the order they have in the file.
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
    lvChars->addTopLevelItems(items);
    if (!items.isEmpty())
        lvChars->setCurrentItem(items.first());
}

bool THtmlCharDialog::Execute(QPoint pos, QString &htmlStr)
{
    if (m_list.GroupCount() == 0) {
        ErrorDialogAt(pos, windowTitle(), _("No character table loaded!"));
        return false;
    }
    // A position whose x is 0 or less leaves the placing of the window to Qt.
    if (pos.x() > 0) {
        adjustSize();
        if (const QScreen *s = QGuiApplication::screenAt(pos)) {
            const QRect r = s->availableGeometry();
            // On a screen from 0 to 1919 a window 400 wide asked for x = 1800 goes to 1519. The
            // inner qMax keeps the upper bound from falling below the left edge when the window is
            // wider than the screen.
            pos.setX(qBound(r.left(), pos.x(), qMax(r.left(), r.right() - width())));
            pos.setY(qBound(r.top(), pos.y(), qMax(r.top(), r.bottom() - height())));
        }
        move(pos);
    }
    if (!lvChars->currentItem() && lvChars->topLevelItemCount() > 0)
        lvChars->setCurrentItem(lvChars->topLevelItem(0));
    lvChars->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    // There is no current item when the chosen group is empty, so OK then counts as a cancel and
    // htmlStr keeps its old value.
    const QTreeWidgetItem *item = lvChars->currentItem();
    if (!item)
        return false;
    htmlStr = item->text(1);
    return true;
}
