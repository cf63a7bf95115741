#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web edition in a real browser: Debian's chromium (chromium-driver) or WebKitGTK
(webkit2gtk-driver) driven by selenium (browsers.py), the site served by a static server on
127.0.0.1 that each test case starts and stops.

    site_test.py VELKARO_DICT SAMPLE_DICTIONARY WORK_FOLDER [chromium|webkitgtk]

A fixture dictionary with the hard cases is built with velkaro-dict build; its site and the
sample's are written with velkaro-dict site, and every answer the page draws is compared with
what velkaro-dict lookup --hits prints. Screenshots go to WORK_FOLDER.
"""
import fcntl
import functools
import http.server
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import browsers

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

VELKARO_DICT = SAMPLE = WORK = None  # from the command line
ENGINE = 'chromium'  # the browser's engine, from the command line (browsers.ENGINES)
SAMPLE_PASSWORD = 'fendaqor'

# 字形, 形音义, 拼音, 例, 相关典籍 as TSV cells (\N Null, \n a line feed, \r a carriage return).
FIXTURE = [
    ('日', '第一#行', 'jat6', '例一', '典一'),
    ('日', '第二##行', 'JAT6', '', r'\N'),        # a second hit with no 例: the window keeps 例一
    ('日', '', 'jat6', '形音义为空', '典三'),       # no glyph hit, but a candidate row
    ('日', '第一#行', 'jat6', '例一', '典一'),      # a duplicate row
    ('a', '小写', 'A', r'\N', r'\N'),             # a glyph "a" and a reading "A"
    ('A', '大写', 'a', '', ''),
    ('\U00020000', '扩展B：\U00020001#\U0002A6D6', 'jat6', '', ''),
    ('月', r'\N', 'jyut6', '', ''),               # Null notes: no glyph hit
    ('月', '月#', 'jyut6', '', ''),
    (' ', '空格字', ' ', '', ''),                 # blanks as glyph and reading
    ('星', ' 前后有空格 ', 'sing1', '  ', ' '),
    ('线', r'一\n二\r\n三\r四', 'sin3', '###', '#'),
    ('长', '长' * 3000 + '#' + 'x' * 2000, 'coeng4', '例' * 500, ''),
    ('坏', '<script>window.pwned=1</script>', 'waai6',
     '<img src=x onerror="window.pwned=1">', '<a href="javascript:window.pwned=1">点我</a>'),
    (r'\N', '无字形', 'jat6', '', ''),            # a Null glyph is no candidate
    ('', '空字形', 'hung1', '', ''),              # "" is one
    ('无音', '无读音', r'\N', '', ''),            # a Null reading is listed as ""
    ('危', '读音不能作文件名', '..', '', ''),      # "...wav" is there, but ".." names no file
]

# Waits for the page's next answer after `start`, then reads what it drew.
DRIVE_PAGE = '''
const [routes, done] = [arguments[0], arguments[arguments.length - 1]];
const results = document.getElementById('results');
const read = () => ({
  sections: [...results.querySelectorAll('section')].map(section => ({
    lookup: section.dataset.lookup,
    hits: [...section.querySelectorAll('article.hit')].map(hit => ({
      reading: hit.querySelector('a.reading').textContent,
      notes: Object.fromEntries([...hit.querySelectorAll('dd')].map(dd => [dd.dataset.box, dd.textContent])),
      sound: !!hit.querySelector('button.play'),
    })),
    candidates: [...section.querySelectorAll('a.candidate')].map(a => a.textContent),
    match: section.dataset.match,
    count: Number(section.querySelector('h2 .count')?.textContent),
    found: [...section.querySelectorAll('li.search-hit')].map(li => [
      li.querySelector('a.glyph').textContent, li.querySelector('a.reading')?.textContent ?? '',
      li.querySelector('.first-line')?.textContent ?? '']),
  })),
  prompts: [...results.querySelectorAll('[data-prompt]')].map(p => p.textContent),
});
(async () => {
  const out = [];
  for (const route of routes) {
    const before = results.dataset.shown;
    location.hash = route;
    const start = performance.now();
    while (results.dataset.shown === before && performance.now() - start < 10000) {
      await new Promise(r => setTimeout(r, 2));
    }
    out.push(results.dataset.shown === before ? {unanswered: route, hash: location.hash} : read());
  }
  done(out);
})();
'''


def link(kind, text):
    return '#' + urllib.parse.quote(kind, safe='') + '/' + urllib.parse.quote(text, safe='')


def velkaro_dict(*arguments):
    return subprocess.run([VELKARO_DICT, *arguments], check=True, capture_output=True,
                          text=True).stdout


def lookup(dictionary, password, *arguments):
    return json.loads(velkaro_dict('lookup', dictionary, '--password', password, '--hits',
                                   *arguments))


def drawn_hits(hits):
    """What the page draws of the hits that lookup --hits prints: each note that is not empty,
    every line break drawn as one."""
    return [{'reading': hit['reading'],
             'notes': {box: hit[box].replace('\r\n', '\n')
                       for box in ('Text3', 'Text4', 'Text5') if hit[box] != ''}}
            for hit in hits]


class Server:
    """A static server of `folder` on 127.0.0.1, on a port the system picks."""

    def __init__(self, folder, handler_class=None):
        handler = functools.partial(handler_class or Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.thread:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.thread.join()
            self.thread = None


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
                      '.woff2': 'font/woff2'}

    def log_message(self, *arguments):
        pass


class SlowData(Quiet):
    """Sends each data file as a distant host would: a while after it was asked for."""

    def do_GET(self):
        if '/data/' in self.path:
            time.sleep(0.5)
        super().do_GET()


def recording(paths):
    """A handler that notes in `paths` the path of each request, in the order they come."""
    class Recording(Quiet):
        def do_GET(self):
            paths.append(urllib.parse.unquote(self.path.split('?')[0]))
            super().do_GET()
    return Recording


# What the reader sees of the page: the box, the title, the visible count, where the answer's
# heading is and whether it has the focus.
READ_PLACE = '''
const heading = document.querySelector('#results [data-lookup=candidate] h2') ??
                document.querySelector('#results h2');
const status = document.getElementById('status');
return {box: document.getElementById('query').value, title: document.title,
        count: status.getBoundingClientRect().width > 1 ? status.textContent : null,
        top: heading ? heading.getBoundingClientRect().top : null, height: innerHeight,
        focused: heading !== null && document.activeElement === heading,
        lists: [...document.querySelectorAll('#results [data-lookup]')].map(s => s.dataset.lookup)};
'''

# The hits of the answer's first section as drawn_hits gives them.
READ_HITS = '''
return [...document.querySelectorAll('#results section')[0].querySelectorAll('article.hit')].map(hit => ({
  reading: hit.querySelector('a.reading').textContent,
  notes: Object.fromEntries([...hit.querySelectorAll('dd')].map(dd => [dd.dataset.box, dd.textContent]))}));
'''

WAIT_FOR_ANSWER = '''
const [before, done] = arguments;
const results = document.getElementById('results');
const start = performance.now();
const wait = () => results.dataset.shown && results.dataset.shown !== before ? done()
  : performance.now() - start > 60000 ? done('no answer within 60 s') : setTimeout(wait, 5);
wait();
'''

# Runs axe-core on the page as it is: the rules' ids and the nodes that break them.
RUN_AXE = '''
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(result => done(result.violations.map(
  violation => ({id: violation.id, nodes: violation.nodes.map(node => node.target.join(' '))}))));
'''


def axe_source():
    """axe-core from the npm registry, installed into a folder of its own in the build tree on
    first use: npm prunes from a prefix what it was not asked for, and the tests run at once."""
    folder = os.path.join(WORK, 'npm-axe')
    script = os.path.join(folder, 'node_modules', 'axe-core', 'axe.min.js')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'installing.lock'), 'w') as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(script):
            subprocess.run(['npm', 'install', '--prefix', folder, '--no-save', '--no-audit',
                            '--no-fund', 'axe-core@4.10.3'], check=True, capture_output=True)
    with open(script, encoding='utf-8') as source:
        return source.read()


def browser(profile, width=1280, height=900, engine='chromium', color_scheme=None):
    return browsers.start(engine, profile, width, height, color_scheme)


def marker_files(site):
    """The names the marker lists, each on a line of its own after its hash and size."""
    with open(os.path.join(site, '.velkaro-site'), encoding='utf-8') as marker:
        return {line.split(' ', 2)[2] for line in marker.read().split('\n')[1:] if line}


def write_tsv(path, rows):
    with open(path, 'w', encoding='utf-8') as out:
        out.write('字形\t形音义\t拼音\t例\t相关典籍\n')
        for row in rows:
            out.write('\t'.join(row) + '\n')


class SiteCase(unittest.TestCase):
    """A site written for `dictionary`, served, and a browser on it."""
    dictionary = password = None

    sites = {}  # (dictionary, arguments) → the site written for them, shared by the cases

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='velkaro-web-', dir=WORK)
        key = (cls.dictionary, tuple(cls.site_arguments()))
        if key not in SiteCase.sites:
            site = tempfile.mkdtemp(prefix='velkaro-web-site-', dir=WORK)
            shutil.rmtree(site)
            subprocess.run([VELKARO_DICT, 'site', cls.dictionary, site, '--password', cls.password,
                            *cls.site_arguments()], check=True, capture_output=True, text=True)
            SiteCase.sites[key] = site
        cls.site = SiteCase.sites[key]
        cls.server = Server(cls.site)
        cls.driver = browser(os.path.join(cls.folder, 'profile'), engine=ENGINE)

    @classmethod
    def site_arguments(cls):
        return ['--search']

    @classmethod
    def tearDownClass(cls):
        browsers.stop(cls.driver)
        cls.server.stop()
        browsers.remove_profile(cls.folder)

    def open(self, route=''):
        # A new page each time: from the same page, a link would only change the route.
        self.driver.get('about:blank')
        self.driver.get(self.server.url + route)
        self.driver.find_element(By.ID, 'results')
        self.driver.execute_async_script(
            'const done = arguments[0]; const wait = () => document.getElementById("results")'
            '.dataset.shown ? done() : setTimeout(wait, 5); wait();')

    def after(self, action):
        """Does `action` (a browser step that changes the route) and waits for the answer."""
        before = self.driver.find_element(By.ID, 'results').get_attribute('data-shown')
        action()
        self.assertIsNone(self.driver.execute_async_script(WAIT_FOR_ANSWER, before))
        return self.driver.execute_script(READ_PLACE)

    def drive(self, routes):
        pages = []
        for start in range(0, len(routes), 20):
            pages += self.driver.execute_async_script(DRIVE_PAGE, routes[start:start + 20])
        unanswered = [page for page in pages if 'unanswered' in page]
        self.assertEqual(unanswered, [], 'routes the page did not answer within 10 s')
        return pages

    def assert_same_answers(self, glyphs, readings):
        """For each glyph and reading, the page's answer equals what lookup --hits prints."""
        self.open('#')
        routes = [link('字', g) for g in glyphs] + [link('音', r) for r in readings]
        pages = self.drive(routes)
        prompts = {}
        for glyph, page in zip(glyphs, pages[:len(glyphs)]):
            window = lookup(self.dictionary, self.password, '--glyph', glyph)
            with self.subTest(glyph=glyph):
                if window['hits']:
                    self.assertEqual([s['lookup'] for s in page['sections']], ['glyph'])
                    self.assertEqual([{k: h[k] for k in ('reading', 'notes')}
                                      for h in page['sections'][0]['hits']],
                                     drawn_hits(window['hits']))
                    self.assertEqual([h['reading'] for h in window['hits']], window['List2'])
                else:
                    self.assertEqual(page['prompts'], window['prompts'])
        candidates = []
        for reading, page in zip(readings, pages[len(glyphs):]):
            window = lookup(self.dictionary, self.password, '--reading', reading)
            with self.subTest(reading=reading):
                if window['List1']:
                    self.assertEqual(page['sections'][0]['candidates'], window['List1'])
                    candidates += [(reading, i, g) for i, g in enumerate(window['List1'])]
                else:
                    self.assertEqual(page['prompts'], window['prompts'])
        # Every candidate of the fixture, or a sample of the sample's; one route for each glyph,
        # as the selection depends on the glyph alone.
        candidates = list({glyph: (reading, index, glyph)
                           for reading, index, glyph in reversed(candidates)}.values())
        candidates = candidates if len(candidates) < 60 else random.Random(20).sample(candidates, 60)
        pages = self.drive([link('选', g) for _, _, g in candidates])
        for (reading, index, glyph), page in zip(candidates, pages):
            window = lookup(self.dictionary, self.password, '--reading', reading,
                            '--select', str(index))
            with self.subTest(reading=reading, candidate=glyph):
                self.assertEqual([{k: h[k] for k in ('reading', 'notes')}
                                  for h in page['sections'][0]['hits']],
                                 drawn_hits(window['hits']))


