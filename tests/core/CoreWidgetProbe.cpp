// A Core unit that calls a widget. It compiles (Qt Core's include path is the Qt root)
// and must not link: the check "core_refuses_widget_calls" builds it and expects the
// linker to name the widget symbol.
#include <QtWidgets/QWidget>

void CoreWidgetProbe()
{
    QWidget window;
    window.show();
}
