// The vCard reader on files shaped as phones and address books export them, the writer, and
// the reader's limits on hostile files.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/phonetype.h"
#include "contacts/unicode.h"
#include "contacts/vcardreader.h"
#include "contacts/vcardwriter.h"

namespace velmora {

// Readable failures: contacts print as UTF-8.
void PrintTo(const VCardPhone& p, std::ostream* os) {
    *os << "{" << Utf16ToUtf8(p.number) << ", kinds " << p.kinds << ", \"" << Utf16ToUtf8(p.label)
        << "\"}";
}
// Stands outside the anonymous namespace beside the overload for phones, so that gtest can find
// both through the argument's namespace when it prints a contact or a vector of them.
void PrintTo(const VCardContact& c, std::ostream* os) {
    *os << "{\"" << Utf16ToUtf8(c.name) << "\"";
    for (const VCardPhone& p : c.phones) {
        *os << ", ";
        PrintTo(p, os);
    }
    *os << "}";
}

namespace {

// The samples are written with LF; most exports end their lines with CR LF.
std::string Crlf(std::string_view lf) {
    // Expects bare LF in its input: a text that already has CR LF would come out with two CRs.
    // Samples that need bare LF, or a last line without an end, leave this function out for that
    // part.
    std::string out;
    for (const char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// With the defaults it is a number without a type or label, as a plain TEL line gives. kinds is a
// set of bits, so a home fax is kHome | kFax.
VCardPhone Tel(const char* number, uint16_t kinds = 0, const char* label = "") {
    return VCardPhone{Utf8ToUtf16(number), kinds, Utf8ToUtf16(label)};
}

// Takes the phones by value and moves them on, so a braced list can be written in place.
VCardContact Card(const char* name, std::vector<VCardPhone> phones, const char* note = "") {
    return VCardContact{Utf8ToUtf16(name), std::move(phones), Utf8ToUtf16(note)};
}

// Keeps the texts alone; a test that needs the line as a number reads problems[i].line itself.
std::vector<std::string> Problems(const VCardFile& f) {
    std::vector<std::string> out;
    for (const VCardProblem& p : f.problems) out.push_back(Utf16ToUtf8(p.text));
    return out;
}

// One file and all that should come out of it. The same rows also feed the test that writes the
// contacts and reads them again.
struct SampleCase {
    const char* name;
    // A std::string and not a char pointer, because a sample may hold zero bytes, as the UTF-16
    // one does, or bytes that are not UTF-8.
    std::string bytes;
    // Compared in full and in order: contacts in file order, and within each the phones in the
    // order of their TEL lines.
    std::vector<VCardContact> want;
    // Rows that leave this out expect a read without any remark, so a new remark by the reader
    // shows up as a failure there.
    size_t problems = 0;

    friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }
};

class VCardSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(VCardSample, ReadsTheContacts) {
    const SampleCase& c = GetParam();
    // Where a card has both names, FN wins over N: the first Android card gives Иван Петров as FN
    // spells it, while its N puts the family name first. Types such as VOICE and PREF add no kind,
    // so TYPE=WORK,VOICE comes out as kWork alone.
    const VCardFile file = ReadVCards(c.bytes);
    EXPECT_EQ(file.contacts, c.want);
    // The count is compared, but a failure prints the texts, which tell at once which remark is
    // missing or new.
    EXPECT_EQ(file.problems.size(), c.problems) << ::testing::PrintToString(Problems(file));
}

// Reading, writing and reading again must settle: whatever the reader made of an odd export, the
// writer's version 3.0 has to bring back exactly.
TEST_P(VCardSample, WritesWhatReadsBackTheSame) {
    // The comparison below is with this first reading and not with the row's want, so a reader
    // mistake fails in the test above and this one stays about the writer.
    const VCardFile file = ReadVCards(GetParam().bytes);
    const std::string written = WriteVCards(file.contacts);
    const VCardFile again = ReadVCards(written);
    EXPECT_EQ(again.contacts, file.contacts) << written;
    // Nothing to say but, for a file without cards, that there are none.
    EXPECT_EQ(again.problems.size(), file.contacts.empty() ? 1u : 0u)
        << ::testing::PrintToString(Problems(again));
}

// Position matters in one place: SaysWhichCardWasCutAndWhere takes kSamples[9], the row
// BomsJunkAndACutCard, so a row inserted before it shifts that index. A private type gives a label
// without its X-, as X-Dacha gives Dacha. A label wrapped in _$!<...>!$_ turns into kinds when it
// is a known word, as HomeFAX gives kHome | kFax, and stays a label otherwise, as Дача does. A
// card without any name is kept with an empty one.
const SampleCase kSamples[] = {
    {"Android21QuotedPrintable",
     Crlf(
         "BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2;=D0=98="
         "D0=B2=D0=B0=D0=BD;;;\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=20=D0=9F=D0=B5=D1="
         "82=D1=80=D0=BE=\n"
         "=D0=B2\n"
         "TEL;CELL:+7 916 123-45-67\n"
         "TEL;WORK:8 495 123-45-67\n"
         "TEL;HOME;PREF:+7 (495) 765-43-21\n"
         "EMAIL;HOME:ivan@example.com\n"
         "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsL\n"
         " HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIy\n"
         "\n"
         "END:VCARD\n"
         "BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9C=D0=B0=D0=BC=D0=B0;;;;\n"
         "TEL;X-Dacha:+7 903 000-11-22\n"
         "END:VCARD\n"),
     {Card("Иван Петров", {Tel("+7 916 123-45-67", kCell), Tel("8 495 123-45-67", kWork),
                           Tel("+7 (495) 765-43-21", kHome)}),
      Card("Мама", {Tel("+7 903 000-11-22", 0, "Dacha")})}},
    {"Google30",
     Crlf("BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN:Анна Сидорова\n"
          "N:Сидорова;Анна;;;\n"
          "EMAIL;TYPE=INTERNET:anna@example.com\n"
          "TEL;TYPE=CELL:+7 916 765-43-21\n"
          "TEL;TYPE=WORK,VOICE:+7 495 765-43-21\n"
          "item1.TEL:+7 999 111-22-33\n"
          "item1.X-ABLabel:Дача\n"
          "NOTE:Коллега\\, отдел продаж\\nвторой этаж\n"
          "CATEGORIES:myContacts\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN:Петров\\, Сидоров и партнёры\n"
          "TEL;TYPE=MAIN:+7 (800) 555-35-35\n"
          "END:VCARD\n"),
     {Card("Анна Сидорова",
           {Tel("+7 916 765-43-21", kCell), Tel("+7 495 765-43-21", kWork),
            Tel("+7 999 111-22-33", 0, "Дача")},
           "Коллега, отдел продаж второй этаж"),
      Card("Петров, Сидоров и партнёры", {Tel("+7 (800) 555-35-35", kMain)})}},
    {"Ios30",
     Crlf("BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "PRODID:-//Apple Inc.//iPhone OS 17.2//EN\n"
          "N:Смирнов;Олег;Иванович;;\n"
          "FN:Олег Смирнов\n"
          "ORG:ООО «Ромашка»;\n"
          "TEL;type=CELL;type=VOICE;type=pref:+7 (903) 555-12-34\n"
          "TEL;type=WORK;type=VOICE:8 (812) 555-12-34\n"
          "item1.TEL:+7 (921) 555-00-11\n"
          "item1.X-ABLabel:_$!<Other>!$_\n"
          "item2.TEL:+7 (921) 555-00-22\n"
          "item2.X-ABLabel:_$!<HomeFAX>!$_\n"
          "item3.TEL;type=CELL:+7 (921) 555-00-33\n"
          "item3.X-ABLabel:_$!<Дача>!$_\n"
          "END:VCARD\n"),
     {Card("Олег Смирнов",
           {Tel("+7 (903) 555-12-34", kCell), Tel("8 (812) 555-12-34", kWork),
            Tel("+7 (921) 555-00-11", kOther), Tel("+7 (921) 555-00-22", kHome | kFax),
            Tel("+7 (921) 555-00-33", kCell, "Дача")})}},
    {"VCard40",
     Crlf("BEGIN:VCARD\n"
          "VERSION:4.0\n"
          "FN:Ольга\n"
          "N:;Ольга;;;\n"
          "TEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:+7-916-555-44-33\n"
          "TEL;VALUE=uri;TYPE=work:tel:+7-495-555-44-33;ext=12\n"
          "END:VCARD\n"),
     {Card("Ольга", {Tel("+7-916-555-44-33", kCell), Tel("+7-495-555-44-33;ext=12", kWork)})}},
    {"FoldedLines",
     // Folded between characters, inside a UTF-8 sequence (Ь is D0 AC), and with a tab.
     Crlf("BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN:Константин Константинопол\n"
          " \xD1\x8C\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 \xD0\n"
          " \xAC\n"
          "TEL;TYPE=\n"
          "\tCELL:+7 916 \n"
          " 000-00-01\n"
          "END:VCARD\n"),
     {Card("Константин Константинопольский Ь", {Tel("+7 916 000-00-01", kCell)})}},
    {"BareLineFeeds",
     "BEGIN:VCARD\nVERSION:3.0\nFN:Борис\nTEL:+79160000002\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=93=D0=BB=D0=B5=\n"
     "=D0=B1\nTEL;CELL:+79160000003\nEND:VCARD\n",
     {Card("Борис", {Tel("+79160000002")}), Card("Глеб", {Tel("+79160000003", kCell)})}},
    {"OldPhoneWindows1251",
     // A Nokia-era export: no UTF-8 anywhere, the charset named, or not even that.
     Crlf("BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "N;CHARSET=WINDOWS-1251:\xCF\xE5\xF2\xF0\xEE\xE2;\xC8\xE2\xE0\xED\n"
          "TEL;PREF;CELL:89161112233\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "N:\xD1\xE5\xEC\xB8\xED;;;;\n"
          "TEL:89161112244\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "FN;CHARSET=KOI8-R;ENCODING=QUOTED-PRINTABLE:=F0=C5=D4=D1\n"
          "TEL:89161112255\n"
          "END:VCARD\n"),
     {Card("Петров Иван", {Tel("89161112233", kCell)}), Card("Семён", {Tel("89161112244")}),
      Card("Петя", {Tel("89161112255")})}},
    {"NameFallbacks",
     Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:\nN:Петров;Иван;;Др.;мл.\nTEL:+79160000004\nEND:VCARD\n"
          "BEGIN:VCARD\nVERSION:3.0\nORG:Такси\\; круглосуточно;Диспетчерская\n"
          "TEL:+74950000005\nEND:VCARD\n"
          "BEGIN:VCARD\nVERSION:3.0\nTEL:+74950000006\nEND:VCARD\n"),
     {Card("Др. Петров Иван мл.", {Tel("+79160000004")}),
      Card("Такси; круглосуточно", {Tel("+74950000005")}), Card("", {Tel("+74950000006")})}},
    {"EmojiName",
     Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Мама \xF0\x9F\x99\x82\nTEL;TYPE=CELL:+79160000007\n"
          "END:VCARD\n"),
     {Card("Мама 🙂", {Tel("+79160000007", kCell)})}},
    {"BomsJunkAndACutCard",
     // A UTF-8 byte order mark at the start and before a card that another file added,
     // text between cards, and a last card the file cuts off in its last line.
     Crlf("\xEF\xBB\xBF"
          "BEGIN:VCARD\nVERSION:3.0\nFN:Первый\nTEL:+79160000008\nEND:VCARD\n"
          "это не карточка\nX-JUNK:1\n"
          "\xEF\xBB\xBF"
          "BEGIN:VCARD\nVERSION:3.0\nFN:Второй\nTEL:+79160000009\nEND:VCARD\n"
          "BEGIN:VCARD\nVERSION:3.0\nFN:Третий\nTEL:+79160000010\n") +
         "TEL:+7916000",
     {Card("Первый", {Tel("+79160000008")}), Card("Второй", {Tel("+79160000009")}),
      Card("Третий", {Tel("+79160000010")})},
     1},
    {"BeginWithoutEnd",
     Crlf("BEGIN:VCARD\nFN:Без конца\nTEL:+79160000011\n"
          "begin:vcard\nfn:Дальше\ntel:+79160000012\nend:vcard\n"),
     {Card("Без конца", {Tel("+79160000011")}), Card("Дальше", {Tel("+79160000012")})},
     1},
    {"Utf16WithBom",
     [] {
         // The text starts with U+FEFF, which comes out as the bytes FF FE and tells the reader
         // both the encoding and its byte order.
         const std::u16string text =
             u"\uFEFFBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Лена\r\nTEL:+79160000013\r\nEND:VCARD\r\n";
         std::string bytes;
         // Splits each unit by value and not by copying memory, so the sample is little-endian on
         // every machine: Л, U+041B, gives 1B and then 04.
         for (const char16_t c : text) {
             bytes.push_back(static_cast<char>(c & 0xFF));
             bytes.push_back(static_cast<char>(c >> 8));
         }
         // Every ASCII letter has brought a zero byte with it, so the sample has to travel as a
         // string with its own length.
         return bytes;
     }(),
     {Card("Лена", {Tel("+79160000013")})}},
    {"UnknownCharset",
     Crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=X-NO-SUCH-SET:Zoe\nTEL:+79160000014\n"
          "END:VCARD\n"),
     {Card("Zoe", {Tel("+79160000014")})},
     1},
    {"SoftBreakBeforeABlank",
     // Sony Ericsson and the Windows address book break a quoted-printable line before a blank;
     // the soft break comes first, so the blank is text and no "=" stays.
     Crlf("BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;=D0=9D=D0=BE=D0=B2=D0=B0=D1=8F=\n"
          " =D0=AD=D1=80=D0=B0;;;\n"
          "TEL;WORK:+74951112233\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN;ENCODING=QUOTED-PRINTABLE:=D0=9E=D0=BB=D1=8F=\n"
          "\t=D0=A1\n"
          "TEL:+74951112234\n"
          "END:VCARD\n"),
     {Card("Новая Эра", {Tel("+74951112233", kWork)}), Card("Оля С", {Tel("+74951112234")})}},
    {"VersionWhereverItStands",
     // The same folded 2.1 name, VERSION first and last: 2.1 keeps the blank of a fold.
     Crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Анна Мария\n Петровна\nTEL:+79160000020\nEND:VCARD\n"
          "BEGIN:VCARD\nFN:Анна Мария\n Петровна\nTEL:+79160000021\nVERSION:2.1\nEND:VCARD\n"
          "BEGIN:VCARD\nFN:Анна Мария\n Петровна\nTEL:+79160000022\nVERSION:3.0\nEND:VCARD\n"),
     {Card("Анна Мария Петровна", {Tel("+79160000020")}),
      Card("Анна Мария Петровна", {Tel("+79160000021")}),
      Card("Анна МарияПетровна", {Tel("+79160000022")})}},
    {"TypeListsAndPrivateTypes",
     Crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Офис\n"
          "TEL;TYPE=VOICE;MSG,WORK:+74950000023\n"
          "TEL;FAX,WORK:+74950000024\n"
          "TEL;CELL;X-Dacha:+79160000025\n"
          "TEL;X-Dacha;HOME:+74950000026\n"
          "END:VCARD\n"),
     {Card("Офис", {Tel("+74950000023", kWork), Tel("+74950000024", kWork | kFax),
                    Tel("+79160000025", kCell, "Dacha"), Tel("+74950000026", kHome, "Dacha")})}},
    {"NoteAndOrg",
     // An iPhone card with a note; cards that only an ORG names (Android writes an empty N and
     // FN for them, Outlook none at all).
     Crlf("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\n"
          "N:Смирнова;Ирина;;;\nFN:Ирина Смирнова\n"
          "TEL;type=CELL;type=VOICE;type=pref:+79160000027\n"
          "NOTE:Соседка\\, кв. 12\nEND:VCARD\n"
          "BEGIN:VCARD\nVERSION:2.1\nN:;;;;\nFN:\n"
          "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=A2=D0=B0=D0=BA=D1=81=D0=B8;\n"
          "TEL;WORK:+74950000028\nEND:VCARD\n"
          "BEGIN:VCARD\nVERSION:3.0\nORG:;Бухгалтерия\nORG:Ромашка\nTEL:+74950000029\n"
          "END:VCARD\n"),
     {Card("Ирина Смирнова", {Tel("+79160000027", kCell)}, "Соседка, кв. 12"),
      Card("Такси", {Tel("+74950000028", kWork)}), Card("Бухгалтерия", {Tel("+74950000029")})}},
    {"NestedAgentCard",
     // 2.1's AGENT holds a whole card of its own: left out, and the outer card read on.
     Crlf("BEGIN:VCARD\nVERSION:2.1\nN:Иванов;Пётр\nTEL;CELL:+79160000030\nAGENT:\n"
          "BEGIN:VCARD\nVERSION:2.1\nN:Секретарь\nTEL;WORK:+74950000031\nEND:VCARD\n"
          "TEL;HOME:+74950000032\nEND:VCARD\n"),
     {Card("Иванов Пётр", {Tel("+79160000030", kCell), Tel("+74950000032", kHome)})},
     1},
    {"StrayEnd",
     // An END:VCARD too many inside a card, and one before any card with a number after it.
     Crlf("END:VCARD\nTEL:+79160000039\n"
          "BEGIN:VCARD\nVERSION:3.0\nFN:Ольга\nTEL:+79160000040\nEND:VCARD\n"
          "TEL:+79160000041\nEND:VCARD\n"),
     {Card("Ольга", {Tel("+79160000040"), Tel("+79160000041")})},
     3},
    {"BadUtf8Byte",
     // One byte of "Мария" lost in a copy: UTF-8 still, the byte left out and named.
     Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:\xD0\x9C\xD0\xB0\xD1\x80\xD0\xB8\xD1\nN:Мария;;;;\n"
          "TEL:+79160000042\nEND:VCARD\n"),
     {Card("Мари", {Tel("+79160000042")})},
     1},
    {"SoftBreakBeforeEnd",
     Crlf("BEGIN:VCARD\nVERSION:2.1\nTEL:+79160000043\nFN;ENCODING=QUOTED-PRINTABLE:Ab=\n"
          "END:VCARD\n"
          "BEGIN:VCARD\nVERSION:2.1\nFN:Вторая\nTEL:+79160000044\nEND:VCARD\n"),
     {Card("Ab", {Tel("+79160000043")}), Card("Вторая", {Tel("+79160000044")})}},
    {"Utf7HalfASurrogatePair",
     // UTF-7 can spell a lone surrogate (+2D0- is U+D83D alone): no text holds one.
     Crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-7:A+2D0-B\nTEL:+79160000046\nEND:VCARD\n"),
     {Card("A\uFFFDB", {Tel("+79160000046")})}},
    {"NoCardAtAll", Crlf("Имя;Телефон\nИван;+79160000045\n"), {}, 1},
    {"EmptyFile", "", {}, 1},
};