def searched(dictionary, password, query):
    """The groups that velkaro-dict search prints for `query`, as the page draws them: each
    group's match, count and hits (a group of notes shows its first ten)."""
    done = subprocess.run([VELKARO_DICT, 'search', dictionary, query, '--password', password,
                           '--format', 'jsonl'], capture_output=True, text=True)
    assert done.returncode in (0, 1), done.stderr
    groups = []
    for line in done.stdout.splitlines():
        hit = json.loads(line)
        if not groups or groups[-1]['match'] != hit['match']:
            groups.append({'match': hit['match'], 'count': 0, 'found': []})
        groups[-1]['count'] += 1
        if hit['match'] != 'notes' or len(groups[-1]['found']) < 10:
            groups[-1]['found'].append([hit['字形'], hit['拼音'], hit['形音义']])
    return groups


def search_sections(page):
    return [{k: section[k] for k in ('match', 'count', 'found')}
            for section in page['sections'] if section['lookup'] == 'search']


class SearchAnswers:
    """The box's search: for texts that are no exact key, the groups drawn are those of
    velkaro-dict search."""
    queries = []

    def assert_same_as_search_command(self, queries):
        self.open('#')
        pages = self.drive([link('查', q) for q in queries])
        for query, page in zip(queries, pages):
            with self.subTest(query=query):
                expected = searched(self.dictionary, self.password, query)
                self.assertEqual(search_sections(page), expected)
                if not expected:
                    self.assertEqual(page['prompts'], ['未收录此汉字', '无此读音'])

    def test_search_answers_are_those_of_the_search_command(self):
        self.assert_same_as_search_command(self.queries)


