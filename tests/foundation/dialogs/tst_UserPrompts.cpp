/*
 * Checks who answers the program's questions and how the real file dialogs behave. Prompts() gives
 * the object currently in charge, and a TScriptedPrompts takes that place for as long as it lives.
 * The file name tests call TDialogPrompts directly and operate the open QFileDialog from a
 * whenModal callback registered beforehand. The last test shows what the scripted object does with
 * a question it was not prepared for.
 */
#include "foundation/dialogs/UserPrompts.h"
#include "foundation/MsgDialogs.h"
#include "support/DialogsTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_UserPrompts : public QObject
{
    Q_OBJECT
private slots:
    void scopedPromptsComeBackInOrder();
    void saveFileName_data();
    void saveFileName();
    void openFileNameOffersTheSelectedFilter();
    void unexpectedQuestionFailsTheTest_data();
    void unexpectedQuestionFailsTheTest();
};

void tst_UserPrompts::scopedPromptsComeBackInOrder()
{
    TUserPrompts *program = &Prompts();
    QVERIFY(dynamic_cast<TDialogPrompts *>(program));
    {
        TScriptedPrompts outer;
        QCOMPARE(&Prompts(), static_cast<TUserPrompts *>(&outer));
        {
            // Nesting matters here: when the inner object goes, the outer one must return, not the
            // program's own.
            TScriptedPrompts inner;
            QCOMPARE(&Prompts(), static_cast<TUserPrompts *>(&inner));
        }
        QCOMPARE(&Prompts(), static_cast<TUserPrompts *>(&outer));
    }
    QCOMPARE(&Prompts(), program);
}

// The program's save question: Qt's own dialog, the default suffix on a typed name, the
// proposed name offered, and no overwrite question of its own (the callers ask).
void tst_UserPrompts::saveFileName_data()
{
    QTest::addColumn<QString>("typed");    // empty: accept what is offered
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("existing"); // a file there before
    QTest::addColumn<QString>("expected");
    QTest::newRow("typed name gets the default suffix") << "lay out" << "" << "" << "lay out.key";
    QTest::newRow("proposed name offered") << "" << "page 100%.key" << "" << "page 100%.key";
    // The file exists already, so a dialog that asked about overwriting would open a second modal
    // box instead of returning the name.
    QTest::newRow("existing file: no question from the dialog") << "old.key" << "" << "old.key" << "old.key";
}

void tst_UserPrompts::saveFileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, proposed);
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    if (!existing.isEmpty())
        QVERIFY(TestSupport::writeAll(dir.filePath(existing), "x"));
    // Starting from true makes the check below fail if the callback never ran. Qt's own dialog is
    // required because a native one has no child widgets to find, such as the name field used
    // here.
    bool native = true;
    whenModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dlg);
        native = !dlg->testOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Save keyboard layout"));
        if (!typed.isEmpty()) {
            auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(typed);
        }
        static_cast<QDialog *>(dlg)->accept(); // QFileDialog's own accept is protected
    });
    TFileQuestion question(nullptr, QStringLiteral("Save keyboard layout"), dir.path(),
                           QStringLiteral("Keyboard layout (*.key);;all (*)"));
    question.Proposed = proposed;
    question.DefaultSuffix = QStringLiteral("key");
    const QString chosen = TDialogPrompts().SaveFileName(question);
    QVERIFY(!native);
    QCOMPARE(chosen, dir.filePath(expected));
    // No box, such as an overwrite question, may be left open behind the returned name.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_UserPrompts::openFileNameOffersTheSelectedFilter()
{
    QTemporaryDir dir;
    QString offered;
    whenModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dlg);
        // The filter has to be read while the dialog is open. Rejecting it afterwards also covers
        // the cancelled case, which gives an empty name.
        offered = dlg->selectedNameFilter();
        dlg->reject();
    });
    TFileQuestion question(nullptr, QStringLiteral("Select local file"), dir.path(),
                           QStringLiteral("HTML (*.htm *.html);;PDF document (*.pdf);;all (*)"));
    question.SelectedFilter = QStringLiteral("PDF document (*.pdf)");
    const QString chosen = TDialogPrompts().OpenFileName(question);
    QCOMPARE(offered, QStringLiteral("PDF document (*.pdf)"));
    QCOMPARE(chosen, QString());
}

// A question the script did not expect fails the running test (expected here) and is
// answered as cancelled.
void tst_UserPrompts::unexpectedQuestionFailsTheTest_data()
{
    QTest::addColumn<bool>("scriptAnother"); // false: nothing queued
    QTest::newRow("nothing queued") << false;
    QTest::newRow("another kind queued") << true;
}

void tst_UserPrompts::unexpectedQuestionFailsTheTest()
{
    QFETCH(bool, scriptAnother);
    TScriptedPrompts prompts;
    if (scriptAnother)
        prompts.ExpectOpenFileName(QStringLiteral("/tmp/a.txt"));
    // This must stand before the question, since it applies to the next check to be evaluated,
    // which is the failure raised inside Confirm. Were none raised, the mark would fall on the
    // check of the answer, and its unexpected pass would fail the test. Continue lets the
    // remaining checks run.
    QEXPECT_FAIL("", "the script does not expect this question", Continue);
    const bool yes = Prompts().Confirm(QPoint(), QStringLiteral("Map"), TMsgText::Plain(QStringLiteral("Delete region?")));
    QVERIFY(!yes);
    QVERIFY(prompts.Asked().isEmpty());
    // A queued answer of another kind must not be used up. It stays pending, and the matching
    // question below still receives it, while the unexpected question is not recorded as asked.
    QCOMPARE(prompts.Pending(), scriptAnother ? 1 : 0);
    if (scriptAnother)
        QCOMPARE(prompts.OpenFileName({nullptr, QStringLiteral("Open"), QString(), QString()}), QStringLiteral("/tmp/a.txt"));
}

QTEST_MAIN(tst_UserPrompts)
#include "tst_UserPrompts.moc"
