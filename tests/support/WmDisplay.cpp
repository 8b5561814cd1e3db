/*
 * Brings up a private X server and a window manager as child processes, then reads window state
 * over an xcb connection kept apart from Qt's. Start() runs three steps in a fixed order, and each
 * one fills members that the next needs: the display number, then the connection with its root
 * window, then the window manager. A step that fails leaves its reason in m_error and ends the
 * sequence. The queries keep no cache: they fetch properties from the X server on each call, so
 * two calls may see different windows. Processes go through spawn() and stop(), which also reap
 * them.
 */
#include "support/WmDisplay.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <xcb/xcb.h>

#include <cerrno>
#include <dlfcn.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// Starts a program; an exec failure comes back through a pipe that a successful exec closes.
// keepFd stays open in the child (the Xvfb's ready pipe), -1 for none.
pid_t spawn(const QList<QByteArray> &args, const QByteArray &display, int keepFd, int &execErrno)
{
    // Zero on return means the exec went through; otherwise it holds the errno of the pipe, the
    // fork or the exec.
    execErrno = 0;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        execErrno = errno;
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        execErrno = errno;
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        // Clears the close-on-exec flag in the child only, so the descriptor survives the exec
        // under the same number.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        if (!display.isEmpty())
            setenv("DISPLAY", display.constData(), 1);
        // Neither program reads the terminal; their talk goes to the test's log.
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        std::vector<char *> argv;
        for (const QByteArray &a : args)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        const int e = errno;
        (void)!write(report[1], &e, sizeof e);
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // must run and be flushed only there.
        _exit(127);
    }
    // The parent's copy of the write end has to go first: while it is open, the read below would
    // never see the end of the pipe after a successful exec.
    close(report[1]);
    int e = 0;
    ssize_t n;
    do
        n = read(report[0], &e, sizeof e);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    // A full int means the exec failed, so the child is reaped here and the caller gets no pid.
    // End of file gives n == 0, and the program is running.
    if (n == sizeof e) {
        execErrno = e;
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// The guard matters because kill() takes 0 and -1 as groups of processes. Setting the caller's pid
// to -1 makes a second call harmless.
void stop(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// For 417 it looks for /tmp/.X417-lock and /tmp/.X11-unix/X417. Another server can still take the
// number afterwards; the reply on the ready pipe decides.
bool displayInUse(int n)
{
    return QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
           || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The 0 is only_if_exists: a name nobody has used yet is created, so atoms can be asked for before
// the window manager runs.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The length limit counts 32-bit units, so up to 4 MiB are read. A property that is absent, or a
// failed request, comes back as empty bytes.
QByteArray property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1 << 20), nullptr);
    QByteArray bytes;
    if (r && r->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return bytes;
}

// Splits a 32-bit-format property into its values. memcpy needs no alignment of the source, and a
// remainder under four bytes is dropped: 10 bytes give two values.
QList<quint32> words(const QByteArray &bytes)
{
    QList<quint32> list;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        quint32 v;
        memcpy(&v, bytes.constData() + i, 4);
        list.append(v);
    }
    return list;
}

} // namespace

TWmDisplay *&WmDisplayForTests()
{
    static TWmDisplay *display = nullptr;
    return display;
}

// Clients go before their server: first the connection, then the window manager, then Xvfb. Steps
// that Start() never reached left null or -1, which are skipped.
TWmDisplay::~TWmDisplay()
{
    if (m_conn)
        xcb_disconnect(m_conn);
    stop(m_openbox);
    stop(m_xvfb);
}

QString TWmDisplay::Name() const
{
    return m_number < 0 ? QString() : QStringLiteral(":%1").arg(m_number);
}