class SearchCase(SearchAnswers):
    """The search on a site, whose answers velkaro-dict site prepared: suggestions come too as
    the reader types."""

    def test_suggestions_as_the_reader_types(self):
        self.open(link('查', '月'))  # suggestions come after the page's first answer
        box = self.driver.find_element(By.ID, 'query')
        box.clear()
        box.send_keys('jat')
        self.driver.execute_async_script(
            'const done = arguments[0]; const start = performance.now(); const wait = () => {'
            ' const list = document.getElementById("suggestions");'
            ' list && list.querySelector("a[data-key=JAT]") || performance.now() - start > 10000'
            ' ? done() : setTimeout(wait, 5); }; wait();')
        keys = [a.get_attribute('data-key') for a in
                self.driver.find_elements(By.CSS_SELECTOR, '#suggestions a.suggestion')]
        self.assertEqual(keys, sorted(keys))
        self.assertIn('JAT', keys)
        self.assertTrue(all(key.startswith('JAT') for key in keys), keys)
        before = self.driver.find_element(By.ID, 'results').get_attribute('data-shown')
        self.driver.find_element(By.CSS_SELECTOR, '#suggestions a[data-key=JAT]').click()
        self.driver.execute_async_script(
            'const [before, done] = arguments; const r = document.getElementById("results");'
            'const wait = () => r.dataset.shown !== before ? done() : setTimeout(wait, 5); wait();',
            before)
        glyphs = [a.text for a in self.driver.find_elements(By.CSS_SELECTOR, '#results li.search-hit a.glyph')]
        self.assertIn('日', glyphs)


    # Runs of characters that the notes hold: no file of the site holds the notes whole.
    runs_in_notes = []

    def test_a_run_the_notes_hold_is_answered_per_character_only(self):
        self.open('#')
        pages = self.drive([link('查', q) for q in self.runs_in_notes])
        for query, page in zip(self.runs_in_notes, pages):
            with self.subTest(query=query):
                groups = searched(self.dictionary, self.password, query)
                self.assertIn('notes', [group['match'] for group in groups])
                expected = [group for group in groups if group['match'] != 'notes']
                self.assertEqual(search_sections(page), expected)
                if not expected:
                    self.assertEqual(page['prompts'], ['未收录此汉字', '无此读音'])

    def test_the_first_answer_fetches_nothing_of_the_search(self):
        self.open('#')
        box = self.driver.find_element(By.ID, 'query')
        self.after(lambda: box.send_keys('日', Keys.ENTER))
        fetched = self.driver.execute_script(
            'return performance.getEntriesByType("resource").map(e => e.name)')
        self.assertTrue([name for name in fetched if '/g/' in name], fetched)
        self.assertFalse([name for name in fetched if '/search.' in name or name.endswith('/s.json')
                          or '/s/' in name], fetched)


