#!/usr/bin/python3
"""X event watcher of the side-by-side benchmarks.

Starts a program, notes when its main window (the first one mapped that is at least
400 x 300 pixels, or one whose title holds the given text) is mapped and then first
painted (DAMAGE events of the X server, no polling of the window list), then sends keys
through XTEST and times each key to the window's next repaint. Prints one JSON object.

  xwatch.py --title big.html [--step ctrl+End] [--step type:zq] [--step type@middle:zq]
            [--step click:-9,0.5,2] [--step save:ctrl+s]
            [--save-file F --save-tail zq] -- program args...

Times are seconds from the program's start (map, paint) or milliseconds per key; the
program's CPU time when its window is mapped (all threads, and its main thread alone) in
seconds; with --idle, its memory (RSS and PSS, KiB) after that many seconds without input
once the steps are done.
"""
import argparse
import json
import os
import select
import subprocess
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import damage

DEBUG = bool(os.environ.get('XWATCH_DEBUG'))
MIN_SIZE = (400, 300)
CARET_WIDTH = 4  # damage no wider than this is a caret blinking, not a repaint of text


class Watcher:
    def __init__(self):
        self.d = display.Display()
        if not self.d.has_extension('DAMAGE') or not self.d.has_extension('XTEST'):
            sys.exit('the X server lacks DAMAGE or XTEST')
        self.d.damage_query_version()
        self.d.set_error_handler(lambda *a: None)  # windows may vanish under us
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.net_wm_name = self.d.intern_atom('_NET_WM_NAME')
        self.net_wm_pid = self.d.intern_atom('_NET_WM_PID')
        self.utf8 = self.d.intern_atom('UTF8_STRING')
        self.d.sync()
        self.mapped = {}     # window id -> time mapped
        self.windows = {}
        self.target = None
        self.damage_times = []

    def title(self, w):
        try:
            p = w.get_full_property(self.net_wm_name, self.utf8)
            if p and p.value:
                v = p.value
                return v.decode('utf-8', 'replace') if isinstance(v, bytes) else str(v)
            n = w.get_wm_name()
            return n.decode('latin-1') if isinstance(n, bytes) else (n or '')
        except Exception:
            return ''

    def is_main(self, w, pattern):
        """The program's main window: the first one mapped at least MIN_SIZE large (a start
        screen or tool tip is smaller), or one titled with the pattern."""
        if pattern and pattern in self.title(w):
            return True
        try:
            g = w.get_geometry()
            return g.width >= MIN_SIZE[0] and g.height >= MIN_SIZE[1]
        except Exception:
            return False

    def pid(self, w):
        try:
            p = w.get_full_property(self.net_wm_pid, X.AnyPropertyType)
            return int(p.value[0]) if p else 0
        except Exception:
            return 0

    def next_event(self, deadline):
        while True:
            if self.d.pending_events():
                return self.d.next_event(), time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None, time.monotonic()
            select.select([self.d], [], [], left)

    def track(self, wid):
        w = self.d.create_resource_object('window', wid)
        self.windows[wid] = w
        try:
            w.change_attributes(event_mask=X.PropertyChangeMask)
            # Created before it is mapped, so no paint is missed.
            w.damage_create(damage.DamageReportRawRectangles)
        except Exception:
            pass

    def handle(self, ev, t, pattern):
        """Returns the time of a repaint of the target window, else None."""
        if DEBUG:
            print('%.3f %s %s %s' % (t, type(ev).__name__, getattr(ev, 'area', ''), hex(ev.drawable.id) if hasattr(ev, 'drawable') else ''), file=sys.stderr)
        if ev.type == X.CreateNotify and ev.parent == self.root:
            self.track(ev.window.id)
        elif ev.type == X.MapNotify and ev.window.id in self.windows:
            self.mapped[ev.window.id] = t
        elif ev.type == X.UnmapNotify:
            self.mapped.pop(ev.window.id, None)
        elif type(ev).__name__ == 'DamageNotify':  # the extension registers a copy of the class
            if self.target is not None and ev.drawable.id == self.target.id \
                    and ev.area.width > CARET_WIDTH:
                return t
            return None
        if self.target is None and ev.type in (X.MapNotify, X.PropertyNotify):
            wid = ev.window.id
            if DEBUG and wid in self.mapped:
                print('  mapped %x title %r' % (wid, self.title(self.windows[wid])), file=sys.stderr)
            if wid in self.mapped and self.is_main(self.windows[wid], pattern):
                self.target = self.windows[wid]
                self.target_time = t
        return None

    def wait_target(self, pattern, deadline):
        while self.target is None:
            ev, t = self.next_event(deadline)
            if ev is None:
                return False
            self.handle(ev, t, pattern)
        return True

    def wait_paint(self, pattern, deadline):
        while True:
            ev, t = self.next_event(deadline)
            if ev is None:
                return None
            painted = self.handle(ev, t, pattern)
            if painted is not None:
                return painted

    def settle(self, pattern, quiet=0.15, limit=30.0):
        """Waits until the window has not repainted for `quiet` seconds; returns the time of
        its last repaint (None when it did not repaint)."""
        end = time.monotonic() + limit
        last = time.monotonic()
        painted = None
        while time.monotonic() < end:
            ev, t = self.next_event(min(end, last + quiet))
            if ev is None:
                if time.monotonic() >= last + quiet:
                    return painted
                continue
            if self.handle(ev, t, pattern) is not None:
                last = painted = t
        return painted

    def click(self, spec):
        """spec "X,Y,BUTTON": X and Y are fractions of the window's size (0.5) or pixels from
        its left/top (12) or, negative, from its right/bottom edge (-9)."""
        from Xlib.ext import xtest
        xs, ys, button = spec.split(',')
        g = self.target.get_geometry()
        pos = self.target.translate_coords(self.root, 0, 0)
        def place(v, size):
            v = float(v)
            if 0 < v < 1:
                return int(size * v)
            return int(v) if v >= 0 else int(size + v)
        x = -pos.x + place(xs, g.width)
        y = -pos.y + place(ys, g.height)
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, int(button))
        xtest.fake_input(self.d, X.ButtonRelease, int(button))
        self.d.sync()

    def keycode(self, name):
        sym = XK.string_to_keysym(name)
        return self.d.keysym_to_keycode(sym)

    def send_key(self, spec):
        from Xlib.ext import xtest
        parts = spec.split('+')
        mods = [self.keycode({'ctrl': 'Control_L', 'shift': 'Shift_L', 'alt': 'Alt_L'}[m]) for m in parts[:-1]]
        key = self.keycode(parts[-1])
        for m in mods:
            xtest.fake_input(self.d, X.KeyPress, m)
        xtest.fake_input(self.d, X.KeyPress, key)
        xtest.fake_input(self.d, X.KeyRelease, key)
        for m in reversed(mods):
            xtest.fake_input(self.d, X.KeyRelease, m)
        self.d.sync()


