#pragma once

#include <QtGlobal>

// The accessibility bridge as a screen reader's presence switches it on: views then send their
// model changes to the accessible interfaces, as they do under AT-SPI. The offscreen platform
// has no bridge of its own, so its base one is switched on.
// False when the platform offers no accessibility at all.
bool SwitchAccessibilityOn();

// The accessible interfaces alive now (every one Qt's cache holds).
int LiveAccessibleInterfaces();

// The bytes the program has allocated and not freed (ASan's count under the sanitizer, glibc's
// otherwise).
qint64 HeapInUse();
