// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content hash in the names of a site's files that a host may cache for ever.

#include <cstdint>
#include <string>
#include <string_view>

namespace velkaro::tools {

// FNV-1a, 64 bits, over bytes added piece by piece, as 16 hexadecimal digits.
class ContentHash {
 public:
  ContentHash& add(std::string_view bytes) noexcept {
    for (const char byte : bytes) {
      hash_ ^= static_cast<unsigned char>(byte);
      hash_ *= 1099511628211ull;
    }
    return *this;
  }
  std::string hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    std::uint64_t hash = hash_;
    for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 15];
    return out;
  }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

inline std::string content_hash(std::string_view bytes) { return ContentHash().add(bytes).hex(); }

}  // namespace velkaro::tools
