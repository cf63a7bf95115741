// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_help_display.h"

namespace velkaro::app {

LazyHelpDisplay::LazyHelpDisplay() : display_(VELKARO_HELP_MODULE, "velkaro_make_help_display") {}
LazyHelpDisplay::~LazyHelpDisplay() = default;

void LazyHelpDisplay::show_help(const std::filesystem::path& help_file, Refusal refused) {
  Result<HelpDisplay*> display = display_.get();
  if (!display) {
    refused(display.error());
    return;
  }
  (*display)->show_help(help_file, std::move(refused));
}

}  // namespace velkaro::app
