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
