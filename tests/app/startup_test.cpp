// Start-up on program folders whose files cannot be used: a message box names the file and
// the reason, never the password, and no window is left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/settings.h"
#include "app/startup.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

using testing::close_boxes_during;
using testing::SeenBox;

bool any_main_window_visible() {
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("Form1") && widget->isVisible()) return true;
  }
  return false;
}

struct Failure {
  Result<Started> started;
  std::vector<SeenBox> boxes;
};

Failure start_in(const std::filesystem::path& folder) {
  std::optional<Result<Started>> started;
  std::vector<SeenBox> boxes = close_boxes_during([&] { started.emplace(start(folder)); });
  return Failure{std::move(*started), std::move(boxes)};
}

TEST(StartupTest, MissingDictionaryIsNamedWithItsReason) {
  QTemporaryDir folder;
  const Failure failure = start_in(to_path(folder.path()));
  ASSERT_FALSE(failure.started);
  EXPECT_EQ(failure.started.error().code, ErrorCode::FileMissing);
  ASSERT_EQ(failure.boxes.size(), 1u);
  const SeenBox& box = failure.boxes[0];
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_TRUE(box.text.contains(folder.path() + QStringLiteral("/data/字库.mdb"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QStringLiteral("文件不存在"))) << box.text.toStdString();
  EXPECT_EQ(box.buttons, QStringList{QStringLiteral("确定")});
  EXPECT_FALSE(any_main_window_visible());
}

TEST(StartupTest, MalformedSettingsFileIsNamedBeforeTheDictionaryIsOpened) {
  QTemporaryDir folder;
  std::ofstream(settings_path(to_path(folder.path()))) << "[dictionary\npassword = geheim\n";
  const Failure failure = start_in(to_path(folder.path()));
  ASSERT_FALSE(failure.started);
  ASSERT_EQ(failure.boxes.size(), 1u);
  const SeenBox& box = failure.boxes[0];
  EXPECT_TRUE(box.text.contains(folder.path() + QStringLiteral("/velkaro.ini")));
  EXPECT_TRUE(box.informative_text.contains(QStringLiteral("not a valid INI file")));
  EXPECT_FALSE((box.text + box.informative_text).contains(QStringLiteral("geheim")));
  EXPECT_FALSE(any_main_window_visible());
}

}  // namespace
}  // namespace velkaro::app
