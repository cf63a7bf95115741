// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt keeps the picture of every glyph it has drawn, per face and size, in a glyph cache;
// drawing a glyph for the first time costs FreeType's loading and rasterising. The warmer draws
// the characters the notes are made of ahead of time, while the program is idle, so that a
// lookup finds them drawn.

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

class QWidget;

namespace velkaro::app {

class GlyphCacheWarmer final : public QObject {
 public:
  // Warms `font`'s glyphs as `window` draws them (its screen's resolution and pixel ratio),
  // beginning at once: start it after the window's first paint. It draws a few characters at
  // a time, each step a couple of milliseconds, and only when no event waits, so that input is
  // never held up for long; it deletes itself when done. `window` owns it.
  GlyphCacheWarmer(QWidget* window, QFont font);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void draw_some();

  QWidget* window_;
  QFont font_;
  QImage canvas_;
  QString pending_;  // the characters not drawn yet, drawn from the front
  qsizetype next_ = 0;
  QBasicTimer timer_;
};

}  // namespace velkaro::app
