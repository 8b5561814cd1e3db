/*
 * Checks the text side of the FTP client without a socket or a server: raw bytes become lines,
 * lines become replies, reply texts become ports, dates, paths and listing entries, and commands
 * become wire bytes. Where a slot has a partner ending in _data, Qt Test calls the partner first
 * to fill a table and then runs the slot once per row, so a new case is usually just a new row.
 * Rows that must be rejected carry a marker in an expected column, such as port 0, a null name or
 * an invalid date, which the test turns into the demand for an empty optional. Each test builds
 * its own objects, so neither tests nor rows depend on one another.
 */
#include "platform/ftp/FtpProtocol.h"

#include <QTest>

using namespace Ftp;

class tst_FtpProtocol : public QObject {
    Q_OBJECT
private slots:
    void lineAssembler();
    void lineAssemblerManySmallReads();
    void replyBounds_data();
    void replyBounds();
    void replies_data();
    void replies();
    void replyClasses();
    void pasv_data();
    void pasv();
    void epsv_data();
    void epsv();
    void mdtm_data();
    void mdtm();
    void feat();
    void pwd_data();
    void pwd();
    void mlsd_data();
    void mlsd();
    void listLines_data();
    void listLines();
    void commandFormatting_data();
    void commandFormatting();
    void serverTextDecoding_data();
    void serverTextDecoding();
    void logMasksSecrets();
};

void tst_FtpProtocol::lineAssembler()
{
    LineAssembler a;
    a.feed("220 he");
    QVERIFY(!a.takeLine());
    // One feed may complete several lines. They come out in order, the empty line comes out as an
    // empty value rather than as "no line", and the tail without a line end stays behind until
    // takeRest() fetches it.
    a.feed("llo\r\n230-a\n230 b\r\n\r\npartial");
    QCOMPARE(*a.takeLine(), QByteArray("220 hello"));
    QCOMPARE(*a.takeLine(), QByteArray("230-a"));
    QCOMPARE(*a.takeLine(), QByteArray("230 b"));
    QCOMPARE(*a.takeLine(), QByteArray(""));
    QVERIFY(!a.takeLine());
    QCOMPARE(a.takeRest(), QByteArray("partial"));
}

void tst_FtpProtocol::lineAssemblerManySmallReads()
{
    // an endless line arrives in pieces: the length still waiting is known after each
    LineAssembler a;
    for (int i = 0; i < 1000; ++i) {
        a.feed(QByteArray(100, 'x'));
        QVERIFY(!a.takeLine());
    }
    // 1000 pieces of 100 bytes make 100,000 waiting bytes. Knowing this length lets a caller give
    // up on a line before its end arrives.
    QCOMPARE(a.partialSize(), qsizetype(100000));
    // The leading CR LF ends the long line, and the same feed already holds the next one. After
    // both are taken nothing waits, so the partial size is back at 0.
    a.feed("\r\n257 \"/\"\r\n");
    QCOMPARE(a.takeLine()->size(), 100000);
    QCOMPARE(*a.takeLine(), QByteArray("257 \"/\""));
    QCOMPARE(a.partialSize(), qsizetype(0));
}

void tst_FtpProtocol::replyBounds_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<bool>("overflow");
    QTest::newRow("a long FEAT list") << 200 << 40 << false;
    // Two separate limits are probed. MaxLines + 1 short lines trip the number of lines, while the
    // next row has only 40 lines but 40 * 30000 = 1,200,000 characters and trips the amount of
    // text.
    QTest::newRow("too many continuation lines") << ReplyAccumulator::MaxLines + 1 << 10 << true;
    QTest::newRow("too much text in few lines") << 40 << 30000 << true;
}

