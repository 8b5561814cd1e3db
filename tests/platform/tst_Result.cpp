/*
 * Checks that a TResult holds either a value or an error code with a message, using a small port
 * parser as the function that returns one.
 */
#include "platform/Result.h"

#include <QTest>

#include <cerrno>

class tst_Result : public QObject
{
    Q_OBJECT

private slots:
    void valueOrFailure();
    void voidResult();
};

namespace {

TResult<int> parsePort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // toInt clears ok for text such as "21|x"; numbers outside 1 to 65535 are refused as well.
    if (!ok || port <= 0 || port > 65535)
        return TResult<int>::Fail(EINVAL, QStringLiteral("not a port: ") + text);
    return port;
}

} // namespace

void tst_Result::valueOrFailure()
{
    const auto good = parsePort(QStringLiteral("2121"));
    QVERIFY(good.Ok());
    QVERIFY(bool(good));
    QCOMPARE(good.Value(), 2121);
    // Success reads as code 0 with an empty message.
    QCOMPARE(good.Code(), 0);
    QVERIFY(good.Message().isEmpty());

    const auto bad = parsePort(QStringLiteral("21|x"));
    QVERIFY(!bad.Ok());
    QVERIFY(!bad);
    QCOMPARE(bad.Code(), EINVAL);
    QCOMPARE(bad.Message(), QStringLiteral("not a port: 21|x"));
}

// A failure without a code (0) is still a failure.
void tst_Result::voidResult()
{
    QVERIFY(TResult<>::Success().Ok());
    const auto failed = TResult<>::Fail(0, QStringLiteral("Error writing to \"a b%.ini\""));
    QVERIFY(!failed);
    // Code 0 alone does not mean success, so callers have to ask Ok().
    QCOMPARE(failed.Code(), 0);
    QCOMPARE(failed.Message(), QStringLiteral("Error writing to \"a b%.ini\""));
}

QTEST_GUILESS_MAIN(tst_Result)
#include "tst_Result.moc"
