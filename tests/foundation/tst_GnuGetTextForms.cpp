/*
 * Translates Qt widget trees with small catalogues written at run time, then checks which texts
 * change, which stay and what gets reported. The three translating tests write .mo files under a
 * base directory of their own, bind the text domains to it, select a language and let
 * TranslateComponent or RetranslateComponent rewrite the widgets in place. Language, bindings and
 * problem reporter outlive a single test, so those tests end by going back to "C", and the message
 * box test reinstalls the collecting reporter.
 */
#include "foundation/GnuGetTextForms.h"

#include "foundation/GnuGetText.h"

#include "support/DialogsTestSupport.h"
#include "support/I18nCatalogues.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <thread>

namespace {

struct TProblems {
    QStringList texts;
    // The returned function captures this, so the TProblems object must stay alive and in place
    // for as long as the reporter is installed. Caption "A" with text "B" is stored as "A: B".
    GnuGetText::TProblemReporter reporter()
    {
        return [this](const QString &caption, const QString &text) { texts.append(caption + QStringLiteral(": ") + text); };
    }
};

} // namespace

class tst_GnuGetTextForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formTranslatedOnceKeepingItemData();
    void formIgnoresAndMarkers();
    void languageChangeNeedsRetranslate();
    void messageBoxReporterShowsProblemFromWorker();

private:
    QTemporaryDir m_dir;
    // Shared by the tests and never emptied automatically, so a test that counts reports has to
    // clear texts first.
    TProblems m_problems;
};

void tst_GnuGetTextForms::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, which all but one need the
    // directory.
    QVERIFY(m_dir.isValid());
    GnuGetText::SetProblemReporter(m_problems.reporter());
}

namespace {

// A form like the program's dialogs, with English texts.
struct TForm {
    // Held by value and direct or indirect parent of the widgets below, which it deletes with
    // itself. The pointers are therefore valid only while the TForm lives.
    QDialog dialog;
    QLabel *label;
    QPushButton *button;
    QCheckBox *check;
    QRadioButton *radio;
    QGroupBox *group;
    QComboBox *combo;
    QListWidget *list;
    QTabWidget *tabs;
    QTableWidget *table;
    QMenu *menu;
    QAction *action;

    TForm()
    {
        dialog.setWindowTitle(u"Open file"_qs);
        auto *layout = new QVBoxLayout(&dialog);
        group = new QGroupBox(u"Options"_qs, &dialog);
        layout->addWidget(group);
        label = new QLabel(u"File"_qs, &dialog);
        label->setToolTip(u"Open file"_qs);
        layout->addWidget(label);
        button = new QPushButton(u"Open"_qs, &dialog);
        layout->addWidget(button);
        // Has no entry in the test's catalogue, so it must come through translation unchanged.
        check = new QCheckBox(u"Untranslated text"_qs, &dialog);
        layout->addWidget(check);
        // A child of the group box, not of the dialog, so it is reached only when translation
        // descends below the direct children.
        radio = new QRadioButton(u"Open"_qs, group);
        combo = new QComboBox(&dialog);
        // The numbers attached to the items differ, so lost or swapped item data would show up
        // after the texts are replaced.
        combo->addItem(u"File"_qs, 11);
        combo->addItem(u"Open"_qs, 22);
        layout->addWidget(combo);
        list = new QListWidget(&dialog);
        list->addItem(u"Options"_qs);
        list->item(0)->setData(Qt::UserRole, 33);
        layout->addWidget(list);
        tabs = new QTabWidget(&dialog);
        tabs->addTab(new QWidget, u"Options"_qs);
        layout->addWidget(tabs);
        table = new QTableWidget(1, 1, &dialog);
        // Header items, like list items, are not QObjects, so a walk over child objects alone
        // would not find them.
        table->setHorizontalHeaderItem(0, new QTableWidgetItem(u"File"_qs));
        layout->addWidget(table);
        menu = new QMenu(u"File"_qs, &dialog);
        action = menu->addAction(u"Open"_qs);
    }
};

} // namespace

