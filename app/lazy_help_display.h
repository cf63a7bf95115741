// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our help viewer, loaded from the help module at the first help shown: chmlib and the viewer
// are not loaded until then.

#include <filesystem>
#include "app/help_menu.h"
#include "app/modules.h"

namespace velkaro::app {

class LazyHelpDisplay final : public HelpDisplay {
 public:
  LazyHelpDisplay();
  ~LazyHelpDisplay() override;

  // Refuses, showing nothing, also when the help module cannot be loaded.
  void show_help(const std::filesystem::path& help_file, Refusal refused) override;

 private:
  LoadedAtFirstUse<HelpDisplay> display_;
};

}  // namespace velkaro::app
