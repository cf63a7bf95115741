#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web edition as Lighthouse scores it: the sample's site, on the page's own address and
on a shared link.

Usage: bench/lighthouse_bench.py [--plain-host] BUILD_DIR [RUNS]

The sample dictionary's site (velkaro-dict site) is served on 127.0.0.1 by a static server of
this script's own, which sends the headers docs/web.md asks of a host (the Content-Security-
Policy, nosniff, no referrer, the caching of the hashed files) and gzips text as a host does;
with --plain-host, by the tests' server instead, which sends none of them and nothing gzipped.
Lighthouse 12 (from the npm registry, installed into BUILD_DIR/bench-npm-lighthouse on first
run, never into the source tree) drives Debian's chromium, headless, in its default mobile form
(a phone's screen, a slow 4G network and a 4× slower processor, simulated) RUNS times (3 by
default) on each address, each run with a new profile; printed are the medians of the four
category scores and of the main metrics, and what Lighthouse blames in the last run: each
performance audit it does not pass, and each failed audit of a category under 100.
"""

import gzip
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'web'))

import site_test  # noqa: E402 (the tests' static server)

PASSWORD = 'fendaqor'
LIGHTHOUSE = 'lighthouse@12.8.2'
CHROMIUM = '/usr/bin/chromium'
CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo']
METRICS = [('first-contentful-paint', 'FCP', 'ms'), ('largest-contentful-paint', 'LCP', 'ms'),
           ('total-blocking-time', 'TBT', 'ms'), ('cumulative-layout-shift', 'CLS', ''),
           ('speed-index', 'Speed Index', 'ms')]
POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; font-src 'self'; media-src 'self'; connect-src 'self'; "
          "manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'; "
          "frame-ancestors 'none'")
COMPRESSED = ('.html', '.js', '.css', '.json', '.webmanifest', '.svg', '.wasm', '.txt')


class Host(site_test.Quiet):
    """A static host as docs/web.md describes one: its headers, and text sent gzipped."""

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if (not path.endswith(COMPRESSED) or not os.path.isfile(path)
                or 'gzip' not in self.headers.get('Accept-Encoding', '')):
            return super().send_head()
        body = gzip.compress(Path(path).read_bytes(), 6)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return io.BytesIO(body)  # sent by do_GET, left by do_HEAD

    def end_headers(self):
        name = os.path.basename(urllib.parse.urlsplit(self.path).path) or 'index.html'
        self.send_header('Content-Security-Policy', POLICY)
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.send_header('Referrer-Policy', 'no-referrer')
        self.send_header('Cache-Control', 'no-cache' if name in ('index.html', 'sw.js')
                         else 'max-age=31536000, immutable')
        super().end_headers()


def lighthouse(build):
    """The lighthouse command, installed on first use into a folder of its own (npm prunes from
    a prefix what it was not asked for)."""
    prefix = build / 'bench-npm-lighthouse'
    command = prefix / 'node_modules' / '.bin' / 'lighthouse'
    if not command.exists():
        prefix.mkdir(exist_ok=True)
        (prefix / 'package.json').write_text('{"private": true}\n')
        subprocess.run(['npm', 'install', '--no-audit', '--no-fund', '--prefix', str(prefix),
                        LIGHTHOUSE], check=True, capture_output=True)
    return command


def score(command, url, folder):
    """One Lighthouse run of `url` in a new chromium profile; its report."""
    profile = tempfile.mkdtemp(dir=folder)
    report = Path(folder, 'report.json')
    flags = ['--headless=new', '--user-data-dir=' + profile]
    if os.geteuid() == 0:
        flags.append('--no-sandbox')  # chromium's sandbox refuses to run as root
    try:
        subprocess.run([str(command), url, '--quiet', '--output=json', '--output-path=' + str(report),
                        '--only-categories=' + ','.join(CATEGORIES),
                        '--chrome-flags=' + ' '.join(flags)],
                       check=True, env=dict(os.environ, CHROME_PATH=CHROMIUM),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return json.loads(report.read_text())
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def blamed(report):
    """What a report holds against the page: the performance audits it does not pass (with the
    time or bytes Lighthouse reckons they cost), and the failed audits of the other categories
    that are under 100."""
    lines = []
    audits = report['audits']
    for category in CATEGORIES:
        entry = report['categories'][category]
        if category != 'performance' and entry['score'] == 1:
            continue
        for ref in entry['auditRefs']:
            audit = audits[ref['id']]
            if ref.get('group') == 'metrics' or audit['scoreDisplayMode'] in (
                    'notApplicable', 'manual', 'informative', 'error') or audit['score'] is None:
                continue
            if audit['score'] >= (0.9 if category == 'performance' else 1):
                continue
            savings = ', '.join(f'{k} {v:.0f}' if k != 'CLS' else f'{k} {v:.3f}'
                                for k, v in (audit.get('metricSavings') or {}).items() if v)
            shown = audit.get('displayValue') or ''
            lines.append(f'    {category}: {audit["title"]} (score {audit["score"]:.2f}'
                         f'{"; " + shown if shown else ""}{"; saves " + savings if savings else ""})')
            items = (audit.get('details') or {}).get('items') or []
            named = sorted({urllib.parse.urlsplit(item['url']).path for item in items
                            if isinstance(item, dict) and isinstance(item.get('url'), str)})
            if named:
                lines.append('      ' + ' '.join(named))
    return lines


def main():
    arguments = sys.argv[1:]
    plain = arguments[:1] == ['--plain-host']
    if plain:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(arguments[0]).resolve()
    runs = int(arguments[1]) if len(arguments) == 2 else 3
    command = lighthouse(build)
    with tempfile.TemporaryDirectory() as folder:
        site = Path(folder, 'site')
        subprocess.run([str(build / 'bin' / 'velkaro-dict'), 'site',
                        str(build / 'bin' / 'data' / '字库.mdb'), str(site), '--password', PASSWORD],
                       check=True, capture_output=True)
        server = site_test.Server(str(site), site_test.Quiet if plain else Host)
        addresses = {'/': server.url,
                     '/#字/日': server.url + '#' + urllib.parse.quote('字/日')}
        try:
            for name, url in addresses.items():
                reports = [score(command, url, folder) for _ in range(runs)]
                print(f'{name}  (Lighthouse {reports[-1]["lighthouseVersion"]}, mobile, '
                      f'median of {runs})')
                print('  ' + ', '.join(
                    f'{reports[-1]["categories"][c]["title"]} '
                    f'{statistics.median(r["categories"][c]["score"] * 100 for r in reports):.0f}'
                    for c in CATEGORIES))
                print('  ' + ', '.join(
                    f'{label} ' + (f'{statistics.median(values):.3f}' if not unit else
                                   f'{statistics.median(values):.0f} {unit}')
                    for key, label, unit in METRICS
                    for values in [[r['audits'][key]['numericValue'] for r in reports]]))
                lines = blamed(reports[-1])
                if lines:
                    print('  blamed (last run):')
                    print('\n'.join(lines))
        finally:
            server.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
