// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messages.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include "app/application.h"

namespace velkaro::app {
namespace {

const QString kSettingsHeadline = QStringLiteral("设置文件有误：");
const QString kDictionaryHeadline = QStringLiteral("无法打开词典文件：");
const QString kHelpHeadline = QStringLiteral("无法显示帮助文件：");

// In each text %1 is the line, %2 the key or section named, %3 the section the line is in and
// %4 the line that set the key first, the update page as written or what is wrong with the
// similar-sounds table.
struct RuleText {
  // The key that settings_message searches by. It uses the entry found without a check, so every
  // rule that reaches the table needs an entry here; SettingsRule::Readable is handled before the
  // search and has none.
  SettingsRule rule;
  QStringView advice;
  QStringView detail;
};

constexpr RuleText kSettingsRuleTexts[] = {
    {SettingsRule::Small,
     u"设置文件超过 64 KiB，不像是设置文件（velkaro.ini 只需几行）。请检查是否放错了文件。",
     u"larger than the 65536 bytes a settings file may hold"},
    {SettingsRule::Utf8,
     u"第 %1 行不是有效的 UTF-8 文本。请用 UTF-8 编码保存 velkaro.ini。",
     u"line %1 is not valid UTF-8 text; save the file as UTF-8"},
    {SettingsRule::NoControlCharacters,
     u"第 %1 行含有控制字符（制表符以外的不可见字符，例如单独的回车符或空字符）。请删除这个字符。",
     u"line %1 holds a control character other than a tab (a lone carriage return, a NUL, ...)"},
    {SettingsRule::LineForm,
     u"第 %1 行的写法不对：每一行只能是“键 = 值”、[节名]、以 ; 或 # 开头的注释，或者空行。"
     u"请改正或删除这一行。",
     u"line %1 is neither key = value, a [section], a ; or # comment nor empty"},
    {SettingsRule::SectionClosed,
     u"第 %1 行的节名缺少右方括号“]”。请写成 [dictionary]、[update] 或 [search]。",
     u"line %1: the section name has no closing ]"},
    {SettingsRule::KnownSection,
     u"第 %1 行的节 [%2] 不存在。设置文件的节只有 [dictionary] 和 [update]，以及近音表的 [search]"
     u"（小写）。请改为其中之一，或删除这一节。",
     u"line %1: there is no section [%2]; the sections are [dictionary] and [update], and "
     u"[search] for the similar sounds"},
    {SettingsRule::KeyInSection,
     u"第 %1 行的 %2 写在了所有节之前。请把 password 写在 [dictionary] 之下，把 page 写在 "
     u"[update] 之下。",
     u"line %1: %2 comes before any section; put password under [dictionary] and page under "
     u"[update]"},
    {SettingsRule::KnownKey,
     u"第 %1 行：[%3] 中没有 %2 这一项。[dictionary] 中只有 password，[update] 中只有 page，"
     u"[search] 中只有 similar_sounds（小写）。请改正这一项的名字，或删除这一行。",
     u"line %1: [%3] has no key %2; the keys are password under [dictionary], page under "
     u"[update] and similar_sounds under [search]"},
    {SettingsRule::KeyOnce,
     u"第 %1 行又设置了一次 [%3] %2，第 %4 行已经设置过。请只保留一行。",
     u"line %1: [%3] %2 is set again (first on line %4)"},
    {SettingsRule::UnquotedPlain,
     u"第 %1 行 [%3] %2 的值中有反斜杠 \\ 或双引号 \"，这样的值必须写在双引号中。请把值写在双引号"
     u"中，并把其中的 \\ 写成 \\\\，把 \" 写成 \\\"。例如值 a\\b\"c 写成：%2 = \"a\\\\b\\\"c\"",
     u"line %1: the value of [%3] %2 holds \\ or \" outside double quotes; write it in double "
     u"quotes with \\\\ for \\ and \\\" for \", as in %2 = \"a\\\\b\\\"c\" for a\\b\"c"},
    {SettingsRule::QuoteClosed,
     u"第 %1 行 [%3] %2 的值以双引号开始，却没有结束的双引号。请在值的末尾加上 \"；值中的 \" 要写成 "
     u"\\\"。",
     u"line %1: the value of [%3] %2 has no closing double quote; write a \" inside it as \\\""},
    {SettingsRule::NothingAfterQuote,
     u"第 %1 行 [%3] %2 的值在结束的双引号之后还有文字。请删除这些文字：双引号之后只能有空格或以 ; "
     u"开始的注释；值中的 \" 要写成 \\\"。",
     u"line %1: text follows the closing double quote of [%3] %2; only spaces and a ; comment "
     u"may, and a \" inside the value is written \\\""},
    {SettingsRule::KnownEscape,
     u"第 %1 行 [%3] %2 的值中，反斜杠 \\ 后面既不是 \\ 也不是 \"。双引号中 \\\\ 表示一个 \\，"
     u"\\\" 表示一个 \"，没有其他写法：请把值中的每个 \\ 写成 \\\\。",
     u"line %1: in the value of [%3] %2 a \\ is followed by neither \\ nor \"; inside double "
     u"quotes \\\\ stands for \\ and \\\" for \""},
    {SettingsRule::WebPage,
     u"第 %1 行的 [update] page 是“%4”，它不是 http 或 https 网址。请改为以 http:// 或 https:// "
     u"开头、带主机名的网址，例如 https://velkaro.org/download/。",
     u"line %1: the update page \"%4\" is not an http or https address"},
    {SettingsRule::SoundsTable,
     u"第 %1 行的 [search] similar_sounds 不是近音表：%4。请按近音表的写法改正：每一组是读起来相近"
     u"的几种拼法，以空格分开，各组之间用逗号分开，例如 similar_sounds = ^n ^l, t$ k$；留空表示不用"
     u"近音。",
     u"line %1: [search] similar_sounds is no similar-sounds table: %4"},
};

// Advice chosen by error code alone, with no placeholders. There is no detail here because the
// message of the Error itself serves as the English part.
struct CodeText {
  ErrorCode code;
  QStringView advice;
};

// velkaro.ini in place but not readable as a file.
constexpr CodeText kSettingsFileTexts[] = {
    {ErrorCode::IsFolder,
     u"这里是一个文件夹，不是设置文件。请把它改名或移走；不改设置时可以没有 velkaro.ini。"},
    {ErrorCode::NotRegularFile,
     u"这不是普通文件（而是管道、设备或套接字），程序不读取它。请换成普通的文本文件，或者删除它。"},
    {ErrorCode::FileUnreadable, u"设置文件无法读取。"},
};

// The dictionary file did not open. A wrong password has texts of its own, below.
constexpr CodeText kDictionaryTexts[] = {
    {ErrorCode::IsFolder,
     u"这里是一个文件夹，不是词典文件。请把这个文件夹改名或移走，再把词典文件 字库.mdb 放在这里。"},
    {ErrorCode::NotRegularFile,
     u"这不是普通文件（而是管道、设备或套接字），程序不读取它。请在这里放上真正的词典文件 字库.mdb。"},
    {ErrorCode::FileUnreadable, u"词典文件无法读取。"},
    {ErrorCode::NotADatabase,
     u"这不是 Access 数据库文件。请换成 Jet 4（Access 2000–2003）格式的词典文件 字库.mdb。"},
    {ErrorCode::UnsupportedVersion,
     u"这个数据库的格式不受支持：程序只读取 Jet 4（Access 2000–2003 的 .mdb）格式，不读取 "
     u"Access 97（Jet 3）或 Access 2007 以后（.accdb）的格式。请用 Access 把它另存为 Access 2000 "
     u"格式的 .mdb 文件。"},
    {ErrorCode::Damaged,
     u"词典文件已损坏，无法读取（损坏之处见下面的说明）。请换用完好的词典文件，例如从备份恢复或重新"
     u"下载。"},
    {ErrorCode::TableMissing,
     u"词典文件中没有数据表“表1”，它不是本程序的词典。请换成含有数据表“表1”的词典文件。"},
    {ErrorCode::FieldMissing,
     u"数据表“表1”缺少必需的字段（缺少哪一个见下面的说明）。表1 必须有这五个字段：字形、形音义、"
     u"拼音、例、相关典籍。请换成含有这五个字段的词典文件。"},
};

// The help file cannot be shown.
constexpr CodeText kHelpTexts[] = {
    {ErrorCode::FileMissing,
     u"帮助文件不存在（也许被删除或移走了）。重新安装程序可以恢复它。"},
    {ErrorCode::IsFolder, u"这里是一个文件夹，不是帮助文件。重新安装程序可以恢复帮助文件。"},
    {ErrorCode::NotRegularFile,
     u"这不是普通文件（而是管道、设备或套接字），程序不读取它。重新安装程序可以恢复帮助文件。"},
    {ErrorCode::FileUnreadable, u"帮助文件无法读取（原因见下面的说明）。"},
    {ErrorCode::HelpFileDamaged,
     u"帮助文件已损坏，无法显示（损坏之处见下面的说明）。重新安装程序可以恢复完好的帮助文件。"},
    {ErrorCode::HelpPageMissing,
     u"帮助文件中没有它的首页，无法显示。重新安装程序可以恢复完好的帮助文件。"},
    {ErrorCode::ModuleUnusable,
     u"帮助查看器无法加载（原因见下面的说明）。重新安装程序可以修复它。"},
};

constexpr QStringView kHelpUnusable = u"帮助文件无法显示（原因见下面的说明）。";

// Stands in for an error code without an entry in kDictionaryTexts, so that a code added later
// still gives a usable message; it points to the detail, where the error's own message stands.
constexpr QStringView kDictionaryUnusable = u"词典文件无法使用（原因见下面的说明）。";

// No dictionary at any place: %1 the places, one a line, %2 the command that puts one at the
// first, the user's own.
constexpr QStringView kDictionaryMissing =
    u"找不到词典文件。程序依次查找了这些位置，都没有词典文件：\n%1\n请把你的词典文件放到第一个位置"
    u"（不需要 sudo），例如用这个命令：\n%2";
// Added straight after the engine's message, hence the leading space. %1 arrives with each path
// already quoted, while %2 gets its quotes from this text.
constexpr QStringView kDictionaryMissingDetail = u" (looked for %1; put yours at \"%2\")";

// A dictionary that is not the user's own: %1 the command that puts the user's own before it.
constexpr QStringView kOwnDictionaryFirst =
    u"\n也可以用你自己的词典文件，程序会先读它，不再读这个文件（不需要 sudo）：\n%1";

// Why a file that exists cannot be read. FileMode: %1 the command that lets its reader read it;
// FolderMode: %1 the folder that may not be entered.
struct RefusalText {
  FileLook::Refusal refusal;
  QStringView advice;
};

constexpr RefusalText kRefusalTexts[] = {
    {FileLook::Refusal::FileMode,
     u"它的权限不允许运行程序的用户读取它。请用这个命令让它可以读取：\n%1"},
    {FileLook::Refusal::FolderMode,
     u"它所在的文件夹 %1 不允许运行程序的用户进入（缺少 x 权限），所以读不到其中的文件；这不是"
     u"文件本身的权限问题。请把文件放到你能进入的文件夹里，或者请这个文件夹的所有者改它的权限"
     u"（用 ls -ld %1 可以查看）。"},
    {FileLook::Refusal::Other,
     u"它的权限允许读取，读取时却出错了（原因见下面的说明，例如磁盘的输入/输出错误），或者它是"
     u"系统的特殊文件（/proc、/sys 中的文件）。请检查磁盘，或者换用一份完好的文件。"},
};

// A symbolic link that leads nowhere: %1 the link, %2 where it leads, %3 what the file is
// ("设置文件", "词典文件"), %4 a file name of the user's for the command. cp refuses to write
// through such a link, so the link goes first.
constexpr QStringView kDanglingLink =
    u"这是一个符号链接，指向 %2，但那里没有文件（也许被删除或移走了）。请把%3放回 %2，或者删除这个"
    u"链接、换上你的%3（不需要 sudo）：\ncp --remove-destination %4 %1\n只删除这个链接：\nrm %1";
constexpr QStringView kDanglingLinkDetail = u" (a symbolic link to \"%2\", where there is no file)";

// A settings file that is not the user's own (beside the program; the package's is for every
// user of the machine): %1 the user's own settings file.
constexpr QStringView kOwnSettingsFirst =
    u"\n这是程序文件夹里的设置文件（从软件包安装时由整台电脑共用，只有管理员能改）。也可以新建你"
    u"自己的设置文件 %1，程序会先读它，不再读这个文件。";

// The entry of `table` whose `member` is `key`; none when it has no such entry.
template <class Entry, std::size_t size, class Key>
const Entry* find_text(const Entry (&table)[size], Key Entry::*member, Key key) {
  // The member pointer is the projection, so one template serves tables keyed by code, rule or
  // source. The result points into the table, which is constant and outlives every caller; the
  // first match wins if a key is listed twice.
  const Entry* found = std::ranges::find(table, key, member);
  return found == std::end(table) ? nullptr : found;
}

// `form` with each of %1 to %4 replaced by its value, in one pass (a value may hold a "%").
QString filled(QStringView form, const std::array<QString, 4>& values) {
  // Values are copied to the result and never scanned again. With the form "%1: %2" and the values
  // "a%2" and "b" the result is "a%2: b"; replacing one number after another would give "ab: b".
  QString text;
  for (qsizetype at = 0; at < form.size(); ++at) {
    // At the last character there is no next one, and the null QChar lies below '1', so a closing
    // "%" is copied as it stands.
    const QChar next = at + 1 < form.size() ? form[at + 1] : QChar();
    if (form[at] == u'%' && next >= u'1' && next <= u'4') {
      // '1' to '4' map to indexes 0 to 3; the range check above keeps the index inside the array.
      // The extra step of `at` then skips the digit.
      text += values[static_cast<std::size_t>(next.unicode() - u'1')];
      ++at;
    } else {
      // A "%" before anything but 1 to 4 lands here too and is kept, as is the character after it
      // on the next turn.
      text += form[at];
    }
  }
  return text;
}

// `form` with %1 replaced by `value`.
QString filled_in(QStringView form, const QString& value) { return filled(form, {value, {}, {}, {}}); }

QString quoted(const std::filesystem::path& file) {
  return u'"' + display_path(file) + u'"';
}

// The command that makes the folder of `file` and copies the user's dictionary there.
QString copy_command(const std::filesystem::path& file) {
  // The two-argument arg replaces both markers at once, so a "%1" or "%2" within a path is left
  // alone. Both paths go through shell_word because the user is meant to paste the line into a
  // shell; the source name is for the user to replace.
  return QStringLiteral("mkdir -p %1 && cp 你的词典文件.mdb %2")
      .arg(shell_word(file.parent_path()), shell_word(file));
}

// Why the file that `look` describes cannot be read, and what to do: a file of the user's they
// make readable themselves, another with sudo.
QString refusal_advice(const std::filesystem::path& file, const FileLook& look) {
  const RefusalText* text = find_text(kRefusalTexts, &RefusalText::refusal, look.refusal);
  switch (look.refusal) {
    case FileLook::Refusal::FileMode:
      return filled_in(text->advice, (look.owned ? QStringLiteral("chmod u+r ")
                                                 : QStringLiteral("sudo chmod a+r ")) +
                                         shell_word(file));
    case FileLook::Refusal::FolderMode:
      return filled_in(text->advice, shell_word(look.folder));
    case FileLook::Refusal::Other:
      break;
  }
  return text->advice.toString();
}

// The advice and detail's end for a link at `file` that leads to `target`, where nothing is.
std::pair<QString, QString> dangling_link_texts(const std::filesystem::path& file,
                                                const std::filesystem::path& target,
                                                const QString& what, const QString& yours) {
  const std::array<QString, 4> values{shell_word(file), display_path(target), what, yours};
  return {filled(kDanglingLink, values), filled(kDanglingLinkDetail, values)};
}

// A wrong password, by where the one used came from. %1 is the line of velkaro.ini that sets
// it, %2 the path of the velkaro.ini read, %3 the user's own velkaro.ini; the detail is added to
// the engine's.
enum class PasswordSource { EmptyOnLine, Line, FileWithoutPassword, NoFile };

struct PasswordText {
  // Found by password_source; dictionary_message uses the entry unchecked, so each PasswordSource
  // value must have one.
  PasswordSource source;
  QStringView advice;
  QStringView detail;
};

constexpr PasswordText kWrongPasswordTexts[] = {
    {PasswordSource::EmptyOnLine,
     u"词典文件设有数据库密码，但设置文件 %2 第 %1 行的 password 是空的。请在这一行写上"
     u"词典文件的密码。",
     u" (the password of \"%2\", line %1, is empty)"},
    {PasswordSource::Line,
     u"数据库密码不正确：设置文件 %2 第 %1 行 [dictionary] password 的值与词典文件的密码"
     u"不符。请改成词典文件的密码。",
     u" (the password set by \"%2\", line %1)"},
    {PasswordSource::FileWithoutPassword,
     u"数据库密码不正确：设置文件 %2 中没有 password，程序用了默认密码，但词典文件的密码"
     u"不是它。请在 %2 的 [dictionary] 之下加上一行：password = 词典文件的密码",
     u" (the default password: \"%2\" sets none; add password = ... under [dictionary])"},
    {PasswordSource::NoFile,
     u"数据库密码不正确：没有设置文件，程序用了默认密码，但词典文件的密码不是它。"
     u"请新建你自己的设置文件 %3（不需要 sudo），新建它的命令：\n%4\n再把其中的“词典文件的密码”"
     u"换成真正的密码。",
     u" (the default password: there is no settings file; create \"%3\" with [dictionary] "
     u"password = ...)"},
};

// The user's own dictionary, and a settings file that is not theirs: their own settings file
// first. %1 the user's own velkaro.ini, %2 the command that makes it from %3, the one read.
constexpr QStringView kOwnSettingsForOwnDictionary =
    u"数据库密码不正确。这是你自己的词典文件，请把它的密码写在你自己的设置文件 %1 中（不需要 "
    u"sudo；有了它，程序就不再读 %3）。先用这个命令把 %3 复制过来：\n%2\n再把其中 [dictionary] "
    u"之下的 password 改成词典文件的密码（没有这一行就加上：password = 词典文件的密码）。\n"
    u"其次（需要管理员权限）：";

// The program's dictionary opened because the user's own is gone, with the user's own password.
// %1 the line, %2 the user's velkaro.ini, %3 the user's dictionary's place, %4 the command that
// puts it back; then the way to the program's dictionary's password.
constexpr QStringView kOwnDictionaryGone =
    u"数据库密码不正确：程序打开的是程序文件夹里的词典，因为你自己的词典文件 %3 不在了。设置文件 %2 "
    u"第 %1 行的密码大概是你自己那个词典的密码。请把你的词典放回原处（不需要 sudo）：\n%4";
constexpr QStringView kGoneUseMachineSettings =
    u"\n要用程序文件夹里的这个词典，请删除你自己的设置文件，程序就改用 %1 中的设置和密码：\nrm %2";
constexpr QStringView kGoneUseDefault =
    u"\n要用程序文件夹里的这个词典，请删除 %2 第 %1 行，程序就用默认密码。";
constexpr QStringView kOwnDictionaryGoneDetail =
    u" (the user's own dictionary \"%3\" is not there; the password on line %1 is perhaps its)";

// A password that a ";" ended: %1 the line.
constexpr QStringView kPasswordCut =
    u"\n注意：第 %1 行的值没有写在双引号中，所以 ; 和它后面的文字算作注释，密码只读到 ; 之前。如果 ; "
    u"是密码的一部分，请把整个值写在双引号中，例如：password = \"abc;def\"";
constexpr QStringView kPasswordCutDetail = u" (the unquoted value on line %1 ends at a ;)";

// The command that makes the user's own velkaro.ini `own`: a copy of `read` when there is one,
// else the two lines with the password to fill in.
QString settings_command(const std::filesystem::path& own,
                         const std::optional<std::filesystem::path>& read) {
  const QString folder = QStringLiteral("mkdir -p ") + shell_word(own.parent_path()) +
                         QStringLiteral(" && ");
  if (read) return folder + QStringLiteral("cp ") + shell_word(*read) + u' ' + shell_word(own);
  return folder + QStringLiteral("printf '[dictionary]\\npassword = \"%s\"\\n' '词典文件的密码' > ") +
         shell_word(own);
}

PasswordSource password_source(const Settings& settings) {
  if (settings.password_line > 0) {
    return settings.password.empty() ? PasswordSource::EmptyOnLine : PasswordSource::Line;
  }
  return settings.file_found ? PasswordSource::FileWithoutPassword : PasswordSource::NoFile;
}

}  // namespace

QString StartMessage::text() const {
  // The advice may hold line breaks of its own, such as a command on a separate line; the empty
  // line is what sets the detail apart from it.
  return headline + u'\n' + file + u'\n' + advice + QStringLiteral("\n\n") + detail;
}

StartMessage settings_message(const Places& places, const std::filesystem::path& file,
                              const SettingsError& error) {
  return settings_message(places, file, error, look_at(file));
}

StartMessage settings_message(const Places& places, const std::filesystem::path& file,
                              const SettingsError& error, const FileLook& look) {
  const std::filesystem::path shown = look.dangling_target ? file : real_path(file);
  const bool own = file == places.own_settings_file();
  StartMessage message{kSettingsHeadline, display_path(shown), {}, {}};
  if (error.rule == SettingsRule::Readable) {
    message.detail = QString::fromStdString(error.file_error.message);
    if (look.dangling_target) {
      const auto [advice, detail] = dangling_link_texts(file, *look.dangling_target,
                                                        QStringLiteral("设置文件"),
                                                        QStringLiteral("你的设置文件.ini"));
      message.advice = advice;
      message.detail += detail;
    } else {
      const CodeText* text = find_text(kSettingsFileTexts, &CodeText::code, error.file_error.code);
      if (!text) text = find_text(kSettingsFileTexts, &CodeText::code, ErrorCode::FileUnreadable);
      message.advice = text->advice.toString();
      if (text->code == ErrorCode::FileUnreadable) message.advice += refusal_advice(shown, look);
    }
  } else {
    const RuleText* text = find_text(kSettingsRuleTexts, &RuleText::rule, error.rule);
    const QString line = QString::number(error.line);
    const QString fourth =
        error.rule == SettingsRule::WebPage       ? QString::fromStdU16String(error.page)
        : error.rule == SettingsRule::SoundsTable ? QString::fromStdString(error.table_problem)
                                                  : QString::number(error.first_line);
    const std::array<QString, 4> values{line, QString::fromStdU16String(error.key),
                                        QString::fromStdU16String(error.section), fourth};
    message.advice = filled(text->advice, values);
    message.detail = quoted(shown) + QStringLiteral(": ") + filled(text->detail, values);
  }
  if (!own) {
    message.advice +=
        filled_in(kOwnSettingsFirst, display_path(places.own_settings_file()));
  }
  return message;
}

StartMessage dictionary_message(const Places& places, const std::filesystem::path& file,
                                const Error& error, const Settings& settings,
                                const std::filesystem::path& settings_file) {
  return dictionary_message(places, file, error, settings, settings_file, look_at(file));
}

StartMessage dictionary_message(const Places& places, const std::filesystem::path& file,
                                const Error& error, const Settings& settings,
                                const std::filesystem::path& settings_file,
                                const FileLook& look) {
  const std::filesystem::path own_file = places.own_dictionary_file();
  const bool own = file == own_file;
  const std::filesystem::path shown = look.dangling_target ? file : real_path(file);
  StartMessage message{kDictionaryHeadline, display_path(shown), {},
                       QString::fromStdString(error.message)};
  if (error.code == ErrorCode::FileMissing && look.dangling_target) {
    const auto [advice, detail] = dangling_link_texts(file, *look.dangling_target,
                                                      QStringLiteral("词典文件"),
                                                      QStringLiteral("你的词典文件.mdb"));
    message.advice = advice;
    message.detail += detail;
    if (!own) message.advice += filled_in(kOwnDictionaryFirst, copy_command(own_file));
    return message;
  }
  if (error.code == ErrorCode::FileMissing) {
    QStringList looked;
    QStringList looked_detail;
    for (const std::filesystem::path& place : places.dictionary_files()) {
      const std::filesystem::path real = real_path(place);
      looked.append(QStringLiteral("  ") + display_path(real));
      looked_detail.append(quoted(real));
    }
    message.file = display_path(own_file);
    message.advice = filled(kDictionaryMissing, {looked.join(u'\n'), copy_command(own_file), {}, {}});
    message.detail += filled(kDictionaryMissingDetail,
                             {looked_detail.join(QStringLiteral(", then ")),
                              display_path(own_file), {}, {}});
    return message;
  }
  if (error.code == ErrorCode::WrongPassword) {
    const std::filesystem::path own_settings = places.own_settings_file();
    const std::filesystem::path machine_settings = places.settings_files().back();
    const bool users_places = own_settings != machine_settings;
    const std::filesystem::path read = real_path(settings_file);
    const QString line = QString::number(settings.password_line);
    const PasswordText* text =
        find_text(kWrongPasswordTexts, &PasswordText::source, password_source(settings));
    const std::array<QString, 4> values{line, display_path(read), display_path(own_settings),
                                        settings_command(own_settings, std::nullopt)};
    message.detail += filled(text->detail, values);
    const bool own_settings_read = settings.file_found && settings_file == own_settings;
    if (users_places && !own && own_settings_read && settings.password_line > 0) {
      // The user's own dictionary is gone; the program's sample has a password of its own.
      const std::array<QString, 4> gone{line, display_path(own_settings), display_path(own_file),
                                        copy_command(own_file)};
      message.advice = filled(kOwnDictionaryGone, gone);
      message.advice +=
          anything_at(machine_settings)
              ? filled(kGoneUseMachineSettings,
                       {display_path(real_path(machine_settings)), shell_word(own_settings), {}, {}})
              : filled(kGoneUseDefault, gone);
      message.detail += filled(kOwnDictionaryGoneDetail, gone);
    } else if (users_places && own && settings.file_found && !own_settings_read) {
      // The user's own dictionary with the machine's settings: the user's own settings first.
      message.advice = filled(kOwnSettingsForOwnDictionary,
                              {display_path(own_settings), settings_command(own_settings, read),
                               display_path(read), {}}) +
                       filled(text->advice, values);
    } else {
      message.advice = filled(text->advice, values);
      if (settings.file_found && !own_settings_read) {
        message.advice += filled_in(kOwnSettingsFirst, display_path(own_settings));
      }
    }
    if (settings.password_line > 0 && settings.password_cut) {
      message.advice += filled_in(kPasswordCut, line);
      message.detail += filled_in(kPasswordCutDetail, line);
    }
    return message;
  }
  const CodeText* text = find_text(kDictionaryTexts, &CodeText::code, error.code);
  message.advice = (text ? text->advice : kDictionaryUnusable).toString();
  if (error.code == ErrorCode::FileUnreadable) message.advice += refusal_advice(shown, look);
  if (!own) message.advice += filled_in(kOwnDictionaryFirst, copy_command(own_file));
  return message;
}

StartMessage help_message(const std::filesystem::path& file, const Error& error) {
  const CodeText* text = find_text(kHelpTexts, &CodeText::code, error.code);
  return StartMessage{kHelpHeadline, display_path(real_path(file)),
                      (text ? text->advice : kHelpUnusable).toString(),
                      QString::fromStdString(error.message)};
}

QString shell_word(const std::filesystem::path& path) {
  const QString text = display_path(path);
  // Letters and digits of every script count as plain, so 字库.mdb stays unquoted. An empty path
  // does not: it becomes '' and remains a word of its own, where nothing at all would shift the
  // command's arguments.
  const bool plain = !text.isEmpty() && std::ranges::all_of(text, [](QChar c) {
    return c.isLetterOrNumber() || QStringView(u"/._-+,:@%=").contains(c);
  });
  if (plain) return text;
  QString word = text;
  // Nothing can be escaped inside single quotes, so each one closes the quoting, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  word.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + word + u'\'';
}

}  // namespace velkaro::app
