#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What each brotli quality of the site's web font costs and gains, on the sample's pieces.

Usage: bench/font_quality.py BUILD_DIR [RUNS]

The pieces velkaro-dict site cuts for the sample dictionary are recorded (a stand-in cutter on
the PATH keeps its arguments and character lists), then the real cutter (libexec/velkaro/
velkaro-cut-font of BUILD_DIR) cuts them at each quality in turns, whole processes, medians of
RUNS (3 by default): the wall time, and the bytes of all pieces. Run it under `taskset -c 0,1`
for two processors.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

QUALITIES = (1, 5, 9, 10, 11)

RECORDER = '''#!/bin/sh
for a in "$@"; do
  echo "$a" >> '{folder}/arguments'
  case "$a" in
    --unicodes-file=*) cp "${{a#--unicodes-file=}}" '{folder}/'"$(basename "${{a#--unicodes-file=}}")";;
    --output-file=*) printf x > "${{a#--output-file=}}";;
  esac
done
'''


def recorded_pieces(tool, dictionary, folder):
    """The cutter's arguments but the quality, with the lists and outputs in `folder`."""
    bin_folder = Path(folder, 'bin')
    bin_folder.mkdir()
    recorder = bin_folder / 'velkaro-cut-font'
    recorder.write_text(RECORDER.format(folder=folder))
    recorder.chmod(0o755)
    env = dict(os.environ, PATH=f'{bin_folder}:{os.environ["PATH"]}',
               XDG_CACHE_HOME=str(Path(folder, 'cache')))
    subprocess.run([tool, 'site', dictionary, str(Path(folder, 'site')), '--password', 'fendaqor'],
                   check=True, capture_output=True, env=env)
    arguments = []
    for line in Path(folder, 'arguments').read_text().splitlines()[1:]:
        if line.startswith('--unicodes-file='):
            line = '--unicodes-file=' + str(Path(folder, Path(line.split('=', 1)[1]).name))
        elif line.startswith('--output-file='):
            line = '--output-file=' + str(Path(folder, 'out', Path(line.split('=', 1)[1]).name))
        arguments.append(line)
    return arguments


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 3
    cutter = str(build / 'libexec' / 'velkaro' / 'velkaro-cut-font')
    with tempfile.TemporaryDirectory() as folder:
        arguments = recorded_pieces(str(build / 'bin' / 'velkaro-dict'),
                                    str(build / 'bin' / 'data' / '字库.mdb'), folder)
        out = Path(folder, 'out')
        times = {quality: [] for quality in QUALITIES}
        sizes = {}
        for _ in range(runs):
            for quality in QUALITIES:
                shutil.rmtree(out, ignore_errors=True)
                out.mkdir()
                begin = time.perf_counter()
                subprocess.run([cutter, f'--quality={quality}', *arguments], check=True)
                times[quality].append(time.perf_counter() - begin)
                sizes[quality] = sum(f.stat().st_size for f in out.iterdir())
        pieces = sum(1 for a in arguments if a.startswith('--output-file='))
        print(f'{pieces} pieces, {len(os.sched_getaffinity(0))} processors, medians of {runs}')
        for quality in QUALITIES:
            print(f'  quality {quality:2}: {statistics.median(times[quality]):5.2f} s, '
                  f'{sizes[quality] / 1e3:6.0f} KB ({sizes[quality] / sizes[11] - 1:+.1%} '
                  f'against 11)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
