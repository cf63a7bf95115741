#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web edition measured: writing the site, and what a reader downloads and waits for.

Usage: bench/site_bench.py [--writing | --reading] BUILD_DIR [RUNS]

Writing (whole processes, in turns, medians of RUNS, 5 by default), on the sample dictionary
and on a 100,000-row one (open_bench --write); with --writing, the sample's writing alone:
  site         velkaro-dict site DICT OUT, OUT absent, with the web font cut, the user's cache
               folder empty (XDG_CACHE_HOME made afresh for the run)
  site, cached the same, OUT absent, with the font's pieces kept in the cache by the run before
  site again   the same over the site written before (the font's pieces are copied)
  site, data   the same with no program on the PATH to cut the font: velkaro-dict alone
  export tsv   velkaro-dict export DICT --format tsv: the same rows read and written as text
and the site's size: on disk, and gzipped file by file (as a host sends it), the web font
aside, beside the gzipped TSV export.

Reading (Debian's chromium, the sample's site on a local static server): the bytes fetched
before the first answer (a new profile; the page, its files and the data files, gzipped, the
font aside) and for each further character typed in; and from the Enter key (sent by the
DevTools protocol) to the answer painted (the frame after it is drawn), median of 100 lookups of
characters in 100 different data files, cold (each file fetched then) and warm (again).

Big entries (--reading: these and the reading of the sample's site, written with --search,
alone): bench/paint_timing.py's 100,000
generated rows, written as a site; from Enter to the first screen painted for its character of
2,000 rows and its reading of 5,000 rows, each on a page of its own (median of RUNS × 4 pages,
the data fetched anew by each), and the largest data file.
"""

import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from selenium.webdriver.common.by import By

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))

PASSWORD = 'fendaqor'


def run(command, env=None):
    """Wall seconds and peak KiB of one run."""
    begin = time.perf_counter()
    done = subprocess.run(['/usr/bin/time', '-f', '%M', *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - begin
    if done.returncode != 0:
        raise subprocess.CalledProcessError(done.returncode, command, stderr=done.stderr)
    return wall, int(done.stderr.decode().strip().splitlines()[-1])


def sizes(site):
    """Bytes on disk, and gzipped file by file, of the site without its web font."""
    raw = packed = 0
    for root, _, files in os.walk(site):
        for name in files:
            if Path(root).name == 'fonts':
                continue
            data = Path(root, name).read_bytes()
            raw += len(data)
            packed += len(gzip.compress(data, 9))
    return raw, packed


def writing(tool, dictionary, runs, folder, *options):
    export = subprocess.run([tool, 'export', dictionary, '--password', PASSWORD, '--format', 'tsv'],
                            check=True, capture_output=True).stdout
    no_font = dict(os.environ, PATH=str(Path(folder, 'no-font-path')))
    Path(no_font['PATH']).mkdir(parents=True, exist_ok=True)
    figures = {name: [] for name in ('site', 'site, cached', 'site again', 'site, data',
                                     'export tsv')}
    Path(folder).mkdir(exist_ok=True)
    site = Path(folder, 'site')
    cache = Path(folder, 'cache')
    cached = dict(os.environ, XDG_CACHE_HOME=str(cache))
    no_font['XDG_CACHE_HOME'] = str(cache)
    for _ in range(runs):
        shutil.rmtree(site, ignore_errors=True)
        shutil.rmtree(cache, ignore_errors=True)
        cache.mkdir()
        figures['site'].append(run([tool, 'site', dictionary, str(site), '--password', PASSWORD, *options],
                                   env=cached))
        shutil.rmtree(site)
        figures['site, cached'].append(run([tool, 'site', dictionary, str(site), '--password',
                                            PASSWORD, *options], env=cached))
        figures['export tsv'].append(run([tool, 'export', dictionary, '--password', PASSWORD,
                                          '--format', 'tsv']))
        figures['site again'].append(run([tool, 'site', dictionary, str(site), '--password',
                                          PASSWORD, *options], env=cached))
        data_site = Path(folder, 'data-site')
        shutil.rmtree(data_site, ignore_errors=True)
        figures['site, data'].append(run([tool, 'site', dictionary,
                                          str(data_site), '--password', PASSWORD, *options],
                                         env=no_font))
    size = Path(dictionary).stat().st_size
    print(f'  dictionary file {size / 1e6:.1f} MB')
    for name, values in figures.items():
        print(f'  {name:<12} {statistics.median(v[0] for v in values):7.2f} s   peak '
              f'{statistics.median(v[1] for v in values) / 1024:6.1f} MiB '
              f'({statistics.median(v[1] for v in values) * 1024 / size:.2f}× the file)')
    raw, packed = sizes(site)
    tsv = len(gzip.compress(export, 9))
    fonts = sum(f.stat().st_size for f in Path(site, 'fonts').glob('*.woff2'))
    print(f'  site {raw / 1e6:.2f} MB on disk, {packed / 1e3:.0f} KB gzipped file by file, '
          f'{packed / tsv:.2f}× the gzipped TSV export ({tsv / 1e3:.0f} KB); '
          f'web font {fonts / 1e3:.0f} KB in {len(list(Path(site, "fonts").glob("*.woff2")))} '
          f'pieces, {sum(1 for _ in site.rglob("*") if _.is_file())} files')
    return site


FETCHED = '''return performance.getEntriesByType('resource').map(e => e.name)
    .concat([location.href.split('#')[0]]);'''

# From the Enter key's event to the frame after the answer was drawn.
WATCH = '''
window.enterTimes = [];
const results = document.getElementById('results');
document.addEventListener('keydown', event => {
  if (event.key !== 'Enter') return;
  const start = performance.now();
  const before = results.dataset.shown;
  const observer = new MutationObserver(() => {
    if (results.dataset.shown === before) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => window.enterTimes.push(performance.now() - start)));
  });
  observer.observe(results, {attributes: true});
}, true);
'''


# From a key typed into the box (its input event) to the frame after the suggestions are drawn.
SUGGEST_WATCH = '''
window.suggestTimes = [];
document.getElementById('query').addEventListener('input', () => {
  const start = performance.now();
  const list = () => document.getElementById('suggestions');
  const before = list() ? list().dataset.shown : undefined;
  const observer = new MutationObserver(() => {
    if (!list() || list().dataset.shown === before) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => window.suggestTimes.push(performance.now() - start)));
  });
  observer.observe(document.body, {attributes: true, subtree: true, childList: true});
}, true);
'''


def type_key_in(driver, key):
    """Types one more key into the page's box; the ms to its suggestions painted."""
    count = driver.execute_script('return window.suggestTimes.length')
    driver.execute_cdp_cmd('Input.insertText', {'text': key})
    while driver.execute_script('return window.suggestTimes.length') == count:
        time.sleep(0.002)
    return driver.execute_script('return window.suggestTimes[window.suggestTimes.length - 1]')


def type_and_enter_in(driver, text):
    """Types `text` into the page's box and sends Enter; the ms to painted (WATCH's)."""
    query = driver.find_element(By.ID, 'query')
    driver.execute_script('arguments[0].value = ""; arguments[0].focus()', query)
    driver.execute_cdp_cmd('Input.insertText', {'text': text})
    count = driver.execute_script('return window.enterTimes.length')
    for kind in ('keyDown', 'keyUp'):
        driver.execute_cdp_cmd('Input.dispatchKeyEvent', {
            'type': kind, 'key': 'Enter', 'code': 'Enter', 'windowsVirtualKeyCode': 13,
            'text': '\r' if kind == 'keyDown' else ''})
    while driver.execute_script('return window.enterTimes.length') == count:
        time.sleep(0.002)
    return driver.execute_script('return window.enterTimes[window.enterTimes.length - 1]')


def reading(site, folder):
    import site_test  # noqa: E402 (the browser and server helpers of the tests)
    server = site_test.Server(str(site))
    driver = site_test.browser(str(Path(folder, 'profile')))

    def gzipped(urls):
        total = 0
        for url in set(urls):
            path = url[len(server.url):].split('?')[0] or 'index.html'
            if path.endswith('.woff2') or not Path(site, path).is_file():
                continue
            total += len(gzip.compress(Path(site, path).read_bytes(), 9))
        return total

    def type_and_enter(text):
        return type_and_enter_in(driver, text)

    try:
        driver.get(server.url)
        driver.find_element(site_test.By.ID, 'results')
        driver.execute_script(WATCH)
        settings = driver.execute_script('return JSON.parse(document.getElementById("settings").textContent)')
        type_and_enter('日')
        first = gzipped(driver.execute_script(FETCHED))
        print(f'  before the first answer: {first / 1e3:.1f} KB gzipped (font aside)')
        glyphs = [key for key in settings['glyphFiles'][1:101]]
        cold, further = [], []
        for glyph in glyphs:
            before = set(driver.execute_script(FETCHED))
            cold.append(type_and_enter(glyph))
            further.append(gzipped(set(driver.execute_script(FETCHED)) - before))
        warm = [type_and_enter(glyph) for glyph in glyphs]
        print(f'  each further character: median {statistics.median(further) / 1e3:.1f} KB, '
              f'largest {max(further) / 1e3:.1f} KB gzipped')
        print(f'  Enter to the answer painted: cold median {statistics.median(cold):.1f} ms, '
              f'warm median {statistics.median(warm):.1f} ms ({len(glyphs)} lookups)')
        # Suggestions: readings typed key by key after a first answer (suggestions wait for it;
        # the first key also loads the search).
        driver.get(server.url)
        driver.find_element(site_test.By.ID, 'results')
        driver.execute_script(WATCH)
        type_and_enter('日')
        driver.execute_script(SUGGEST_WATCH)
        query = driver.find_element(site_test.By.ID, 'query')
        words = sorted({key.lower().rstrip('0123456789') for key in settings['readingFiles'][1:]})[:50]
        first_key = None
        keys = []
        for word in words:
            driver.execute_script('arguments[0].value = ""; arguments[0].focus()', query)
            for letter in word:
                spent = type_key_in(driver, letter)
                if first_key is None:
                    first_key = spent
                else:
                    keys.append(spent)
        print(f'  a key to its suggestions painted: median {statistics.median(keys):.1f} ms, '
              f'largest {max(keys):.1f} ms ({len(keys)} keys, {len(words)} readings); the first '
              f'key, which loads the search, {first_key:.1f} ms')
    finally:
        driver.quit()
        server.stop()


def big_entries(tool, folder, runs):
    import site_test  # noqa: E402
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import paint_timing  # noqa: E402 (the generated rows)
    table = Path(folder, 'rows.tsv')
    paint_timing.write_table(table, 100_000)
    dictionary = Path(folder, 'rows.mdb')
    subprocess.run([tool, 'build', str(table), str(dictionary), '--password', PASSWORD], check=True)
    site = Path(folder, 'site')
    subprocess.run([tool, 'site', str(dictionary), str(site), '--password', PASSWORD], check=True,
                   capture_output=True)
    largest = max((f for f in Path(site, 'data').rglob('*.json')), key=lambda f: f.stat().st_size)
    print(f'  largest data file {largest.stat().st_size / 1024:.0f} KB ({largest.relative_to(site)})')
    glyph = next(g for g, rows in paint_timing.SEARCHED.items() if rows == 2000)
    server = site_test.Server(str(site))
    driver = site_test.browser(str(Path(folder, 'profile')))
    figures = {glyph: [], paint_timing.READING: []}
    # Each page fetches the data anew: no HTTP cache, no service worker's.
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    driver.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': True})
    try:
        for _ in range(runs * 4):
            for text in figures:
                driver.get('about:blank')
                driver.get(server.url + '#')
                driver.find_element(By.ID, 'results')
                driver.execute_script(WATCH)
                figures[text].append(type_and_enter_in(driver, text))
    finally:
        driver.quit()
        server.stop()
    for text, spent in figures.items():
        print(f'  {text}: Enter to the first screen painted, median {statistics.median(spent):.1f} ms '
              f'(min {min(spent):.1f}, max {max(spent):.1f}, {len(spent)} pages)')


def main():
    arguments = sys.argv[1:]
    writing_only = arguments[:1] == ['--writing']
    reading_only = arguments[:1] == ['--reading']
    if writing_only or reading_only:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(arguments[0]).resolve()
    runs = int(arguments[1]) if len(arguments) == 2 else 5
    tool = str(build / 'bin' / 'velkaro-dict')
    with tempfile.TemporaryDirectory() as folder:
        if reading_only:
            site = Path(folder, 'sample-site')
            subprocess.run([tool, 'site', str(build / 'bin' / 'data' / '字库.mdb'), str(site),
                            '--password', PASSWORD, '--search'], check=True, capture_output=True)
            print('reading the sample\'s site in chromium')
            reading(site, Path(folder))
            print('big entries of 100,000 generated rows, in chromium')
            big_entries(tool, Path(folder), runs)
            return 0
        print('the sample dictionary')
        sample_site = writing(tool, str(build / 'bin' / 'data' / '字库.mdb'), runs,
                              Path(folder, 'sample'))
        if writing_only:
            return 0
        print('reading the sample\'s site in chromium')
        reading(sample_site, Path(folder, 'sample'))
        large = Path(folder, 'large')
        large.mkdir()
        dictionary = str(large / 'dictionary.mdb')
        subprocess.run([str(build / 'bin' / 'open_bench'), '--write', dictionary], check=True)
        print('100,000 rows')
        writing(tool, dictionary, runs, large)
    return 0


if __name__ == '__main__':
    sys.exit(main())
