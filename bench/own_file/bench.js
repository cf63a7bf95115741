// SPDX-License-Identifier: GPL-3.0-or-later
// One open + first glyph lookup of the file picked, in this browser: by the page's worker with
// the program's core (benchCore), or by mdb-reader on the page's thread (benchMdbReader). Times
// in milliseconds; each call is made on a page of its own.
import { Buffer, MDBReader } from './mdb-reader.js';

const core = JSON.parse(document.getElementById('core').textContent);
const picked = () => document.getElementById('file').files[0];

window.benchCore = async (password, glyph) => {
  const worker = new Worker(core.worker);
  let count = 0;
  const call = message => new Promise((resolve, reject) => {
    const id = ++count;
    const answer = ({data}) => {
      if (data.id !== id) return;
      worker.removeEventListener('message', answer);
      if (data.ok) resolve(data.value);
      else reject(new Error(data.error));
    };
    worker.addEventListener('message', answer);
    worker.postMessage({...message, id});
  });
  const start = performance.now();
  await call({wasm: core.wasm});
  const loaded = performance.now();
  await call({op: 'open', file: picked(), password});
  const opened = performance.now();
  const entry = await call({op: 'entry', text: glyph});
  const found = performance.now();
  return {load: loaded - start, open: opened - loaded, lookup: found - opened,
          total: found - loaded, memory: await call({op: 'memory'}), hits: entry.g.length};
};

window.benchMdbReader = async (password, glyph) => {
  const start = performance.now();
  const reader = new MDBReader(Buffer.from(await picked().arrayBuffer()), {password});
  const rows = reader.getTable('表1').getData();
  const opened = performance.now();
  const hits = rows.filter(row => row['字形'] === glyph);
  const found = performance.now();
  window.kept = rows;  // still held when the heap is measured
  return {open: opened - start, lookup: found - opened, total: found - start, hits: hits.length};
};

// The floor: the browser's read of the file alone, as the worker reads it (parts of 4 MiB,
// three at a time, each copied into one buffer of the file's size).
window.benchRead = async () => {
  const start = performance.now();
  const file = picked();
  const whole = new Uint8Array(file.size);
  let next = 0;
  const readParts = async () => {
    while (next < file.size) {
      const offset = next;
      next = Math.min(offset + (4 << 20), file.size);
      whole.set(new Uint8Array(await file.slice(offset, next).arrayBuffer()), offset);
    }
  };
  await Promise.all([readParts(), readParts(), readParts()]);
  return {total: performance.now() - start, memory: 0, hits: whole.length};
};
