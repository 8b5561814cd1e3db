"""Our FTP client beside lftp and curl on local servers, timed alike on the wire.

Used by sidebyside.py (modes publish, publish-slow, ftp). Every run is timed by tcpdump on
the loopback, from the client's first SYN to the server's control port to the last reply
the server sent on it, so both sides pay the same span and neither its process start.
Each pair runs the programs in alternating order on a fresh server; a figure is the median
of the pair ratios, and a pair counts only when both programs did the same work: the files
arrived with their sizes (first run), or the server's tree stayed as it was (nothing changed).
Every server takes one login with a password made for it; our programs read it from
BENCH_FTP_PASSWORD, the peers get it as they take one.
"""
import json
import os
import pwd
import random
import re
import secrets
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAULTY = os.path.join(HERE, '..', '..', 'tests', 'support', 'faulty_ftpd.py')
LFTP_TLS = 'set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;'
LFTP_PLAIN = 'set ftp:ssl-allow false;'


def ephemeral_range():
    try:
        with open('/proc/sys/net/ipv4/ip_local_port_range') as f:
            lo, hi = f.read().split()
            return int(lo), int(hi)
    except (OSError, ValueError):
        return 32768, 60999


def port_free(p):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(('127.0.0.1', p))
        return True
    except OSError:
        return False
    finally:
        s.close()


def free_block(n):
    """n free ports in a row below the ephemeral range, where no client's own end lands."""
    lo, _ = ephemeral_range()
    for _ in range(200):
        base = random.randrange(10000, lo - n)
        if all(port_free(p) for p in range(base, base + n)):
            return base
    raise RuntimeError('no %d free ports in a row below %d' % (n, lo))


def make_certificate(work):
    cert, key = os.path.join(work, 'cert.pem'), os.path.join(work, 'key.pem')
    if not os.path.exists(cert):
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
                        '-nodes', '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1',
                        '-addext', 'subjectAltName=IP:127.0.0.1'], check=True, capture_output=True)
    return cert, key