void tst_GnuGetTextForms::formTranslatedOnceKeepingItemData()
{
    const QString base = m_dir.filePath(QStringLiteral("forms"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/default.mo"),
                                    {{u"File"_qs, u"Datei"_qs},
                                     {u"Open"_qs, u"Öffnen"_qs},
                                     {u"Open file"_qs, u"Datei öffnen"_qs},
                                     {u"Options"_qs, u"Optionen"_qs}}));
    DefaultGettextInstance().bindtextdomain(u"default"_qs, base);
    GnuGetText::UseLanguage(u"de"_qs);
    TForm f;
    GnuGetText::TranslateComponent(&f.dialog);
    QCOMPARE(f.dialog.windowTitle(), u"Datei öffnen"_qs);
    QCOMPARE(f.label->text(), u"Datei"_qs);
    QCOMPARE(f.label->toolTip(), u"Datei öffnen"_qs);
    QCOMPARE(f.button->text(), u"Öffnen"_qs);
    QCOMPARE(f.check->text(), u"Untranslated text"_qs);
    QCOMPARE(f.radio->text(), u"Öffnen"_qs);
    QCOMPARE(f.group->title(), u"Optionen"_qs);
    QCOMPARE(f.combo->itemText(0), u"Datei"_qs);
    QCOMPARE(f.combo->itemText(1), u"Öffnen"_qs);
    QCOMPARE(f.combo->itemData(0).toInt(), 11);
    QCOMPARE(f.combo->itemData(1).toInt(), 22);
    QCOMPARE(f.list->item(0)->text(), u"Optionen"_qs);
    QCOMPARE(f.list->item(0)->data(Qt::UserRole).toInt(), 33);
    QCOMPARE(f.tabs->tabText(0), u"Optionen"_qs);
    QCOMPARE(f.table->horizontalHeaderItem(0)->text(), u"Datei"_qs);
    QCOMPARE(f.menu->title(), u"Datei"_qs);
    QCOMPARE(f.action->text(), u"Öffnen"_qs);

    // A second call changes nothing, not even English texts set meanwhile.
    f.label->setText(u"Open"_qs);
    GnuGetText::TranslateComponent(&f.dialog);
    // "Open" does have a German entry, so an unchanged label shows that the form was skipped, not
    // that the lookup failed.
    QCOMPARE(f.label->text(), u"Open"_qs);
    QCOMPARE(f.dialog.findChildren<QObject *>(u"GNUgettextMarker"_qs, Qt::FindDirectChildrenOnly).size(), 1);
    GnuGetText::UseLanguage(u"C"_qs);
}

void tst_GnuGetTextForms::formIgnoresAndMarkers()
{
    const QString base = m_dir.filePath(QStringLiteral("ignores"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/default.mo"),
                                    {{u"File"_qs, u"Datei"_qs}, {u"Open"_qs, u"Öffnen"_qs}}));
    // Both domains know "File" but translate it differently, so the resulting text tells which
    // domain was used.
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/dialogs.mo"), {{u"File"_qs, u"Datei (Dialog)"_qs}}));
    DefaultGettextInstance().bindtextdomain(u"default"_qs, base);
    DefaultGettextInstance().bindtextdomain(u"dialogs"_qs, base);
    GnuGetText::UseLanguage(u"de"_qs);

    QDialog form;
    form.setWindowTitle(u"File"_qs);
    auto *skipped = new QLabel(u"File"_qs, &form);
    skipped->setObjectName(u"skipme"_qs);
    // Gets no ignore of its own; it must stay English because its parent is ignored.
    auto *inner = new QLabel(u"File"_qs, skipped);
    auto *tipOnly = new QLabel(u"File"_qs, &form);
    tipOnly->setObjectName(u"tiponly"_qs);
    tipOnly->setToolTip(u"Open"_qs);
    auto *button = new QPushButton(u"Open"_qs, &form);
    auto *frame = new QWidget(&form); // translated on its own before
    auto *frameLabel = new QLabel(u"File"_qs, frame);
    GnuGetText::TranslateComponent(frame, u"dialogs"_qs);
    QCOMPARE(frameLabel->text(), u"Datei (Dialog)"_qs);
    // Back to English, so that a second pass into frame would be visible as "Datei".
    frameLabel->setText(u"File"_qs);
    // Declared after form so that it is destroyed first and leaves form's child list. In the
    // opposite order form would delete an object on the stack.
    QMdiArea area(&form);
    QMdiSubWindow *doc = area.addSubWindow(new QWidget);
    doc->setWindowTitle(u"File"_qs);
    doc->widget()->setWindowTitle(u"File"_qs);

    // A bare name excludes the object with its children, "name.property" one property of it, and
    // ".property" a property of the form itself. So tipOnly gets "Datei" as text but keeps the
    // tooltip "Open".
    GnuGetText::TP_Ignore(&form, u"skipme"_qs);
    GnuGetText::TP_Ignore(&form, u"tiponly.toolTip"_qs);
    GnuGetText::TP_Ignore(&form, u".windowTitle"_qs);
    QVERIFY(GnuGetText::TP_IgnoreClass("QPushButton"));
    QVERIFY(!GnuGetText::TP_IgnoreClass("QPushButton")); // twice is a programming error
    GnuGetText::TranslateComponent(&form);
    QCOMPARE(form.windowTitle(), u"File"_qs);
    QCOMPARE(skipped->text(), u"File"_qs);
    QCOMPARE(inner->text(), u"File"_qs);
    QCOMPARE(tipOnly->text(), u"Datei"_qs);
    QCOMPARE(tipOnly->toolTip(), u"Open"_qs);
    QCOMPARE(button->text(), u"Open"_qs);
    QCOMPARE(frameLabel->text(), u"File"_qs);
    QCOMPARE(doc->windowTitle(), u"File"_qs);
    QCOMPARE(doc->widget()->windowTitle(), u"File"_qs);

    // The ignores held for that one translation only.
    QDialog second;
    auto *secondButton = new QPushButton(u"Open"_qs, &second);
    GnuGetText::TranslateComponent(&second);
    QCOMPARE(secondButton->text(), u"Öffnen"_qs);
    GnuGetText::UseLanguage(u"C"_qs);
}

