// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message of a settings file it refuses: it names the file, the line and the key,
// and never shows the password.

#include <gtest/gtest.h>

#include <fstream>
#include <variant>

#include "app/application.h"
#include "app/messages.h"
#include "program_files/settings.h"
#include "tests/app/qt_support.h"
#include "tests/program_files/broken_settings.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::app {
namespace {

TEST(SettingsMessageTest, NamesTheBrokenRulesLineButNeverThePassword) {
  for (const testing::BadCase& c : testing::kBad) {
    SCOPED_TRACE(c.name);
    const velkaro::testing::TemporaryFolder directory("settings-message");
    const std::filesystem::path folder = directory.path();
    std::ofstream(settings_path(folder), std::ios::binary) << c.file;
    const auto settings = read_settings(settings_path(folder));
    ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
    const SettingsError& error = std::get<SettingsError>(settings);

    const StartMessage message =
        settings_message(Places(folder, testing::no_user_folders), settings_path(folder), error);
    EXPECT_EQ(message.file, display_path(settings_path(folder)));
    EXPECT_TRUE(message.detail.contains(display_path(settings_path(folder)))) << message.detail;
    if (c.line > 0) {
      EXPECT_TRUE(message.advice.contains(QStringLiteral("第 %1 行").arg(c.line))) << message.advice;
      EXPECT_TRUE(message.detail.contains(QStringLiteral("line %1").arg(c.line))) << message.detail;
    }
    if (!c.key.empty()) {
      EXPECT_TRUE(message.advice.contains(QString::fromStdU16String(c.key))) << message.advice;
    }
    EXPECT_FALSE(message.text().contains(QStringLiteral("secret"))) << message.text();
  }
}

TEST(SettingsMessageTest, SaysAFifoIsNoRegularFile) {
  const velkaro::testing::TemporaryFolder directory("settings-message");
  const std::filesystem::path folder = directory.path();
  const std::filesystem::path file = settings_path(folder);
  testing::make_fifo(file);
  std::variant<Settings, SettingsError> settings;
  EXPECT_TRUE(testing::returns_without_a_writer(file, [&] { settings = read_settings(file); }))
      << "reading velkaro.ini waited for a writer of the FIFO";
  ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
  const StartMessage message = settings_message(Places(folder, testing::no_user_folders), file,
                                                std::get<SettingsError>(settings));
  EXPECT_TRUE(message.detail.contains(display_path(file))) << message.detail;
  EXPECT_TRUE(message.advice.contains(QStringLiteral("不是普通文件"))) << message.advice;
}

}  // namespace
}  // namespace velkaro::app
