"""The rounds of the accessibility soak (soak_access.py): ordinary work through keys and clicks,
the program's memory after each round."""
import ast
import subprocess
import os
import time

import soak_access

log = soak_access.log

PAGES = soak_access.PAGES


class RoundFailed(Exception):
    pass


def need(node, what):
    if node is None:
        raise RoundFailed(what)
    return node


def menu(d, *path):
    """Clicks through the menu bar: path names the menu, submenus and the item."""
    bar = need(d.find(lambda n: n.getRole() == d.pyatspi.ROLE_MENU_BAR, d.main_window()), 'the menu bar')
    node = need(d.find(d.named(path[0]), bar, depth=1), 'the menu ' + path[0])
    d.click(node)
    for name in path[1:]:
        # a menu item's name ends in a tab and its key
        item = d.wait_for(lambda n, name=name: n.name.split('\t')[0] == name and d.showing(n)
                          and n.getRole() in (d.pyatspi.ROLE_MENU_ITEM, d.pyatspi.ROLE_MENU,
                                              d.pyatspi.ROLE_CHECK_MENU_ITEM, d.pyatspi.ROLE_RADIO_MENU_ITEM),
                          timeout=10)
        need(item, 'the menu item ' + name)
        d.click(item)


def others(d, preview=False):
    """The shown top-level windows besides the main window: dialogs and messages, or the
    preview window (a plain window, which keeps its shown state after it was hidden)."""
    main = d.main_window()
    found = []
    for i in range(d.app.childCount):
        w = d.app.getChildAtIndex(i)
        if w is None or w == main or not d.showing(w):
            continue
        if (w.getRole() == d.pyatspi.ROLE_FILLER) == preview:
            try:
                if w.queryComponent().getExtents(0).width > 0:
                    found.append(w)
            except Exception:
                pass
    return found


def dialog(d, timeout=20):
    """The window that came up over the main window, with the mouse moved into it so that keys
    go there."""
    end = time.time() + timeout
    while True:
        found = others(d)
        if found:
            x, y = d.center(found[-1])
            d.xdo('mousemove', x, y)
            return found[-1]
        if time.time() >= end:
            return None
        time.sleep(0.2)


def button(d, w, *names):
    """The first push button of the window named one of names (in that order)."""
    for name in names:
        b = d.find(lambda n, name=name: n.getRole() == d.pyatspi.ROLE_PUSH_BUTTON and n.name.split('\t')[0] == name
                   and d.showing(n), w)
        if b is not None:
            return b
    return None


def dismiss(d, w):
    """Cancels a window with its own button, as a user with a mouse does."""
    b = button(d, w, 'Cancel', 'Close', 'Exit', 'OK', 'No')
    if b is None:
        d.key('Escape')
    else:
        d.click(b)


def dialogs_open(d):
    return len(others(d))


def wait_until(cond, timeout=30, what='a change', d=None):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return
        time.sleep(0.2)
    if d is not None and os.environ.get('SOAK_VERBOSE'):
        for w in others(d):
            log('  still shown: %s "%s" %s' % (w.getRoleName(), w.name, w.getState().getStates()))
    raise RoundFailed('no ' + what + ' in %d s' % timeout)


def focus_main(d):
    x, y = d.center(d.main_window())
    d.xdo('mousemove', x, y)


def shown_cell(d, view):
    """A cell of the first column that lies inside the view's rows (not under the header or the
    scroll bar): a click there lands on a row."""
    area = view.queryComponent().getExtents(0)
    table = view.queryTable()
    for r in range(table.nRows):
        c = table.getAccessibleAt(r, 0)
        if c is None:
            continue
        e = c.queryComponent().getExtents(0)
        if e.height > 0 and e.y >= area.y + 24 and e.y + e.height <= area.y + area.height - 20:
            return c
    return None


def pick(d, files, name):
    """Selects a row of the file list as a user does: a click into the list's rows, the name
    typed (the list jumps to it)."""
    d.click(need(shown_cell(d, files), 'a shown row of the file list'))
    d.xdo('type', '--delay', 20, name)
    time.sleep(0.5)  # the list's type-ahead ends after a pause


def explorer(d):
    """The explorer's page in front (a failed step may have left another one there); its file list."""
    page = d.find(d.named('Explorer', d.pyatspi.ROLE_PAGE_TAB), d.main_window())
    if page is not None and not page.getState().contains(d.pyatspi.STATE_SELECTED):
        d.click(page)
        time.sleep(0.5)
    trees = d.trees()
    return need(trees[1] if len(trees) > 1 else None, 'the explorer\'s file list')


