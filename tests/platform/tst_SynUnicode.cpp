/*
 * Tests how the encoding of a file is detected, how its bytes become text and return unchanged,
 * and how text is stored as Windows-1252. What DetectEncoding finds goes into Decode, and its
 * encoding and BOM flag go into Encode to get the bytes back. Tables of short byte strings fix the
 * border cases, and a seeded random test compares the UTF-8 check with Qt's decoder. The
 * Windows-1252 encoders are held against each other: from QString, from UTF-8, and from UTF-8 in
 * pieces.
 */
#include "platform/SynUnicode.h"
#include "platform/Win1252.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>

class tst_SynUnicode : public QObject
{
    Q_OBJECT
private slots:
    void detect_data();
    void detect();
    void roundTrip_data();
    void roundTrip();
    void everyByteComesBack_data();
    void everyByteComesBack();
    void utf8CheckAgreesWithQt();
    void ansiCannotHoldEuroSignOutside();
    void unstorableChars_data();
    void unstorableChars();
    void ansiEncodersAgree_data();
    void ansiEncodersAgree();
    void ansiEncodingInPieces_data();
    void ansiEncodingInPieces();
};

void tst_SynUnicode::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    // The literal is split because a hexadecimal escape takes in all hex digits that follow:
    // unsplit, a, b and c would belong to \xBF.
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" "abc") << int(seUTF8) << true;
    QTest::newRow("utf-8 without bom") << QByteArray("caf\xC3\xA9") << int(seUTF8) << false;
    QTest::newRow("windows-1252 letter") << QByteArray("caf\xE9 au lait") << int(seAnsi) << false;
    // ASCII is valid UTF-8 as well, but without a BOM it takes at least one multi-byte sequence to
    // be reported as UTF-8.
    QTest::newRow("pure ascii is ansi") << QByteArray("<html></html>") << int(seAnsi) << false;
    QTest::newRow("empty is ansi") << QByteArray() << int(seAnsi) << false;
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop.
    QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE" "a\0", 4) << int(seUTF16LE) << true;
    QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\0a", 4) << int(seUTF16BE) << true;
    // C0 AF would spell U+002F, which has a one-byte form; UTF-8 allows only the shortest.
    QTest::newRow("overlong form is not utf-8") << QByteArray("a\xC0\xAF") << int(seAnsi) << false;
    QTest::newRow("surrogate is not utf-8") << QByteArray("a\xED\xA0\x80") << int(seAnsi) << false;
    QTest::newRow("invalid byte after a valid sequence is ansi")
        << QByteArray("\xC3\xA9 then \xE9") << int(seAnsi) << false;
    // One bad byte far behind a good sequence still decides, so looking at the start of the file
    // is not enough.
    QTest::newRow("invalid byte 20 KiB after a valid sequence is ansi")
        << QByteArray("\xC3\xA9") + QByteArray(20 * 1024, 'a') + "\xE9" << int(seAnsi) << false;
    QTest::newRow("first sequence at 20 KiB is utf-8")
        << QByteArray(20 * 1024, 'a') + "\xC2\xA9 Andr\xC3\xA9" << int(seUTF8) << false;
    // 16383 letters put C3 at offset 16383 and A9 at 16384, one on each side of the 16 KiB line.
    QTest::newRow("first sequence across the 16 KiB line")
        << QByteArray(16 * 1024 - 1, 'a') + "\xC3\xA9" << int(seUTF8) << false;
    QTest::newRow("sequence cut off by the end of the file") << QByteArray("ab \xE2\x82") << int(seAnsi) << false;
    QTest::newRow("four-byte sequence") << QByteArray("x\xF0\x9F\x98\x80") << int(seUTF8) << false;
    // F0 8F BF BF would be U+FFFF, which fits in three bytes; F4 90 80 80 in the next row would be
    // U+110000, one past the last code point.
    QTest::newRow("overlong four-byte form") << QByteArray("x\xF0\x8F\xBF\xBF") << int(seAnsi) << false;
    QTest::newRow("above U+10FFFF") << QByteArray("x\xF4\x90\x80\x80") << int(seAnsi) << false;
    QTest::newRow("utf-8 bom alone") << QByteArray("\xEF\xBB\xBF") << int(seUTF8) << true;
    // A BOM counts only if the rest is valid too. Otherwise the file is ANSI with no BOM, and the
    // three BOM bytes are part of the text.
    QTest::newRow("utf-8 bom then an invalid byte is ansi")
        << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9 \xFF") << int(seAnsi) << false;
    QTest::newRow("utf-16 le with an odd byte at the end is ansi")
        << QByteArray("\xFF\xFE" "a\0b", 5) << int(seAnsi) << false;
    // 3D D8 is the unit D83D in little-endian order, a high surrogate that needs a low one next
    // but meets an a. The last row completes it with DE00 to U+1F600.
    QTest::newRow("utf-16 le lone high surrogate is ansi")
        << QByteArray("\xFF\xFE\x3D\xD8" "a\0", 6) << int(seAnsi) << false;
    QTest::newRow("utf-16 be lone low surrogate is ansi")
        << QByteArray("\xFE\xFF\0a\xDE\x00", 6) << int(seAnsi) << false;
    QTest::newRow("utf-16 be high surrogate at the end is ansi")
        << QByteArray("\xFE\xFF\0a\xD8\x3D", 6) << int(seAnsi) << false;
    QTest::newRow("utf-16 le surrogate pair")
        << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << int(seUTF16LE) << true;
}

