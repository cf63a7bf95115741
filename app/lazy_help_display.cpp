// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_help_display.h"

#include "app/modules.h"

namespace velkaro::app {

// Passes each help request on to a display made by the help module, which is loaded at the first
// request; the display is then kept.
LazyHelpDisplay::LazyHelpDisplay() = default;
LazyHelpDisplay::~LazyHelpDisplay() = default;

Status LazyHelpDisplay::show_help(const std::filesystem::path& help_file) {
  if (!display_) {
    Result<std::unique_ptr<HelpDisplay>> made =
        make_from_module<HelpDisplay>(VELKARO_HELP_MODULE, "velkaro_make_help_display");
    // display_ stays null here, so the next request tries to load again.
    if (!made) return std::move(made).error();
    display_ = std::move(made).value();
  }
  return display_->show_help(help_file);
}

}  // namespace velkaro::app
