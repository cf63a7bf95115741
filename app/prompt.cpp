#include "app/prompt.h"

#include <QMessageBox>

namespace velkaro::app {

void show_prompt(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kPromptTitle, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace velkaro::app
