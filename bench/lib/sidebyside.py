#!/usr/bin/python3
"""Quelto beside Geany under one X server, timed alike by xwatch.py; and our FTP client
beside lftp and curl on local servers, timed alike on the wire (ftpside.py).

  sidebyside.py start|editor|memory QUELTO-BINARY WORKDIR [pairs]
  sidebyside.py publish|publish-slow|publish-tls|ftp BUILD-FOLDER [pairs]

Each pair runs both programs, in alternating order, each with a fresh settings folder, a
fresh copy of the document and a session bus of its own; the editor pairs add a run of
Quelto in a project that stores UTF-8 (for its save beside Geany's). Every figure is the
median of the pairs' ratios (Quelto / Geany); a pair counts only when both did the same work
(the window with the document painted; the typed text saved; in the UTF-8 project the
document's bytes kept).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
XWATCH = os.path.join(HERE, 'xwatch.py')
DICT_PAUSE = 0.5  # the start screen's pause per loaded dictionary


def quelto_settings(home, web, utf8_project=False):
    cfg = os.path.join(home, 'config', 'Koltrane')
    os.makedirs(cfg, exist_ok=True)
    # Projects root known, so the start asks nothing; the default dictionaries load.
    text = '[Config]\r\nStdPath=%s/\r\n' % web
    if utf8_project:
        # One project over the document's folder that stores its texts as UTF-8 without a mark.
        prj = os.path.join(home, 'bench.prj')
        with open(prj, 'wb') as f:
            f.write(('[Project]\r\nName=Bench\r\nPath=%s/\r\nEncoding=0\r\nUseBom=0\r\n' % web).encode('utf-16'))
        text += '[Projects]\r\nCount=1\r\nActive=0\r\nName00=%s\r\n' % prj
    with open(os.path.join(cfg, 'Quelto.ini'), 'wb') as f:
        f.write(text.encode('utf-16'))


def run(argv, env):
    r = subprocess.run([sys.executable, XWATCH] + argv, env=env, capture_output=True, text=True)
    try:
        return json.loads(r.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return {'ok': False, 'error': r.stderr.strip()[-300:]}


def one(program, binary, work, source, steps, tail, n, extra=()):
    home = os.path.join(work, '%s-%d' % (program, n))
    shutil.rmtree(home, ignore_errors=True)
    web = os.path.join(home, 'web')
    os.makedirs(web)
    doc = os.path.join(web, os.path.basename(source))
    shutil.copyfile(source, doc)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, 'config'),
               XDG_CACHE_HOME=os.path.join(home, 'cache'), XDG_DATA_HOME=os.path.join(home, 'data'))
    env.pop('QT_QPA_PLATFORM', None)
    env.pop('QUELTO_START_PAUSE_MS', None)
    if program.startswith('quelto'):
        quelto_settings(home, web, program == 'quelto-utf8')
        if program == 'quelto-nopause':
            env['QUELTO_START_PAUSE_MS'] = '0'
        cmd = ['dbus-run-session', '--', binary, doc]
    else:
        # GTK probes OpenGL at start, and under Xvfb that maps Mesa's software renderer (LLVM,
        # about 44 MiB); Quelto draws without it. Left out, Geany's figures stay steady.
        env['GDK_GL'] = 'disable'
        cmd = ['dbus-run-session', '--', 'geany', '--new-instance', '-c', os.path.join(home, 'geany'), doc]
    if callable(steps):
        steps = steps(program)
    argv = []  # the same rule finds both main windows
    for s in steps:
        argv += ['--step', s]
    if tail:
        argv += ['--save-file', doc, '--save-tail', tail]
    res = run(argv + list(extra) + ['--'] + cmd, env)
    res['dictionaries'] = len([f for f in os.listdir(os.path.join(os.path.dirname(binary), 'dict'))
                               if f.endswith('.dic')]) if program.startswith('quelto') else 0
    shutil.rmtree(home, ignore_errors=True)
    return res


def start_one(program, binary, work, n):
    """One start to the painted window: Quelto with its default dictionaries (with or without
    the start screen's pauses) or Geany, each in a fresh home with its own session bus."""
    home = os.path.join(work, '%s-%d' % (program, n))
    shutil.rmtree(home, ignore_errors=True)
    web = os.path.join(home, 'web')
    os.makedirs(web)
    doc = os.path.join(web, 'page.html')
    shutil.copyfile(os.path.join(work, 'page.html'), doc)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, 'config'),
               XDG_CACHE_HOME=os.path.join(home, 'cache'), XDG_DATA_HOME=os.path.join(home, 'data'))
    env.pop('QT_QPA_PLATFORM', None)
    env.pop('QUELTO_START_PAUSE_MS', None)
    if program.startswith('quelto'):
        quelto_settings(home, web)
        if program == 'quelto-nopause':
            env['QUELTO_START_PAUSE_MS'] = '0'
        cmd = ['dbus-run-session', '--', binary, doc]
    else:
        # GTK probes OpenGL at start, and under Xvfb that maps Mesa's software renderer (LLVM,
        # about 44 MiB); Quelto draws without it. Left out, Geany's figures stay steady.
        env['GDK_GL'] = 'disable'
        cmd = ['dbus-run-session', '--', 'geany', '--new-instance', '-c', os.path.join(home, 'geany'), doc]
    res = run(['--'] + cmd, env)
    shutil.rmtree(home, ignore_errors=True)
    return res


