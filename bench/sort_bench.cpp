// TmStrGrid's sorts on generated tables of 10^5 and 10^6 rows x 3 columns, beside the tools a
// user would reach for instead, timed in the same run:
//   GnuSortFold      LC_ALL=ru_RU.UTF-8 sort -f -t'|' -k1,1 on the UTF-8 copy (default threads,
//                    and --parallel=1)
//   GnuSortBytes     LC_ALL=C sort -t'|' -k1,1 on the Windows-1251 file
//   GnuSortGeneral   LC_ALL=C sort -t'|' -k2,2 -g on the Windows-1251 file
//   CollatorQuicksort  the list's quicksort calling the collator at every comparison (the
//                    order of the keys only: no key is computed ahead, no row moves)
// The grid is set up as the program's own: one fixed row, no fixed column, UseFixed hfNot, the
// collation ru_RU. Only the sort itself is timed (manual time), except in LoadSortSave.
//
// Files go to $VELMORA_BENCH_DIR, or to a fresh folder under the system's temporary folder.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/datagen.h"
#include "grid/mStrGrid.h"
#include "grid/mstrlist.h"
#include "grid/text.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

const fs::path& BenchDir() {
    static const fs::path dir = [] {
        if (const char* env = std::getenv("VELMORA_BENCH_DIR")) return fs::path(env);
        std::string tmpl = (fs::temp_directory_path() / "velmora-sort-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return fs::path(tmpl);
    }();
    return dir;
}

struct Data {
    fs::path cp1251;  // the table as the grid reads it
    fs::path utf8;    // the same rows for GNU sort under ru_RU.UTF-8
};

const Data& DataFor(int32_t rows) {
    static std::map<int32_t, std::unique_ptr<Data>> cache;
    auto& slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<Data>();
        const std::string table = GenerateTable(rows);
        slot->cp1251 = BenchDir() / ("table-" + std::to_string(rows) + ".fdf");
        slot->utf8 = BenchDir() / ("table-" + std::to_string(rows) + ".utf8");
        WriteFile(slot->cp1251, table);
        WriteFile(slot->utf8, Cp1251ToUtf8(table));
    }
    return *slot;
}

const std::vector<std::string>& Transposed(int32_t rows) {
    static std::map<int32_t, std::vector<std::string>> cache;
    auto& t = cache[rows];
    if (t.empty()) {
        t.assign(3, std::string());
        TmStrGrid g;
        g.LoadFromFile(DataFor(rows).cp1251, "|");
        for (int32_t r = 0; r < g.RowCount(); ++r)
            for (int32_t c = 0; c < 3; ++c) {
                if (r > 0) t[static_cast<size_t>(c)] += '|';
                t[static_cast<size_t>(c)] += g.Cells(c, r);
            }
    }
    return t;
}

void SetUpGrid(TmStrGrid& g, TMSortType type) {
    g.SetFixedCols(0);
    g.SetKeyType(type);
    g.SetUseFixed(hfNot);
}

// The table as loaded by the program: rows x 3, one fixed row.
void LoadGrid(TmStrGrid& g, int32_t rows, TMSortType type) {
    SetUpGrid(g, type);
    g.LoadFromFile(DataFor(rows).cp1251, "|");
    if (g.RowCount() > 1) g.SetFixedRows(1);
}

// The same cells transposed: 3 rows x `rows` columns, one fixed column.
void LoadTransposed(TmStrGrid& g, int32_t rows, TMSortType type) {
    SetUpGrid(g, type);
    g.SetFixedRows(0);
    const auto& t = Transposed(rows);
    g.SetRowCount(3);
    for (int32_t r = 0; r < 3; ++r) g.ModifyRow(r, t[static_cast<size_t>(r)], "|");
    g.SetColCount(rows);
    g.SetFixedCols(1);
}

void Finish(benchmark::State& state, int32_t rows) {
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows"] = rows;
}

// --- The grid ---------------------------------------------------------------------------------