// Runs both tests of the fixture over every row, so a sample added to the table is read and also
// written back without further code.
INSTANTIATE_TEST_SUITE_P(Exports, VCardSample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<SampleCase>& i) {
                             // The row's name ends the test's name, so it must be unique in the
                             // table and made of letters and digits.
                             return std::string(i.param.name);
                         });

TEST(VCardReader, SaysWhichCardWasCutAndWhere) {
    const VCardFile f = ReadVCards(kSamples[9].bytes);
    // ASSERT, because the next lines take element 0, which would be out of range in an empty list.
    ASSERT_EQ(Problems(f).size(), 1u);
    // The remark names the line where the card begins, not the line where the file breaks off. The
    // last TEL has no line end and is left out, while the card's whole lines are kept.
    EXPECT_EQ(Problems(f)[0],
              "Строка 13: карточка не закончена (нет END:VCARD), прочитаны её целые строки.");
    EXPECT_EQ(f.problems[0].line, 13);
}

// Skipped input must leave a remark with its line, so these cases fix the exact wording as well as
// the count in the table.
TEST(VCardReader, NamesEveryValueItLeavesOut) {
    // Finds the sample by name, so the order of the rows does not matter here.
    const auto problems = [](const char* name) {
        for (const SampleCase& c : kSamples) {
            if (std::string_view(c.name) == name) return Problems(ReadVCards(c.bytes));
        }
        // A misspelt name gives an empty list, which matches none of the expectations below and so
        // fails the check.
        return std::vector<std::string>{};
    };
    EXPECT_EQ(
        problems("NestedAgentCard"),
        std::vector<std::string>{"Строка 6: вложенная карточка (AGENT) до строки 10 пропущена."});
    EXPECT_EQ(problems("StrayEnd"),
              (std::vector<std::string>{"Строка 1: END:VCARD без BEGIN:VCARD.",
                                        "Строка 2: TEL вне карточки не прочитано.",
                                        "Строка 7: лишний END:VCARD внутри карточки пропущен."}));
    // The last letter of the name has lost its second byte, so a lone D1 stands at the end. That
    // is one bad byte, and the name is read as Мари, not refused or taken for another charset.
    EXPECT_EQ(problems("BadUtf8Byte"),
              std::vector<std::string>{"Строка 3: в значении FN неверные байты UTF-8 (1), они "
                                       "пропущены."});
    // This remark is about the whole file, so its text names no line.
    EXPECT_EQ(problems("NoCardAtAll"),
              std::vector<std::string>{"В файле нет ни одной карточки vCard (BEGIN:VCARD)."});
}

