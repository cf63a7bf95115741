#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reader's own dictionary file in the page that velkaro-dict site --without-dictionary
writes, in Debian's chromium: the file is picked, opened by the program's core (WebAssembly) in
the page's worker, and every answer is compared with velkaro-dict lookup and search on the same
file; a file that will not open gives the tool's own message. The static server logs every request, and
none may carry the file. The same cases run in firefox-esr (firefox_driver.py) and in WebKitGTK
(webkit2gtk-driver's WebKitWebDriver and its MiniBrowser, on an Xvfb display of their own).

    own_file_test.py VELKARO_DICT SAMPLE_DICTIONARY WORK_FOLDER
"""
import functools
import os
import random
import json
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browsers
import firefox_driver
import site_test
from site_test import link

# Waits until the page has done with the file given: opened, refused, or asking for a password.
WAIT_FOR_OPEN = '''
const done = arguments[arguments.length - 1];
const status = document.getElementById('own-file-status');
const form = document.getElementById('own-file-password');
const start = performance.now();
const wait = () => {
  const text = status.textContent;
  if (text.startsWith('已打开') || status.hasAttribute('data-error')) {
    done({opened: text.startsWith('已打开'), text, asks: !form.hidden});
  } else if (performance.now() - start > 120000) {
    done({opened: false, text: 'no answer: ' + text, asks: !form.hidden});
  } else {
    setTimeout(wait, 5);
  }
};
wait();
'''


class Logging(site_test.Quiet):
    """Serves the page, and records each request: method, path, headers and body length."""

    def log_request(self, code='-', size='-'):
        self.server.requests.append({
            'method': self.command, 'path': self.path, 'headers': dict(self.headers),
            'body': int(self.headers.get('Content-Length') or 0)})


class LoggingServer(site_test.Server):

    def __init__(self, folder):
        handler = functools.partial(Logging, directory=folder)
        self.httpd = site_test.http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.httpd.requests = []
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def requests(self):
        return self.httpd.requests


def tool_message(dictionary, password):
    """What velkaro-dict lookup says of `dictionary`, run in its folder (so that it names the file
    as the page does), without its "velkaro-dict: " in front."""
    arguments = [site_test.VELKARO_DICT, 'lookup', os.path.basename(dictionary), '--glyph', '日']
    if password:
        arguments += ['--password', password]
    run = subprocess.run(arguments, cwd=os.path.dirname(dictionary), capture_output=True, text=True)
    assert run.returncode != 0, run.stdout
    return run.stderr.strip().removeprefix('velkaro-dict: ')


def webkit_browser(profile):
    return browsers.start('webkitgtk', profile)


class OwnFileCase(site_test.SiteCase):
    """The page with no dictionary of its own, served; the reader's file opened in it."""
    page = None
    browser = staticmethod(site_test.browser)
    screenshot = 'web-own-file.png'

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='velkaro-own-file-', dir=site_test.WORK)
        if OwnFileCase.page is None:
            OwnFileCase.page = os.path.join(tempfile.mkdtemp(prefix='velkaro-own-page-',
                                                             dir=site_test.WORK), 'page')
            site_test.velkaro_dict('site', '--without-dictionary', OwnFileCase.page)
        cls.site = OwnFileCase.page
        cls.server = LoggingServer(cls.site)
        cls.driver = cls.browser(os.path.join(cls.folder, 'profile'))

    def load(self, route=''):
        self.driver.get('about:blank')
        self.driver.get(self.server.url + route)
        self.driver.execute_async_script(
            'const done = arguments[0]; const wait = () => document.getElementById("results")'
            '.dataset.shown ? done() : setTimeout(wait, 5); wait();')

    def give_file(self, path):
        self.driver.find_element(By.ID, 'own-file-input').send_keys(path)
        return self.driver.execute_async_script(WAIT_FOR_OPEN)

    def type_password(self, password, remember=False):
        self.driver.execute_script('document.getElementById("own-file-status").textContent = "";'
                                   'document.getElementById("own-file-status").removeAttribute("data-error");')
        field = self.driver.find_element(By.ID, 'own-file-password-text')
        field.clear()
        field.send_keys(password)
        if remember:
            self.driver.find_element(By.ID, 'own-file-remember').click()
        self.driver.find_element(By.CSS_SELECTOR, '#own-file-password button[type=submit]').click()
        return self.driver.execute_async_script(WAIT_FOR_OPEN)

    def open_own(self, path, password):
        given = self.give_file(path)
        if given['asks']:
            given = self.type_password(password)
        self.assertTrue(given['opened'], given['text'])
        return given

    def open(self, route=''):
        """The page, and in it the case's dictionary (what SiteCase's comparisons start from)."""
        self.load(route)
        self.open_own(self.dictionary, self.password)

    def assert_no_request_carries_the_file(self, before=0):
        name = os.path.basename(self.dictionary)
        for request in self.server.requests[before:]:
            with self.subTest(request=request['path']):
                self.assertIn(request['method'], ('GET', 'HEAD'))
                self.assertEqual(request['body'], 0)
                self.assertNotIn(name, request['path'])
                self.assertNotIn(name.encode().hex(), request['path'])


