// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About notice, shown by the program's About window and by the web edition's foot. Standard
// C++, so that velkaro-dict, which knows nothing of Qt, writes the same words.

#include <array>
#include <string_view>

namespace velkaro {

// The notice's paragraphs, in order.
inline constexpr std::array<std::u16string_view, 4> kAboutNotice = {
    u"本软件所注的字词音义仅供方言研究使用，勿用之于书面表达，书面使用应以国家规范的普通话为标准！",
    u"© 2026 字音词典编辑组。本软件是自由软件，依 GNU 通用公共许可证第 3 版或更新版本发布，"
    u"不提供任何担保，许可证全文见 gnu.org/licenses；样例字库沿用 Unicode 数据许可。",
    u"本软件的字库将持续不定时更新，请留意并自行下载最新版本。",
    u"欢迎来信指正：editors@velkaro.org",
};

// The editors' credit beside the version.
inline constexpr std::u16string_view kAboutEditors = u"编者：字音词典编辑组";

}  // namespace velkaro
