// Loading, saving and row moves of TmStrGrid on generated tables of 10^4, 10^5 and 10^6 rows,
// beside the baselines they are judged against:
//   PlainLoad   std::getline into std::vector<std::vector<std::string>>
//   FloorLoad   the whole file read at once and split into (offset, length) cells
//   PlainSave   std::ofstream of those vectors (no fsync)
//   RawSave     one write() of the file's bytes, then fsync
// Counters: peak_MB is the most heap in use during one run above what was in use before it
// (every malloc of the process is counted, including the grid's own buffers, in one untimed run
// before the timed ones; an aligned block counts the bytes asked for, as the heap's usable size
// of a mapped one depends on where its alignment fell); B_per_cell is that per cell of the
// table.
//
// SortPeak sorts a loaded grid by its first column and reports the sort's heap beside the
// grid's. The Real benchmarks run on GenerateRealTable's rows, which look like users' tables:
// RealLoad beside RealFloorLoad and RealPagesFloor (the kernel's share alone), RealSave (and
// RealSaveNew, the same save to a name that is free, as the floor's is) beside RealRawSave, and
// RealSortPeak under each key type (on the operator table too). Destroy times the destruction
// of a loaded grid (judged against Load), WideSparseLoad loads 10^4 rows of 1,000 cells that
// are mostly empty (peak_per_file_B: peak heap per byte of file).
//
// Files go to $VELMORA_BENCH_DIR, or to a fresh folder under the system's temporary folder.
//
// VELMORA_BENCH_HUGE=1 adds the large tables, which a normal run leaves out (minutes, and a few
// GB of memory): FreshLoad, FreshFloorLoad, FreshSave and FreshPlainSave of 10^6 and 10^7 rows
// (450 MB), FreshRealLoad and FreshRealFloorLoad of the real table, and the Real benchmarks of
// 10^7 rows, each Fresh run in a process of its own started from this program and timed there
// (what the heap and the kernel hold already decides much of a large load's time), and Destroy
// of 10^7 rows. thp:0 runs the process with transparent huge pages
// disabled (PR_SET_THP_DISABLE), thp:1 as the system sets them. VELMORA_BENCH_FRAGMENT_MB=n first
// has a helper process take n MB in huge pages and give back 15 of every 16 small pages of each,
// holding the rest until the run ends: free memory then lies in small pieces, as on a machine that
// has been in use, and a huge page costs compaction.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/datagen.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

// --- Heap accounting: every allocation of the process goes through these -------------------

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

// Aligned blocks (memalign and its kin) by address, with the bytes they were counted as: few
// and large, so a small table of them is enough, searched only for page-aligned pointers.
constexpr size_t kAlignedSlots = 1 << 14;
constexpr uintptr_t kTombstone = 1;  // a slot whose block went: the search goes on past it
std::atomic<uintptr_t> g_aligned_at[kAlignedSlots];
std::atomic<int64_t> g_aligned_bytes[kAlignedSlots];

size_t AlignedSlot(uintptr_t p) { return (p >> 12) * 0x9E3779B97F4A7C15ULL >> 50; }

void NoteAligned(void* p, int64_t bytes) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (size_t i = AlignedSlot(at), n = 0; n < kAlignedSlots; i = (i + 1) % kAlignedSlots, ++n) {
        for (uintptr_t free_slot : {uintptr_t{0}, kTombstone}) {
            if (g_aligned_at[i].compare_exchange_strong(free_slot, at)) {
                g_aligned_bytes[i].store(bytes);
                return;
            }
        }
    }
}

// The bytes an aligned block at p was counted as, forgetting it; -1 when p is no such block.
int64_t TakeAligned(void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (at == 0 || (at & 4095) != 0) return -1;
    for (size_t i = AlignedSlot(at), n = 0; n < kAlignedSlots; i = (i + 1) % kAlignedSlots, ++n) {
        const uintptr_t here = g_aligned_at[i].load();
        if (here == at) {
            const int64_t bytes = g_aligned_bytes[i].load();
            g_aligned_at[i].store(kTombstone);
            return bytes;
        }
        if (here == 0) return -1;
    }
    return -1;
}