class FixtureFile(site_test.SearchAnswers, OwnFileCase):
    # No exact key among them: a tone-free reading, a character with a blank, a reading typed
    # full-width, words of the notes in any case, similar sounds (-k for -t, -n for -ng), a
    # text that finds nothing; runs of characters (one the dictionary lacks, blanks between, a
    # surrogate pair), whose notes groups the core gives as the tool does.
    queries = ['jat', '日 ', 'ｊａｔ６', 'sCRIPT', 'IMG', 'jak6', 'sin1', 'zzzz',
               '日月', '日无月', '日 月', '𠀀月']
    password = 'fixture'

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        source = os.path.join(cls.folder, 'fixture.tsv')
        site_test.write_tsv(source, site_test.FIXTURE)
        cls.dictionary = os.path.join(cls.folder, '测试字库.mdb')
        site_test.velkaro_dict('build', source, cls.dictionary, '--password', cls.password,
                               '--format', 'tsv-escaped')

    def test_answers_are_those_of_the_lookups(self):
        before = len(self.server.requests)
        glyphs = sorted({row[0] for row in site_test.FIXTURE if row[0] != r'\N'})
        readings = sorted({row[2] for row in site_test.FIXTURE if row[2] != r'\N'} | {'JaT6', 'x', ''})
        self.assert_same_answers(glyphs + ['日 ', '𠀁'], readings)
        self.assert_no_request_carries_the_file(before)

    def test_one_box_looks_up_both(self):
        self.open('#')
        both, neither, empty = self.drive([link('查', 'a'), link('查', '无此字'), link('查', '')])
        self.assertEqual([s['lookup'] for s in both['sections']], ['glyph', 'reading'])
        self.assertEqual(both['sections'][1]['candidates'],
                         json.loads(site_test.velkaro_dict('lookup', self.dictionary, '--password',
                                                           self.password, '--reading', 'a'))['List1'])
        self.assertEqual(neither['prompts'], ['未收录此汉字', '无此读音'])
        self.assertEqual(empty['prompts'], ['请输入一个汉字', '请输入拼音'])

    def test_enter_answers_what_the_box_holds_and_back_returns(self):
        # Typed key by key (the page asks the core as the reader types), or put into the box by
        # a script with no input event (the page has asked nothing of it before Enter).
        read = ('return {box: document.getElementById("query").value, '
                'readings: [...document.querySelectorAll("#results [data-lookup=glyph] a.reading")]'
                '.map(a => a.textContent), candidates: [...document.querySelectorAll('
                '"#results a.candidate")].map(a => a.textContent)}')

        def expected(text):
            glyph = site_test.lookup(self.dictionary, self.password, '--glyph', text)
            reading = site_test.lookup(self.dictionary, self.password, '--reading', text)
            return {'box': text, 'readings': glyph['List2'], 'candidates': reading['List1']}

        def typed(text):
            field = self.driver.find_element(By.ID, 'query')
            self.driver.execute_script('arguments[0].value = ""; arguments[0].focus()', field)
            field.send_keys(text + Keys.ENTER)

        def put(text):
            self.driver.execute_script('const field = document.getElementById("query");'
                                       'field.value = arguments[0]; field.form.requestSubmit()', text)

        self.open('#')
        steps = [(typed, '日'), (typed, 'jat6'), (typed, 'a'), (put, '月'), (put, 'a')]
        for enter, text in steps:
            with self.subTest(enter=enter.__name__, text=text):
                self.after(lambda: enter(text))
                self.assertEqual(self.driver.execute_script(read), expected(text))
        for move, text in [('back', '月'), ('back', 'a'), ('back', 'jat6'), ('forward', 'a')]:
            with self.subTest(move=move, text=text):
                self.after(getattr(self.driver, move))
                self.assertEqual(self.driver.execute_script(read), expected(text))

    def test_files_that_do_not_open_give_the_tool_s_messages(self):
        with open(self.dictionary, 'rb') as whole:
            good = whole.read()
        damaged = bytearray(good)
        damaged[4096 * 2:4096 * 3] = bytes(4096)  # a page of the catalog or the table, zeroed
        cases = [  # name, bytes, password typed at the page's request (None: never asked)
            ('没有密码.mdb', good, ''),
            ('密码不对.mdb', good, 'nope'),
            ('截断.mdb', good[:len(good) - 100], None),
            ('损坏.mdb', bytes(damaged), 'fixture'),
            ('不是字库.mdb', '字形\t拼音\n日\tjat6\n'.encode(), None),
            ('压缩包.mdb', b'PK\x03\x04' + bytes(8188), None),
            ('空.mdb', b'', None),
        ]
        self.load('#')
        before = len(self.server.requests)
        for name, content, password in cases:
            path = os.path.join(self.folder, name)
            with open(path, 'wb') as out:
                out.write(content)
            with self.subTest(file=name):
                given = self.give_file(path)
                if password is not None:
                    self.assertTrue(given['asks'])
                    self.assertEqual(given['text'], tool_message(path, ''))
                    if password:
                        given = self.type_password(password)
                self.assertFalse(given['opened'])
                self.assertEqual(given['text'], tool_message(path, password))
        self.assert_no_request_carries_the_file(before)

    def test_password_kept_only_when_asked(self):
        stored = 'return Object.keys(localStorage).filter(k => k.startsWith("velkaro-password"))'
        self.load('#')
        self.driver.execute_script('localStorage.clear()')
        self.open_own(self.dictionary, self.password)
        self.assertEqual(self.driver.execute_script(stored), [])
        self.load('#')
        self.assertTrue(self.give_file(self.dictionary)['asks'])
        self.assertTrue(self.type_password(self.password, remember=True)['opened'])
        self.assertEqual(self.driver.execute_script(stored), ['velkaro-password:测试字库.mdb'])
        self.load('#')
        given = self.give_file(self.dictionary)
        self.assertTrue(given['opened'], given['text'])
        self.driver.execute_script('localStorage.clear()')

    def test_a_file_dropped_on_the_page_opens(self):
        self.load('#')
        # A file input of the test's own gives the File that the drop then carries.
        carrier = self.driver.execute_script(
            'const input = document.createElement("input"); input.type = "file";'
            'document.body.append(input); return input;')
        carrier.send_keys(self.dictionary)
        self.driver.execute_script(
            'const drop = new DataTransfer(); drop.items.add(arguments[0].files[0]);'
            'for (const type of ["dragover", "drop"]) document.body.dispatchEvent('
            '  new DragEvent(type, {dataTransfer: drop, bubbles: true, cancelable: true}));',
            carrier)
        given = self.driver.execute_async_script(WAIT_FOR_OPEN)
        self.assertTrue(given['asks'], given['text'])
        # The form drawn before the picture is taken (two frames on).
        self.driver.execute_async_script('const done = arguments[0];'
                                         'requestAnimationFrame(() => requestAnimationFrame(done))')
        self.driver.save_screenshot(os.path.join(site_test.WORK, self.screenshot))
        self.assertTrue(self.type_password(self.password)['opened'])
        [page] = self.drive([link('字', '日')])
        self.assertEqual(len(page['sections'][0]['hits']),
                         len(site_test.lookup(self.dictionary, self.password, '--glyph', '日')['hits']))

    def test_before_a_file_the_page_asks_for_one(self):
        self.load(link('字', '日'))
        [page] = self.drive([link('音', 'jat6')])
        self.assertEqual(page['prompts'], ['请先打开自己的字库文件。'])

    def test_offline_once_loaded(self):
        self.load('#')
        self.driver.execute_async_script(
            'const done = arguments[0]; navigator.serviceWorker.ready.then(() => {'
            ' const wait = () => navigator.serviceWorker.controller ? done() : setTimeout(wait, 10);'
            ' wait(); });')
        self.server.stop()
        try:
            self.open('#')
            [page] = self.drive([link('字', '日')])
            window = site_test.lookup(self.dictionary, self.password, '--glyph', '日')
            self.assertEqual([{k: h[k] for k in ('reading', 'notes')} for h in page['sections'][0]['hits']],
                             site_test.drawn_hits(window['hits']))
        finally:
            self.__class__.server = LoggingServer(self.site)