class FixtureSite(SearchCase, SiteCase):
    # No exact key among them: a tone-free reading, a reading typed with blanks or full-width,
    # a character with a blank, words of the notes in any case, a text that finds nothing;
    # patterns of readings and of characters (a glyph of two, a blank glyph, "a" and "A", a
    # reading that is no reading key), full-width too; runs of characters (in either order, one
    # twice, one the dictionary lacks, blanks inside, a surrogate pair, a glyph of two ahead).
    queries = ['jat', 'jat6 ', 'ｊａｔ６', 'Ｊｙｕｔ', '日 ', '\u3000月', 'sCRIPT', 'pwned',
               'onerror', 'IMG', 'hung', '无此字', 'zzzz',
               'ja?6', 'J*', '*6', '？', '*', '无*', '?音', '.*', '?\U00020000', 'ｊ＊６', 'x?',
               '日月', '月日', '日月日', '日无月', '日 月', '\u3000日\u3000\u3000月 ',
               '\U00020000月', '月\U00020000', '长线坏', '无音日']
    runs_in_notes = ['第一', '扩展', '空格']

    password = 'fixture'

    @classmethod
    def setUpClass(cls):
        cls.fixture_folder = tempfile.mkdtemp(prefix='velkaro-web-fixture-', dir=WORK)
        source = os.path.join(cls.fixture_folder, 'fixture.tsv')
        write_tsv(source, FIXTURE)
        cls.dictionary = os.path.join(cls.fixture_folder, 'fixture.mdb')
        velkaro_dict('build', source, cls.dictionary, '--password', cls.password,
                     '--format', 'tsv-escaped')
        sound = os.path.join(cls.fixture_folder, 'sound')
        os.mkdir(sound)
        for name in ('jat6.wav', 'SING1.wav', '...wav'):
            subprocess.run(['sox', '-n', '-r', '8000', '-c', '1', os.path.join(sound, name),
                            'synth', '0.05', 'sine', '440'], check=True)
        cls.sound = sound
        super().setUpClass()

    @classmethod
    def site_arguments(cls):
        return ['--search', '--sound', cls.sound, '--title', '测试 <b>&</b>']

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.fixture_folder)

    def test_answers_are_those_of_the_lookups(self):
        glyphs = sorted({row[0] for row in FIXTURE if row[0] != r'\N'})
        readings = sorted({row[2] for row in FIXTURE if row[2] != r'\N'} | {'JaT6', 'x', ''})
        self.assert_same_answers(glyphs + ['日 ', '𠀁'], readings)

    def test_one_box_looks_up_both(self):
        self.open('#')
        both, glyph_only, neither, empty = self.drive(
            [link('查', 'a'), link('查', '日'), link('查', '无此字'), link('查', '')])
        self.assertEqual([s['lookup'] for s in both['sections']], ['glyph', 'reading'])
        self.assertEqual(both['sections'][1]['candidates'], ['a', 'A'])
        self.assertEqual([s['lookup'] for s in glyph_only['sections']], ['glyph'])
        self.assertEqual(len(glyph_only['sections'][0]['hits']), 3)
        self.assertEqual(neither['prompts'], ['未收录此汉字', '无此读音'])
        self.assertEqual(empty['prompts'], ['请输入一个汉字', '请输入拼音'])

    def test_the_first_line_of_the_notes_under_each_candidate(self):
        for reading in ('jat6', 'hung1', 'coeng4'):
            with self.subTest(reading=reading):
                candidates = lookup(self.dictionary, self.password, '--reading', reading)['List1']
                notes = {}
                for glyph, note, row_reading, _, _ in FIXTURE:
                    if row_reading.upper() == reading.upper() and note not in ('', r'\N'):
                        notes.setdefault(glyph, note.replace(r'\r', '\r').replace(r'\n', '\n'))
                # The line's first 16 code units, and "…" when it is longer.
                lines = [re.split('[#\r\n]', notes.get(glyph, ''))[0] for glyph in candidates]
                expected = [line if len(line.encode('utf-16-le')) <= 32 else line[:16] + '…'
                            for line in lines]
                self.open(link('音', reading))
                self.assertEqual(self.driver.execute_script(CANDIDATE_LINES), expected)
        self.assertEqual(expected[0], '长' * 16 + '…')

    def test_recordings_by_the_program_s_name_rules(self):
        self.open('#')
        [page] = self.drive([link('选', '星')])
        self.assertTrue(page['sections'][0]['hits'][0]['sound'], 'SING1.wav serves sing1')
        glyph, none, unsafe = self.drive([link('字', '日'), link('字', '线'), link('字', '危')])
        self.assertEqual([h['sound'] for h in glyph['sections'][0]['hits']], [True, True, True],
                         'jat6.wav serves jat6 and JAT6')
        self.assertEqual([h['sound'] for h in none['sections'][0]['hits']], [False])
        self.assertEqual([h['sound'] for h in unsafe['sections'][0]['hits']], [False])
        self.drive([link('字', '日')])
        volume = self.driver.execute_script('''
            let volume = null;
            const play = HTMLMediaElement.prototype.play;
            HTMLMediaElement.prototype.play = function () { volume = this.volume; return Promise.resolve(); };
            document.querySelector('button.play').click();
            HTMLMediaElement.prototype.play = play;
            return volume;''')
        self.assertEqual(volume, 0.5)

    def test_hostile_notes_are_plain_text(self):
        self.open('#')
        [page] = self.drive([link('字', '坏')])
        self.assertEqual(page['sections'][0]['hits'][0]['notes'], {
            'Text3': '<script>window.pwned=1</script>',
            'Text4': '<img src=x onerror="window.pwned=1">',
            'Text5': '<a href="javascript:window.pwned=1">点我</a>'})
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '#results img, #results script'), [])
        hrefs = [a.get_attribute('href') for a in self.driver.find_elements(By.CSS_SELECTOR, '#results a')]
        self.assertTrue(all(h.startswith(self.server.url + '#') for h in hrefs), hrefs)
        self.assertIsNone(self.driver.execute_script('return window.pwned'))
        self.assertEqual(self.driver.title, '坏 · 粤拼 waai6 · 测试 <b>&</b>')
        policy = self.driver.find_element(
            By.CSS_SELECTOR, 'meta[http-equiv="Content-Security-Policy"]').get_attribute('content')
        self.assertIn("script-src 'self'", policy)
        self.assertIn("default-src 'none'", policy)
        # An inline script put into the page does not run.
        ran = self.driver.execute_async_script('''
            const done = arguments[0];
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true';
            document.body.append(script);
            setTimeout(() => done(window.inlineRan === true), 50);''')
        self.assertFalse(ran)

    def test_keyboard_alone(self):
        self.open('')
        actions = ActionChains(self.driver)
        actions.send_keys(Keys.TAB, Keys.TAB).perform()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute('id'), 'query')
        before = self.driver.find_element(By.ID, 'results').get_attribute('data-shown')
        ActionChains(self.driver).send_keys('月', Keys.ENTER).perform()
        self.driver.execute_async_script(
            'const [before, done] = arguments; const r = document.getElementById("results");'
            'const wait = () => r.dataset.shown !== before ? done() : setTimeout(wait, 5); wait();',
            before)
        self.assertIn('月', self.driver.find_element(By.ID, 'results').text)
        self.assertIn('找到', self.driver.find_element(By.ID, 'status').text)
        # The answer's heading has the focus; on to its first link, and along it with Enter.
        self.assertEqual(self.driver.switch_to.active_element.tag_name, 'h2')
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        focused = self.driver.switch_to.active_element
        self.assertEqual(focused.get_attribute('class'), 'glyph')
        ActionChains(self.driver).send_keys(Keys.TAB, Keys.ENTER).perform()
        self.driver.execute_async_script(
            'const done = arguments[0]; const wait = () => document.querySelector('
            '"#results [data-lookup=reading]") ? done() : setTimeout(wait, 5); wait();')
        self.assertEqual(urllib.parse.unquote(self.driver.execute_script('return location.hash')),
                         '#音/jyut6')

    def test_the_box_title_and_count_follow_the_link(self):
        # By a link the reader follows: WebKit's Back passes over the routes a script set.
        self.open(link('字', '日'))
        self.after(self.driver.find_element(By.CSS_SELECTOR, '#results a.reading').click)
        back = self.after(self.driver.back)
        self.assertEqual((back['box'], back['title'], back['count']),
                         ('日', '日 · 粤拼 jat6 / JAT6 · 测试 <b>&</b>', '找到 3 条字义'))
        self.assertTrue(back['focused'])
        forward = self.after(self.driver.forward)
        self.assertEqual((forward['box'], forward['title'], forward['count']),
                         ('jat6', '粤拼 jat6 · 测试 <b>&</b>', '找到 5 个候选字'))
        [none] = self.drive([link('查', '无此字')])
        place = self.driver.execute_script(READ_PLACE)
        self.assertEqual((place['box'], place['title'], place['count']),
                         ('无此字', '无此字 · 测试 <b>&</b>', None))

    def test_a_candidate_keeps_its_list(self):
        self.open(link('音', 'jat6'))
        [wide] = [a for a in self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')
                  if a.text == '\U00020000']
        place = self.after(wide.click)
        self.assertEqual(place['lists'], ['reading', 'candidate'])
        self.assertEqual(place['box'], 'jat6')
        current = [a.text for a in self.driver.find_elements(By.CSS_SELECTOR, 'a.candidate[aria-current=true]')]
        self.assertEqual(current, ['\U00020000'])
        self.assertTrue(place['focused'])

    def test_a_character_the_dictionary_lacks(self):
        self.open('#')
        for glyph in ('无', '\U00020001', '日日'):
            with self.subTest(glyph=glyph):
                [page] = self.drive([link('选', glyph)])
                self.assertEqual(page['prompts'], ['未收录此汉字'])
                self.assertEqual(page['sections'], [])

    def test_bad_links_say_so(self):
        self.open(link('字', '日'))
        self.driver.execute_script(
            'window.uncaught = [];'
            'addEventListener("error", e => uncaught.push(String(e.message)));'
            'addEventListener("unhandledrejection", e => uncaught.push(String(e.reason)));')
        for route in ('#%E0/x', '#%E5%AD%97/%E0', '#%E5%AD%97/%ZZ', '#' + urllib.parse.quote('怪') + '/日'):
            with self.subTest(route=route):
                [page] = self.drive([route])
                self.assertEqual(page['sections'], [], 'the answer before is gone')
                self.assertEqual(len(page['prompts']), 1)
                self.assertTrue(page['prompts'][0].startswith('链接有误'), page['prompts'])
        self.assertEqual(self.driver.execute_script('return uncaught'), [])

    def test_each_failure_says_what_happened(self):
        broken = os.path.join(self.folder, 'broken')
        shutil.copytree(self.site, broken)
        [data] = os.listdir(os.path.join(broken, 'data'))
        for name in os.listdir(os.path.join(broken, 'data', data, 'g')):
            os.remove(os.path.join(broken, 'data', data, 'g', name))
        for name in os.listdir(os.path.join(broken, 'data', data, 'r')):
            with open(os.path.join(broken, 'data', data, 'r', name), 'w', encoding='utf-8') as out:
                out.write('{"JAT6":["')
        server = Server(broken)
        try:
            self.driver.get(server.url + '#')
            missing, damaged = self.drive([link('字', '日'), link('音', 'jat6')])
            server.stop()
            [offline] = self.drive([link('字', '月')])
        finally:
            server.stop()
        self.assertRegex(missing['prompts'][0], r'^网站没有送来字库数据文件 g/0\.json（HTTP 404）')
        self.assertRegex(damaged['prompts'][0], r'^字库数据文件 r/\d+\.json 已损坏')
        self.assertEqual(offline['prompts'], ['无法取得字库数据：请连上网络再查。'])

    def test_no_accessibility_violations_light_or_dark(self):
        axe = axe_source()
        # The page with no route last, when it lists the lookups before.
        routes = [link('查', '日'), link('查', 'a'), link('选', '日') + '/jat6', link('查', '无此字'),
                  '#%E0/x', '']
        main = self.driver
        for scheme in ('light', 'dark'):
            # A browser of its own for each scheme: WebKitGTK takes it from its theme at start.
            self.driver = browser(os.path.join(self.folder, 'profile-' + scheme), engine=ENGINE,
                                  color_scheme=scheme)
            try:
                self.assertEqual(self.driver.execute_script(
                    'return matchMedia("(prefers-color-scheme: dark)").matches'), scheme == 'dark')
                for route in routes:
                    self.open(route)
                    self.driver.execute_script(axe)
                    with self.subTest(scheme=scheme, route=route):
                        self.assertEqual(self.driver.execute_async_script(RUN_AXE), [])
            finally:
                browsers.stop(self.driver)
                self.driver = main

    def test_narrow_phone_and_a_shared_link_that_does_not_jump(self):
        if ENGINE != 'chromium':
            self.skipTest('WebKit has no layout-shift entries, and WebKitWebDriver neither a '
                          'script before the page\'s own nor a viewport under 447 px')
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 320, 'height': 640, 'deviceScaleFactor': 2, 'mobile': True})
        server = Server(self.site, SlowData)
        # Every layout shift from the page's start, before any of its scripts.
        watch = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
            window.layoutShifts = [];
            window.shiftWatch = new PerformanceObserver(list => layoutShifts.push(...list.getEntries()));
            shiftWatch.observe({type: 'layout-shift', buffered: true});'''})
        try:
            self.driver.get('about:blank')
            self.driver.get(server.url + link('字', '日'))
            self.assertIsNone(self.driver.execute_async_script(WAIT_FOR_ANSWER, ''))
            drawn = self.driver.execute_async_script('''
                const done = arguments[0];
                requestAnimationFrame(() => requestAnimationFrame(() => {
                  const shifts = [...layoutShifts, ...shiftWatch.takeRecords()];
                  const button = document.querySelector('#search button');
                  const words = document.createRange();
                  words.selectNodeContents(button);
                  done({shift: shifts.reduce((sum, shift) => sum + shift.value, 0),
                        lines: new Set([...words.getClientRects()].map(r => r.top)).size,
                        scroll: document.documentElement.scrollWidth, width: innerWidth});
                }));''')
        finally:
            server.stop()
            self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', watch)
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        self.assertEqual(drawn['shift'], 0, 'nothing moved once drawn')
        self.assertEqual(drawn['lines'], 1, '查询 on one line')
        self.assertLessEqual(drawn['scroll'], drawn['width'], 'no sideways scrolling')

    def test_history_and_favourites_when_the_box_is_empty(self):
        memory = '''return Object.fromEntries([...document.querySelectorAll('#results [data-memory]')].map(
            s => [s.dataset.memory, [...s.querySelectorAll('a')].map(a => [a.textContent, a.getAttribute('href')])]));'''
        self.open('')
        self.driver.execute_script('localStorage.clear()')
        self.open('')
        self.assertEqual(self.driver.execute_script(memory), {})
        self.drive([link('字', '日'), link('音', 'jat6'), link('查', '无此字'), link('字', '日')])
        self.driver.find_element(By.ID, 'favourite').click()
        self.assertEqual(self.driver.find_element(By.ID, 'favourite').get_attribute('aria-pressed'), 'true')
        self.open('')
        self.assertEqual(self.driver.execute_script(memory), {
            'velkaro-history': [['日 · 粤拼 jat6 / JAT6', link('字', '日')], ['粤拼 jat6', link('音', 'jat6')]],
            'velkaro-favourites': [['日 · 粤拼 jat6 / JAT6', link('字', '日')]]})
        self.after(self.driver.find_element(By.CSS_SELECTOR, '[data-memory=velkaro-history] button').click)
        self.assertEqual(self.driver.execute_script(memory),
                         {'velkaro-favourites': [['日 · 粤拼 jat6 / JAT6', link('字', '日')]]})
        self.assertIsNone(self.driver.execute_script('return localStorage.getItem("velkaro-history")'))
        self.after(self.driver.find_element(By.CSS_SELECTOR, '[data-memory=velkaro-favourites] button').click)
        self.assertEqual(self.driver.execute_script(memory), {})

    def test_the_history_whenever_the_box_is_emptied(self):
        recent = '''const recent = document.getElementById('recent');
            return recent.hidden ? null : Object.fromEntries([...recent.querySelectorAll('[data-memory]')].map(
              s => [s.dataset.memory, [...s.querySelectorAll('a')].map(a => a.textContent)]));'''
        self.open('')
        self.driver.execute_script('localStorage.clear()')
        self.open(link('字', '日'))
        self.after(self.driver.find_element(By.CSS_SELECTOR, '#results a.reading').click)
        box = self.driver.find_element(By.ID, 'query')
        self.assertIsNone(self.driver.execute_script(recent))
        box.send_keys(*[Keys.BACKSPACE] * len(box.get_attribute('value')))
        self.assertEqual(self.driver.execute_script(recent),
                         {'velkaro-history': ['粤拼 jat6', '日 · 粤拼 jat6 / JAT6']})
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, '#results [data-lookup=reading]'),
                        'the answer stays')
        box.send_keys('月')
        self.assertIsNone(self.driver.execute_script(recent))
        box.send_keys(Keys.BACKSPACE)
        self.driver.find_element(By.CSS_SELECTOR, '#recent [data-memory=velkaro-history] button').click()
        self.assertIsNone(self.driver.execute_script(recent))
        self.assertIsNone(self.driver.execute_script('return localStorage.getItem("velkaro-history")'))

    def test_copy_and_share_where_the_browser_offers_them(self):
        shown = '''return ['copy', 'share'].filter(id => document.getElementById(id).checkVisibility());'''
        offered = '''
            const offer = arguments[0];
            Object.defineProperty(navigator, 'share', {configurable: true, value: offer ?
              data => { window.shared = data; return Promise.resolve(); } : undefined});
            Object.defineProperty(navigator, 'clipboard', {configurable: true, value: offer ?
              {writeText: text => { window.copied = text; return Promise.resolve(); }} : undefined});'''
        self.open(link('字', '日'))
        for offer, route in ((True, link('音', 'jat6')), (False, link('字', '星'))):
            with self.subTest(offer=offer):
                self.driver.execute_script(offered, offer)
                self.drive([route])
                self.assertEqual(self.driver.execute_script(shown), ['copy', 'share'] if offer else [])
        self.driver.execute_script(offered, True)
        self.drive([link('字', '月')])
        title, url = self.driver.title, self.driver.current_url
        self.driver.find_element(By.ID, 'copy').click()
        self.driver.find_element(By.ID, 'share').click()
        self.assertEqual(self.driver.execute_async_script(
            'const done = arguments[0]; const wait = () => window.copied && window.shared ?'
            ' done([copied, shared]) : setTimeout(wait, 5); wait();'),
            [title + '\n' + url, {'title': title, 'url': url}])

    def test_printed_the_answer_alone(self):
        if ENGINE != 'chromium':
            self.skipTest('WebKitWebDriver can neither set the print media type nor print')
        self.open(link('字', '日'))
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': 'print'})
        try:
            drawn = self.driver.execute_script(
                'const shown = s => [...document.querySelectorAll(s)].filter(e => e.checkVisibility()).length;'
                'return {hits: shown("#results article.hit"), rest: shown("header, #own-file, footer, #favourite")};')
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': ''})
        self.assertEqual(drawn, {'hits': 3, 'rest': 0})

    def test_the_first_visit_fetches_only_what_it_shows_before_the_answer(self):
        paths = []
        server = Server(self.site, recording(paths))
        driver = browser(os.path.join(self.folder, 'profile-first-visit'), engine=ENGINE)
        try:
            driver.get(server.url + link('字', '日'))
            self.assertIsNone(driver.execute_async_script(WAIT_FOR_ANSWER, ''))
            # The service worker, once it has kept the files for offline use.
            driver.execute_async_script('navigator.serviceWorker.ready.then(() => arguments[0]())')
            before_answer = paths[:paths.index('/sw.js')]
            self.assertTrue([p for p in before_answer if p.endswith('/g/0.json')], paths)
            self.assertEqual([p for p in before_answer if '/r/' in p or 'fonts' in p or
                              p.endswith('.png') or 'worker' in p or p.endswith('.wasm')], [])
            self.assertEqual([p for p in paths if p.endswith('.png')], [], 'no icon it does not show')
            self.assertFalse(driver.execute_script(
                'return [...document.styleSheets].some(sheet => sheet.href && sheet.href.includes("fonts."))'))
            # A character the web font draws brings its style sheet.
            self.assertIsNone(driver.execute_async_script(
                'const [route, done] = arguments; location.hash = route;'
                'const wait = () => [...document.styleSheets].some(s => s.href && s.href.includes("fonts."))'
                ' ? done() : setTimeout(wait, 5); wait();', link('字', '\U00020000')))
        finally:
            browsers.stop(driver)
            server.stop()

    def test_the_manifest_has_a_maskable_icon(self):
        with open(os.path.join(self.site, 'index.html'), encoding='utf-8') as page:
            [name] = [part.split('"')[0] for part in page.read().split('<link rel="manifest" href="')[1:]]
        with open(os.path.join(self.site, name), encoding='utf-8') as manifest:
            icons = json.load(manifest)['icons']
        [maskable] = [icon for icon in icons if icon.get('purpose') == 'maskable']
        with open(os.path.join(self.site, maskable['src']), encoding='utf-8') as icon:
            drawing = icon.read()
        # The paper to every edge, the character drawn smaller, within the circle masks keep.
        self.assertIn('<rect width="2048" height="2048"', drawing)
        self.assertIn('scale(0.7)', drawing)

    def test_landmarks_and_labels(self):
        self.open('')
        for selector in ('header', 'main', 'footer', 'form[role=search]', '[role=status][aria-live]',
                         'label[for=query]'):
            self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, selector), selector)

    def test_link_opened_straight(self):
        self.driver.get(self.server.url + link('字', '\U00020000'))
        [page] = self.drive([link('字', 'a')])  # the page answers links at once, and then others
        self.driver.get('about:blank')
        self.driver.get(self.server.url + link('音', 'JAT6'))
        self.driver.execute_async_script(
            'const done = arguments[0]; const wait = () => document.querySelector('
            '"#results [data-lookup=reading]") ? done() : setTimeout(wait, 5); wait();')
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')[0].text, '日')

    def test_without_search_the_site_carries_none_of_it(self):
        plain = os.path.join(self.folder, 'plain')
        velkaro_dict('site', self.dictionary, plain, '--password', self.password)
        self.assertTrue([n for n in marker_files(plain) if '/s/' in n], 'the search is the default')
        bare = os.path.join(self.folder, 'bare')
        velkaro_dict('site', self.dictionary, bare, '--password', self.password, '--without-search')
        names = marker_files(bare)
        # search.js itself is on every site: it draws the groups of a reader's own file too.
        self.assertFalse([n for n in names if '/s/' in n or n.endswith('/s.json') or '/t/' in n],
                         names)
        self.assertTrue([n for n in marker_files(self.site) if '/s/' in n])
        shutil.rmtree(bare)

    def test_rebuild_replaces_the_site_whole(self):
        before = marker_files(self.site)
        again = os.path.join(self.folder, 'again')
        shutil.copytree(self.site, again)
        velkaro_dict('site', SAMPLE, again, '--password', SAMPLE_PASSWORD)
        after = marker_files(again)
        on_disk = {os.path.relpath(os.path.join(root, f), again)
                   for root, _, files in os.walk(again) for f in files} - {'.velkaro-site'}
        self.assertEqual(on_disk, after)
        self.assertTrue(before - after, 'the old edition\'s data is gone')
        shutil.rmtree(again)


# Draws every item of the answer's long lists, as a reader scrolling to their ends would: each
# list's button to draw more brought into view until none is left.
SCROLL_TO_THE_END = '''
const done = arguments[arguments.length - 1];
const start = performance.now();
const step = () => {
  const more = document.querySelector('#results button.more');
  if (!more) return done(null);
  if (performance.now() - start > 120000) return done('still more after 120 s: ' + more.textContent);
  more.scrollIntoView({block: 'end'});
  setTimeout(step, 20);
};
step();
'''


# The line under each candidate of the answer's list ('' where there is none).
CANDIDATE_LINES = '''
return [...document.querySelectorAll('#results [data-lookup=reading] li')].map(
  li => li.querySelector('.first-line')?.textContent ?? '');