def cpu_seconds(pid):
    """CPU time of the whole process (user + system, every thread that ran) and of its main
    thread (the scheduler's nanosecond count)."""
    out = {}
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        tick = os.sysconf('SC_CLK_TCK')
        out['cpu'] = (int(fields[11]) + int(fields[12])) / tick
        with open('/proc/%d/task/%d/schedstat' % (pid, pid)) as f:
            out['main_cpu'] = int(f.read().split()[0]) / 1e9
    except (OSError, IndexError, ValueError):
        pass
    return out


def memory_kib(pid):
    """Resident set (all, and its anonymous part) and proportional set size of the process in
    KiB. The file-backed part of the RSS moves with what the page cache holds of the shared
    libraries; the anonymous part is the program's own."""
    out = {}
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    out['rss_kib'] = int(line.split()[1])
                elif line.startswith('RssAnon:'):
                    out['anon_kib'] = int(line.split()[1])
        with open('/proc/%d/smaps_rollup' % pid) as f:
            for line in f:
                if line.startswith('Pss:'):
                    out['pss_kib'] = int(line.split()[1])
    except (OSError, IndexError, ValueError):
        pass
    return out


def file_tail_is(path, tail, size_before, ino_before, mtime_before):
    try:
        st = os.stat(path)
    except OSError:
        return False
    if (st.st_ino, st.st_size, st.st_mtime_ns) == (ino_before, size_before, mtime_before):
        return False
    try:
        with open(path, 'rb') as f:
            f.seek(max(0, st.st_size - 256))
            return tail in f.read()
    except OSError:
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--title', default='')
    ap.add_argument('--step', action='append', default=[])
    ap.add_argument('--save-file')
    ap.add_argument('--save-tail', default='')
    ap.add_argument('--timeout', type=float, default=120.0)
    ap.add_argument('--idle', type=float, default=0.0)
    ap.add_argument('command', nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.command[1:] if a.command and a.command[0] == '--' else a.command
    w = Watcher()
    out = {'ok': False}
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        deadline = t0 + a.timeout
        if not w.wait_target(a.title, deadline):
            out['error'] = 'no main window'
            return out
        out['map'] = w.target_time - t0
        # Read at once: what the program spent until its window came.
        for k, v in cpu_seconds(w.pid(w.target)).items():
            out['map_' + k] = v
        painted = w.wait_paint(a.title, deadline)
        if painted is None:
            out['error'] = 'window never painted'
            return out
        out['paint'] = painted - t0
        if DEBUG:
            print('painted', out, file=sys.stderr)
        # The last repaint of the opening: the page shown with its highlighting.
        last = w.settle(a.title, quiet=0.5)
        out['settled'] = (last if last is not None else painted) - t0
        w.target.set_input_focus(X.RevertToParent, X.CurrentTime)
        w.d.sync()
        w.settle(a.title)
        keys = {}
        for step in a.step:
            if DEBUG:
                print('step', step, file=sys.stderr)
            if step.startswith('type:') or step.startswith('type@'):
                # "type@LABEL:keys" files the times under LABEL.
                label, text = step.split(':', 1)
                label = label[5:] or 'type'
                times = []
                for ch in text:
                    t = time.monotonic()
                    w.send_key(ch)
                    p = w.wait_paint(a.title, t + 30)
                    if p is None:
                        out['error'] = 'no repaint after key %r' % ch
                        return out
                    times.append((p - t) * 1000.0)
                    w.settle(a.title, quiet=0.1)
                keys[label] = times
            elif step.startswith('save:'):
                st = os.stat(a.save_file)
                t = time.monotonic()
                w.send_key(step[5:])
                tail = a.save_tail.encode()
                while not file_tail_is(a.save_file, tail, st.st_size, st.st_ino, st.st_mtime_ns):
                    if time.monotonic() - t > 60:
                        out['error'] = 'the file was not saved with the typed text'
                        return out
                    time.sleep(0.001)
                out['save'] = time.monotonic() - t
                out['saved_size'] = os.stat(a.save_file).st_size
                w.settle(a.title)
            elif step.startswith('click:'):
                t = time.monotonic()
                w.click(step[6:])
                p = w.wait_paint(a.title, t + 60)
                if p is None:
                    out['error'] = 'no repaint after %s' % step
                    return out
                keys[step] = [(p - t) * 1000.0]
                w.settle(a.title, quiet=0.3)
            else:
                t = time.monotonic()
                w.send_key(step)
                p = w.wait_paint(a.title, t + 30)
                if p is None:
                    out['error'] = 'no repaint after %s' % step
                    return out
                keys[step] = [(p - t) * 1000.0]
                w.settle(a.title, quiet=0.3)
        out['keys'] = keys
        pid = w.pid(w.target)
        try:
            with open('/proc/%d/status' % pid) as f:
                for line in f:
                    if line.startswith('VmHWM:'):
                        out['peak_kib'] = int(line.split()[1])
        except OSError:
            pass
        if a.idle > 0:
            # Whatever the program does after its last input, then what it keeps.
            end = time.monotonic() + a.idle
            while time.monotonic() < end:
                ev, _ = w.next_event(end)
                if ev is not None:
                    w.handle(ev, time.monotonic(), a.title)
            for k, v in memory_kib(pid).items():
                out['idle_' + k] = v
        out['ok'] = True
        return out
    finally:
        try:
            os.killpg(proc.pid, 15)
        except OSError:
            pass
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()


if __name__ == '__main__':
    print(json.dumps(main()))
