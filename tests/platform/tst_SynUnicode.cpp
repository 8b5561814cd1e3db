#include "platform/SynUnicode.h"

#include <QTest>

class tst_SynUnicode : public QObject
{
    Q_OBJECT
private slots:
    void detect_data();
    void detect();
    void roundTrip_data();
    void roundTrip();
    void invalidUtf8AfterSampleBecomesReplacement();
    void ansiCannotHoldEuroSignOutside();
};

void tst_SynUnicode::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" "abc") << int(seUTF8) << true;
    QTest::newRow("utf-8 without bom") << QByteArray("caf\xC3\xA9") << int(seUTF8) << false;
    QTest::newRow("windows-1252 letter") << QByteArray("caf\xE9 au lait") << int(seAnsi) << false;
    QTest::newRow("pure ascii is ansi") << QByteArray("<html></html>") << int(seAnsi) << false;
    QTest::newRow("empty is ansi") << QByteArray() << int(seAnsi) << false;
    QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE" "a\0", 4) << int(seUTF16LE) << true;
    QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\0a", 4) << int(seUTF16BE) << true;
    QTest::newRow("overlong form is not utf-8") << QByteArray("a\xC0\xAF") << int(seAnsi) << false;
    QTest::newRow("surrogate is not utf-8") << QByteArray("a\xED\xA0\x80") << int(seAnsi) << false;
    QTest::newRow("only the first sequence counts")
        << QByteArray("\xC3\xA9 then \xE9") << int(seUTF8) << false;
    QByteArray late(SynUnicode::kDetectSampleSize, 'a');
    late += "\xC3\xA9";
    QTest::newRow("sequence after 16 KiB is not looked at") << late << int(seAnsi) << false;
    QByteArray edge(SynUnicode::kDetectSampleSize - 1, 'a');
    edge += "\xC3\xA9";
    QTest::newRow("sequence starting in the sample") << edge << int(seUTF8) << false;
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
    const QString wide = QStringLiteral("\u0151 \U0001F600 \u4E2D\r\n");
    QTest::newRow("utf-8 with bom") << int(seUTF8) << true << wide;
    QTest::newRow("utf-8 without bom") << int(seUTF8) << false << wide;
    QTest::newRow("utf-16 le") << int(seUTF16LE) << true << wide;
    QTest::newRow("utf-16 be") << int(seUTF16BE) << true << wide;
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

void tst_SynUnicode::invalidUtf8AfterSampleBecomesReplacement()
{
    const QByteArray bytes = QByteArray("\xC3\xA9 ok \xFF end");
    const SynUnicode::TDetected d = SynUnicode::DetectEncoding(bytes);
    QCOMPARE(int(d.encoding), int(seUTF8));
    QCOMPARE(SynUnicode::Decode(bytes, d), QStringLiteral("\u00E9 ok \uFFFD end"));
    QVERIFY(!SynUnicode::IsValidUtf8(bytes.constData(), bytes.size()));
}

void tst_SynUnicode::ansiCannotHoldEuroSignOutside()
{
    QVERIFY(SynUnicode::CanEncode(QStringLiteral("\u20AC \u00E9"), seAnsi));
    QVERIFY(!SynUnicode::CanEncode(QStringLiteral("\u0151"), seAnsi));
    QVERIFY(SynUnicode::CanEncode(QStringLiteral("\u0151"), seUTF16BE));
    QCOMPARE(SynUnicode::Encode(QStringLiteral("a\u0151"), seAnsi, true), QByteArray("a?"));
}

QTEST_GUILESS_MAIN(tst_SynUnicode)
#include "tst_SynUnicode.moc"
