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

// Any text as a link holds it, unpaired surrogates too (as !XXXX; "!" itself is %21).
export function encodeLinkText(text) {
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

export function decodeLinkText(encoded) {
  return encoded.split(/(![0-9A-Fa-f]{4})/).map((piece, i) =>
    i % 2 === 1 ? String.fromCharCode(parseInt(piece.slice(1), 16)) : decodeURIComponent(piece)
  ).join('');
}

const link = (kind, text) => '#' + kind + '/' + encodeLinkText(text);
// A candidate chosen from the list of `reading`: the list stays above its rows.
const candidateLink = (glyph, reading) => link('选', glyph) + '/' + encodeLinkText(reading);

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
const isHit = Array.isArray;
const isText = value => typeof value === 'string';

// A list of the data: an array, or for a long one {count, first, parts}, its first items and the
// data files that hold the rest, in order.
function isList(value, isItem) {
  if (Array.isArray(value)) return value.every(isItem);
  return isTable(value) && Number.isInteger(value.count) && Array.isArray(value.first) &&
         value.first.every(isItem) && Array.isArray(value.parts) && value.parts.every(isText);
}
const listed = value => Array.isArray(value) ? {count: value.length, first: value, parts: []} : value;
const partOf = (name, isItem) => dataFile(name, value => Array.isArray(value) && value.every(isItem));
// Every item of a list, its parts fetched.
async function allOf(value, isItem) {
  const {first, parts} = listed(value);
  const rest = await Promise.all(parts.map(name => partOf(name, isItem)));
  return first.concat(...rest);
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
// The worker with the core loaded: started once, ahead of the first call when the page can.
function startCore() {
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
  return coreReady;
}
const core = message => startCore().then(() => send(message));

// The reader's own file while one is open ({name}); the lookups then answer from it.
let ownFile = null;

// The core's lookups of one text, kept while it is the one asked of: the box's text is asked of
// as the reader types, so that Enter finds its answers at hand and draws them in its own frame
// (after a key, the browser hands the page a worker's answer only once the next frame is drawn).
let early = {text: null, answers: new Map()};
function coreLookup(op, text) {
  if (early.text !== text) early = {text, answers: new Map()};
  if (!early.answers.has(op)) {
    const asking = core({op, text});
    const answers = early.answers;
    asking.catch(() => answers.delete(op));
    answers.set(op, asking);
  }
  return early.answers.get(op);
}

async function entryOf(glyph) {
  if (ownFile) return coreLookup('entry', glyph);
  const index = fileOf(glyph, settings.glyphFiles);
  if (index < 0) return null;
  const name = 'g/' + index + '.json';
  const file = await dataFile(name);
  if (!has(file, glyph)) return null;
  const entry = file[glyph];
  if (!isTable(entry) || !isList(entry.g, isHit) || (has(entry, 's') && !isList(entry.s, isHit))) {
    throw damaged(name);
  }
  return entry;
}

// The first line of the notes of each candidate of `reading`, as far as the edition has them
// (a list, as candidatesOf's); none when they cannot be had.
async function linesOf(reading) {
  if (ownFile || !settings.lineFiles) return [];
  const key = readingKey(reading);
  const index = fileOf(key, settings.lineFiles);
  if (index < 0) return [];
  try {
    const file = await dataFile('n/' + index + '.json');
    if (!has(file, key) || !isList(file[key], isText)) return [];
    // With the lines of the first screen.
    let {count, first, parts} = listed(file[key]);
    while (first.length < AT_ONCE && parts.length) {
      first = first.concat(await partOf(parts[0], isText));
      parts = parts.slice(1);
    }
    return {count, first, parts};
  } catch {
    return [];
  }
}

async function candidatesOf(reading) {
  if (ownFile) return coreLookup('candidates', reading);
  const key = readingKey(reading);
  const index = fileOf(key, settings.readingFiles);
  if (index < 0) return [];
  const name = 'r/' + index + '.json';
  const file = await dataFile(name);
  if (!has(file, key)) return [];
  if (!isList(file[key], isText)) throw damaged(name);
  return file[key];
}

function element(name, attributes = {}, ...children) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of children) node.append(child);
  return node;
}

