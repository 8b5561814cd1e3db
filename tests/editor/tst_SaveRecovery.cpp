/*
 * Checks the safety copies kept beside documents: how a free copy name is chosen, which copies
 * count as newer than their file, how a copy's bytes become text, and how the list of copies of
 * new documents is kept. Each test works in a fresh temporary folder made by init, which also
 * resets the list file that SaveRecovery holds for the whole process. The names hold blanks,
 * percent signs, bars, tabs and line breaks, so that a name must come through unaltered.
 */
#include "editor/SaveRecovery.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_SaveRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void freeNameLeavesEarlierCopies_data();
    void freeNameLeavesEarlierCopies();
    void onlyCopiesNewerThanTheFile();
    void copyTextInItsEncoding_data();
    void copyTextInItsEncoding();
    void newDocumentListKeepsEveryName();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced by init before every test function and data row; replacing it deletes the earlier
    // folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_SaveRecovery::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The list name outlives a single test, so without this a test could go on using a list in a
    // folder that is already deleted.
    SaveRecovery::SetNewDocumentList(QString());
}

void tst_SaveRecovery::freeNameLeavesEarlierCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("present"); // copies (and look-alikes) already on disk
    QTest::addColumn<QString>("expected");
    QTest::newRow("no copy yet") << "a.html" << QStringList() << "a.html.tsv";
    QTest::newRow("an earlier copy") << "a.html" << QStringList{"a.html.tsv"} << "a.html.2.tsv";
    QTest::newRow("two earlier copies") << "a.html" << QStringList{"a.html.tsv", "a.html.2.tsv"} << "a.html.3.tsv";
    // The search starts at the plain name each time and does not go on from the highest number:
    // with only a.html.2.tsv present, a.html.tsv is free.
    QTest::newRow("a gap is taken") << "a.html" << QStringList{"a.html.2.tsv"} << "a.html.tsv";
    QTest::newRow("blanks, %, | and ,") << "50% off, a|b c.html" << QStringList{"50% off, a|b c.html.tsv"}
                                        << "50% off, a|b c.html.2.tsv";
    // New10.tsv begins with New1 but belongs to another document, so it does not raise the number;
    // only New1.tsv does, which gives 2.
    QTest::newRow("a new document") << "New1" << QStringList{"New1.tsv", "New10.tsv"} << "New1.2.tsv";
}

// The autosave of this run never writes over what an earlier run kept.
void tst_SaveRecovery::freeNameLeavesEarlierCopies()
{
    QFETCH(QString, name);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    for (const QString &p : present)
        QVERIFY(TestSupport::writeAll(path(p), "kept"));
    QCOMPARE(SaveRecovery::FreeCopyName(path(name)), path(expected));
    // The name chosen must also be recognised as a copy later, or the copy would be written but
    // never offered.
    QVERIFY(SaveRecovery::IsCopyOf(path(expected), path(name)));
    for (const QString &p : present)
        QCOMPARE(TestSupport::readAll(path(p)), QByteArray("kept"));
}

