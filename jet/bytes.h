// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian reads from a byte span, and the stores that write them. Callers check the range
// first (has()); the reads assert it, so a missed check stops a debug or fuzz build instead of
// reading past the span.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace velkaro::jet {

class ByteView {
 public:
  constexpr ByteView() noexcept = default;
  constexpr ByteView(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}  // NOLINT

  constexpr std::size_t size() const noexcept { return bytes_.size(); }
  constexpr std::span<const std::uint8_t> span() const noexcept { return bytes_; }

  // True when [at, at + count) lies inside the view; safe against overflow.
  constexpr bool has(std::size_t at, std::size_t count) const noexcept {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }

  std::uint8_t u8(std::size_t at) const noexcept {
    assert(has(at, 1));
    return bytes_[at];
  }
  std::uint16_t u16(std::size_t at) const noexcept {
    assert(has(at, 2));
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t u24(std::size_t at) const noexcept {
    assert(has(at, 3));
    return std::uint32_t{bytes_[at]} | std::uint32_t{bytes_[at + 1]} << 8 |
           std::uint32_t{bytes_[at + 2]} << 16;
  }
  std::uint32_t u32(std::size_t at) const noexcept {
    assert(has(at, 4));
    return u24(at) | std::uint32_t{bytes_[at + 3]} << 24;
  }
  double f64(std::size_t at) const noexcept {
    assert(has(at, 8));
    const std::uint64_t bits = std::uint64_t{u32(at)} | std::uint64_t{u32(at + 4)} << 32;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  ByteView sub(std::size_t at, std::size_t count) const noexcept {
    assert(has(at, count));
    return ByteView(bytes_.subspan(at, count));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The four bytes of `value`, least significant first.
constexpr std::array<std::uint8_t, 4> le_bytes(std::uint32_t value) noexcept {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Little-endian stores at `at`; the bytes must lie inside `out`.
inline void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) noexcept {
  assert(at + 2 <= out.size());
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) noexcept {
  assert(at + 4 <= out.size());
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void put_f64(std::span<std::uint8_t> out, std::size_t at, double value) noexcept {
  assert(at + 8 <= out.size());
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace velkaro::jet
