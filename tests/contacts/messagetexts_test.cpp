// The message texts: templates, recent texts, which page fields they are kept from, and
// texts.fdf with its escapes.

#include "contacts/messagetexts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "contacts/messagefield.h"
#include "contacts/textescape.h"
#include "contacts/unicode.h"
#include "grid/text.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Lets the tests write texts as plain UTF-8 literals. The pointer carries no length, so a text
// made this way ends at its first NUL; the tests that need a NUL or a lone surrogate build UTF-16
// directly.
std::u16string U(const char* utf8) { return Utf8ToUtf16(utf8); }

// Turns a list back into UTF-8, so it can be compared with ordinary string literals.
std::vector<std::string> Utf8(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    for (const std::u16string& t : texts) out.push_back(Utf16ToUtf8(t));
    return out;
}

// --- Recent texts and templates -------------------------------------------------------------

TEST(MessageTexts, KeepsTheLastTwentyDistinctNewestFirst) {
    MessageTexts texts;
    EXPECT_TRUE(texts.Remember(U("Привет")));
    EXPECT_TRUE(texts.Remember(U("Пока")));
    // The text is trimmed before it is compared, so this equals the first one. Remembering it
    // again moves it to the front instead of adding a second copy.
    EXPECT_TRUE(texts.Remember(U("  Привет\n")));  // the same text: to the top, not twice
    EXPECT_EQ(Utf8(texts.Recent()), (std::vector<std::string>{"Привет", "Пока"}));
    // Nothing is left after trimming, so there is nothing to keep.
    EXPECT_FALSE(texts.Remember(U(" \n\t ")));
    // With the two above that makes 27 distinct texts for 20 places. The oldest fall off the end,
    // which leaves "текст 24" at the front down to "текст 5" at the back.
    for (int i = 0; i < 25; ++i) texts.Remember(U(("текст " + std::to_string(i)).c_str()));
    ASSERT_EQ(texts.Recent().size(), MessageTexts::kMaxRecent);
    EXPECT_EQ(Utf16ToUtf8(texts.Recent().front()), "текст 24");
    EXPECT_EQ(Utf16ToUtf8(texts.Recent().back()), "текст 5");
    // "текст 10" stood at index 24 - 10 = 14. Taking it to the front pushes 24 to 11 down by one,
    // so 11 lands on index 14, while 9 and the older ones keep their places.
    texts.Remember(U("текст 10"));
    EXPECT_EQ(Utf16ToUtf8(texts.Recent().front()), "текст 10");
    EXPECT_EQ(Utf16ToUtf8(texts.Recent()[14]), "текст 11");
    EXPECT_EQ(Utf16ToUtf8(texts.Recent()[15]), "текст 9");
    EXPECT_EQ(texts.Recent().size(), MessageTexts::kMaxRecent);
}

TEST(MessageTexts, RemembersNothingWhenSwitchedOffAndClears) {
    MessageTexts texts;
    texts.Remember(U("один"));
    // Taken before the changes below; by the end the number must have grown, which is how a change
    // to the texts can be noticed.
    const uint64_t revision = texts.Revision();
    texts.SetRemembering(false);
    EXPECT_FALSE(texts.Remember(U("два")));
    // Switching off stops new texts but leaves those already kept; removing them takes
    // ClearRecent.
    EXPECT_EQ(Utf8(texts.Recent()), std::vector<std::string>{"один"});
    texts.ClearRecent();
    EXPECT_TRUE(texts.Recent().empty());
    EXPECT_GT(texts.Revision(), revision);
}

