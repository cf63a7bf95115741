// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of start-up: a bare Qt Widgets window with one label of Chinese text, nothing
// else; its default face falls back to a CJK face as the program's text does.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Velkaro 字音词典"));
  label.resize(320, 120);
  label.show();
  return QApplication::exec();
}
