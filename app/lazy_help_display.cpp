// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_help_display.h"

#include "app/modules.h"

namespace velkaro::app {

LazyHelpDisplay::LazyHelpDisplay() = default;
LazyHelpDisplay::~LazyHelpDisplay() = default;

void LazyHelpDisplay::show_help(const std::filesystem::path& help_file, Refusal refused) {
  if (!display_) {
    Result<std::unique_ptr<HelpDisplay>> made =
        make_from_module<HelpDisplay>(VELKARO_HELP_MODULE, "velkaro_make_help_display");
    if (!made) {
      refused(made.error());
      return;
    }
    display_ = std::move(made).value();
  }
  display_->show_help(help_file, std::move(refused));
}

}  // namespace velkaro::app
