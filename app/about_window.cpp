// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_window.h"

#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QShortcut>
#include <QStringList>

#include "app/fonts.h"
#include "app/version.h"

namespace velkaro::app {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("    ");

QFont label_font(const QString& family, qreal points) {
  QFont font(family);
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
  return QStringList{QStringLiteral("版本：") + QLatin1String(kShownVersion), QString(),
                     QStringLiteral("编者：字音词典编辑组")}
      .join(kLineBreak);
}

QString about_notice_text() {
  const QStringList paragraphs{
      QStringLiteral("本软件所注的字词音义仅供方言研究使用，勿用之于书面表达，"
                     "书面使用应以国家规范的普通话为标准！"),
      QStringLiteral("本软件是自由软件，依 GNU 通用公共许可证第 3 版或更新版本发布；"
                     "样例字库沿用 Unicode 数据许可。"),
      QStringLiteral("本软件的字库将持续不定时更新，请留意并自行下载最新版本。"),
      QStringLiteral("欢迎来信指正：editors@velkaro.org"),
  };
  QStringList indented;
  for (const QString& paragraph : paragraphs) indented.append(kIndent + paragraph);
  return indented.join(kLineBreak + kLineBreak);
}

AboutWindow::AboutWindow()
    : label3_(text_label(this, "Label3", QRect(24, 16, 241, 33), label_font(kWeiFamily, 15),
                         QStringLiteral("Velkaro"))),
      label1_(text_label(this, "Label1", QRect(32, 56, 217, 57), label_font(kSongFamily, 12),
                         about_version_text())),
      label2_(text_label(this, "Label2", QRect(16, 128, 385, 177),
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
