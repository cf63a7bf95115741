// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// List2, the readings list: it holds the readings that the lookups collect for playback, and is
// created hidden and never shown. Assistive technology sees it as the user does: invisible,
// with no items to read and no action to take (see install_accessible_interfaces).

#include <QListWidget>

namespace velkaro::app {

class ReadingsList final : public QListWidget {
  Q_OBJECT

 public:
  using QListWidget::QListWidget;
};

}  // namespace velkaro::app