std::atomic<int64_t> g_heap_now{0};
std::atomic<int64_t> g_heap_peak{0};
// Off while timing, so that the accounting costs the timed code nothing.
std::atomic<bool> g_counting{false};

void Count(int64_t delta) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    const int64_t now = g_heap_now.fetch_add(delta, std::memory_order_relaxed) + delta;
    int64_t peak = g_heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

int64_t UsableSize(void* p) {
    return p == nullptr ? 0 : static_cast<int64_t>(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
    void* p = __libc_malloc(size);
    Count(UsableSize(p));
    return p;
}
void* calloc(size_t count, size_t size) noexcept {
    void* p = __libc_calloc(count, size);
    Count(UsableSize(p));
    return p;
}
void* realloc(void* ptr, size_t size) noexcept {
    const int64_t before = UsableSize(ptr);
    void* p = __libc_realloc(ptr, size);
    if (p != nullptr) {
        Count(UsableSize(p) - before);
    } else if (size == 0) {
        Count(-before);
    }
    return p;
}
void* memalign(size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return p;
    if ((reinterpret_cast<uintptr_t>(p) & 4095) == 0) {
        const auto bytes = static_cast<int64_t>(size);
        NoteAligned(p, bytes);
        Count(bytes);
    } else {
        Count(UsableSize(p));
    }
    return p;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* ptr) noexcept {
    const int64_t aligned = TakeAligned(ptr);
    Count(aligned >= 0 ? -aligned : -UsableSize(ptr));
    __libc_free(ptr);
}
}

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// The most heap in use while f runs, above what was in use before it. f is run once, untimed,
// and frees what it makes before it returns.
template <class F>
int64_t PeakOf(F&& f) {
    malloc_trim(0);
    g_heap_now.store(0);
    g_heap_peak.store(0);
    g_counting.store(true);
    f();
    g_counting.store(false);
    return g_heap_peak.load();
}

