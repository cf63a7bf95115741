// SPDX-License-Identifier: GPL-3.0-or-later
// The peer for the benchmark: npm's mdb-reader with the Buffer it needs, bundled by esbuild into
// the build tree (own_file_bench.py).
import { Buffer } from 'buffer';
import MDBReader from 'mdb-reader';

export { Buffer, MDBReader };
