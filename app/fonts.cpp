// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QStringList>

#include "data/rare_ideograph_faces.h"

namespace velkaro::app {
namespace {

// Ming faces of the ideographs the first faces lack (data/rare_ideograph_faces.h).
QStringList rare_ideograph_faces() {
  QStringList faces;
  for (const RareIdeographFace& face : kRareIdeographFaces) faces << QString::fromUtf8(face.family);
  return faces;
}

// A serif face for Latin text (fonts-liberation2), before the Ming and Kai faces, whose Latin is
// monospaced with an "l" that reads as "1" at every size. Faces without Latin letters take the
// CJK text after it.
const QString kLatinFace = QStringLiteral("Liberation Serif");

}  // namespace

void install_font_substitutes() {
  QFont::insertSubstitutions(kSongFamily,
                             QStringList{QStringLiteral("SimSun"), kLatinFace,
                                         QStringLiteral("AR PL UMing CN"),
                                         QStringLiteral("Noto Serif CJK SC")} +
                                 rare_ideograph_faces());
  QFont::insertSubstitutions(
      kWeiFamily,
      QStringList{QStringLiteral("STXinwei"), kLatinFace, QStringLiteral("AR PL UKai CN")} +
          rare_ideograph_faces());
}

std::future<void> read_font_configuration() {
  // A failure here is met again, and handled, when Qt reads the configuration itself.
  return std::async(std::launch::async, [] { (void)FcInit(); });
}

QFont song_font(qreal points) {
  QFont font(kSongFamily);
  font.setPointSizeF(points);
  // Unhinted outlines: hinting a Ming face's thin strokes is most of the cost of drawing a
  // glyph for the first time, and changes little at these sizes.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace velkaro::app