// Returns the freed heap to the system between timed runs, so that every run starts from the
// same kind of heap (otherwise the first large allocation of a run pays for consolidating the
// previous run's millions of freed cells).
void ResetHeap(benchmark::State& state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

// The folder for the benchmark's files; one made here is removed again at exit.
class BenchFolder {
public:
    BenchFolder() {
        if (const char* env = std::getenv("VELMORA_BENCH_DIR")) {
            path_ = env;
            return;
        }
        std::string tmpl = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        owned_ = true;
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    ~BenchFolder() {
        std::error_code ec;
        if (owned_) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool owned_ = false;
};

const fs::path& BenchDir() {
    static const BenchFolder folder;
    return folder.path();
}

struct Data {
    fs::path file;
    std::string bytes;
    int64_t cells = 0;
};

// kOperator: GenerateTable's operator-like rows; kReal: GenerateRealTable's, which look like
// users' tables; kRealNoYo: the same with every ё made е.
enum class Table { kOperator, kReal, kRealNoYo };

const Data& DataFor(int32_t rows, Table table = Table::kOperator) {
    static std::map<std::pair<int32_t, Table>, std::unique_ptr<Data>> cache;
    auto& slot = cache[{rows, table}];
    if (!slot) {
        static const char* const kNames[] = {"table-", "real-", "real-noyo-"};
        slot = std::make_unique<Data>();
        slot->bytes = table == Table::kOperator ? GenerateTable(rows)
                                                : GenerateRealTable(rows, 1, table == Table::kReal);
        slot->file = BenchDir() / (kNames[static_cast<int>(table)] + std::to_string(rows) + ".fdf");
        slot->cells = int64_t{rows} * 3;
        WriteFile(slot->file, slot->bytes);
    }
    return *slot;
}

using PlainTable = std::vector<std::vector<std::string>>;

PlainTable PlainLoad(const fs::path& file) {
    PlainTable table;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> row;
        size_t start = 0;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            row.emplace_back(line, start, bar - start);
        row.emplace_back(line, start);
        table.push_back(std::move(row));
    }
    return table;
}

struct Span {
    uint32_t offset;
    uint32_t length;
};

struct FloorTable {
    std::string bytes;
    std::vector<Span> cells;
    std::vector<uint32_t> row_starts;  // index of each row's first cell
};

FloorTable FloorLoad(const fs::path& file) {
    FloorTable t;
    const int fd = ::open(file.c_str(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    t.bytes.resize(static_cast<size_t>(size));
    if (::pread(fd, t.bytes.data(), t.bytes.size(), 0) != size) throw std::runtime_error("read");
    ::close(fd);
    const char* const base = t.bytes.data();
    const char* p = base;
    const char* const end = base + t.bytes.size();
    while (p < end) {
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* line_end = lf != nullptr ? lf : end;
        const char* text_end = line_end > p && line_end[-1] == '\r' ? line_end - 1 : line_end;
        if (text_end > p) {
            t.row_starts.push_back(static_cast<uint32_t>(t.cells.size()));
            const char* c = p;
            for (const char* bar; (bar = static_cast<const char*>(std::memchr(
                                       c, '|', static_cast<size_t>(text_end - c)))) != nullptr;
                 c = bar + 1)
                t.cells.push_back(
                    {static_cast<uint32_t>(c - base), static_cast<uint32_t>(bar - c)});
            t.cells.push_back(
                {static_cast<uint32_t>(c - base), static_cast<uint32_t>(text_end - c)});
        }
        p = line_end + 1;
    }
    return t;
}

void PlainSave(const PlainTable& table, const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& row : table) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out << '|';
            out << row[c];
        }
        out << "\r\n";
    }
}

void RawSave(const std::string& bytes, const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("write");
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

int64_t ReadFileSize(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

void ReportPeak(benchmark::State& state, int64_t peak, int64_t cells, int64_t file_bytes) {
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["B_per_cell"] = static_cast<double>(peak) / static_cast<double>(cells);
    state.SetBytesProcessed(state.iterations() * file_bytes);
}

// Loads d.file into a fresh grid on every iteration (the grid's destruction untimed) and reports
// the peak heap of one load.
int64_t TimeLoads(benchmark::State& state, const Data& d) {
    const int64_t peak = PeakOf([&] {
        TmStrGrid g;
        g.LoadFromFile(d.file, "|");
    });
    for (auto _ : state) {
        auto g = std::make_unique<TmStrGrid>();
        g->LoadFromFile(d.file, "|");
        benchmark::DoNotOptimize(g->RowCount());
        state.PauseTiming();  // the grid's destruction is not loading
        g.reset();
        state.ResumeTiming();
        ResetHeap(state);
    }
    ReportPeak(state, peak, d.cells, static_cast<int64_t>(d.bytes.size()));
    return peak;
}

void BM_Load(benchmark::State& state) {
    TimeLoads(state, DataFor(static_cast<int32_t>(state.range(0))));
}

void BM_PlainLoad(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)));
    const int64_t peak = PeakOf([&] { benchmark::DoNotOptimize(PlainLoad(d.file).size()); });
    for (auto _ : state) {
        auto t = std::make_unique<PlainTable>(PlainLoad(d.file));
        benchmark::DoNotOptimize(t->size());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
        ResetHeap(state);
    }
    ReportPeak(state, peak, d.cells, static_cast<int64_t>(d.bytes.size()));
}

