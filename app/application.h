// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the whole program shares: its folder, caption, icon, Chinese Qt texts and fonts.

#include <QString>
#include <filesystem>

#include "base/result.h"

class QApplication;

namespace velkaro::app {

inline const QString kMainWindowCaption = QStringLiteral("Velkaro<字音词典编辑组 编>");

// The folder of the program file; every file the program reads lies below it. Needs no
// QApplication.
Result<std::filesystem::path> program_folder();

// A path as the user reads it, and back.
QString display_path(const std::filesystem::path& path);
std::filesystem::path to_path(const QString& text);

// Sets up the application before any window is built: names, the icon of every window (音 in
// black brush strokes on beige paper, from 16 × 16 up; its sizes only, see below), font
// substitutes, what assistive
// technology is told of the About window and List2, and Qt's Simplified Chinese texts (OK
// reads 确定), whatever the locale. Returns false when those translations are not installed;
// the program then runs with Qt's English texts.
bool prepare_application(QApplication& application);

// Decodes the icon's pictures on a thread and then gives them to every window, present and to
// come. Until then windows have no icon. Call once the main window has first been painted.
void give_windows_their_icon();

}  // namespace velkaro::app
