#pragma once
// Little-endian reads from a byte span. Callers check the range first (has()); the reads assert
// it, so a missed check stops a debug or fuzz build instead of reading past the span.

#include <cassert>
#include <cstddef>
#include <cstdint>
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
  ByteView sub(std::size_t at, std::size_t count) const noexcept {
    assert(has(at, count));
    return ByteView(bytes_.subspan(at, count));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace velkaro::jet
