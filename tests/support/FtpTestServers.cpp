#include "support/FtpTestServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMultiHash>
#include <QProcessEnvironment>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FtpTestServers {

namespace {

// Takes its settings as JSON in the first argument. The PORT line must be flushed: stdout is a
// pipe, and startProcess() would otherwise wait for it until its deadline. DropDTP closes the
// control channel once dropAfter bytes have arrived and leaves the marker file, so a repeated
// upload goes through; the handle_read_event alias makes the event loop call this override and not
// the base class's method. A readLimit puts the throttled handler in DropDTP's place, so dropAfter
// counts with readLimit 0, and receiveBuffer counts with a limit set.
const char *const kPyFtpdScript = R"PY(import sys, json, os
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
cfg = json.loads(sys.argv[1])
auth = DummyAuthorizer()
auth.add_user(cfg["user"], cfg["password"], cfg["root"], perm="elradfmwMT")
tls = cfg.get("tls", False)
if tls:
    from pyftpdlib.handlers import TLS_FTPHandler, TLS_DTPHandler
    base_handler, base_dtp = TLS_FTPHandler, TLS_DTPHandler
else:
    base_handler, base_dtp = FTPHandler, DTPHandler
drop_after = cfg.get("dropAfter", 0)
marker = cfg.get("dropMarker", "")
class DropDTP(base_dtp):
    def handle_read(self):
        super().handle_read()
        if drop_after and self.receive and self.tot_bytes_received >= drop_after and not os.path.exists(marker):
            open(marker, "w").close()
            self.cmd_channel.close()
    handle_read_event = handle_read
dtp = DropDTP
if cfg.get("readLimit", 0):
    class Slow(ThrottledDTPHandler):
        read_limit = cfg["readLimit"]
        write_limit = cfg["readLimit"]
        def __init__(self, sock, cmd_channel):
            if cfg.get("receiveBuffer", 0):
                import socket
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, cfg["receiveBuffer"])
            super().__init__(sock, cmd_channel)
    dtp = Slow
class Handler(base_handler):
    dtp_handler = dtp
    authorizer = auth
    passive_ports = None
    if tls:
        certfile = cfg["cert"]
        keyfile = cfg["key"]
        tls_control_required = cfg.get("tlsRequired", False)
    banner = "pyftpdlib test server ready."
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(timeout=0.2)
)PY";

// Serves one connection at a time, and the next client waits until the current one quits or hangs
// up. Each line is logged and flushed before its reply goes out, so a client that has the reply
// can rely on the line being in the log. The verb is the first word in upper case: "user bob" is
// answered from USER with 331, and a verb missing from the table gets 502. The log is opened for
// appending, so a second run in the same folder adds to it.
const char *const kScriptedScript = R"PY(import sys, json, socket
cfg = json.loads(sys.argv[1])
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print("PORT %d" % srv.getsockname()[1], flush=True)
log = open(cfg["log"], "a")
replies = {"USER": "331 Password required", "PASS": cfg.get("passReply", "230 Logged in"),
           "ACCT": "230 Account ok", "SITE": "200 Connected", "OPEN": "220 Connected",
           "FEAT": "211-Features:\r\n UTF8\r\n211 End", "SYST": "215 UNIX Type: L8",
           "TYPE": "200 Type set", "PWD": '257 "/" is the current directory', "NOOP": "200 ok",
           "OPTS": "200 ok", "HOST": "220 Host ok"}
while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"220 scripted server\r\n")
    for raw in f:
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        log.write(line + "\n"); log.flush()
        verb = line.split(" ", 1)[0].upper()
        if verb == "QUIT":
            conn.sendall(b"221 Bye\r\n"); break
        conn.sendall((replies.get(verb, "502 Not implemented") + "\r\n").encode())
    conn.close()
)PY";

// vsftpd in its jail (see Vsftpd::start): $1 the anonymous root, then the system's folders to
// mount into it. The server keeps no capability, so that the namespace's root user it is
// passes no file permission by: a file the test made read-only stays so for it.
const char *const kVsftpdJail = R"SH(set -e
cd "$1"
shift
for d in "$@"; do /usr/bin/mount --rbind "/$d" "$d"; done
exec /usr/sbin/chroot . /usr/bin/setpriv --bounding-set -all --inh-caps -all --ambient-caps -all -- \
  /usr/sbin/vsftpd /.server/vsftpd.conf
)SH";