def start_row(name, q, g, goal, offset=0.0):
    """Medians of both and of the pair ratios with their spread; the goal holds for Quelto's
    time less offset (what the start screen must show) against Geany's."""
    ratios = sorted(a / b for a, b in zip(q, g) if b > 0)
    if not ratios:
        print('%-44s no valid pair' % name)
        return
    beyond = sorted((a - offset) / b for a, b in zip(q, g) if b > 0)
    line = ('%-44s Quelto %6.3f s  Geany %6.3f s  ratio %5.2f (%.2f-%.2f, %d pairs)'
            % (name, statistics.median(q), statistics.median(g), statistics.median(ratios),
               ratios[0], ratios[-1], len(ratios)))
    if offset:
        line += '; less the names %.2f (%.2f-%.2f)' % (statistics.median(beyond), beyond[0], beyond[-1])
    print(line + '; goal <= %.1f' % goal)


def start_main(binary, work, pairs):
    dicts = len([f for f in os.listdir(os.path.join(os.path.dirname(binary), 'dict')) if f.endswith('.dic')])
    names = DICT_PAUSE * dicts
    programs = ['quelto', 'geany', 'quelto-nopause']
    rows = {k: ([], []) for k in ('map', 'paint', 'nopause', 'nopause-map', 'cpu', 'main-cpu')}
    for n in range(pairs):
        order = programs if n % 2 == 0 else programs[::-1]
        got = {p: start_one(p, binary, work, n) for p in order}
        q, g, u = got['quelto'], got['geany'], got['quelto-nopause']
        if not g.get('ok'):
            print('pair %d left out: Geany %s' % (n, g.get('error')))
            continue
        if q.get('ok'):
            rows['map'][0].append(q['map'])
            rows['map'][1].append(g['map'])
            rows['paint'][0].append(q['paint'])
            rows['paint'][1].append(g['paint'])
        else:
            print('pair %d left out: Quelto %s' % (n, q.get('error')))
        if u.get('ok'):
            rows['nopause'][0].append(u['paint'])
            rows['nopause'][1].append(g['paint'])
            rows['nopause-map'][0].append(u['map'])
            rows['nopause-map'][1].append(g['map'])
            # What each program spent until its window came: the whole process and its main thread.
            for key, field in (('cpu', 'map_cpu'), ('main-cpu', 'map_main_cpu')):
                if field in u and field in g:
                    rows[key][0].append(u[field])
                    rows[key][1].append(g[field])
        else:
            print('pair %d left out without the pauses: Quelto %s' % (n, u.get('error')))
    print('(%d dictionaries loaded; the start screen shows each name for at least %.1f s, %.1f s in all; '
          'the machine may be loaded by other work)' % (dicts, DICT_PAUSE, names))
    start_row('start with dictionaries, window mapped', rows['map'][0], rows['map'][1], 1.0, names)
    start_row('start with dictionaries (default settings)', rows['paint'][0], rows['paint'][1], 1.0, names)
    start_row("start without the start screen's pauses", rows['nopause'][0], rows['nopause'][1], 1.0)
    start_row('  the same, window mapped', rows['nopause-map'][0], rows['nopause-map'][1], 1.0)
    start_row('  CPU time until mapped, whole process', rows['cpu'][0], rows['cpu'][1], 1.0)
    start_row('  CPU time until mapped, main thread', rows['main-cpu'][0], rows['main-cpu'][1], 1.0)
    return 0
