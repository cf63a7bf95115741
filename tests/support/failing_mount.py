#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A FUSE mount that holds one file, a read-only view of another, whose reads fail or are slow.

Usage: failing_mount.py SOURCE MOUNTPOINT NAME [--fail-after BYTES] [--delay SECONDS]

  MOUNTPOINT/NAME reads as SOURCE; a read that reaches past byte BYTES fails with EIO, and each
  read first waits SECONDS. Runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT)
  or ended by a signal. Needs Debian's fuse3 and python3-fusepy, and /dev/fuse.
"""

import argparse
import errno
import os
import stat
import time

import fusepy


class OneFailingFile(fusepy.Operations):
    def __init__(self, source, name, fail_after, delay):
        self.source = source
        self.name = "/" + name
        self.fail_after = fail_after
        self.delay = delay

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == self.name:
            found = os.stat(self.source)
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": found.st_size,
                    "st_mtime": found.st_mtime, "st_ctime": found.st_ctime}
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", self.name[1:]]

    def read(self, path, size, offset, fh):
        time.sleep(self.delay)
        if self.fail_after is not None and offset + size > self.fail_after:
            raise fusepy.FuseOSError(errno.EIO)
        with open(self.source, "rb") as source:
            source.seek(offset)
            return source.read(size)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("mountpoint")
    parser.add_argument("name")
    parser.add_argument("--fail-after", type=int)
    parser.add_argument("--delay", type=float, default=0.0)
    arguments = parser.parse_args()
    fusepy.FUSE(OneFailingFile(os.path.abspath(arguments.source), arguments.name,
                               arguments.fail_after, arguments.delay),
                arguments.mountpoint, foreground=True, ro=True, direct_io=True)


if __name__ == "__main__":
    main()