// Replaces the whole file and reports success when every byte was taken. The file is closed on
// return, which matters because callers start a process that reads it right afterwards.
bool writeText(const QString &name, const QByteArray &text)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Runs openssl from the PATH and waits up to 30 seconds. Its two output channels are merged so
// that the error text holds what it wrote to stderr.
bool run(const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished() is false for a program that could not be started as well as for one that
    // ran out of time, so a missing openssl ends up here too.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// Lists the processes below root, at any depth and without root itself. It reads the parent of
// each process from /proc once, then walks that snapshot, so a process born later is not in the
// result.
QList<qint64> descendants(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &p : procs) {
        bool ok = false;
        // /proc also holds folders such as "self" and "sys"; only the names that are numbers are
        // processes.
        const qint64 pid = p.toLongLong(&ok);
        if (!ok)
            continue;
        // A process may end between the listing and this open, so a file that is gone is passed
        // over.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The second field is the program name in parentheses, which may itself hold spaces and
        // parentheses, so splitting starts after the last one. From "42 (a) b) S 7 ..." this
        // leaves "S 7 ...": field 0 is the state, field 1 the parent, 7.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // An empty read yields a single empty field and is dropped here.
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QList<qint64> out;
    QList<qint64> todo{root};
    while (!todo.isEmpty()) {
        // Breadth first: if 10 has the children 11 and 12, and 11 has the child 13, then root 10
        // gives 11, 12 and 13 in some order.
        const qint64 p = todo.takeFirst();
        for (const qint64 c : children.values(p)) {
            out << c;
            todo << c;
        }
    }
    return out;
}

// u+rwx on the folder and every folder below it; links are not followed.
void makeWritable(const QString &path)
{
    // lstat() describes a link itself, so a link to a folder fails the S_ISDIR test and its target
    // keeps its mode.
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // Must come before the listing below, since a folder without read and search permission shows
    // no subfolders. The mask drops the file type bits and keeps the rest: 0555 becomes 0755.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        chmod(name.constData(), (st.st_mode & 07777) | S_IRWXU);
    const QStringList subs = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &sub : subs)
        makeWritable(path + u'/' + sub);
}

} // namespace

QString python() { return QStringLiteral("/usr/bin/python3"); }

// Lets the kernel choose by binding port 0. The socket closes on return, so the number is free at
// that moment but not reserved: use it soon. The result is 0 when listening failed.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Takes a random free port as the base and tries to bind the ports that follow it, starting over
// with another base when one is taken. After 50 attempts it returns 0. Like freePort(), it
// reserves nothing once it has returned.
quint16 freePortRange(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 base = freePort();
        // Keeps base + i within 16 bits. With a count of 20 the highest base accepted is 65515,
        // whose last port is 65534.
        if (base == 0 || base > 65535 - count)
            continue;
        bool all = true;
        // The sockets stay open until the attempt ends, so success means that all the ports were
        // free at the same time.
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (int i = 0; i < count && all; ++i) {
            auto s = std::make_unique<QTcpServer>();
            all = s->listen(QHostAddress::LocalHost, base + i);
            held.push_back(std::move(s));
        }
        if (all)
            return base;
    }
    return 0;
}

// Writes its files as dir/name plus a suffix and fills in their paths, even when openssl then
// fails, so out is of use only after a true result. Certificates are valid for 30 days, and the
// keys are left unencrypted so that a server can load them without a passphrase.
bool makeCertificate(const QString &dir, const QString &name, bool signedByCa, Certificate &out, QString *error,
                     const QString &altNames)
{
    const QString base = dir + u'/' + name;
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QString san = QStringLiteral("subjectAltName=")
                        + (altNames.isEmpty() ? QStringLiteral("IP:127.0.0.1,DNS:localhost") : altNames);
    // Clears whatever an earlier call left, above all ca, which has to stay empty for a
    // self-signed certificate.
    out = {};
    out.cert = base + QStringLiteral(".crt");
    out.key = base + QStringLiteral(".key");
    if (!signedByCa)
        return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                       + QStringList{QStringLiteral("-keyout"), out.key, QStringLiteral("-out"), out.cert,
                                     QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=") + name, QStringLiteral("-addext"), san},
                   error);
    out.ca = base + QStringLiteral("-ca.crt");
    const QString caKey = base + QStringLiteral("-ca.key");
    const QString csr = base + QStringLiteral(".csr");
    const QString ext = base + QStringLiteral(".ext");
    // openssl x509 -req does not take over extensions from the request by default, so the
    // alternative names are handed to the signing step in a file. The self-signed case passes the
    // same text with -addext.
    if (!writeText(ext, san.toUtf8() + "\nbasicConstraints=CA:FALSE\n"))
        return false;
    // Three steps, each needing the files of the one before: the CA with its key, then the
    // server's key and request, then the signature. The first failure stops the chain and leaves
    // its message in error. For the name "server" the issuer is "Test CA server" and the subject
    // "server", so the two differ.
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), out.ca,
                                 QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=Test CA ") + name},
               error)
           && run(QStringList{QStringLiteral("req")} + ec
                      + QStringList{QStringLiteral("-keyout"), out.key, QStringLiteral("-out"), csr,
                                    QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
                  error)
           && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                   out.ca, QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                   out.cert, QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), ext},
                  error);
}

