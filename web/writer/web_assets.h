// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of the web edition's page (web/) and the program's icons, built into velkaro-dict so
// that `site` needs nothing beside it.

#include <optional>
#include <span>
#include <string_view>

namespace velkaro::tools {

struct WebAsset {
  std::string_view name;  // its path under web/, or icons/NAME for an icon
  std::span<const unsigned char> bytes;
};

std::span<const WebAsset> web_assets() noexcept;

// The asset named `name`; nothing when there is none.
inline std::optional<WebAsset> web_asset(std::string_view name) noexcept {
  for (const WebAsset& asset : web_assets()) {
    if (asset.name == name) return asset;
  }
  return std::nullopt;
}

}  // namespace velkaro::tools