void tst_SynUnicode::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    const SynUnicode::TDetected d = SynUnicode::DetectEncoding(bytes);
    QCOMPARE(int(d.encoding), encoding);
    QCOMPARE(d.hasBom, bom);
}

void tst_SynUnicode::roundTrip_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("text");
    const QString latin = QStringLiteral("Gr\u00FC\u00DFe \u20AC\r\nline 2\n");
    // Needs two and three bytes in UTF-8, and four there or a surrogate pair in UTF-16 for the
    // character outside the BMP. The line end must come back as it is.
    const QString wide = QStringLiteral("\u0151 \U0001F600 \u4E2D\r\n");
    QTest::newRow("utf-8 with bom") << int(seUTF8) << true << wide;
    QTest::newRow("utf-8 without bom") << int(seUTF8) << false << wide;
    QTest::newRow("utf-16 le") << int(seUTF16LE) << true << wide;
    QTest::newRow("utf-16 be") << int(seUTF16BE) << true << wide;
    // Byte FC, the ü of this text, cannot start a UTF-8 sequence, so the encoded bytes are
    // detected as ANSI again.
    QTest::newRow("ansi") << int(seAnsi) << false << latin;
}

void tst_SynUnicode::roundTrip()
{
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(QString, text);
    const QByteArray bytes = SynUnicode::Encode(text, TSynEncoding(encoding), bom);
    const SynUnicode::TDetected d = SynUnicode::DetectEncoding(bytes);
    QCOMPARE(int(d.encoding), encoding);
    QCOMPARE(SynUnicode::Decode(bytes, d), text);
}

void tst_SynUnicode::everyByteComesBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QTest::newRow("every byte value, the five Windows-1252 leaves undefined among them") << all;
    QTest::newRow("valid sequence, then invalid bytes and mixed line ends")
        << QByteArray("Andr\xC3\xA9 \xC2\xA9\r\ncaf\xE9\n\x81\x8D\x8F\x90\x9D\r\xC3");
    QTest::newRow("utf-8 bom, then an invalid byte") << QByteArray("\xEF\xBB\xBFx\xC3\xA9\xFF\r\n");
    // Only the first EF BB BF is the mark; the second is text and has to survive decoding.
    QTest::newRow("utf-8 bom, then U+FEFF") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\xC3\xA9");
    // Detected as a BOM with no text behind it, so it is the BOM flag that brings these three
    // bytes back.
    QTest::newRow("utf-8 without bom starting with U+FEFF") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("utf-16 le, then U+FEFF") << QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6);
    QTest::newRow("utf-16 le cut in the middle of a unit") << QByteArray("\xFF\xFE" "a\0b", 5);
    QTest::newRow("utf-16 be lone surrogate") << QByteArray("\xFE\xFF\xD8\x3D\0a", 6);
    QTest::newRow("encoded U+FFFD stays") << QByteArray("a\xEF\xBF\xBD");
}

void tst_SynUnicode::everyByteComesBack()
{
    QFETCH(QByteArray, bytes);
    const SynUnicode::TDetected d = SynUnicode::DetectEncoding(bytes);
    const QString text = SynUnicode::Decode(bytes, d);
    // A replacement character may appear only where the input itself spells one; one more would
    // mean that decoding lost a byte.
    QCOMPARE(text.count(QChar(0xFFFD)), bytes.count("\xEF\xBF\xBD"));
    QCOMPARE(SynUnicode::Encode(text, d.encoding, d.hasBom), bytes);
    // The editor's buffer is UTF-8: the text must pass through it too.
    QCOMPARE(QString::fromUtf8("x" + text.toUtf8()).mid(1), text);
}

