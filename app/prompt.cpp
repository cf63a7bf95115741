// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/prompt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace velkaro::app {

int prompt_minimum_width() {
  // Window managers draw titles in a bold face, often larger than the text of the windows.
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  title_font.setPointSizeF(title_font.pointSizeF() * kTitleFontScale);
  return QFontMetrics(title_font).horizontalAdvance(kPromptTitle) + kTitleBarAllowance;
}

void show_prompt(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kPromptTitle, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  // The box takes the width its layout needs; a row of no height holds it wide enough for the
  // title bar.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(
        new QSpacerItem(prompt_minimum_width(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

}  // namespace velkaro::app