// Arguments: KeyType, rows. Key column 0 for text, 1 (numbers) for soNumeric.
void BM_SortCompleteRows(benchmark::State& state) {
    const auto type = static_cast<TMSortType>(state.range(0));
    const auto rows = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        TmStrGrid g;
        LoadGrid(g, rows, type);
        const auto start = Clock::now();
        g.SortCompleteRows(type == soNumeric ? 1 : 0);
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// The by-cell path: a fixed column under hfNot stays, so rows move cell by cell.
void BM_SortCompleteRowsFixedColumn(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        TmStrGrid g;
        LoadGrid(g, rows, soString);
        g.SetFixedCols(1);
        const auto start = Clock::now();
        g.SortCompleteRows(1);
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// Arguments: 0 already sorted, 1 every key equal; rows.
void BM_SortCompleteRowsDegenerate(benchmark::State& state) {
    const bool equal = state.range(0) == 1;
    const auto rows = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        TmStrGrid g;
        LoadGrid(g, rows, soString);
        if (equal) {
            for (int32_t r = 0; r < g.RowCount(); ++r) g.SetCells(0, r, "Same Key");
        } else {
            g.SortCompleteRows(0);
        }
        const auto start = Clock::now();
        g.SortCompleteRows(0);
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// Arguments: which sort (0 SortRow .. 5 SortCompleteColumns), rows; soString on column (row) 0.
// SortRow and SortCompleteColumns run on the transposed table, so that each sorts `rows` keys.
void BM_EverySort(benchmark::State& state) {
    const auto which = state.range(0);
    const auto rows = static_cast<int32_t>(state.range(1));
    static const char* const kNames[] = {"SortRow",     "SortCol",          "SortAllRows",
                                         "SortAllCols", "SortCompleteRows", "SortCompleteColumns"};
    state.SetLabel(kNames[which]);
    for (auto _ : state) {
        TmStrGrid g;
        if (which == 0 || which == 5) {
            LoadTransposed(g, rows, soString);
        } else {
            LoadGrid(g, rows, soString);
        }
        const auto start = Clock::now();
        switch (which) {
            case 0:
                g.SortRow(0);
                break;
            case 1:
                g.SortCol(0);
                break;
            case 2:
                g.SortAllRows();
                break;
            case 3:
                g.SortAllCols();
                break;
            case 4:
                g.SortCompleteRows(0);
                break;
            default:
                g.SortCompleteColumns(0);
                break;
        }
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// The whole road: read the file, sort by column 0, write the file.
void BM_LoadSortSave(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    const fs::path out = BenchDir() / "sorted.fdf";
    DataFor(rows);
    for (auto _ : state) {
        const auto start = Clock::now();
        TmStrGrid g;
        LoadGrid(g, rows, soString);
        g.SortCompleteRows(0);
        if (!g.SaveToFile(out, "|")) state.SkipWithError("SaveToFile failed");
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// TmStrList::Sort on column 0's texts (the list's own path, keys computed once).
void BM_ListSort(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    TmStrGrid g;
    LoadGrid(g, rows, soString);
    for (auto _ : state) {
        TmStrList list;
        std::vector<std::string> texts;
        for (int32_t r = 0; r < g.RowCount(); ++r) texts.push_back(g.Cells(0, r));
        list.AddMoved(std::move(texts));
        const auto start = Clock::now();
        list.Sort();
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// --- Baselines --------------------------------------------------------------------------------

// The list's quicksort over column 0 from row 1, comparing with CompareText each time.
void CollatorQuickSort(const std::vector<std::string>& keys, std::vector<int32_t>& idx, int32_t l,
                       int32_t r) {
    int32_t i;
    do {
        i = l;
        int32_t j = r;
        const std::string_view pivot =
            keys[static_cast<size_t>(idx[static_cast<size_t>((l + r) / 2)])];
        do {
            while (CompareText(keys[static_cast<size_t>(idx[static_cast<size_t>(i)])], pivot) < 0)
                ++i;
            while (CompareText(keys[static_cast<size_t>(idx[static_cast<size_t>(j)])], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(idx[static_cast<size_t>(i)], idx[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) CollatorQuickSort(keys, idx, l, j);
        l = i;
    } while (i < r);
}

void BM_CollatorQuicksort(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    TmStrGrid g;
    LoadGrid(g, rows, soString);
    std::vector<std::string> keys;
    for (int32_t r = 0; r < g.RowCount(); ++r) keys.push_back(g.Cells(0, r));
    for (auto _ : state) {
        std::vector<int32_t> idx(keys.size());
        for (size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int32_t>(k);
        const auto start = Clock::now();
        CollatorQuickSort(keys, idx, 1, static_cast<int32_t>(keys.size()) - 1);
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

// Arguments: 0 sort -f under ru_RU.UTF-8, 1 the same on one thread, 2 LC_ALL=C byte order,
// 3 LC_ALL=C -g on column 2; rows.
void BM_GnuSort(benchmark::State& state) {
    const auto which = state.range(0);
    const auto rows = static_cast<int32_t>(state.range(1));
    const Data& d = DataFor(rows);
    const std::string out = (BenchDir() / "gnu-sorted.txt").string();
    std::string cmd;
    switch (which) {
        case 0:
            cmd = "LC_ALL=ru_RU.UTF-8 sort -f -t'|' -k1,1 '" + d.utf8.string() + "'";
            break;
        case 1:
            cmd = "LC_ALL=ru_RU.UTF-8 sort --parallel=1 -f -t'|' -k1,1 '" + d.utf8.string() + "'";
            break;
        case 2:
            cmd = "LC_ALL=C sort -t'|' -k1,1 '" + d.cp1251.string() + "'";
            break;
        default:
            cmd = "LC_ALL=C sort -t'|' -k2,2 -g '" + d.cp1251.string() + "'";
            break;
    }
    cmd += " -o '" + out + "'";
    state.SetLabel(cmd.substr(0, cmd.find(" '")));
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("sort failed");
        state.SetIterationTime(Seconds(start));
    }
    Finish(state, rows);
}

constexpr int64_t kSmall = 100000;
constexpr int64_t kLarge = 1000000;

void Register() {
    auto tune = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
    };
    tune(benchmark::RegisterBenchmark("SortCompleteRows", BM_SortCompleteRows)
             ->ArgNames({"type", "rows"})
             ->ArgsProduct({{soString, soStringCaseSensitive, soNumeric}, {kSmall, kLarge}}));
    tune(benchmark::RegisterBenchmark("SortCompleteRowsFixedColumn", BM_SortCompleteRowsFixedColumn)
             ->ArgNames({"rows"})
             ->Args({kSmall})
             ->Args({kLarge}));
    tune(benchmark::RegisterBenchmark("SortCompleteRowsDegenerate", BM_SortCompleteRowsDegenerate)
             ->ArgNames({"equal", "rows"})
             ->ArgsProduct({{0, 1}, {kSmall, kLarge}}));
    tune(benchmark::RegisterBenchmark("EverySort", BM_EverySort)
             ->ArgNames({"sort", "rows"})
             ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {kSmall, kLarge}}));
    tune(benchmark::RegisterBenchmark("LoadSortSave", BM_LoadSortSave)
             ->ArgNames({"rows"})
             ->Args({kSmall})
             ->Args({kLarge}));
    tune(benchmark::RegisterBenchmark("ListSort", BM_ListSort)
             ->ArgNames({"rows"})
             ->Args({kSmall})
             ->Args({kLarge}));
    tune(benchmark::RegisterBenchmark("CollatorQuicksort", BM_CollatorQuicksort)
             ->ArgNames({"rows"})
             ->Args({kSmall})
             ->Args({kLarge}));
    tune(benchmark::RegisterBenchmark("GnuSort", BM_GnuSort)
             ->ArgNames({"tool", "rows"})
             ->ArgsProduct({{0, 1, 2, 3}, {kSmall, kLarge}}));
    // 10^7 rows (450 MB, minutes) only on demand: VELMORA_BENCH_HUGE=1.
    if (const char* huge = std::getenv("VELMORA_BENCH_HUGE"); huge != nullptr && *huge == '1') {
        constexpr int64_t kHuge = 10000000;
        tune(benchmark::RegisterBenchmark("SortCompleteRows", BM_SortCompleteRows)
                 ->ArgNames({"type", "rows"})
                 ->ArgsProduct({{soString, soNumeric}, {kHuge}}));
        tune(benchmark::RegisterBenchmark("GnuSort", BM_GnuSort)
                 ->ArgNames({"tool", "rows"})
                 ->ArgsProduct({{0, 3}, {kHuge}}));
    }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    velmora::SetCollationLocale("ru_RU");
    velmora::bench::Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