void TWmDisplay::UseForThisProcess() const
{
    qputenv("DISPLAY", Name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No input method or desktop theme of the machine between the test and its windows.
    qunsetenv("QT_IM_MODULE");
    qunsetenv("XAUTHORITY");
    // The GL libraries that the web view's context loads stay loaded until the end, so that what
    // they keep is reported by their names (the suppression file names them).
    for (const char *lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

bool TWmDisplay::Start(int width, int height)
{
    return startXvfb(width, height) && connectX() && startOpenbox();
}

bool TWmDisplay::startXvfb(int width, int height)
{
    // Eight tries with numbers from 100 to 900 (the upper bound is exclusive). A number already in
    // use costs a try as well.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int n = int(QRandomGenerator::global()->bounded(100, 901));
        if (displayInUse(n))
            continue;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            m_error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        int e = 0;
        const pid_t pid = spawn({"Xvfb", ":" + QByteArray::number(n), "-screen", "0",
                                 QByteArray::number(width) + "x" + QByteArray::number(height) + "x24",
                                 "-nolisten", "tcp", "-noreset", "-displayfd", QByteArray::number(ready[1])},
                                {}, ready[1], e);
        // Only Xvfb may hold the write end now, so that its exit ends the read below at once
        // instead of after the timeout.
        close(ready[1]);
        if (pid < 0) {
            close(ready[0]);
            m_error = e == ENOENT ? QStringLiteral("Xvfb is not installed (Debian package xvfb)")
                                  : QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(strerror(e)));
            return false;
        }
        // Xvfb writes its display number once it takes connections; it closes the pipe when it fails.
        QByteArray said;
        // The number may arrive in pieces, so reading goes on to the newline. A timeout, an error
        // or end of file leaves the loop with what came so far.
        for (;;) {
            pollfd p{ready[0], POLLIN, 0};
            const int r = poll(&p, 1, 30000);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            char buf[32];
            const ssize_t got = read(ready[0], buf, sizeof buf);
            if (got <= 0)
                break;
            said.append(buf, got);
            if (said.contains('\n'))
                break;
        }
        close(ready[0]);
        // For display 417 the reply "417\n" matches once trimmed. The members are set only on
        // success, so a failed try leaves the destructor nothing to stop.
        if (said.trimmed() == QByteArray::number(n)) {
            m_number = n;
            m_xvfb = pid;
            return true;
        }
        pid_t failed = pid;
        stop(failed);
    }
    m_error = QStringLiteral("Xvfb did not come up on a free display between :100 and :900");
    return false;
}

bool TWmDisplay::connectX()
{
    m_conn = xcb_connect(Name().toLatin1().constData(), nullptr);
    // xcb_connect reports failure through the connection's error state; the object still has to be
    // disconnected, which the destructor does.
    if (!m_conn || xcb_connection_has_error(m_conn)) {
        m_error = QStringLiteral("cannot connect to the display %1").arg(Name());
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    return true;
}

bool TWmDisplay::startOpenbox()
{
    // Told before it starts: the window manager announces itself on the root window.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // These property events are what wakes the poll in the loop below.
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_conn);
    const xcb_atom_t check = atom(m_conn, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t clients = atom(m_conn, "_NET_CLIENT_LIST_STACKING");
    int e = 0;
    m_openbox = spawn({"openbox", "--sm-disable"}, Name().toLatin1(), -1, e);
    if (m_openbox < 0) {
        m_error = e == ENOENT ? QStringLiteral("openbox is not installed (Debian package openbox)")
                              : QStringLiteral("openbox did not start: %1").arg(QString::fromLocal8Bit(strerror(e)));
        return false;
    }
    // Ready once it names itself and keeps the list of the windows it manages.
    const xcb_atom_t supported = atom(m_conn, "_NET_SUPPORTED");
    const auto ready = [&] {
        return !property(m_conn, m_root, check, XCB_ATOM_WINDOW).isEmpty()
               && words(property(m_conn, m_root, supported, XCB_ATOM_ATOM)).contains(clients);
    };
    const int fd = xcb_get_file_descriptor(m_conn);
    // Events serve only as wake-ups: their content is thrown away and ready() reads the properties
    // afresh each turn.
    while (!ready()) {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(m_conn))
            free(ev);
        int status = 0;
        if (waitpid(m_openbox, &status, WNOHANG) == m_openbox) {
            // waitpid has already reaped the process, so its pid must not reach stop() in the
            // destructor.
            m_openbox = -1;
            m_error = QStringLiteral("openbox ended at its start (status %1)").arg(status);
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) == 0) {
            m_error = QStringLiteral("openbox did not take over the display %1 within 30 s").arg(Name());
            return false;
        }
    }
    return true;
}

QList<quint32> TWmDisplay::Stacking() const
{
    if (!m_conn)
        return {};
    return words(property(m_conn, m_root, atom(m_conn, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
}

TWmDisplay::TClient TWmDisplay::Client(quint32 id) const
{
    TClient c;
    if (!m_conn || !id)
        return c;
    c.id = id;
    c.title = QString::fromUtf8(property(m_conn, id, atom(m_conn, "_NET_WM_NAME"), atom(m_conn, "UTF8_STRING")));
    const QList<quint32> pid = words(property(m_conn, id, atom(m_conn, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
    c.pid = pid.isEmpty() ? 0 : pid.first();
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, id), nullptr);
    // A framed window's geometry is relative to its parent, so its origin (0,0) is translated to
    // root coordinates to get the screen position.
    xcb_translate_coordinates_reply_t *t =
        xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, id, m_root, 0, 0), nullptr);
    if (g && t)
        c.client = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    // left, right, top, bottom
    const QList<quint32> ext = words(property(m_conn, id, atom(m_conn, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL));
    // With extents 1, 1, 20, 5 a 300x150 client at (100,200) gets a 302x175 frame at (99,180).
    // Without the property the frame equals the client area.
    c.frame = ext.size() == 4 ? c.client.adjusted(-int(ext[0]), -int(ext[2]), int(ext[1]), int(ext[3])) : c.client;
    return c;
}

QList<TWmDisplay::TClient> TWmDisplay::ClientsOf(qint64 pid) const
{
    QList<TClient> list;
    for (quint32 id : Stacking()) {
        const TClient c = Client(id);
        if (c.pid == pid)
            list.append(c);
    }
    return list;
}

TWmDisplay::TClient TWmDisplay::Topmost() const
{
    const QList<quint32> ids = Stacking();
    return ids.isEmpty() ? TClient() : Client(ids.last());
}

quint32 TWmDisplay::TransientFor(quint32 id) const
{
    if (!m_conn || !id)
        return 0;
    const QList<quint32> w = words(property(m_conn, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW));
    return w.isEmpty() ? 0 : w.first();
}

// The message goes to the root window, where the window manager listens, and names its target in
// ev.window. True means the request was sent, not that the window is gone; a caller has to wait
// for that.
bool TWmDisplay::Close(quint32 id) const
{
    if (!m_conn || !id)
        return false;
    xcb_client_message_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = atom(m_conn, "_NET_CLOSE_WINDOW");
    ev.data.data32[0] = XCB_CURRENT_TIME;
    ev.data.data32[1] = 2; // a pager or the user
    xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ev));
    return xcb_flush(m_conn) > 0;
}
