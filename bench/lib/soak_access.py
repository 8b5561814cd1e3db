#!/usr/bin/python3
"""Rounds of ordinary work in the real window under Xvfb, with the accessibility bridge on
and an AT-SPI client reading the whole accessible tree, every cell included, over and over;
the program's resident memory is printed after each round.

  soak_access.py BUILD-FOLDER               the soak (SOAK_MINUTES, default 60)
  soak_access.py --dump BUILD-FOLDER        start, print the accessible tree once, end

A round: 20 pages opened from the explorer's file list (a click on the row and Return), one
typed into and saved, Save all, the preview shown and closed, every page closed, the explorer
moved into a folder and up again three times, a search in files, five dialogs opened and
cancelled, the project published to a local vsftpd (the password typed at the first run).
Keys and clicks go through the X server (xdotool) at the places the accessible tree tells.
The walker is a second process on the same session bus (SOAK_WALKER=0 leaves it out).
Environment: SOAK_MINUTES, SOAK_WALKER, SOAK_WALK_PAUSE (seconds between walks, default 1),
SOAK_END_WAIT (seconds the program gets to end after SIGTERM, default 120), SOAK_VERBOSE (each
step's time; a screenshot of a failed step, kept with SOAK_KEEP=1).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

PAGES = 20


def log(*args):
    print(*args, flush=True)


# ---- the outer part: X server, files, FTP server, a session bus ------------------------------

def write_settings(home, web, site, server):
    cfg = os.path.join(home, 'config', 'Koltrane')
    os.makedirs(cfg, exist_ok=True)
    prj = os.path.join(home, 'soak.prj')
    text = ('[Project]\r\nName=Soak\r\nPath=%s/\r\nTransferMode=2\r\nHost=127.0.0.1\r\nPort=%d\r\n'
            'RemotePath=%s\r\nUsername=%s\r\nPassive=1\r\nUseTLS=0\r\n'
            % (site, server.port, server.base, server.user))
    with open(prj, 'wb') as f:
        f.write(text.encode('utf-16'))
    text = ('[Config]\r\nStdPath=%s/\r\n[Projects]\r\nCount=1\r\nActive=0\r\nName00=%s\r\n' % (web, prj))
    with open(os.path.join(cfg, 'Quelto.ini'), 'wb') as f:
        f.write(text.encode('utf-16'))


def make_site(web):
    site = os.path.join(web, 'site')
    os.makedirs(os.path.join(site, 'sub'))
    os.makedirs(os.path.join(site, 'img'))
    body = '\n'.join('<p>Paragraph %d with some words to read and find.</p>' % i for i in range(60))
    for i in range(PAGES):
        with open(os.path.join(site, 'p%02d.html' % i), 'w') as f:
            f.write('<!DOCTYPE html>\n<html><head><title>Page %d</title></head>\n<body>\n%s\n</body></html>\n'
                    % (i, body))
    for i in range(3):
        with open(os.path.join(site, 'sub', 's%d.html' % i), 'w') as f:
            f.write('<p>sub page %d</p>\n' % i)
    return site


def start_x(work):
    """An Xvfb on a display it chooses; tried again when the server is gone before its first
    client (another server's display lock taken over at the same moment)."""
    for attempt in range(5):
        fifo = os.path.join(work, 'display%d' % attempt)
        os.mkfifo(fifo)
        xvfb = subprocess.Popen('exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"%s"' % fifo,
                                shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(fifo) as f:
            number = f.readline().strip()
        display = ':' + number
        ok = number and subprocess.run(['xdotool', 'getdisplaygeometry'], env=dict(os.environ, DISPLAY=display),
                                       capture_output=True).returncode == 0
        if ok and xvfb.poll() is None:
            return xvfb, display
        xvfb.terminate()
        xvfb.wait()
    raise RuntimeError('no X server')


def outer(build, dump):
    import ftpside
    binary = os.path.join(os.path.abspath(build), 'bin', 'Quelto')
    if not os.access(binary, os.X_OK):
        log('no program at', binary)
        return 2
    for tool in ('Xvfb', 'xdotool', 'dbus-run-session'):
        if not shutil.which(tool):
            log(tool, 'is missing (tools/install-deps.sh bench installs it)')
            return 2
    work = tempfile.mkdtemp(prefix='quelto-soak.')
    xvfb = server = None
    try:
        xvfb, display = start_x(work)
        home = os.path.join(work, 'home')
        web = os.path.join(home, 'web')
        os.makedirs(web)
        site = make_site(web)
        server = ftpside.Vsftpd(work, 'soak')
        write_settings(home, web, site, server)
        env = dict(os.environ, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(home, 'config'),
                   XDG_CACHE_HOME=os.path.join(home, 'cache'), XDG_DATA_HOME=os.path.join(home, 'data'),
                   XDG_RUNTIME_DIR=os.path.join(work, 'run'), SOAK_SITE=site, SOAK_PASSWORD=server.password,
                   SOAK_BINARY=binary, SOAK_WORK=work)
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
        for k in ('QT_QPA_PLATFORM', 'QUELTO_START_PAUSE_MS', 'SESSION_MANAGER'):
            env.pop(k, None)
        env['QUELTO_START_PAUSE_MS'] = '0'
        mode = '--inner-dump' if dump else '--inner'
        return subprocess.call(['dbus-run-session', '--', sys.executable, os.path.abspath(__file__), mode], env=env)
    finally:
        if server:
            server.stop()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        if os.environ.get('SOAK_KEEP'):
            log('work folder kept:', work)
        else:
            shutil.rmtree(work, ignore_errors=True)


# ---- the inner part: the program, the walker and the driver on one session bus ---------------

def atspi():
    import pyatspi
    return pyatspi


def find_app(pid, timeout=60):
    """The application of the process on the accessibility bus."""
    pyatspi = atspi()
    end = time.time() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        if time.time() >= end:
            return None
        time.sleep(0.2)


def walk(node, stats, depth=0):
    """Reads everything a screen reader may read of a node and its children."""
    if node is None:
        stats['null'] += 1
        return
    stats['nodes'] += 1
    try:
        node.name
        node.description
        node.getRole()
        node.getState()
        n = node.childCount
    except Exception:
        stats['errors'] += 1
        return
    try:
        text = node.queryText()
        text.getText(0, min(text.characterCount, 400))
    except NotImplementedError:
        pass
    except Exception:
        stats['errors'] += 1
    for i in range(n):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            stats['errors'] += 1
            continue
        if child is None:
            try:
                where = '%s "%s"' % (node.getRoleName(), node.name)
            except Exception:
                where = '?'
            stats.setdefault('null_parents', {})
            stats['null_parents'][where] = stats['null_parents'].get(where, 0) + 1
            # Read again: a parent that changed between the two calls (fewer children, or the
            # child there now) is the program's work going on, not a null child that stays.
            try:
                again = node.getChildAtIndex(i) if i < node.childCount else None
                stays = again is None and i < node.childCount
            except Exception:
                stays = False
            if stays:
                stats.setdefault('null_stays', {})
                stats['null_stays'][where] = stats['null_stays'].get(where, 0) + 1
        walk(child, stats, depth + 1)


def walker_main():
    """Walks the program's tree until it ends; writes the running counts to SOAK_WORK/walks."""
    pid = int(os.environ['SOAK_PID'])
    app = find_app(pid)
    if app is None:
        log('walker: no application on the bus')
        return 1
    pause = float(os.environ.get('SOAK_WALK_PAUSE', '1'))
    out = os.path.join(os.environ['SOAK_WORK'], 'walks')
    total = {'walks': 0, 'nodes': 0, 'null': 0, 'errors': 0}
    while True:
        stats = {'nodes': 0, 'null': 0, 'errors': 0}
        try:
            walk(app, stats)
        except Exception:
            stats['errors'] += 1
        total['walks'] += 1
        for k in ('nodes', 'null', 'errors'):
            total[k] += stats[k]
        for key in ('null_parents', 'null_stays'):
            parents = total.setdefault(key, {})
            for where, count in stats.get(key, {}).items():
                parents[where] = parents.get(where, 0) + count
        total['last_nodes'] = stats['nodes']
        with open(out + '.tmp', 'w') as f:
            f.write(repr(total))
        os.replace(out + '.tmp', out)
        if find_app(pid, timeout=0) is None:
            return 0
        time.sleep(pause)


def dump(node, depth=0, limit=6):
    if node is None:
        log('  ' * depth + '<null>')
        return
    try:
        ext = node.queryComponent().getExtents(0)
        where = '%d,%d %dx%d' % (ext.x, ext.y, ext.width, ext.height)
    except Exception:
        where = ''
    log('  ' * depth + '%s "%s" [%d] %s' % (node.getRoleName(), node.name, node.childCount, where))
    if depth < limit:
        for i in range(min(node.childCount, 30)):
            dump(node.getChildAtIndex(i), depth + 1, limit)


class Driver:
    """Keys and clicks through the X server where the accessible tree places things."""

    def __init__(self, app, pid):
        self.app = app
        self.pid = pid
        self.pyatspi = atspi()
        # the driver asks the program every time: a cached state lags behind a closed window
        from gi.repository import Atspi
        Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)

    def xdo(self, *args):
        subprocess.run(['xdotool'] + [str(a) for a in args], check=False)

    def key(self, *keys):
        self.xdo('key', '--delay', 40, *keys)

    def find(self, pred, root=None, depth=12):
        """The first node (breadth first) that pred takes; cells of tables are left out
        unless pred asks for one of the table's children."""
        queue = [(root or self.app, 0)]
        while queue:
            node, d = queue.pop(0)
            if node is None:
                continue
            try:
                if pred(node):
                    return node
                if d >= depth:
                    continue
                role = node.getRole()
                n = node.childCount
            except Exception:
                continue
            if role in (self.pyatspi.ROLE_TABLE, self.pyatspi.ROLE_TREE_TABLE, self.pyatspi.ROLE_TREE) and root is None:
                continue
            for i in range(n):
                try:
                    queue.append((node.getChildAtIndex(i), d + 1))
                except Exception:
                    pass
        return None

    def wait_for(self, pred, timeout=30, root=None):
        end = time.time() + timeout
        while time.time() < end:
            node = self.find(pred, root)
            if node is not None:
                return node
            time.sleep(0.2)
        return None

    def center(self, node):
        ext = node.queryComponent().getExtents(0)
        return ext.x + ext.width // 2, ext.y + ext.height // 2

    def click(self, node, double=False):
        x, y = self.center(node)
        self.xdo('mousemove', x, y)
        self.xdo('click', '--repeat', 2 if double else 1, '--delay', 80, 1)

    def role(self, r):
        return lambda n: n.getRole() == r

    def named(self, name, role=None):
        return lambda n: n.name == name and (role is None or n.getRole() == role)

    def showing(self, node):
        try:
            return node.getState().contains(self.pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def trees(self):
        """The explorer's folder tree and file list (the first two trees of the main window)."""
        found = []

        def collect(node, d):
            if node is None or d > 14 or len(found) >= 2:
                return
            try:
                role = node.getRole()
            except Exception:
                return
            if role in (self.pyatspi.ROLE_TREE, self.pyatspi.ROLE_TREE_TABLE, self.pyatspi.ROLE_TABLE):
                if self.showing(node):
                    found.append(node)
                return
            for i in range(node.childCount):
                collect(node.getChildAtIndex(i), d + 1)
        collect(self.main_window(), 0)
        # the folder tree above the file list
        found.sort(key=lambda n: n.queryComponent().getExtents(0).y)
        return found

    def main_window(self):
        """The main window: the frame with the menu bar."""
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            try:
                if w is not None and w.getRole() == self.pyatspi.ROLE_FRAME and self.showing(w) and any(
                        w.getChildAtIndex(k) is not None and w.getChildAtIndex(k).getRole() == self.pyatspi.ROLE_MENU_BAR
                        for k in range(w.childCount)):
                    return w
            except Exception:
                pass
        return self.app.getChildAtIndex(0)

    def cell(self, view, name, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            try:
                table = view.queryTable()
                for r in range(table.nRows):
                    c = table.getAccessibleAt(r, 0)
                    if c is not None and c.name == name:
                        return c
            except Exception:
                pass
            time.sleep(0.2)
        return None

    def documents(self):
        """The number of open documents: the tabs of the document tab bar."""
        tabs = self.find(lambda n: n.getRole() == self.pyatspi.ROLE_PAGE_TAB_LIST
                         and any(n.getChildAtIndex(i) is not None and n.getChildAtIndex(i).name.endswith('.html')
                                 for i in range(n.childCount)), self.main_window())
        if tabs is None:
            return 0
        return sum(1 for i in range(tabs.childCount)
                   if tabs.getChildAtIndex(i) is not None and tabs.getChildAtIndex(i).name.endswith('.html'))


def rss_of(pid):
    with open('/proc/%d/status' % pid) as f:
        status = f.read()
    rss = int(re.search(r'VmRSS:\s+(\d+)', status).group(1)) / 1024.0
    threads = int(re.search(r'Threads:\s+(\d+)', status).group(1))
    fds = len(os.listdir('/proc/%d/fd' % pid))
    return rss, fds, threads


def inner(dump_only):
    binary = os.environ['SOAK_BINARY']
    work = os.environ['SOAK_WORK']
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1',
               QTWEBENGINE_DISABLE_SANDBOX='1')
    errlog = open(os.path.join(work, 'program.err'), 'w')
    prog = subprocess.Popen([binary], env=env, stdout=errlog, stderr=subprocess.STDOUT)
    walker = None
    try:
        app = find_app(prog.pid)
        if app is None:
            log('the program did not appear on the accessibility bus')
            return 1
        time.sleep(2)
        if dump_only:
            dump(app, limit=int(os.environ.get('SOAK_DUMP_DEPTH', '9')))
            return 0
        if os.environ.get('SOAK_WALKER', '1') != '0':
            walker = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--walker'],
                                      env=dict(os.environ, SOAK_PID=str(prog.pid)))
        import soak_rounds
        return soak_rounds.run(Driver(app, prog.pid), prog, work)
    finally:
        if prog.poll() is None:
            prog.terminate()
            wait = float(os.environ.get('SOAK_END_WAIT', '120'))
            try:
                prog.wait(wait)
            except subprocess.TimeoutExpired:
                log('the program did not end within %d s of SIGTERM: killed' % wait)
                prog.kill()
                prog.wait()
        log('the program ended with exit code %s' % prog.returncode)
        if walker is not None:
            try:
                walker.wait(30)
            except subprocess.TimeoutExpired:
                walker.kill()
        errlog.close()
        with open(os.path.join(work, 'program.err'), errors='replace') as f:
            text = f.read()
        for what in ('Accessible invalid', 'indexFromLogical: invalid index', 'Could not find accessible',
                     'Requested invalid tree cell'):
            log('program warnings "%s": %d' % (what, text.count(what)))
        other = [l for l in text.splitlines() if l.strip()][-5:]
        if other:
            log('last lines of the program\'s output:')
            for l in other:
                log('  ' + l[:200])


if __name__ == '__main__':
    if len(sys.argv) >= 2 and sys.argv[1] == '--inner':
        sys.exit(inner(False))
    if len(sys.argv) >= 2 and sys.argv[1] == '--inner-dump':
        sys.exit(inner(True))
    if len(sys.argv) >= 2 and sys.argv[1] == '--walker':
        sys.exit(walker_main())
    if len(sys.argv) >= 3 and sys.argv[1] == '--dump':
        sys.exit(outer(sys.argv[2], True))
    sys.exit(outer(sys.argv[1] if len(sys.argv) > 1 else 'build', False))
