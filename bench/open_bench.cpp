// SPDX-License-Identifier: GPL-3.0-or-later
// Open + load of a 100,000-row dictionary made by the writer (notes of 100-400 characters),
// beside merely reading the same file's bytes.
//   open_bench                      run the benchmarks (the file is made in a temporary folder)
//   open_bench --write FILE.mdb     only write the dictionary, for whole-process comparisons
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "dictionary/store.h"

namespace velkaro {
namespace {

constexpr std::size_t kRows = 100'000;
constexpr std::u16string_view kPassword = u"fendaqor";

// Random rows, the same on every run: a character, a reading, notes of 100-400 characters and
// short examples and sources, some of them Null or empty.
std::vector<std::vector<jet::Cell>> dictionary_rows() {
  std::mt19937 random(20241222);
  std::uniform_int_distribution<int> glyph_of(0x4E00, 0x9FA5);
  std::uniform_int_distribution<int> letter_of('a', 'z');
  std::uniform_int_distribution<std::size_t> note_length(100, 400);
  std::uniform_int_distribution<std::size_t> short_length(0, 12);
  const auto text = [&](std::size_t length) {
    std::u16string out(length, u'\0');
    for (char16_t& unit : out) unit = static_cast<char16_t>(glyph_of(random));
    if (length > 2) out[length / 2] = u'#';
    return out;
  };
  std::vector<std::vector<jet::Cell>> rows;
  rows.reserve(kRows);
  for (std::size_t row = 0; row < kRows; ++row) {
    std::u16string reading;
    for (int i = 0; i < 4; ++i) reading += static_cast<char16_t>(letter_of(random));
    reading += static_cast<char16_t>(u'1' + row % 4);
    const std::size_t examples = short_length(random);
    rows.push_back({text(1), text(note_length(random)), reading,
                    examples == 0 ? jet::Cell() : jet::Cell(text(examples)),
                    text(short_length(random))});
  }
  return rows;
}

bool write_dictionary(const std::filesystem::path& file) {
  const jet::TableLayout table = dictionary::dictionary_table_layout();
  jet::WriteOptions options;
  options.password = std::u16string(kPassword);
  const Status written = jet::write_database_file(file, table, dictionary_rows(), options);
  if (!written) std::fprintf(stderr, "open_bench: %s\n", written.error().message.c_str());
  return written.has_value();
}

// The benchmarks' file, made on first use and removed at the end of main.
std::filesystem::path made_file;

const std::filesystem::path& bench_file() {
  if (made_file.empty()) {
    made_file = std::filesystem::temp_directory_path() /
                ("velkaro-open-bench-" + std::to_string(getpid()) + ".mdb");
    if (!write_dictionary(made_file)) std::exit(1);
  }
  return made_file;
}

void BM_ReadFileBytes(benchmark::State& state) {
  const std::filesystem::path& file = bench_file();
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(file));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_OpenAndLoad(benchmark::State& state) {
  const std::filesystem::path& file = bench_file();
  for (auto _ : state) {
    Result<dictionary::Store> store = dictionary::Store::open_file(file, kPassword);
    if (!store) {
      state.SkipWithError(store.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(store->row_count());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_OpenAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkaro

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    return velkaro::write_dictionary(argv[2]) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  if (!velkaro::made_file.empty()) std::filesystem::remove(velkaro::made_file, ignored);
  return 0;
}