// A repeated FN or label does not replace the first. The label reaches its number through the
// shared group name item1, not through standing next to it.
TEST(VCardReader, TakesTheFirstNameAndLabelOfACard) {
    const VCardFile f =
        ReadVCards(Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Один\nFN:Два\nitem1.TEL:+79160000015\n"
                        "item1.X-ABLabel:Первая\nitem1.X-ABLabel:Вторая\nEND:VCARD\n"));
    EXPECT_EQ(f.contacts,
              (std::vector<VCardContact>{Card("Один", {Tel("+79160000015", 0, "Первая")})}));
}

// --- Limits: what a hostile file can make the reader hold -----------------------------------

TEST(VCardReader, StopsAtTheContactLimitAndSaysSo) {
    // Five cards of four lines each, against a limit of three.
    std::string bytes;
    for (int i = 0; i < 5; ++i) bytes += "BEGIN:VCARD\r\nFN:x\r\nTEL:1\r\nEND:VCARD\r\n";
    VCardLimits limits;
    limits.max_contacts = 3;
    const VCardFile f = ReadVCards(bytes, limits);
    EXPECT_EQ(f.contacts.size(), 3u);
    // One remark for the whole rest of the file, not one for each card beyond the limit.
    EXPECT_EQ(Problems(f),
              std::vector<std::string>{"В файле больше 3 карточек: прочитаны первые 3."});
}

