// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faces the windows ask for and their stand-ins where those faces are not installed.

#include <QFont>
#include <QString>
#include <future>

namespace velkaro::app {

// The Song face of every control of the main window.
inline const QString kSongFamily = QStringLiteral("宋体");
// The size of the notes' boxes, in points.
inline constexpr qreal kNotesPoints = 15;
// The display face of the About window's title.
inline const QString kWeiFamily = QStringLiteral("华文新魏");

// Maps the two faces to installed ones: first a serif for Latin text, whose l and 1 differ; then
// for the characters Song to a Ming face with the same metrics (then to a taller Noto serif), the
// Wei-bei display face to the nearest brush face, a Kai; both then to Ming faces of the rare
// ideographs (CJK Extensions B and beyond), so that every character of the dictionary is drawn.
// Call once, before any window is built.
void install_font_substitutes();

// Reads the system's font configuration (fontconfig) on a thread of its own, so that this work
// overlaps the connection to the display; Qt's font database then starts from it. Call before the
// QApplication; wait for the result before the first window is built.
std::future<void> read_font_configuration();

// The Song face, regular weight, at `points` points.
QFont song_font(qreal points);

}  // namespace velkaro::app
