// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer and the player come from modules loaded at their first use, and not before:
// until then neither chmlib nor the sound server's client is mapped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>
#include <string>
#include <string_view>

#include "app/application.h"
#include "app/lazy_help_display.h"
#include "app/lazy_player.h"

namespace velkaro::app {
namespace {

// Whether a library whose file name begins with `name` is mapped into this process.
bool mapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/" + std::string(name)) != std::string::npos) return true;
  }
  return false;
}

bool help_viewer_shown() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("HelpViewer") && window->isVisible()) return true;
  }
  return false;
}

TEST(LazyModulesTest, TheHelpModuleIsLoadedAtTheFirstHelpShown) {
  LazyHelpDisplay help;
  EXPECT_FALSE(mapped("libvelkaro-help.so"));
  EXPECT_FALSE(mapped("libchm.so"));

  const std::filesystem::path missing = "/nonexistent/help.chm";
  const Status not_shown = help.show_help(missing);
  ASSERT_FALSE(not_shown);
  EXPECT_NE(not_shown.error().message.find(missing.string()), std::string::npos)
      << not_shown.error().message;
  EXPECT_FALSE(help_viewer_shown());

  const Status shown = help.show_help(VELKARO_HELP_CHM);
  ASSERT_TRUE(shown) << shown.error().message;
  EXPECT_TRUE(help_viewer_shown());
  EXPECT_TRUE(mapped("libvelkaro-help.so"));
  EXPECT_TRUE(mapped("libchm.so"));
}

TEST(LazyModulesTest, TheSoundModuleIsLoadedAtTheFirstRecordingPlayed) {
  LazyPlayer player;
  EXPECT_FALSE(mapped("libvelkaro-sound.so"));
  EXPECT_FALSE(mapped("libpulse.so"));

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = to_path(folder.path()) / "hao3.wav";
  std::ofstream(file) << "not a recording";
  player.play(file);  // skipped in silence, once the player is there
  EXPECT_TRUE(mapped("libvelkaro-sound.so"));
  EXPECT_TRUE(mapped("libpulse.so"));
}

}  // namespace
}  // namespace velkaro::app
