// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What assistive technology is told where Qt's own interfaces say the wrong thing: the About
// window is a window (not a "filler"), and the hidden readings list shows nothing and offers
// nothing to act on.

namespace velkaro::app {

// Installs the interfaces for AboutWindow and ReadingsList. Call once, before any window is
// built.
void install_accessible_interfaces();

}  // namespace velkaro::app