// The limit is one for the whole file, as the remark says; the card that reaches it is kept with
// the numbers taken so far.
TEST(VCardReader, StopsTakingNumbersAtThePhoneLimit) {
    std::string bytes = "BEGIN:VCARD\r\nFN:x\r\n";
    // Starting at 1000 keeps the last part at four digits, so every number has the same length.
    for (int i = 0; i < 1000; ++i) bytes += "TEL:+7916000" + std::to_string(1000 + i) + "\r\n";
    bytes += "END:VCARD\r\n";
    VCardLimits limits;
    limits.max_phones = 10;
    const VCardFile f = ReadVCards(bytes, limits);
    ASSERT_EQ(f.contacts.size(), 1u);
    EXPECT_EQ(f.contacts[0].phones.size(), 10u);
    EXPECT_EQ(Problems(f),
              std::vector<std::string>{
                  "Строка 13: в файле больше 10 номеров, дальше номера не прочитаны."});
}

TEST(VCardReader, SkipsTooLongValuesAndLines) {
    // The two limits differ in unit: max_text counts the characters of a decoded value, max_line
    // the bytes of a line.
    VCardLimits limits;
    limits.max_text = 14;
    limits.max_line = 64;
    // 108 bytes in a single physical line, well past the limit of 64.
    const std::string long_line = "X-PHOTO:" + std::string(100, 'A');
    // The first FN has 17 characters against 14 allowed. The second is folded: its pieces are 33
    // and 41 bytes, each under 64, but joined they make 3 + 30 + 40 = 73. The limit thus holds for
    // the unfolded line, or folding would be a way round it.
    const VCardFile f =
        ReadVCards(Crlf("BEGIN:VCARD\nFN:Очень длинное имя\nN:;Коротко;;;\nTEL:+79160000016\n" +
                        std::string("FN:") + std::string(30, 'B') + "\n " + std::string(40, 'C') +
                        "\n" + long_line + "\nEND:VCARD\n"),
                   limits);
    EXPECT_EQ(f.contacts, (std::vector<VCardContact>{Card("Коротко", {Tel("+79160000016")})}));
    EXPECT_EQ(Problems(f),
              (std::vector<std::string>{"Строка 2: значение FN длиннее 14 знаков, оно пропущено.",
                                        "Строка 5: строка длиннее 64 байт пропущена."}));
}

