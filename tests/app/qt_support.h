// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the widget tests share: one QApplication set up as the program sets itself up, a small
// dictionary in memory, and a watcher that records and closes message boxes.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <functional>
#include <ostream>
#include <vector>

#include "program_files/places.h"
#include "dictionary/store.h"
#include "tests/support/fifo.h"

namespace velkaro::app::testing {

// 音 has two readings; 阴 shares the reading YIN1 in another letter case; 空's notes are empty,
// so the glyph lookup does not take it.
dictionary::Store small_dictionary();

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;
  bool modal;
  int width;  // as shown
};

// Runs `action`; every message box it opens is recorded and closed with its first button.
std::vector<SeenBox> close_boxes_during(const std::function<void()>& action);

using velkaro::testing::make_fifo;
using velkaro::testing::returns_without_a_writer;

// Whether the face that draws the first character of `text` in `font`, fallbacks included, has a
// family name that begins with `family` (in any letter case: faces name themselves either way).
bool drawn_by(const QFont& font, const QString& text, const QString& family);

// An environment that sets nothing: no user's folders, only the program folder's files.
inline std::optional<std::string> no_user_folders(const char* /*name*/) { return std::nullopt; }

// An environment that sets only `variables`.
inline Environment environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace velkaro::app::testing

// Failure messages show a QString as text.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
  return out << text.toStdString();
}
