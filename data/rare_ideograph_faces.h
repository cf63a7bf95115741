// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faces for the ideographs the first faces lack, CJK Extensions B and beyond, in the order
// the program tries them (BabelStone Han first, as it has the most of them), for the program's
// font substitutes and the web edition's font alike.

#include <array>

namespace velkaro {

struct RareIdeographFace {
  const char* family;
  const char* slug;     // a short name for files
  const char* package;  // the Debian package that installs it; its copyright file is the licence
};

inline constexpr std::array<RareIdeographFace, 3> kRareIdeographFaces = {
    {{"BabelStone Han", "babelstone-han", "fonts-babelstone-han"},
     {"HanaMinA", "hanamin-a", "fonts-hanazono"},
     {"HanaMinB", "hanamin-b", "fonts-hanazono"}}};

}  // namespace velkaro
