/*
 * Runs the whole path of the client key password: storing it, reading it back, the menu command
 * that sets it, and FTP transfers to a real vsftpd server that asks for the certificate. init
 * builds new certificates, a server and a program folder for each test row; the test then puts the
 * certificate files beside the executable, starts the program and triggers a transfer. Dialogs are
 * answered by callbacks that must be registered before the step that opens them. Transfer errors
 * and message boxes both end up in m_messages, so it has to be cleared between steps that are
 * judged separately.
 */
#include "editor/KeyFilePassword.h"
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "editor/TransferDriver.h"
#include "foundation/Crypt.h"
#include "foundation/IniFileUtils.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"
#include "support/FtpTestServers.h"
#include "support/SettingsSave.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"
#include "support/WriteFaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <QUuid>

#include <memory>

using namespace FtpTestServers;

// The key file's password of the client certificate: set by the preferences command, kept
// armoured in the settings, used for the connection to a server that demands the certificate.
// This test runs from a program folder of its own, where it puts the certificate files.
class tst_KeyFilePassword : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedPasswordIsArmoured();
    void storedPasswordMakesSettingsPrivate();
    void storedPasswordDecidesTheConnection_data();
    void storedPasswordDecidesTheConnection();
    void commandTakesEffectAndSurvivesRestart();
    void commandChecksTheEntry_data();
    void commandChecksTheEntry();
    void writeFaultIsReported();
    void textsInTheInterfaceLanguage_data();
    void textsInTheInterfaceLanguage();

private:
    bool openssl(const QStringList &args, const QByteArray &password = {});
    void placeCertificateFiles(bool withKey);
    THauptForm *start(const QStringList &args = {});
    // A transfer of the project's files; the error shown, empty on success.
    QString transfer(THauptForm *form);
    void runCommand(THauptForm *form, const QStringList &entries, bool confirm = true);
    void answerModal(QWidget *modal);
    QString storedValue() const;

    // Declared before the program and the server, and so destroyed after them, because both work
    // with files in this folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
    std::unique_ptr<Vsftpd> m_server;
    TProjectInfo m_project;
    Certificate m_serverCert;
    Certificate m_clientCert;
    QString m_password;    // the one that opens the client key
    QString m_encryptedKey;
    QStringList m_messages; // every message box the command showed
    // answerModal takes these from the front, one for each password dialog.
    QStringList m_entries;  // what is typed into the password dialogs still to come
    // Chooses the button pressed in a message box: Yes if true, No if false.
    bool m_confirm = true;
    // Adds up the copied files over the transfers of one test; init sets it back to 0.
    int m_uploads = 0;
};

