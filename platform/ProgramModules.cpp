/*
 * Asks the dynamic linker which loaded binary holds ModuleFolder's own address and returns that
 * binary's folder, else the executable's.
 */
#include "platform/ProgramModules.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

QString ModuleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}