// Both steps happen before m_tmp is destroyed, which is what deletes the folder. The server goes
// first so that it cannot write there during the clean-up.
ServerBase::~ServerBase()
{
    kill();
    // A folder left without write permission (the anonymous root, or a test's own) would keep
    // the temporary folder from going for anyone but root.
    makeWritable(dir());
}

// May be called repeatedly, and before any start. m_process is kept, so output() can still be
// asked afterwards.
void ServerBase::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        const qint64 pid = m_process->processId();
        // The group number is the server's pid, set by setpgid() in startProcess(), and a negative
        // argument addresses the whole group. A pid of 0 must not get here: ::kill(0) signals the
        // caller's own group, the test included. The descendants are collected while the server
        // lives, because its orphans would be moved to another parent and no longer be found from
        // pid.
        if (pid > 0) {
            // vsftpd serves each session in a child of its own session: end them all
            for (const qint64 child : descendants(pid))
                ::kill(static_cast<pid_t>(child), SIGKILL);
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        }
        m_process->kill();
        // Also collects the exit status, so that no zombie stays behind.
        m_process->waitForFinished(5000);
    }
}

// Reading empties the buffer: a second call returns just what has arrived since the first. Holds
// stderr alone, and is empty before a start.
QString ServerBase::output() const
{
    return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString();
}

// Launches the program and waits up to 15 seconds for it to come up. With readPort the server must
// announce its port on stdout, and m_port is set from that; without it the caller must have set
// m_port already, and the method tries to connect there. On failure the server is ended.
bool ServerBase::startProcess(const QString &program, const QStringList &args, bool readPort, QString *error)
{
    // The program has to be given as a path: a bare name would be looked for in the current folder
    // here and not in the PATH.
    if (!QFileInfo(program).isExecutable()) {
        if (error)
            *error = program + QStringLiteral(" is missing (install the Debian package)");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // A group of its own (kill() ends it whole), and gone with the test when the test is killed.
    m_process->setChildProcessModifier([] {
        // Runs in the child between fork and exec, where little more than plain system calls may
        // be used.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    if (!m_environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the first "=" separates, so a value may contain more of them: "A=b=c" sets A to
        // "b=c".
        for (const QString &e : m_environment)
            env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
        m_process->setProcessEnvironment(env);
    }
    // the test's current folder may be a project folder that is already gone
    m_process->setWorkingDirectory(dir());
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = program + QStringLiteral(" does not start: ") + m_process->errorString();
        return false;
    }
    // Counted from here, so the time taken by the launch itself does not shorten it.
    const QDeadlineTimer deadline(15000);
    if (readPort) {
        // Collects all that is read from stdout, so the port line has to be the first thing the
        // server prints. "PORT 40123" with its line end gives 40123 once the first five characters
        // are cut off and the rest is trimmed.
        QByteArray out;
        while (!deadline.hasExpired()) {
            // canReadLine() is asked first because a line that is already buffered would not wake
            // waitForReadyRead(). The short wait lets the loop notice a server that has ended.
            if (m_process->canReadLine() || m_process->waitForReadyRead(100)) {
                out += m_process->readLine();
                if (out.startsWith("PORT ")) {
                    m_port = static_cast<quint16>(out.mid(5).trimmed().toUInt());
                    return true;
                }
            }
            if (m_process->state() != QProcess::Running)
                break;
        }
    } else {
        while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
            // Each try uses a fresh socket. A bare TCP connection is enough, so the check works
            // the same whether or not the server expects TLS, and it is dropped at once.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(500)) {
                probe.abort();
                return true;
            }
            m_process->waitForFinished(50); // returns early only when the server died
        }
    }
    if (error)
        *error = program + QStringLiteral(" did not come up: ") + QString::fromLocal8Bit(m_process->readAllStandardError())
                 + QString::fromLocal8Bit(m_process->readAllStandardOutput());
    // Reached at the deadline or after the server ended by itself; one that runs but was never
    // reachable must not outlive the failed start.
    kill();
    return false;
}

