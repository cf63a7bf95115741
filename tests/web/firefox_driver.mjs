// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's firefox-esr, driven through WebDriver BiDi by puppeteer-core, for firefox_driver.py:
// one command a line on stdin ({id, command, ...}), one answer a line on stdout ({id, value} or
// {id, error}). Elements go back and forth as {elementHandle: N}.
//
//     node firefox_driver.mjs NPM_PREFIX PROFILE_FOLDER
// (NPM_PREFIX: where npm installed puppeteer-core)
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import readline from 'node:readline';
import path from 'node:path';

const [prefix, profile] = process.argv.slice(2);
const puppeteer = createRequire(path.join(prefix, 'package.json'))('puppeteer-core');
const browser = await puppeteer.launch({
  browser: 'firefox', protocol: 'webDriverBiDi', headless: true, userDataDir: profile,
  executablePath: execFileSync('sh', ['-c', 'command -v firefox-esr'], {encoding: 'utf8'}).trim(),
  extraPrefsFirefox: {'intl.accept_languages': 'zh-CN'}});
const page = await browser.newPage();
await page.setViewport({width: 1280, height: 900});

const elements = [];
const toPage = value => value && value.elementHandle !== undefined ? elements[value.elementHandle] : value;
async function fromPage(handle) {
  const element = handle.asElement();
  if (element) {
    elements.push(element);
    return {elementHandle: elements.length - 1};
  }
  const value = await handle.jsonValue();
  await handle.dispose();
  return value ?? null;
}

// A script as WebDriver runs it: `body` with `arguments`, and for an asynchronous one a last
// argument that ends it with its value.
function script(body, isAsync) {
  return isAsync
    ? new Function('...given', 'return new Promise(done => (function () {\n' + body + '\n}).apply(null, [...given, done]));')
    : new Function('...given', 'return (function () {\n' + body + '\n}).apply(null, given);');
}

// WebDriver's key for Enter among the text typed.
const ENTER = '\ue007';
const commands = {
  get: async ({url}) => { await page.goto(url); },
  script: async ({body, args, isAsync}) => fromPage(await page.evaluateHandle(script(body, isAsync), ...args.map(toPage))),
  find: async ({using, value}) => {
    const element = await page.$(using === 'id' ? `[id=${JSON.stringify(value)}]` : value);
    if (!element) throw new Error(`no element ${using} ${value}`);
    return fromPage(element);
  },
  keys: async ({element, text}) => {
    const target = toPage(element);
    if (await target.evaluate(node => node.type === 'file')) return void await target.uploadFile(text);
    const [typed, ...rest] = text.split(ENTER);
    await target.type(typed);
    for (const more of rest) {
      await page.keyboard.press('Enter');
      if (more) await target.type(more);
    }
  },
  click: async ({element}) => { await toPage(element).click(); },
  clear: ({element}) => toPage(element).evaluate(node => { node.value = ''; }),
  attribute: ({element, name}) => toPage(element).evaluate((node, name) => node.getAttribute(name), name),
  back: async () => { await page.goBack(); },
  forward: async () => { await page.goForward(); },
  screenshot: async ({file}) => { await page.screenshot({path: file}); },
  quit: async () => { await browser.close(); },
};

for await (const line of readline.createInterface({input: process.stdin})) {
  const {id, command, ...given} = JSON.parse(line);
  let answer;
  try {
    answer = {id, value: (await commands[command](given)) ?? null};
  } catch (error) {
    answer = {id, error: String(error?.stack ?? error)};
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
  if (command === 'quit') break;
}
