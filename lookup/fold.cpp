// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/fold.h"

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Row;

// Hands each step of an outcome, in order, to `take` (a callable taking a Step&&).
template <class Take>
class Steps {
 public:
  explicit Steps(Take& take) : take_(take) {}

  void set(TextBox box, std::u16string text) {
    take_(Step{Step::Kind::SetText, box, ListBox::List1, std::move(text)});
  }
  void clear(ListBox list) { take_(Step{Step::Kind::ClearList, TextBox::Text1, list, {}}); }
  void append(ListBox list, std::u16string item) {
    take_(Step{Step::Kind::AppendItem, TextBox::Text1, list, std::move(item)});
  }
  void prompt(Prompt prompt) {
    take_(Step{Step::Kind::Prompt, TextBox::Text1, ListBox::List1,
               std::u16string(prompt_text(prompt))});
  }

  // Sets `box` to the note, then to the display form of what the box holds of it. `note` must
  // be a text.
  void show_note(TextBox box, FieldValue note) {
    std::u16string text = note.to_u16string();
    std::u16string shown = dictionary::display_form(as_box_holds(box, text));
    set(box, std::move(text));
    set(box, std::move(shown));
  }
  void show_note_if_non_empty(TextBox box, FieldValue note) {
    if (dictionary::is_non_empty(note)) show_note(box, note);
  }

  // The clearing of the glyph and reading lookups: the other input box, then Text3, Text4 and
  // Text5 set to "", then List1 and List2 emptied.
  void clear_for_lookup(TextBox other_input) {
    set(other_input, u"");
    set(TextBox::Text3, u"");
    set(TextBox::Text4, u"");
    set(TextBox::Text5, u"");
    clear(ListBox::List1);
    clear(ListBox::List2);
  }

  // All the steps of `outcome`.
  void of(const Outcome& outcome);

 private:
  Take& take_;
};

template <class Take>
void Steps<Take>::of(const Outcome& outcome) {
  if (outcome.prompt && is_empty_input(*outcome.prompt)) {
    prompt(*outcome.prompt);
    return;
  }
  switch (outcome.lookup) {
    case Lookup::Glyph:
      clear_for_lookup(TextBox::Text2);
      for (const Row row : outcome.hits) {
        show_note(TextBox::Text3, row.read(Field::Notes));
        append(ListBox::List2, row.read(Field::Reading).to_u16string());
        show_note_if_non_empty(TextBox::Text4, row.read(Field::Examples));
        show_note_if_non_empty(TextBox::Text5, row.read(Field::Sources));
      }
      break;
    case Lookup::Reading:
      clear_for_lookup(TextBox::Text1);
      for (const Row row : outcome.hits) {
        append(ListBox::List1, row.read(Field::Glyph).to_u16string());
      }
      break;
    case Lookup::Candidate:
      clear(ListBox::List2);
      set(TextBox::Text3, u"");
      set(TextBox::Text4, u"");
      set(TextBox::Text5, u"");
      for (const Row row : outcome.hits) {
        append(ListBox::List2, row.read(Field::Reading).to_u16string());
        show_note_if_non_empty(TextBox::Text3, row.read(Field::Notes));
        show_note_if_non_empty(TextBox::Text4, row.read(Field::Examples));
        show_note_if_non_empty(TextBox::Text5, row.read(Field::Sources));
      }
      break;
  }
  if (outcome.prompt) prompt(*outcome.prompt);
}

}  // namespace

std::vector<Step> steps(const Outcome& outcome) {
  std::vector<Step> steps;
  auto keep = [&steps](Step&& step) { steps.push_back(std::move(step)); };
  Steps(keep).of(outcome);
  return steps;
}

void fold(const Outcome& outcome, WindowState& window) {
  // Each step made at once, so that no more than one of the notes lives outside the window.
  auto apply = [&window](Step&& step) { window.apply(std::move(step)); };
  Steps(apply).of(outcome);
}

Outcome look_up(Lookup lookup, const dictionary::Store& store, const WindowState& window) {
  switch (lookup) {
    case Lookup::Glyph: return glyph_lookup(store, window.text(TextBox::Text1));
    case Lookup::Reading: return reading_lookup(store, window.text(TextBox::Text2));
    case Lookup::Candidate: break;
  }
  return select_candidate(store, window.selected_text(ListBox::List1));
}

std::vector<ShownHit> shown_hits(const Outcome& outcome) {
  std::vector<ShownHit> shown;
  if (outcome.lookup == Lookup::Reading) return shown;
  shown.reserve(outcome.hits.size());
  for (const Row row : outcome.hits) {
    WindowState alone;
    fold(Outcome{outcome.lookup, {row}, std::nullopt}, alone);
    shown.push_back(ShownHit{alone.item(ListBox::List2, 0),
                             {alone.text(TextBox::Text3), alone.text(TextBox::Text4),
                              alone.text(TextBox::Text5)}});
  }
  return shown;
}

}  // namespace velkaro::lookup