// How a deleted text comes back: in its place, under the list's rules.
TEST(MessageTexts, DeletedTextsGoBackInTheirPlaces) {
    MessageTexts texts;
    // The newest goes to the front, so the list reads Икс, Игрек, Зет, the reverse of this loop.
    for (const char16_t* t : {u"Зет", u"Игрек", u"Икс"}) texts.Remember(t);
    // Positions count from 0 here, so this takes out Игрек, the middle one.
    texts.DeleteRecent(1);
    texts.DeleteRecent(7);  // past the end: nothing
    EXPECT_EQ(texts.Recent(), (std::vector<std::u16string>{u"Икс", u"Зет"}));
    texts.SetRemembering(false);
    // Putting a text back works while remembering is off, unlike Remember: it restores what the
    // list had and adds nothing new.
    EXPECT_TRUE(texts.InsertRecent(1, u"Игрек"));
    EXPECT_FALSE(texts.InsertRecent(0, u"Икс"));  // there already
    EXPECT_EQ(texts.Recent(), (std::vector<std::u16string>{u"Икс", u"Игрек", u"Зет"}));
    texts.AddTemplate(u"Первый");
    texts.AddTemplate(u"Третий");
    // The text is trimmed on the way in, so it is stored as "Второй", between the two others.
    EXPECT_EQ(texts.InsertTemplate(1, u" Второй "), u"");
    // A refusal comes back as a sentence in Russian. The duplicate is refused wherever it would
    // have gone.
    EXPECT_EQ(texts.InsertTemplate(9, u"Первый"), u"Такой шаблон уже есть.");
    // A position past the end means the end, so 9 in a list of three appends.
    EXPECT_EQ(texts.InsertTemplate(9, u"Четвёртый"), u"");
    EXPECT_EQ(texts.Templates(),
              (std::vector<std::u16string>{u"Первый", u"Второй", u"Третий", u"Четвёртый"}));
}

TEST(MessageTexts, EditsTemplatesInTheUsersOrder) {
    MessageTexts texts;
    EXPECT_EQ(texts.AddTemplate(U("Перезвоню позже")), u"");
    EXPECT_EQ(texts.AddTemplate(U("Буду в 7\nКупи хлеба")), u"");
    EXPECT_EQ(texts.AddTemplate(U("Еду")), u"");
    EXPECT_EQ(Utf16ToUtf8(texts.AddTemplate(U("  "))), "Шаблон пуст.");
    // Compared after trimming, so the space at the end does not make it a new template.
    EXPECT_EQ(Utf16ToUtf8(texts.AddTemplate(U("Еду "))), "Такой шаблон уже есть.");
    // The order goes from Перезвоню, Буду, Еду to Перезвоню, Еду, Буду, and the move down of the
    // first one below makes it Еду, Перезвоню, Буду. The two calls between them are at the ends of
    // the list and change nothing.
    EXPECT_TRUE(texts.MoveTemplateUp(2));
    EXPECT_FALSE(texts.MoveTemplateUp(0));
    EXPECT_FALSE(texts.MoveTemplateDown(2));
    EXPECT_TRUE(texts.MoveTemplateDown(0));
    EXPECT_EQ(Utf8(texts.Templates()),
              (std::vector<std::string>{"Еду", "Перезвоню позже", "Буду в 7\nКупи хлеба"}));
    // A change is held to the same rule as an addition: it may not turn one template into a copy
    // of another.
    EXPECT_EQ(Utf16ToUtf8(texts.ChangeTemplate(0, U("Перезвоню позже"))), "Такой шаблон уже есть.");
    EXPECT_EQ(texts.ChangeTemplate(0, U("Еду домой")), u"");
    EXPECT_EQ(Utf16ToUtf8(texts.ChangeTemplate(5, U("x"))), "Такого шаблона нет.");
    texts.DeleteTemplate(1);
    EXPECT_EQ(Utf8(texts.Templates()),
              (std::vector<std::string>{"Еду домой", "Буду в 7\nКупи хлеба"}));
}

// --- Which fields a text is kept from -----------------------------------------------------

struct FieldCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as googletest requires.
    const char* name;
    MessageField field;
    // The answer expected of MayKeepTextFrom for this field.
    bool kept;

    // googletest finds this by argument lookup and prints the case by name; without it a failure
    // would show the raw bytes of the struct.
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

// An input of one line. The values are positional: the flag for a multi-line field, type, name,
// id, label, placeholder. Members not listed keep their defaults, and With() sets those.
MessageField Input(const char* type, const char* name, const char* id = "", const char* label = "",
                   const char* placeholder = "") {
    return MessageField{false, U(type), U(name), U(id), U(label), U(placeholder)};
}

// A field of many lines, with the flag set. It differs from Input in the rule under test: it is
// kept even when no word in it speaks of a message.
MessageField Area(const char* name = "", const char* label = "") {
    return MessageField{true, u"", U(name), u"", U(label), u""};
}

// A field with one more attribute set: "autocomplete", "aria", "title", "context" or "masked".
MessageField With(MessageField field, const char* what, const char* value = "") {
    // As a string_view the name is compared by its characters; == on the bare pointers would
    // compare addresses. The field came in by value, so the one passed in is left alone. A name
    // not listed here changes nothing.
    const std::string_view w = what;
    if (w == "autocomplete") field.autocomplete = U(value);
    if (w == "aria") field.aria_label = U(value);
    if (w == "title") field.title = U(value);
    if (w == "context") field.context = U(value);
    // A plain flag, so the value is not looked at.
    if (w == "masked") field.masked = true;
    return field;
}

