// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/glyph_cache.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimerEvent>
#include <QWidget>

namespace velkaro::app {
namespace {

// What notes are made of: CJK punctuation, full-width forms, then the CJK Unified Ideographs
// (U+4E00 to U+9FFF; Extension A and the planes beyond are rare in notes and left to be drawn
// when met).
QString characters_to_warm() {
  QString text;
  const auto add = [&text](char16_t first, char16_t last) {
    for (char16_t c = first; c != last + 1; ++c) text.append(QChar(c));
  };
  add(u'\u3000', u'\u303f');
  add(u'\uff01', u'\uff5e');
  add(u'\u4e00', u'\u9fff');
  return text;
}

// Each step draws this many characters at a time until its time is up.
constexpr qsizetype kCharactersPerDraw = 16;
constexpr qint64 kStepNanoseconds = 2'000'000;

}  // namespace

GlyphCacheWarmer::GlyphCacheWarmer(QWidget* window, QFont font)
    : QObject(window), window_(window), font_(std::move(font)), pending_(characters_to_warm()) {
  // A zero timer fires when the event queue is empty: never ahead of a key press waiting.
  timer_.start(0, this);
}

void GlyphCacheWarmer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QObject::timerEvent(event);
  draw_some();
}

void GlyphCacheWarmer::draw_some() {
  if (canvas_.isNull()) {
    // The glyph cache is per face, size and pixel ratio: the canvas has the window's.
    const qreal ratio = window_->devicePixelRatioF();
    const int line = QFontMetrics(font_, window_).height();
    canvas_ = QImage(QSize(line * kCharactersPerDraw * 2, line * 2) * ratio,
                     QImage::Format_ARGB32_Premultiplied);
    canvas_.setDevicePixelRatio(ratio);
    canvas_.setDotsPerMeterX(qRound(window_->logicalDpiX() / 0.0254));
    canvas_.setDotsPerMeterY(qRound(window_->logicalDpiY() / 0.0254));
  }
  QPainter painter(&canvas_);
  painter.setFont(font_);
  const int baseline = QFontMetrics(font_, &canvas_).ascent();
  QElapsedTimer step;
  step.start();
  while (next_ < pending_.size() && step.nsecsElapsed() < kStepNanoseconds) {
    painter.drawText(0, baseline, pending_.mid(next_, kCharactersPerDraw));
    next_ += kCharactersPerDraw;
  }
  painter.end();
  if (next_ >= pending_.size()) {
    timer_.stop();
    deleteLater();
  }
}

}  // namespace velkaro::app