void tst_FtpProtocol::replyBounds()
{
    QFETCH(int, lines);
    QFETCH(int, lineLength);
    QFETCH(bool, overflow);
    ReplyAccumulator acc;
    // The hyphen after 211 opens a multi-line reply, so the filler lines that follow are
    // continuation text and must not complete it.
    QVERIFY(!acc.addLine("211-start"));
    bool over = false;
    // The loop stops at the first overflow, so a row shows that the limit is hit within its lines,
    // not at which line.
    for (int i = 0; i < lines && !over; ++i) {
        QVERIFY(!acc.addLine(QString(lineLength, u'x')));
        over = acc.overflow();
    }
    QCOMPARE(over, overflow);
    if (!overflow) {
        const auto r = acc.addLine("211 End");
        QVERIFY(r);
        // The opening "211-start" and the closing "211 End" count as well: 200 filler lines give
        // 202.
        QCOMPARE(r->lines.size(), lines + 2);
    }
    // the next reply starts afresh
    acc.reset();
    QCOMPARE(acc.addLine("200 ok")->code, 200);
}

void tst_FtpProtocol::replies_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("text");
    QTest::newRow("single line") << QStringList{"220 ready"} << 220 << QStringList{"ready"};
    // Only the code followed by a blank ends the reply, so "211-not the end" is one more text
    // line. Lines with the reply's own code lose that prefix, and " MDTM" loses its leading blank.
    QTest::newRow("multi-line with inner code lines")
        << QStringList{"211-Features:", " MDTM", "211-not the end", "211 End"} << 211
        << QStringList{"Features:", "MDTM", "not the end", "End"};
    // A different code inside the reply is plain text and keeps its number, so "220 inner" stays
    // whole.
    QTest::newRow("other code inside does not end it")
        << QStringList{"230-Welcome", "220 inner", "230 Done"} << 230 << QStringList{"Welcome", "220 inner", "Done"};
    // A code without text gives one empty text line, not an empty list.
    QTest::newRow("bare code") << QStringList{"200"} << 200 << QStringList{""};
    // A line without a code completes a reply at once, with code 0 and the whole line as text, so
    // the caller is not left waiting for more.
    QTest::newRow("garbage is code 0") << QStringList{"hello"} << 0 << QStringList{"hello"};
}

void tst_FtpProtocol::replies()
{
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QFETCH(QStringList, text);
    ReplyAccumulator acc;
    std::optional<Reply> r;
    for (int i = 0; i < lines.size(); ++i) {
        r = acc.addLine(lines.at(i));
        // The reply must be complete exactly at the last line. Any earlier, the remaining lines
        // would be read as the next reply; any later, the caller would wait for a line that does
        // not come.
        QCOMPARE(r.has_value(), i == lines.size() - 1);
    }
    QCOMPARE(r->code, code);
    QCOMPARE(r->lines, text);
}

void tst_FtpProtocol::replyClasses()
{
    // The hundreds digit picks the class. 99 and 600 lie just outside the range 100 to 599 and
    // must not be rounded into a neighbouring class.
    QCOMPARE(replyClass(150), rcPreliminary);
    QCOMPARE(replyClass(226), rcCompletion);
    QCOMPARE(replyClass(331), rcIntermediate);
    QCOMPARE(replyClass(425), rcTransient);
    QCOMPARE(replyClass(550), rcPermanent);
    QCOMPARE(replyClass(99), rcInvalid);
    QCOMPARE(replyClass(600), rcInvalid);
}

void tst_FtpProtocol::pasv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The last two numbers are the high and the low byte of the port: 4,1 gives 4 * 256 + 1 =
    // 1025, and 200,10 in the next row gives 200 * 256 + 10 = 51210.
    QTest::newRow("with parentheses") << "Entering Passive Mode (127,0,0,1,4,1)." << "127.0.0.1" << 1025;
    QTest::newRow("without parentheses") << "Entering Passive Mode 10,1,2,3,200,10" << "10.1.2.3" << 51210;
    // 256 does not fit into a byte, and 256 * 256 + 1 = 65537 would not fit into a port, so the
    // whole reply is rejected.
    QTest::newRow("octet above 255") << "Entering Passive Mode (127,0,0,1,256,1)" << "" << 0;
    QTest::newRow("too few numbers") << "Entering Passive Mode (127,0,0,1,4)" << "" << 0;
}

