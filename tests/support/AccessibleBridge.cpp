/*
 * Gives tests a hold on accessibility and memory: it activates the platform's bridge, counts the
 * interfaces in Qt's cache and reads the heap's size. Taken before and after a step, the two
 * counts show what the step left behind.
 */
#include "support/AccessibleBridge.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

bool SwitchAccessibilityOn()
{
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *accessibility = platform ? platform->accessibility() : nullptr;
    if (!accessibility)
        return false;
    accessibility->setActive(true);
    return QAccessible::isActive();
}

int LiveAccessibleInterfaces()
{
    // Ids are handed out in turn from the first one on; a new interface's id ends the range.
    constexpr QAccessible::Id firstId = QAccessible::Id(INT_MAX) + 1;
    QWidget probe;
    // The probe's own id is the excluded end of the loop, so it is not counted. Ids of deleted
    // interfaces give null and are skipped.
    const QAccessible::Id last = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&probe));
    int live = 0;
    for (QAccessible::Id id = firstId; id < last; ++id)
        if (QAccessible::accessibleInterface(id))
            ++live;
    return live;
}

qint64 HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // hblkhd adds the blocks got by mmap, which uordblks does not include.
    return qint64(info.uordblks + info.hblkhd);
#endif
}
