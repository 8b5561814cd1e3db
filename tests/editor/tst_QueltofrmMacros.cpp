#include "editor/MacroPage.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The upper panel of the main window and its macro page.
class TestQueltofrmMacros : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void macroPageStartsHidden();
    void toggleOpensAndCloses();
    void splitBarDragsHeight();
    void linkedPageTakesPanel();
    void editorPreferencesMenu();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrmMacros::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void TestQueltofrmMacros::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

void TestQueltofrmMacros::macroPageStartsHidden()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(!form->UpperPanel()->isVisible());
    QCOMPARE(form->UpperPanel()->CurrentPage(), form->MacroPage());
    QCOMPARE(form->MacroButton()->property("glyph").toString(), QString("DOWN"));
    QVERIFY(!form->Action("ActionShowMacros")->isChecked());
    QVERIFY(form->MacroPage()->MinListWidth() > 6 * 16);
    QVERIFY(form->Settings.Form.MacroSplit >= form->MacroPage()->MinListWidth());
}

void TestQueltofrmMacros::toggleOpensAndCloses()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Settings.Form.EditSplit = 160;
    QTest::mouseClick(form->MacroButton(), Qt::LeftButton);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 160);
    QVERIFY(form->UpperPanel()->isVisible());
    QCOMPARE(form->MacroButton()->property("glyph").toString(), QString("UP"));
    QVERIFY(form->Action("ActionShowMacros")->isChecked());
    // Closing ends an edit of the macro text.
    form->MacroPage()->Preview()->setReadOnly(false);
    form->Action("ActionShowMacros")->trigger();
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(form->MacroPage()->Preview()->isReadOnly());
    QCOMPARE(form->MacroButton()->property("glyph").toString(), QString("DOWN"));
}

void TestQueltofrmMacros::splitBarDragsHeight()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    form->resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Settings.Form.EditSplit = 150;
    form->ShowMacroPanel(true);
    QWidget *bar = form->UpperPanel()->SplitBar();
    QTRY_VERIFY(bar->isVisible());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(bar, QPoint(5, 41));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 41));
    QCOMPARE(form->UpperPanel()->PagesHeight(), 190);
    QCOMPARE(form->Settings.Form.EditSplit, 190);
    // Dragged up past the least height it stays at that height.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(bar, QPoint(5, -300));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, -300));
    QCOMPARE(form->Settings.Form.EditSplit, TUpperPanel::MinDragHeight);
}

void TestQueltofrmMacros::linkedPageTakesPanel()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Settings.Form.EditSplit = 140;
    auto *leftPage = new QWidget;
    form->LeftPages()->addTab(leftPage, QStringLiteral("Other"));
    auto *results = new QLabel(QStringLiteral("results"));
    form->LinkUpperPage(leftPage, results);
    form->LeftPages()->setCurrentWidget(leftPage);
    QCOMPARE(form->UpperPanel()->CurrentPage(), results);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 140);
    QVERIFY(!form->MacroButton()->isEnabled());
    QVERIFY(!form->Action("ActionShowMacros")->isEnabled());
    // Back on the first page: the macro page as the toggle left it (closed).
    form->LeftPages()->setCurrentIndex(0);
    QCOMPARE(form->UpperPanel()->CurrentPage(), form->MacroPage());
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(form->MacroButton()->isEnabled());
    QVERIFY(form->Action("ActionShowMacros")->isEnabled());
    form->ShowMacroPanel(true);
    form->LeftPages()->setCurrentWidget(leftPage);
    form->LeftPages()->setCurrentIndex(0);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 140);
    QCOMPARE(form->MacroButton()->property("glyph").toString(), QString("UP"));
}

void TestQueltofrmMacros::editorPreferencesMenu()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QMenu *editor = form->EditorPrefMenu();
    QVERIFY(editor);
    QCOMPARE(editor->title(), QString("&Editor"));
    const QList<QAction *> prefs = form->findChild<QMenu *>(QStringLiteral("mnPreferences"))->actions();
    QCOMPARE(prefs.value(0), editor->menuAction());
}

QTEST_MAIN(TestQueltofrmMacros)
#include "tst_QueltofrmMacros.moc"
