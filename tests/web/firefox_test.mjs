// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's reader flows in Debian's firefox-esr, driven through WebDriver BiDi by
// puppeteer-core (from the npm registry, installed into WORK_FOLDER on the first run): the
// sample's site, served from 127.0.0.1 by a server that can also fail on purpose.
//
//     node firefox_test.mjs VELKARO_DICT SAMPLE_DICTIONARY WORK_FOLDER
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import assert from 'node:assert/strict';
import {test, after as afterAll} from 'node:test';

const [velkaroDict, sample, work] = process.argv.slice(2);
const password = 'fendaqor';

// A package from the npm registry, in a folder of its own in the build tree: npm prunes from a
// prefix what it was not asked for, and other tests install theirs at the same time.
function installed(name, version) {
  const prefix = path.join(work, 'npm-' + name);
  if (!fs.existsSync(path.join(prefix, 'node_modules', name))) {
    execFileSync('npm', ['install', '--prefix', prefix, '--no-save', '--no-audit', '--no-fund',
                         `${name}@${version}`], {stdio: 'ignore'});
  }
  return createRequire(path.join(prefix, 'package.json'));
}
const puppeteer = installed('puppeteer-core', '24.43.1')('puppeteer-core');
const firefox = execFileSync('sh', ['-c', 'command -v firefox-esr'], {encoding: 'utf8'}).trim();

const folder = fs.mkdtempSync(path.join(work, 'velkaro-firefox-'));
const site = path.join(folder, 'site');
execFileSync(velkaroDict, ['site', sample, site, '--password', password], {stdio: 'ignore'});
const rows = execFileSync(velkaroDict, ['export', sample, '--password', password], {encoding: 'utf8', maxBuffer: 1 << 28})
  .split('\n').filter(Boolean).map(line => JSON.parse(line));

// How the server answers data files: as they are, 'missing' (404), 'damaged' (cut short) or
// 'down' (the connection dropped).
let dataMode = 'as they are';
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
               '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.txt': 'text/plain'};
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  if (name.startsWith('/data/') && dataMode !== 'as they are') {
    if (dataMode === 'down') return request.socket.destroy();
    if (dataMode === 'missing') return response.writeHead(404).end();
    return response.writeHead(200, {'content-type': 'application/json'}).end('{"');
  }
  const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    return response.writeHead(404).end();
  }
  response.writeHead(200, {'content-type': types[path.extname(file)] ?? 'application/octet-stream'});
  response.end(fs.readFileSync(file));
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

