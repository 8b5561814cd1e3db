#!/usr/bin/env python3
# A small FTP server over a real folder, for tests and benchmarks, that can misbehave on
# purpose. Usage: faulty_ftpd.py '<json options>'; prints "PORT n" once it listens.
# Options (all optional):
#   root            folder served as "/" (default: the current folder)
#   log             file that gets every command line (PASS masked as given, for checks)
#   user, password  the only login; without a password every login is taken
#   cert, key       PEM files: AUTH TLS, PBSZ, PROT P and TLS data connections
#   refuseProt      PROT is answered "534 Protection level not accepted"
#   refuseAuth      AUTH is answered with this reply (e.g. "534 Request denied for policy reasons.")
#   tlsTickets      TLS 1.3 sessions given per handshake (default: the library's); the log gets
#                   "DATA-TLS <version> new|reused" for each protected data connection
#   tlsMinVersion   "1.3": no TLS 1.2 handshake is taken
#   dataCert, dataKey  another certificate for the data connections
#   failDelayMs     every 4yz/5yz reply comes after this many milliseconds
#   dropStor        {"name": "big.bin", "after": bytes, "times": n}: the first n STORs of that
#                   name end after that many bytes: data and control connection reset, the
#                   piece stays; while the file "<root>/../down" exists afterwards, new
#                   connections get "421" (the server is "away")
#   hugeReply       {"verb": "PWD", "kind": "line" | "lines", "count": n}: a reply line of n
#                   bytes without LF, or n continuation lines without an end
#   fakeList        text every LIST sends, whatever the folder; CWD, CDUP, DELE and RMD then
#                   always succeed and touch nothing
#   cwdPreliminary  CWD is answered "150 ..." before its "250"
#   resetData       RETR and LIST send part of the data, reset the data connection, then "226"
#   hideDots        plain LIST hides names beginning with "." ("LIST -a" shows them)
#   refuseListArgs  LIST with an argument is answered "501 Invalid argument"
#   listArgIsName   LIST with an argument lists that name: nothing, with "226"
#   mlsd            FEAT lists MLST and MLSD works
#   listZoneMinutes LIST shows times this many minutes ahead of UTC (the server's zone)
#   dropPipelined   of the lines that arrive together only the first is read, the rest is lost
#   refuseData      {"times": n, "how": "reply" | "refuse"}: the first n data connections fail:
#                   STOR, RETR or LIST is answered "425" ("reply"), or PASV names a port where
#                   nothing listens ("refuse")
#   refuseStor      {"times": n, "how": "unopened" | "accepted" | "afterData", "reply": "553 ..."}:
#                   the first n STORs get that reply: without taking the data connection,
#                   after taking and dropping it unread (no 150), or after reading all data
#   greetingLines   {"count": n, "width": w}: the greeting is a "220-" reply of n text lines of
#                   w bytes each, sent in one piece
#   dripReply       {"verb": "PWD", "everyMs": ms}: that reply goes out one byte at a time,
#                   one byte every ms milliseconds
#   listRate        bytes per second of every listing's data (LIST, MLSD, NLST), sent in ten
#                   pieces a second: a slow line
#   faults          [{"verb": "PASV", "nth": 1, "times": 1, "action": "reply", ...}, ...]: from the
#                   nth command of that verb on (counted over all connections, from 1), `times`
#                   of them (default 1) misbehave: "reply" answers "reply" instead; "mute" never
#                   answers (the connection stays); "drop" resets the control connection;
#                   "noEnd" moves the data but sends no final reply; "stall" moves "after"
#                   bytes of the data (STOR, RETR, LIST), then nothing more and no reply;
#                   "deadPort" (PASV, EPSV) names a port where nothing listens
import calendar, json, os, socket, ssl, stat, struct, sys, threading, time

cfg = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
root = os.path.realpath(cfg.get("root", os.getcwd()))
down_flag = os.path.join(os.path.dirname(root), "down")
log_lock = threading.Lock()
drops_left = [int(cfg.get("dropStor", {}).get("times", 0))]
refusals_left = [int(cfg.get("refuseData", {}).get("times", 0))]
stor_refusals_left = [int(cfg.get("refuseStor", {}).get("times", 0))]
verb_counts = {}
count_lock = threading.Lock()


