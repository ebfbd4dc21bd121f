// The contact book: its rules for names, numbers and notes, the grid's sorting and search over
// it, the numbers picked last, imports, and contacts.fdf.

#include "contacts/contactbook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "contacts/unicode.h"
#include "contacts/vcardreader.h"
#include "grid/text.h"
#include "tests/filetest.h"

namespace velmora {

// A failed comparison prints contacts through this function, which GoogleTest finds by
// argument-dependent lookup. It stands outside the unnamed namespace because that lookup would not
// see it there. The UTF-16 texts are turned into UTF-8 to be readable in the log.
void PrintTo(const Contact& c, std::ostream* os) {
    *os << "{\"" << Utf16ToUtf8(c.name) << "\", " << c.number << ", \"" << Utf16ToUtf8(c.note)
        << "\"}";
}

namespace {

namespace fs = std::filesystem;

std::u16string U(const char* utf8) { return Utf8ToUtf16(utf8); }
// Gives the Windows-1251 bytes that the grid's cells and contacts.fdf hold. The literals here are
// UTF-8, so the text goes through UTF-16 on its way.
std::string W(const char* utf8) { return Utf16ToCp1251(Utf8ToUtf16(utf8)); }

// Builds an expected contact. The number is taken as written, with no normalising, so callers must
// give it in the stored form, such as +79161234567.
Contact C(const char* name, const char* number, const char* note = "") {
    return Contact{U(name), number, U(note)};
}

// Row 0 is the header and Count leaves it out, so contacts run from row 1 up to and including row
// Count.
std::vector<Contact> All(const ContactBook& book) {
    std::vector<Contact> out;
    for (int32_t r = 1; r <= book.Count(); ++r) out.push_back(book.At(r));
    return out;
}

// Keeps the order of the rows it is given, so a comparison checks the order of Find or UsedLast as
// well as what they hold.
std::vector<std::string> Names(const ContactBook& book, const std::vector<int32_t>& rows) {
    std::vector<std::string> out;
    for (const int32_t r : rows) out.push_back(Utf16ToUtf8(book.At(r).name));
    return out;
}

// Base of the tests here: an empty book and a path for its file in the test's own folder, with
// Russian collation in force for as long as the test runs.
class ContactBookTest : public FolderTest {
protected:
    void SetUp() override {
        // The locale is set for the process, not for one book, which is why TearDown puts the
        // empty one back: a later test in the same run would otherwise sort by Russian rules.
        SetCollationLocale("ru_RU");
        FolderTest::SetUp();
        // Only names the path. No file is there until a test writes one, which
        // LoadTellsMissingFromUnreadable relies on for its first load.
        file_ = File("contacts.fdf");
    }
    void TearDown() override {
        SetCollationLocale("");
        FolderTest::TearDown();
    }

    // Fills the book for a test that is about something else. The assertion is fatal only to this
    // helper: after a refused contact the test is marked failed but runs on, with its later rows
    // one too low.
    void Add(const char* name, const char* number, const char* note = "") {
        const ContactEdit e = book_.Add(U(name), U(number), U(note));
        ASSERT_TRUE(e.Ok()) << Utf16ToUtf8(e.refusal);
    }

    // Starts without contacts in every test, as GoogleTest builds a new fixture object for each
    // one.
    ContactBook book_;
    fs::path file_;
};

// --- Edits ----------------------------------------------------------------------------------

TEST_F(ContactBookTest, AddStoresTheNumberAsE164AndTheTextsAsTheFileHoldsThem) {
    // Covers both conversions at once: outer blanks go from name and note, and the national 8
    // (916) 123-45-67 becomes +79161234567.
    const ContactEdit e = book_.Add(U("  Иван Петров "), U("8 (916) 123-45-67"), U(" коллега "));
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(e.row, 1);
    EXPECT_EQ(book_.Count(), 1);
    EXPECT_EQ(book_.At(1), C("Иван Петров", "+79161234567", "коллега"));
    const TmStrGrid& g = book_.Grid();
    // Name, number and note. The search text that the book keeps beyond ColCount must not show up
    // as a fourth column.
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.CellView(0, 0), W("Имя"));
    EXPECT_EQ(g.CellView(0, 1), W("Иван Петров"));  // Windows-1251 in the grid
    EXPECT_EQ(g.CellView(1, 1), "+79161234567");
    EXPECT_EQ(book_.RowOf("+79161234567"), 1);
}

// One contact that Add must refuse, with the exact message the user gets. Apart from the fault
// under test its fields are acceptable, so no other rule can answer first.
struct RefusalCase {
    // Becomes the end of the test's name through the generator below, so it may hold only letters,
    // digits and underscores and must differ from case to case.
    const char* name;
    const char* contact_name;
    const char* number;
    const char* note;
    const char* message;