def open_pages(d):
    files = explorer(d)
    for i in range(PAGES):
        before = d.documents()
        pick(d, files, 'p%02d.html' % i)
        d.key('Return')
        try:
            wait_until(lambda: d.documents() > before, 10, 'page p%02d.html' % i)
        except RoundFailed as e:
            if os.environ.get('SOAK_VERBOSE'):
                log('  ' + str(e))
                subprocess.run(['xwd', '-root', '-out', os.path.join(os.environ['SOAK_WORK'], 'shot.xwd')])
                sel = files.querySelection()
                log('  selected: %s' % [sel.getSelectedChild(k).name for k in range(sel.nSelectedChildren)])
    try:
        wait_until(lambda: d.documents() >= PAGES, 60, 'twenty open pages')
    except RoundFailed:
        if os.environ.get('SOAK_VERBOSE'):
            tabs = d.find(lambda n: n.getRole() == d.pyatspi.ROLE_PAGE_TAB_LIST, d.main_window())
            soak_access.dump(tabs, limit=2)
        raise


def type_and_save(d):
    focus_main(d)
    editor = d.find(lambda n: n.getRole() == d.pyatspi.ROLE_TEXT and d.showing(n)
                    and n.getState().contains(d.pyatspi.STATE_EDITABLE), d.main_window())
    if editor is not None:
        d.click(editor)
    d.xdo('type', '--delay', 30, 'typed ')
    d.key('F2', 'ctrl+shift+s')


def preview(d):
    focus_main(d)
    d.key('F12')
    wait_until(lambda: others(d, preview=True), 30, 'preview window')
    w = others(d, preview=True)[-1]
    time.sleep(2)  # the page is drawn
    # the exit button: the right-most button of the bar above the page
    bar = []

    def collect(node, depth):
        if node is None or depth > 4:
            return
        if node.getRole() == d.pyatspi.ROLE_PUSH_BUTTON and d.showing(node):
            bar.append(node)
        for i in range(node.childCount):
            collect(node.getChildAtIndex(i), depth + 1)
    collect(w, 0)
    need(bar, 'the preview\'s buttons')
    d.click(max(bar, key=lambda b: b.queryComponent().getExtents(0).x))
    time.sleep(1)


def close_all(d):
    focus_main(d)
    for _ in range(PAGES + 5):
        if d.documents() == 0:
            break
        d.key('ctrl+F4')
        time.sleep(0.1)
        # a question (not expected: the pages are saved) gets its default answer
        if dialogs_open(d):
            w = dialog(d, 1)
            if w is not None:
                dismiss(d, w)
    wait_until(lambda: d.documents() == 0, 30, 'closed pages')


def change_folders(d):
    for _ in range(3):
        files = explorer(d)
        pick(d, files, 'sub')
        d.key('Return')
        need(d.cell(files, 's0.html'), 'the files of sub')
        up = need(d.find(d.named('Go one folder up'), d.main_window()), 'the button ..')
        d.click(up)
        need(d.cell(files, 'p00.html'), 'the site again')


def search_in_files(d):
    """The search page: a word typed, the search started, its results shown, back to the explorer."""
    main = d.main_window()
    d.click(need(d.find(d.named('Search in files', d.pyatspi.ROLE_PAGE_TAB), main), 'the search page'))
    start = need(d.wait_for(lambda n: n.name == 'Start search' and d.showing(n), root=main), 'the start button')
    page = start.parent
    # the search field: the page's first field (a combo box named by its text once typed into)
    field = need(d.find(lambda n: n.getRole() == d.pyatspi.ROLE_COMBO_BOX, page, depth=1), 'the search field')
    d.click(field)
    d.key('ctrl+a')
    d.xdo('type', '--delay', 30, 'Paragraph %d' % (int(time.time()) % 50))
    d.click(need(d.find(d.named('All files of project', d.pyatspi.ROLE_RADIO_BUTTON), page), 'the scope'))
    d.click(start)
    results = need(d.find(d.named('Search results', d.pyatspi.ROLE_TREE), main), 'the results tree')
    wait_until(lambda: results.childCount > 1, 60, 'search results')
    d.click(need(d.find(d.named('Explorer', d.pyatspi.ROLE_PAGE_TAB), main), 'the explorer page'))


DIALOGS = [('Edit', 'Find ..'), ('Preferences', 'Editor', 'View ..'), ('Preferences', 'Dictionaries ..'),
           ('Project', 'Edit project'), ('Help', 'About program')]


def five_dialogs(d):
    for path in DIALOGS:
        menu(d, *path)
        w = need(dialog(d), 'the dialog of ' + ' > '.join(path))
        time.sleep(0.3)
        dismiss(d, w)
        wait_until(lambda: dialogs_open(d) == 0, 20, 'closed dialog', d)