// Prepares the folders and then goes one of two ways, directly as root or through the jail as any
// other user. Both end with writeConfig() and then startProcess(), in that order, because
// writeConfig() chooses the port that startProcess() tries.
bool Vsftpd::start(TlsMode mode, const Certificate &cert, QString *error)
{
    if (!m_tmp.isValid())
        return false;
    // Checked here because in the jailed case startProcess() looks at unshare and not at vsftpd.
    if (!QFileInfo(QStringLiteral("/usr/sbin/vsftpd")).isExecutable()) {
        if (error)
            *error = QStringLiteral("/usr/sbin/vsftpd is missing (install the Debian package vsftpd)");
        return false;
    }
    const bool asRoot = !servesAsTestUser();
    const QString root = dir() + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/pub"));
    // QTemporaryDir creates its folder for the owner alone; the user ftp has to pass through it.
    chmod(QFile::encodeName(dir()).constData(), 0755);
    // Started by root, vsftpd chroots into the anonymous root and serves as the user ftp, who owns
    // the upload folder. Started by anyone else, it runs as that user (run_as_launching_user) in a
    // user and mount namespace of its own, chrooted there into the anonymous root with the
    // system's folders mounted into it and hidden from listings: either way the client sees the
    // anonymous root as "/" and nothing outside it.
    QString serverDir = dir(); // where vsftpd finds its files
    QStringList jailArgs;
    if (asRoot) {
        const passwd *ftpUser = getpwnam("ftp");
        if (!ftpUser) {
            if (error)
                *error = QStringLiteral("The user 'ftp' is missing: reinstall the Debian package vsftpd "
                                        "(installing another FTP server removes it)");
            return false;
        }
        // vsftpd wants an existing empty folder for secure_chroot_dir, which writeConfig() sets to
        // this one.
        QDir().mkpath(dir() + QStringLiteral("/empty"));
        // vsftpd refuses an anonymous root that its user could write to. Uploads go to pub, which
        // is handed to ftp next, and the destructor lifts the write protection again.
        chmod(QFile::encodeName(root).constData(), 0555);
        if (chown(QFile::encodeName(uploadDir()).constData(), ftpUser->pw_uid, ftpUser->pw_gid) != 0) {
            if (error)
                *error = QStringLiteral("Cannot give %1 to the user ftp: %2").arg(uploadDir(), qt_error_string(errno));
            return false;
        }
    } else {
        // The path as the server sees it after the chroot. On disk it is root + "/.server", hence
        // the two spellings below.
        serverDir = QStringLiteral("/.server");
        QDir().mkpath(root + serverDir + QStringLiteral("/empty"));
        // After -c and the script, sh takes "vsftpd-jail" as $0 and root as $1; the folder names
        // appended below become the list the script mounts. Being mapped to root in the new user
        // namespace is what permits mount and chroot. The mounts exist in that namespace alone, so
        // outside it the folders below root stay empty and removing the temporary folder does not
        // reach the system's.
        jailArgs = {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                    QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(kVsftpdJail),
                    QStringLiteral("vsftpd-jail"), root};
        // Written without the leading slash because the script uses each name both ways: "/usr" is
        // the source and "usr", relative to the root, the mount point. Folders the host lacks are
        // left out.
        const QStringList systemDirs = {QStringLiteral("usr"), QStringLiteral("etc"), QStringLiteral("dev"),
                                        QStringLiteral("bin"), QStringLiteral("sbin"), QStringLiteral("lib"),
                                        QStringLiteral("lib32"), QStringLiteral("lib64"), QStringLiteral("libx32")};
        QStringList hidden;
        for (const QString &d : systemDirs) {
            const QFileInfo host(u'/' + d);
            // The link is made relative so that it resolves inside the root: the target "/usr/bin"
            // becomes "usr/bin". It needs no mount of its own, as usr is mounted.
            if (host.isSymLink()) // merged /usr: bin -> usr/bin
                QFile::link(host.symLinkTarget().mid(1), root + u'/' + d);
            else if (host.isDir() && QDir().mkpath(root + u'/' + d))
                jailArgs << d;
            else
                continue;
            hidden << d;
        }
        // The server's files go inside the jail: it reads them after the chroot.
        const auto bringIn = [&](const QString &file, const QString &name) {
            // Returns the path as seen from inside, or an empty string when the copy failed, which
            // the callers test. The old copy is removed first because QFile::copy() does not
            // overwrite.
            const QString inside = serverDir + u'/' + name;
            QFile::remove(root + inside);
            return QFile::copy(file, root + inside) ? inside : QString();
        };
        Certificate jailed;
        if (mode != NoTls) {
            jailed.cert = bringIn(cert.cert, QStringLiteral("server.crt"));
            jailed.key = bringIn(cert.key, QStringLiteral("server.key"));
            if (jailed.cert.isEmpty() || jailed.key.isEmpty()) {
                if (error)
                    *error = QStringLiteral("Cannot copy the certificate %1 into %2").arg(cert.cert, root);
                return false;
            }
        }
        QString jailedCa;
        // The copy is made within the condition, and only when a client CA is set; the branch is
        // entered when that copy failed.
        if (mode != NoTls && !clientCa.isEmpty() && (jailedCa = bringIn(clientCa, QStringLiteral("client-ca.crt"))).isEmpty()) {
            if (error)
                *error = QStringLiteral("Cannot copy %1 into %2").arg(clientCa, root);
            return false;
        }
        // The anonymous root "/" also tells writeConfig() to put the file into the jail, where the
        // script expects it. hide_file takes the names as alternatives in braces, such as
        // {usr,etc,dev}. unshare, sh, chroot and setpriv each replace themselves with the next
        // program, so the process started here becomes vsftpd and keeps its pid.
        return writeConfig(mode, jailed, jailedCa, QStringLiteral("/"), serverDir,
                           QStringLiteral("run_as_launching_user=YES\nhide_file={%1}\n").arg(hidden.join(u',')), error)
               && startProcess(QStringLiteral("/usr/bin/unshare"), jailArgs, false, error);
    }
    return writeConfig(mode, cert, clientCa, root, serverDir, QString(), error)
           && startProcess(QStringLiteral("/usr/sbin/vsftpd"), {dir() + QStringLiteral("/vsftpd.conf")}, false, error);
}

