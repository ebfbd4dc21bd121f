// Grid search over a 10^6 x 3 table against plain loops that apply the same test to the same
// cells in the same (row-wise) order. Each grid run walks every match: FindFirst, then FindNext
// until it fails.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/datagen.h"
#include "grid/mStrGrid.h"
#include "grid/numeric.h"
#include "grid/text.h"

namespace velmora {
namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kCols = 3;

struct Table {
    TmStrGrid grid;
    std::vector<std::string> cells;              // row-major, the grid's walk order
    std::vector<std::vector<std::string>> rows;  // the same cells, a vector a row
    std::filesystem::path file;                  // the loaded file, for grep
    ~Table() {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

Table& GetTable() {
    static const std::unique_ptr<Table> table = [] {
        SetCollationLocale("ru_RU");
        auto t = std::make_unique<Table>();
        // Loaded from a file, as the program fills its grids, so that the cells lie in memory
        // as they do there; read back through CellView, which leaves them so.
        t->file = std::filesystem::temp_directory_path() /
                  ("velmora_search_bench_" + std::to_string(::getpid()) + ".txt");
        {
            std::ofstream out(t->file, std::ios::binary);
            out << bench::GenerateTable(kRows, 1);
        }
        t->grid.LoadFromFile(t->file, "|");
        t->grid.SetUseFixed(hfYes);
        if (t->grid.RowCount() != kRows || t->grid.ColCount() != kCols) std::abort();
        t->cells.reserve(static_cast<size_t>(kRows) * kCols);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) t->cells.emplace_back(t->grid.CellView(c, r));
        t->rows.resize(kRows);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) t->rows[r].emplace_back(t->grid.CellView(c, r));
        return t;
    }();
    return *table;
}

struct Hits {
    int64_t count = 0;
    int64_t checksum = 0;  // of the hit positions, so that a run in another order differs
    void Add(int64_t index) {
        ++count;
        checksum = checksum * 31 + index;
    }
};

Hits WalkGrid(TmStrGrid& g, std::string_view text) {
    Hits hits;
    int32_t c = 0;
    int32_t r = 0;
    for (bool found = g.FindFirst(text, true, c, r); found; found = g.FindNext(c, r))
        hits.Add(static_cast<int64_t>(r) * kCols + c);
    return hits;
}

template <class Test>
Hits WalkLoop(const std::vector<std::string>& cells, const Test& test) {
    Hits hits;
    for (size_t i = 0; i < cells.size(); ++i)
        if (test(cells[i])) hits.Add(static_cast<int64_t>(i));
    return hits;
}

void Report(benchmark::State& state, const Hits& hits) {
    state.counters["hits"] = static_cast<double>(hits.count);
    state.counters["checksum"] = static_cast<double>(hits.checksum % 1000000007);
}

// Grid runs set the key properties, loop runs give the same test as a function.
void GridRun(benchmark::State& state, TMSortType type, bool substring, std::string text) {
    TmStrGrid& g = GetTable().grid;
    g.SetKeyType(type);
    g.SetSearchSubstring(substring);
    Hits hits;
    for (auto _ : state) {
        hits = WalkGrid(g, text);
        benchmark::DoNotOptimize(hits);
    }
    Report(state, hits);
}

template <class Test>
void LoopRun(benchmark::State& state, const Test& test) {
    const auto& cells = GetTable().cells;
    Hits hits;
    for (auto _ : state) {
        hits = WalkLoop(cells, test);
        benchmark::DoNotOptimize(hits);
    }
    Report(state, hits);
}

// The loops take their search texts at run time, as the grid does: a literal would let the
// compiler specialise the search for its length.
std::string RuntimeText(const char* text) {
    std::string s(text);
    benchmark::DoNotOptimize(s.data());
    return s;
}

// --- Case-sensitive substring ---------------------------------------------------------------

void BM_SubstringCaseSensitive_Grid(benchmark::State& state) {
    GridRun(state, soStringCaseSensitive, true, "sms");
}
void BM_SubstringCaseSensitive_Loop(benchmark::State& state) {
    const std::string needle = RuntimeText("sms");
    LoopRun(state,
            [&](std::string_view cell) { return cell.find(needle) != std::string_view::npos; });
}

// --- Case-sensitive substring that occurs nowhere: every cell is read to the end -----------

constexpr const char* kAbsent = "xyzzy";

void BM_SubstringNotFound_Grid(benchmark::State& state) {
    GridRun(state, soStringCaseSensitive, true, kAbsent);
}
// The plain loop over a vector of rows, each a vector of texts.
void BM_SubstringNotFound_Loop(benchmark::State& state) {
    const auto& rows = GetTable().rows;
    const std::string needle = RuntimeText(kAbsent);
    Hits hits;
    for (auto _ : state) {
        hits = Hits();
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (std::string_view(rows[r][c]).find(needle) != std::string_view::npos)
                    hits.Add(static_cast<int64_t>(r * kCols + c));
        benchmark::DoNotOptimize(hits);
    }
    Report(state, hits);
}
// grep -c over the file the grid was loaded from, the process start included.
void BM_SubstringNotFound_Grep(benchmark::State& state) {
    const std::string command = std::string("LC_ALL=C grep -c -F ") + kAbsent + " '" +
                                GetTable().file.string() + "' >/dev/null";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        benchmark::DoNotOptimize(status);
    }
}