'''


class BigEntries(SiteCase):
    """A character of 1,500 rows, whose data is more than five times the most a data file
    holds, and a reading of 1,200 candidates: each answer's first screen comes first, the rest
    as the reader scrolls."""
    password = 'big'
    glyph, reading = '〇', 'hot1'

    @classmethod
    def setUpClass(cls):
        cls.fixture_folder = tempfile.mkdtemp(prefix='velkaro-web-big-', dir=WORK)
        source = os.path.join(cls.fixture_folder, 'big.tsv')
        rows = [(cls.glyph, '%d号#' % i + '长' * 300, 'ling%d' % (i % 6 + 1), '例%d' % i, '')
                for i in range(1500)]
        rows += [(chr(0x4E00 + i), cls.line(i) + '#第二行', cls.reading, '', '') for i in range(1200)]
        write_tsv(source, rows)
        cls.dictionary = os.path.join(cls.fixture_folder, 'big.mdb')
        velkaro_dict('build', source, cls.dictionary, '--password', cls.password,
                     '--format', 'tsv-escaped')
        super().setUpClass()

    @classmethod
    def site_arguments(cls):
        return []

    @staticmethod
    def line(i):
        """The first line of the notes of candidate `i`: the lines of all fill several files."""
        return '第%d个' % i + '候' * 8

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.fixture_folder)

    def test_no_data_file_over_256_kb(self):
        sizes = {os.path.relpath(os.path.join(root, name), self.site):
                 os.path.getsize(os.path.join(root, name))
                 for root, _, names in os.walk(os.path.join(self.site, 'data')) for name in names}
        self.assertGreater(sum(sizes.values()), 5 * 256 * 1024)
        self.assertEqual({name: size for name, size in sizes.items() if size > 256 * 1024}, {})

    def test_the_first_screen_first_and_the_rest_as_the_reader_scrolls(self):
        hits = lookup(self.dictionary, self.password, '--glyph', self.glyph)['hits']
        candidates = lookup(self.dictionary, self.password, '--reading', self.reading)['List1']
        self.assertEqual((len(hits), len(candidates)), (1500, 1200))
        for route, drawn, count in ((link('字', self.glyph), '#results article.hit', len(hits)),
                                    (link('音', self.reading), '#results a.candidate', len(candidates))):
            with self.subTest(route=route):
                self.open(route)
                self.assertLess(len(self.driver.find_elements(By.CSS_SELECTOR, drawn)), count / 2,
                                'what is near the screen at first')
                self.assertIsNone(self.driver.execute_async_script(SCROLL_TO_THE_END))

    def test_every_row_drawn_by_the_end(self):
        hits = lookup(self.dictionary, self.password, '--glyph', self.glyph)['hits']
        candidates = lookup(self.dictionary, self.password, '--reading', self.reading)['List1']
        self.open(link('字', self.glyph))
        self.assertIsNone(self.driver.execute_async_script(SCROLL_TO_THE_END))
        drawn = self.driver.execute_script(READ_HITS)
        self.assertEqual(drawn, drawn_hits(hits))
        self.assertEqual(self.driver.find_element(By.ID, 'status').text, '找到 1500 条字义')
        self.open(link('音', self.reading))
        self.assertIsNone(self.driver.execute_async_script(SCROLL_TO_THE_END))
        self.assertEqual([a.text for a in self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')],
                         candidates)
        self.assertEqual(self.driver.execute_script(CANDIDATE_LINES),
                         [self.line(ord(glyph) - 0x4E00) for glyph in candidates])
        # The last candidate picked: its whole list above its rows, the pick marked in it.
        place = self.after(self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')[-1].click)
        self.assertEqual(place['lists'], ['reading', 'candidate'])
        self.assertTrue(place['focused'])
        self.assertTrue(0 <= place['top'] < place['height'], place)
        self.assertEqual([a.text for a in self.driver.find_elements(
            By.CSS_SELECTOR, '#results a.candidate[aria-current=true]')], [candidates[-1]])
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')), 1200)


class SampleCase(SiteCase):
    password = SAMPLE_PASSWORD

    @classmethod
    def setUpClass(cls):
        cls.dictionary = SAMPLE
        super().setUpClass()


class SampleSite(SearchCase, SampleCase):
    queries = ['jat', 'jat6 ', 'ｊａｔ６', 'nei', 'ｎｅｉ５', '日 ', 'obstruct', 'Sun', 'the',
               'ja?6', 'ｚ＊ｎｇ１', '日*', '?a',
               '日月', '月 日', '中国人', '日\U00020000月', '\U00020000\U00020001']
    runs_in_notes = ['字典', '汉语大字典', '部首']

    def test_search_finds_what_a_new_reader_types(self):
        self.open('#')
        tone_free, blank, word = self.drive([link('查', 'jat'), link('查', '日 '), link('查', 'obstruct')])
        glyphs = [hit[0] for group in search_sections(tone_free) for hit in group['found']]
        self.assertIn('日', glyphs)
        self.assertIn('一', glyphs)
        self.assertEqual(search_sections(blank)[0]['match'], 'character')
        self.assertEqual({hit[0] for hit in search_sections(blank)[0]['found']}, {'日'})
        notes = [group for group in search_sections(word) if group['match'] == 'notes']
        self.assertTrue(notes and notes[0]['found'], 'a word of the notes finds its character')

    def test_answers_are_those_of_the_lookups(self):
        rows = [json.loads(line) for line in velkaro_dict(
            'export', SAMPLE, '--password', SAMPLE_PASSWORD).splitlines()]
        pick = random.Random(20)
        glyphs = pick.sample(sorted({r['字形'] for r in rows if r['字形'] is not None}), 150)
        readings = pick.sample(sorted({r['拼音'] for r in rows if r['拼音'] is not None}), 40)
        self.assert_same_answers(glyphs, readings)

    def test_a_pick_from_a_long_list_shows_its_rows(self):
        rows = [json.loads(line) for line in velkaro_dict(
            'export', SAMPLE, '--password', SAMPLE_PASSWORD).splitlines()]
        counts = {}
        for row in rows:
            if row['拼音'] is not None and row['字形'] is not None:
                counts[row['拼音']] = counts.get(row['拼音'], 0) + 1
        reading = max(sorted(counts), key=counts.get)
        self.open('')
        site_title = self.driver.execute_script(
            'return JSON.parse(document.getElementById("settings").textContent).title')
        for width, height in ((390, 844), (1280, 800)):
            self.driver.set_window_size(width, height)
            with self.subTest(width=width):
                self.open(link('音', reading))
                self.assertIsNone(self.driver.execute_async_script(SCROLL_TO_THE_END))
                candidates = self.driver.find_elements(By.CSS_SELECTOR, '#results a.candidate')
                self.assertGreater(len(candidates), 40)
                last = candidates[-1]
                glyph = last.text
                self.driver.execute_script('arguments[0].scrollIntoView()', last)
                picked = self.after(last.click)
                back = self.after(self.driver.back)
                self.assertEqual((back['lists'], back['box'], back['title']),
                                 (['reading'], reading, '粤拼 %s · %s' % (reading, site_title)))
                for place in (picked, self.after(self.driver.forward)):
                    self.assertEqual(place['lists'], ['reading', 'candidate'])
                    self.assertTrue(0 <= place['top'] < place['height'] / 2, place)
                    self.assertTrue(place['focused'])
                    self.assertEqual(place['box'], reading)
                    self.assertTrue(place['title'].startswith(glyph + ' · 粤拼 '), place['title'])
                    self.assertTrue(place['title'].endswith(' · ' + site_title), place['title'])

    def screenshot(self, name, width, height, mobile):
        browsers.viewport(self.driver, width, height, mobile)
        self.open(link('字', '𧧝'))
        self.driver.execute_async_script('document.fonts.ready.then(arguments[0])')
        metrics = self.driver.execute_script(
            'return {scroll: document.documentElement.scrollWidth, width: innerWidth,'
            ' fonts: performance.getEntriesByType("resource").filter(e => e.name.endsWith(".woff2")).length,'
            ' small: [...document.querySelectorAll("header a, header button, header input, main a, main button, #own-file-pick")]'
            '   .filter(e => e.checkVisibility()).map(e => e.getBoundingClientRect())'
            '   .filter(r => r.height < 44 || r.width < 44).length}')
        self.assertLessEqual(metrics['scroll'], metrics['width'], 'no sideways scrolling')
        self.assertEqual(metrics['small'], 0, 'every touch target at least 44 px')
        self.assertGreaterEqual(metrics['fonts'], 1, 'the web font draws the Extension B characters')
        self.driver.save_screenshot(os.path.join(WORK, name if ENGINE == 'chromium' else ENGINE + '-' + name))

    def test_phone_and_desktop(self):
        self.screenshot('web-phone.png', 390, 844, True)
        self.screenshot('web-desktop.png', 1280, 800, False)
        browsers.clear_viewport(self.driver)


class Offline(SampleCase):

    def test_seen_entries_and_readings_without_a_network(self):
        self.open('')
        self.driver.execute_async_script(
            'const done = arguments[0]; navigator.serviceWorker.ready.then(() => {'
            ' const wait = () => navigator.serviceWorker.controller ? done() : setTimeout(wait, 10);'
            ' wait(); });')
        [seen] = self.drive([link('字', '日')])
        self.server.stop()
        self.open('')
        again, reading, unseen = self.drive(
            [link('字', '日'), link('音', 'ngaa6'), link('字', '訝')])
        self.assertEqual(again, seen)
        self.assertIn('𧧝', reading['sections'][0]['candidates'])
        self.assertEqual(unseen['prompts'], ['无法取得字库数据：请连上网络再查。'])


if __name__ == '__main__':
    VELKARO_DICT, SAMPLE, WORK = sys.argv[1:4]
    ENGINE = sys.argv[4] if len(sys.argv) > 4 else ENGINE
    if ENGINE not in browsers.ENGINES:
        sys.exit('no such engine: %s (%s)' % (ENGINE, ', '.join(browsers.ENGINES)))
    # The web font's pieces are kept in a cache folder of the test's own.
    os.environ['XDG_CACHE_HOME'] = tempfile.mkdtemp(prefix='velkaro-web-cache-', dir=WORK)
    try:
        unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
    finally:
        shutil.rmtree(os.environ['XDG_CACHE_HOME'], ignore_errors=True)
        for site in SiteCase.sites.values():
            shutil.rmtree(site, ignore_errors=True)
