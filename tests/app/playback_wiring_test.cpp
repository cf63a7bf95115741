// SPDX-License-Identifier: GPL-3.0-or-later
// Reading playback through the real window: a selection in List2, made as the window's own
// code makes one, hands the selected reading's recording to the window's player.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "audio/reading_playback.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;

class RecordingPlayer final : public audio::Player {
 public:
  void play(const fs::path& file) override { played.push_back(file); }
  std::vector<fs::path> played;
};

TEST(PlaybackWiringTest, SelectingAReadingInList2HandsItsRecordingToThePlayer) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const fs::path program_folder = to_path(folder.path());
  fs::create_directory(program_folder / "sound");
  for (const char* name : {"yin1.wav", "in1.wav"}) {
    std::ofstream(program_folder / "sound" / name) << "RIFF";
  }

  // The user's own recordings, $XDG_DATA_HOME/velkaro/sound, are in a folder of the test's own.
  QTemporaryDir data_home;
  const QByteArray before = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data_home.path().toLocal8Bit());

  auto recorder = std::make_unique<RecordingPlayer>();
  const std::vector<fs::path>& played = recorder->played;
  MainWindow form(program_folder, std::move(recorder));
  form.use_store(testing::small_dictionary());
  form.show_for_start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* text1 = form.findChild<QLineEdit*>(QStringLiteral("Text1"));
  auto* list2 = form.findChild<QListWidget*>(QStringLiteral("List2"));
  ASSERT_NE(text1, nullptr);
  ASSERT_NE(list2, nullptr);

  text1->setText(QStringLiteral("音"));
  QTest::keyClick(text1, Qt::Key_Return);
  ASSERT_EQ(list2->count(), 2);
  EXPECT_TRUE(played.empty()) << "filling List2 selects nothing";

  list2->setCurrentRow(1);
  EXPECT_EQ(played, std::vector<fs::path>{program_folder / "sound" / "in1.wav"});
  list2->setCurrentRow(0);
  EXPECT_EQ(played, (std::vector<fs::path>{program_folder / "sound" / "in1.wav",
                                           program_folder / "sound" / "yin1.wav"}));
  list2->clearSelection();
  EXPECT_EQ(played.size(), 2u) << "a selection that leaves nothing selected plays nothing";

  // The user's own recording comes first.
  const fs::path own = to_path(data_home.path()) / "velkaro" / "sound";
  fs::create_directories(own);
  std::ofstream(own / "in1.wav") << "RIFF";
  list2->setCurrentRow(1);
  EXPECT_EQ(played.back(), own / "in1.wav");
  if (before.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", before);
  }
}

}  // namespace
}  // namespace velkaro::app