// The web font's style sheet, linked once an answer holds a character outside the Basic
// Multilingual Plane (the only ones it draws).
let fontsLinked = false;
function fontsFor(node) {
  if (fontsLinked || !/[\uD800-\uDBFF]/.test(node.textContent)) return;
  fontsLinked = true;
  document.head.append(element('link', {rel: 'stylesheet', href: settings.fonts}));
}

// Items drawn at once: a long list draws the rest as the reader scrolls towards its end, or asks.
const AT_ONCE = 120;
// Draws the list `value` (listed()) into `parent`, each item by draw(item, index), `atOnce` at a
// time, once ready(end) has what the items before `end` need; for a long list, a button after
// `parent` that draws more, pressed by itself when it comes near the screen.
function drawList(parent, value, isItem, draw, {atOnce = AT_ONCE, ready = async () => {}} = {}) {
  const {count, first, parts} = listed(value);
  let waiting = first.slice();
  let nextPart = 0;
  let drawn = 0;
  const put = items => {
    items.forEach((item, i) => parent.append(draw(item, drawn + i)));
    drawn += items.length;
  };
  put(waiting.splice(0, atOnce));
  if (drawn === count && !waiting.length) return null;
  const more = element('button', {type: 'button', class: 'secondary more'});
  const words = () => { more.textContent = `再显示 ${Math.min(atOnce, count - drawn)} 个（共 ${count} 个，已显示 ${drawn} 个）`; };
  words();
  let busy = false;
  const step = async () => {
    if (busy) return;
    busy = true;
    try {
      if (!waiting.length && nextPart < parts.length) waiting = (await partOf(parts[nextPart++], isItem)).slice();
      await ready(drawn + Math.min(atOnce, waiting.length));
      put(waiting.splice(0, atOnce));
      fontsFor(parent);
      if (!waiting.length && nextPart === parts.length) {
        watch.disconnect();
        more.remove();
        return;
      }
      words();
    } catch (failure) {
      // Told on the button; the reader presses it to try again.
      more.textContent = failure instanceof PageError ? failure.message : String(failure);
      watch.disconnect();
      return;
    } finally {
      busy = false;
    }
    // Observed anew, the button is reported at once where it is now: still near, on again.
    watch.unobserve(more);
    watch.observe(more);
  };
  more.addEventListener('click', step);
  const watch = new IntersectionObserver(seen => { if (seen.some(entry => entry.isIntersecting)) step(); },
                                         {rootMargin: '800px 0px'});
  watch.observe(more);
  return more;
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
  const rows = element('div', {class: 'hits'});
  section.append(rows);
  const more = drawList(rows, hits, isHit, hitView);
  if (more) section.append(more);
  return section;
}

