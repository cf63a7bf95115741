// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The prompt, the one kind of message box of the main window.

#include <QString>

class QWidget;

namespace velkaro::app {

inline const QString kPromptTitle = QStringLiteral("提示");

// What a window manager's title bar takes beside the title: a window icon and up to three
// buttons (minimise, maximise, close) with their margins, in device-independent pixels.
inline constexpr int kTitleBarAllowance = 160;
// A title face's size against the application's font.
inline constexpr double kTitleFontScale = 1.25;

// The width at which a window manager shows the title 提示 whole: the title in a bold face,
// a quarter larger than the application's font, beside the title bar's icon and buttons.
int prompt_minimum_width();

// A modal box over `owner`: title 提示, `text`, one OK button, no icon, at least
// prompt_minimum_width() wide. Returns once it is closed.
void show_prompt(QWidget* owner, const QString& text);

}  // namespace velkaro::app