class SampleFile(site_test.SearchAnswers, OwnFileCase):
    queries = ['jat', 'ｊａｔ６', 'nei', '日 ', 'obstruct', 'Sun', 'the', 'jak', '日月', '字典']
    password = site_test.SAMPLE_PASSWORD

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.dictionary = site_test.SAMPLE

    def test_answers_are_those_of_the_lookups(self):
        before = len(self.server.requests)
        rows = [json.loads(line) for line in site_test.velkaro_dict(
            'export', site_test.SAMPLE, '--password', site_test.SAMPLE_PASSWORD).splitlines()]
        pick = random.Random(31)
        glyphs = pick.sample(sorted({r['字形'] for r in rows if r['字形'] is not None}), 150)
        readings = pick.sample(sorted({r['拼音'] for r in rows if r['拼音'] is not None}), 40)
        self.assert_same_answers(glyphs, readings)
        self.assert_no_request_carries_the_file(before)


def firefox_browser(profile):
    return firefox_driver.Firefox(site_test.WORK, profile)


# The same cases in firefox-esr and WebKitGTK, each skipped where its browser is not installed.
for engine, start_browser, present, lacking in [
        ('Firefox', firefox_browser, firefox_driver.available(), 'firefox-esr or nodejs'),
        ('WebKit', webkit_browser, browsers.webkitgtk_available(), 'webkit2gtk-driver or Xvfb')]:
    for case in (FixtureFile, SampleFile):
        name = engine + case.__name__
        globals()[name] = unittest.skipUnless(present, lacking + ' is not installed')(
            type(name, (case,), {'browser': staticmethod(start_browser),
                                 'screenshot': 'web-own-file-' + engine.lower() + '.png'}))
del case  # else the loader finds the last case a second time under this name


if __name__ == '__main__':
    site_test.VELKARO_DICT, site_test.SAMPLE, site_test.WORK = sys.argv[1:4]
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        if OwnFileCase.page:
            shutil.rmtree(os.path.dirname(OwnFileCase.page), ignore_errors=True)