// Copies newer than the file are offered, the newest first; an older copy, another file's copy
// and look-alikes are not.
void tst_SaveRecovery::onlyCopiesNewerThanTheFile()
{
    const QString file = path("50% off, a|b.html");
    // One base time for all files, so the offsets alone decide which copy is newer.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto write = [](const QString &name, const QDateTime &when) {
        QVERIFY(TestSupport::writeAll(name, "x"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // The file's time is the limit: copies at -50 and -10 lie after -100 and count, the one at
    // -200 does not.
    write(file, now.addSecs(-100));
    write(file + ".tsv", now.addSecs(-50));
    write(file + ".2.tsv", now.addSecs(-10));
    write(file + ".3.tsv", now.addSecs(-200)); // older than the file
    write(file + ".x.tsv", now);               // not a copy name
    write(path("50% off.html.tsv"), now);      // another file's copy
    QCOMPARE(SaveRecovery::NewerCopiesOf(file), (QStringList{file + ".2.tsv", file + ".tsv"}));
    // a new document has no file: each of its copies counts
    write(path("New1.tsv"), now.addSecs(-300));
    QCOMPARE(SaveRecovery::NewerCopiesOf(path("New1")), QStringList{path("New1.tsv")});
}

void tst_SaveRecovery::copyTextInItsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding"); // the document's
    QTest::addColumn<QString>("text");
    QTest::newRow("ANSI") << QByteArray("caf\xe9") << int(seAnsi) << QString("caf\u00e9");
    // The document's encoding decides, not a guess from the bytes: C3 A9 would be one character in
    // UTF-8 but has to come back as two here.
    QTest::newRow("ANSI bytes that look like UTF-8") << QByteArray("\xc3\xa9") << int(seAnsi) << QString("\u00c3\u00a9");
    QTest::newRow("UTF-8 without its mark") << QByteArray("caf\xc3\xa9") << int(seUTF8) << QString("caf\u00e9");
    // A byte order mark in the copy outweighs the document's encoding. The snowman has no place in
    // an ANSI code page, so such a copy has to be Unicode.
    QTest::newRow("the end's UTF-8 copy of an ANSI document")
        << QByteArray("\xef\xbb\xbf\xe2\x82\xac \xe2\x98\x83") << int(seAnsi) << QString("\u20ac \u2603");
    // The length is given because the bytes contain NULs, where a plain literal would end. The
    // literal is split after \xfe because the "a" would otherwise be read as another hex digit.
    QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xff\xfe" "a\0\xe9\0", 6) << int(seUTF16LE) << QString("a\u00e9");
}

void tst_SaveRecovery::copyTextInItsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    QVERIFY(TestSupport::writeAll(path("a.txt.tsv"), bytes));
    QString read, reason;
    QVERIFY(SaveRecovery::ReadCopy(path("a.txt.tsv"), TSynEncoding(encoding), read, reason));
    QCOMPARE(read, text);
    // A copy that cannot be read must give false together with a reason that can be shown.
    QVERIFY(!SaveRecovery::ReadCopy(path("missing.tsv"), TSynEncoding(encoding), read, reason));
    QVERIFY(!reason.isEmpty());
}

// The list of new documents' copies: kept across runs, every name as it is (a tab, a line break,
// "%"), a copy that is gone leaves it.
void tst_SaveRecovery::newDocumentListKeepsEveryName()
{
    const QString list = path("Quelto.kept");
    SaveRecovery::SetNewDocumentList(list);
    // The tab and the line break would split an entry in a plain text list, and %41 would turn
    // into "A" if a name were decoded without having been encoded.
    const QString odd = path("a\tb\nc %41 d/New1.tsv");
    QVERIFY(QDir().mkpath(QFileInfo(odd).absolutePath()));
    QVERIFY(TestSupport::writeAll(odd, "N"));
    QVERIFY(TestSupport::writeAll(path("New2.tsv"), "M"));
    SaveRecovery::NoteNewDocumentCopy({odd, 6, seUTF8});
    SaveRecovery::NoteNewDocumentCopy({path("New2.tsv"), 0, seAnsi});
    SaveRecovery::NoteNewDocumentCopy({path("New2.tsv"), 0, seAnsi}); // once
    QList<SaveRecovery::TNewDocumentCopy> copies = SaveRecovery::NewDocumentCopies();
    QCOMPARE(copies.size(), 2);
    // The entries come back in the order in which they were noted, with type and encoding beside
    // the name.
    QCOMPARE(copies[0].CopyName, odd);
    QCOMPARE(copies[0].FileType, 6);
    QCOMPARE(copies[0].Encoding, seUTF8);
    QCOMPARE(copies[1].CopyName, path("New2.tsv"));
    // Deleting the copy is enough: the next call of NewDocumentCopies leaves its entry out without
    // being told.
    QVERIFY(QFile::remove(odd));
    copies = SaveRecovery::NewDocumentCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies[0].CopyName, path("New2.tsv"));
    QVERIFY(QFile::remove(path("New2.tsv")));
    QVERIFY(SaveRecovery::NewDocumentCopies().isEmpty());
    // Once the last copy is gone, the list file itself is gone too, so no empty list stays behind.
    QVERIFY(!QFileInfo::exists(list));
}

QTEST_MAIN(tst_SaveRecovery)
#include "tst_SaveRecovery.moc"