bool Vsftpd::servesAsTestUser() { return geteuid() != 0; }

// Chooses the ports and writes vsftpd.conf. Paths in the file must be valid where the server reads
// them, so a jailed caller passes cert, ca and serverDir as paths inside the jail.
bool Vsftpd::writeConfig(TlsMode mode, const Certificate &cert, const QString &ca, const QString &anonRoot,
                         const QString &serverDir, const QString &extra, QString *error)
{
    m_port = freePort();
    const quint16 pasv = freePortRange(20);
    // background=NO keeps the server in the process that QProcess started, which kill() and the
    // state checks rely on. The passive range has both ends included: a base of 40000 gives 40000
    // to 40019, the 20 ports that were tested.
    QByteArray conf = QStringLiteral(
        "listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\nanonymous_enable=YES\n"
        "no_anon_password=YES\nanon_root=%2\nwrite_enable=YES\nanon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\nlocal_enable=NO\n"
        "secure_chroot_dir=%3/empty\npasv_min_port=%4\npasv_max_port=%5\nmdtm_write=YES\nseccomp_sandbox=NO\n"
        "vsftpd_log_file=%3/vsftpd.log\nmax_per_ip=0\nmax_clients=0\n")
                         .arg(m_port).arg(anonRoot, serverDir).arg(pasv).arg(pasv + 19)
                         .toUtf8();
    conf += extra.toUtf8();
    // With both force options off, a client may still log in and transfer without TLS.
    if (mode != NoTls)
        conf += QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nrsa_cert_file=%1\nrsa_private_key_file=%2\n"
                               "force_anon_logins_ssl=NO\nforce_anon_data_ssl=NO\n")
                    .arg(cert.cert, cert.key)
                    .toUtf8();
    // Comes on top of the block above, which supplies the certificate.
    if (mode == ImplicitTls)
        conf += "implicit_ssl=YES\n";
    if (mode != NoTls && !ca.isEmpty())
        conf += QStringLiteral("require_cert=YES\nvalidate_cert=YES\nca_certs_file=%1\n").arg(ca).toUtf8();
    // Written where the server reads it: in the jail, or beside the root.
    const QString confFile = (anonRoot == QLatin1String("/") ? dir() + QStringLiteral("/root") + serverDir : dir())
                             + QStringLiteral("/vsftpd.conf");
    if (!writeText(confFile, conf)) {
        if (error)
            *error = QStringLiteral("Cannot write ") + confFile;
        return false;
    }
    return true;
}

