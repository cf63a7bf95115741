// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the help viewer's own reading of a help file (program_files/help_file.h): chmlib reads
// every object in a child process, and what the child sends back is taken apart here. No input
// may end or hang this process; /#SYSTEM, which the viewer reads first, is looked up.

#include <cstddef>
#include <cstdint>
#include <span>

#include "program_files/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velkaro::Result<velkaro::app::HelpObjects> objects =
      velkaro::app::read_help_bytes(std::span(data, size), "fuzz.chm");
  if (objects) objects->find("/#SYSTEM");
  return 0;
}
