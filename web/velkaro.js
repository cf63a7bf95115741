// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's page. Every answer was computed by velkaro-dict site with the program's own
// lookups; the page finds the data file that holds it and draws it. Or the reader opens a
// dictionary file of their own, which the program's core reads in a worker on this device, and
// the same lookups answer from it. Texts from the dictionary reach the page only through
// textContent, never as markup.

const settings = JSON.parse(document.getElementById('settings').textContent);
const results = document.getElementById('results');
const status = document.getElementById('status');
const query = document.getElementById('query');

const NOTE_NAMES = ['形音义', '例', '相关典籍'];
const BOXES = ['Text3', 'Text4', 'Text5'];

// The data file that holds `key`: the last whose first key is not after it (keys in code unit
// order, as the site writer sorts them); -1 when the key comes before every file.
export function fileOf(key, firstKeys) {
  let low = 0;
  let high = firstKeys.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (firstKeys[middle] <= key) low = middle + 1;
    else high = middle;
  }
  return low - 1;
}

// The typed text as the reading lookup upper-cases it, for the units that can matter.
function readingKey(text) {
  let key = '';
  for (const unit of text.split('')) key += settings.upper[unit] ?? unit;
  return key;
}

// A link's part for any text, unpaired surrogates too (as !XXXX; "!" itself is %21).
export function encodePart(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length &&
        text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff) {
      out += encodeURIComponent(text.slice(i, i + 2));
      ++i;
    } else if (unit >= 0xd800 && unit <= 0xdfff) {
      out += '!' + unit.toString(16).toUpperCase().padStart(4, '0');
    } else if (text[i] === '!') {
      out += '%21';
    } else {
      out += encodeURIComponent(text[i]);
    }
  }
  return out;
}

export function decodePart(part) {
  return part.split(/(![0-9A-Fa-f]{4})/).map((piece, i) =>
    i % 2 === 1 ? String.fromCharCode(parseInt(piece.slice(1), 16)) : decodeURIComponent(piece)
  ).join('');
}

const link = (kind, text) => '#' + kind + '/' + encodePart(text);

const files = new Map();
// The data file `name` of this edition, fetched once.
function dataFile(name) {
  if (!files.has(name)) {
    const loading = fetch(settings.data + name).then(response => {
      if (!response.ok) throw new Error(response.status + ' ' + name);
      return response.json();
    });
    loading.catch(() => files.delete(name));
    files.set(name, loading);
  }
  return files.get(name);
}

// The program's core, in a worker (velkaro-worker.js): call(message) → its answer.
let coreWorker = null;
let coreReady = null;
const coreCalls = new Map();
let coreCallCount = 0;
function send(message) {
  return new Promise((resolve, reject) => {
    const id = ++coreCallCount;
    coreCalls.set(id, {resolve, reject});
    coreWorker.postMessage({...message, id});
  });
}
function core(message) {
  if (!coreWorker) {
    coreWorker = new Worker(settings.core.worker);
    coreWorker.addEventListener('message', ({data}) => {
      const call = coreCalls.get(data.id);
      coreCalls.delete(data.id);
      if (data.ok) call.resolve(data.value);
      else call.reject(data);
    });
    coreReady = send({wasm: settings.core.wasm});
  }
  return coreReady.then(() => send(message));
}

// The reader's own file while one is open ({name}); the lookups then answer from it.
let ownFile = null;

async function entryOf(glyph) {
  if (ownFile) return core({op: 'entry', text: glyph});
  const index = fileOf(glyph, settings.glyphFiles);
  if (index < 0) return null;
  const file = await dataFile('g/' + index + '.json');
  return Object.hasOwn(file, glyph) ? file[glyph] : null;
}

async function candidatesOf(reading) {
  if (ownFile) return core({op: 'candidates', text: reading});
  const key = readingKey(reading);
  const index = fileOf(key, settings.readingFiles);
  if (index < 0) return [];
  const file = await dataFile('r/' + index + '.json');
  return Object.hasOwn(file, key) ? file[key] : [];
}

function element(name, attributes = {}, ...children) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of children) node.append(child);
  return node;
}

function promptBox(words) {
  return element('p', {class: 'prompt', 'data-prompt': ''}, words);
}

// A note in its display form: every line break the window holds drawn as one.
const drawnNote = note => note.replace(/\r\n|\r/g, '\n');

function playButton(reading, sound) {
  const button = element('button', {type: 'button', class: 'play', 'aria-label': '播放 ' + reading}, '▶');
  button.addEventListener('click', () => {
    const audio = new Audio(sound);
    audio.volume = 0.5;
    audio.play();
  });
  return button;
}

