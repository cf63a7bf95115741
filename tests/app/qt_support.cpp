// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/qt_support.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "app/application.h"

namespace velkaro::app::testing {
namespace {

// The one QApplication of the test program, with a fresh runtime folder of its own.
class QtEnvironment final : public ::testing::Environment {
 public:
  // The variable has to be set before the QApplication is built, because platform code may look
  // for the runtime folder while it starts.
  void SetUp() override {
    runtime_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(runtime_->isValid());
    // The owner alone gets access, as the XDG rules ask of a runtime folder.
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()).constData(), 1);
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
    ASSERT_TRUE(prepare_application(*application_)) << "Qt's zh_CN translations are missing";
  }
  // The application goes first, so that the folder is still there while it shuts down.
  void TearDown() override {
    application_.reset();
    runtime_.reset();
  }

 private:
  // QApplication keeps a reference to argc and the pointer to argv, so these are members declared
  // before application_ and outlive it.
  int argc_ = 1;
  char name_[10] = "app_tests";
  std::array<char*, 2> argv_{name_, nullptr};
  std::unique_ptr<QTemporaryDir> runtime_;
  std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before the tests run. gtest owns the object and deletes
// it.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using Row = std::array<std::optional<std::u16string_view>, dictionary::kFieldCount>;

}  // namespace

// The rows cover the special cases: 音 twice, a reading in capitals, an empty text and null fields.
dictionary::Store small_dictionary() {
  const Row rows[] = {
      {u"音", u"从言含一#声也", u"yin1", u"乡音", u"说文"},
      {u"阴", u"水之南", u"YIN1", std::nullopt, u"尔雅"},
      {u"音", u"又读", u"in1", std::nullopt, std::nullopt},
      {u"空", u"", u"kong1", u"空白", std::nullopt},
  };
  std::array<dictionary::Column, dictionary::kFieldCount> columns;
  for (const Row& row : rows) {
    for (std::size_t field = 0; field < dictionary::kFieldCount; ++field) {
      // A missing value is appended as null, not skipped, so the columns stay equally long and row
      // numbers agree. An empty string remains a value of its own.
      columns[field].append(row[field] ? dictionary::FieldValue(*row[field])
                                       : dictionary::FieldValue::null());
    }
  }
  return dictionary::Store(std::move(columns));
}

std::vector<SeenBox> close_boxes_during(const std::function<void()>& action) {
  std::vector<SeenBox> seen;
  QTimer watcher;
  watcher.setInterval(10);
  // Fires inside the event loop that a modal box runs while `action` is blocked. Each box is noted
  // and then closed by its first button, so a series of boxes is recorded in order.
  QObject::connect(&watcher, &QTimer::timeout, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    QStringList buttons;
    for (const QAbstractButton* button : box->buttons()) buttons << button->text();
    seen.push_back(
        {box->windowTitle(), box->text(), box->icon(), buttons, box->isModal(), box->width()});
    box->buttons().front()->click();
  });
  watcher.start();
  action();
  return seen;
}

// Lays the text out so that font fallback takes place, then checks the font of the first glyph
// run.
bool drawn_by(const QFont& font, const QString& text, const QString& family) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  return !runs.isEmpty() &&
         runs.front().rawFont().familyName().startsWith(family, Qt::CaseInsensitive);
}

}  // namespace velkaro::app::testing
