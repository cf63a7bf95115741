// SPDX-License-Identifier: GPL-3.0-or-later
// The help module: our help viewer and chmlib, loaded by the program at the first help shown.

#include <memory>

#include "app/help_viewer.h"

// A new help display, owned by the caller; a plain pointer, as a function of C linkage returns.
extern "C" velkaro::app::HelpDisplay* velkaro_make_help_display() {
  return std::make_unique<velkaro::app::ViewerHelpDisplay>().release();
}
