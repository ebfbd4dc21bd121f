// The journal at 10^5 records, each figure beside a baseline measured in the same run:
//   - a record (appended to journal.fdf and fdatasync'ed, then added to the grid), against a
//     bare write + fdatasync of the same line to a file of the same size
//   - a keystroke of the journal page's search (the grid's FindFirstInCol / FindNext over the
//     folded texts), against a plain loop of std::string::find over the same texts
//   - loading journal.fdf (what start-up adds), against the grid's own LoadFromFile of it

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contacts/journal.h"
#include "contacts/searchkey.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {
namespace {

constexpr int kRecords = 100000;

const char16_t* const kNames[] = {u"Александр Иванов", u"Анна Петрова",  u"Борис Сидоров",
                                  u"Вера Смирнова",    u"Галина Попова", u"Дмитрий Козлов"};
const char16_t* const kTexts[] = {u"Буду в семь, не опаздывай", u"Счёт оплачен, спасибо",
                                  u"Перезвоню позже", u"Купи хлеба и молока по дороге домой"};

JournalEntry EntryNumber(int i) {
    char number[16];
    std::snprintf(number, sizeof number, "+7916%07d", i);
    char when[24];
    std::snprintf(when, sizeof when, "2027-01-%02d %02d:%02d:%02d", 1 + i / 86400 % 28,
                  i / 3600 % 24, i / 60 % 60, i % 60);
    return {std::u16string(when, when + 19),
            u"МТС",
            u"www.mts.ru",
            kNames[i % 6],
            number,
            kTexts[i % 4],
            JournalOutcome::kSent};
}

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "journal-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        return std::filesystem::path(tmpl);
    }();
    return folder;
}

// journal.fdf of kRecords records, written once, in the bytes Record appends.
const std::filesystem::path& BigJournal() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = Folder() / "journal.fdf";
        std::string bytes = Utf16ToCp1251(u"Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n");
        for (int i = 0; i < kRecords; ++i) {
            const JournalEntry e = EntryNumber(i);
            bytes += Utf16ToCp1251(e.when + u"|" + e.operatorCaption + u"|" + e.site + u"|" +
                                   e.name + u"|") +
                     e.number + Utf16ToCp1251(u"|" + e.text + u"|отправлено|\r\n");
        }
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_Record(benchmark::State& state) {
    const std::filesystem::path copy = Folder() / "record.fdf";
    std::filesystem::copy_file(BigJournal(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    Journal journal;
    journal.Load(copy);
    int i = kRecords;
    for (auto _ : state) {
        if (!journal.Record(EntryNumber(i++), copy)) state.SkipWithError("record failed");
    }
}
BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Record_Baseline_WriteAndSync(benchmark::State& state) {
    const std::filesystem::path copy = Folder() / "baseline.fdf";
    std::filesystem::copy_file(BigJournal(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string line = Utf16ToCp1251(
        u"2027-01-02 14:03:11|МТС|www.mts.ru|Анна Петрова|+79161234567|"
        u"Счёт оплачен, спасибо|отправлено|\r\n");
    for (auto _ : state) {
        const int fd = ::open(copy.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.data(), line.size()) < 0 || ::fdatasync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
    }
}
BENCHMARK(BM_Record_Baseline_WriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchKeystroke(benchmark::State& state) {
    Journal journal;
    journal.Load(BigJournal());
    journal.Find(u"x");  // the search texts are made at the first search
    // "пе" is in a third of the records, "9160001" in ten.
    const std::u16string needle = state.range(0) == 0 ? u"пе" : u"9160001";
    for (auto _ : state) benchmark::DoNotOptimize(journal.Find(needle));
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke_Baseline_StringFind(benchmark::State& state) {
    Journal journal;
    journal.Load(BigJournal());
    journal.Find(u"x");  // the search texts are made at the first search
    std::vector<std::string> keys;
    for (int r = 1; r <= journal.Count(); ++r)
        keys.emplace_back(journal.Grid().CellView(Journal::kSearchColumn, r));
    const std::string needle = FoldCp1251(Utf16ToCp1251(u"пе"));
    for (auto _ : state) {
        std::vector<int32_t> rows;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].find(needle) != std::string::npos) rows.push_back(static_cast<int32_t>(i));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SearchKeystroke_Baseline_StringFind)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        Journal journal;
        benchmark::DoNotOptimize(journal.Load(BigJournal()));
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Load_Baseline_GridLoadFromFile(benchmark::State& state) {
    for (auto _ : state) {
        TmStrGrid grid;
        grid.LoadFromFile(BigJournal(), "|");
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_Load_Baseline_GridLoadFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(velmora::Folder());
    return 0;
}