TEST(VCardReader, ASoftLineBreakOnEveryLineIsOneValueReadOnce) {
    // 200 000 soft line breaks: joined in one pass, and dropped whole once it is too long.
    std::string bytes = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:";
    // =41 is the letter A and the = at the line's end is the soft break, so each turn adds one
    // letter and one line to the same value.
    for (int i = 0; i < 200000; ++i) bytes += "=41=\r\n";
    bytes += "=41\r\nTEL:+79160000017\r\nEND:VCARD\r\n";
    const VCardFile f = ReadVCards(bytes);
    ASSERT_EQ(f.contacts.size(), 1u);
    EXPECT_EQ(f.contacts[0].name, u"");  // 200 001 letters: longer than max_text
    // The reader has to find the true end of the long value: the TEL right after it is a property
    // of its own and must survive.
    EXPECT_EQ(f.contacts[0].phones, std::vector<VCardPhone>{Tel("+79160000017")});
    // One value was dropped, so there is one remark, not one for each of its 200 001 lines.
    EXPECT_EQ(f.problems.size(), 1u);
}

// Each card names an unknown charset and so earns one remark, 150 in all.
TEST(VCardReader, CapsItsProblems) {
    std::string bytes;
    for (int i = 0; i < 150; ++i) bytes += "BEGIN:VCARD\r\nFN;CHARSET=NOPE:x\r\nEND:VCARD\r\n";
    const VCardFile f = ReadVCards(bytes);
    // The first 100 remarks and one closing line that counts the rest: 150 - 100 = 50. The list
    // stays short however long the file is.
    ASSERT_EQ(f.problems.size(), 101u);
    EXPECT_EQ(Utf16ToUtf8(f.problems.back().text), "И ещё замечаний: 50.");
}

