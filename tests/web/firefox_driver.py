# SPDX-License-Identifier: GPL-3.0-or-later
"""Debian's firefox-esr behind the few calls of selenium's WebDriver that the web tests make
(get, execute_script, execute_async_script, find_element and its elements' send_keys, click,
clear and get_attribute, back, forward, save_screenshot, quit), driven by firefox_driver.mjs
through WebDriver BiDi: Debian has no geckodriver, and puppeteer-core (from the npm registry,
installed into the work folder on first use) speaks BiDi."""
import json
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
PUPPETEER = 'puppeteer-core@24.43.1'


def available():
    return bool(shutil.which('node') and shutil.which('npm') and shutil.which('firefox-esr'))


def npm_prefix(work):
    """puppeteer-core in a folder of this module's own (npm prunes from a prefix what it was
    not asked for, and other tests install theirs at the same time)."""
    prefix = os.path.join(work, 'npm-firefox-driver')
    if not os.path.isdir(os.path.join(prefix, 'node_modules', 'puppeteer-core')):
        subprocess.run(['npm', 'install', '--prefix', prefix, '--no-save', '--no-audit',
                        '--no-fund', PUPPETEER], check=True, capture_output=True)
    return prefix


class Element:
    def __init__(self, driver, handle):
        self.driver, self.handle = driver, handle

    def send_keys(self, text):
        self.driver.call('keys', element=self.handle, text=text)

    def click(self):
        self.driver.call('click', element=self.handle)

    def clear(self):
        self.driver.call('clear', element=self.handle)

    def get_attribute(self, name):
        return self.driver.call('attribute', element=self.handle, name=name)


class Firefox:
    def __init__(self, work, profile):
        self.process = subprocess.Popen(
            ['node', os.path.join(HERE, 'firefox_driver.mjs'), npm_prefix(work), profile],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding='utf-8')
        self.count = 0

    def call(self, command, **given):
        self.count += 1
        self.process.stdin.write(json.dumps({'id': self.count, 'command': command, **given}) + '\n')
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError('firefox_driver.mjs ended (exit %s)' % self.process.wait())
        answer = json.loads(line)
        if 'error' in answer:
            raise RuntimeError(answer['error'])
        return self.value(answer['value'])

    def value(self, value):
        if isinstance(value, dict) and set(value) == {'elementHandle'}:
            return Element(self, value)
        if isinstance(value, list):
            return [self.value(item) for item in value]
        if isinstance(value, dict):
            return {key: self.value(item) for key, item in value.items()}
        return value

    def run(self, body, args, is_async):
        return self.call('script', body=body, isAsync=is_async,
                         args=[a.handle if isinstance(a, Element) else a for a in args])

    def get(self, url):
        self.call('get', url=url)

    def execute_script(self, body, *args):
        return self.run(body, args, False)

    def execute_async_script(self, body, *args):
        return self.run(body, args, True)

    def find_element(self, using, value):
        return self.call('find', using=using, value=value)

    def back(self):
        self.call('back')

    def forward(self):
        self.call('forward')

    def save_screenshot(self, file):
        self.call('screenshot', file=file)

    def quit(self):
        try:
            self.call('quit')
        finally:
            self.process.stdin.close()
            self.process.wait()
            self.process.stdout.close()