void tst_FtpProtocol::pasv()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto hp = parsePasv(text);
    // Port 0 in the table means "must not parse", here and in epsv().
    QCOMPARE(hp.has_value(), port != 0);
    if (hp) {
        QCOMPARE(hp->host, host);
        QCOMPARE(int(hp->port), port);
    }
}

void tst_FtpProtocol::epsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // The two fields before the port are empty, so the result is a port alone, without the host
    // that parsePasv() gives.
    QTest::newRow("pipes") << "Entering Extended Passive Mode (|||6446|)" << 6446;
    // The delimiter is taken from the reply: "!" serves as well as "|", but it has to be the same
    // in each place, which the next row breaks.
    QTest::newRow("other delimiter") << "EPSV ok (!!!21000!)" << 21000;
    QTest::newRow("mixed delimiters") << "(|!|6446|)" << 0;
    // 70000 is above 65535. Cut to 16 bits it would turn into the plausible port 4464, so the
    // range has to be checked before narrowing.
    QTest::newRow("port out of range") << "(|||70000|)" << 0;
    QTest::newRow("no parentheses") << "|||6446|" << 0;
}

void tst_FtpProtocol::epsv()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    const auto p = parseEpsv(text);
    QCOMPARE(p.has_value(), port != 0);
    if (p)
        QCOMPARE(int(*p), port);
}

void tst_FtpProtocol::mdtm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("seconds") << "20200101120000" << QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    // Blanks around the value are ignored, and ".5" is half a second, thus 500 ms and not 5. 29
    // February exists in 2020, while the next row's 30 February must not roll over into March.
    QTest::newRow("fraction") << " 20200229235959.5 " << QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59, 500), Qt::UTC);
    QTest::newRow("invalid date") << "20210230120000" << QDateTime();
    QTest::newRow("too short") << "2020010112" << QDateTime();
    QTest::newRow("letters") << "2020010112000x" << QDateTime();
}

void tst_FtpProtocol::mdtm()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto t = parseMdtm(text);
    QCOMPARE(t.has_value(), expected.isValid());
    if (t) {
        QCOMPARE(*t, expected);
        // formatMdtm() writes whole seconds, so the way back is compared with the first 14 digits
        // only: " 20200229235959.5 " returns as "20200229235959".
        QCOMPARE(formatMdtm(*t), text.trimmed().left(14));
    }
}

void tst_FtpProtocol::feat()
{
    // The opening and closing texts of the reply are not features. "mdtm" is raised to upper case,
    // while the facts after MLST keep their case.
    const QStringList f = parseFeat({"Features:", " mdtm", " MLST type*;size*;modify*;", " UTF8", "End"});
    QCOMPARE(f, (QStringList{"MDTM", "MLST type*;size*;modify*;", "UTF8"}));
}

void tst_FtpProtocol::pwd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dir");
    QTest::newRow("plain") << "\"/pub/a\" is the current directory" << "/pub/a";
    // A doubled quote stands for one quote in the path, so the path ends at the first quote that
    // is not doubled.
    QTest::newRow("doubled quote") << "\"/say \"\"hi\"\"\" created" << "/say \"hi\"";
    QTest::newRow("blank inside") << "\"/my dir\"" << "/my dir";
    // QString() is null and means "must not parse". An empty string "" is not null and would
    // demand a parsed empty path.
    QTest::newRow("no quotes") << "/pub" << QString();
    QTest::newRow("unterminated") << "\"/pub" << QString();
}

void tst_FtpProtocol::pwd()
{
    QFETCH(QString, text);
    QFETCH(QString, dir);
    const auto d = parsePwd(text);
    QCOMPARE(d.has_value(), !dir.isNull());
    if (d)
        QCOMPARE(*d, dir);
}

