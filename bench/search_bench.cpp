// SPDX-License-Identifier: GPL-3.0-or-later
// The search, as the find box runs it on each key typed, on a dictionary file (the generated
// tables of bench/paint_timing.py: bench/search_timing.py makes them and runs this), beside a
// raw loop that only reads every unit of the three notes once, the floor of a search that
// looks into them.
//
// Usage: search_bench DICTIONARY [--benchmark_... options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "lookup/search.h"

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::Store;

// The password of the generated tables, the sample's.
constexpr std::u16string_view kPassword = u"fendaqor";

// A reading typed key by key, a character of many rows and one of few, patterns, a word of the
// notes and a Latin word found nowhere (so every note is read), and radical browsing.
struct Searched {
  std::string name;
  Query query;
};
std::vector<Searched> searched() {
  return {
      {"reading z", {u"z", {}}},
      {"reading zu", {u"zu", {}}},
      {"reading zun", {u"zun", {}}},
      {"reading zung", {u"zung", {}}},
      {"reading zung1", {u"zung1", {}}},
      {"reading nei5 (similar sounds)", {u"nei5", {}}},
      {"pattern z?ng1", {u"z?ng1", {}}},
      {"pattern 人*", {u"人*", {}}},
      {"character 人", {u"人", {}}},
      {"character 中", {u"中", {}}},
      {"Latin word obstruct", {u"obstruct", {}}},
      {"radical 9", {u"", {9, std::nullopt, std::nullopt}}},
      {"total strokes 4", {u"", {std::nullopt, std::nullopt, 4}}},
  };
}

void run_search(benchmark::State& state, const Store& store, const Query& query) {
  std::size_t hits = 0;
  for (auto _ : state) {
    const std::vector<HitGroup> groups = search(store, query, SimilarSounds::standard());
    hits = 0;
    for (const HitGroup& group : groups) hits += group.hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void read_every_note(benchmark::State& state, const Store& store) {
  const Field fields[] = {Field::Notes, Field::Examples, Field::Sources};
  for (auto _ : state) {
    unsigned sum = 0;
    for (const Field field : fields) {
      const dictionary::Column& column = store.column(field);
      for (std::size_t row = 0; row < column.size(); ++row) {
        const dictionary::FieldValue value = column.at(row);
        const unsigned char* bytes = value.unit_bytes();
        for (std::size_t i = 0; i + 16 <= 2 * value.size(); i += 16) {
          std::uint64_t half[2];
          std::memcpy(half, bytes + i, 16);
          sum += static_cast<unsigned>(half[0] ^ half[1]);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace
}  // namespace velkaro::lookup

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: search_bench DICTIONARY [--benchmark_... options]\n");
    return 2;
  }
  using velkaro::Result;
  using velkaro::dictionary::Store;
  Result<Store> store = Store::open_file(argv[1], velkaro::lookup::kPassword);
  if (!store) {
    std::fprintf(stderr, "search_bench: %s\n", store.error().message.c_str());
    return 1;
  }
  const std::string rows = std::to_string(store->row_count()) + " rows";
  for (const velkaro::lookup::Searched& searched : velkaro::lookup::searched()) {
    benchmark::RegisterBenchmark(("search " + searched.name + ", " + rows).c_str(),
                                 [&store, query = searched.query](benchmark::State& state) {
                                   velkaro::lookup::run_search(state, *store, query);
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(("raw loop: every unit of the notes read, " + rows).c_str(),
                               [&store](benchmark::State& state) {
                                 velkaro::lookup::read_every_note(state, *store);
                               })
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
