// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's search, loaded when first used. velkaro-dict site computed the search's
// grouped hits for every text a reader is likely to type (data/EDITION/s/N.json, keys in the
// search's forgiving form, in code unit order); this module only brings the typed text to that
// form, finds the file that holds it and draws what it holds, or makes the answer of a pattern
// or of a run of characters from the answers it names. Texts reach the page only through
// textContent.

const SUGGESTIONS = 8;

// The rows of an answer's group written as a string (site_search.h): differences from the row
// before, zigzag-coded, base 32 with the digits below 32 ending a number.
const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
export function decodeRows(text) {
  const rows = [];
  let row = 0;
  let value = 0;
  let scale = 1;
  for (const digit of text) {
    const d = DIGITS.indexOf(digit);
    if (d >= 32) {
      value += (d - 32) * scale;
      scale *= 32;
      continue;
    }
    value += d * scale;
    row += value % 2 === 0 ? value / 2 : -(value + 1) / 2;
    rows.push(row);
    value = 0;
    scale = 1;
  }
  return rows;
}

const isSpace = unit => unit === ' ' || unit === '\t' || unit === '\n' || unit === '\r' ||
                        unit === '\u3000';

// The typed text in the search's forgiving form: spaces (ASCII and U+3000) trimmed at both
// ends, full-width ASCII taken as ASCII, the ideographic space as a space, letters upper-cased.
export function forgivingForm(text, upper) {
  let begin = 0;
  let end = text.length;
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  let form = '';
  for (let i = begin; i < end; ++i) {
    let code = text.charCodeAt(i);
    if (code >= 0xff01 && code <= 0xff5e) code -= 0xfee0;
    else if (code === 0x3000) code = 0x20;
    if (code < 0x80) {
      form += String.fromCharCode(code >= 0x61 && code <= 0x7a ? code - 0x20 : code);
    } else {
      const unit = String.fromCharCode(code);
      form += upper[unit] ?? unit;
    }
  }
  return form;
}

// True when `text` fits `pattern` as the search fits it: ? one character (a surrogate pair is
// one), * any run, every other unit itself.
export function fitsPattern(pattern, text) {
  const unitsAt = at => {
    const code = text.charCodeAt(at);
    const next = text.charCodeAt(at + 1);
    return code >= 0xd800 && code <= 0xdbff && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
  };
  let p = 0;
  let t = 0;
  let star = -1;  // the last * seen, and where its run ends
  let starText = 0;
  while (t < text.length) {
    if (p < pattern.length && pattern[p] === '*') {
      star = p++;
      starText = t;
    } else if (p < pattern.length && pattern[p] === '?') {
      ++p;
      t += unitsAt(t);
    } else if (p < pattern.length && pattern[p] === text[t]) {
      ++p;
      ++t;
    } else if (star >= 0) {
      p = star + 1;
      starText += unitsAt(starText);
      t = starText;
    } else {
      return false;
    }
  }
  while (p < pattern.length && pattern[p] === '*') ++p;
  return p === pattern.length;
}

// What a text in the forgiving form asks for, as the search tells it: characters (a pattern
// the whole 字形 fits) when it holds no Latin letter (with or without diacritics) or digit, a
// reading when it holds only those (and wildcards), else neither.
function queryKind(form) {
  const latin = code => (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) ||
    (code >= 0xc0 && code <= 0x24f && code !== 0xd7 && code !== 0xf7) ||
    (code >= 0x1e00 && code <= 0x1eff) || (code >= 0x30 && code <= 0x39);
  const codes = [...form].map(unit => unit.charCodeAt(0));
  if (!codes.some(latin)) return 'character';
  return codes.every(code => latin(code) || code === 0x3f || code === 0x2a) ? 'reading' : null;
}

// The search's groups drawn on the page, for the site's answers and the reader's own file alike:
// `groups` as [match, label, count, [[字形, 拼音, first line of 形音义], …]] (fewer hits than the
// count when only the first are shown); `page` gives element and link. Returns {nodes,
// announcement}.
export function drawGroups(page, groups) {
  const nodes = groups.map(([match, label, count, hits]) => {
    const list = page.element('ul', {class: 'search-hits'});
    for (const [glyph, reading, firstLine] of hits) {
      const item = page.element('li', {class: 'search-hit'},
        page.element('a', {href: page.link('字', glyph), class: 'glyph'}, glyph));
      if (reading !== '') {
        item.append(' ', page.element('a', {href: page.link('音', reading), class: 'reading'}, reading));
      }
      if (firstLine !== '') item.append(' ', page.element('span', {class: 'first-line'}, firstLine));
      list.append(item);
    }
    const section = page.element('section', {'data-lookup': 'search', 'data-match': match,
                                              'aria-label': label},
      page.element('h2', {}, label + ' ', page.element('span', {class: 'count'}, String(count))),
      list);
    if (count > hits.length) {
      section.append(page.element('p', {class: 'more', 'data-more': String(count - hits.length)},
        `另有 ${count - hits.length} 条，请换一个更具体的词。`));
    }
    return section;
  });
  const count = groups.reduce((sum, [, , groupCount]) => sum + groupCount, 0);
  return {nodes, announcement: `找到 ${count} 条`};
}

