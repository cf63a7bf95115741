// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content hash in the names of a site's files that a host may cache for ever.

#include <cstdint>
#include <string>
#include <string_view>

namespace velkaro::tools {

// FNV-1a, 64 bits, over the bytes, as 16 hexadecimal digits.
inline std::string content_hash(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return out;
}

}  // namespace velkaro::tools
