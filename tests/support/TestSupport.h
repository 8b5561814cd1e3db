#pragma once

#include <QString>

// Helpers shared by the tests.
namespace TestSupport {

// Folder of the built executables (Quelto, Restarter) and their data files.
QString binDir();
// Folder of the checked-in test fixtures.
QString fixtureDir();
// Whole content of a file, empty when it cannot be read.
QByteArray readAll(const QString &fileName);
// Writes bytes to a file, creating missing folders; false on failure.
bool writeAll(const QString &fileName, const QByteArray &bytes);

} // namespace TestSupport

// Checks that a call returning a TResult succeeded; a failure names the call and prints its
// error text, code and class.
//   QVERIFY_RESULT(session.connect(params));
#define QVERIFY_RESULT(call)                                                                              \
    do {                                                                                                 \
        const auto &quelto_result_ = (call);                                                            \
        QVERIFY2(quelto_result_.Ok(), qPrintable(QStringLiteral(#call ": %1 (code %2, class %3)")        \
                                                     .arg(quelto_result_.Message())                      \
                                                     .arg(quelto_result_.Code())                         \
                                                     .arg(quelto_result_.Kind())));                      \
    } while (false)
