// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Damaged help files, made from the built one by changing a field that chmlib trusts; each is
// null when `help` lacks the field.

#include <QByteArray>

namespace velkaro::app::testing {

// The help file `help` with the LZX window size of its control data made 0: chmlib's chm_open
// divides by it (SIGFPE).
QByteArray help_without_a_window(QByteArray help);

// The help file `help` with its first listing chunk (PMGL) emptied and naming itself as the
// next: chmlib's enumeration reads that chunk again and again, for ever.
QByteArray help_whose_listing_loops(QByteArray help);

}  // namespace velkaro::app::testing