// Each candidate with the first line of its notes (`lines`, linesOf's) under it.
function candidatesSection(reading, candidates, lines, chosen) {
  const list = element('ul', {class: 'candidates'});
  const section = element('section', {'data-lookup': 'reading', 'aria-label': '读音 ' + reading},
    element('h2', {tabindex: '-1'}, '读音 ', element('a', {href: link('音', reading), class: 'reading'}, reading)), list);
  const {first, parts} = listed(lines);
  const shownLines = first.slice();
  let nextPart = 0;
  const ready = async end => {
    try {
      while (shownLines.length < end && nextPart < parts.length) shownLines.push(...await partOf(parts[nextPart++], isText));
    } catch {
      nextPart = parts.length;  // the lines are an extra: the list goes on without them
    }
  };
  // The list of a chosen candidate (every item fetched) drawn whole, the pick marked in it.
  const more = drawList(list, candidates, isText, (glyph, index) => {
    const attributes = {href: candidateLink(glyph, reading), class: 'candidate'};
    if (glyph === chosen) attributes['aria-current'] = 'true';
    const item = element('li', {}, element('a', attributes, glyph));
    if (shownLines[index]) item.append(element('span', {class: 'first-line'}, shownLines[index]));
    return item;
  }, {atOnce: chosen ? Infinity : AT_ONCE, ready});
  if (more) section.append(more);
  return section;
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

// The list's section, or null when it is empty; `redraw` draws again where it is shown.
function memorySection(list, redraw) {
  const items = kept(list);
  if (!items.length) return null;
  const clear = element('button', {type: 'button', class: 'secondary'}, list.clear);
  clear.addEventListener('click', () => {
    keep(list, []);
    redraw();
  });
  return element('section', {class: 'memory', 'data-memory': list.key, 'aria-label': list.title},
    element('h2', {}, list.title),
    element('ul', {}, ...items.map(({hash, label}) => element('li', {}, element('a', {href: hash}, label)))),
    clear);
}

const memorySections = redraw => [memorySection(HISTORY, redraw), memorySection(FAVOURITES, redraw)].filter(Boolean);

// Under the box, while it is empty over an answer: the recent lookups and favourites.
const recent = document.getElementById('recent');
function drawRecent() {
  const shown = query.value === '' && results.querySelector('[data-lookup]') !== null;
  recent.replaceChildren(...(shown ? memorySections(drawRecent) : []));
  recent.hidden = !recent.childElementCount;
}
query.addEventListener('input', drawRecent);

// The ★ of the answer shown: whether its route is among the favourites, and a way to change it.
const favourite = document.getElementById('favourite');
let shownAnswer = null;  // {hash, label} of the answer that ★ would keep
// Copy and share, where the browser offers them: the answer's title and link.
const copy = document.getElementById('copy');
const share = document.getElementById('share');
const shared = () => ({title: document.title, url: location.href});
copy.addEventListener('click', () => {
  const {title, url} = shared();
  navigator.clipboard.writeText(title + '\n' + url).then(() => { copy.textContent = '已复制'; },
                                                       () => { copy.textContent = '无法复制'; });
});
share.addEventListener('click', () => navigator.share(shared()).catch(() => {}));
function drawFavourite() {
  copy.hidden = !shownAnswer || typeof navigator.clipboard?.writeText !== 'function';
  copy.textContent = '复制链接';
  share.hidden = !shownAnswer || typeof navigator.share !== 'function';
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
  recent.replaceChildren();
  recent.hidden = true;
  fontsFor(results);
  status.textContent = words;
  status.toggleAttribute('data-count', count);
  document.title = title;
  if (query.value !== box) query.value = box;
  // The reader is taken to the answer's heading (or its prompt), as a screen reader is; the page
  // scrolls only when the heading is not in the upper half of the screen, where what follows it
  // shows too.
  const heading = focus && (focus.querySelector('h2') ?? focus);
  if (heading) {
    heading.setAttribute('tabindex', '-1');
    heading.focus({preventScroll: true});
    const {top, bottom} = heading.getBoundingClientRect();
    if (top < 0 || bottom > window.innerHeight / 2) heading.scrollIntoView({block: 'start'});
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
    if (kind === '选' && parts.length === 2) return {kind, text: decodeLinkText(parts[0]), reading: decodeLinkText(parts[1])};
    return {kind, text: decodeLinkText(parts.join('/'))};
  } catch {
    return {kind: ''};
  }
}

const badLink = hash => answer([promptBox('链接有误：这个链接（' + hash + '）不是本词典的查询。')], '链接有误',
                               {title: titled('链接有误')});

// The answer to the route `hash`.
async function answerOf(hash) {
  const route = parseRoute(hash);
  if (!route) return answer(memorySections(drawAgain), '', {focus: null});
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

// The service worker, which fetches the files kept for offline use, started once the first
// answer is painted: nothing for later is fetched while the reader waits.
let workerStarted = false;
function startWorker() {
  if (workerStarted || !('serviceWorker' in navigator)) return;
  workerStarted = true;
  requestAnimationFrame(() => setTimeout(() => navigator.serviceWorker.register('sw.js')));
}

let routes = 0;
// Suggestions wait for the page's first answer, so that it fetches only what it needs.
let answered = false;
const drawAgain = () => route(location.hash);
// Draws what the route `hash` asks for, unless another route came since.
async function route(hash) {
  const mine = ++routes;
  const drawn = await answerOf(hash);
  if (mine !== routes) return;
  show(drawn);
  if (parseRoute(hash)) answered = true;
  startWorker();
  // A lookup that found something, in the edition's data, is remembered under its title.
  const label = drawn.title.slice(0, -(' · ' + settings.title).length);
  shownAnswer = drawn.count && !ownFile ? {hash, label} : null;
  if (shownAnswer) rememberIn(HISTORY, shownAnswer);
  drawFavourite();
}

async function searchAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.glyphEmpty, settings.prompts.readingEmpty);
  const [entry, candidates] = await Promise.all([entryOf(text), candidatesOf(text)]);
  const hits = listed(entry ? entry.g : []);
  const found = listed(candidates).count;
  const nodes = [];
  if (hits.count) nodes.push(hitsSection('g', text, entry.g));
  if (found) nodes.push(candidatesSection(text, candidates, await linesOf(text)));
  if (!nodes.length) {
    const found = await foundBySearch(text);
    if (found) return answer(found.nodes, found.announcement, {count: true, box: text, title: titled(text)});
    return promptAnswer(text, settings.prompts.glyphNone, settings.prompts.readingNone);
  }
  return answer(nodes, `找到 ${hits.count} 条字义、${found} 个候选字`, {
    count: true, box: text,
    title: hits.count ? titled(text, readingsTitle(hits.first)) : titled('粤拼 ' + text)});
}

