#pragma once

#include <QString>

// The folder of the program's own modules (the browser engine, Qt Network), which load on
// their first use: the folder the platform library was loaded from.
QString ModuleFolder();