    // Without it GoogleTest would print the parameter as raw bytes. As a friend defined in the
    // struct it is found by argument-dependent lookup despite the unnamed namespace.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ContactRefusal : public ContactBookTest, public ::testing::WithParamInterface<RefusalCase> {};

// The two contacts added first are what the duplicate cases run into: one has a name to quote, the
// other has none and is named by its row, 2. A refusal must give row -1 and leave the count at
// two.
TEST_P(ContactRefusal, RefusesAndSaysWhy) {
    Add("Иван", "+79161234567");
    Add("", "+79161234568");
    const RefusalCase& c = GetParam();
    const ContactEdit e = book_.Add(U(c.contact_name), U(c.number), U(c.note));
    EXPECT_FALSE(e.Ok());
    EXPECT_EQ(e.row, -1);
    EXPECT_EQ(Utf16ToUtf8(e.refusal), c.message);
    EXPECT_EQ(book_.Count(), 2);
}

// Positions count characters from 1: in "Мама 🙂" the emoji is the sixth, though it takes two
// UTF-16 units. NumberTwice types the number in the national form, so the comparison has to be
// made on the normalised number. Several cases reuse the name "Иван", which is no fault: only
// numbers must be unique.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContactRefusal,
    ::testing::Values(
        RefusalCase{"PipeInName", "Ив|ан", "+79031234567", "",
                    "Имя содержит символ «|» в позиции 3: в файле контактов он разделяет ячейки."},
        RefusalCase{"EmojiInName", "Мама 🙂", "+79031234567", "",
                    "Имя содержит в позиции 6 символ «🙂» (U+1F642), "
                    "которого нет в кодировке Windows-1251: "
                    "в файле контактов он стал бы знаком «?»."},
        RefusalCase{"TabInName", "Иван\tИванович", "+79031234567", "",
                    "Имя содержит управляющий символ U+0009 (TAB, табуляция) в позиции 5: в файле "
                    "контактов такие символы разрывают строки."},
        RefusalCase{"NotANumber", "Иван", "мама", "", "«мама» — не номер телефона."},
        RefusalCase{"EmptyNumber", "Иван", "", "", "Номер не указан."},
        RefusalCase{"LetterInNote", "Иван", "+79031234567", "Ѣ",
                    "Заметка содержит в позиции 1 символ «Ѣ» (U+0462), которого нет в кодировке "
                    "Windows-1251: в файле контактов он стал бы знаком «?»."},
        RefusalCase{"NumberTwice", "Другой", "8 916 123-45-67", "",
                    "Номер +7 916 123-45-67 уже записан: «Иван»."},
        RefusalCase{"NumberTwiceNoName", "Другой", "+79161234568", "",
                    "Номер +7 916 123-45-68 уже записан (строка 2)."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(ContactBookTest, ChangeKeepsItsOwnNumberAndRefusesAnother) {
    Add("Иван", "+79161234567");
    Add("Олег", "+79031234567");
    // The row's own number, written differently, must not count as a duplicate of itself.
    EXPECT_TRUE(book_.Change(1, U("Иван Петров"), U("+7 916 123-45-67"), U("мобильный")).Ok());
    EXPECT_EQ(book_.At(1), C("Иван Петров", "+79161234567", "мобильный"));
    // The name alone would be acceptable here. Because the number belongs to row 2, nothing of the
    // change may be written, and row 1 keeps its old name and note as well.
    const ContactEdit e = book_.Change(1, U("Иван"), U("+79031234567"), U(""));
    EXPECT_EQ(Utf16ToUtf8(e.refusal), "Номер +7 903 123-45-67 уже записан: «Олег».");
    EXPECT_EQ(book_.At(1), C("Иван Петров", "+79161234567", "мобильный"));
    // After a change of number, lookup must find the new one and forget the old one.
    EXPECT_TRUE(book_.Change(1, U("Иван"), U("+79161111111"), U("")).Ok());
    EXPECT_EQ(book_.RowOf("+79161111111"), 1);
    EXPECT_EQ(book_.RowOf("+79161234567"), -1);
    // The book has two contacts, so row 3 does not exist. The number is valid and free, which
    // leaves the row as the only ground for refusal.
    EXPECT_FALSE(book_.Change(3, U("x"), U("+79161111112"), U("")).Ok());
}

TEST_F(ContactBookTest, DeleteMovesTheRowsUpAndTheirSearchTextWithThem) {
    Add("Анна", "+79160000001");
    Add("Борис", "+79160000002");
    Add("Вера", "+79160000003");
    ASSERT_TRUE(book_.Delete(1));
    EXPECT_EQ(All(book_),
              (std::vector<Contact>{C("Борис", "+79160000002"), C("Вера", "+79160000003")}));
    // The search text lies past ColCount, which DeleteRows leaves in place: the book moves it.
    EXPECT_EQ(book_.Find(U("вер")), std::vector<int32_t>{2});
    // The deleted contact's search text must be gone too. Left behind in row 1, it would make this
    // search return Борис.
    EXPECT_EQ(book_.Find(U("анн")), std::vector<int32_t>{});
    EXPECT_EQ(book_.Find(U("0000003")), std::vector<int32_t>{2});
    EXPECT_EQ(book_.RowOf("+79160000003"), 2);
    // Deleted from the bottom up, so the first call does not shift the row the second one names.
    ASSERT_TRUE(book_.Delete(2));
    ASSERT_TRUE(book_.Delete(1));
    EXPECT_EQ(book_.Count(), 0);
    EXPECT_EQ(book_.Grid().FixedRows(), 0);  // a grid of one row can fix none
    EXPECT_EQ(book_.Find(U("бор")), std::vector<int32_t>{});
    // The first contact after the book ran empty must bring the fixed header row back, or the
    // header would be sorted along with the contacts.
    Add("Глеб", "+79160000004");
    EXPECT_EQ(book_.Grid().FixedRows(), 1);
    EXPECT_EQ(book_.Find(U("ГЛЕБ")), std::vector<int32_t>{1});
    EXPECT_FALSE(book_.Delete(2));
    EXPECT_FALSE(book_.Delete(0));  // the header
}

// Insert is how a deleted contact comes back: in its row, under Add's rules, the rows below
// and their search texts moving down.
TEST_F(ContactBookTest, InsertPutsAContactBackInItsRow) {
    Add("Анна", "+79030000001");
    Add("Вера", "+79030000003");
    // Row 2 is taken, so Вера moves to row 3; the searches below check that her search text and
    // number moved with her.
    EXPECT_TRUE(book_.Insert(2, U("Борис"), U("+79030000002"), U("дача")).Ok());
    // With three contacts, row 4 is the one just past the end: Insert accepts it and appends.
    EXPECT_TRUE(book_.Insert(4, U("Глеб"), U("+79030000004"), U("")).Ok());
    EXPECT_EQ(Names(book_, {1, 2, 3, 4}),
              (std::vector<std::string>{"Анна", "Борис", "Вера", "Глеб"}));
    EXPECT_EQ(book_.Find(U("ВЕР")), std::vector<int32_t>{3});
    EXPECT_EQ(book_.RowOf("+79030000003"), 3);
    EXPECT_EQ(Utf16ToUtf8(book_.Insert(1, U("Ещё"), U("+79030000002"), U("")).refusal),
              "Номер +7 903 000-00-02 уже записан: «Борис».");
    // Now there are four contacts, so row 5 would append but row 6 would leave a gap. Row 0, tried
    // next, is the header's.
    EXPECT_FALSE(book_.Insert(6, U("Далеко"), U("+79030000009"), U("")).Ok());
    EXPECT_FALSE(book_.Insert(0, U("Заголовок"), U("+79030000009"), U("")).Ok());
    EXPECT_EQ(book_.Count(), 4);
}

// --- Sorting and search through the grid ----------------------------------------------------

TEST_F(ContactBookTest, SortsByEachColumnAndTheSearchFollows) {
    // The notes are chosen to tell the orders apart: comparing Windows-1251 bytes would put "Дача"
    // before "б", as capitals have the lower codes there.
    Add("вера", "+79160000003", "Дача");
    Add("Анна", "+442079460958", "б");
    Add("Борис", "+79031234567", "А");
    book_.SortBy(ContactBook::kName);
    EXPECT_EQ(Names(book_, {1, 2, 3}), (std::vector<std::string>{"Анна", "Борис", "вера"}));
    EXPECT_EQ(book_.Find(U("ВЕР")), std::vector<int32_t>{3});
    EXPECT_EQ(book_.RowOf("+79160000003"), 3);
    book_.SortBy(ContactBook::kNumber);  // by the digits: +44... before +7903... before +7916...
    EXPECT_EQ(Names(book_, {1, 2, 3}), (std::vector<std::string>{"Анна", "Борис", "вера"}));
    book_.SortBy(ContactBook::kNote);  // "А" < "б" < "Дача", case ignored
    EXPECT_EQ(Names(book_, {1, 2, 3}), (std::vector<std::string>{"Борис", "Анна", "вера"}));
    EXPECT_EQ(book_.Find(U("дач")), std::vector<int32_t>{3});
    // A needle of digits must match an unbroken run. Анна's number begins 44207946, so 4420794 is
    // found in it and 447946 is not.
    EXPECT_EQ(book_.Find(U("447946")), std::vector<int32_t>{});
    EXPECT_EQ(book_.Find(U("4420794")), std::vector<int32_t>{2});
    EXPECT_EQ(book_.Grid().CellView(0, 0), W("Имя"));  // the header stays
}

// One needle as typed, with the names it must find in row order; an empty list means no match.
struct FindCase {
    const char* name;
    const char* typed;
    std::vector<std::string> found;

    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class ContactFind : public ContactBookTest, public ::testing::WithParamInterface<FindCase> {
protected:
    // Adds to the base set-up, which must run first because it sets the collation and the folder.
    // The contacts mix cases, alphabets, ё and digits in a note so that each needle has something
    // to miss as well as to find.
    void SetUp() override {
        ContactBookTest::SetUp();
        Add("Семён Петров", "+79161234567", "мобильный");
        Add("ПЕТРОВА Анна", "+74951234567", "рабочий");
        Add("Ivan Smith", "+442079460958", "London office");
        Add("Ёлка", "+79031112233", "дача, ворота 12-3");
    }
};

TEST_P(ContactFind, FindsInNamesNotesAndDigits) {
    const FindCase& c = GetParam();
    const std::vector<int32_t> rows = book_.Find(U(c.typed));
    EXPECT_EQ(Names(book_, rows), c.found);
}

// "ПЕТРОВ " finds a name that ends in Петров and one that goes on as ПЕТРОВА, so the outer blank
// is dropped. "8 495 123" has to match +7495123..., the leading 8 standing for +7. "12-3" reaches
// Ёлка only through the note, as the digits 79031112233 hold no 123. "петров мобильный" would
// match if name and note were searched as one text with a blank between them.
INSTANTIATE_TEST_SUITE_P(
    Needles, ContactFind,
    ::testing::Values(
        FindCase{"CyrillicCaseIgnored", "пет", {"Семён Петров", "ПЕТРОВА Анна"}},
        FindCase{"UpperNeedle", "ПЕТРОВ ", {"Семён Петров", "ПЕТРОВА Анна"}},
        FindCase{"YoIsE", "семен", {"Семён Петров"}}, FindCase{"YoNeedle", "ёлк", {"Ёлка"}},
        FindCase{"TwoLetters", "ан", {"ПЕТРОВА Анна"}}, FindCase{"Latin", "SMITH", {"Ivan Smith"}},
        FindCase{"InNote", "офис", {}}, FindCase{"InNoteLatin", "office", {"Ivan Smith"}},
        FindCase{"DigitsOfTheNumber", "916", {"Семён Петров"}},
        FindCase{"FormattedNeedle", "+7 (916) 123", {"Семён Петров"}},
        FindCase{"NationalForm", "8 495 123", {"ПЕТРОВА Анна"}},
        FindCase{"EndsOfTwoNumbers", "4567", {"Семён Петров", "ПЕТРОВА Анна"}},
        // Written like a number: as text (the note's "12-3") and as digits (the numbers' "123").
        FindCase{"NumberLikeBothWays", "12-3", {"Семён Петров", "ПЕТРОВА Анна", "Ёлка"}},
        FindCase{"NoMatchAcrossFields", "петров мобильный", {}},
        FindCase{"EmojiFindsNothing", "🙂", {}}, FindCase{"PipeFindsNothing", "|", {}},
        FindCase{"BlankShowsAll", "  ", {"Семён Петров", "ПЕТРОВА Анна", "Ivan Smith", "Ёлка"}}),
    [](const ::testing::TestParamInfo<FindCase>& i) { return std::string(i.param.name); });

// --- The numbers picked last ----------------------------------------------------------------

TEST_F(ContactBookTest, PickedNumbersComeFirstTenAtMost) {
    // К0 gets row 1 and the number ending in 100, К11 row 12 and the number ending in 111. So row
    // is i + 1, and the number names a contact after the rows have moved.
    for (int i = 0; i < 12; ++i) {
        Add(("К" + std::to_string(i)).c_str(), ("+79160000" + std::to_string(100 + i)).c_str());
    }
    // Row 12 is marked last and so comes first. Twelve marks go into a list of ten, which pushes
    // out the two oldest, К0 and К1.
    for (int32_t r = 1; r <= 12; ++r) book_.MarkUsed(r);
    EXPECT_EQ(
        Names(book_, book_.UsedLast()),
        (std::vector<std::string>{"К11", "К10", "К9", "К8", "К7", "К6", "К5", "К4", "К3", "К2"}));
    // К5 is already in the list, so it moves rather than being added again: the size stays ten and
    // no other contact drops out.
    book_.MarkUsed(book_.RowOf("+79160000105"));  // К5 again: to the top
    EXPECT_EQ(Names(book_, book_.UsedLast())[0], "К5");
    EXPECT_EQ(book_.UsedLast().size(), 10u);
    book_.SortBy(ContactBook::kNumber);  // the order of rows is not the order of use
    EXPECT_EQ(Names(book_, book_.UsedLast())[0], "К5");
    // A deleted contact leaves the list, and К11 is on top again. Nine remain: К1, pushed out
    // earlier, does not come back to fill the place.
    book_.Delete(book_.RowOf("+79160000105"));
    EXPECT_EQ(Names(book_, book_.UsedLast())[0], "К11");
    EXPECT_EQ(book_.UsedLast().size(), 9u);
}

// --- contacts.fdf ---------------------------------------------------------------------------

// The order the user chose is kept in the header's fourth cell and applied at the next load,
// to rows that an older program or an added contact left out of it; a cell that names no order
// (an older file's, or a hand-edited one) leaves the rows as the file has them.
TEST_F(ContactBookTest, TheSortOrderIsKeptInTheFileAndHoldsAtTheNextLoad) {
    struct Case {
        const char* header;
        std::vector<std::string> names;
    };
    // The rows in the file stand as вера, анна, Борис, which is none of the three sorted orders,
    // so a load that ignored the header cell would show. By number the order is +7495, +7903,
    // +7916. The last two cases name no known order and must still load completely.
    const Case cases[] = {
        {"Имя|Номер|Заметка|сортировка: Имя", {"анна", "Борис", "вера"}},
        {"Имя|Номер|Заметка|сортировка: Имя, по убыванию", {"вера", "Борис", "анна"}},
        {"Имя|Номер|Заметка|сортировка: Номер", {"Борис", "анна", "вера"}},
        {"Имя|Номер|Заметка|", {"вера", "анна", "Борис"}},
        {"Имя|Номер|Заметка|сортировка: Рост", {"вера", "анна", "Борис"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        WriteBytes(file_, W(c.header) + W("\r\nвера|+79160000003||\r\nанна|+79031112233||\r\n"
                                          "Борис|+74951112233||\r\n"));
        // A new book for each case, so that an order applied by one header cannot carry over to
        // the next.
        ContactBook book;
        EXPECT_TRUE(book.Load(file_).Complete());
        EXPECT_EQ(Names(book, {1, 2, 3}), c.names);
        // The load sorts after reading, so the search has to lead to the row where вера ended up,
        // not to the one she had in the file.
        EXPECT_EQ(book.Find(U("ВЕР")), std::vector<int32_t>{book.RowOf("+79160000003")});
    }
    // The order is chosen while the book is still empty. There is nothing to sort yet, but the
    // choice must be remembered and written by Save.
    book_.SortBy(ContactBook::kNote, true);
    Add("Борис", "+74951112233");
    ASSERT_TRUE(book_.Save(file_));
    EXPECT_EQ(ReadBytes(file_), W("Имя|Номер|Заметка|сортировка: Заметка, по убыванию\r\n"
                                  "Борис|+74951112233||\r\n"));
}

TEST_F(ContactBookTest, SavesTheFormatWithMode0600AndReadsItBack) {
    Add("Иван Петров", "+79161234567", "мобильный");
    Add("Иван Петров", "+74951234567", "рабочий");
    Add("", "+442079460958");
    // The file's fourth cell holds the rank of use, 1 for the latest. Row 1 is marked after row 3,
    // so it gets 1 and row 3 gets 2; row 2 stays blank.
    book_.MarkUsed(3);
    book_.MarkUsed(1);
    // Under this mask a file created with the usual 0666 would end up 0644, so the 0600 checked
    // below has to come from Save. The mask belongs to the whole process and is restored before
    // the assertion, which may leave the test.
    const mode_t old = ::umask(022);
    std::error_code error;
    const bool saved = book_.Save(file_, &error);
    ::umask(old);
    ASSERT_TRUE(saved) << error.message();
    EXPECT_EQ(ReadBytes(file_), W("Имя|Номер|Заметка|\r\n"
                                  "Иван Петров|+79161234567|мобильный|1\r\n"
                                  "Иван Петров|+74951234567|рабочий|\r\n"
                                  "|+442079460958||2\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The mask strips the file type from st_mode and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ContactBook again;
    const TableLoad load = again.Load(file_);
    EXPECT_EQ(load.file.status, TableFileRead::kRead);
    EXPECT_TRUE(load.Complete());
    // Contacts compare by name, number and note only, so the ranks of use need the check of their
    // own that follows.
    EXPECT_EQ(All(again), All(book_));
    EXPECT_EQ(again.UsedLast(), (std::vector<int32_t>{1, 3}));
    // The saved file above holds no search texts, so Load has to build them anew from the cells.
    EXPECT_EQ(again.Find(U("РАБОЧ")), std::vector<int32_t>{2});
}

TEST_F(ContactBookTest, LoadDropsWhatItCannotTakeAndSaysWhere) {
    // Hand-edited: LF lines, a number in the national form, a bad number, a control character,
    // a number twice, a rank out of range, an empty line (skipped by the reader).
    WriteBytes(file_, W("Имя|Номер|Заметка|\n"
                        "Анна|8 916 123-45-67|дом|3\n"
                        "\n"
                        "Борис|12345||\n"
                        "Вера\x01|+79031234567||\n"
                        "Галина|+79161234567||\n"
                        "Дима|+79031112233||99\n"));
    const TableLoad load = book_.Load(file_);
    EXPECT_EQ(load.file.status, TableFileRead::kRead);
    // The file itself was read without trouble; it is the dropped rows that make the load
    // incomplete. A caller therefore cannot go by the status alone.
    EXPECT_FALSE(load.Complete());
    std::vector<std::string> why;
    for (const auto& d : load.dropped) why.push_back(Utf16ToUtf8(d.why));
    // Numbers count the lines the reader passes on: the header is 1, Анна 2 and, with the empty
    // line skipped, Борис 3. Галина is dropped because Анна's 8 916 123-45-67 has already become
    // the same +79161234567.
    EXPECT_EQ(why, (std::vector<std::string>{
                       "Строка 3: Номер «12345» слишком короткий для номеров с кодом +7 (Россия).",
                       "Строка 4: Имя содержит управляющий символ U+0001 (SOH) в позиции 5: в "
                       "файле контактов такие символы разрывают строки.",
                       "Строка 5: номер +7 916 123-45-67 уже записан в строке выше."}));
    EXPECT_EQ(All(book_),
              (std::vector<Contact>{C("Анна", "+79161234567", "дом"), C("Дима", "+79031112233")}));
    // Анна's rank 3 counts although no 1 or 2 exists, since ranks only give an order. Дима's 99 is
    // ignored, but his contact is kept.
    EXPECT_EQ(book_.UsedLast(), std::vector<int32_t>{1});
}

TEST_F(ContactBookTest, LoadTellsMissingFromUnreadable) {
    Add("Иван", "+79161234567");
    // A missing file is a complete load of an empty book, as on a first start. The contact added
    // before must be gone.
    TableLoad load = book_.Load(file_);
    EXPECT_EQ(load.file.status, TableFileRead::kMissing);
    EXPECT_TRUE(load.Complete());
    EXPECT_EQ(book_.Count(), 0);
    // A directory at the path exists but cannot be read as a file. Unlike a file without read
    // permission, this also fails for root.
    fs::create_directory(file_);
    load = book_.Load(file_);
    EXPECT_EQ(load.file.status, TableFileRead::kUnreadable);
    EXPECT_FALSE(load.Complete());
    EXPECT_EQ(load.file.error, std::errc::is_a_directory);
}

// --- Import and export ----------------------------------------------------------------------

TEST_F(ContactBookTest, ImportAddsMergesAndRefusesByName) {
    // A nameless contact whose number the first card carries, so that the merge has an empty name
    // and note to fill.
    Add("", "+79161234567", "");
    Add("Олег", "+79031234567", "коллега");
    // The first card merges one number and adds the other, and the third meets that added number
    // again within the same import. Then come a name that cannot be encoded, a card without a
    // number, a card with two numbers refused for different reasons, and a card cut off before its
    // END line, whose contact is still taken.
    const VCardFile file = ReadVCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\n"
        "TEL;TYPE=CELL:+7 916 123-45-67\r\nTEL;TYPE=WORK:8 495 123-45-67\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Олег Смирнов\r\nTEL;TYPE=CELL:+79031234567\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван П.\r\nTEL:84951234567\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Мама \xF0\x9F\x99\x82\r\nTEL:+79160000001\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Почта\r\nEMAIL:a@b.c\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Бабушка\r\nTEL:12\r\n"
        "item1.TEL:+79160000002\r\nitem1.X-ABLabel:\xE2\x98\x8E\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Обрыв\r\nTEL:+79160000003\r\n");
    const ImportSummary s = book_.Import(file);
    // Merging leaves a contact in its row, and what was already there wins: "Олег" does not become
    // "Олег Смирнов", nor does row 3 become "Иван П.".
    EXPECT_EQ(All(book_), (std::vector<Contact>{C("Иван Петров", "+79161234567", "мобильный"),
                                                C("Олег", "+79031234567", "коллега"),
                                                C("Иван Петров", "+74951234567", "рабочий"),
                                                C("Обрыв", "+79160000003")}));
    // Counted by number, except that the card without one counts once as refused: two added, three
    // merged and four refused make nine.
    EXPECT_EQ(s.added, 2u);
    EXPECT_EQ(s.merged, 3u);
    EXPECT_EQ(s.refused, 4u);
    EXPECT_EQ(Utf16ToUtf8(s.Text()),
              "Добавлено: 2.\n"
              "Объединено с уже записанными: 3.\n"
              "Не принято: 4.\n"
              "\n"
              "Не приняты:\n"
              "«Мама 🙂» (+79160000001): "
              "Имя содержит в позиции 6 символ «🙂» (U+1F642), "
              "которого нет в кодировке Windows-1251: в файле контактов он стал бы знаком «?».\n"
              "«Почта»: в карточке нет номера телефона.\n"
              "«Бабушка» (12): Номер «12» слишком короткий для номеров с кодом +7 (Россия).\n"
              "«Бабушка» (+79160000002): Заметка содержит в позиции 1 символ «☎» (U+260E), "
              "которого нет в кодировке Windows-1251: в файле контактов он стал бы знаком «?».\n"
              "\n"
              "Замечания к файлу:\n"
              "Строка 34: карточка не закончена (нет END:VCARD), прочитаны её целые строки.");
    // What each merge filled: the name and note of the nameless one; nothing for Олег, whose
    // name and note stay; the work number met a second time.
    ASSERT_EQ(s.entries.size(), 7u);
    EXPECT_EQ(Utf16ToUtf8(s.entries[0].reason), "имя и заметку");
    EXPECT_EQ(s.entries[0].row, 1);
    EXPECT_EQ(Utf16ToUtf8(s.entries[1].reason), "");
    EXPECT_EQ(s.entries[2].row, 3);
    // Row 1 had no name before the import, so a merge has to renew the search text of the row it
    // fills.
    EXPECT_EQ(book_.Find(U("иван")), (std::vector<int32_t>{1, 3}));
}

TEST_F(ContactBookTest, ImportKeepsTheNoteBesideTheKindAndNamesWhatItChanged) {
    // The kind of a number opens the note and the card's NOTE follows after "; ", for each number
    // of the card. The third card has no FN, so its name is put together from N, family name
    // first, and its accent is a separate combining character that has to be dropped. Its ORG goes
    // nowhere, since the card has a name.
    const ImportSummary s = book_.Import(ReadVCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ирина Смирнова\r\nTEL;type=CELL:+79160000027\r\n"
        "TEL;type=WORK:+74950000027\r\nNOTE:Соседка\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8:Zo\xC3\xAB M\xC3\xBCller\r\n"
        "TEL;CELL;X-Dacha:+79160000028\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ферна\xCC\x81ндес;Jos\xC3\xA9;;;\r\n"
        "ORG:Caf\xC3\xA9\r\nTEL:+79160000029\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xC3\xAB M\xC3\xBCller\r\nTEL:+79160000030\r\n"
        "NOTE:\xE2\x98\x8E\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xC3\xAB \xF0\x9F\x99\x82\r\nTEL:+79160000031\r\n"
        "END:VCARD\r\n"));
    EXPECT_EQ(All(book_),
              (std::vector<Contact>{C("Ирина Смирнова", "+79160000027", "мобильный; Соседка"),
                                    C("Ирина Смирнова", "+74950000027", "рабочий; Соседка"),
                                    C("Zoe Muller", "+79160000028", "мобильный, Dacha"),
                                    C("Фернандес Jose", "+79160000029")}));
    EXPECT_EQ(s.added, 4u);
    EXPECT_EQ(s.refused, 2u);  // texts with what no letter stands in for
    // Refusals quote the name as the card has it, ë included, and count positions in that text:
    // the emoji in "Zoë 🙂" is the fifth character. The closing list holds only contacts that were
    // stored, so that name is missing from it.
    EXPECT_EQ(Utf16ToUtf8(s.Text()),
              "Добавлено: 4.\n"
              "Объединено с уже записанными: 0.\n"
              "Не принято: 2.\n"
              "\n"
              "Не приняты:\n"
              "«Zoë Müller» (+79160000030): Заметка содержит в позиции 1 символ «☎» (U+260E), "
              "которого нет в кодировке Windows-1251: в файле контактов он стал бы знаком «?».\n"
              "«Zoë 🙂» (+79160000031): Имя содержит в позиции 5 символ "
              "«🙂» "
              "(U+1F642), "
              "которого нет в кодировке Windows-1251: в файле контактов он стал бы знаком «?».\n"
              "\n"
              "Записаны без букв, которых нет в Windows-1251:\n"
              "«Zoë Müller» → «Zoe Muller»\n"
              "«Ферна́ндес José» → «Фернандес Jose»");
}

// A book exported and imported into an empty one: the same rows, notes and all, whatever the
// note holds.
TEST_F(ContactBookTest, ARoundTripThroughTheExportChangesNothing) {
    // The notes test how the export splits kind, label and free text: kinds with and without a
    // label, a semicolon after words that are no kind, a note that starts with the separator and
    // one that ends in a comma. The two Борис rows share a name but not a note, so neither may
    // take over the other's.
    const std::vector<Contact> rows = {
        C("Иванов Пётр", "+79161234567", "мобильный; Соседка"),
        C("Иванов Пётр", "+74951234567", "рабочий факс; Соседка"),
        C("Анна", "+79031234567", "мобильный, Дача; друг семьи"),
        C("Анна", "+79031234568", "домашний, рабочий, Дача"),
        C("Анна", "+79031234569", "купить; хлеба"),
        C("Борис", "+79031234570", "мобильный; x"),
        C("Борис", "+79031234571", "мобильный; y"),
        C("Вера", "+79031234572", "; начало"),
        C("Вера", "+79031234573", "мобильный, "),
        C("", "+79031234574", "Дача, летом"),
        C("", "+79031234575", ""),
    };
    for (const Contact& c : rows) {
        // Add takes text as a user types it, so the number goes in as UTF-16. The assertion stands
        // in the test itself, so a refused row ends the test.
        ASSERT_TRUE(book_.Add(c.name, Utf8ToUtf16(c.number), c.note).Ok()) << Utf16ToUtf8(c.note);
    }
    const std::string vcf = book_.ExportVCard();
    // The first word of the name goes out as the family name and the second as the given name; the
    // import must join them in the same order.
    EXPECT_NE(vcf.find("N:Иванов;Пётр;;;\r\n"), std::string::npos) << vcf;
    EXPECT_NE(vcf.find("NOTE:Соседка\r\n"), std::string::npos) << vcf;
    EXPECT_NE(vcf.find("TEL;TYPE=CELL:+79161234567\r\n"), std::string::npos) << vcf;
    ContactBook other;
    const ImportSummary s = other.Import(ReadVCards(vcf));
    EXPECT_EQ(s.refused, 0u);
    EXPECT_TRUE(s.problems.empty());
    // Compared with the book rather than with rows, because Add trims: "мобильный, " is stored
    // without its last blank.
    EXPECT_EQ(All(other), All(book_));
    // A second export has to match the first byte for byte, which also covers the order and
    // grouping of the cards.
    EXPECT_EQ(other.ExportVCard(), vcf);
}

TEST_F(ContactBookTest, ExportReadsBackAsTheSameContacts) {
    Add("Иван Петров", "+79161234567", "мобильный");
    Add("Иван Петров", "+74951234567", "рабочий факс");
    // Semicolon, comma and backslash all have a meaning in vCard values, so this name survives
    // only if the export escapes them and the reader undoes it.
    Add("Анна; Б, В\\Г", "+442079460958", "Дача");
    Add("", "+79031234567", "");
    const std::string vcf = book_.ExportVCard();
    // Position 0: the export starts with the card itself, with no byte order mark or blank line
    // before it.
    EXPECT_EQ(vcf.find("BEGIN:VCARD"), 0u);
    EXPECT_NE(vcf.find("TEL;TYPE=WORK,FAX:+74951234567"), std::string::npos);
    // "Дача" is not one of the kinds with a TYPE of its own, so it travels as a label beside the
    // number and comes back as the note.
    EXPECT_NE(vcf.find("X-ABLabel:Дача"), std::string::npos);
    ContactBook other;
    const ImportSummary s = other.Import(ReadVCards(vcf));
    EXPECT_EQ(s.added, 4u);
    EXPECT_EQ(s.refused, 0u);
    EXPECT_EQ(All(other), All(book_));
}

}  // namespace
}  // namespace velmora