void tst_SynUnicode::utf8CheckAgreesWithQt()
{
    // Qt's own decoder as the judge: valid UTF-8 comes back from it byte for byte.
    QRandomGenerator rng(33);
    // Valid and broken pieces are mixed, and neighbours can join: C3 followed by 80 makes a valid
    // sequence. So validity is judged on the finished string, not piece by piece. Five chars hold
    // the longest piece and its closing zero.
    const char pieces[][5] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC3", "\xE2\x82",
                              "\xED\xA0\x80", "\xC0\xAF", "\xF5", "\xFF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xE0\x9F\xBF"};
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes = "x"; // a leading U+FEFF would be dropped by the judge
        const int n = int(rng.bounded(12));
        for (int i = 0; i < n; ++i) {
            // long ASCII runs too, for the word-wise fast path
            if (rng.bounded(4) == 0)
                bytes += QByteArray(int(rng.bounded(40)), 'z');
            bytes += pieces[rng.bounded(int(std::size(pieces)))];
        }
        // Qt decodes invalid bytes to U+FFFD, which is written back as EF BF BD, so broken input
        // does not compare equal.
        const bool valid = QString::fromUtf8(bytes).toUtf8() == bytes;
        QVERIFY2(SynUnicode::IsValidUtf8(bytes.constData(), bytes.size()) == valid, bytes.toHex().constData());
        const bool multi = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
        QCOMPARE(SynUnicode::DetectEncoding(bytes).encoding, valid && multi ? seUTF8 : seAnsi);
    }
}

void tst_SynUnicode::ansiCannotHoldEuroSignOutside()
{
    QVERIFY(SynUnicode::CanEncode(QStringLiteral("\u20AC \u00E9"), seAnsi));
    QVERIFY(!SynUnicode::CanEncode(QStringLiteral("\u0151"), seAnsi));
    QVERIFY(SynUnicode::CanEncode(QStringLiteral("\u0151"), seUTF16BE));
    // The BOM asked for is not written, as ANSI has none, and the letter without a byte becomes a
    // question mark.
    QCOMPARE(SynUnicode::Encode(QStringLiteral("a\u0151"), seAnsi, true), QByteArray("a?"));
}

void tst_SynUnicode::unstorableChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected"); // code points, hexadecimal, comma-joined
    // U+0081 counts as storable although Windows-1252 leaves 81 undefined; the byte and the code
    // point stand for each other.
    QTest::newRow("all of Windows-1252") << QStringLiteral("caf\u00E9 \u20AC\u0160\u0178 \u0081") << 10 << "";
    QTest::newRow("Hungarian letters once each, in order")
        << QStringLiteral("\u0171 \u0151 \u0171 \u0150") << 10 << "171,151,150";
    QTest::newRow("Cyrillic") << QStringLiteral("\u043F\u0430\u043F") << 10 << "43f,430";
    // Reported as one code point, not as the surrogates D83D and DE00 that hold it in the QString.
    QTest::newRow("outside the BMP is one character") << QStringLiteral("a\U0001F600b") << 10 << "1f600";
    QTest::newRow("at most max") << QStringLiteral("\u0151\u0171\u0434") << 2 << "151,171";
    QTest::newRow("empty text") << QString() << 10 << "";
}

void tst_SynUnicode::unstorableChars()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    auto joined = [](const QList<char32_t> &cps) {
        QStringList out;
        for (char32_t cp : cps)
            out << QString::number(uint(cp), 16);
        return out.join(',');
    };
    QCOMPARE(joined(Win1252::unstorableChars(text, max)), expected);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(joined(Win1252::unstorableCharsUtf8(utf8, max)), expected);
}

void tst_SynUnicode::ansiEncodersAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("<p>a</p>") << QByteArray("<p>a</p>");
    QTest::newRow("latin-1 and the 0x80 row") << QStringLiteral("\u00E9\u20AC\u0178\u0081")
                                               << QByteArray("\xE9\x80\x9F\x81");
    // The emoji takes two QChars or four UTF-8 bytes, yet both encoders must write a single
    // question mark for it.
    QTest::newRow("outside Windows-1252 is one question mark each")
        << QStringLiteral("a\u0151\U0001F600b") << QByteArray("a??b");
    QTest::newRow("empty") << QString() << QByteArray();
}