// The load's floor on d's file: read at once and split into (offset, length) cells.
void TimeFloorLoads(benchmark::State& state, const Data& d) {
    const int64_t peak = PeakOf([&] { benchmark::DoNotOptimize(FloorLoad(d.file).cells.size()); });
    for (auto _ : state) {
        auto t = std::make_unique<FloorTable>(FloorLoad(d.file));
        benchmark::DoNotOptimize(t->cells.size());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
        ResetHeap(state);
    }
    ReportPeak(state, peak, d.cells, static_cast<int64_t>(d.bytes.size()));
}

void BM_FloorLoad(benchmark::State& state) {
    TimeFloorLoads(state, DataFor(static_cast<int32_t>(state.range(0))));
}

TmStrGrid& LoadedGrid(int32_t rows) {
    static std::map<int32_t, std::unique_ptr<TmStrGrid>> cache;
    auto& slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<TmStrGrid>();
        slot->LoadFromFile(DataFor(rows).file, "|");
    }
    return *slot;
}

// Saves g, loaded from d's file, over out again and again (the first save makes out).
void TimeSaves(benchmark::State& state, const Data& d, const TmStrGrid& g, const fs::path& out) {
    const int64_t peak = PeakOf([&] { benchmark::DoNotOptimize(g.SaveToFile(out, "|")); });
    if (ReadFileSize(out) != static_cast<int64_t>(d.bytes.size()))
        state.SkipWithError("SaveToFile wrote another size than the generated file");
    for (auto _ : state)
        if (!g.SaveToFile(out, "|")) state.SkipWithError("SaveToFile failed");
    ReportPeak(state, peak, d.cells, static_cast<int64_t>(d.bytes.size()));
}

void BM_Save(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    TimeSaves(state, DataFor(rows), LoadedGrid(rows), BenchDir() / "out-grid.fdf");
}

void BM_PlainSave(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)));
    const PlainTable table = PlainLoad(d.file);
    const fs::path out = BenchDir() / "out-plain.fdf";
    const int64_t peak = PeakOf([&] { PlainSave(table, out); });
    for (auto _ : state) PlainSave(table, out);
    ReportPeak(state, peak, d.cells, static_cast<int64_t>(d.bytes.size()));
}

void BM_RawSave(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)));
    const fs::path out = BenchDir() / "out-raw.fdf";
    for (auto _ : state) RawSave(d.bytes, out);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.bytes.size()));
}

void BM_Destroy(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<TmStrGrid>();
        g->LoadFromFile(d.file, "|");
        state.ResumeTiming();
        g.reset();
        ResetHeap(state);
    }
}

// 10^4 rows x 1,000 cells, one in 25 holding a short word: about 10 MB, nearly all separators.
const Data& WideSparseData() {
    static const std::unique_ptr<Data> data = [] {
        auto d = std::make_unique<Data>();
        constexpr int32_t kRows = 10000;
        constexpr int32_t kCells = 1000;
        uint32_t seed = 7;
        for (int32_t r = 0; r < kRows; ++r) {
            for (int32_t c = 0; c < kCells; ++c) {
                if (c > 0) d->bytes += '|';
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 25 == 0) d->bytes += "w" + std::to_string(seed % 100000);
            }
            d->bytes += "\r\n";
        }
        d->cells = int64_t{kRows} * kCells;
        d->file = BenchDir() / "wide-sparse.fdf";
        WriteFile(d->file, d->bytes);
        return d;
    }();
    return *data;
}

void BM_WideSparseLoad(benchmark::State& state) {
    const Data& d = WideSparseData();
    const int64_t peak = TimeLoads(state, d);
    state.counters["peak_per_file_B"] =
        static_cast<double>(peak) / static_cast<double>(d.bytes.size());
}

