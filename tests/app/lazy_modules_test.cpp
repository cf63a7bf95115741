// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer, the player and the editor's tools come from modules loaded at their first use,
// and not before: until then neither chmlib nor the sound server's client is mapped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/application.h"
#include "app/lazy_editor_tools.h"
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
  std::optional<Error> refused;
  const auto record = [&refused](const Error& why) { refused = why; };
  help.show_help(missing, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused.has_value(); }, 30'000));
  EXPECT_NE(refused->message.find(missing.string()), std::string::npos) << refused->message;
  EXPECT_FALSE(help_viewer_shown());

  refused.reset();
  help.show_help(VELKARO_HELP_CHM, record);
  ASSERT_TRUE(QTest::qWaitFor(help_viewer_shown, 30'000));
  EXPECT_FALSE(refused) << refused->message;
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

TEST(LazyModulesTest, TheEditorModuleIsLoadedAtTheFirstUseOfTheEditMenu) {
  LazyEditorTools tools;
  EXPECT_FALSE(mapped("libvelkaro-editor.so"));

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path missing = to_path(folder.path()) / "missing.mdb";
  const Status written = tools.export_workbook(nullptr, missing, u"pw",
                                               to_path(folder.path()) / "out.ods",
                                               texttable::WorkbookFormat::Ods);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ErrorCode::FileMissing) << written.error().message;
  EXPECT_NE(written.error().message.find(missing.string()), std::string::npos)
      << written.error().message;
  EXPECT_TRUE(mapped("libvelkaro-editor.so"));
}

}  // namespace
}  // namespace velkaro::app
