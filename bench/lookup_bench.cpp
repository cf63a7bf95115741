// SPDX-License-Identifier: GPL-3.0-or-later
// Each lookup over a dictionary of 100,000 rows, opened from a writer-made file as the program
// opens it (the notes kept in the mapped file), beside a raw loop over the same columns that does
// only the per-row comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "dictionary/store.h"
#include "lookup/fold.h"
#include "lookup/lookups.h"
#include "lookup/window_state.h"

namespace velkaro::lookup {
namespace {

using dictionary::Column;
using dictionary::Field;
using dictionary::Store;

// Times three lookups, each paired with a raw loop that sets a floor to compare it with. All six
// benchmarks share the one store that dictionary_store builds on first use: make_dictionary
// generates the rows, writes them to a temporary database and opens it again. The lookups work
// through a WindowState and take their hits from a list box, while the raw loops read the store's
// columns and count for themselves.
constexpr std::size_t kRows = 100'000;
// The glyph and the reading looked up: planted every 10,000 and every 1,000 rows.
constexpr std::u16string_view kGlyph = u"\u4E2D";
constexpr std::u16string_view kReading = u"Zhong1";

// A dictionary like the real one: one character and a reading per row, notes of 100–400
// characters. Rows are random but the same on every run.
Store make_dictionary() {
  std::mt19937 random(20240601);
  // Readings spelt like pinyin: an initial, a final and a tone digit.
  const std::array<std::u16string_view, 22> initials = {
      u"", u"b", u"p", u"m", u"f", u"d", u"t", u"n", u"l", u"g", u"k",
      u"h", u"j", u"q", u"x", u"zh", u"ch", u"sh", u"r", u"z", u"c", u"s"};
  const std::array<std::u16string_view, 24> finals = {
      u"a", u"o", u"e", u"i", u"u", u"ai", u"ei", u"ao", u"ou", u"an", u"en", u"ang",
      u"eng", u"ong", u"ia", u"ie", u"iao", u"iu", u"ian", u"in", u"iang", u"ing", u"ua", u"uo"};
  std::uniform_int_distribution<int> glyph_of(0x4E00, 0x9FA5);
  std::uniform_int_distribution<std::size_t> initial_of(0, initials.size() - 1);
  std::uniform_int_distribution<std::size_t> final_of(0, finals.size() - 1);
  std::uniform_int_distribution<int> tone_of(1, 4);
  std::uniform_int_distribution<std::size_t> length_of(100, 400);

  const auto note = [&] {
    std::u16string text(length_of(random), u'\0');
    for (char16_t& unit : text) unit = static_cast<char16_t>(glyph_of(random));
    text[text.size() / 2] = u'#';
    return text;
  };

  std::vector<std::vector<jet::Cell>> rows;
  rows.reserve(kRows);
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::u16string glyph = row % 10'000 == 0
                                     ? std::u16string(kGlyph)
                                     : std::u16string(1, static_cast<char16_t>(glyph_of(random)));
    std::u16string reading = row % 1'000 == 0 ? std::u16string(kReading) : std::u16string();
    if (reading.empty()) {
      reading.append(initials[initial_of(random)]).append(finals[final_of(random)]);
      reading += static_cast<char16_t>(u'0' + tone_of(random));
    }
    std::u16string notes = note();
    std::u16string examples = note();
    rows.push_back({glyph, std::move(notes), reading, std::move(examples), note()});
  }
  // The file is removed once open: the store keeps it mapped.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("velkaro-lookup-bench-" + std::to_string(getpid()) + ".mdb");
  const std::u16string password = u"bench";
  const Status written =
      jet::write_database_file(file, dictionary::dictionary_table_layout(), rows, {password});
  Result<Store> store = written ? Store::open_file(file, password) : Result<Store>(written.error());
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (!store) {
    std::fprintf(stderr, "lookup_bench: %s\n", store.error().message.c_str());
    std::exit(1);
  }
  return std::move(store).value();
}

const Store& dictionary_store() {
  static const Store store = make_dictionary();
  return store;
}

void BM_GlyphLookup(benchmark::State& state) {
  const Store& store = dictionary_store();
  WindowState window;
  for (auto _ : state) {
    window.set_text(TextBox::Text1, kGlyph);
    fold(look_up(Lookup::Glyph, store, window), window);
  }
  state.counters["hits"] = static_cast<double>(window.count(ListBox::List2));
}
BENCHMARK(BM_GlyphLookup)->Unit(benchmark::kMillisecond);

void BM_GlyphRawLoop(benchmark::State& state) {
  const Store& store = dictionary_store();
  const Column& glyphs = store.column(Field::Glyph);
  const Column& notes = store.column(Field::Notes);
  std::size_t hits = 0;
  for (auto _ : state) {
    // Reset for each pass, so that the counter shows the hits of one pass and not their sum over
    // all iterations.
    hits = 0;
    for (std::size_t row = 0; row < glyphs.size(); ++row) {
      // The notes are looked at only where the glyph matches, a handful of rows in 100,000.
      if (dictionary::equals(kGlyph, glyphs.at(row)) && dictionary::is_non_empty(notes.at(row))) {
        ++hits;
      }
    }
    // Keeps the compiler from dropping passes whose count the next pass would overwrite.
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_GlyphRawLoop)->Unit(benchmark::kMillisecond);

void BM_ReadingLookup(benchmark::State& state) {
  const Store& store = dictionary_store();
  WindowState window;
  for (auto _ : state) {
    window.set_text(TextBox::Text2, kReading);
    fold(look_up(Lookup::Reading, store, window), window);
  }
  state.counters["hits"] = static_cast<double>(window.count(ListBox::List1));
}
BENCHMARK(BM_ReadingLookup)->Unit(benchmark::kMillisecond);

void BM_ReadingRawLoop(benchmark::State& state) {
  const Column& readings = dictionary_store().column(Field::Reading);
  // Upper-cased once, outside the timed loop, so only the comparisons are measured.
  const std::u16string key = dictionary::upper_cased(kReading);
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (std::size_t row = 0; row < readings.size(); ++row) {
      if (dictionary::equals_upper_cased(key, readings.at(row))) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ReadingRawLoop)->Unit(benchmark::kMillisecond);

void BM_CandidateSelection(benchmark::State& state) {
  const Store& store = dictionary_store();
  WindowState window;
  window.append(ListBox::List1, kGlyph);
  if (!window.take_selection(ListBox::List1, 0)) state.SkipWithError("cannot select the candidate");
  for (auto _ : state) fold(look_up(Lookup::Candidate, store, window), window);
  state.counters["hits"] = static_cast<double>(window.count(ListBox::List2));
}
BENCHMARK(BM_CandidateSelection)->Unit(benchmark::kMillisecond);

void BM_CandidateRawLoop(benchmark::State& state) {
  const Column& glyphs = dictionary_store().column(Field::Glyph);
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (std::size_t row = 0; row < glyphs.size(); ++row) {
      // Notes are not checked here, unlike in BM_GlyphRawLoop. Every generated row has notes, so
      // both loops should report the same hits.
      if (dictionary::equals(kGlyph, glyphs.at(row))) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_CandidateRawLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkaro::lookup

BENCHMARK_MAIN();