// SortCompleteRows(0) under soString on a freshly loaded grid. grid_MB is the loaded grid's
// heap, sort_peak_MB the most heap the sort takes beyond it, vs_grid the peak of grid and sort
// together over the grid's own heap.
void BM_SortPeak(benchmark::State& state) {
    SetCollationLocale("ru_RU");
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)));
    const auto load = [&] {
        auto g = std::make_unique<TmStrGrid>();
        g->LoadFromFile(d.file, "|");
        g->SetUseFixed(hfYes);
        return g;
    };
    int64_t grid_heap = 0;
    {
        malloc_trim(0);
        g_heap_now.store(0);
        g_counting.store(true);
        auto g = load();
        g_counting.store(false);
        grid_heap = g_heap_now.load();
        const int64_t sort_peak = PeakOf([&] { g->SortCompleteRows(0); });
        state.counters["grid_MB"] = static_cast<double>(grid_heap) / 1e6;
        state.counters["sort_peak_MB"] = static_cast<double>(sort_peak) / 1e6;
        state.counters["vs_grid"] =
            static_cast<double>(grid_heap + sort_peak) / static_cast<double>(grid_heap);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto g = load();
        state.ResumeTiming();
        g->SortCompleteRows(0);
        state.PauseTiming();
        g.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

// Row moves on the loaded 10^6-row grid. alloc_B is the heap one operation takes: moving rows
// must not copy their texts.
void BM_DeleteRows(benchmark::State& state) {
    TmStrGrid& g = LoadedGrid(static_cast<int32_t>(state.range(0)));
    state.counters["alloc_B"] = static_cast<double>(PeakOf([&] { g.DeleteRows(1, 1); }));
    for (auto _ : state) g.DeleteRows(1, 1);
}

void BM_InsertRows(benchmark::State& state) {
    TmStrGrid& g = LoadedGrid(static_cast<int32_t>(state.range(0)));
    state.counters["alloc_B"] = static_cast<double>(PeakOf([&] { g.InsertRows(1, 1); }));
    for (auto _ : state) g.InsertRows(1, 1);
}

// --- The table that looks like users' tables ----------------------------------------------

// GenerateRealTable's rows: Load beside FloorLoad, Save beside RawSave (the durable floor: the
// same bytes written at once and fsynced), in the same run.
void BM_RealLoad(benchmark::State& state) {
    TimeLoads(state, DataFor(static_cast<int32_t>(state.range(0)), Table::kReal));
}

void BM_RealFloorLoad(benchmark::State& state) {
    TimeFloorLoads(state, DataFor(static_cast<int32_t>(state.range(0)), Table::kReal));
}

// What the kernel alone takes to give a process the memory a loaded grid of the real table holds
// (its heap, counted as BM_RealSortPeak counts it), each byte written once: pages made in 2 MB
// steps, as the cell blocks get theirs, then written 16 bytes at a time. A load of that grid can
// take no less than this beside reading and splitting the file.
void BM_RealPagesFloor(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)), Table::kReal);
    malloc_trim(0);
    g_heap_now.store(0);
    g_counting.store(true);
    auto g = std::make_unique<TmStrGrid>();
    g->LoadFromFile(d.file, "|");
    g_counting.store(false);
    const auto bytes = static_cast<size_t>(g_heap_now.load());
    g.reset();
    malloc_trim(0);
    constexpr size_t kStep = size_t{2} << 20;
    for (auto _ : state) {
        auto* p = static_cast<char*>(
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        for (size_t at = 0; at < bytes; at += kStep)
            (void)::madvise(p + at, std::min(kStep, bytes - at), MADV_POPULATE_WRITE);
        for (size_t at = 0; at + 16 <= bytes; at += 16) std::memset(p + at, 1, 16);
        benchmark::ClobberMemory();
        state.PauseTiming();
        ::munmap(p, bytes);
        state.ResumeTiming();
    }
    state.counters["grid_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.bytes.size()));
}

void BM_RealSave(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)), Table::kReal);
    auto g = std::make_unique<TmStrGrid>();
    g->LoadFromFile(d.file, "|");
    TimeSaves(state, d, *g, BenchDir() / "out-real-grid.fdf");
}