// Writes the script into the temporary folder and passes the options as one JSON argument. The
// server picks its own port, so m_port is known once startProcess() has read it.
bool PyFtpd::start(const Options &options, QString *error)
{
    if (!m_tmp.isValid())
        return false;
    QDir().mkpath(root());
    const QString script = dir() + QStringLiteral("/server.py");
    if (!writeText(script, kPyFtpdScript))
        return false;
    // The marker lies beside root(), where no client sees it. It stays as long as this object's
    // folder, so a server started again from the same object does not drop a second time.
    QJsonObject cfg{{QStringLiteral("user"), user()},
                    {QStringLiteral("password"), password()},
                    {QStringLiteral("root"), root()},
                    {QStringLiteral("tls"), options.tls},
                    {QStringLiteral("tlsRequired"), options.tlsRequired},
                    {QStringLiteral("cert"), options.cert.cert},
                    {QStringLiteral("key"), options.cert.key},
                    {QStringLiteral("readLimit"), options.readLimit},
                    {QStringLiteral("dropAfter"), options.dropAfter},
                    {QStringLiteral("receiveBuffer"), options.receiveBuffer},
                    {QStringLiteral("dropMarker"), dir() + QStringLiteral("/dropped")}};
    // Trying the imports first turns a missing module into a clear message. OpenSSL is required
    // even when the options do not ask for TLS.
    QProcess check;
    check.start(python(), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")});
    if (!check.waitForFinished(20000) || check.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("/usr/bin/python3 lacks pyftpdlib or OpenSSL (Debian packages python3-pyftpdlib, "
                                    "python3-openssl)");
        return false;
    }
    return startProcess(python(), {script, QString::fromUtf8(QJsonDocument(cfg).toJson(QJsonDocument::Compact))},
                        true, error);
}

namespace {

// The account pure-ftpd runs as: the launching user, or "nobody" for a test run as root.
bool pureAccount(uid_t &uid, gid_t &gid)
{
    if (geteuid() != 0) {
        uid = geteuid();
        gid = getegid();
        return true;
    }
    // getpwnam() returns a record that a later lookup may overwrite, so the ids are copied out at
    // once.
    const passwd *nobody = getpwnam("nobody");
    if (!nobody)
        return false;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

QString pureDir() { return QStringLiteral(QUELTO_TEST_PEERS_DIR "/pure-ftpd"); }

// Changes the owner of path and everything below it. An entry that cannot be changed is skipped
// without a report, and a folder among these is not entered.
void chownTree(const QString &path, uid_t uid, gid_t gid)
{
    if (lchown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return;
    // isDir() follows links, so links are excluded separately: the link itself changes owner, but
    // the walk does not leave the tree through it.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return;
    // System adds entries the other filters leave out, such as broken links and sockets.
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        chownTree(path + u'/' + n, uid, gid);
}

} // namespace

// Run as root, the server (as "nobody") must reach its folder: not below the test's own
// temporary folder, which only its owner may enter.
PureFtpd::PureFtpd()
    : ServerBase(geteuid() == 0 ? QStringLiteral("/tmp/quelto-pureftpd-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/pureftpd-XXXXXX"))
{
}

QString PureFtpd::program() { return pureDir() + QStringLiteral("/usr/sbin/pure-ftpd"); }

// Returns at once when both programs are there. Otherwise it runs the fetch script, for at most
// three minutes, and looks for the programs again, since a clean exit alone does not prove they
// arrived.
bool PureFtpd::unpack(QString *error)
{
    const QString pw = pureDir() + QStringLiteral("/usr/bin/pure-pw");
    if (QFileInfo(program()).isExecutable() && QFileInfo(pw).isExecutable())
        return true;
    QProcess fetch;
    fetch.setProcessChannelMode(QProcess::MergedChannels);
    fetch.start(QStringLiteral(QUELTO_SOURCE_DIR "/tools/fetch-pure-ftpd.sh"), {pureDir()});
    const bool ok = fetch.waitForFinished(180000) && fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0;
    if (!ok || !QFileInfo(program()).isExecutable() || !QFileInfo(pw).isExecutable()) {
        if (error)
            *error = QStringLiteral("pure-ftpd could not be unpacked into %1 (tools/fetch-pure-ftpd.sh: %2)")
                         .arg(pureDir(), QString::fromLocal8Bit(fetch.readAll()).trimmed());
        return false;
    }
    return true;
}

// start() hands over what is in the folder at that moment; files a test run as root adds later
// need this call.
void PureFtpd::adopt() const
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (geteuid() == 0 && pureAccount(uid, gid))
        chownTree(root(), uid, gid);
}

// Builds the user database, then the arguments, then launches. Everything the server reads has to
// be in dir() before the change of owner near the end.
bool PureFtpd::start(const Options &options, QString *error)
{
    if (!m_tmp.isValid())
        return false;
    if (!unpack(error))
        return false;
    uid_t uid = 0;
    gid_t gid = 0;
    if (!pureAccount(uid, gid)) {
        if (error)
            *error = QStringLiteral("The user 'nobody' is missing: pure-ftpd never runs as root");
        return false;
    }
    // The dynamic loader merely warns about a preload library it cannot find and runs the program
    // without it, so its absence has to be caught here.
    if (!QFileInfo(QStringLiteral(QUELTO_KEEPGROUPS_LIBRARY)).isReadable()) {
        if (error)
            *error = QStringLiteral(QUELTO_KEEPGROUPS_LIBRARY " is missing (build the target quelto_test_keepgroups)");
        return false;
    }
    QDir().mkpath(root());
    // A SHA-512 crypt hash: pure-pw's own Argon2 costs seconds per login on a loaded machine.
    QProcess hash;
    hash.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
    // openssl reads the password as a line from its input, so it needs the line end, and the
    // channel is closed to mark the end.
    hash.write(password().toUtf8() + '\n');
    hash.closeWriteChannel();
    const bool hashed = hash.waitForFinished(20000) && hash.exitCode() == 0;
    const QByteArray crypted = hash.readAllStandardOutput().trimmed();
    if (!hashed || crypted.isEmpty()) {
        if (error)
            *error = QStringLiteral("openssl passwd -6 failed (Debian package openssl)");
        return false;
    }
    // user:hash:uid:gid:gecos:home:... (pure-pw's file); a home without "/./" means no chroot,
    // which only root could make
    const QString passwdFile = dir() + QStringLiteral("/passwd");
    const QString pdb = dir() + QStringLiteral("/pure.pdb");
    // With uid and gid 1000 the line reads tester:HASH:1000:1000::HOME followed by empty fields,
    // which set no quotas or limits.
    if (!writeText(passwdFile, user().toUtf8() + ':' + crypted + ':' + QByteArray::number(uid) + ':'
                                  + QByteArray::number(gid) + "::" + QFile::encodeName(root()) + "::::::::::::\n"))
        return false;
    // The server reads the compiled database, not the text file, so this step has to succeed
    // before the launch.
    QProcess mkdb;
    mkdb.setProcessChannelMode(QProcess::MergedChannels);
    mkdb.start(pureDir() + QStringLiteral("/usr/bin/pure-pw"), {QStringLiteral("mkdb"), pdb, QStringLiteral("-f"), passwdFile});
    if (!mkdb.waitForFinished(20000) || mkdb.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pure-pw mkdb failed: ") + QString::fromLocal8Bit(mkdb.readAll());
        return false;
    }
    // Chosen after the slow steps, as the port is not reserved. startProcess() tries this number,
    // and the -S argument must carry the same one.
    m_port = freePort();
    const quint16 pasv = freePortRange(20);
    // -E turns anonymous logins away and -H skips host name lookups. -u 1 admits every account but
    // uid 0. The limits of 50 clients, in total and per address, matter because all the tests
    // connect from one address.
    QStringList args{QStringLiteral("-S"), QStringLiteral("127.0.0.1,%1").arg(m_port),
                     QStringLiteral("-l"), QStringLiteral("puredb:") + pdb,
                     QStringLiteral("-E"), QStringLiteral("-H"), QStringLiteral("-u"), QStringLiteral("1"),
                     QStringLiteral("-p"), QStringLiteral("%1:%2").arg(pasv).arg(pasv + 19),
                     QStringLiteral("-c"), QStringLiteral("50"), QStringLiteral("-C"), QStringLiteral("50"),
                     QStringLiteral("-g"), dir() + QStringLiteral("/pure-ftpd.pid")};
    if (options.tls != NoTls) {
        // copies the server's account can read
        const QString cert = dir() + QStringLiteral("/server.crt");
        const QString key = dir() + QStringLiteral("/server.key");
        // Copies from an earlier start have to go, because QFile::copy() does not overwrite.
        QFile::remove(cert);
        QFile::remove(key);
        if (!QFile::copy(options.cert.cert, cert) || !QFile::copy(options.cert.key, key)) {
            if (error)
                *error = QStringLiteral("The certificate files cannot be copied");
            return false;
        }
        // -2 takes the certificate and key as a single argument joined by a comma.
        args << QStringLiteral("-Y") << (options.tls == TlsOptional ? QStringLiteral("1") : QStringLiteral("3"))
             << QStringLiteral("-2") << cert + u',' + key;
    } else {
        args << QStringLiteral("-Y") << QStringLiteral("0");
    }
    // One arg() call fills both places: 50 gives "50:50", the upload and download rates.
    if (options.throttleKBps > 0)
        args << QStringLiteral("-T") << QStringLiteral("%1:%1").arg(options.throttleKBps);
    chmod(QFile::encodeName(dir()).constData(), 0755);
    // startProcess() reads this list, so it must be set before the call. As root the variable goes
    // to setpriv first and passes on to the server through exec.
    m_environment = {QStringLiteral("LD_PRELOAD=" QUELTO_KEEPGROUPS_LIBRARY)};
    if (geteuid() != 0)
        return startProcess(program(), args, false, error);
    // Has to follow the last file written above: the account must read the database and key and
    // create its pid file here.
    chownTree(dir(), uid, gid);
    // setpriv changes to the account, drops root's supplementary groups and then replaces itself
    // with the server, so the pid that QProcess knows is the server's.
    return startProcess(QStringLiteral("/usr/bin/setpriv"),
                        QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                    QStringLiteral("--clear-groups"), QStringLiteral("--"), program()}
                            + args,
                        false, error);
}

bool Scripted::start(const QString &passReply, QString *error)
{
    if (!m_tmp.isValid())
        return false;
    const QString script = dir() + QStringLiteral("/scripted.py");
    if (!writeText(script, kScriptedScript))
        return false;
    QJsonObject cfg{{QStringLiteral("log"), dir() + QStringLiteral("/commands.log")}};
    // Without a reply given here the key is left out, and the script falls back to its own "230
    // Logged in".
    if (!passReply.isEmpty())
        cfg.insert(QStringLiteral("passReply"), passReply);
    return startProcess(python(), {script, QString::fromUtf8(QJsonDocument(cfg).toJson(QJsonDocument::Compact))},
                        true, error);
}

// Can be called while the server runs. It reads the whole log each time, so the list grows from
// call to call; a log that cannot be opened gives an empty list.
QStringList Scripted::commands() const
{
    QFile f(dir() + QStringLiteral("/commands.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the one after the final line end: two logged lines give two
    // entries, not three.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The script is run from the source tree and not copied into dir() as the embedded ones are.
QString Faulty::scriptPath()
{
    return QStringLiteral(QUELTO_SOURCE_DIR "/tests/support/faulty_ftpd.py");
}

// The port comes back through the script's PORT line, as with the other Python servers.
bool Faulty::start(const QJsonObject &options, QString *error)
{
    if (!m_tmp.isValid())
        return false;
    QDir().mkpath(root());
    QJsonObject cfg = options;
    // insert() replaces an entry of the same name, so a root or log given in options gives way to
    // the folders of this object.
    cfg.insert(QStringLiteral("root"), root());
    cfg.insert(QStringLiteral("log"), dir() + QStringLiteral("/commands.log"));
    // startProcess() checks only that the interpreter is there; a missing script would otherwise
    // show up as a server that did not come up.
    if (!QFileInfo::exists(scriptPath())) {
        if (error)
            *error = scriptPath() + QStringLiteral(" is missing");
        return false;
    }
    return startProcess(python(), {scriptPath(), QString::fromUtf8(QJsonDocument(cfg).toJson(QJsonDocument::Compact))},
                        true, error);
}

bool Faulty::start(QString *error) { return start(QJsonObject(), error); }

// A log that does not exist, as right after clearCommands(), counts as no commands and not as an
// error.
QStringList Faulty::commands() const
{
    QFile f(dir() + QStringLiteral("/commands.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Removes the file and does not empty it: commands() sees later lines only if the script opens the
// log by name again.
void Faulty::clearCommands() { QFile::remove(dir() + QStringLiteral("/commands.log")); }

} // namespace FtpTestServers
