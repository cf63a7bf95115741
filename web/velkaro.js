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

// The details boxes' fields and names, as the site writer gives them.
const NOTE_NAMES = settings.noteNames;
const BOXES = settings.boxes;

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
// A candidate chosen from the list of `reading`: the list stays above its rows.
const candidateLink = (glyph, reading) => link('选', glyph) + '/' + encodePart(reading);

// A failure the reader is told of in these words.
class PageError extends Error {}

const has = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
const isTable = value => typeof value === 'object' && value !== null && !Array.isArray(value);

const files = new Map();
// The data file `name` of this edition, fetched once: a table of keys, or what `isShape` takes.
function dataFile(name, isShape = isTable) {
  if (!files.has(name)) {
    const loading = fetchTable(name, isShape);
    loading.catch(() => files.delete(name));
    files.set(name, loading);
  }
  return files.get(name);
}

async function fetchTable(name, isShape) {
  let response;
  let body;
  try {
    response = await fetch(settings.data + name);
    if (response.ok) body = await response.text();
  } catch {
    throw new PageError('无法取得字库数据：请连上网络再查。');
  }
  if (!response.ok) {
    throw new PageError(`网站没有送来字库数据文件 ${name}（HTTP ${response.status}）：请刷新页面再查。`);
  }
  try {
    const table = JSON.parse(body);
    if (isShape(table)) return table;
  } catch {
    // told below
  }
  throw damaged(name);
}

const damaged = name =>
  new PageError(`字库数据文件 ${name} 已损坏：请刷新页面再查；仍是如此，请告诉网站的管理者。`);
const isHits = value => Array.isArray(value) && value.every(hit => Array.isArray(hit));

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
  const name = 'g/' + index + '.json';
  const file = await dataFile(name);
  if (!has(file, glyph)) return null;
  const entry = file[glyph];
  if (!isTable(entry) || !isHits(entry.g) || (has(entry, 's') && !isHits(entry.s))) throw damaged(name);
  return entry;
}

async function candidatesOf(reading) {
  if (ownFile) return core({op: 'candidates', text: reading});
  const key = readingKey(reading);
  const index = fileOf(key, settings.readingFiles);
  if (index < 0) return [];
  const name = 'r/' + index + '.json';
  const file = await dataFile(name);
  if (!has(file, key)) return [];
  if (!Array.isArray(file[key])) throw damaged(name);
  return file[key];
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
    element('h2', {tabindex: '-1'}, title + ' ', element('a', {href: link(kind === 'g' ? '字' : '选', glyph), class: 'glyph'}, glyph)));
  for (const hit of hits) section.append(hitView(hit));
  return section;
}

function candidatesSection(reading, candidates, chosen) {
  const list = element('ul', {class: 'candidates'});
  for (const glyph of candidates) {
    const attributes = {href: candidateLink(glyph, reading), class: 'candidate'};
    if (glyph === chosen) attributes['aria-current'] = 'true';
    list.append(element('li', {}, element('a', attributes, glyph)));
  }
  return element('section', {'data-lookup': 'reading', 'aria-label': '读音 ' + reading},
    element('h2', {tabindex: '-1'}, '读音 ', element('a', {href: link('音', reading), class: 'reading'}, reading)), list);
}

// The page's title for an answer: what it shows, then the site's.
const titled = (...parts) => [...parts, settings.title].join(' · ');
const readingsTitle = hits => '粤拼 ' + [...new Set(hits.map(([reading]) => reading))].join(' / ');

// An answer: what `results` shows, the words the status gives (`count` when they are a count to
// show), the page's title, the box's text, and the node the reader is taken to.
const answer = (nodes, words, fields) => ({nodes, words, count: false, title: settings.title, box: '', focus: nodes[0], ...fields});
const promptAnswer = (text, ...prompts) =>
  answer(prompts.map(promptBox), prompts.join('；'), {title: text === '' ? settings.title : titled(text), box: text});

// This browser's storage for the page, when it allows one.
function storage(work) {
  try {
    return work(window.localStorage);
  } catch {
    return null;  // storage turned off: nothing is kept
  }
}

