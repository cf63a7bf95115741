// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that the first paint does not need, done after it.

#include <functional>

class QWidget;

namespace velkaro::app {

// Runs `work` once, from the event loop, after `window` has been painted for the first time
// (its first paint event, once that event has been handled). Nothing runs if the window is
// deleted before.
void after_first_paint(QWidget* window, std::function<void()> work);

}  // namespace velkaro::app
