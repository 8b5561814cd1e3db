#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Real FTP servers on 127.0.0.1 for the tests, each with its own temporary root,
// free port and certificates. Every start() reports what is missing when it fails.
namespace FtpTestServers {

QString python();
quint16 freePort();
// First port of `count` consecutive free ports.
quint16 freePortRange(int count);

struct Certificate {
    QString cert; // PEM certificate (for 127.0.0.1 and localhost)
    QString key;  // PEM key, unencrypted
    QString ca;   // PEM of the signing CA, empty for a self-signed certificate
};
// openssl req -x509 ...; with `signedByCa` a small CA is made first and signs the server's certificate.
// altNames: the subjectAltName entries, empty for "IP:127.0.0.1,DNS:localhost".
bool makeCertificate(const QString &dir, const QString &name, bool signedByCa, Certificate &out, QString *error,
                     const QString &altNames = QString());

class ServerBase {
public:
    virtual ~ServerBase();
    quint16 port() const { return m_port; }
    QString dir() const { return m_tmp.path(); }
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    // Ends the server and every connection it holds at once.
    void kill();
    QString output() const;

protected:
    ServerBase() = default;
    explicit ServerBase(const QString &templatePath) : m_tmp(templatePath) {}
    bool startProcess(const QString &program, const QStringList &args, bool readPort, QString *error);
    QTemporaryDir m_tmp;
    QStringList m_environment; // NAME=value entries added to the server's environment
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// vsftpd, anonymous login with write rights below /pub.
class Vsftpd : public ServerBase {
public:
    enum TlsMode { NoTls, ExplicitTls, ImplicitTls };
    bool start(TlsMode mode, const Certificate &cert, QString *error);
    bool start(QString *error) { return start(NoTls, {}, error); }
    // When set before start(): TLS connections must show a client certificate that this
    // PEM file (a CA or the certificate itself) vouches for.
    QString clientCa;
    QString uploadDir() const { return dir() + QStringLiteral("/root/pub"); } // "/pub" on the server
    // Started by root, the server serves as the user ftp, who owns only what it wrote; started by
    // anyone else, as that user, who owns the test's files too (and may set their times).
    static bool servesAsTestUser();

private:
    bool writeConfig(TlsMode mode, const Certificate &cert, const QString &ca, const QString &anonRoot,
                     const QString &serverDir, const QString &extra, QString *error);
};

// pyftpdlib with one user and password; MLSD, MFMT, UTF8.
class PyFtpd : public ServerBase {
public:
    struct Options {
        bool tls = false;
        bool tlsRequired = false;
        Certificate cert;
        int readLimit = 0; // bytes per second on data connections, 0 = unlimited
        int dropAfter = 0; // hang up the first upload once this many bytes arrived
        // The receive buffer of each data connection (bytes), 0: the system's, which grows to
        // megabytes. A slow link holds little in flight: with a small one, what the server's
        // kernel has taken is close to what the server has read.
        int receiveBuffer = 0;
    };
    bool start(const Options &options, QString *error);
    QString root() const { return dir() + QStringLiteral("/root"); }
    static QString user() { return QStringLiteral("tester"); }
    static QString password() { return QStringLiteral("s3cret pass"); }
};

// pure-ftpd, unpacked from its Debian package under the build folder (never installed), one
// virtual user with a password; MLSD, MFMT, EPSV, AUTH TLS. It never runs as root: it runs as
// the launching user, whose uid the virtual user maps to, without a chroot (so the login
// folder is root() as the file system names it); a test run as root starts it as "nobody".
// Passive data connections only: an active one leaves from port 20, which only root may bind.
class PureFtpd : public ServerBase {
public:
    enum TlsMode { NoTls, TlsOptional, TlsRequired }; // -Y 0, -Y 1, -Y 3 (login and data)
    struct Options {
        TlsMode tls = NoTls;
        Certificate cert;
        int throttleKBps = 0; // per session, both ways (-T), 0 = unlimited
    };
    PureFtpd();
    bool start(const Options &options, QString *error);
    bool start(QString *error) { return start(Options(), error); }
    // The user's folder on disk; also the login folder the server names.
    QString root() const { return dir() + QStringLiteral("/home"); }
    static QString user() { return QStringLiteral("tester"); }
    static QString password() { return QStringLiteral("s3cret pass"); }
    // Hands what the test itself put below root() to the account the server runs as (only a
    // test run as root needs it).
    void adopt() const;
    // The unpacked programs; fetched by tools/fetch-pure-ftpd.sh on first use.
    static bool unpack(QString *error);
    static QString program();
};

// Answers every command from a table and records the command lines.
class Scripted : public ServerBase {
public:
    bool start(const QString &passReply, QString *error);
    QStringList commands() const;
};

// tests/support/faulty_ftpd.py over a real folder: a cooperative server that can be told to
// misbehave (see the options there). `options` is its JSON; root, log and the certificate
// are filled in here.
class Faulty : public ServerBase {
public:
    bool start(const QJsonObject &options, QString *error);
    bool start(QString *error);
    QString root() const { return dir() + QStringLiteral("/root"); }
    // While this file exists after a dropped upload, the server turns every login away.
    QString downFlag() const { return dir() + QStringLiteral("/down"); }
    QStringList commands() const;
    void clearCommands();
    static QString scriptPath();
};

} // namespace FtpTestServers
