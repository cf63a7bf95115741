// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/rc4.h"

#include <array>
#include <cassert>
#include <utility>

namespace velkaro::jet {

// Builds a fresh RC4 state from the key on each call and XORs the key stream over the data in
// place, so a second call with the same key restores the bytes.
void rc4_xor(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  assert(!key.empty());
  std::array<std::uint8_t, 256> state{};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < state.size(); ++i) {
    j = static_cast<std::uint8_t>(j + state[i] + key[i % key.size()]);
    std::swap(state[i], state[j]);
  }
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  for (std::uint8_t& byte : data) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + state[a]);
    std::swap(state[a], state[b]);
    // The casts wrap sums modulo 256, keeping each index inside the state.
    byte ^= state[static_cast<std::uint8_t>(state[a] + state[b])];
  }
}

}  // namespace velkaro::jet