class FieldRule : public ::testing::TestWithParam<FieldCase> {};

// Runs once for each row of the table below, so a new rule needs a new row and no new code.
TEST_P(FieldRule, DecidesWhetherTheTextIsKept) {
    EXPECT_EQ(MayKeepTextFrom(GetParam().field), GetParam().kept);
}

// The table fixes an order of rules. A sign of a secret wins over everything: a word such as code,
// PIN or password, a masked field, or an autocomplete value for passwords, cards or one-time
// codes. Types like number, email and tel are refused even when named "message". A text input then
// needs a word for a message, and a textarea does not. Words are not found just anywhere: "smspin"
// and "smscode" are secrets, but "shipping", "opinion" and "unicode" are not, and "context" does
// not count as "text".
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldRule,
    ::testing::Values(
        FieldCase{"Textarea", Area(), true}, FieldCase{"TextareaNamedBody", Area("body"), true},
        FieldCase{"Editable", MessageField{true, u"", u"", u"editor", u"", u""}, true},
        FieldCase{"TextNamedMessage", Input("text", "message"), true},
        FieldCase{"NoTypeIsText", Input("", "msg"), true},
        FieldCase{"CamelCase", Input("text", "smsText"), true},
        FieldCase{"IdSaysSms", Input("text", "f1", "sms_body"), true},
        FieldCase{"LabelSaysMessage", Input("text", "f1", "", "Сообщение"), true},
        FieldCase{"PlaceholderSaysText", Input("text", "", "", "", "Текст сообщения"), true},
        FieldCase{"SearchField", Input("search", "text"), true},
        FieldCase{"UpperCaseType", Input("TEXT", "message"), true},
        FieldCase{"UnicodeIsNoCode", Input("text", "unicode_text"), true},
        FieldCase{"EncodingIsNoCode", Input("text", "msg", "", "Текст (кодировка UCS-2)"), true},
        FieldCase{"SaysNothing", Input("text", "city", "", "Город"), false},
        FieldCase{"ContextIsNoText", Input("text", "context"), false},
        FieldCase{"Password", Input("password", "message"), false},
        FieldCase{"Number", Input("number", "text"), false},
        FieldCase{"Email", Input("email", "message"), false},
        FieldCase{"Tel", Input("tel", "sms"), false},
        FieldCase{"Hidden", Input("hidden", "message"), false},
        FieldCase{"Checkbox", Input("checkbox", "sms"), false},
        FieldCase{"SmsCode", Input("text", "sms_code"), false},
        FieldCase{"SmsCodeOneWord", Input("text", "smscode"), false},
        FieldCase{"SmsCodeCamel", Input("text", "SMSCode"), false},
        FieldCase{"PasswordInName", Input("text", "message_password"), false},
        FieldCase{"CaptchaTextarea", Area("captcha_answer"), false},
        FieldCase{"CodeTextarea", Area("code"), false},
        FieldCase{"LabelSaysCode", Input("text", "sms", "", "Код из SMS"), false},
        FieldCase{"RussianPasswordPlaceholder",
                  MessageField{true, u"", u"", u"", u"", U("Введите пароль")}, false},
        FieldCase{"CaptchaLabel", Input("text", "text", "", "Текст с картинки (капча)"), false},
        FieldCase{"PinField", Input("text", "pin"), false},
        // The secrets a page's message-like field may hold, each in its own shape.
        FieldCase{"OneTimeCodeInput", With(Input("text", "sms"), "autocomplete", "one-time-code"),
                  false},
        FieldCase{"OneTimeCodeTextarea", With(Area(), "autocomplete", "one-time-code"), false},
        FieldCase{"CurrentPassword", With(Area(), "autocomplete", "current-password"), false},
        FieldCase{"NewPasswordInSection",
                  With(Input("text", "msg"), "autocomplete", "section-a new-password"), false},
        FieldCase{"CardNumber", With(Area(), "autocomplete", "cc-number"), false},
        FieldCase{"CardSecurityCode", With(Input("text", "msg"), "autocomplete", "CC-CSC"), false},
        FieldCase{"UnderTheWordsCodeFromSms", With(Area(), "context", "Код из SMS"), false},
        FieldCase{"SmsOtp", Input("text", "smsotp"), false},
        FieldCase{"SmsPin", Input("text", "smspin"), false},
        FieldCase{"MaskedInput", With(Input("text", "message"), "masked"), false},
        FieldCase{"MaskedTextarea", With(Area(), "masked"), false},
        FieldCase{"AriaPin", With(Area(), "aria", "ПИН"), false},
        FieldCase{"AriaCvv", With(Input("text", "sms"), "aria", "CVV"), false},
        FieldCase{"CardCvc", Input("text", "sms_cvc"), false},
        FieldCase{"TitlePassword", With(Area(), "title", "Пароль"), false},
        FieldCase{"PinCodeRussian", Input("text", "sms", "", "Пинкод карты"), false},
        // Message fields stay kept, whatever they are beside.
        FieldCase{"MessageWithOtherAutocomplete",
                  With(Input("text", "message"), "autocomplete", "off"), true},
        FieldCase{"SmsTextUnderItsCaption", With(Input("text", "sms_text"), "context", "Текст SMS"),
                  true},
        FieldCase{"TextareaUnderTextCaption", With(Area(), "context", "Текст сообщения"), true},
        FieldCase{"TitleSaysMessage", With(Input("text", "f1"), "title", "Текст сообщения"), true},
        FieldCase{"AriaSaysMessage", With(Input("text", "f1"), "aria", "Сообщение"), true},
        FieldCase{"NotMaskedIsKept", With(Area("message"), "autocomplete", ""), true},
        FieldCase{"ShippingIsNoPin", Input("text", "sms_shipping_note"), true},
        FieldCase{"OpinionIsNoPin", Area("opinion"), true}),
    [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

// --- Escapes --------------------------------------------------------------------------------

TEST(TextEscape, EscapesWhatTheFileCannotCarry) {
    // The line break turns into two characters, a backslash and an n, so the text stays on one
    // line of the file.
    EXPECT_EQ(EscapeCellText(U("Буду в 7\nКупи хлеба")), Utf16ToCp1251(U("Буду в 7\\nКупи хлеба")));
    // The bar would end the cell, and a bare backslash would read as the start of an escape, so
    // both are replaced.
    EXPECT_EQ(EscapeCellText(u"a|b\\c"), "a\\pb\\\\c");
    // Control characters without a short form are written as \x and two hex digits. So is 98, the
    // one byte Windows-1251 leaves undefined.
    EXPECT_EQ(EscapeCellText(u"\r\t\x1A\x7F\x98"), "\\r\\t\\x1A\\x7F\\x98");
    // The two UTF-16 units of the emoji are joined into one code point before it is written.
    EXPECT_EQ(EscapeCellText(U("Ура 🙂")), Utf16ToCp1251(u"Ура ") + "\\u{1F642}");
    // Half of a surrogate pair is no character, yet it is written by its number instead of being
    // replaced, so it can be read back.
    EXPECT_EQ(EscapeCellText(u"\xD800"), "\\u{D800}");
    // What is no valid escape stays as it stands: an unknown letter, a code point above 10FFFF,
    // one hex digit instead of two, a backslash at the very end. Reading loses no character of
    // such a cell.
    EXPECT_EQ(UnescapeCellText("\\q\\u{110000}\\x4\\"), u"\\q\\u{110000}\\x4\\");
}

TEST(TextEscape, EveryTextReadsBackAsItWas) {
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(19);
    // Chosen to collide with the escapes. Backslash, x, u, p and braces can form text that looks
    // like an escape; the surrogates can meet as a pair or stand alone; NUL shows that lengths and
    // not terminators are used.
    const char16_t pool[] = {u'a',  u'Я',  u'ё',    u'\\',   u'|',   u'\n',  u'\r',
                             u'\t', u'\0', u'\x1A', u'\x98', u'€',   u'{',   u'}',
                             u'x',  u'u',  u'p',    0xD83D,  0xDE42, 0xDC00, u' '};
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        // From 0 to 11 units, so the empty text is tried as well.
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) text.push_back(pool[rng() % std::size(pool)]);
        const std::string cell = EscapeCellText(text);
        ASSERT_EQ(UnescapeCellText(cell), text) << cell;
        // A raw bar or line break in the cell would split the row when the file is read.
        ASSERT_EQ(cell.find_first_of("|\r\n"), std::string::npos) << cell;
    }
}

