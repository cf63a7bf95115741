// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_window.h"

#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QShortcut>
#include <QStringList>
#include <QStringView>

#include "app/fonts.h"
#include "app/version.h"
#include "data/about_notice.h"

namespace velkaro::app {
namespace {

// Builds the About window from three labels at fixed positions, with no layout. The two text
// functions join their parts with CR LF, and the constructor passes the results to text_label
// while it initialises its members, so its body can already restyle finished labels. The labels
// are children of the window, which deletes them.
const QString kLineBreak = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("    ");

QFont label_font(const QString& family, qreal points) {
  QFont font(family);
  // Takes fractions of a point: the notice is set at 10.5.
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

// A label that wraps its text at its own width and shows it as given, spaces and all.
QLabel* text_label(QWidget* parent, const char* name, QRect geometry, const QFont& font,
                   const QString& text) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFocusPolicy(Qt::NoFocus);
  label->setText(text);
  return label;
}

}  // namespace

QString about_version_text() {
  // The empty middle item makes a blank line: version, CR LF, CR LF, editors.
  return QStringList{QStringLiteral("版本：") + QLatin1String(kShownVersion), QString(),
                     QStringView(kAboutEditors).toString()}
      .join(kLineBreak);
}

QString about_notice_text() {
  QStringList indented;
  for (std::u16string_view paragraph : kAboutNotice) {
    indented.append(kIndent + QStringView(paragraph).toString());
  }
  return indented.join(kLineBreak + kLineBreak);
}

AboutWindow::AboutWindow()
    : label3_(text_label(this, "Label3", QRect(24, 16, 241, 33), label_font(kWeiFamily, 15),
                         QStringLiteral("Velkaro"))),
      label1_(text_label(this, "Label1", QRect(32, 56, 217, 57), label_font(kSongFamily, 12),
                         about_version_text())),
      // 16 pixels taller than the notice of four short paragraphs was, and as much higher, so
      // that the terms hold the copyright, the lack of warranty and where the licence is.
      label2_(text_label(this, "Label2", QRect(16, 120, 385, 193),
                         label_font(kSongFamily, 10.5), about_notice_text())) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(kAboutCaption);
  resize(kAboutClientSize);

  QPalette title_palette = label3_->palette();
  title_palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  label3_->setPalette(title_palette);

  label2_->setFrameStyle(QFrame::Box | QFrame::Plain);
  label2_->setLineWidth(1);

  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

}  // namespace velkaro::app
