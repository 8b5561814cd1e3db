#include "editor/QueltoApp.h"

#include <QApplication>
#include <QMainWindow>

int RunQuelto(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.show();
    return app.exec();
}