async function glyphAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.glyphEmpty);
  const entry = await entryOf(text);
  const hits = listed(entry ? entry.g : []);
  if (!hits.count) return promptAnswer(text, settings.prompts.glyphNone);
  return answer([hitsSection('g', text, entry.g)], `找到 ${hits.count} 条字义`,
                {count: true, box: text, title: titled(text, readingsTitle(hits.first))});
}

async function readingAnswer(text) {
  if (text === '') return promptAnswer(text, settings.prompts.readingEmpty);
  const [candidates, lines] = await Promise.all([candidatesOf(text), linesOf(text)]);
  const found = listed(candidates).count;
  if (!found) return promptAnswer(text, settings.prompts.readingNone);
  return answer([candidatesSection(text, candidates, lines)], `找到 ${found} 个候选字`,
                {count: true, box: text, title: titled('粤拼 ' + text)});
}

async function candidateAnswer(text, reading) {
  const [entry, candidates, lines] = await Promise.all([
    entryOf(text), reading ? candidatesOf(reading).then(list => allOf(list, isText)) : [],
    reading ? linesOf(reading).then(list => allOf(list, isText)).catch(() => []) : []]);
  const hits = entry ? (entry.s ?? entry.g) : [];
  const {count, first} = listed(hits);
  if (!count) return promptAnswer(text, settings.prompts.glyphNone);
  const rows = hitsSection('s', text, hits);
  const nodes = candidates.includes(text) ? [candidatesSection(reading, candidates, lines, text), rows] : [rows];
  return answer(nodes, `找到 ${count} 条`, {
    count: true, box: nodes.length === 2 ? reading : text, focus: rows.querySelector('h2'),
    title: titled(text, readingsTitle(first))});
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
  if (ownFile) {
    // What Enter would look up (a search is left until it is asked for).
    for (const op of ['entry', 'candidates']) coreLookup(op, query.value).catch(() => {});
  }
  const key = ++typed;
  if (!answered) return;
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
  // The route is drawn at once: a hashchange would come only a frame or more later.
  const address = new URL(target, location.href);
  if (address.hash !== location.hash) history.pushState(null, '', address);
  route(target);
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
  early = {text: null, answers: new Map()};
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

document.getElementById('own-file-pick').addEventListener('click', () => {
  ownInput.click();
  startCore().catch(() => {});  // loaded while the reader picks
});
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
  startCore().catch(() => {});
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', event => {
  document.body.classList.remove('dropping');
  if (!event.dataTransfer.files.length) return;
  event.preventDefault();
  openPicked(event.dataTransfer.files[0]);
});
if (settings.ownFileOnly) {
  tell('请打开自己的字库文件（.mdb）：点下面的按钮，或把文件拖到页面上。', false);
  // The core loads once the page is idle, before any file is given.
  (window.requestIdleCallback ?? setTimeout)(() => startCore().catch(() => {}));
}