// --- The writer ------------------------------------------------------------------------------

TEST(VCardWriter, WritesVersion30) {
    // The four contacts cover a type and a label, the characters that need a backslash, a name of
    // one word and one of three. The C++ literal C\\D holds a single backslash.
    const std::string got = WriteVCards(
        {Card("Иванов Пётр", {Tel("+79161234567", kCell), Tel("+74951234567", 0, "Дача")},
              "Сосед\nс пятого"),
         Card("A, B; C\\D", {Tel("+12125550100", kWork | kFax)}),
         Card("Мама", {Tel("+79031234567")}), Card("Иванов Пётр Сергеевич", {})});
    // N is cut from the name at its blanks: family, given and additional name, and a single word
    // goes to the given name. Escaping comes on top, so the comma in A, is written \, and does not
    // split the field. A label needs a group, item1, to tie it to its TEL. The line break in the
    // note becomes a blank.
    EXPECT_EQ(got, Crlf("BEGIN:VCARD\n"
                        "VERSION:3.0\n"
                        "FN:Иванов Пётр\n"
                        "N:Иванов;Пётр;;;\n"
                        "TEL;TYPE=CELL:+79161234567\n"
                        "item1.TEL:+74951234567\n"
                        "item1.X-ABLabel:Дача\n"
                        "NOTE:Сосед с пятого\n"
                        "END:VCARD\n"
                        "BEGIN:VCARD\n"
                        "VERSION:3.0\n"
                        "FN:A\\, B\\; C\\\\D\n"
                        "N:A\\,;B\\;;C\\\\D;;\n"
                        "TEL;TYPE=WORK,FAX:+12125550100\n"
                        "END:VCARD\n"
                        "BEGIN:VCARD\n"
                        "VERSION:3.0\n"
                        "FN:Мама\n"
                        "N:;Мама;;;\n"
                        "TEL:+79031234567\n"
                        "END:VCARD\n"
                        "BEGIN:VCARD\n"
                        "VERSION:3.0\n"
                        "FN:Иванов Пётр Сергеевич\n"
                        "N:Иванов;Пётр;Сергеевич;;\n"
                        "END:VCARD\n"));
    // N reads back by the same rule: a card without FN gets the name it was written from.
    for (const char* name : {"Иванов Пётр", "Мама", "Иванов Пётр Сергеевич"}) {
        const std::string written = WriteVCards({Card(name, {})});
        const size_t n = written.find("N:");
        const std::string without_fn = "BEGIN:VCARD\r\nVERSION:3.0\r\n" + written.substr(n);
        EXPECT_EQ(ReadVCards(without_fn).contacts, std::vector<VCardContact>{Card(name, {})})
            << without_fn;
    }
}