// The reader's recent lookups and favourites, each a list of {hash, label} in this browser's
// storage, newest first.
const HISTORY = {key: 'velkaro-history', title: '最近查过', clear: '清除最近查过', most: 20};
const FAVOURITES = {key: 'velkaro-favourites', title: '收藏', clear: '清除收藏', most: 500};
function kept(list) {
  const items = storage(store => JSON.parse(store.getItem(list.key) ?? '[]'));
  return Array.isArray(items) ? items.filter(item => isTable(item) && typeof item.hash === 'string' &&
                                             typeof item.label === 'string') : [];
}
const keep = (list, items) => storage(store => items.length ? store.setItem(list.key, JSON.stringify(items))
                                                             : store.removeItem(list.key));
const without = (list, hash) => kept(list).filter(item => item.hash !== hash);
const rememberIn = (list, item) => keep(list, [item, ...without(list, item.hash)].slice(0, list.most));

function memorySection(list) {
  const items = kept(list);
  if (!items.length) return null;
  const clear = element('button', {type: 'button', class: 'secondary'}, list.clear);
  clear.addEventListener('click', () => {
    keep(list, []);
    route(location.hash);
  });
  return element('section', {class: 'memory', 'data-memory': list.key, 'aria-label': list.title},
    element('h2', {}, list.title),
    element('ul', {}, ...items.map(({hash, label}) => element('li', {}, element('a', {href: hash}, label)))),
    clear);
}

// The ★ of the answer shown: whether its route is among the favourites, and a way to change it.
const favourite = document.getElementById('favourite');
let shownAnswer = null;  // {hash, label} of the answer that ★ would keep
function drawFavourite() {
  favourite.hidden = !shownAnswer;
  const on = shownAnswer !== null && kept(FAVOURITES).some(item => item.hash === shownAnswer.hash);
  favourite.setAttribute('aria-pressed', String(on));
  favourite.textContent = on ? '★ 已收藏' : '☆ 收藏';
}
favourite.addEventListener('click', () => {
  if (favourite.getAttribute('aria-pressed') === 'true') keep(FAVOURITES, without(FAVOURITES, shownAnswer.hash));
  else rememberIn(FAVOURITES, shownAnswer);
  drawFavourite();
});

let shown = 0;
function show({nodes, words, count, title, box, focus}) {
  results.replaceChildren(...nodes);
  status.textContent = words;
  status.toggleAttribute('data-count', count);
  document.title = title;
  if (query.value !== box) query.value = box;
  // The reader is taken to the answer's heading (or its prompt), as a screen reader is; the page
  // scrolls only when the heading is not in view.
  const heading = focus && (focus.querySelector('h2') ?? focus);
  if (heading) {
    heading.setAttribute('tabindex', '-1');
    heading.focus({preventScroll: true});
    const {top, bottom} = heading.getBoundingClientRect();
    if (top < 0 || bottom > window.innerHeight) heading.scrollIntoView({block: 'start'});
  }
  document.body.dataset.ready = '';
  // Counts the answers drawn, for whoever waits for the next one.
  results.dataset.shown = String(++shown);
}

// A route: its kind and its parts' texts, each decoded. A candidate's route may name the reading
// whose list it was chosen from.
function parseRoute(hash) {
  const slash = hash.indexOf('/');
  if (!hash.startsWith('#') || slash < 0) return null;
  try {
    const kind = decodeURIComponent(hash.slice(1, slash));
    const parts = hash.slice(slash + 1).split('/');
    if (kind === '选' && parts.length === 2) return {kind, text: decodePart(parts[0]), reading: decodePart(parts[1])};
    return {kind, text: decodePart(parts.join('/'))};
  } catch {
    return {kind: ''};
  }
}

const badLink = hash => answer([promptBox('链接有误：这个链接（' + hash + '）不是本词典的查询。')], '链接有误',
                               {title: titled('链接有误')});

// The answer to the route `hash`.
async function answerOf(hash) {
  const route = parseRoute(hash);
  if (!route) return answer([memorySection(HISTORY), memorySection(FAVOURITES)].filter(Boolean), '', {focus: null});
  if (settings.ownFileOnly && !ownFile) {
    return answer([promptBox('请先打开自己的字库文件。')], '请先打开自己的字库文件', {focus: null, box: route.text ?? ''});
  }
  try {
    if (route.kind === '查') return await searchAnswer(route.text);
    if (route.kind === '字') return await glyphAnswer(route.text);
    if (route.kind === '音') return await readingAnswer(route.text);
    if (route.kind === '选') return await candidateAnswer(route.text, route.reading);
    return badLink(hash);
  } catch (failure) {
    // The core's own words for the reader's file, ours for the edition's data.
    const words = failure instanceof PageError ? failure.message : failure.error ?? String(failure);
    return answer([promptBox(words)], words, {title: titled(words), box: query.value});
  }
}

