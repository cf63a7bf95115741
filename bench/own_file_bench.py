#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reader's own file in the browser: the program's core (WebAssembly, in the page's worker)
against the native tool and against npm's mdb-reader in the same browser.

Usage: bench/own_file_bench.py BUILD_DIR [RUNS]

On the sample dictionary and on a 100,000-row one (open_bench --write), in turns, medians of
RUNS (5 by default), each browser run on a page of its own in Debian's chromium:
  native      velkaro-dict lookup FILE --glyph G --hits, the whole process; its peak
  core        the page's worker: the file read into the core's memory and opened, then the
              glyph lookup with its hits (the core's loading, once per page, apart); the core's
              memory afterwards (WebAssembly memory only grows: its peak)
  mdb-reader  npm's mdb-reader on the page's thread: the file read, table 表1's rows loaded,
              then the rows of the glyph picked out; the JavaScript heap afterwards, rows held
  read alone  the floor: the browser's read of the file, part by part, as the worker reads it
and in the page for the reader's own file, once the file is open: from the Enter key to the
answer painted (the frame after it is drawn), median of 50 glyph lookups, typed into the box (the
page asks the core as the reader types), and again with the box's input events kept from the page
(nothing asked before Enter). Also the size of velkaro.wasm, gzipped.

mdb-reader, buffer, events, stream-browserify, process and esbuild are installed by npm into
BUILD_DIR/bench-npm (never into the source tree), and mdb-reader bundled there by esbuild.
"""

import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / 'tests' / 'web'))
sys.path.insert(0, str(HERE))

import site_test  # noqa: E402 (the browser and server helpers of the tests)
from site_bench import WATCH, run, type_and_enter_in  # noqa: E402

PASSWORD = 'fendaqor'
NPM_PACKAGES = ['mdb-reader@3.2.0', 'buffer@6.0.3', 'events@3.3.0', 'stream-browserify@3.0.0',
                'process@0.11.10', 'esbuild@0.28.2']


def bundle_mdb_reader(build, into):
    npm = build / 'bench-npm'
    npm.mkdir(exist_ok=True)
    (npm / 'package.json').write_text('{"private": true}\n')
    subprocess.run(['npm', 'install', '--no-audit', '--no-fund', '--prefix', str(npm),
                    *NPM_PACKAGES], check=True, capture_output=True)
    for name in ('mdb_reader_entry.js', 'node_globals.js'):
        shutil.copy(HERE / 'own_file' / name, npm)
    subprocess.run([str(npm / 'node_modules' / '.bin' / 'esbuild'), 'mdb_reader_entry.js',
                    '--inject:node_globals.js',
                    '--bundle', '--format=esm', '--platform=browser', '--minify',
                    '--define:global=globalThis', '--alias:stream=stream-browserify',
                    '--outfile=' + str(into / 'mdb-reader.js')],
                   check=True, capture_output=True, cwd=npm)  # where the alias resolves


def bench_page(tool, build, folder):
    """The page for readers' own files, with the benchmark's page and mdb-reader beside it."""
    page = folder / 'page'
    subprocess.run([tool, 'site', '--without-dictionary', str(page)], check=True,
                   capture_output=True)
    settings = json.loads(re.search(r'<script type="application/json" id="settings">(.*?)</script>',
                                    (page / 'index.html').read_text(), re.S).group(1))
    (page / 'bench.html').write_text((HERE / 'own_file' / 'bench.html').read_text()
                                     .replace('{{CORE}}', json.dumps(settings['core'])))
    shutil.copy(HERE / 'own_file' / 'bench.js', page)
    bundle_mdb_reader(build, page)
    return page, settings['core']['wasm']


def in_page(driver, server, dictionary, call, glyph):
    driver.get('about:blank')
    driver.get(server.url + 'bench.html')
    driver.find_element(site_test.By.ID, 'file').send_keys(dictionary)
    result = driver.execute_async_script(
        'const [call, password, glyph, done] = arguments; const start = performance.now();'
        'const go = () => typeof window[call] === "function"'
        '  ? window[call](password, glyph).then(done, e => done({error: String(e)}))'
        '  : performance.now() - start > 60000 ? done({error: "bench.js did not load"})'
        '  : setTimeout(go, 5);'
        'go();',
        call, PASSWORD, glyph)
    if 'error' in result:
        raise RuntimeError(call + ': ' + result['error'])
    if call == 'benchMdbReader':
        heap = driver.execute_cdp_cmd('Runtime.getHeapUsage', {})
        result['memory'] = heap['usedSize'] + heap.get('backingStorageSize', 0)
    return result


def painted_lookups(driver, server, dictionary, glyphs, ahead):
    """Enter → painted, in the page for readers' own files with `dictionary` open; unless
    `ahead`, the box's input events are kept from the page, which so asks nothing before Enter."""
    driver.get('about:blank')
    driver.get(server.url)
    driver.find_element(site_test.By.ID, 'own-file-input').send_keys(dictionary)
    driver.execute_async_script(
        'const done = arguments[0]; const form = document.getElementById("own-file-password");'
        'const wait = () => form.hidden ? setTimeout(wait, 5) : done(); wait();')
    driver.find_element(site_test.By.ID, 'own-file-password-text').send_keys(PASSWORD + '\n')
    driver.execute_async_script(
        'const done = arguments[0]; const status = document.getElementById("own-file-status");'
        'const wait = () => status.textContent.startsWith("已打开") ? done() : setTimeout(wait, 5);'
        'wait();')
    driver.execute_script(WATCH)
    if not ahead:
        driver.execute_script('addEventListener("input", e => e.stopImmediatePropagation(), true)')
    return [type_and_enter_in(driver, glyph) for glyph in glyphs]


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    tool = str(build / 'bin' / 'velkaro-dict')
    with tempfile.TemporaryDirectory(prefix='velkaro-own-file-bench-') as scratch:
        folder = Path(scratch)
        large = folder / 'rows-100000.mdb'
        subprocess.run([str(build / 'bin' / 'open_bench'), '--write', str(large)], check=True)
        files = {'sample': (build / 'bin' / 'data' / '字库.mdb', '日'), '100,000 rows': (large, '中')}
        page, wasm = bench_page(tool, build, folder)
        packed = len(gzip.compress((page / wasm).read_bytes(), 9))
        print(f'velkaro.wasm: {(page / wasm).stat().st_size / 1e3:.0f} KB, {packed / 1e3:.0f} KB gzipped')
        server = site_test.Server(str(page))
        driver = site_test.browser(str(folder / 'profile'))
        try:
            for name, (dictionary, glyph) in files.items():
                size = dictionary.stat().st_size
                native = [tool, 'lookup', str(dictionary), '--password', PASSWORD, '--glyph', glyph,
                          '--hits']
                run(native)  # the file in the page cache
                figures = {'native': [], 'core': [], 'mdb-reader': [], 'read alone': []}
                loads = []
                for _ in range(runs):
                    wall, kib = run(native)
                    figures['native'].append((wall * 1000, kib * 1024))
                    core = in_page(driver, server, str(dictionary), 'benchCore', glyph)
                    figures['core'].append((core['total'], core['memory']))
                    loads.append(core['load'])
                    peer = in_page(driver, server, str(dictionary), 'benchMdbReader', glyph)
                    figures['mdb-reader'].append((peer['total'], peer['memory']))
                    floor = in_page(driver, server, str(dictionary), 'benchRead', glyph)
                    figures['read alone'].append((floor['total'], floor['memory']))
                print(f'{name}: {size / 2**20:.1f} MiB, glyph {glyph}, {runs} runs in turns '
                      f'(core loaded in {statistics.median(loads):.0f} ms apart)')
                print(f'  {"":<11} {"open + lookup ms":>17} {"× native":>9} {"memory MiB":>11} '
                      f'{"× file":>7}')
                # Ratios: the median of each run's, as the runs were made in turns.
                def ratio(values, to):
                    return statistics.median(a / b for (a, _), (b, _) in zip(values, figures[to]))
                for reader, values in figures.items():
                    median = statistics.median(t for t, _ in values)
                    memory = max(m for _, m in values)
                    print(f'  {reader:<11} {median:>17.0f} {ratio(values, "native"):>9.2f} '
                          f'{memory / 2**20:>11.1f} {memory / size:>7.2f}')
                print(f'  mdb-reader / core: {ratio(figures["mdb-reader"], "core"):.2f}')
            sample = str(files['sample'][0])
            glyphs = [g for g in '日月星中人大小山水火木金土天地上下左右口' * 3][:50]
            for how, ahead in (('typed', True), ('with no input event', False)):
                painted = painted_lookups(driver, server, sample, glyphs, ahead)
                print(f'sample, the page for own files: Enter to painted, median of {len(painted)} '
                      f'glyph lookups {how}: {statistics.median(painted):.1f} ms '
                      f'(max {max(painted):.1f} ms)')
        finally:
            driver.quit()
            server.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
