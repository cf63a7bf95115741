// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a damaged help file for the scripts that run the program on one.
// Usage: make_help_fixture loops|no-window HELP.chm OUT.chm

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "tests/app/help_fixtures.h"

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_help_fixture loops|no-window HELP.chm OUT.chm\n");
    return 2;
  }
  QFile built(QString::fromLocal8Bit(argv[2]));
  if (!built.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make_help_fixture: cannot read %s\n", argv[2]);
    return 1;
  }
  const QByteArray help = built.readAll();
  QByteArray damaged;
  if (std::strcmp(argv[1], "loops") == 0) {
    damaged = velkaro::app::testing::help_whose_listing_loops(help);
  } else if (std::strcmp(argv[1], "no-window") == 0) {
    damaged = velkaro::app::testing::help_without_a_window(help);
  } else {
    std::fprintf(stderr, "make_help_fixture: no fixture %s\n", argv[1]);
    return 2;
  }
  if (damaged.isNull()) {
    std::fprintf(stderr, "make_help_fixture: %s is not a help file chmcmd made\n", argv[2]);
    return 1;
  }
  QFile out(QString::fromLocal8Bit(argv[3]));
  if (!out.open(QIODevice::WriteOnly) || out.write(damaged) != damaged.size() || !out.flush()) {
    std::fprintf(stderr, "make_help_fixture: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
