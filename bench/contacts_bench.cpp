// The contact book at 10^4 contacts, each figure beside a baseline measured in the same run:
//   - a keystroke of the search (a two-letter needle through the grid's FindFirstInCol /
//     FindNext), against a plain loop over a std::vector of the same folded texts
//   - importing a vCard file of 10^4 contacts (read, parse, validate, add), against reading
//     the file's bytes
//   - loading contacts.fdf of 10^4 contacts (what start-up adds), against the grid's own
//     LoadFromFile of the same file

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "contacts/contactbook.h"
#include "contacts/searchkey.h"
#include "contacts/unicode.h"
#include "contacts/vcardreader.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {
namespace {

constexpr int kContacts = 10000;

const char* const kFirst[] = {"Александр", "Анна",  "Борис",  "Вера",   "Галина",  "Дмитрий",
                              "Елена",     "Иван",  "Ксения", "Максим", "Наталья", "Олег",
                              "Павел",     "Ольга", "Сергей", "Татьяна"};
const char* const kLast[] = {"Иванов",  "Петров",  "Сидоров", "Смирнов", "Кузнецов", "Попов",
                             "Соколов", "Лебедев", "Козлов",  "Новиков", "Морозов",  "Волков"};
const char* const kKinds[] = {"CELL", "WORK", "HOME", "CELL,VOICE"};

// A Google-Contacts-shaped export of n people, one number each.
std::string MakeVCard(int n) {
    std::string out;
    uint64_t x = 19;
    for (int i = 0; i < n; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const char* first = kFirst[(x >> 33) % std::size(kFirst)];
        const char* last = kLast[(x >> 41) % std::size(kLast)];
        char number[32];
        std::snprintf(number, sizeof number, "+7 9%02d %03d-%02d-%02d", 10 + i % 80,
                      (i / 80) % 1000, (i * 7) % 100, i % 100);
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        out += std::string("FN:") + first + " " + last + "\r\n";
        out += std::string("N:") + last + ";" + first + ";;;\r\n";
        out += std::string("TEL;TYPE=") + kKinds[(x >> 50) % std::size(kKinds)] + ":" + number +
               "\r\n";
        out += "EMAIL;TYPE=INTERNET:user" + std::to_string(i) + "@example.com\r\n";
        out += "END:VCARD\r\n";
    }
    return out;
}

std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("velmora_contacts_bench_") + std::to_string(::getpid()) + "_" + name);
}

struct Fixture {
    std::string vcard = MakeVCard(kContacts);
    std::filesystem::path vcf = TempFile("import.vcf");
    std::filesystem::path fdf = TempFile("contacts.fdf");
    ContactBook book;
    std::vector<std::string> keys;  // the book's search texts, for the loop baseline

    Fixture() {
        SetCollationLocale("ru_RU");
        std::ofstream(vcf, std::ios::binary) << vcard;
        const ImportSummary s = book.Import(ReadVCards(vcard));
        if (book.Count() != kContacts || s.refused != 0) std::abort();
        if (!book.Save(fdf)) std::abort();
        for (int32_t r = 1; r <= book.Count(); ++r)
            keys.emplace_back(book.Grid().CellView(ContactBook::kSearchColumn, r));
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove(vcf, ec);
        std::filesystem::remove(fdf, ec);
    }
};

Fixture& Get() {
    static const std::unique_ptr<Fixture> f = std::make_unique<Fixture>();
    return *f;
}

// --- A keystroke of the search ---------------------------------------------------------------

void BM_Search_TwoLetters_Book(benchmark::State& state) {
    Fixture& f = Get();
    std::vector<int32_t> rows;
    for (auto _ : state) {
        rows = f.book.Find(u"ан");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["found"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_Search_TwoLetters_Book)->Unit(benchmark::kMicrosecond);

// The same needle, folded the same way, over the same texts in a vector.
void BM_Search_TwoLetters_VectorLoop(benchmark::State& state) {
    Fixture& f = Get();
    std::string needle = FoldCp1251(Utf16ToCp1251(u"ан"));
    benchmark::DoNotOptimize(needle.data());
    std::vector<int32_t> rows;
    for (auto _ : state) {
        rows.clear();
        for (size_t i = 0; i < f.keys.size(); ++i) {
            if (f.keys[i].find(needle) != std::string::npos)
                rows.push_back(static_cast<int32_t>(i) + 1);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["found"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_Search_TwoLetters_VectorLoop)->Unit(benchmark::kMicrosecond);

// A number typed as digits: both needles (the text and its digits) are searched.
void BM_Search_Digits_Book(benchmark::State& state) {
    Fixture& f = Get();
    std::vector<int32_t> rows;
    for (auto _ : state) {
        rows = f.book.Find(u"916 12");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["found"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_Search_Digits_Book)->Unit(benchmark::kMicrosecond);

// --- Import ---------------------------------------------------------------------------------

void BM_Import_ReadBytesOnly(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        std::ifstream in(f.vcf, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_Import_ReadBytesOnly)->Unit(benchmark::kMillisecond);

void BM_Import_VCardIntoEmptyBook(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        std::ifstream in(f.vcf, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ContactBook book;
        const ImportSummary s = book.Import(ReadVCards(bytes));
        if (s.added != static_cast<size_t>(kContacts)) state.SkipWithError("not all added");
        benchmark::DoNotOptimize(book.Count());
    }
}
BENCHMARK(BM_Import_VCardIntoEmptyBook)->Unit(benchmark::kMillisecond);

// The reader's share of the import.
void BM_Import_ReadVCardsOnly(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        VCardFile file = ReadVCards(f.vcard);
        benchmark::DoNotOptimize(file.contacts.data());
    }
}
BENCHMARK(BM_Import_ReadVCardsOnly)->Unit(benchmark::kMillisecond);

// --- Start-up: contacts.fdf -------------------------------------------------------------------

void BM_Load_GridLoadFromFileOnly(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        TmStrGrid grid;
        grid.LoadFromFile(f.fdf, "|");
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_Load_GridLoadFromFileOnly)->Unit(benchmark::kMillisecond);

void BM_Load_ContactBook(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        ContactBook book;
        book.Load(f.fdf);
        if (book.Count() != kContacts) state.SkipWithError("not all loaded");
        benchmark::DoNotOptimize(book.Count());
    }
}
BENCHMARK(BM_Load_ContactBook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
