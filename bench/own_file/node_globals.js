// SPDX-License-Identifier: GPL-3.0-or-later
// The Node globals that mdb-reader and its dependencies read (Buffer, process), given to the
// bundle by esbuild's --inject.
import { Buffer } from 'buffer';
import process from 'process';

export { Buffer, process };