// A reader joins folded lines byte by byte, but each line should also be valid text by itself, so
// both are checked: the single lines first, then the joined result.
TEST(VCardWriter, FoldsAt75BytesNeverInsideACharacter) {
    // Every letter takes two bytes, so FN alone comes to 3 + 120 = 123 bytes and has to be folded
    // at least once.
    const std::u16string name(60, u'Ж');  // 120 bytes of UTF-8
    const std::string got = WriteVCards({VCardContact{name, {}, {}}});
    size_t start = 0;
    while (start < got.size()) {
        const size_t end = got.find("\r\n", start);
        // Requires CR LF after each line, the last included. It also keeps the loop sound, since
        // end + 2 below relies on a line end having been found.
        ASSERT_NE(end, std::string::npos);
        const std::string_view line(got.data() + start, end - start);
        // The 75 bytes do not include the CR LF, but they do include the blank that opens a
        // continuation line.
        EXPECT_LE(line.size(), 75u) << line;
        // A fold between the two bytes of a letter would leave half of it at the end of one line
        // and half at the start of the next, and both would fail here.
        EXPECT_TRUE(IsValidUtf8(line)) << line;
        start = end + 2;
    }
    // Reading back removes the folds: a blank lost or left over at a fold would change the 60
    // letters.
    EXPECT_EQ(ReadVCards(got).contacts, (std::vector<VCardContact>{VCardContact{name, {}, {}}}));
}

