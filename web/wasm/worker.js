// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: the program's core (velkaro.wasm, built from jet/, dictionary/ and lookup/)
// opens the reader's own dictionary file here, off the page's thread, and answers its lookups.
// The file is read from the reader's disk into the core's memory and goes nowhere else.
//
// Messages in: {id, wasm} first, then {id, op: 'open', file, password}, {id, op: 'entry', text},
// {id, op: 'candidates', text}, {id, op: 'search', text} and {id, op: 'memory'} (the core's memory in bytes, which only
// grows: its peak, for the benchmark). Out: {id, ok: true, value} or {id, ok: false, error,
// wrongPassword}.

let core = null;

const PART_BYTES = 4 << 20;
const PARTS_AT_ONCE = 3;

// What a WASI import the core names would answer: the core uses none, but should a libc function
// come to need one, it fails as "not supported" rather than the core failing to load.
const ENOSYS = 52;
function wasiShim(module) {
  const wasi = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.module === 'wasi_snapshot_preview1' && entry.kind === 'function') {
      wasi[entry.name] = entry.name === 'proc_exit'
        ? code => { throw new Error('the core stopped (' + code + ')'); }
        : () => ENOSYS;
    }
  }
  return {wasi_snapshot_preview1: wasi};
}

async function load(url) {
  const module = await WebAssembly.compileStreaming(fetch(url));
  const instance = await WebAssembly.instantiate(module, wasiShim(module));
  const exports = instance.exports;
  exports._initialize();
  const decoder = new TextDecoder();

  // Puts `texts` into the core's input, back to back.
  const input = (...texts) => {
    const whole = texts.join('');
    const at = exports.velkaro_input(whole.length);
    const units = new Uint16Array(exports.memory.buffer, at, whole.length);
    for (let i = 0; i < whole.length; ++i) units[i] = whole.charCodeAt(i);
  };
  const output = () => JSON.parse(decoder.decode(
    new Uint8Array(exports.memory.buffer, exports.velkaro_output(), exports.velkaro_output_size())));

  return {
    // Reads `file` into the core's memory, and opens it. The file is read in parts of
    // PART_BYTES, a few at a time (faster than its stream's small chunks, and only those few
    // parts held besides the core's copy), each copied into place as it comes.
    async open(file, password) {
      input(file.name);
      const at = exports.velkaro_file(file.size);
      if (at === 0 && file.size !== 0) return output();
      let next = 0;
      let changed = false;
      const readParts = async () => {
        while (next < file.size && !changed) {
          const offset = next;
          const end = Math.min(offset + PART_BYTES, file.size);
          next = end;
          const part = new Uint8Array(await file.slice(offset, end).arrayBuffer());
          if (part.length !== end - offset) changed = true;
          else new Uint8Array(exports.memory.buffer, at + offset, part.length).set(part);
        }
      };
      await Promise.all(Array.from({length: PARTS_AT_ONCE}, readParts));
      if (changed) {
        return {error: file.name + ': cannot be read: it changed while it was read; try again',
                wrongPassword: false};
      }
      input(file.name, password);
      exports.velkaro_open(password.length);
      return output();
    },
    entry(glyph) {
      input(glyph);
      exports.velkaro_entry();
      return output();
    },
    search(text) {
      input(text);
      exports.velkaro_search();
      return output();
    },
    candidates(reading) {
      input(reading);
      exports.velkaro_candidates();
      return output();
    },
    memory() {
      return exports.memory.buffer.byteLength;
    },
  };
}

// Messages are answered one at a time, in order: an open finishes before the next lookup runs.
let queue = Promise.resolve();
self.addEventListener('message', ({data}) => {
  queue = queue.then(async () => {
    try {
      if (data.wasm) {
        core = await load(data.wasm);
        self.postMessage({id: data.id, ok: true});
      } else if (data.op === 'open') {
        const opened = await core.open(data.file, data.password);
        if (opened.error !== undefined) {
          self.postMessage({id: data.id, ok: false, error: opened.error, wrongPassword: opened.wrongPassword});
        } else {
          self.postMessage({id: data.id, ok: true, value: opened});
        }
      } else {
        self.postMessage({id: data.id, ok: true, value: core[data.op](data.text)});
      }
    } catch (error) {
      self.postMessage({id: data.id, ok: false, error: String(error.message ?? error), wrongPassword: false});
    }
  });
});