def fault_for(verb):
    """The fault that the next command of this verb meets, or None."""
    with count_lock:
        n = verb_counts[verb] = verb_counts.get(verb, 0) + 1
    for f in cfg.get("faults", []):
        first = int(f.get("nth", 1))
        if f.get("verb") == verb and first <= n < first + int(f.get("times", 1)):
            return f
    return None
def make_tls(cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    if "tlsTickets" in cfg:
        ctx.num_tickets = int(cfg["tlsTickets"])
    if cfg.get("tlsMinVersion") == "1.3":
        ctx.minimum_version = ssl.TLSVersion.TLSv1_3
    return ctx


tls_ctx = make_tls(cfg["cert"], cfg["key"]) if cfg.get("cert") else None
data_tls_ctx = make_tls(cfg["dataCert"], cfg["dataKey"]) if cfg.get("dataCert") else tls_ctx


def log(line):
    if cfg.get("log"):
        with log_lock, open(cfg["log"], "a") as f:
            f.write(line + "\n")


def reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    try:
        sock.close()
    except OSError:
        pass


def list_line(name, st):
    mode = ("d" if stat.S_ISDIR(st.st_mode) else "-") + "rw-r--r--"
    t = time.gmtime(st.st_mtime + 60 * int(cfg.get("listZoneMinutes", 0)))
    if abs(time.time() - st.st_mtime) < 180 * 86400:
        when = time.strftime("%b %d %H:%M", t)
    else:
        when = time.strftime("%b %d  %Y", t)
    return "%s    1 ftp      ftp %12d %s %s" % (mode, st.st_size, when, name)


def mlsd_line(name, st):
    kind = "dir" if stat.S_ISDIR(st.st_mode) else "file"
    return "type=%s;size=%d;modify=%s; %s" % (kind, st.st_size, time.strftime("%Y%m%d%H%M%S", time.gmtime(st.st_mtime)), name)


class Session:
    def __init__(self, conn):
        self.conn = conn
        self.cwd = "/"
        self.user = None
        self.logged = False
        self.pasv = None
        self.protect = False
        self.rnfr = None
        self.fault = None
        self.rfile = conn.makefile("rb")

    def send(self, text):
        code = text[:3]
        if code[:1] in "45" and cfg.get("failDelayMs"):
            time.sleep(cfg["failDelayMs"] / 1000.0)
        self.conn.sendall((text + "\r\n").encode("utf-8"))

    def path(self, name):
        p = name if name.startswith("/") else self.cwd.rstrip("/") + "/" + name
        parts = []
        for part in p.split("/"):
            if part in ("", "."):
                continue
            if part == "..":
                if parts:
                    parts.pop()
                continue
            parts.append(part)
        virt = "/" + "/".join(parts)
        return virt, os.path.join(root, *parts) if parts else root

    def open_data(self):
        if not self.pasv:
            self.send("425 Use PASV first")
            return None
        if cfg.get("refuseData", {}).get("how") == "reply" and refusals_left[0] > 0:
            refusals_left[0] -= 1
            self.pasv.close()
            self.pasv = None
            self.send("425 Failed to establish connection.")
            return None
        self.pasv.settimeout(10)
        try:
            d, _ = self.pasv.accept()
        except OSError:
            self.send("425 Cannot open data connection")
            return None
        finally:
            self.pasv.close()
            self.pasv = None
        return d

    def secure_data(self, d):
        if self.protect and tls_ctx:
            try:
                d = data_tls_ctx.wrap_socket(d, server_side=True)
            except (OSError, ssl.SSLError) as e:
                log("DATA-TLS failed")
                reset(d)
                self.send("425 TLS handshake failed: %s" % e.__class__.__name__)
                return None
            log("DATA-TLS %s %s" % (d.version(), "reused" if d.session_reused else "new"))
        return d

    def run(self):
        if os.path.exists(down_flag):
            self.send("421 Service not available, closing control connection")
            self.conn.close()
            return
        greeting = cfg.get("greetingLines")
        if greeting:
            text = b"220-faulty test server\r\n"
            text += (b" " + b"w" * (int(greeting.get("width", 75)) - 3) + b"\r\n") * int(greeting.get("count", 1))
            self.conn.sendall(text + b"220 ready\r\n")
        else:
            self.send("220 faulty test server")
        while True:
            raw = self.read_alone() if cfg.get("dropPipelined") else self.rfile.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            log(line)
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            handler = getattr(self, "do_" + verb, None)
            if verb == "QUIT":
                self.send("221 Bye")
                break
            huge = cfg.get("hugeReply")
            if huge and huge.get("verb") == verb:
                self.huge(huge)
                break
            drip = cfg.get("dripReply")
            if drip and drip.get("verb") == verb and self.logged:
                for b in ('257 "%s" is the current directory\r\n' % self.cwd).encode("utf-8"):
                    time.sleep(int(drip.get("everyMs", 1000)) / 1000.0)
                    try:
                        self.conn.sendall(bytes([b]))
                    except OSError:
                        return
                continue
            self.fault = fault_for(verb) if self.logged else None
            action = self.fault.get("action") if self.fault else None
            if action == "reply":
                self.send(self.fault.get("reply", "502 Refused."))
                continue
            if action == "mute":
                continue
            if action == "drop":
                reset(self.conn)
                return
            if handler is None:
                self.send("502 Command not implemented")
                continue
            if not self.logged and verb not in ("USER", "PASS", "AUTH", "FEAT", "PBSZ", "PROT", "HOST", "SYST"):
                self.send("530 Please login with USER and PASS")
                continue
            if handler(arg) == "close":
                break
        try:
            self.conn.close()
        except OSError:
            pass

    def read_alone(self):
        buf = b""
        while b"\n" not in buf:
            chunk = self.conn.recv(4096)
            if not chunk:
                return b""
            buf += chunk
        return buf[: buf.index(b"\n") + 1]

    def huge(self, h):
        n = int(h.get("count", 1 << 20))
        if h.get("kind") == "lines":
            self.conn.sendall(b"257-start\r\n")
            chunk = b" more text\r\n" * 1000
            for _ in range(n // 1000):
                try:
                    self.conn.sendall(chunk)
                except OSError:
                    return
        else:
            self.conn.sendall(b"257 ")
            chunk = b"x" * 65536
            for _ in range(n // 65536):
                try:
                    self.conn.sendall(chunk)
                except OSError:
                    return
        time.sleep(1)

    # ---- login
    def do_USER(self, arg):
        self.user = arg
        self.send("331 Password required")

    def do_PASS(self, arg):
        if cfg.get("password") is not None and (arg != cfg["password"] or self.user != cfg.get("user", self.user)):
            self.send("530 Login authentication failed")
            return
        self.logged = True
        self.send("230 Logged in")

    def do_AUTH(self, arg):
        if cfg.get("refuseAuth"):
            self.send(cfg["refuseAuth"])
            return
        if not tls_ctx:
            self.send("502 TLS not available")
            return
        self.send("234 AUTH TLS ok")
        self.conn = tls_ctx.wrap_socket(self.conn, server_side=True)
        self.rfile = self.conn.makefile("rb")

    def do_PBSZ(self, arg):
        self.send("200 PBSZ=0")

    def do_PROT(self, arg):
        if cfg.get("refuseProt"):
            self.send("534 Protection level not accepted")
            return
        self.protect = arg.upper() == "P"
        self.send("200 Protection level set")

    def do_FEAT(self, arg):
        feats = ["UTF8", "SIZE", "MDTM", "PASV", "EPSV"]
        if tls_ctx:
            feats += ["AUTH TLS", "PBSZ", "PROT"]
        if cfg.get("mlsd"):
            feats += ["MLST type*;size*;modify*;"]
        self.send("211-Features:\r\n" + "".join(" %s\r\n" % f for f in feats) + "211 End")

    def do_SYST(self, arg):
        self.send("215 UNIX Type: L8")

    def do_HOST(self, arg):
        self.send("220 Host ok")

    def do_OPTS(self, arg):
        self.send("200 OK")

    def do_TYPE(self, arg):
        self.send("200 Type set")

    def do_NOOP(self, arg):
        self.send("200 OK")

    # ---- folders
    def do_PWD(self, arg):
        self.send('257 "%s" is the current directory' % self.cwd.replace('"', '""'))

    def do_CWD(self, arg):
        if cfg.get("cwdPreliminary"):
            self.send("150 Here comes nothing")
        if cfg.get("fakeList") is not None:
            self.cwd = self.path(arg)[0]
            self.send("250 Directory changed")
            return
        virt, real = self.path(arg)
        if os.path.isdir(real):
            self.cwd = virt
            self.send("250 Directory successfully changed.")
        else:
            self.send("550 Failed to change directory.")

    def do_CDUP(self, arg):
        return self.do_CWD("..")

    def do_MKD(self, arg):
        virt, real = self.path(arg)
        try:
            os.mkdir(real)
            self.send('257 "%s" created' % virt)
        except OSError:
            self.send("550 Create directory operation failed.")

    def remove(self, arg, how, faked, done, failed):
        # with a faked listing nothing real is removed
        if cfg.get("fakeList") is not None:
            self.send(faked)
            return
        try:
            how(self.path(arg)[1])
            self.send(done)
        except OSError:
            self.send(failed)

    def do_RMD(self, arg):
        self.remove(arg, os.rmdir, "250 Removed", "250 Remove directory operation successful.",
                    "550 Remove directory operation failed.")

    def do_DELE(self, arg):
        self.remove(arg, os.remove, "250 Deleted", "250 Delete operation successful.",
                    "550 Delete operation failed.")

    def do_RNFR(self, arg):
        self.rnfr = self.path(arg)[1]
        self.send("350 Ready for RNTO.") if os.path.exists(self.rnfr) else self.send("550 RNFR command failed.")

    def do_RNTO(self, arg):
        try:
            os.rename(self.rnfr, self.path(arg)[1])
            self.send("250 Rename successful.")
        except (OSError, TypeError):
            self.send("550 Rename failed.")

    def do_SIZE(self, arg):
        real = self.path(arg)[1]
        if os.path.isfile(real):
            self.send("213 %d" % os.path.getsize(real))
        else:
            self.send("550 Could not get file size.")

    def set_time(self, stamp, name):
        real = self.path(name)[1]
        try:
            t = time.strptime(stamp[:14], "%Y%m%d%H%M%S")
            secs = calendar.timegm(t)
            os.utime(real, (secs, secs))
            self.send("213 Modify=%s; %s" % (stamp[:14], name))
        except (OSError, ValueError):
            self.send("550 Could not set file modification time.")

    def do_MDTM(self, arg):
        parts = arg.split(" ", 1)
        if len(parts) == 2 and len(parts[0]) >= 14 and parts[0][:14].isdigit():
            return self.set_time(parts[0], parts[1])
        real = self.path(arg)[1]
        if os.path.isfile(real):
            self.send("213 " + time.strftime("%Y%m%d%H%M%S", time.gmtime(os.path.getmtime(real))))
        else:
            self.send("550 Could not get file modification time.")

    def do_MFMT(self, arg):
        parts = arg.split(" ", 1)
        if len(parts) != 2:
            self.send("501 Syntax error")
            return
        return self.set_time(parts[0], parts[1])

    # ---- data
    def do_PASV(self, arg):
        if self.pasv:
            self.pasv.close()
        self.pasv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.pasv.bind(("127.0.0.1", 0))
        self.pasv.listen(1)
        p = self.pasv.getsockname()[1]
        if cfg.get("refuseData", {}).get("how") == "refuse" and refusals_left[0] > 0:
            refusals_left[0] -= 1
            self.pasv.close()  # a port where nothing listens
            self.pasv = None
        elif self.fault_action() == "deadPort":
            self.pasv.close()
            self.pasv = None
        self.send("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (p // 256, p % 256))

    def do_EPSV(self, arg):
        if self.pasv:
            self.pasv.close()
        self.pasv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.pasv.bind(("127.0.0.1", 0))
        self.pasv.listen(1)
        p = self.pasv.getsockname()[1]
        if self.fault_action() == "deadPort":
            self.pasv.close()
            self.pasv = None
        self.send("229 Entering Extended Passive Mode (|||%d|)" % p)

    def listing(self, arg, machine):
        show_all = not cfg.get("hideDots") or machine or arg.strip().startswith("-a")
        if cfg.get("fakeList") is not None and not machine:
            return cfg["fakeList"].encode("utf-8")
        virt, real = self.path(self.cwd)
        lines = []
        for name in sorted(os.listdir(real)):
            if name.startswith(".") and not show_all:
                continue
            st = os.stat(os.path.join(real, name))
            lines.append(mlsd_line(name, st) if machine else list_line(name, st))
        return "".join(l + "\r\n" for l in lines).encode("utf-8")

    def fault_action(self):
        return self.fault.get("action") if self.fault else None

    def stall(self, d):
        """Moves nothing more and answers nothing until the client hangs up."""
        try:
            while self.rfile.readline():
                pass
        except OSError:
            pass
        reset(d)
        return "close"

    def send_data(self, payload, listing=False):
        d = self.open_data()
        if d is None:
            return
        self.send("150 Here comes the data")
        d = self.secure_data(d)
        if d is None:
            return
        if self.fault_action() == "stall":
            d.sendall(payload[: int(self.fault.get("after", 0))])
            return self.stall(d)
        if cfg.get("resetData"):
            d.sendall(payload[: max(1, len(payload) // 2)])
            time.sleep(0.05)
            reset(d)
            time.sleep(0.05)
            self.send("226 Transfer complete.")
            return
        rate = int(cfg.get("listRate", 0)) if listing else 0
        if rate > 0:
            step = max(1, rate // 10)
            try:
                for at in range(0, len(payload), step):
                    d.sendall(payload[at : at + step])
                    time.sleep(0.1)
            except OSError:
                reset(d)
                return
        else:
            d.sendall(payload)
        if isinstance(d, ssl.SSLSocket):
            try:
                d = d.unwrap()
            except (OSError, ValueError):
                pass
        d.close()
        if self.fault_action() != "noEnd":
            self.send("226 Transfer complete.")

    def do_LIST(self, arg):
        if cfg.get("refuseListArgs") and arg.strip():
            self.send("501 Invalid argument")
            return
        if cfg.get("listArgIsName") and arg.strip():
            return self.send_data(b"")
        return self.send_data(self.listing(arg, False), True)

    def do_NLST(self, arg):
        virt, real = self.path(self.cwd)
        names = [n for n in sorted(os.listdir(real)) if not n.startswith(".") or not cfg.get("hideDots")]
        self.send_data("".join(n + "\r\n" for n in names).encode("utf-8"), True)

    def do_MLSD(self, arg):
        if not cfg.get("mlsd"):
            self.send("502 Command not implemented")
            return
        return self.send_data(self.listing(arg, True), True)

    def do_RETR(self, arg):
        real = self.path(arg)[1]
        if not os.path.isfile(real):
            self.send("550 Failed to open file.")
            return
        with open(real, "rb") as f:
            return self.send_data(f.read())

    def do_STOR(self, arg):
        virt, real = self.path(arg)
        refuse = cfg.get("refuseStor", {})
        how = refuse.get("how") if stor_refusals_left[0] > 0 else None
        if how:
            stor_refusals_left[0] -= 1
        if how == "unopened" and self.pasv:
            self.pasv.close()
            self.pasv = None
            self.send(refuse.get("reply", "553 Could not create file."))
            return
        d = self.open_data()
        if d is None:
            return
        if how == "accepted":
            reset(d)
            self.send(refuse.get("reply", "553 Could not create file."))
            return
        self.send("150 Ok to send data.")
        if how == "afterData":
            while d.recv(65536):
                pass
            d.close()
            self.send(refuse.get("reply", "451 Local error in processing."))
            return
        d = self.secure_data(d)
        if d is None:
            return
        drop = cfg.get("dropStor")
        dropping = drop and drop.get("name") == os.path.basename(real) and drops_left[0] > 0
        limit = int(drop.get("after", 0)) if dropping else -1
        stalling = self.fault_action() == "stall"
        if stalling:
            limit = int(self.fault.get("after", 0))
        got = 0
        with open(real, "wb") as f:
            while True:
                want = 65536 if limit < 0 else min(65536, limit - got)
                if want <= 0:
                    break
                chunk = d.recv(want)
                if not chunk:
                    break
                f.write(chunk)
                got += len(chunk)
        if stalling:
            return self.stall(d)
        if dropping:
            drops_left[0] -= 1
            open(down_flag, "w").close()
            reset(d)
            reset(self.conn)
            return "close"
        if isinstance(d, ssl.SSLSocket):
            try:
                d = d.unwrap()
            except (OSError, ValueError):
                pass
        d.close()
        if self.fault_action() != "noEnd":
            self.send("226 Transfer complete.")


def serve(conn):
    try:
        Session(conn).run()
    except (OSError, ssl.SSLError, ValueError):
        try:
            conn.close()
        except OSError:
            pass


srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", int(cfg.get("port", 0))))
srv.listen(16)
print("PORT %d" % srv.getsockname()[1], flush=True)
while True:
    c, _ = srv.accept()
    # replies go out at once, as real servers send them (Nagle would hold "226" behind "150")
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    threading.Thread(target=serve, args=(c,), daemon=True).start()