def figure_spread(name, q, g, goal, unit='s', scale=1.0):
    """Medians of both, the median of the pair ratios and their spread."""
    ratios = [a / b for a, b in zip(q, g) if b > 0]
    if not ratios:
        print('%-36s no valid pair' % name)
        return
    qm, gm = statistics.median(q) * scale, statistics.median(g) * scale
    print('%-36s Quelto %9.3f %-3s Geany %9.3f %-3s ratio %5.2f (%.2f-%.2f, %d pairs; goal <= %.1f)'
          % (name, qm, unit, gm, unit, statistics.median(ratios), min(ratios), max(ratios),
             len(ratios), goal))


# Where each program's vertical scroll bar is, and the button that moves its slider to the
# place clicked (Qt: the middle button; GTK: the left one), then a click into the text there.
MIDDLE_STEPS = {
    'quelto': ['click:-8,0.5,2', 'click:0.5,0.5,1'],
    'geany': ['click:-9,0.47,1', 'click:0.55,0.47,1'],
}


def editor_steps(size, tail, middle_tail):
    def steps(program):
        out = ['ctrl+End', 'type:' + tail]
        if size == SAVE_SIZE:
            out.append('save:ctrl+s')
        return out + MIDDLE_STEPS[program.split('-')[0]] + ['type@middle:' + middle_tail]
    return steps


SAVE_SIZE = 20  # MB: the document of the Ctrl+End and save rows


def editor(binary, work, pairs):
    """Per document size: open to painted and to the last repaint of the opening (the page
    highlighted), Ctrl+End, keys at the end, keys in the middle, peak memory; the saves on
    the 20 MB document."""
    sizes = [int(x) for x in os.environ.get('BENCH_SIZES', '1 5 20 100').split()]
    tail, middle_tail = 'zqxzqxzqxz', 'qzxqzxqzxq'
    for size in sizes:
        source = os.path.join(work, 'big-%d.html' % size)
        rows = {k: ([], []) for k in ('paint', 'rawpaint', 'settled', 'key', 'middle', 'ctrlend',
                                      'save', 'save-utf8', 'peak')}
        # The names of the start screen overlap the start's work, so they cannot be taken off
        # a run that shows them: the open rows time a run without the pauses.
        programs = ['quelto', 'geany', 'quelto-nopause'] + (['quelto-utf8'] if size == SAVE_SIZE else [])
        q = {}
        for n in range(pairs):
            order = programs if n % 2 == 0 else programs[::-1]
            got = {}
            for p in order:
                got[p] = one(p, binary, work, source, editor_steps(size, tail, middle_tail),
                             tail, n)
            q, g = got['quelto'], got['geany']
            u = got.get('quelto-utf8')
            if u is not None:
                # Kept as UTF-8, as Geany keeps it: the document's bytes and the typed ones.
                want = os.path.getsize(source) + len(tail)
                if u.get('ok') and u.get('saved_size') != want:
                    u = {'ok': False, 'error': 'saved %s bytes, not %d' % (u.get('saved_size'), want)}
                if u.get('ok') and g.get('ok'):
                    rows['save-utf8'][0].append(u['save'])
                    rows['save-utf8'][1].append(g['save'])
                else:
                    print('pair %d left out of the UTF-8 save: Quelto %s, Geany %s'
                          % (n, u.get('error', 'ok'), g.get('error', 'ok')))
            if not (q.get('ok') and g.get('ok')):
                print('%d MB pair %d left out: Quelto %s, Geany %s'
                      % (size, n, q.get('error', 'ok'), g.get('error', 'ok')))
                continue
            np = got['quelto-nopause']
            if np.get('ok'):
                rows['paint'][0].append(np['paint'])
                rows['paint'][1].append(g['paint'])
                rows['settled'][0].append(np['settled'])
                rows['settled'][1].append(g['settled'])
            else:
                print('%d MB pair %d left out of the open rows: Quelto %s' % (size, n, np.get('error')))
            rows['rawpaint'][0].append(q['paint'])
            rows['rawpaint'][1].append(g['paint'])
            rows['key'][0].append(statistics.median(q['keys']['type']))
            rows['key'][1].append(statistics.median(g['keys']['type']))
            rows['middle'][0].append(statistics.median(q['keys']['middle']))
            rows['middle'][1].append(statistics.median(g['keys']['middle']))
            rows['ctrlend'][0].append(q['keys']['ctrl+End'][0])
            rows['ctrlend'][1].append(g['keys']['ctrl+End'][0])
            if size == SAVE_SIZE:
                rows['save'][0].append(q['save'])
                rows['save'][1].append(g['save'])
            rows['peak'][0].append(q.get('peak_kib', 0))
            rows['peak'][1].append(g.get('peak_kib', 0))
        print('-- %d MB document (%d dictionaries loaded; the open rows without the start '
              "screen's pauses of %.1f s each)" % (size, q.get('dictionaries', 0), DICT_PAUSE))
        figure_spread('open %d MB to content painted' % size, rows['paint'][0], rows['paint'][1], 1.0)
        figure_spread('  the same with the pauses', rows['rawpaint'][0], rows['rawpaint'][1], 1.0)
        figure_spread('  to the last repaint (highlighted)', rows['settled'][0], rows['settled'][1], 1.0)
        figure_spread('Ctrl+End painted', rows['ctrlend'][0], rows['ctrlend'][1], 2.0, 'ms')
        figure_spread('key to paint at the end', rows['key'][0], rows['key'][1], 1.0, 'ms')
        figure_spread('key to paint in the middle', rows['middle'][0], rows['middle'][1], 1.0, 'ms')
        if size == SAVE_SIZE:
            figure_spread('save (default project, ANSI)', rows['save'][0], rows['save'][1], 1.5)
            figure_spread('save (UTF-8 project)', rows['save-utf8'][0], rows['save-utf8'][1], 1.5)
        figure_spread('peak memory', rows['peak'][0], rows['peak'][1], 1.0, 'MiB', 1 / 1024)