let routes = 0;
// Draws what the route `hash` asks for, unless another route came since.
async function route(hash) {
  const mine = ++routes;
  const drawn = await answerOf(hash);
  if (mine !== routes) return;
  show(drawn);
  // A lookup that found something, in the edition's data, is remembered under its title.
  const label = drawn.title.slice(0, -(' · ' + settings.title).length);
  shownAnswer = drawn.count && !ownFile ? {hash, label} : null;
  if (shownAnswer) rememberIn(HISTORY, shownAnswer);
  drawFavourite();
}

async function searchAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.glyphEmpty, settings.prompts.readingEmpty);
  const [entry, candidates] = await Promise.all([entryOf(text), candidatesOf(text)]);
  const hits = entry ? entry.g : [];
  const nodes = [];
  if (hits.length) nodes.push(hitsSection('g', text, hits));
  if (candidates.length) nodes.push(candidatesSection(text, candidates));
  if (!nodes.length) {
    const found = await foundBySearch(text);
    if (found) return answer(found.nodes, found.announcement, {count: true, box: text, title: titled(text)});
    return promptAnswer(text, settings.prompts.glyphNone, settings.prompts.readingNone);
  }
  return answer(nodes, `找到 ${hits.length} 条字义、${candidates.length} 个候选字`, {
    count: true, box: text,
    title: hits.length ? titled(text, readingsTitle(hits)) : titled('粤拼 ' + text)});
}

async function glyphAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.glyphEmpty);
  const entry = await entryOf(text);
  const hits = entry ? entry.g : [];
  if (!hits.length) return promptAnswer(text, settings.prompts.glyphNone);
  return answer([hitsSection('g', text, hits)], `找到 ${hits.length} 条字义`,
                {count: true, box: text, title: titled(text, readingsTitle(hits))});
}

async function readingAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.readingEmpty);
  const candidates = await candidatesOf(text);
  if (!candidates.length) return promptAnswer(text, settings.prompts.readingNone);
  return answer([candidatesSection(text, candidates)], `找到 ${candidates.length} 个候选字`,
                {count: true, box: text, title: titled('粤拼 ' + text)});
}

async function candidateAnswer(text, reading) {
  const [entry, candidates] = await Promise.all([entryOf(text), reading ? candidatesOf(reading) : []]);
  const hits = entry ? (entry.s ?? entry.g) : [];
  if (!hits.length) return promptAnswer(text, settings.prompts.glyphNone);
  const rows = hitsSection('s', text, hits);
  const nodes = candidates.includes(text) ? [candidatesSection(reading, candidates, text), rows] : [rows];
  return answer(nodes, `找到 ${hits.length} 条`, {
    count: true, box: nodes.length === 2 ? reading : text, focus: rows.querySelector('h2'),
    title: titled(text, readingsTitle(hits))});
}

// ---- The search (search.js): loaded on first use. The site's own dictionary has its answers
// prepared; the reader's own file is searched by the core. ----
let searchCode = null;
function searchScript() {
  if (!searchCode) {
    searchCode = import(settings.search.script);
    searchCode.catch(() => { searchCode = null; });
  }
  return searchCode;
}
let searching = null;
function searchModule() {
  if (!settings.search.answers || ownFile) return Promise.resolve(null);
  if (!searching) {
    searching = searchScript().then(module => module.start(
      {element, link, fileOf, dataFile, has, box: query}));
    searching.catch(() => { searching = null; });
  }
  return searching;
}
// The grouped hits of the search for a text that is no exact key; null when none.
async function foundBySearch(text) {
  if (ownFile) {
    const groups = await core({op: 'search', text});
    return groups.length ? (await searchScript()).drawGroups({element, link}, groups) : null;
  }
  const search = await searchModule();
  return search && search.answer(text);
}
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
