// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/split_work.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace velkaro {

std::size_t usable_processors() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Fails only on a machine of more processors than the set holds; then all of them count.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return std::max(1, CPU_COUNT(&allowed));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velkaro