IDLE_SECONDS = 5  # after the page is open and painted, before the memory is read


def memory(binary, work, pairs):
    """Per document size: the memory each program keeps while idle, IDLE_SECONDS after the
    page was opened and painted (RSS and PSS), Quelto with its default dictionaries."""
    sizes = [int(x) for x in os.environ.get('BENCH_MEMORY_SIZES', '1 5').split()]
    for size in sizes:
        source = os.path.join(work, 'big-%d.html' % size)
        rows = {k: ([], []) for k in ('rss', 'pss', 'anon')}
        programs = ['quelto', 'geany']
        for n in range(pairs):
            order = programs if n % 2 == 0 else programs[::-1]
            got = {p: one(p, binary, work, source, [], '', n, ['--idle', str(IDLE_SECONDS)]) for p in order}
            q, g = got['quelto'], got['geany']
            if not (q.get('ok') and g.get('ok') and 'idle_rss_kib' in q and 'idle_rss_kib' in g):
                print('%d MB pair %d left out: Quelto %s, Geany %s'
                      % (size, n, q.get('error', 'ok'), g.get('error', 'ok')))
                continue
            for k in rows:
                rows[k][0].append(q.get('idle_%s_kib' % k, 0))
                rows[k][1].append(g.get('idle_%s_kib' % k, 0))
        print('-- %d MB document, idle %d s after it was painted (%d dictionaries in dict/)'
              % (size, IDLE_SECONDS, q.get('dictionaries', 0)))
        figure_spread('idle memory, RSS', rows['rss'][0], rows['rss'][1], 1.5, 'MiB', 1 / 1024)
        figure_spread('idle memory, PSS', rows['pss'][0], rows['pss'][1], 1.5, 'MiB', 1 / 1024)
        figure_spread('idle memory, RSS anonymous', rows['anon'][0], rows['anon'][1], 1.5, 'MiB', 1 / 1024)


def main():
    if sys.argv[1] in ('publish', 'publish-slow', 'publish-tls', 'ftp'):
        sys.path.insert(0, HERE)
        import ftpside
        sys.exit(ftpside.main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5))
    if sys.argv[1] == 'start':
        sys.exit(start_main(os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5))
    if sys.argv[1] == 'memory':
        memory(os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5)
        return
    if sys.argv[1] == 'editor':
        editor(os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5)
        return
    sys.exit('unknown mode ' + sys.argv[1])


if __name__ == '__main__':
    main()