// The same save to a name that is free, as the durable floor's is: what the save costs beside
// the floor once the replaced file's release (its pages and blocks) is left out.
void BM_RealSaveNew(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)), Table::kReal);
    auto g = std::make_unique<TmStrGrid>();
    g->LoadFromFile(d.file, "|");
    const fs::path out = BenchDir() / "out-real-grid-new.fdf";
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(out.c_str());
        state.ResumeTiming();
        if (!g->SaveToFile(out, "|")) state.SkipWithError("SaveToFile failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.bytes.size()));
}

// The durable floor writes a new file each time, as a save does (its temporary), rather than
// truncating the last one, whose blocks the file system would first have to give back.
void BM_RealRawSave(benchmark::State& state) {
    const Data& d = DataFor(static_cast<int32_t>(state.range(0)), Table::kReal);
    const fs::path out = BenchDir() / "out-real-raw.fdf";
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(out.c_str());
        state.ResumeTiming();
        RawSave(d.bytes, out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.bytes.size()));
}

// SortCompleteRows on a freshly loaded grid, as BM_SortPeak, under each key type: soString and
// soStringCaseSensitive on column 0, soNumeric on the column of numbers (2 of the real table, 1
// of the operator table). Arguments: key type, rows, table (0 GenerateRealTable's, 1 the same
// with every ё made е, 2 GenerateTable's).
void BM_RealSortPeak(benchmark::State& state) {
    SetCollationLocale("ru_RU");
    const auto type = static_cast<TMSortType>(state.range(0));
    static constexpr Table kTables[] = {Table::kReal, Table::kRealNoYo, Table::kOperator};
    const Table table = kTables[state.range(2)];
    const Data& d = DataFor(static_cast<int32_t>(state.range(1)), table);
    const int32_t col = type != soNumeric ? 0 : table == Table::kOperator ? 1 : 2;
    const auto load = [&] {
        auto g = std::make_unique<TmStrGrid>();
        g->LoadFromFile(d.file, "|");
        g->SetUseFixed(hfYes);
        g->SetKeyType(type);
        return g;
    };
    {
        malloc_trim(0);
        g_heap_now.store(0);
        g_counting.store(true);
        auto g = load();
        g_counting.store(false);
        const int64_t grid_heap = g_heap_now.load();
        const int64_t sort_peak = PeakOf([&] { g->SortCompleteRows(col); });
        state.counters["grid_MB"] = static_cast<double>(grid_heap) / 1e6;
        state.counters["sort_peak_MB"] = static_cast<double>(sort_peak) / 1e6;
        state.counters["vs_grid"] =
            static_cast<double>(grid_heap + sort_peak) / static_cast<double>(grid_heap);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto g = load();
        state.ResumeTiming();
        g->SortCompleteRows(col);
        state.PauseTiming();
        g.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

// --- Runs in a process of their own --------------------------------------------------------

extern "C" char** environ;

// The generated table of rows (the operator table, or GenerateRealTable's as DataFor writes it),
// written once; its text is not kept in this process.
fs::path FileFor(int32_t rows, Table table = Table::kOperator) {
    const bool real = table == Table::kReal;
    const fs::path file =
        BenchDir() / ((real ? "real-" : "table-") + std::to_string(rows) + ".fdf");
    if (ReadFileSize(file) <= 0)
        WriteFile(file, real ? GenerateRealTable(rows) : GenerateTable(rows));
    return file;
}

// What a child process runs (grid_bench --velmora-child=JOB FILE THP): JOB on FILE, its time
// in seconds on standard output.
int RunChild(std::string_view job, const fs::path& file, bool thp) {
    if (!thp && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 2;
    using Clock = std::chrono::steady_clock;
    const fs::path out = file.string() + ".out";
    double seconds = -1;
    if (job == "load" || job == "save") {
        const auto start = Clock::now();
        TmStrGrid g;
        g.LoadFromFile(file, "|");
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (job == "save") {
            const auto saving = Clock::now();
            if (!g.SaveToFile(out, "|")) return 3;
            seconds = std::chrono::duration<double>(Clock::now() - saving).count();
        }
    } else if (job == "floor") {
        const auto start = Clock::now();
        const FloorTable t = FloorLoad(file);
        benchmark::DoNotOptimize(t.cells.size());
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } else if (job == "plainsave") {
        const PlainTable table = PlainLoad(file);
        const auto start = Clock::now();
        PlainSave(table, out);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } else {
        return 2;
    }
    std::printf("%.9f\n", seconds);
    return 0;
}

// Starts this program again with args, its standard output (and input, when in is given) on
// pipes; the child's pid, or -1.
pid_t SpawnSelf(const std::vector<std::string>& args, int* out, int* in = nullptr) {
    int out_pipe[2];
    int in_pipe[2] = {-1, -1};
    if (::pipe(out_pipe) != 0) return -1;
    if (in != nullptr && ::pipe(in_pipe) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    if (in != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    }
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    if (in != nullptr) ::close(in_pipe[0]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        if (in != nullptr) ::close(in_pipe[1]);
        return -1;
    }
    *out = out_pipe[0];
    if (in != nullptr) *in = in_pipe[1];
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// One job in a fresh process; its time in seconds, or a negative number when it failed.
double InChild(const char* job, const fs::path& file, bool thp) {
    int out = -1;
    const pid_t pid =
        SpawnSelf({std::string("--velmora-child=") + job, file.string(), thp ? "1" : "0"}, &out);
    if (pid < 0) return -1;
    const std::string text = ReadAll(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
    return std::strtod(text.c_str(), nullptr);
}

void FreshRuns(benchmark::State& state, const char* job, Table table = Table::kOperator) {
    const fs::path file = FileFor(static_cast<int32_t>(state.range(0)), table);
    const bool thp = state.range(1) != 0;
    for (auto _ : state) {
        const double seconds = InChild(job, file, thp);
        if (seconds < 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * ReadFileSize(file));
}

void BM_FreshLoad(benchmark::State& state) { FreshRuns(state, "load"); }
void BM_FreshFloorLoad(benchmark::State& state) { FreshRuns(state, "floor"); }
void BM_FreshSave(benchmark::State& state) { FreshRuns(state, "save"); }
void BM_FreshPlainSave(benchmark::State& state) { FreshRuns(state, "plainsave"); }
void BM_FreshRealLoad(benchmark::State& state) { FreshRuns(state, "load", Table::kReal); }
void BM_FreshRealFloorLoad(benchmark::State& state) { FreshRuns(state, "floor", Table::kReal); }

// The helper of VELMORA_BENCH_FRAGMENT_MB (grid_bench --velmora-fragment=MB): takes MB in huge
// pages where it can, gives back all but one small page in 16, says "ready" and holds the rest
// until its standard input closes.
int RunFragmenter(size_t mb) {
    constexpr size_t kHuge = size_t{2} << 20;
    constexpr size_t kPage = 4096;
    const size_t bytes = mb << 20;
    void* map =
        ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return 2;
    char* base =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + kHuge - 1) & ~(kHuge - 1));
    (void)::madvise(base, bytes, MADV_HUGEPAGE);
    for (size_t at = 0; at < bytes; at += kPage) base[at] = 1;
    for (size_t at = 0; at < bytes; at += 16 * kPage)
        (void)::madvise(base + at + kPage, 15 * kPage, MADV_DONTNEED);
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}

// Keeps the helper running while this process lives; its stdin closes with this process.
void StartFragmenter(size_t mb) {
    int out = -1;
    int in = -1;
    if (SpawnSelf({"--velmora-fragment=" + std::to_string(mb)}, &out, &in) < 0)
        throw std::runtime_error("cannot start the fragmenting helper");
    char buf[16];
    if (::read(out, buf, sizeof buf) <= 0)
        throw std::runtime_error("the fragmenting helper failed");
    std::fprintf(stderr, "fragmenting helper holds %zu MB of %zu MB taken\n", mb / 16, mb);
}

#define VELMORA_SIZES Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_Load)->VELMORA_SIZES;
BENCHMARK(BM_PlainLoad)->VELMORA_SIZES;
BENCHMARK(BM_FloorLoad)->VELMORA_SIZES;
BENCHMARK(BM_Save)->VELMORA_SIZES;
BENCHMARK(BM_PlainSave)->VELMORA_SIZES;
BENCHMARK(BM_RawSave)->VELMORA_SIZES;
BENCHMARK(BM_Destroy)->VELMORA_SIZES;
BENCHMARK(BM_WideSparseLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPeak)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRows)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRows)->Arg(1000000)->Unit(benchmark::kMillisecond);
#define VELMORA_REAL_SIZES Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RealLoad)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealFloorLoad)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealPagesFloor)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealSave)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealSaveNew)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealRawSave)->VELMORA_REAL_SIZES;
BENCHMARK(BM_RealSortPeak)
    ->ArgsProduct({{soString, soStringCaseSensitive, soNumeric}, {100000, 1000000}, {0, 2}})
    ->Args({soString, 1000000, 1})
    ->ArgNames({"type", "rows", "table"})
    ->Unit(benchmark::kMillisecond);

// The large-table runs, on demand only.
void RegisterHuge() {
    const char* huge = std::getenv("VELMORA_BENCH_HUGE");
    if (huge == nullptr || std::string(huge) != "1") return;
    constexpr int64_t kHuge = 10000000;
    for (const auto& [name, fn] :
         {std::pair{"BM_FreshLoad", &BM_FreshLoad}, std::pair{"BM_FreshSave", &BM_FreshSave}})
        benchmark::RegisterBenchmark(name, fn)
            ->ArgsProduct({{1000000, kHuge}, {0, 1}})
            ->ArgNames({"rows", "thp"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FreshRealLoad", BM_FreshRealLoad)
        ->ArgsProduct({{1000000, kHuge}, {0, 1}})
        ->ArgNames({"rows", "thp"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, fn] : {std::pair{"BM_FreshFloorLoad", &BM_FreshFloorLoad},
                                   std::pair{"BM_FreshRealFloorLoad", &BM_FreshRealFloorLoad},
                                   std::pair{"BM_FreshPlainSave", &BM_FreshPlainSave}})
        benchmark::RegisterBenchmark(name, fn)
            ->ArgsProduct({{1000000, kHuge}, {1}})
            ->ArgNames({"rows", "thp"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Destroy", BM_Destroy)
        ->Arg(kHuge)
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, fn] :
         {std::pair{"BM_RealLoad", &BM_RealLoad}, std::pair{"BM_RealFloorLoad", &BM_RealFloorLoad},
          std::pair{"BM_RealPagesFloor", &BM_RealPagesFloor},
          std::pair{"BM_RealSave", &BM_RealSave}, std::pair{"BM_RealSaveNew", &BM_RealSaveNew},
          std::pair{"BM_RealRawSave", &BM_RealRawSave}})
        benchmark::RegisterBenchmark(name, fn)->Arg(kHuge)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RealSortPeak", BM_RealSortPeak)
        ->ArgsProduct({{soString, soStringCaseSensitive, soNumeric}, {kHuge}, {0}})
        ->ArgNames({"type", "rows", "table"})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    if (const char* mb = std::getenv("VELMORA_BENCH_FRAGMENT_MB"))
        StartFragmenter(static_cast<size_t>(std::strtoull(mb, nullptr, 10)));
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    if (argc >= 2) {
        const std::string_view first = argv[1];
        if (first.starts_with("--velmora-child=") && argc == 4)
            return RunChild(first.substr(16), argv[2], std::string_view(argv[3]) == "1");
        if (first.starts_with("--velmora-fragment="))
            return RunFragmenter(std::strtoull(argv[1] + 19, nullptr, 10));
    }
    RegisterHuge();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