void tst_FtpProtocol::mlsd_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QDateTime>("modified");
    const QDateTime t(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    QTest::newRow("file with blanks in name") << "type=file;size=12;modify=20200101120000; a b.txt" << "a b.txt" << false
                                              << qint64(12) << t;
    // Fact names match in either case, unused facts such as UNIX.mode are skipped, and a missing
    // size reads as 0.
    QTest::newRow("folder, facts in other case") << "Type=dir;Modify=20200101120000;UNIX.mode=0755; sub" << "sub"
                                                 << true << qint64(0) << t;
    // The name starts after the first blank, not after the last semicolon, so "x;y" stays whole. A
    // missing modify fact leaves the date invalid but does not reject the line.
    QTest::newRow("name with semicolon") << "type=file;size=1; x;y" << "x;y" << false << qint64(1) << QDateTime();
    // One of the three blanks is the separator. The other two and the two at the end belong to the
    // name, and trimming them would name a different file.
    QTest::newRow("name with leading and trailing blanks") << "type=file;size=2;   two.html  " << "  two.html  "
                                                           << false << qint64(2) << QDateTime();
    // Without a type fact the line cannot say whether it is a file or a folder, so it is dropped.
    // The next row has no blank, hence no place where a name could start.
    QTest::newRow("no type fact") << "size=1; x" << QString() << false << qint64(0) << QDateTime();
    QTest::newRow("no separator") << "type=file;size=1;x" << QString() << false << qint64(0) << QDateTime();
}

void tst_FtpProtocol::mlsd()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(qint64, size);
    QFETCH(QDateTime, modified);
    const auto e = parseMlsdLine(line);
    QCOMPARE(e.has_value(), !name.isNull());
    if (!e)
        return;
    QCOMPARE(e->name, name);
    QCOMPARE(e->isDir, isDir);
    QCOMPARE(e->size, size);
    QCOMPARE(e->modified, modified);
}

void tst_FtpProtocol::listLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<int>("unit"); // seconds the true time may lie after the listed one
    // A line with a year has no time of day: midnight is assumed, and the true time may be up to
    // 86400 seconds later. A line with hours and minutes leaves only 60 seconds open.
    QTest::newRow("unix file with year") << "-rw-r--r--    1 ftp      ftp            12 Jan 01  2020 a b.txt"
                                         << "a b.txt" << false << qint64(12)
                                         << QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC) << 86400;
    QTest::newRow("unix folder with time") << "drwxr-xr-x    2 14       50           4096 Mar 05 08:38 sub" << "sub"
                                           << true << qint64(4096)
                                           << QDateTime(QDate(2026, 3, 5), QTime(8, 38), Qt::UTC) << 60;
    // A line without a year takes it from the current time, which listLines() sets to 1 May 2026.
    // 5 March 2026 has passed and is kept; 30 November 2026 would lie ahead, so it becomes 2025.
    QTest::newRow("unix date ahead of now is last year") << "-rw-r--r-- 1 0 0 5 Nov 30 10:00 old" << "old" << false
                                                         << qint64(5)
                                                         << QDateTime(QDate(2025, 11, 30), QTime(10, 0), Qt::UTC) << 60;
    // Three blanks follow the time: the first ends the column and two belong to the name.
    QTest::newRow("unix name with two leading blanks")
        << "-rw-------    1 1000     1000           12 Mar 05 08:38   two.html" << "  two.html" << false
        << qint64(12) << QDateTime(QDate(2026, 3, 5), QTime(8, 38), Qt::UTC) << 60;
    QTest::newRow("unix name with blanks after a year") << "-rw-r--r-- 1 ftp ftp 3 Jan 01  2020  both.html  "
                                                         << " both.html  " << false << qint64(3)
                                                         << QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC) << 86400;
    // The " -> target" part is cut from the name. The entry counts as no folder, since the line
    // does not tell what the target is.
    QTest::newRow("unix link") << "lrwxrwxrwx 1 0 0 7 Jan 01 2020 cur -> target" << "cur" << false << qint64(7)
                               << QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC) << 86400;
    // With the group column absent, the size is not at a fixed place from the left. It is the
    // number before the month.
    QTest::newRow("unix without group") << "-rw-r--r-- 1 owner 3 Feb 02 2021 g" << "g" << false << qint64(3)
                                        << QDateTime(QDate(2021, 2, 2), QTime(0, 0), Qt::UTC) << 86400;
    // The month comes first, a two-digit 20 means 2020, and 01:05PM is 13:05.
    QTest::newRow("dos file pm") << "01-31-20  01:05PM                12 a.txt" << "a.txt" << false << qint64(12)
                                 << QDateTime(QDate(2020, 1, 31), QTime(13, 5), Qt::UTC) << 60;
    // 12:00AM is hour 0, not 12, and <DIR> stands where the size would be. The date lies after the
    // test's current time but keeps its year, because the line spells it out.
    QTest::newRow("dos folder four-digit year") << "12-16-2026  12:00AM       <DIR>          my sub" << "my sub"
                                                << true << qint64(0)
                                                << QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC) << 60;
    QTest::newRow("total line") << "total 12" << QString() << false << qint64(0) << QDateTime() << 0;
    QTest::newRow("garbage") << "hello world" << QString() << false << qint64(0) << QDateTime() << 0;
}

