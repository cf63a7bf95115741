// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/window_state.h"

#include <utility>

namespace velkaro::lookup {
namespace {

// Keeps the window's texts and lists in fixed arrays indexed by enum value, so TextBox values must
// stay within 0 to 4 and ListBox values within 0 to 1. The operations' writes (set_text, clear,
// append) store a value and also raise its flag in changes_, whereas take_input and take_selection
// store without a flag. A face collects the raised flags with take_changes, which starts a new
// round.
std::size_t index_of(TextBox box) { return static_cast<std::size_t>(box); }

bool is_multi_line(TextBox box) { return box != TextBox::Text1 && box != TextBox::Text2; }

bool breaks_paragraph(char16_t unit) {
  return unit == u'\r' || unit == u'\n' || unit == u'\u2029' || unit == u'\uFDD0' ||
         unit == u'\uFDD1';
}

// True when as_box_holds(box, text) is `text`: every paragraph break is already CR LF.
bool is_held(TextBox box, std::u16string_view text) {
  if (!is_multi_line(box)) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!breaks_paragraph(text[i])) continue;
    if (text[i] != u'\r' || i + 1 == text.size() || text[i + 1] != u'\n') return false;
    ++i;
  }
  return true;
}

}  // namespace

std::u16string as_box_holds(TextBox box, std::u16string_view text) {
  if (!is_multi_line(box)) return std::u16string(text);
  std::u16string held;
  held.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (!breaks_paragraph(unit)) {
      held += unit;
      continue;
    }
    // Steps over the LF of a CR LF pair, so the pair gives one break: "a\r\r\nb" holds a lone CR
    // and a pair and becomes "a\r\n\r\nb".
    if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    held += u"\r\n";
  }
  return held;
}

std::u16string WindowState::text(TextBox box) const { return texts_[index_of(box)]; }

void WindowState::set_text(TextBox box, std::u16string_view text) {
  take_input(box, text);
  changes_.boxes[index_of(box)] = true;
}

void WindowState::clear(ListBox list) {
  // The fresh List also puts selected back to -1; emptying the items alone would leave
  // selected_text indexing past the end.
  list_of(list) = List{};
  changes_.lists[static_cast<std::size_t>(list)] = true;
}

void WindowState::append(ListBox list, std::u16string_view item) {
  list_of(list).items.emplace_back(item);
  changes_.lists[static_cast<std::size_t>(list)] = true;
}

int WindowState::count(ListBox list) const {
  return static_cast<int>(list_of(list).items.size());
}

std::u16string WindowState::selected_text(ListBox list) const {
  const List& l = list_of(list);
  // No upper bound is tested here because take_selection admits existing items only, append adds
  // at the end and clear drops the selection.
  return l.selected < 0 ? std::u16string() : l.items[static_cast<std::size_t>(l.selected)];
}

int WindowState::selected_index(ListBox list) const { return list_of(list).selected; }

std::u16string WindowState::item(ListBox list, int index) const {
  if (index < 0 || index >= count(list)) return std::u16string();
  return list_of(list).items[static_cast<std::size_t>(index)];
}

void WindowState::prompt(std::u16string_view text) {
  prompts_.emplace_back(text);
  // Passes the caller's view, not the stored copy, since a handler that draws through take_changes
  // empties prompts_.
  if (prompt_handler_) prompt_handler_(text);
}

void WindowState::apply(const Step& step) { apply(Step(step)); }

void WindowState::apply(Step&& step) {
  switch (step.kind) {
    case Step::Kind::SetText:
      hold(step.box, std::move(step.text));
      changes_.boxes[index_of(step.box)] = true;
      return;
    case Step::Kind::ClearList: clear(step.list); return;
    case Step::Kind::AppendItem:
      list_of(step.list).items.push_back(std::move(step.text));
      changes_.lists[static_cast<std::size_t>(step.list)] = true;
      return;
    case Step::Kind::Prompt: prompt(step.text); return;
  }
}

void WindowState::take_input(TextBox box, std::u16string_view text) {
  texts_[index_of(box)] = as_box_holds(box, text);
}

void WindowState::hold(TextBox box, std::u16string&& text) {
  if (is_held(box, text)) {
    texts_[index_of(box)] = std::move(text);
  } else {
    take_input(box, text);
  }
}

Status WindowState::take_selection(ListBox list, int index) {
  List& l = list_of(list);
  // For an empty list count is 0, which leaves -1 as the one index accepted.
  if (index < -1 || index >= count(list)) {
    return Error{ErrorCode::InvalidInput,
                 "no item " + std::to_string(index) + " to select: the list holds " +
                     std::to_string(l.items.size()) + (l.items.size() == 1 ? " item" : " items") +
                     " (use -1 to select nothing)"};
  }
  l.selected = index;
  return Done{};
}

WindowState::Changes WindowState::take_changes() {
  prompts_.clear();
  return std::exchange(changes_, Changes{});
}

void WindowState::set_prompt_handler(std::function<void(std::u16string_view)> handler) {
  prompt_handler_ = std::move(handler);
}

const std::u16string& WindowState::box_text(TextBox box) const { return texts_[index_of(box)]; }

const std::vector<std::u16string>& WindowState::items(ListBox list) const {
  return list_of(list).items;
}

}  // namespace velkaro::lookup