def publish(d, password):
    focus_main(d)
    d.key('F9')
    w = need(dialog(d), 'the transfer dialog')
    every = d.find(lambda n: n.getRole() == d.pyatspi.ROLE_RADIO_BUTTON and n.name == 'All project files', w)
    d.click(need(every, 'the choice of all project files'))
    d.click(need(button(d, w, 'Start'), 'the start button'))
    end = time.time() + 180
    answered = False
    while time.time() < end:
        asked = False
        for w in others(d):
            field = d.find(lambda n: n.getRole() == d.pyatspi.ROLE_PASSWORD_TEXT and d.showing(n), w)
            if field is not None:
                d.click(field)
                d.xdo('type', '--delay', 20, password)
                d.click(need(button(d, w, 'OK'), 'the password\'s OK button'))
                asked = True
                break
            ok = button(d, w, 'OK', 'Yes', 'Close')
            if ok is not None:
                if os.environ.get('SOAK_VERBOSE'):
                    soak_access.dump(w, limit=3)
                d.click(ok)
                answered = asked = True
                break
        if answered and not asked and not any(button(d, w, 'OK', 'Yes', 'Close') for w in others(d)):
            return
        time.sleep(0.3)
    raise RoundFailed('the publish did not end')


def walker_counts(work):
    try:
        with open(os.path.join(work, 'walks')) as f:
            return ast.literal_eval(f.read())
    except (OSError, ValueError, SyntaxError):
        return {}


def run(d, prog, work):
    minutes = float(os.environ.get('SOAK_MINUTES', '60'))
    start = time.time()
    password = os.environ['SOAK_PASSWORD']
    rows = []
    log = soak_access.log
    log('%-5s %8s %9s %5s %7s %6s %8s %6s %6s' % ('round', 'seconds', 'RSS MiB', 'fds', 'threads', 'walks',
                                                  'nodes', 'null', 'errors'))
    rss, fds, threads = soak_access.rss_of(prog.pid)
    log('%-5s %8.0f %9.1f %5d %7d' % ('start', 0, rss, fds, threads))
    n = 0
    failures = 0
    # the empty document of the start goes: the pages take the tabs
    focus_main(d)
    d.key('ctrl+F4')
    while time.time() - start < minutes * 60 and prog.poll() is None:
        n += 1
        steps = [('open', open_pages), ('type and save', type_and_save), ('preview', preview),
                 ('close', close_all), ('folders', change_folders), ('search', search_in_files),
                 ('dialogs', five_dialogs), ('publish', lambda d: publish(d, password))]
        for name, step in steps:
            if prog.poll() is not None:
                break
            try:
                t0 = time.time()
                step(d)
                if os.environ.get('SOAK_VERBOSE'):
                    log('  %s %.1f s' % (name, time.time() - t0))
            except RoundFailed as e:
                failures += 1
                log('round %d, %s: %s' % (n, name, e))
                if os.environ.get('SOAK_VERBOSE'):
                    subprocess.run(['xwd', '-root', '-out', os.path.join(work, 'shot-%s.xwd' % name.split()[0])])
                # back to a known state: no modal window, no open page
                for _ in range(5):
                    if dialogs_open(d) == 0:
                        break
                    dismiss(d, dialog(d, 1))
                    time.sleep(0.5)
            except Exception as e:  # a vanished accessible object in the middle of a step
                failures += 1
                log('round %d, %s: %r' % (n, name, e))
        if prog.poll() is not None:
            break
        rss, fds, threads = soak_access.rss_of(prog.pid)
        w = walker_counts(work)
        rows.append(rss)
        log('%-5d %8.0f %9.1f %5d %7d %6s %8s %6s %6s' % (n, time.time() - start, rss, fds, threads,
                                                         w.get('walks', '-'), w.get('last_nodes', '-'),
                                                         w.get('null', '-'), w.get('errors', '-')))
    if prog.poll() is not None:
        log('the program ended during round %d (exit %s)' % (n, prog.returncode))
        return 1
    counts = walker_counts(work)
    for key, what in (('null_parents', 'null children, by parent'),
                      ('null_stays', 'of those, still null when read again')):
        parents = counts.get(key, {})
        if parents or key == 'null_stays' and counts.get('null_parents'):
            log(what + ': ' + (', '.join('%s: %d' % (k, v) for k, v in
                                         sorted(parents.items(), key=lambda kv: -kv[1])[:8]) or 'none'))
    if rows:
        log('RSS after round 1: %.1f MiB, after the last round (%d): %.1f MiB, highest %.1f MiB; '
            'steps that failed: %d' % (rows[0], len(rows), rows[-1], max(rows), failures))
    return 0