function hitView([reading, ...rest]) {
  const notes = rest.slice(0, 3);
  const sound = rest[3];
  const heading = element('h3', {},
    element('a', {href: link('音', reading), class: 'reading'}, reading));
  if (sound) heading.append(playButton(reading, sound));
  const list = element('dl');
  notes.forEach((note, i) => {
    if (note === '') return;
    list.append(element('dt', {}, NOTE_NAMES[i]), element('dd', {'data-box': BOXES[i]}, drawnNote(note)));
  });
  return element('article', {class: 'hit'}, heading, list);
}

function hitsSection(kind, glyph, hits) {
  const title = kind === 'g' ? '汉字' : '候选';
  const section = element('section', {'data-lookup': kind === 'g' ? 'glyph' : 'candidate', 'aria-label': title + ' ' + glyph},
    element('h2', {}, title + ' ', element('a', {href: link(kind === 'g' ? '字' : '选', glyph), class: 'glyph'}, glyph)));
  for (const hit of hits) section.append(hitView(hit));
  return section;
}

function candidatesSection(reading, candidates, chosen) {
  const list = element('ul', {class: 'candidates'});
  for (const glyph of candidates) {
    const attributes = {href: link('选', glyph), class: 'candidate'};
    if (glyph === chosen) attributes['aria-current'] = 'true';
    list.append(element('li', {}, element('a', attributes, glyph)));
  }
  return element('section', {'data-lookup': 'reading', 'aria-label': '读音 ' + reading},
    element('h2', {}, '读音 ', element('a', {href: link('音', reading), class: 'reading'}, reading)), list);
}

let shown = 0;
function show(nodes, announcement) {
  results.replaceChildren(...nodes);
  status.textContent = announcement;
  // Counts the answers drawn, for whoever waits for the next one.
  results.dataset.shown = String(++shown);
}

// Draws what the route `hash` asks for.
async function route(hash) {
  const slash = hash.indexOf('/');
  if (!hash.startsWith('#') || slash < 0) {
    show([], '');
    return;
  }
  const kind = decodeURIComponent(hash.slice(1, slash));
  let text;
  try {
    text = decodePart(hash.slice(slash + 1));
  } catch {
    show([promptBox('链接有误')], '链接有误');
    return;
  }
  if (kind === '查' && query.value !== text) query.value = text;
  if (settings.ownFileOnly && !ownFile) {
    show([promptBox('请先打开自己的字库文件。')], '请先打开自己的字库文件');
    return;
  }
  try {
    if (kind === '查') await showSearch(text);
    else if (kind === '字') await showGlyph(text);
    else if (kind === '音') await showReading(text);
    else if (kind === '选') await showCandidate(text);
    else show([promptBox('链接有误')], '链接有误');
  } catch {
    show([promptBox('无法取得字库数据：请连上网络再查。')], '无法取得字库数据');
  }
}

async function showSearch(text) {
  if (text === '') {
    show([promptBox(settings.prompts.glyphEmpty), promptBox(settings.prompts.readingEmpty)],
         settings.prompts.glyphEmpty + '；' + settings.prompts.readingEmpty);
    return;
  }
  const [entry, candidates] = await Promise.all([entryOf(text), candidatesOf(text)]);
  const hits = entry ? entry.g : [];
  const nodes = [];
  if (hits.length) nodes.push(hitsSection('g', text, hits));
  if (candidates.length) nodes.push(candidatesSection(text, candidates));
  if (!nodes.length) {
    const found = await searchAnswer(text);
    if (found) return show(found.nodes, found.announcement);
    show([promptBox(settings.prompts.glyphNone), promptBox(settings.prompts.readingNone)],
         settings.prompts.glyphNone + '；' + settings.prompts.readingNone);
    return;
  }
  show(nodes, `找到 ${hits.length} 条字义、${candidates.length} 个候选字`);
}

async function showGlyph(text) {
  if (text === '') return show([promptBox(settings.prompts.glyphEmpty)], settings.prompts.glyphEmpty);
  const entry = await entryOf(text);
  const hits = entry ? entry.g : [];
  if (!hits.length) return show([promptBox(settings.prompts.glyphNone)], settings.prompts.glyphNone);
  show([hitsSection('g', text, hits)], `找到 ${hits.length} 条字义`);
}

