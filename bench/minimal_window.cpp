// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of start-up: a bare Qt Widgets window with one label, nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Velkaro"));
  label.resize(320, 120);
  label.show();
  return QApplication::exec();
}
