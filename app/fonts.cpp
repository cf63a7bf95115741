#include "app/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QStringList>

namespace velkaro::app {

void install_font_substitutes() {
  QFont::insertSubstitutions(kSongFamily, {QStringLiteral("SimSun"),
                                           QStringLiteral("AR PL UMing CN"),
                                           QStringLiteral("Noto Serif CJK SC")});
  QFont::insertSubstitutions(kWeiFamily,
                             {QStringLiteral("STXinwei"), QStringLiteral("AR PL UKai CN")});
}

std::future<void> read_font_configuration() {
  // A failure here is met again, and handled, when Qt reads the configuration itself.
  return std::async(std::launch::async, [] { (void)FcInit(); });
}

QFont song_font(qreal points) {
  QFont font(kSongFamily);
  font.setPointSizeF(points);
  return font;
}

}  // namespace velkaro::app