def wait_port(port, proc):
    for _ in range(200):
        if proc.poll() is not None:
            raise RuntimeError('the server ended at once')
        try:
            socket.create_connection(('127.0.0.1', port), 0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError('the server does not answer')


def new_password():
    return secrets.token_hex(12)


class Vsftpd:
    """Anonymous with a password of its own, writes below /pub, passive ports of its own, MDTM sets times."""

    def __init__(self, work, name, tls=False):
        top = os.path.join(work, 'root-' + name)
        shutil.rmtree(top, ignore_errors=True)
        self.root = os.path.join(top, 'pub')
        os.makedirs(self.root)
        os.makedirs(os.path.join(work, 'empty'), exist_ok=True)
        os.chmod(top, 0o555)
        shutil.chown(self.root, 'ftp')
        base = free_block(202)
        self.port, pasv = base, base + 1
        conf = os.path.join(work, 'vsftpd-%s.conf' % name)
        # the anonymous login takes only the passwords listed in email_password_file
        self.password = new_password()
        passwords = os.path.join(work, 'vsftpd-%s.passwords' % name)
        with open(os.open(passwords, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 'w') as f:
            f.write(self.password + '\n')
        lines = ['listen=YES', 'listen_address=127.0.0.1', 'listen_port=%d' % self.port, 'background=NO',
                 'anonymous_enable=YES', 'no_anon_password=NO', 'secure_email_list_enable=YES',
                 'email_password_file=' + passwords, 'anon_root=' + top, 'write_enable=YES',
                 'anon_upload_enable=YES', 'anon_mkdir_write_enable=YES', 'anon_other_write_enable=YES',
                 'anon_umask=022', 'local_enable=NO', 'secure_chroot_dir=' + os.path.join(work, 'empty'),
                 'pasv_min_port=%d' % pasv, 'pasv_max_port=%d' % (pasv + 200), 'mdtm_write=YES',
                 'seccomp_sandbox=NO', 'max_per_ip=0', 'max_clients=0']
        if tls:
            cert, key = make_certificate(work)
            lines += ['ssl_enable=YES', 'allow_anon_ssl=YES', 'rsa_cert_file=' + cert, 'rsa_private_key_file=' + key]
        with open(conf, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        self.proc = subprocess.Popen(['/usr/sbin/vsftpd', conf])
        wait_port(self.port, self.proc)
        self.base, self.user, self.tls = '/pub/', 'anonymous', tls

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class PureFtpd:
    """pure-ftpd unpacked from its Debian package: one virtual user with a password of its own,
    plain and TLS on one port (its own self-signed certificate), passive ports of its own."""

    def __init__(self, work, name, peer):
        top = os.path.join(work, 'pure-' + name)
        shutil.rmtree(top, ignore_errors=True)
        self.root = os.path.join(top, 'home')
        os.makedirs(self.root)
        shutil.chown(self.root, 'ftp')
        self.user, self.password = 'bench', new_password()
        passwd, pdb = os.path.join(top, 'passwd'), os.path.join(top, 'pure.pdb')
        ftp = pwd.getpwnam('ftp')
        # A SHA-512 crypt hash, not pure-pw's Argon2 (seconds per login on a loaded machine):
        # the runs time the transfer, not the server's password check.
        hashed = subprocess.run(['openssl', 'passwd', '-6', '-stdin'], input=self.password, text=True,
                                check=True, capture_output=True).stdout.strip()
        with open(os.open(passwd, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 'w') as f:
            f.write('%s:%s:%d:%d::%s/./::::::::::::\n' % (self.user, hashed, ftp.pw_uid, ftp.pw_gid, self.root))
        subprocess.run([peer['pw'], 'mkdb', pdb, '-f', passwd], check=True, capture_output=True)
        cert, key = make_certificate(work)
        pem = os.path.join(top, 'pure-ftpd.pem')
        with open(os.open(pem, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 'w') as f:
            f.write(open(key).read() + open(cert).read())
        base = free_block(102)
        self.port = base
        self.proc = subprocess.Popen([peer['ftpd'], '-S', '127.0.0.1,%d' % base, '-l', 'puredb:' + pdb, '-E', '-A',
                                      '-u', '1', '-p', '%d:%d' % (base + 1, base + 101), '-Y', '1', '-2', pem,
                                      '-H', '-c', '50', '-C', '50'])
        wait_port(self.port, self.proc)
        self.base, self.tls = '/', False

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def pure_ftpd(build):
    """pure-ftpd and pure-pw, unpacked once under the build folder (never installed); None when
    the packages cannot be fetched."""
    top = os.path.join(os.path.abspath(build), 'bench-peers', 'pure-ftpd')
    peer = {'ftpd': os.path.join(top, 'usr', 'sbin', 'pure-ftpd'), 'pw': os.path.join(top, 'usr', 'bin', 'pure-pw')}
    if all(os.access(p, os.X_OK) for p in peer.values()):
        return peer
    debs = os.path.join(top, 'debs')
    os.makedirs(debs, exist_ok=True)
    r = subprocess.run(['apt-get', 'download', 'pure-ftpd', 'pure-ftpd-common'], cwd=debs, capture_output=True, text=True)
    if r.returncode != 0:
        print('apt-get download pure-ftpd failed: ' + r.stderr.strip()[-300:])
        return None
    for deb in sorted(os.listdir(debs)):
        if deb.endswith('.deb'):
            subprocess.run(['dpkg', '-x', os.path.join(debs, deb), top], check=True)
    return peer if all(os.access(p, os.X_OK) for p in peer.values()) else None


class Side:
    """One server seen plain or through TLS."""

    def __init__(self, server, tls):
        self.__dict__.update(vars(server))
        self.tls = tls


class Faulty:
    """tests/support/faulty_ftpd.py answering every failed command 100 ms late."""

    def __init__(self, work, name, tls=False):
        top = os.path.join(work, 'faulty-' + name)
        shutil.rmtree(top, ignore_errors=True)
        self.root = os.path.join(top, 'root')
        os.makedirs(self.root)
        self.user, self.password = 'u', new_password()
        opts = {'root': self.root, 'failDelayMs': 100, 'user': self.user, 'password': self.password}
        if tls:
            opts['cert'], opts['key'] = make_certificate(work)
        self.proc = subprocess.Popen([sys.executable, FAULTY, json.dumps(opts)], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith('PORT '):
            raise RuntimeError('faulty_ftpd did not start')
        self.port = int(line.split()[1])
        self.base, self.tls = '/', tls

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Wire:
    """Captures the control connection of one run on the loopback."""

    def __init__(self, work, port):
        self.path = os.path.join(work, 'wire.pcap')
        self.port = port
        self.proc = subprocess.Popen(['tcpdump', '-i', 'lo', '-n', '-U', '--immediate-mode', '-s', '96', '-B', '16384', '-w', self.path,
                                      'tcp port %d' % port], stderr=subprocess.PIPE, text=True)
        line = self.proc.stderr.readline()  # "listening on lo ..." once it captures
        if 'listening' not in line:
            raise RuntimeError('tcpdump: ' + line.strip())

    def span(self):
        """(seconds from the first SYN to the last reply, or None; why not)."""
        time.sleep(0.05)  # the last packets reach the capture file
        self.proc.send_signal(signal.SIGINT)
        err = self.proc.communicate()[1]
        if not re.search(r'^0 packets dropped by kernel', err, re.M):
            return None, 'the capture lost packets: ' + ' '.join(err.split()[-12:])
        out = subprocess.run(['tcpdump', '-r', self.path, '-tt', '-n'], capture_output=True, text=True).stdout
        first = last = None
        server = '127.0.0.1.%d' % self.port
        for line in out.splitlines():
            f = line.split()
            if len(f) < 5:
                continue
            if first is None and 'Flags [S],' in line and f[4].rstrip(':') == '127.0.0.1.%d' % self.port:
                first = float(f[0])
            if first is not None and f[2] == server and not line.endswith('length 0'):
                last = float(f[0])
        if first is None or last is None:
            return None, 'no connect or no reply on the wire'
        return last - first, ''


def run_timed(work, server, argv):
    """Runs a client; (seconds on the wire or None, its output, its failure text or '')."""
    wire = Wire(work, server.port)
    try:
        r = subprocess.run(argv, capture_output=True, text=True, timeout=600,
                           env=dict(os.environ, BENCH_FTP_PASSWORD=server.password))
        out, err, rc = r.stdout, r.stderr, r.returncode
    except subprocess.TimeoutExpired:
        out, err, rc = '', 'timed out', -1
    except BaseException:
        wire.proc.kill()  # no capture left behind
        raise
    secs, why = wire.span()
    if rc != 0:
        return None, out, 'exit %d: %s' % (rc, err.strip()[-300:])
    if secs is None:
        return None, out, why
    return secs, out, ''


def tree_state(folder, times=False):
    state = {}
    for d, _, files in os.walk(folder):
        for n in files:
            p = os.path.join(d, n)
            st = os.stat(p)
            state[os.path.relpath(p, folder)] = (st.st_size, st.st_mtime_ns) if times else st.st_size
    return state


def make_tree(work, sizes):
    tree = os.path.join(work, 'tree')
    then = time.time() - 3600
    for d in range(10):
        os.makedirs(os.path.join(tree, 'dir%d' % d))
        for f in range(100):
            p = os.path.join(tree, 'dir%d' % d, 'file%02d.html' % f)
            with open(p, 'wb') as fh:
                fh.write(os.urandom(sizes(f)))
            os.utime(p, (then, then))
    return tree


class Client:
    """One program's runs against one server: argv per task, and how it reports its count."""

    def __init__(self, name, work, server, tree, program=None):
        self.name, self.work, self.server, self.tree = name, work, server, tree
        self.program = program or name

    def lftp(self, commands):
        s = self.server
        tls = LFTP_TLS if s.tls else LFTP_PLAIN
        return ['lftp', '-u', '%s,%s' % (s.user, s.password), '-p', str(s.port),
                '-e', '%s set net:max-retries 1; %s; quit' % (tls, commands), '127.0.0.1']


def publish_argv(bench, client, again):
    s, remote = client.server, client.server.base + client.name
    if client.program in ('ours', 'window'):
        if client.program == 'window':
            bench = os.path.join(os.path.dirname(bench), 'bench_publish_window')
        return [bench, '127.0.0.1', str(s.port), s.user, '2' if s.tls else '0', remote, client.tree]
    return client.lftp('mirror -R %s--no-perms %s %s' % ('--only-newer ' if again else '', client.tree, remote))


def publish_run(bench, client, again):
    """(seconds, '') when the program did the work, else (None, why)."""
    dest = os.path.join(client.server.root, client.name)
    before = tree_state(dest, True) if again else None
    secs, out, why = run_timed(client.work, client.server, publish_argv(bench, client, again))
    if why:
        return None, why
    files = len(tree_state(client.tree))
    want = 0 if again else files
    if client.program == 'ours':
        f = out.split()
        if len(f) < 2 or int(f[1]) != want:
            return None, 'sent %s files, not %d' % (f[1] if len(f) > 1 else '?', want)
    if again:
        if tree_state(dest, True) != before:
            return None, 'the server tree changed'
    elif tree_state(dest) != tree_state(client.tree):
        got = tree_state(dest)
        return None, '%d of %d files arrived with their sizes' % (sum(
            1 for k, v in tree_state(client.tree).items() if got.get(k) == v), files)
    return secs, ''


def figure(name, ours, peer, peer_name, goal):
    ratios = [a / b for a, b in zip(ours, peer) if b > 0]
    if not ratios:
        print('%-40s no valid pair' % name)
        return
    print('%-40s Quelto %8.3f s  %-5s %8.3f s  ratio %5.2f (median of %d pair ratios, spread %.2f-%.2f; goal <= %.1f)'
          % (name, statistics.median(ours), peer_name, statistics.median(peer), statistics.median(ratios),
             len(ratios), min(ratios), max(ratios), goal))


def publish_kind(bench, work, kind, sizes, pairs, goals, window=False):
    """First and nothing-changed runs, ours beside lftp's mirror -R on `kind` servers; with
    `window`, also through the program's main window (bench_publish_window)."""
    ok = True
    programs = ['ours', 'lftp'] + (['window'] if window else [])
    rows = {(run, p): ([], []) for run in ('first', 'again') for p in programs if p != 'lftp'}
    tree = make_tree(work, sizes) if not os.path.isdir(os.path.join(work, 'tree')) else os.path.join(work, 'tree')
    for n in range(pairs):
        server = {'vsftpd': lambda: Vsftpd(work, 'p%d' % n),
                  'slow-plain': lambda: Faulty(work, 'p%d' % n),
                  'slow-tls': lambda: Faulty(work, 't%d' % n, tls=True)}[kind]()
        try:
            # the order turns round pair by pair
            order = programs[n % len(programs):] + programs[:n % len(programs)] if window else \
                (programs if n % 2 == 0 else programs[::-1])
            failed = set()
            for run in ('first', 'again'):
                got = {}
                for p in order:
                    if p in failed:
                        got[p] = (None, 'no complete first run')
                        continue
                    got[p] = publish_run(bench, Client(p, work, server, tree), run == 'again')
                    if p != 'lftp' and got[p][0] is None:
                        ok = False
                l, lw = got['lftp']
                for p in programs:
                    if p == 'lftp':
                        continue
                    o, ow = got[p]
                    label = 'Quelto' if p == 'ours' else 'window'
                    if o is None or l is None:
                        print('%s pair %d, %s run left out: %s %s, lftp %s'
                              % (kind, n, run, label, ow or 'ok', lw or 'ok'))
                        continue
                    print('%s pair %d %-5s %-6s %.3f s  lftp %.3f s  ratio %.2f' % (kind, n, run, label, o, l, o / l))
                    rows[(run, p)][0].append(o)
                    rows[(run, p)][1].append(l)
                # a nothing-changed run needs a complete first one
                failed |= {p for p in programs if got[p][0] is None}
        finally:
            server.stop()
    figure('%s: 1000 files, first run' % kind, *rows[('first', 'ours')], 'lftp', goals[0])
    figure('%s: nothing changed' % kind, *rows[('again', 'ours')], 'lftp', goals[1])
    if window:
        figure('%s: through the real window, first run' % kind, *rows[('first', 'window')], 'lftp', goals[0])
        figure('%s: through the real window, nothing changed' % kind, *rows[('again', 'window')], 'lftp', goals[1])
    return ok


def upload_run(bench, client, what):
    """Our bench_ftp, lftp or curl sending the tree or the big file; (seconds, '') or (None, why)."""
    s = client.server
    url = 'ftp://127.0.0.1:%d/pub' % s.port
    copt = ['--ssl-reqd', '-k'] if s.tls else []
    if what == 'tree':
        dest = os.path.join(s.root, client.name)
        if client.name == 'ours':
            argv = [bench, '127.0.0.1', str(s.port), s.user, '2' if s.tls else '0', '/pub/ours', client.tree]
        elif client.name == 'lftp':
            argv = client.lftp('mirror -R --no-perms %s /pub/lftp' % client.tree)
        else:
            cfg = os.path.join(client.work, 'curl.cfg')
            with open(cfg, 'w') as f:
                for rel in sorted(tree_state(client.tree)):
                    f.write('upload-file = "%s"\nurl = "%s/curl/%s"\n' % (os.path.join(client.tree, rel), url, rel))
            argv = ['curl', '-s'] + copt + ['--ftp-create-dirs', '-u', '%s:%s' % (s.user, s.password), '-K', cfg]
        secs, _, why = run_timed(client.work, s, argv)
        if why:
            return None, why
        got, want = tree_state(dest), tree_state(client.tree)
        if got != want:
            return None, '%d of %d files arrived with their sizes' % (
                sum(1 for k, v in want.items() if got.get(k) == v), len(want))
        return secs, ''
    big = os.path.join(client.work, 'big.bin')
    dest = os.path.join(s.root, client.name + '-big', 'big.bin')
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    shutil.chown(os.path.dirname(dest), 'ftp')
    if client.name == 'ours':
        argv = [bench, '127.0.0.1', str(s.port), s.user, '2' if s.tls else '0', '/pub/ours-big', big]
    elif client.name == 'lftp':
        argv = client.lftp('put -O /pub/lftp-big %s -o big.bin' % big)
    else:
        argv = ['curl', '-s'] + copt + ['-u', '%s:%s' % (s.user, s.password), '-T', big, url + '/curl-big/big.bin']
    secs, _, why = run_timed(client.work, s, argv)
    if why:
        return None, why
    if not os.path.exists(dest) or os.path.getsize(dest) != os.path.getsize(big) or \
            subprocess.run(['cmp', '-s', dest, big]).returncode != 0:
        return None, 'the file did not arrive whole'
    os.remove(dest)
    return secs, ''


def ftp_mode(bench, work, pairs):
    make_tree(work, lambda f: 1024 + (f * 31) % 3072)
    with open(os.path.join(work, 'big.bin'), 'wb') as f:
        for _ in range(200):
            f.write(os.urandom(1000000))
    ok = True
    programs = ['ours', 'lftp', 'curl']
    for mode in ('plain', 'tls'):
        rows = {(w, p): ([], []) for w in ('tree', 'big') for p in ('lftp', 'curl')}
        for n in range(pairs):
            server = Vsftpd(work, '%s%d' % (mode, n), tls=mode == 'tls')
            try:
                # the order turns round pair by pair
                order = programs[n % 3:] + programs[:n % 3]
                for what in ('tree', 'big'):
                    got = {p: upload_run(bench, Client(p, work, server, os.path.join(work, 'tree')), what)
                           for p in order}
                    if got['ours'][0] is None:
                        ok = False
                    line = []
                    for peer in ('lftp', 'curl'):
                        (o, ow), (t, tw) = got['ours'], got[peer]
                        if o is None or t is None:
                            print('%s %s pair %d beside %s left out: Quelto %s, %s %s'
                                  % (mode, what, n, peer, ow or 'ok', peer, tw or 'ok'))
                            continue
                        rows[(what, peer)][0].append(o)
                        rows[(what, peer)][1].append(t)
                        line.append('%s %.3f s (%.2f)' % (peer, t, o / t))
                    if got['ours'][0] is not None:
                        print('%s %-4s pair %d  Quelto %.3f s  %s' % (mode, what, n, got['ours'][0], '  '.join(line)))
            finally:
                server.stop()
        figure('%s: tree of 1000 files beside lftp' % mode, *rows[('tree', 'lftp')], 'lftp', 1.2)
        figure('%s: tree of 1000 files beside curl' % mode, *rows[('tree', 'curl')], 'curl', 1.2)
        figure('%s: 200 MB file beside curl' % mode, *rows[('big', 'curl')], 'curl', 1.1)
        figure('%s: 200 MB file beside lftp' % mode, *rows[('big', 'lftp')], 'lftp', 1.1)
    return ok


def make_folders_tree(work):
    """200 files of 1-4 KiB in 36 folders: the root, 5 folders of 6 each."""
    tree = os.path.join(work, 'tree36')
    folders = [''] + ['d%d' % a for a in range(5)] + ['d%d/s%d' % (a, b) for a in range(5) for b in range(6)]
    then = time.time() - 3600
    for d in folders:
        os.makedirs(os.path.join(tree, d), exist_ok=True)
    for i in range(200):
        p = os.path.join(tree, folders[i % len(folders)], 'page%03d.html' % i)
        with open(p, 'wb') as fh:
            fh.write(os.urandom(1024 + (i * 31) % 3072))
        os.utime(p, (then, then))
    return tree


def tls_mode(bench, bench_ftp, build, work, pairs):
    """Nothing changed over TLS on pure-ftpd beside lftp and beside the same run in plain FTP,
    and one 200 MB file sent over TLS to vsftpd beside lftp."""
    ok = True
    peer = pure_ftpd(build)
    if peer is None:
        print('pure-ftpd: no valid pair (its package could not be unpacked)')
        ok = False
    else:
        tree = make_folders_tree(work)
        rows = {'lftp': ([], []), 'plain': ([], [])}
        for n in range(pairs):
            server = PureFtpd(work, 'n%d' % n, peer)
            try:
                sides = {'ours': Client('ours-tls', work, Side(server, True), tree, 'ours'),
                         'lftp': Client('lftp-tls', work, Side(server, True), tree, 'lftp'),
                         'plain': Client('ours-plain', work, Side(server, False), tree, 'ours')}
                got = {}
                for k, c in sides.items():  # the first runs, not timed
                    first = publish_run(bench, c, False)
                    if first[0] is None:
                        got[k] = (None, 'first run: ' + first[1])
                order = ['ours', 'lftp', 'plain']
                order = order[n % 3:] + order[:n % 3]
                for k in order:
                    if k not in got:
                        got[k] = publish_run(bench, sides[k], True)
                if got['ours'][0] is None:
                    ok = False
                line = []
                for k in ('lftp', 'plain'):
                    (o, ow), (t, tw) = got['ours'], got[k]
                    if o is None or t is None:
                        print('pure-ftpd pair %d beside %s left out: Quelto %s, %s %s' % (n, k, ow or 'ok', k, tw or 'ok'))
                        continue
                    rows[k][0].append(o)
                    rows[k][1].append(t)
                    line.append('%s %.3f s (%.2f)' % (k, t, o / t))
                if got['ours'][0] is not None:
                    print('pure-ftpd pair %d nothing changed over TLS  Quelto %.3f s  %s' % (n, got['ours'][0], '  '.join(line)))
            finally:
                server.stop()
        figure('pure-ftpd TLS, 200 files in 36 folders, nothing changed, beside lftp', *rows['lftp'], 'lftp', 1.0)
        figure('pure-ftpd TLS, nothing changed, beside the plain FTP run', *rows['plain'], 'plain', 2.0)
    with open(os.path.join(work, 'big.bin'), 'wb') as f:
        for _ in range(200):
            f.write(os.urandom(1000000))
    rows = ([], [])
    for n in range(pairs):
        server = Vsftpd(work, 'big%d' % n, tls=True)
        try:
            order = ['ours', 'lftp'] if n % 2 == 0 else ['lftp', 'ours']
            got = {p: upload_run(bench_ftp, Client(p, work, server, None), 'big') for p in order}
            (o, ow), (t, tw) = got['ours'], got['lftp']
            if o is None:
                ok = False
            if o is None or t is None:
                print('200 MB TLS pair %d left out: Quelto %s, lftp %s' % (n, ow or 'ok', tw or 'ok'))
                continue
            rows[0].append(o)
            rows[1].append(t)
            print('200 MB TLS pair %d  Quelto %.3f s  lftp %.3f s  ratio %.2f' % (n, o, t, o / t))
        finally:
            server.stop()
    figure('vsftpd: 200 MB file over TLS beside lftp', *rows, 'lftp', 1.0)
    return ok


def main(mode, build, pairs):
    for tool in ('tcpdump', 'lftp', 'openssl') + (('curl',) if mode == 'ftp' else ()):
        if not shutil.which(tool):
            print('missing %s' % tool)
            return 1
    if not os.path.exists('/usr/sbin/vsftpd'):
        print('missing vsftpd')
        return 1
    if os.getuid() != 0:
        print('vsftpd and tcpdump need root here')
        return 1
    bench = os.path.abspath(os.path.join(build, 'bin', 'bench_ftp' if mode == 'ftp' else 'bench_publish'))
    bench_ftp = os.path.abspath(os.path.join(build, 'bin', 'bench_ftp'))
    for b in (bench, bench_ftp) if mode == 'publish-tls' else (bench,):
        if not os.access(b, os.X_OK):
            print('missing %s (make bench builds it)' % b)
            return 1
    sys.stdout.reconfigure(line_buffering=True)  # each pair shows as it ends
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # the servers are stopped on the way out
    work = tempfile.mkdtemp(prefix='%s-bench.' % mode)
    try:
        print('(times on the wire: first SYN to the last reply of the control connection; %d pairs)' % pairs)
        if mode == 'publish':
            ok = publish_kind(bench, work, 'vsftpd', lambda f: 10240 + (f * 187) % 18432, pairs, (1.0, 1.0),
                              window=os.access(os.path.join(os.path.dirname(bench), 'bench_publish_window'), os.X_OK))
        elif mode == 'publish-slow':
            ok = True
            for kind, goals in (('slow-plain', (1.3, 1.3)), ('slow-tls', (1.3, 1.3)), ('vsftpd', (1.0, 1.0))):
                ok = publish_kind(bench, work, kind, lambda f: 1024 + (f * 31) % 3072, pairs, goals) and ok
        elif mode == 'publish-tls':
            ok = tls_mode(bench, bench_ftp, build, work, pairs)
        else:
            ok = ftp_mode(bench, work, pairs)
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
