#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <sys/types.h>

// An X display of a test's own (Xvfb on a free display number) with a real window manager
// in it (openbox): window placement and stacking show only there. Start() says plainly what
// is missing; the destructor ends both programs. The queries read what the window manager
// made of the windows, through a connection of their own.
class TWmDisplay
{
public:
    TWmDisplay() = default;
    ~TWmDisplay();
    TWmDisplay(const TWmDisplay &) = delete;
    TWmDisplay &operator=(const TWmDisplay &) = delete;

    // False, with Error() naming what failed (a program not installed, a display that did
    // not come up), when the display or its window manager is not there.
    bool Start(int width = 1280, int height = 1024);
    QString Error() const { return m_error; }
    // ":417"
    QString Name() const;
    // Points Qt of this process at the display; call before the QApplication exists.
    void UseForThisProcess() const;

    struct TClient {
        quint32 id = 0;
        QString title;
        QRect client; // the window's own area on the screen
        QRect frame;  // with the window manager's frame around it
        qint64 pid = 0;
    };
    // The managed windows, bottom to top.
    QList<quint32> Stacking() const;
    TClient Client(quint32 id) const;
    // The managed windows of a process, bottom to top.
    QList<TClient> ClientsOf(qint64 pid) const;
    // The topmost managed window; id 0 when there is none.
    TClient Topmost() const;
    // The window the window manager keeps it above (WM_TRANSIENT_FOR); 0 for none.
    quint32 TransientFor(quint32 id) const;
    // Asks the window manager to close the window, as its close button does.
    bool Close(quint32 id) const;

private:
    bool startXvfb(int width, int height);
    bool startOpenbox();
    bool connectX();

    QString m_error;
    int m_number = -1;
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
    struct xcb_connection_t *m_conn = nullptr;
    quint32 m_root = 0;
};

// The main of a test that runs under the window manager: starts the display, points the
// process at it and runs the test object; a missing display fails the run with its reason.
#define QUELTO_WM_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char **argv)                                                                      \
    {                                                                                                    \
        TWmDisplay display;                                                                              \
        if (!display.Start(1024, 768)) {                                                                        \
            fprintf(stderr, "FAIL: no display with a window manager: %s\n", qPrintable(display.Error())); \
            return 1;                                                                                    \
        }                                                                                                \
        display.UseForThisProcess();                                                                     \
        WmDisplayForTests() = &display;                                                                  \
        QApplication app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                         \
        TestObject tc;                                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                                       \
        const int rc = QTest::qExec(&tc, argc, argv);                                                    \
        WmDisplayForTests() = nullptr;                                                                   \
        return rc;                                                                                       \
    }

// The display of the running window-manager test.
TWmDisplay *&WmDisplayForTests();
