// SPDX-License-Identifier: GPL-3.0-or-later
// Draws a text in the main window's Song face at each size the window uses, hinted (the
// system's default) above and unhinted (as the program draws it) below, into a PNG, so that
// the two can be compared by eye.
//
//   glyph_sheet OUT.png TEXT [SCALE]
//
// SCALE (default 1) is the device pixel ratio, 2 for a high-density screen.

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "app/fonts.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: glyph_sheet OUT.png TEXT [SCALE]\n");
    return 2;
  }
  QApplication application(argc, argv);
  velkaro::app::install_font_substitutes();
  const QString text = QString::fromUtf8(argv[2]);
  const qreal scale = argc == 4 ? std::atof(argv[3]) : 1.0;
  const qreal sizes[] = {12, 14.25, velkaro::app::kNotesPoints, 18, 21.75};
  const QFont caption_font = velkaro::app::song_font(9);

  constexpr int kWidth = 720, kMargin = 8;
  int height = kMargin;
  for (qreal points : sizes) height += 2 * QFontMetrics(velkaro::app::song_font(points)).height();
  height += static_cast<int>(std::size(sizes)) * (QFontMetrics(caption_font).height() + kMargin);

  QImage sheet(QSize(kWidth, height) * scale, QImage::Format_RGB32);
  sheet.setDevicePixelRatio(scale);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setPen(Qt::black);
  int top = kMargin;
  for (qreal points : sizes) {
    painter.setFont(caption_font);
    const QFontMetrics caption(caption_font);
    painter.drawText(kMargin, top + caption.ascent(),
                     QStringLiteral("%1 pt: hinted, then unhinted").arg(points));
    top += caption.height();
    QFont unhinted = velkaro::app::song_font(points);
    QFont hinted = unhinted;
    hinted.setHintingPreference(QFont::PreferDefaultHinting);
    for (const QFont& font : {hinted, unhinted}) {
      painter.setFont(font);
      const QFontMetrics metrics(font);
      painter.drawText(kMargin, top + metrics.ascent(), text);
      top += metrics.height();
    }
    top += kMargin;
  }
  painter.end();
  if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "glyph_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