// --- texts.fdf ------------------------------------------------------------------------------

class TextsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the six X's in place, so it needs a string of its own
        // that it may change.
        std::string tmpl = (fs::temp_directory_path() / "velmora-texts-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        // Set after the folder exists. If mkdtemp fails, the ASSERT leaves SetUp, the test body is
        // not run, and dir_ is still an empty path when TearDown comes.
        dir_ = tmpl;
        file_ = dir_ / "texts.fdf";
    }
    void TearDown() override {
        std::error_code ec;
        // With an error_code the removal does not throw for a file system error, so cleaning up
        // does not fail the test.
        fs::remove_all(dir_, ec);
    }

    std::string Bytes() const {
        // Binary, so the CRLF line ends are compared as they are on disk.
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(TextsFile, SavesMode0600AndReadsEveryTextBack) {
    MessageTexts texts;
    texts.AddTemplate(U("Перезвоню позже"));
    // Holds a backslash followed by the letter n and then a real CRLF, which must not be confused
    // when read back.
    texts.AddTemplate(U("a|b\\n\r\nc 🙂"));
    texts.Remember(U("Буду в 7\nКупи хлеба"));
    texts.Remember(
        U("\x1A"
          "в начале"));
    texts.SetRemembering(false);
    // With nothing masked, the mode on disk is exactly the one Save asked for; a usual umask could
    // hide one that is too wide.
    const mode_t old = ::umask(0);
    std::error_code error;
    // The result is held so that the umask is put back before ASSERT_TRUE can leave the test.
    const bool saved = texts.Save(file_, &error);
    ::umask(old);
    ASSERT_TRUE(saved) << error.message();
    // The switch comes first, then the templates in the user's order, then the recent texts,
    // newest first. The typed backslash is doubled, which keeps it apart from the \r\n written for
    // the real line break.
    EXPECT_EQ(Bytes(), Utf16ToCp1251(U("Вид|Текст|\r\n"
                                       "Запоминать|нет|\r\n"
                                       "Шаблон|Перезвоню позже|\r\n"
                                       "Шаблон|a\\pb\\\\n\\r\\nc \\u{1F642}|\r\n"
                                       "Недавний|\\x1Aв начале|\r\n"
                                       "Недавний|Буду в 7\\nКупи хлеба|\r\n")));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The wider mask takes in the set-user-ID, set-group-ID and sticky bits too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    MessageTexts again;
    const TableLoad load = again.Load(file_);
    EXPECT_TRUE(load.Complete());
    EXPECT_EQ(again.Templates(), texts.Templates());
    // The file lists the newest first, so loading has to keep that order; passing the rows through
    // Remember one by one would turn it round.
    EXPECT_EQ(again.Recent(), texts.Recent());
    EXPECT_FALSE(again.Remembering());
}

TEST_F(TextsFile, ClearRewritesTheFileWithoutTheRecentTexts) {
    MessageTexts texts;
    texts.AddTemplate(U("Шаблон один"));
    texts.Remember(U("секретный текст"));
    ASSERT_TRUE(texts.Save(file_));
    texts.ClearRecent();
    // The text is on disk from the first save, and clearing the list in memory is followed by this
    // second save to take it out.
    ASSERT_TRUE(texts.Save(file_));
    // Looks through the raw bytes, not the loaded list, so the text may not remain in any row,
    // even one Load would ignore.
    EXPECT_EQ(Bytes().find(Utf16ToCp1251(U("секретный"))), std::string::npos);
    MessageTexts again;
    again.Load(file_);
    EXPECT_TRUE(again.Recent().empty());
    EXPECT_EQ(Utf8(again.Templates()), std::vector<std::string>{"Шаблон один"});
}

TEST_F(TextsFile, LoadListsRowsItDoesNotKnow) {
    // The rows end in a bare LF here, unlike those Save writes, and are read all the same.
    std::ofstream(file_, std::ios::binary)
        << Utf16ToCp1251(U("Вид|Текст|\n"
                           "Шаблон|раз|\n"
                           "Черновик|что-то новое|\n"
                           "Недавний|два|\n"));
    MessageTexts texts;
    const TableLoad load = texts.Load(file_);
    EXPECT_FALSE(load.Complete());
    ASSERT_EQ(load.dropped.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(load.dropped[0].why), "Строка 3: неизвестный вид строки «Черновик».");
    EXPECT_EQ(Utf8(texts.Templates()), std::vector<std::string>{"раз"});
    EXPECT_EQ(Utf8(texts.Recent()), std::vector<std::string>{"два"});
    // With no row for the switch in the file, remembering is on.
    EXPECT_TRUE(texts.Remembering());
}

}  // namespace
}  // namespace velmora