namespace {
// In this order: the root that vouches for the server, the client certificate, and its encrypted
// key. init and cleanup remove them, so a row never finds the files of the row before.
const QStringList kProgramFiles = {"vesmarkroot.pem", "vesmark.crt", "vesmark.key"};

QString programFile(const QString &name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// keyClicks takes ASCII only: other characters come as key events with their text
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
// The password into that settings file, as the command stores it.
bool storeIn(const QString &ini, const TCryptSettings &crypt, const QString &password, QString *error)
{
    // Store takes no file name; this object directs it to the given file and must live until Store
    // has returned.
    const TSettingsFileScope settings(ini);
    return KeyFilePassword::Store(crypt, password, error);
}

} // namespace

// The password goes through the environment variable KEY_PASS and not through the arguments, since
// those are printed in the warning on failure. A tool that is missing, crashes, exits with an
// error or takes more than 30 seconds gives false.
bool tst_KeyFilePassword::openssl(const QStringList &args, const QByteArray &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KEY_PASS", QString::fromUtf8(password));
    p.setProcessEnvironment(env);
    p.start("openssl", args);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("openssl %s: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    return ok;
}

// init deletes certificate files from the folder of the executable. If this check fails, Qt Test
// runs none of the tests, so nothing is removed from some other program's folder.
void tst_KeyFilePassword::initTestCase()
{
    // this executable's folder is its own (not the shared program folder)
    QCOMPARE(QFileInfo(QCoreApplication::applicationDirPath()).fileName(), QString("keyfile-test"));
}

void tst_KeyFilePassword::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A run that broke off may have left its files, and QFile::copy in placeCertificateFiles does
    // not overwrite an existing one.
    for (const QString &f : kProgramFiles)
        QFile::remove(programFile(f));
    QString error;
    QVERIFY2(makeCertificate(m_dir->path(), "server", true, m_serverCert, &error), qPrintable(error));
    QVERIFY2(makeCertificate(m_dir->path(), "client", false, m_clientCert, &error), qPrintable(error));
    // a password of the test's own, with a blank and a character beyond ASCII
    m_password = "K\u00e9y " + QUuid::createUuid().toString(QUuid::Id128).left(10);
    m_encryptedKey = m_dir->filePath("client-encrypted.key");
    QVERIFY(openssl({"pkey", "-in", m_clientCert.key, "-aes256", "-passout", "env:KEY_PASS", "-out", m_encryptedKey},
                    m_password.toUtf8()));
    // If the key were not really encrypted, it would open with any password and the rows for a
    // wrong or missing one would prove nothing.
    QVERIFY(TestSupport::readAll(m_encryptedKey).contains("ENCRYPTED"));

    m_server = std::make_unique<Vsftpd>();
    // The server checks clients against this certificate itself. It is set before start, like the
    // rest of the server's setup.
    m_server->clientCa = m_clientCert.cert;
    QVERIFY2(m_server->start(Vsftpd::ExplicitTls, m_serverCert, &error), qPrintable(error));

    // Starts from default values, so no setting of an earlier row stays in force.
    m_project = TProjectInfo();
    // The slash at the end is needed: the file name is appended to this path directly below.
    m_project.ProjPath = m_dir->filePath("site/");
    QDir().mkpath(m_project.ProjPath);
    TestSupport::writeAll(m_project.ProjPath + "index.html", "<p>key</p>");
    m_project.TextTypes = "htm*";
    m_project.TransferMode = tmFtp;
    m_project.Host = "127.0.0.1";
    // The port is known only from the server object, which is why the project is filled in after
    // the server has started.
    m_project.Port = m_server->port();
    m_project.Username = "anonymous";
    m_project.Password = "guest";
    m_project.RemotePath = "/pub/site";
    m_project.Passive = true;
    m_project.SecureMode = 2;
    m_messages.clear();
    m_uploads = 0;
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

// The order matters: pending dialog answers refer to this object and go first, then the program
// ends while its server is still there, and the folder that both use is deleted last.
void tst_KeyFilePassword::cleanup()
{
    TransferDialogDriver::CancelPending();
    m_program.reset();
    m_server.reset();
    for (const QString &f : kProgramFiles)
        QFile::remove(programFile(f));
    m_dir.reset();
}

// A failed QVERIFY in here marks the test as failed but only leaves this helper; the caller goes
// on. Without the key the certificate still lies there, which is the case where the command cannot
// try out the password.
void tst_KeyFilePassword::placeCertificateFiles(bool withKey)
{
    QVERIFY(QFile::copy(m_serverCert.ca, programFile("vesmarkroot.pem")));
    QVERIFY(QFile::copy(m_clientCert.cert, programFile("vesmark.crt")));
    if (withKey)
        QVERIFY(QFile::copy(m_encryptedKey, programFile("vesmark.key")));
}

// Starts the program and replaces the dialogs of a transfer with callbacks, so that a run needs no
// user. Returns null if the program does not come up or has no active project; callers have to
// check for that. The certificate files, and a password that is to be there from the beginning,
// are put in place before this call.
THauptForm *tst_KeyFilePassword::start(const QStringList &args)
{
    THauptForm *form = m_program->Start(args);
    if (!form)
        return nullptr;
    // the active project publishes as m_project says; it keeps its name and file
    TProjectInfo *project = form->Projects()->ActProject();
    if (!project)
        return nullptr;
    // Both are saved first because the assignment below overwrites the whole project record.
    const QString name = project->ProjName;
    const QString file = project->ProjFileName;
    *project = m_project;
    project->ProjName = name;
    project->ProjFileName = file;
    form->ShowStatus(false);
    TTransferEnv &env = form->Transfer()->Env();
    // Plays the user who confirms the transfer dialog with every file and overwriting chosen; true
    // lets the run go on.
    env.RunDialog = [](const QString &, const QString &, int &mode, QString &, QString &, QString &) {
        mode = tmAllFiles | tmOverwrite;
        return true;
    };
    env.ShowError = [this](const QString &m) { m_messages << m; };
    // Refuses to give a password during the run, so the connection has to manage with what the
    // project and the settings hold.
    env.AskPassword = [](const QString &, const QString &, QString &) { return false; };
    env.Summary = [this, form](int, int nCop) {
        // Added up, not assigned: a test that runs several transfers sees their total.
        m_uploads += nCop;
        form->TransferStatus()->hide();
    };
    return form;
}

QString tst_KeyFilePassword::transfer(THauptForm *form)
{
    m_messages.clear();
    // Without this, a file from an earlier transfer in the same test would pass for the result of
    // this one.
    QFile::remove(m_server->uploadDir() + "/site/index.html");
    form->Action("ActionTransfer")->trigger();
    // the run goes on its own thread
    if (form->Transfer()->Running()) {
        // Waiting makes sense only while the run is still going; if it had already ended, no
        // signal would follow and the wait would use up its full 120 seconds.
        QSignalSpy finished(form->Transfer(), &TTransferDriver::runFinished);
        if (!finished.wait(120000))
            return "the run did not end";
    }
    // The messages stay in m_messages after the return, so callers can still print them.
    if (!m_messages.isEmpty())
        return m_messages.join('\n');
    if (!QFileInfo::exists(m_server->uploadDir() + "/site/index.html"))
        return "nothing arrived";
    return {};
}

// Opens the command from the preferences menu and types each entry into the password dialog
// that comes up; message boxes on the way are recorded and answered with Yes/OK (or No).
void tst_KeyFilePassword::runCommand(THauptForm *form, const QStringList &entries, bool confirm)
{
    QAction *command = form->Action("ActionKeyPassword");
    QVERIFY(command);
    auto *prefs = form->findChild<QMenu *>("mnPreferences");
    QVERIFY(prefs);
    // The action is triggered directly further down, so this check is what proves that the menu
    // offers it.
    QVERIFY(prefs->actions().contains(command));
    m_entries = entries;
    m_confirm = confirm;
    // This has to come before trigger, which does not return until the modal windows have been
    // closed.
    TransferDialogDriver::OnNextModal([this](QWidget *modal) { answerModal(modal); });
    command->trigger();
    // answerModal registers an answer for one more window each time; the last one never comes up,
    // and its answer must not catch a later dialog.
    TransferDialogDriver::CancelPending();
}

// Each window registers the answer to the next one before it closes (the password dialog may
// come again for the repeated entry).
void tst_KeyFilePassword::answerModal(QWidget *modal)
{
    TransferDialogDriver::OnNextModal([this](QWidget *next) { answerModal(next); }, nullptr, 3000);
    // The field edtPwd tells the password dialog from a message box.
    if (auto *edit = modal->findChild<QLineEdit *>("edtPwd")) {
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // When the entries have run out, an extra dialog gets an empty entry, so the test goes on
        // and fails at a comparison rather than waiting in the dialog.
        typeText(edit, m_entries.isEmpty() ? QString() : m_entries.takeFirst());
        QTest::keyClick(edit, Qt::Key_Return);
        return;
    }
    m_messages << TransferDialogDriver::MessageText(modal);
    // A box that only informs has no Yes or No button and is closed instead.
    if (auto *b = modal->findChild<QPushButton *>(m_confirm ? "Yes" : "No"))
        QTest::mouseClick(b, Qt::LeftButton);
    else
        modal->close();
}

// Opens the settings file anew on each call, so it shows what is on disk and not what the running
// program holds. The result is still armoured, and empty if there is no entry.
QString tst_KeyFilePassword::storedValue() const
{
    return TUnicodeIniFile::CreateForRead(m_program->IniFile())
        ->ReadString(KeyFilePassword::Section, KeyFilePassword::Ident, QString());
}

void tst_KeyFilePassword::storedPasswordIsArmoured()
{
    const QString ini = m_dir->filePath("armour.ini");
    QString error;
    QVERIFY2(storeIn(ini, TCryptSettings(), m_password, &error), qPrintable(error));
    // Decoding first matters: in a file with wide characters, a search of the raw bytes would miss
    // a password in clear text. The whole file is searched, not just the one entry.
    const QString raw = DecodeTextWithBom(TestSupport::readAll(ini));
    QVERIFY2(!raw.contains(m_password), qPrintable(raw));
    // Section and key are spelled out here instead of using the constants, so a change of either
    // name, which would lose passwords already stored, makes the test fail.
    const QString value = TUnicodeIniFile::CreateForRead(ini)->ReadString("ClientCertificate", "KeyPassword", {});
    // The test password is 4 + 10 = 14 characters long in every run, so a fixed length can be
    // expected although its text changes.
    QCOMPARE(value.size(), 105);
    QCOMPARE(KeyFilePassword::Read(*TUnicodeIniFile::CreateForRead(ini), TCryptSettings()), m_password);
    // under other key material the value reads as no password
    TCryptSettings other;
    // 16 characters three times, which makes 48.
    other.KeyMaterial = QString("0123456789ABCDEF").repeated(3);
    QVERIFY(KeyFilePassword::Read(*TUnicodeIniFile::CreateForRead(ini), other).isEmpty());
    // an empty password removes the key
    QVERIFY2(storeIn(ini, TCryptSettings(), QString(), &error), qPrintable(error));
    // The key itself has to be gone; an entry with an empty value would not do.
    QVERIFY(!TUnicodeIniFile::CreateForRead(ini)->ValueExists("ClientCertificate", "KeyPassword"));
}

void tst_KeyFilePassword::storedPasswordMakesSettingsPrivate()
{
    // A settings file that other writers made with the usual 0644.
    const QString ini = m_dir->filePath("private.ini");
    // With this mask a new file gets 0666 less 022 = 0644, whatever mask the test was started
    // with. The mask belongs to the whole process, so the old one is put back further down.
    const mode_t oldMask = ::umask(022);
    {
        const auto settings = TUnicodeIniFile::CreateForWrite(ini);
        settings->WriteString("Config", "AutoSave", "5");
        QVERIFY(settings->Save());
    }
    // Gives the nine permission bits, or -1 if the file cannot be examined, which equals none of
    // the expected modes.
    auto modeOf = [&ini] {
        struct stat st {};
        return ::stat(QFile::encodeName(ini).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QCOMPARE(modeOf(), 0644);
    QString error;
    const bool stored = storeIn(ini, TCryptSettings(), m_password, &error);
    // The mask would still allow 0644, so the tighter mode can only come from Store itself.
    QCOMPARE(modeOf(), 0600);
    // Later writers of other sections keep it private.
    {
        // This writer knows nothing of the password. Were the file created anew with default
        // rights, it would be 0644 again, so Save has to keep the mode it finds.
        const auto settings = TUnicodeIniFile::CreateForWrite(ini);
        settings->WriteString("Config", "AutoSave", "7");
        QVERIFY(settings->Save());
    }
    ::umask(oldMask);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(modeOf(), 0600);
    // The other writer must also have left the password entry intact.
    QCOMPARE(KeyFilePassword::Read(*TUnicodeIniFile::CreateForRead(ini), TCryptSettings()), m_password);
    // A new settings file that gets the password is private from the start.
    const QString fresh = m_dir->filePath("fresh.ini");
    QVERIFY2(storeIn(fresh, TCryptSettings(), m_password, &error), qPrintable(error));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void tst_KeyFilePassword::storedPasswordDecidesTheConnection_data()
{
    // An empty value stores nothing at all, and an empty cause means that the transfer has to
    // succeed.
    QTest::addColumn<QString>("stored"); // "right", "wrong" or ""
    QTest::addColumn<QString>("cause");
    QTest::newRow("right password connects") << "right" << "";
    QTest::newRow("wrong password is named") << "wrong" << "the password set for the key file \"%1\" is wrong";
    QTest::newRow("missing password is named") << ""
                                               << "the key file \"%1\" is protected by a password, and none is set";
}

void tst_KeyFilePassword::storedPasswordDecidesTheConnection()
{
    QFETCH(QString, stored);
    QFETCH(QString, cause);
    placeCertificateFiles(true);
    QString error;
    // The password is written before the program starts, so it is found in the settings like one
    // from an earlier session.
    if (!stored.isEmpty())
        QVERIFY2(storeIn(m_program->IniFile(), TCryptSettings(),
                                        stored == "right" ? m_password : m_password + "x", &error),
                 qPrintable(error));
    THauptForm *form = start();
    QVERIFY(form);
    const QString shown = transfer(form);
    if (cause.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // The project folder holds only index.html, so one copied file is the whole upload.
        QCOMPARE(m_uploads, 1);
        return;
    }
    QVERIFY2(shown.startsWith("Connection to FTP server:\r\n127.0.0.1 failed!"), qPrintable(shown));
    QVERIFY2(shown.contains("The client certificate was not offered: " + cause.arg(programFile("vesmark.key"))),
             qPrintable(shown));
    // This covers the wrong password too: it is the right one with an "x" added, so a message that
    // quoted it would contain the right one as well.
    QVERIFY2(!shown.contains(m_password), qPrintable(shown));
    QCOMPARE(m_uploads, 0);
    // the server's side of it: it saw no certificate
    QVERIFY(!QFileInfo::exists(m_server->uploadDir() + "/site/index.html"));
}

void tst_KeyFilePassword::commandTakesEffectAndSurvivesRestart()
{
    placeCertificateFiles(true);
    THauptForm *form = start();
    QVERIFY(form);
    QVERIFY2(transfer(form).contains("none is set"), qPrintable(m_messages.join('\n')));

    // the user sets the password; the next connection uses it, without a restart
    m_messages.clear();
    // One entry is enough here, since the key file is in place and the password can be tried on
    // it.
    runCommand(form, {m_password});
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    const QString value = storedValue();
    QVERIFY(!value.isEmpty());
    QVERIFY(!value.contains(m_password));
    QVERIFY2(!DecodeTextWithBom(TestSupport::readAll(m_program->IniFile())).contains(m_password), "clear text stored");
    // The two checks above would also pass for a damaged value; this one proves that it still
    // leads back to the password.
    QCOMPARE(ReadStoredPassword(TCryptSettings(), value), m_password);
    QString shown = transfer(form);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    // a normal close keeps it; the next start reads it
    m_program->Stop();
    // Closing saves the settings as well, and that must neither drop the entry nor armour it anew.
    QCOMPARE(storedValue(), value);
    // The old form belonged to the program that has been stopped, so the pointer is replaced.
    // start also fills in the project again.
    form = start();
    QVERIFY(form);
    shown = transfer(form);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    // an empty entry forgets it after a question; No keeps it
    runCommand(form, {QString()}, false);
    QCOMPARE(storedValue(), value);
    // The question answered with No was recorded as well, and the comparison below expects exactly
    // one message.
    m_messages.clear();
    runCommand(form, {QString()});
    QCOMPARE(m_messages, QStringList{"Forget the stored password of the key file?"});
    QVERIFY(!TUnicodeIniFile::CreateForRead(m_program->IniFile())->ValueExists("ClientCertificate", "KeyPassword"));
    // Removing the entry from the file is not enough: the running program must stop using the
    // password too.
    QVERIFY2(transfer(form).contains("none is set"), qPrintable(m_messages.join('\n')));
}

void tst_KeyFilePassword::commandChecksTheEntry_data()
{
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<QStringList>("entries"); // "%1" stands for the right password
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    QTest::newRow("key file there, right password") << true << QStringList{"%1"} << "" << true;
    // "%2" is the only marker in this text. QString::arg fills the lowest number it finds, so the
    // path of the key file goes there although it is the only argument.
    QTest::newRow("key file there, wrong password")
        << true << QStringList{"%1?"} << "The password does not open the key file \"%2\"." << false;
    // With no key file to try the password on, the command asks a second time and compares the
    // entries.
    QTest::newRow("no key file yet, repeated alike") << false << QStringList{"%1", "%1"} << "" << true;
    QTest::newRow("no key file yet, repeated differently")
        << false << QStringList{"%1", "%1!"} << "The two passwords differ." << false;
    QTest::newRow("a character the armour cannot hold")
        << true << QStringList{"%1\u0151"} << "The password contains characters that cannot be stored: \u0151"
        << false;
    // There is nothing to forget, so the question about forgetting must not appear either.
    QTest::newRow("empty entry with nothing stored") << true << QStringList{""} << "" << false;
}

void tst_KeyFilePassword::commandChecksTheEntry()
{
    QFETCH(bool, keyFile);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    placeCertificateFiles(keyFile);
    THauptForm *form = start();
    QVERIFY(form);
    // Puts the password of this run in place of "%1"; the empty entry has no marker and stays
    // empty.
    for (QString &e : entries)
        e = e.arg(m_password);
    runCommand(form, entries);
    if (message.isEmpty())
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    else
        QCOMPARE(m_messages, QStringList{message.arg(programFile("vesmark.key"))});
    // Compared in both directions: a refused entry must leave nothing in the settings.
    QCOMPARE(!storedValue().isEmpty(), stored);
    if (stored)
        QCOMPARE(ReadStoredPassword(TCryptSettings(), storedValue()), m_password);
}

// A full disk while the password is stored.
void tst_KeyFilePassword::writeFaultIsReported()
{
    placeCertificateFiles(true);
    THauptForm *form = start();
    QVERIFY(form);
    // Serves twice: its size is the limit below, and its content is what must be left after the
    // failure.
    const QByteArray before = TestSupport::readAll(m_program->IniFile());
    {
        // A file may grow no larger than the settings are now, so adding the password entry
        // exceeds the limit. The block ends the limit before the transfer at the end, which has
        // files of its own to write.
        WriteFaults::TFileSizeLimit full(before.size());
        QVERIFY(full.ok());
        runCommand(form, {m_password});
    }
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith("Error writing to \"" + m_program->IniFile() + "\""),
             qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().contains(WriteFaults::TooLargeText()), qPrintable(m_messages.first()));
    // Byte for byte the old content: a failed save must not leave a shortened or half-written
    // settings file.
    QCOMPARE(TestSupport::readAll(m_program->IniFile()), before);
    // in force for this run all the same
    const QString shown = transfer(form);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

void tst_KeyFilePassword::textsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("cause");
    // The "&" marks the letter for keyboard access and is part of the text that is compared.
    QTest::newRow("German") << "de" << "&Passwort des Client-Zertifikats .."
                            << "Das Client-Zertifikat wurde nicht vorgelegt: Die Schl\u00fcsseldatei \"%1\" ist durch ein "
                               "Passwort gesch\u00fctzt, und keines ist eingestellt";
    // The expected text is only the beginning of the sentence, which is enough because the test
    // looks for it inside the whole message.
    QTest::newRow("Hungarian") << "hu" << "Az \u00fcgyf\u00e9ltan\u00fas\u00edtv\u00e1ny &jelszava .."
                               << "Az \u00fcgyf\u00e9ltan\u00fas\u00edtv\u00e1ny nem ker\u00fclt bemutat\u00e1sra: "
                                  "a(z) \"%1\" kulcsf\u00e1jlt jelsz\u00f3 v\u00e9di";
}

void tst_KeyFilePassword::textsInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, command);
    QFETCH(QString, cause);
    placeCertificateFiles(true);
    THauptForm *form = start({"-lang:" + lang});
    QVERIFY(form);
    QCOMPARE(form->Action("ActionKeyPassword")->text(), command);
    // No password has been stored, so the transfer must fail and show the cause in the chosen
    // language.
    const QString shown = transfer(form);
    QVERIFY2(shown.contains(cause.arg(programFile("vesmark.key"))), qPrintable(shown));
}

// The tests open forms and dialogs, so they need the application object and event loop that this
// macro sets up.
QTEST_MAIN(tst_KeyFilePassword)
#include "tst_KeyFilePassword.moc"
