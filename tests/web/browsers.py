# SPDX-License-Identifier: GPL-3.0-or-later
"""The browsers the web tests drive through selenium, chosen in one place: Debian's chromium
(chromium-driver), or WebKitGTK (webkit2gtk-driver's WebKitWebDriver with the MiniBrowser of
libwebkit2gtk-4.1) on an X server of its own (Xvfb).

    driver = browsers.start(engine, profile, width, height)   # engine: 'chromium' or 'webkitgtk'
    browsers.stop(driver)
"""
import glob
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver

ENGINES = ('chromium', 'webkitgtk')


def chromium(profile, width, height, color_scheme):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for flag in ('--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--disable-extensions', '--lang=zh-CN',
                 # The tests change the route hundreds of times in seconds, which Chromium
                 # otherwise throttles, dropping some.
                 '--disable-ipc-flooding-protection',
                 '--user-data-dir=' + profile, '--window-size=%d,%d' % (width, height)):
        options.add_argument(flag)
    # Chromium will not start as root with its sandbox; nowhere else is it turned off.
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    from selenium.webdriver.chrome.service import Service
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
    if color_scheme:
        driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
            'features': [{'name': 'prefers-color-scheme', 'value': color_scheme}]})
    return driver


class VirtualDisplay:
    """An Xvfb of its own, on the display number it picks itself (-displayfd)."""

    def __init__(self, width, height):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '%dx%dx24' % (width, height),
             '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.server.kill()
            self.server.wait()
            raise RuntimeError('Xvfb did not start')
        self.display = ':' + number

    def stop(self):
        self.server.terminate()
        self.server.wait()


def minibrowser():
    found = glob.glob('/usr/lib/*/webkit2gtk-4.1/MiniBrowser')
    if not found:
        raise RuntimeError('no MiniBrowser: setup.sh installs webkit2gtk-driver and libwebkit2gtk-4.1')
    return found[0]


def webkitgtk_available():
    """Whether WebKitGTK can be driven here: WebKitWebDriver, the MiniBrowser and Xvfb."""
    return bool(shutil.which('WebKitWebDriver') and shutil.which('Xvfb')
                and glob.glob('/usr/lib/*/webkit2gtk-4.1/MiniBrowser'))


def webkitgtk(profile, width, height, color_scheme):
    os.makedirs(profile, exist_ok=True)
    display = VirtualDisplay(max(width, 1280) + 100, max(height, 900) + 100)
    # The browser's own folders in the profile, so that no test reads or keeps another's.
    environment = dict(os.environ, DISPLAY=display.display,
                       XDG_CACHE_HOME=os.path.join(profile, 'cache'),
                       XDG_DATA_HOME=os.path.join(profile, 'data'),
                       XDG_CONFIG_HOME=os.path.join(profile, 'config'),
                       XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix='runtime-', dir=profile),
                       LANGUAGE='zh_CN')
    if color_scheme:
        environment['GTK_THEME'] = 'Adwaita:dark' if color_scheme == 'dark' else 'Adwaita'
    options = webdriver.WebKitGTKOptions()
    options.binary_location = minibrowser()
    options.add_argument('--automation')
    from selenium.webdriver.webkitgtk.service import Service
    service = Service(shutil.which('WebKitWebDriver'), env=environment)
    try:
        service.start()
        driver = webdriver.Remote(command_executor=service.service_url, options=options)
    except BaseException:
        service.stop()
        display.stop()
        raise
    # The browser runs on this machine: a file input takes a local path, as with selenium's own
    # local drivers (a remote one would upload the file through a command WebKitWebDriver lacks).
    driver._is_remote = False
    driver.velkaro_stops = (service.stop, display.stop)
    driver.set_window_size(width, height)
    return driver


def start(engine, profile, width=1280, height=900, color_scheme=None):
    """A driver on `engine`'s browser with its own profile folder; color_scheme 'dark' or
    'light' sets what prefers-color-scheme answers, else the browser's own."""
    driver = {'chromium': chromium, 'webkitgtk': webkitgtk}[engine](profile, width, height,
                                                                   color_scheme)
    driver.velkaro_engine = engine
    driver.set_script_timeout(300)
    return driver


def viewport(driver, width, height, mobile=False):
    """Makes the page's viewport `width` × `height` CSS px (a phone's, with its pixel ratio 2,
    when `mobile`, in Chromium); gives back the width it has, which a WebKitGTK window keeps
    above its toolbar's least."""
    if driver.velkaro_engine == 'chromium':
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2 if mobile else 1,
            'mobile': mobile})
    else:
        driver.set_window_size(width, height)
        inner = driver.execute_script('return [innerWidth, innerHeight]')
        driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
    return driver.execute_script('return innerWidth')


def clear_viewport(driver):
    if driver.velkaro_engine == 'chromium':
        driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def stop(driver):
    driver.quit()
    for stop_part in getattr(driver, 'velkaro_stops', ()):
        stop_part()


def remove_profile(folder):
    """Removes a folder that holds a profile: a browser's helper processes may still be writing
    into it for a moment after it has quit."""
    for _ in range(600):
        try:
            shutil.rmtree(folder)
            return
        except OSError:
            if not os.path.exists(folder):
                return
            time.sleep(0.05)
    shutil.rmtree(folder)
