// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RC4, the stream cipher of the header mask and of encoded pages. Encoding and decoding are the
// same operation.

#include <cstdint>
#include <span>

namespace velkaro::jet {

// XORs `data` with the RC4 key stream of `key` (which must not be empty).
void rc4_xor(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace velkaro::jet