void tst_FtpProtocol::listLines()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(qint64, size);
    QFETCH(QDateTime, modified);
    QFETCH(int, unit);
    // A fixed current time keeps the guessed years stable. With the system clock the rows without
    // a year would start to fail as time passes.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    const auto e = parseListLine(line, now);
    QCOMPARE(e.has_value(), !name.isNull());
    if (!e)
        return;
    QCOMPARE(e->name, name);
    QCOMPARE(e->isDir, isDir);
    QCOMPARE(e->size, size);
    QCOMPARE(e->modified, modified);
    QCOMPARE(e->timePrecision, unit);
    // The dates are only labelled UTC. LIST does not name a time zone, and the flag keeps a caller
    // from taking the value for true UTC.
    QVERIFY(!e->modifiedIsUtc);
}

void tst_FtpProtocol::commandFormatting_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("wire");
    // Without an argument the separating blank is left out too.
    QTest::newRow("no argument") << "PWD" << "" << true << QByteArray("PWD\r\n");
    QTest::newRow("utf-8 name") << "STOR" << QString::fromUtf8("ä b.txt") << true << QByteArray("STOR \xc3\xa4 b.txt\r\n");
    QTest::newRow("8-bit name") << "STOR" << QString::fromUtf8("ä") << false << QByteArray("STOR \xe4\r\n");
    // one encoding for every name: never UTF-8 for one name and Latin-1 for the next
    QTest::newRow("8-bit, a name beyond Latin-1 is not sent") << "STOR" << QString::fromUtf8("файл.css") << false
                                                              << QByteArray();
    QTest::newRow("8-bit, Latin-1 and Cyrillic in one name: not sent") << "STOR" << QString::fromUtf8("é-ф") << false
                                                                       << QByteArray();
    QTest::newRow("utf-8, a name that fits Latin-1 goes as UTF-8 too")
        << "MKD" << QString::fromUtf8("café") << true << QByteArray("MKD caf\xc3\xa9\r\n");
    QTest::newRow("utf-8, Greek, Japanese and Hungarian")
        << "STOR" << QString::fromUtf8("Ελλάδα/日本語 ő.html") << true
        << QByteArray("STOR \xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e "
                      "\xc5\x91.html\r\n");
    // QString holds this character as two UTF-16 units. They must become one four-byte sequence,
    // not two sequences of three bytes.
    QTest::newRow("utf-8, a character beyond the BMP") << "DELE" << QString::fromUtf8("\U0001F600.png") << true
                                                       << QByteArray("DELE \xf0\x9f\x98\x80.png\r\n");
    // A command ends at CR LF, so this name would reach the server as DELE a followed by RMD /.
    // The empty expected value demands that no bytes come back at all, not a shortened command.
    QTest::newRow("CR LF smuggles a command") << "DELE" << "a\r\nRMD /" << true << QByteArray();
    QTest::newRow("bare LF") << "CWD" << "a\nb" << true << QByteArray();
    // The string is joined from parts because a NUL inside a literal would end it there.
    QTest::newRow("NUL") << "CWD" << QString("a") + QChar(0) + "b" << true << QByteArray();
    QTest::newRow("line break in the verb") << "NOOP\r\nDELE x" << "" << true << QByteArray();
}

