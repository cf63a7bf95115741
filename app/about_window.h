// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Form2, the About window: the title, the version with the editors' credit, and a notice on
// the use of the program. A window of its own, with no owner, no menu and no buttons; Esc
// closes it.

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace velkaro::app {

inline const QString kAboutCaption = QStringLiteral("关于 Velkaro");
// The client area in device-independent pixels (96 dpi).
inline constexpr QSize kAboutClientSize{413, 317};

// Label1 and Label2, line breaks as CR LF.
QString about_version_text();
QString about_notice_text();

class AboutWindow final : public QWidget {
  Q_OBJECT

 public:
  AboutWindow();

  QLabel* title_label() const noexcept { return label3_; }
  QLabel* version_label() const noexcept { return label1_; }
  QLabel* notice_label() const noexcept { return label2_; }

 private:
  QLabel* label3_;
  QLabel* label1_;
  QLabel* label2_;
};

}  // namespace velkaro::app
