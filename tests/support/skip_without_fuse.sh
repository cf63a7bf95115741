# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by a test that mounts a FUSE file system, before its virtual display: exits 77
# (skipped) where this machine cannot mount one.
if [ -z "${VELKARO_VIRTUAL_DISPLAY:-}" ]; then
  [ -e /dev/fuse ] && command -v fusermount3 >/dev/null && /usr/bin/python3 -c 'import fusepy' ||
    { echo "skipped: no FUSE here (/dev/fuse, fuse3, python3-fusepy)"; exit 77; }
fi