void tst_FtpProtocol::commandFormatting()
{
    QFETCH(QString, verb);
    QFETCH(QString, argument);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, wire);
    const auto bytes = formatCommand(verb, argument, utf8);
    QCOMPARE(bytes.has_value(), !wire.isEmpty());
    if (bytes)
        QCOMPARE(*bytes, wire);
}

void tst_FtpProtocol::serverTextDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("text");
    QTest::newRow("8-bit Latin-1 name") << QByteArray("caf\xe9.html") << false << QString::fromUtf8("café.html");
    // the 8-bit encoding reads every byte as one character: a UTF-8 name reads as its bytes,
    // and goes back as them
    QTest::newRow("8-bit, a name sent as UTF-8 stays its bytes")
        << QByteArray("\xd1\x84\xd0\xbe.css") << false << QString::fromUtf8("\u00d1\u0084\u00d0\u00be.css");
    QTest::newRow("8-bit, plain ASCII") << QByteArray("a b.txt") << false << QString("a b.txt");
    QTest::newRow("UTF-8 connection") << QByteArray("\xc3\xa4.txt") << true << QString::fromUtf8("ä.txt");
    // a name an older run wrote in Latin-1: its bytes are kept, so DELE or RNFR names it exactly
    QTest::newRow("UTF-8 connection, a Latin-1 name of an older run")
        << QByteArray("\xfc" "ber.html") << true << QString(QChar(0xDCFC)) + "ber.html";
    // A byte that is not part of valid UTF-8 becomes a lone surrogate, 0xDC00 plus the byte: E9
    // gives U+DCE9, while C3 A9 behind it decodes to a normal character. Valid UTF-8 cannot
    // produce lone surrogates, so the way back is unambiguous.
    QTest::newRow("UTF-8 connection, Latin-1 and UTF-8 in one line")
        << QByteArray("caf\xe9-\xc3\xa9") << true << QString("caf") + QChar(0xDCE9) + QString::fromUtf8("-é");
    // E6 97 lacks its third byte. Both bytes are kept one by one, since a single replacement
    // character would lose them.
    QTest::newRow("UTF-8 connection, a cut sequence at the end")
        << QByteArray("a\xe6\x97") << true << QString("a") + QChar(0xDCE6) + QChar(0xDC97);
    // C0 AF is a forbidden two-byte spelling of "/". Decoded as such, it would add a path
    // separator and go back as one byte, 2F.
    QTest::newRow("UTF-8 connection, an overlong form is no character")
        << QByteArray("\xc0\xaf") << true << QString(QChar(0xDCC0)) + QChar(0xDCAF);
}

void tst_FtpProtocol::serverTextDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, text);
    QCOMPARE(decodeServerText(bytes, utf8), text);
    // what is read back is what was sent
    QCOMPARE(formatCommand("STOR", text, utf8).value_or(QByteArray()), "STOR " + bytes + "\r\n");
}

void tst_FtpProtocol::logMasksSecrets()
{
    QCOMPARE(maskForLog("PASS", "secret"), QString("PASS ***"));
    QCOMPARE(maskForLog("ACCT", "fwpass"), QString("ACCT ***"));
    QCOMPARE(maskForLog("USER", "bob"), QString("USER bob"));
    // The 2 in front is EPRT's number for IPv6; IPv4 has 1.
    QCOMPARE(formatEprtArgument("::1", 4000, true), QString("|2|::1|4000|"));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included here, after the class.
QTEST_GUILESS_MAIN(tst_FtpProtocol)
#include "tst_FtpProtocol.moc"