// Starts the search on the page: `page` gives the page's own helpers (element, link, fileOf,
// dataFile, has) and its search box. Returns {answer(text), suggest(text), clear()}.
export async function start(page) {
  const settings = await page.dataFile('s.json');
  const answerFile = index => page.dataFile('s/' + index + '.json');

  // The answers of the file that holds `key`, and of the next one (for keys after it).
  async function answersNear(key) {
    const index = Math.max(0, page.fileOf(key, settings.files));
    const files = [await answerFile(index)];
    if (index + 1 < settings.files.length) files.push(answerFile(index + 1));
    return files;
  }

  // The drawn form of row `row`: [字形, 拼音, first line of 形音义], from the row file whose first
  // row is the last at or before it.
  async function rowOf(row) {
    const starts = settings.rowFiles;
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= row) low = middle; else high = middle - 1;
    }
    return (await page.dataFile('t/' + low + '.json', Array.isArray))[row - starts[low]];
  }

  // The groups of the answer for `key`, or null when it has none.
  async function groupsOf(key) {
    const index = page.fileOf(key, settings.files);
    if (index < 0) return null;
    const file = await answerFile(index);
    return page.has(file, key) ? file[key] : null;
  }

  // A group's rows: written out, or the rows of the reading keys named, less those of the
  // groups before (`earlier`).
  async function rowsOf(rows, earlier) {
    if (typeof rows === 'string') return decodeRows(rows);
    const lists = await Promise.all(rows.map(async key =>
      decodeRows((await groupsOf(key)).find(([match]) => match === 'reading')[2])));
    return lists.flat().filter(row => !earlier.has(row)).sort((a, b) => a - b);
  }

  // The one group of a pattern (site_search.h, p.json): the rows of every text of its kind that
  // it fits, in table order; null when it fits none.
  async function patternGroups(pattern) {
    const match = queryKind(pattern);
    if (!match) return null;
    const texts = await page.dataFile('p.json');
    const named = match === 'reading' ? texts.readings
      : decodeRows(texts.glyphs).map(code => String.fromCodePoint(code));
    const written = match === 'reading' ? texts.readingRows : texts.glyphRows;
    const lists = await Promise.all(named.filter(text => fitsPattern(pattern, text)).map(
      async text => decodeRows((await groupsOf(text)).find(([kind]) => kind === match)[2])));
    for (const [text, rows] of written) {
      if (fitsPattern(pattern, text)) lists.push(decodeRows(rows));
    }
    const rows = lists.flat().sort((a, b) => a - b);
    return rows.length ? [[match, rows.length, rows]] : null;
  }

  // The one group of a run of characters that is no key: the rows of each of its characters
  // (blanks left out, each once), character after character, from the characters' own answers;
  // null when none has rows. The search looks for the whole run in the notes too, which no
  // file of the site answers.
  async function runGroups(run) {
    const characters = [...new Set([...run].filter(character => !isSpace(character)))];
    const lists = await Promise.all(characters.map(async character => {
      const group = (await groupsOf(character))?.find(([match]) => match === 'character');
      return group ? decodeRows(group[2]) : [];
    }));
    const rows = lists.flat();
    return rows.length ? [['character', rows.length, rows]] : null;
  }

  async function answer(text) {
    const key = forgivingForm(text, settings.upper);
    if (key === '') return null;
    const pattern = key.includes('?') || key.includes('*');
    let groups = pattern ? await patternGroups(key) : await groupsOf(key);
    let listed = pattern;  // the groups' rows are listed as the page made them
    if (!groups && !pattern && queryKind(key) === 'character') {
      groups = await runGroups(key);
      listed = true;
    }
    if (!groups) return null;
    const earlier = new Set();
    const drawn = [];
    for (const [match, count, rows] of groups) {
      const list = listed ? rows : await rowsOf(rows, earlier);
      for (const row of list) earlier.add(row);
      drawn.push([match, settings.labels[match], count, await Promise.all(list.map(rowOf))]);
    }
    return drawGroups(page, drawn);
  }

  // The list under the box: the keys that begin as the typed text, each with its count of hits.
  const list = page.element('ul', {id: 'suggestions', class: 'suggestions', 'aria-label': '建议'});
  page.box.form.after(list);
  let painted = 0;
  let latest = 0;
  async function suggest(text) {
    const call = ++latest;
    const prefix = forgivingForm(text, settings.upper);
    const items = [];
    if (prefix !== '') {
      for (const file of await answersNear(prefix)) {
        const keys = Object.keys(await file).filter(key => key.startsWith(prefix)).sort();
        for (const key of keys) {
          if (items.length === SUGGESTIONS) break;
          const count = (await file)[key].reduce((sum, [, groupCount]) => sum + groupCount, 0);
          items.push(page.element('li', {},
            page.element('a', {href: page.link('查', key), class: 'suggestion', 'data-key': key},
              key.toLowerCase(), ' ', page.element('span', {class: 'count'}, String(count)))));
        }
      }
    }
    if (call !== latest) return;  // a later key has been typed
    list.replaceChildren(...items);
    list.dataset.shown = String(++painted);
  }

  function clear() {
    ++latest;
    list.replaceChildren();
  }

  return {answer, suggest, clear};
}