// --- Kinds and notes ---------------------------------------------------------------------

TEST(PhoneType, NotesSayWhichNumberItIs) {
    // The number itself does not matter to the note, so a plain 1 stands in throughout.
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kCell))), "мобильный");
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kWork))), "рабочий");
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kHome))), "домашний");
    // Fax is a noun that the place describes, so the two join without a comma, while two places
    // side by side, as below, are listed with one.
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kWork | kFax))), "рабочий факс");
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kHome | kWork))), "домашний, рабочий");
    // The label follows the kinds after a comma; without any kind it stands alone, and with
    // neither the note is empty.
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", kWork | kCell, "Дача"))), "рабочий мобильный, Дача");
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1", 0, "Дача"))), "Дача");
    EXPECT_EQ(Utf16ToUtf8(PhoneNote(Tel("1"))), "");
    // The type is matched without regard to case, and mobile counts as another word for CELL.
    EXPECT_EQ(PhoneKindOfType("mobile"), kCell);
    // A known type that says nothing about the place or device gives no bits, so it can be
    // combined with the others by OR without effect.
    EXPECT_EQ(PhoneKindOfType("VOICE"), 0);
    // The way back from bits to text: a comma between the types and a fixed order, since a set of
    // bits keeps no order of its own.
    EXPECT_EQ(TypeParameterValue(kCell | kWork | kOther), "CELL,WORK,OTHER");
}

}  // namespace
}  // namespace velmora
