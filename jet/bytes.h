// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian reads from a byte span, each checked against the span's end in every build: a
// read that would pass it gives an error (a ReadPastEnd value, which becomes a Damaged Error),
// never a read past the bytes. Decoders put what they were reading in front of its message. The
// stores and appends that write the same integers are here too, so that both directions share one
// byte order.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::jet {

using Bytes = std::vector<std::uint8_t>;

// What a checked read gives when it would pass the end of its bytes: where it was to read, how
// much, and how many bytes there are. A small value, so that the reads a row takes cost next to
// nothing when they succeed; it becomes a Damaged Error, "a read of 2 bytes at 40 passes the end
// of its 38 bytes", to which the decoder adds what it was reading.
struct ReadPastEnd {
  std::uint64_t at;
  std::uint64_t count;
  std::uint64_t size;

  [[gnu::cold]] Error error() const;
};

// The value of a checked read, or the ReadPastEnd it failed with.
template <class T>
class [[nodiscard]] Checked {
 public:
  Checked(T value) noexcept : value_(value), ok_(true) {}           // NOLINT: implicit
  Checked(ReadPastEnd fault) noexcept : fault_(fault), ok_(false) {}  // NOLINT

  explicit operator bool() const noexcept { return ok_; }
  const T& operator*() const noexcept {
    assert(ok_);
    return value_;
  }
  const T* operator->() const noexcept {
    assert(ok_);
    return &value_;
  }
  // The failure as a Damaged error.
  Error error() const {
    assert(!ok_);
    return fault_.error();
  }

 private:
  union {
    T value_;
    ReadPastEnd fault_;
  };
  bool ok_;
};

namespace little_endian {

inline std::uint16_t u16(const std::uint8_t* at) noexcept {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline std::uint32_t u24(const std::uint8_t* at) noexcept {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
}
inline std::uint32_t u32(const std::uint8_t* at) noexcept {
  return u24(at) | std::uint32_t{at[3]} << 24;
}
inline double f64(const std::uint8_t* at) noexcept {
  const std::uint64_t bits = std::uint64_t{u32(at)} | std::uint64_t{u32(at + 4)} << 32;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace little_endian

// `N` bytes that a checked read has shown to be there; its reads take their offsets at compile
// time, so that one passing the end does not compile.
template <std::size_t N>
class FixedBytes {
 public:
  explicit FixedBytes(const std::uint8_t* data) noexcept : data_(data) {}

  std::span<const std::uint8_t, N> span() const noexcept {
    return std::span<const std::uint8_t, N>(data_, N);
  }

  template <std::size_t At>
  std::uint8_t u8() const noexcept {
    static_assert(At + 1 <= N);
    return data_[At];
  }
  template <std::size_t At>
  std::uint16_t u16() const noexcept {
    static_assert(At + 2 <= N);
    return little_endian::u16(data_ + At);
  }
  template <std::size_t At>
  std::uint32_t u32() const noexcept {
    static_assert(At + 4 <= N);
    return little_endian::u32(data_ + At);
  }
  template <std::size_t At>
  double f64() const noexcept {
    static_assert(At + 8 <= N);
    return little_endian::f64(data_ + At);
  }
  template <std::size_t At, std::size_t Count>
  std::span<const std::uint8_t, Count> bytes() const noexcept {
    static_assert(At + Count <= N);
    return std::span<const std::uint8_t, Count>(data_ + At, Count);
  }

 private:
  const std::uint8_t* data_;
};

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

  // The checked reads: every read of the reader goes through one of them.
  Checked<ByteView> sub(std::size_t at, std::size_t count) const noexcept {
    if (!has(at, count)) [[unlikely]] return ReadPastEnd{at, count, size()};
    return ByteView(bytes_.subspan(at, count));
  }
  template <std::size_t N>
  Checked<FixedBytes<N>> fixed(std::size_t at) const noexcept {
    if (!has(at, N)) [[unlikely]] return ReadPastEnd{at, N, size()};
    return FixedBytes<N>(bytes_.data() + at);
  }
  Checked<std::uint8_t> u8(std::size_t at) const noexcept {
    if (!has(at, 1)) [[unlikely]] return ReadPastEnd{at, 1, size()};
    return bytes_[at];
  }
  Checked<std::uint16_t> u16(std::size_t at) const noexcept {
    if (!has(at, 2)) [[unlikely]] return ReadPastEnd{at, 2, size()};
    return little_endian::u16(bytes_.data() + at);
  }
  Checked<std::uint32_t> u24(std::size_t at) const noexcept {
    if (!has(at, 3)) [[unlikely]] return ReadPastEnd{at, 3, size()};
    return little_endian::u24(bytes_.data() + at);
  }
  Checked<std::uint32_t> u32(std::size_t at) const noexcept {
    if (!has(at, 4)) [[unlikely]] return ReadPastEnd{at, 4, size()};
    return little_endian::u32(bytes_.data() + at);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The four bytes of `value`, least significant first.
constexpr std::array<std::uint8_t, 4> le_bytes(std::uint32_t value) noexcept {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Little-endian stores at `at`; the bytes must lie inside `out`, which the encoder sized.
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

// Little-endian appends.
inline void append_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void append_u32(Bytes& out, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void append_utf16le(Bytes& out, std::u16string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  std::uint8_t* bytes = out.data() + at;
  for (const char16_t unit : text) {
    *bytes++ = static_cast<std::uint8_t>(unit);
    *bytes++ = static_cast<std::uint8_t>(unit >> 8);
  }
}

}  // namespace velkaro::jet