async function showReading(text) {
  if (text === '') return show([promptBox(settings.prompts.readingEmpty)], settings.prompts.readingEmpty);
  const candidates = await candidatesOf(text);
  if (!candidates.length) return show([promptBox(settings.prompts.readingNone)], settings.prompts.readingNone);
  show([candidatesSection(text, candidates)], `找到 ${candidates.length} 个候选字`);
}

async function showCandidate(text) {
  const entry = await entryOf(text);
  const hits = entry ? (entry.s ?? entry.g) : [];
  show([hitsSection('s', text, hits)], `找到 ${hits.length} 条`);
}

// ---- The search (search.js): loaded on first use, for the site's own dictionary only. ----
let searching = null;
function searchModule() {
  if (!settings.search || ownFile) return Promise.resolve(null);
  searching ??= import(settings.search.script).then(module => module.start(
    {element, link, fileOf, dataFile, box: query}));
  searching.catch(() => { searching = null; });
  return searching;
}
// The grouped hits of the search for a text that is no exact key; null when none.
const searchAnswer = text => searchModule().then(search => search && search.answer(text));
let typed = 0;  // keys typed; an answer asked for ends the suggestions of those before
query.addEventListener('input', () => {
  const key = ++typed;
  searchModule().then(search => search && key === typed && search.suggest(query.value))
    .catch(() => {});
});
const endSuggestions = () => {
  ++typed;
  if (searching) searching.then(search => search && search.clear()).catch(() => {});
};
document.getElementById('search').addEventListener('submit', endSuggestions);
window.addEventListener('hashchange', endSuggestions);
// ---- End of the search. ----

const edition = document.getElementById('edition');
edition.textContent = settings.edition;
document.getElementById('search').addEventListener('submit', event => {
  event.preventDefault();
  const target = link('查', query.value);
  if (location.hash === target) route(target);
  else location.hash = target;
});
window.addEventListener('hashchange', () => route(location.hash));
route(location.hash);

// Opening the reader's own file. Its password is kept, in this browser's storage for the page,
// only when the reader asks.
const ownStatus = document.getElementById('own-file-status');
const ownInput = document.getElementById('own-file-input');
const passwordForm = document.getElementById('own-file-password');
const passwordText = document.getElementById('own-file-password-text');
const remember = document.getElementById('own-file-remember');
const passwordKey = name => 'velkaro-password:' + name;
function storage(work) {
  try {
    return work(window.localStorage);
  } catch {
    return null;  // storage turned off: nothing is kept
  }
}

function tell(words, error) {
  ownStatus.textContent = words;
  ownStatus.toggleAttribute('data-error', error);
}

let asked = null;  // the file whose password the form asks for
async function openOwnFile(file, password, typed) {
  ownFile = null;
  tell('正在打开 ' + file.name + '……', false);
  try {
    const opened = await core({op: 'open', file, password});
    ownFile = {name: file.name};
    passwordForm.hidden = true;
    if (typed) {
      storage(kept => remember.checked ? kept.setItem(passwordKey(file.name), password)
                                       : kept.removeItem(passwordKey(file.name)));
    }
    edition.textContent = file.name;
    tell('已打开 ' + file.name + '（' + opened.rows + ' 条）。文件只在这台设备上读取。', false);
    route(location.hash);
  } catch (failure) {
    if (failure.wrongPassword) {
      if (!typed) storage(kept => kept.removeItem(passwordKey(file.name)));
      asked = file;
      passwordForm.hidden = false;
      passwordText.value = '';
      passwordText.focus();
    }
    tell(failure.error ?? String(failure), true);
  }
}

function openPicked(file) {
  if (!file) return;
  passwordForm.hidden = true;
  remember.checked = false;
  openOwnFile(file, storage(kept => kept.getItem(passwordKey(file.name))) ?? '', false);
}

document.getElementById('own-file-pick').addEventListener('click', () => ownInput.click());
ownInput.addEventListener('change', () => {
  openPicked(ownInput.files[0]);
  ownInput.value = '';
});
passwordForm.addEventListener('submit', event => {
  event.preventDefault();
  if (asked) openOwnFile(asked, passwordText.value, true);
});
document.addEventListener('dragover', event => {
  if (!event.dataTransfer.types.includes('Files')) return;
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', event => {
  document.body.classList.remove('dropping');
  if (!event.dataTransfer.files.length) return;
  event.preventDefault();
  openPicked(event.dataTransfer.files[0]);
});
if (settings.ownFileOnly) tell('请打开自己的字库文件（.mdb）：点下面的按钮，或把文件拖到页面上。', false);

if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');