// Firefox with a profile of its own; `scheme` ('light' or 'dark') what prefers-color-scheme
// answers, else the system's.
const launch = (profile, scheme) => puppeteer.launch({
  browser: 'firefox', executablePath: firefox, headless: true, protocol: 'webDriverBiDi',
  userDataDir: path.join(folder, profile), extraPrefsFirefox: {
    'intl.accept_languages': 'zh-CN',
    ...(scheme && {'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1})}});
const browser = await launch('profile');
let page = await browser.newPage();
afterAll(async () => {
  await browser.close();
  server.close();
  fs.rmSync(folder, {recursive: true, force: true});
});

const link = (kind, text) => '#' + encodeURIComponent(kind) + '/' + encodeURIComponent(text);

// Does `action`, then waits for the page's next answer and reads what the reader sees; for an
// action that opens a new page, `before` is '' (the page has shown no answer yet).
async function after(action, before) {
  before ??= await page.evaluate(() => document.getElementById('results')?.dataset.shown ?? '');
  await action();
  await page.waitForFunction(before => {
    const shown = document.getElementById('results')?.dataset.shown;
    return shown !== undefined && shown !== before;
  }, {timeout: 60000}, before);
  return page.evaluate(() => {
    const heading = document.querySelector('#results [data-lookup=candidate] h2') ??
                    document.querySelector('#results h2');
    return {box: document.getElementById('query').value, title: document.title,
            top: heading ? heading.getBoundingClientRect().top : null, height: innerHeight,
            focused: heading !== null && document.activeElement === heading,
            lists: [...document.querySelectorAll('#results [data-lookup]')].map(s => s.dataset.lookup),
            prompts: [...document.querySelectorAll('#results [data-prompt]')].map(p => p.textContent)};
  });
}
const open = route => after(async () => {
  await page.goto('about:blank');
  await page.goto(url + route);
}, '');
const to = route => after(() => page.evaluate(route => { location.hash = route; }, route));
const siteTitle = () => page.evaluate(() => JSON.parse(document.getElementById('settings').textContent).title);

test('a pick from the longest list shows its rows; Back and Forward take the box and title along', async () => {
  const counts = new Map();
  for (const row of rows) {
    if (row['拼音'] !== null && row['字形'] !== null) counts.set(row['拼音'], (counts.get(row['拼音']) ?? 0) + 1);
  }
  const reading = [...counts].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))[0][0];
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await page.setViewport({width, height});
    await open(link('音', reading));
    const title = await siteTitle();
    // Scrolled to the list's end, as far as it is drawn.
    await page.waitForFunction(() => {
      const more = document.querySelector('#results button.more');
      more?.scrollIntoView({block: 'end'});
      return !more;
    }, {timeout: 60000, polling: 20});
    const glyph = await page.evaluate(() => {
      const last = [...document.querySelectorAll('#results a.candidate')].at(-1);
      last.scrollIntoView();
      return last.textContent;
    });
    const picked = await after(() => page.evaluate(() => [...document.querySelectorAll('#results a.candidate')].at(-1).click()));
    const back = await after(() => page.goBack());
    assert.deepEqual([back.lists, back.box, back.title], [['reading'], reading, `粤拼 ${reading} · ${title}`]);
    for (const place of [picked, await after(() => page.goForward())]) {
      assert.deepEqual(place.lists, ['reading', 'candidate']);
      assert.ok(place.top >= 0 && place.top < place.height / 2, JSON.stringify(place));
      assert.ok(place.focused);
      assert.equal(place.box, reading);
      assert.ok(place.title.startsWith(glyph + ' · 粤拼 ') && place.title.endsWith(' · ' + title), place.title);
    }
  }
});

test('an unknown candidate and bad links say so', async () => {
  await open('#');
  const unknown = await to(link('选', '\uE000'));
  assert.deepEqual(unknown.prompts, ['未收录此汉字']);
  await page.evaluate(() => {
    window.uncaught = [];
    addEventListener('error', e => uncaught.push(String(e.message)));
    addEventListener('unhandledrejection', e => uncaught.push(String(e.reason)));
  });
  for (const route of ['#%E0/x', '#%E5%AD%97/%E0', '#' + encodeURIComponent('怪') + '/日']) {
    const bad = await to(route);
    assert.equal(bad.prompts.length, 1);
    assert.ok(bad.prompts[0].startsWith('链接有误'), bad.prompts[0]);
  }
  assert.deepEqual(await page.evaluate(() => uncaught), []);
});

test('each failure says what happened', async () => {
  await open('#');
  // The first character of three data files, none fetched yet.
  const glyphs = await page.evaluate(() => {
    const files = JSON.parse(document.getElementById('settings').textContent).glyphFiles;
    return [files[1], files[2], files[3]];
  });
  const told = [];
  try {
    for (const [mode, glyph] of [['missing', glyphs[0]], ['damaged', glyphs[1]], ['down', glyphs[2]]]) {
      dataMode = mode;
      told.push((await to(link('字', glyph))).prompts);
    }
  } finally {
    dataMode = 'as they are';
  }
  assert.match(told[0][0], /^网站没有送来字库数据文件 g\/1\.json（HTTP 404）/);
  assert.match(told[1][0], /^字库数据文件 g\/2\.json 已损坏/);
  assert.deepEqual(told[2], ['无法取得字库数据：请连上网络再查。']);
});

test('查询 on one line at 320 px, no sideways scrolling', async () => {
  await page.setViewport({width: 320, height: 640});
  await open(link('字', '日'));
  const drawn = await page.evaluate(() => {
    const words = document.createRange();
    words.selectNodeContents(document.querySelector('#search button'));
    return {lines: new Set([...words.getClientRects()].map(r => r.top)).size,
            scroll: document.documentElement.scrollWidth, width: innerWidth,
            footer: getComputedStyle(document.querySelector('footer')).visibility};
  });
  assert.equal(drawn.lines, 1, '查询 on one line');
  assert.ok(drawn.scroll <= drawn.width, 'no sideways scrolling');
  assert.equal(drawn.footer, 'visible', 'the foot drawn once the answer is');
});

test('no accessibility violations in light or dark mode (axe-core)', async () => {
  const axe = fs.readFileSync(installed('axe-core', '4.10.3').resolve('axe-core/axe.min.js'), 'utf8');
  const main = page;
  for (const scheme of ['light', 'dark']) {
    const schemed = await launch('profile-' + scheme, scheme);
    try {
      page = await schemed.newPage();
      // The page with no route last, when it lists the lookups before.
      for (const route of [link('查', '日'), link('音', 'jat6'), link('选', '日') + '/jat6',
                           link('查', '无此字'), '#%E0/x', '']) {
        await open(route);
        assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), scheme === 'dark');
        await page.evaluate(axe);
        const violations = await page.evaluate(() => axe.run(document, {resultTypes: ['violations']}).then(
          result => result.violations.map(violation => ({id: violation.id, nodes: violation.nodes.map(node => node.target.join(' '))}))));
        assert.deepEqual(violations, [], `${scheme} ${route}`);
      }
    } finally {
      page = main;
      await schemed.close();
    }
  }
});
