// SPDX-License-Identifier: GPL-3.0-or-later
// The help pages as our viewer shows them, in a light and a dark desktop palette: every piece
// of text stands out from what lies behind it by a contrast of at least 4.5 : 1 (WCAG 2).

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

#include "app/help_viewer.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

// Measures the text contrast of the help pages twice, once under the style's standard palette and
// once under a hand-made dark one. For each palette the test opens a fresh viewer, gathers the
// start page and the .html pages it links to, and loads them one after another. faint_texts walks
// the laid-out document fragment by fragment, pairs the text colour with what background_at finds
// behind it, and describes what falls below the minimum, so an empty list is a pass. The
// application palette is shared state: it is set before each viewer is built and put back at the
// end.
const std::filesystem::path kHelpFile = VELKARO_HELP_CHM;
constexpr double kMinimumContrast = 4.5;

// Undoes the sRGB curve of each channel, then adds the channels by weight. The weights sum to 1,
// so black gives 0 and white gives 1; the grey 0x1e (0.118) gives about 0.013.
double relative_luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The order of the two colours does not matter. The 0.05 keeps the divisor above zero for black:
// black and white give 1.05 / 0.05 = 21, two equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
  const double lighter = std::max(relative_luminance(a), relative_luminance(b));
  const double darker = std::min(relative_luminance(a), relative_luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// A dark desktop palette, as dark themes give one.
QPalette dark_palette() {
  QPalette palette;
  // Text on base comes to about 0.857 / 0.063 = 13.6 : 1, so plain text passes with room to spare
  // and a failure points at colours the page sets itself.
  const QColor window(0x2d, 0x2d, 0x2d), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  palette.setColor(QPalette::LinkVisited, QColor(0xc5, 0x8a, 0xf9));
  palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

// What lies behind the text at `block`: its own background, else its table cell's, else the
// page's, else the browser's.
QColor background_at(const QTextBlock& block, const QTextCharFormat& format,
                     const QTextBrowser& browser) {
  // An unset brush still reports a colour, black, so the style and not the colour tells whether a
  // background was given. The same test guards each later step.
  if (format.background().style() != Qt::NoBrush) return format.background().color();
  if (block.blockFormat().background().style() != Qt::NoBrush) {
    return block.blockFormat().background().color();
  }
  const QTextCursor cursor(block);
  if (const QTextTable* table = cursor.currentTable()) {
    const QBrush cell = table->cellAt(cursor).format().background();
    if (cell.style() != Qt::NoBrush) return cell.color();
  }
  const QBrush page = block.document()->rootFrame()->frameFormat().background();
  if (page.style() != Qt::NoBrush) return page.color();
  return browser.palette().color(QPalette::Base);
}

// Each text of the page shown, with its contrast when below the minimum.
QStringList faint_texts(const QTextBrowser& browser) {
  QStringList faint;
  const QTextDocument* document = browser.document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      // Fragments of nothing but white space draw no glyphs and are left out.
      const QString text = fragment.fragment().text().trimmed();
      if (text.isEmpty()) continue;
      const QTextCharFormat format = fragment.fragment().charFormat();
      const QColor foreground = format.foreground().style() != Qt::NoBrush
                                    ? format.foreground().color()
                                    : browser.palette().color(QPalette::Text);
      const double ratio = contrast(foreground, background_at(block, format, browser));
      if (ratio < kMinimumContrast) {
        faint << QStringLiteral("\"%1\" %2 on %3: %4")
                     .arg(text.left(12), foreground.name(),
                          background_at(block, format, browser).name())
                     .arg(ratio, 0, 'f', 2);
      }
    }
  }
  return faint;
}

TEST(HelpContrastTest, EveryPageReadsInLightAndDarkPalettes) {
  const QPalette original = QApplication::palette();
  const std::pair<const char*, QPalette> palettes[] = {
      {"light", QApplication::style()->standardPalette()}, {"dark", dark_palette()}};
  for (const auto& [name, palette] : palettes) {
    SCOPED_TRACE(name);
    QApplication::setPalette(palette);
    HelpViewer viewer;
    ASSERT_TRUE(viewer.show_help(kHelpFile));
    ChmBrowser* browser = viewer.browser();
    // The default topic and every page it links to.
    QStringList pages{browser->source().path()};
    // The match ends at ".html", so a link to a part of a page counts as the page itself. Names
    // are stored with a leading slash, as source().path() gives them, which lets contains() drop
    // repeats.
    const QRegularExpression link(QStringLiteral(R"(href="([^"#]+\.html))"));
    for (const auto& match : link.globalMatch(browser->toHtml())) {
      if (!pages.contains(u'/' + match.captured(1))) pages << u'/' + match.captured(1);
    }
    // Were no links found, only the start page would be measured and the test would pass for too
    // little.
    EXPECT_GE(pages.size(), 7);
    for (const QString& page : pages) {
      browser->setSource(help_page_url(page));
      // Makes sure that the new page is the one measured, and not the page before it.
      ASSERT_EQ(browser->source().path(), page);
      EXPECT_TRUE(faint_texts(*browser).isEmpty())
          << page << ": " << faint_texts(*browser).join(QStringLiteral("; "));
    }
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace velkaro::app