// --- soString substring: ASCII upper-cased cell ---------------------------------------------

void BM_SubstringUpper_Grid(benchmark::State& state) { GridRun(state, soString, true, "sms"); }
void BM_SubstringUpper_Loop(benchmark::State& state) {
    const std::string needle = RuntimeText("SMS");
    LoopRun(state, [&](const std::string& cell) {
        std::string upper = cell;
        AsciiUpperInPlace(upper);
        return upper.find(needle) != std::string::npos;
    });
}

// --- soString exact: the locale comparison --------------------------------------------------

const std::string& Moskva() {
    static const std::string text = Utf16ToCp1251(u"МОСКВА");
    return text;
}
const std::string& Yolka() {
    static const std::string text = Utf16ToCp1251(u"ёлка");  // ё needs the collator
    return text;
}

void BM_ExactString_Grid(benchmark::State& state) { GridRun(state, soString, false, Moskva()); }
void BM_ExactString_Collator(benchmark::State& state) {
    LoopRun(state, [](std::string_view cell) { return CompareText(cell, Moskva()) == 0; });
}
void BM_ExactStringYo_Grid(benchmark::State& state) { GridRun(state, soString, false, Yolka()); }
void BM_ExactStringYo_Collator(benchmark::State& state) {
    LoopRun(state, [](std::string_view cell) { return CompareText(cell, Yolka()) == 0; });
}

// --- Numeric ------------------------------------------------------------------------------------

void BM_Numeric_Grid(benchmark::State& state) { GridRun(state, soNumeric, false, "5"); }
void BM_Numeric_Loop(benchmark::State& state) {
    const double target = NumericValue("5");
    LoopRun(state, [target](std::string_view cell) { return NumericValue(cell) == target; });
}

// --- Exact case-sensitive (for scale) -------------------------------------------------------

void BM_ExactCaseSensitive_Grid(benchmark::State& state) {
    GridRun(state, soStringCaseSensitive, false, "x");
}
void BM_ExactCaseSensitive_Loop(benchmark::State& state) {
    const std::string x = RuntimeText("x");
    LoopRun(state, [&](std::string_view cell) { return cell == x; });
}

BENCHMARK(BM_SubstringCaseSensitive_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringCaseSensitive_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringNotFound_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringNotFound_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringNotFound_Grep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubstringUpper_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringUpper_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactString_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactString_Collator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactStringYo_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactStringYo_Collator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Numeric_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Numeric_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCaseSensitive_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCaseSensitive_Loop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