void tst_GnuGetTextForms::languageChangeNeedsRetranslate()
{
    const QString base = m_dir.filePath(QStringLiteral("retranslate"));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/de/LC_MESSAGES/default.mo"), {{u"File"_qs, u"Datei"_qs}}));
    QVERIFY(I18nCatalogues::WriteMo(base + QStringLiteral("/hu/LC_MESSAGES/default.mo"), {{u"File"_qs, u"Fájl"_qs}}));
    DefaultGettextInstance().bindtextdomain(u"default"_qs, base);
    GnuGetText::UseLanguage(u"de"_qs);
    QDialog form;
    auto *label = new QLabel(u"File"_qs, &form);
    auto *combo = new QComboBox(&form);
    combo->addItem(u"File"_qs, 5);
    GnuGetText::TranslateComponent(&form);
    QCOMPARE(label->text(), u"Datei"_qs);
    GnuGetText::UseLanguage(u"hu"_qs);
    // Drops earlier reports, so the count of 1 below belongs to the next call alone.
    m_problems.texts.clear();
    GnuGetText::TranslateComponent(&form); // wrong way: nothing changes
    QCOMPARE(label->text(), u"Datei"_qs);
    QCOMPARE(m_problems.texts.size(), 1);
    QVERIFY(m_problems.texts[0].startsWith(u"Error: This application tried to switch the language"_qs));
    // The label shows "Datei", which is no key in the Hungarian catalogue. Reaching "Fájl"
    // therefore depends on the original "File", not on the text on display.
    GnuGetText::RetranslateComponent(&form);
    QCOMPARE(label->text(), u"Fájl"_qs);
    QCOMPARE(combo->itemText(0), u"Fájl"_qs);
    QCOMPARE(combo->itemData(0).toInt(), 5);
    GnuGetText::UseLanguage(u"C"_qs);
}

void tst_GnuGetTextForms::messageBoxReporterShowsProblemFromWorker()
{
    GnuGetText::InstallMessageBoxReporter();
    // Reported on a worker thread, shown on the GUI thread once its event loop runs.
    std::thread worker([]() { DefaultGettextInstance().ReportProblem(u"Localization problem"_qs, u"A worker found it."_qs); });
    // After the join the report has been made, but this thread has processed no events since, so
    // no box may be open yet.
    worker.join();
    QVERIFY(!QApplication::activeModalWidget());
    QString text;
    // Must be arranged before the event loop runs, because the box opens only inside the
    // QTRY_COMPARE below, which processes events while it waits.
    DialogsTestSupport::answerNextMessage(&text);
    QTRY_COMPARE(text, u"A worker found it."_qs);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    GnuGetText::SetProblemReporter(m_problems.reporter());
}

// Creates the application object the widgets need and runs the private slots in order of
// declaration, initTestCase() first.
QTEST_MAIN(tst_GnuGetTextForms)
#include "tst_GnuGetTextForms.moc"