void tst_SynUnicode::ansiEncodersAgree()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Win1252::encode(text), bytes);
    QCOMPARE(Win1252::encodeUtf8(text.toUtf8()), bytes);
}

namespace {

// One input for the encoder that works in pieces. room counts encoded bytes while stop counts
// UTF-8 bytes, so the two cannot be compared once a longer sequence has been read.
struct TPiecesCase
{
    QByteArray utf8;
    int room = 0;     // bytes per piece
    int stop = -1;    // UTF-8 bytes taken before the stop, -1: none
    QByteArray bytes; // what was encoded
};

} // namespace

// Lets the struct travel through QTest's data table. The macro specialises a Qt template, so it
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TPiecesCase)

void tst_SynUnicode::ansiEncodingInPieces_data()
{
    QTest::addColumn<TPiecesCase>("c");
    // 11 bytes of UTF-8 for five characters, which become five bytes. With little room the pieces
    // end between sequences of one, two and three bytes.
    const QByteArray mixed = QStringLiteral("\u20ACa\u00E9\u20AC\u0178").toUtf8();
    for (int room : {1, 2, 3, 64})
        QTest::addRow("sequences at piece ends, room %d", room) << TPiecesCase{mixed, room, -1, "\x80" "a\xE9\x80\x9F"};
    // Neither 41 nor 19 is a multiple of 7 or 8, so the runs end away from the borders of both
    // pieces and 8-byte words.
    QTest::newRow("ascii runs longer than a word, room 7")
        << TPiecesCase{QByteArray(41, 'x') + "\xC3\xA9" + QByteArray(19, 'y'), 7, -1,
                       QByteArray(41, 'x') + "\xE9" + QByteArray(19, 'y')};
    QTest::newRow("stops in front of a character without a byte")
        << TPiecesCase{QStringLiteral("ab\u0151cd").toUtf8(), 64, 2, "ab"};
    // Room 5 takes the 17 letters in several calls. The stop is reported at 21 bytes less the 4
    // still unread, which is 17.
    QTest::newRow("stops after a long run, in pieces")
        << TPiecesCase{QByteArray(17, 'x') + QStringLiteral("\U0001F600").toUtf8(), 5, 17, QByteArray(17, 'x')};
    QTest::newRow("stops at a byte that starts no sequence") << TPiecesCase{"ab\xFF" "cd", 64, 2, "ab"};
    // A sequence cut off by the end of the input counts as unstorable; the encoder stops in front
    // of it instead of writing part of it.
    QTest::newRow("stops at a sequence cut off at the end") << TPiecesCase{"a\xE2\x82", 64, 1, "a"};
    QTest::newRow("empty") << TPiecesCase{{}, 8, -1, {}};
}

void tst_SynUnicode::ansiEncodingInPieces()
{
    QFETCH(TPiecesCase, c);
    const QByteArray &utf8 = c.utf8;
    const int room = c.room;
    QByteArray out;
    // Just as large as the room passed on, and used again for each piece, so only the first
    // r.written bytes are current.
    QByteArray piece(room, '\0');
    QByteArrayView rest(utf8);
    int stoppedAt = -1;
    while (!rest.isEmpty()) {
        const Win1252::TEncoded r = Win1252::encodeUtf8Part(rest, piece.data(), room, Win1252::uStop);
        QVERIFY(r.written <= room);
        // Output and position are taken over before the stop is looked at, because a call may
        // encode some characters and then meet the unstorable one.
        out += piece.left(r.written);
        rest = rest.sliced(r.read);
        if (r.unstorable) {
            stoppedAt = int(utf8.size() - rest.size());
            break;
        }
        // A call that neither stops nor reads anything would keep this loop running for ever.
        QVERIFY(r.read > 0);
    }
    QCOMPARE(out, c.bytes);
    QCOMPARE(stoppedAt, c.stop);
    // With question marks the pieces give what the whole text gives.
    QByteArray marked;
    rest = QByteArrayView(utf8);
    while (!rest.isEmpty()) {
        // In this mode nothing stops the encoder, so the broken sequences of the rows above are
        // read to the end as well.
        const Win1252::TEncoded r = Win1252::encodeUtf8Part(rest, piece.data(), room, Win1252::uQuestionMark);
        QVERIFY(!r.unstorable && r.read > 0);
        marked += piece.left(r.written);
        rest = rest.sliced(r.read);
    }
    QCOMPARE(marked, Win1252::encodeUtf8(utf8));
}

QTEST_GUILESS_MAIN(tst_SynUnicode)
#include "tst_SynUnicode.moc"
