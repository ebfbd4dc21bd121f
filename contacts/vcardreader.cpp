#include "contacts/vcardreader.h"

#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "contacts/charset.h"
#include "contacts/phonetype.h"
#include "contacts/unicode.h"
#include "contacts/vcardlines.h"

namespace velmora {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Quoted-printable: "=XX" is a byte; "=" before anything else stays as it is (soft line breaks
// were joined before).
std::string DecodeQuotedPrintable(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            const int hi = HexValue(in[i + 1]);
            const int lo = HexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

// Line breaks and tabs become blanks; blanks at either end go.
std::u16string Tidy(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    }
    return std::u16string(TrimBlanks(out));
}

// vCard 3.0's text escapes: \n \N \, \; \: \\ (another backslash stays as it is).
std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[i + 1];
            if (next == u'n' || next == u'N') {
                out.push_back(u'\n');
                ++i;
                continue;
            }
            if (next == u',' || next == u';' || next == u':' || next == u'\\') {
                out.push_back(next);
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The parts of a structured value (N, ORG) at the semicolons no backslash escapes, unescaped.
std::vector<std::u16string> Components(std::u16string_view text) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u';') {
            parts.push_back(Unescape(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(Unescape(text.substr(std::min(start, text.size()))));
    return parts;
}

// The number of a TEL, without the tel: of a URI (however often it is there).
std::u16string TidyNumber(std::u16string_view text) {
    std::u16string number = Tidy(text);
    while (number.size() >= 4 && (number[0] == u't' || number[0] == u'T') &&
           (number[1] == u'e' || number[1] == u'E') && (number[2] == u'l' || number[2] == u'L') &&
           number[3] == u':') {
        number = Tidy(std::u16string_view(number).substr(4));
    }
    return number;
}

// A label as the book uses it: iOS's standard ones become kinds, its wrapping goes.
void ApplyLabel(std::u16string label, VCardPhone& phone) {
    while (true) {
        label = Tidy(label);
        if (const uint16_t kinds = IosLabelKinds(label); kinds != 0) {
            phone.kinds |= kinds;
            label.clear();
            break;
        }
        std::u16string name = IosLabelName(label);
        if (name == label) break;
        label = std::move(name);
    }
    phone.label = std::move(label);
}

struct PendingPhone {
    VCardPhone phone;
    std::string group;
};

struct Card {
    int64_t first_line = 0;
    bool version21 = false;
    std::optional<std::u16string> fn;
    std::optional<std::u16string> n;
    std::optional<std::u16string> org;
    std::vector<PendingPhone> phones;
    std::map<std::string, std::u16string> labels;  // by group; the first one of each
};

class Reader {
public:
    Reader(std::string_view bytes, const VCardLimits& limits) : limits_(limits), lines_(bytes) {}

    VCardFile Read();

private:
    void Problem(int64_t line, std::u16string text);
    void Handle(const VCardProperty& p, int64_t line);
    void Finish(bool whole);
    std::optional<std::u16string> Text(const VCardProperty& p, int64_t line, bool unescape);

    const VCardLimits& limits_;
    VCardLines lines_;
    CharsetDecoder charsets_;
    VCardFile file_;
    std::optional<Card> card_;
    size_t phones_ = 0;
    size_t dropped_problems_ = 0;
    bool phones_full_ = false;
};

void Reader::Problem(int64_t line, std::u16string text) {
    if (file_.problems.size() >= limits_.max_problems) {
        ++dropped_problems_;
        return;
    }
    file_.problems.push_back({line, std::move(text)});
}

// The value as text: quoted-printable decoded, from its charset, escapes undone if asked, line
// breaks and tabs made blanks. Nothing when it is too long or not readable.
std::optional<std::u16string> Reader::Text(const VCardProperty& p, int64_t line, bool unescape) {
    const std::string_view encoding = p.Parameter("ENCODING");
    if (EqualsIgnoringCase(encoding, "B") || EqualsIgnoringCase(encoding, "BASE64")) {
        Problem(line, u"Строка " + Number(line) + u": значение " +
                          std::u16string(p.name.begin(), p.name.end()) +
                          u" в кодировке BASE64 не прочитано.");
        return std::nullopt;
    }
    std::string decoded;
    std::string_view bytes = p.value;
    if (EqualsIgnoringCase(encoding, "QUOTED-PRINTABLE")) {
        decoded = DecodeQuotedPrintable(bytes);
        bytes = decoded;
    }
    const std::string_view charset = p.Parameter("CHARSET");
    bool known = true;
    std::u16string text = charsets_.Decode(bytes, charset, &known);
    if (!known) {
        Problem(line, u"Строка " + Number(line) + u": неизвестная кодировка «" +
                          Utf8ToUtf16(charset.substr(0, 40)) +
                          u"», текст прочитан как UTF-8 или Windows-1251.");
    }
    if (unescape) text = Unescape(text);
    if (text.size() > limits_.max_text) {
        Problem(line, u"Строка " + Number(line) + u": значение " +
                          std::u16string(p.name.begin(), p.name.end()) + u" длиннее " +
                          Number(static_cast<int64_t>(limits_.max_text)) +
                          u" знаков, оно пропущено.");
        return std::nullopt;
    }
    return text;
}

void Reader::Handle(const VCardProperty& p, int64_t line) {
    Card& card = *card_;
    if (p.name == "VERSION") {
        card.version21 = p.value.starts_with("2.");
    } else if (p.name == "FN") {
        if (card.fn && !card.fn->empty()) return;
        if (auto text = Text(p, line, true)) card.fn = Tidy(*text);
    } else if (p.name == "N") {
        if (card.n) return;
        auto text = Text(p, line, false);
        if (!text) return;
        std::vector<std::u16string> parts = Components(*text);
        parts.resize(5);
        // Family;Given;Additional;Prefix;Suffix, shown as phones show it: given name first.
        std::u16string name;
        for (const size_t i : {3, 1, 2, 0, 4}) {
            const std::u16string part = Tidy(parts[i]);
            if (part.empty()) continue;
            if (!name.empty()) name += u' ';
            name += part;
        }
        card.n = std::move(name);
    } else if (p.name == "ORG") {
        if (card.org) return;
        if (auto text = Text(p, line, false)) card.org = Tidy(Components(*text)[0]);
    } else if (p.name == "TEL") {
        if (phones_ >= limits_.max_phones) {
            if (!phones_full_) {
                Problem(line, u"Строка " + Number(line) + u": в файле больше " +
                                  Number(static_cast<int64_t>(limits_.max_phones)) +
                                  u" номеров, дальше номера не прочитаны.");
                phones_full_ = true;
            }
            return;
        }
        auto text = Text(p, line, false);
        if (!text) return;
        PendingPhone pending;
        pending.group = p.group;
        pending.phone.number = TidyNumber(*text);
        if (pending.phone.number.empty()) return;
        for (const auto& [name, value] : p.parameters) {
            if (name != "TYPE") continue;
            pending.phone.kinds |= PhoneKindOfType(value);
            if (value.size() > 2 && EqualsIgnoringCase(value.substr(0, 2), "X-") &&
                pending.phone.label.empty()) {
                ApplyLabel(charsets_.Decode(std::string_view(value).substr(2), {}), pending.phone);
            }
        }
        card.phones.push_back(std::move(pending));
        ++phones_;
    } else if (p.name == "X-ABLABEL") {
        if (p.group.empty() || card.labels.contains(p.group)) return;
        if (auto text = Text(p, line, true)) card.labels.emplace(p.group, std::move(*text));
    }
}

void Reader::Finish(bool whole) {
    Card& card = *card_;
    if (!whole) {
        Problem(card.first_line, u"Строка " + Number(card.first_line) +
                                     u": карточка не закончена (нет END:VCARD), прочитаны её "
                                     u"целые строки.");
    }
    VCardContact contact;
    if (card.fn && !card.fn->empty()) {
        contact.name = std::move(*card.fn);
    } else if (card.n && !card.n->empty()) {
        contact.name = std::move(*card.n);
    } else if (card.org) {
        contact.name = std::move(*card.org);
    }
    contact.phones.reserve(card.phones.size());
    for (PendingPhone& pending : card.phones) {
        if (!pending.group.empty()) {
            const auto label = card.labels.find(pending.group);
            if (label != card.labels.end()) ApplyLabel(label->second, pending.phone);
        }
        contact.phones.push_back(std::move(pending.phone));
    }
    card_.reset();
    file_.contacts.push_back(std::move(contact));
}

// The property a line begins with, upper-cased and without its group: "item1.tel;..." -> "TEL".
std::string PropertyName(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(";:"));
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    std::string out;
    for (const char c : name) {
        if (c != ' ' && c != '\t')
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

bool IsKept(std::string_view name) {
    return name == "FN" || name == "N" || name == "ORG" || name == "TEL" || name == "X-ABLABEL";
}

bool IsVCard(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return EqualsIgnoringCase(value, "VCARD");
}

VCardFile Reader::Read() {
    std::string logical;
    std::string_view physical;
    bool terminated = false;
    bool more_cards = false;
    while (lines_.Next(physical, terminated)) {
        const int64_t line = lines_.LineNumber();
        if (physical.starts_with(kUtf8Bom)) physical.remove_prefix(kUtf8Bom.size());
        if (physical.empty()) continue;

        // Unfold: 3.0 and 4.0 drop the line break and the one blank after it, 2.1 only the
        // line break. A line that grows too long is read to its end but not kept.
        const bool keep_blank = card_ && card_->version21;
        bool too_long = physical.size() > limits_.max_line;
        std::string_view text = physical;
        if (lines_.NextIsContinuation()) {
            logical.assign(too_long ? std::string_view() : physical);
            while (lines_.NextIsContinuation()) {
                std::string_view more;
                lines_.Next(more, terminated);
                if (!keep_blank) more.remove_prefix(1);
                if (too_long || logical.size() + more.size() > limits_.max_line) {
                    too_long = true;
                    continue;
                }
                logical.append(more);
            }
            text = logical;
        }
        VCardProperty p;
        if (!too_long && !ParseVCardProperty(text, p)) continue;
        // Quoted-printable goes on after a soft line break: "=" at the end of the line.
        bool cut = !terminated;
        if (!too_long && p.HasParameter("ENCODING", "QUOTED-PRINTABLE") && p.value.ends_with('=')) {
            if (text.data() != logical.data()) logical.assign(text);
            while (!logical.empty() && logical.back() == '=' && !lines_.AtEnd()) {
                std::string_view more;
                lines_.Next(more, terminated);
                logical.pop_back();
                if (logical.size() + more.size() > limits_.max_line) {
                    too_long = true;
                    while (more.ends_with('=') && lines_.Next(more, terminated)) {
                    }
                    break;
                }
                logical.append(more);
            }
            cut = !terminated || (!too_long && logical.ends_with('='));
            if (!too_long && !ParseVCardProperty(logical, p)) continue;
        }
        if (too_long) {
            if (card_ && IsKept(PropertyName(physical))) {
                Problem(line, u"Строка " + Number(line) + u": строка длиннее " +
                                  Number(static_cast<int64_t>(limits_.max_line)) +
                                  u" байт пропущена.");
            }
            continue;
        }

        if (p.name == "BEGIN" && IsVCard(p.value)) {
            if (card_) Finish(false);
            if (file_.contacts.size() >= limits_.max_contacts) {
                more_cards = true;
                break;
            }
            card_.emplace();
            card_->first_line = line;
        } else if (p.name == "END" && IsVCard(p.value)) {
            if (card_) Finish(true);
        } else if (card_ && !cut) {
            // A card's last line that the file cuts off may have lost digits: not taken.
            Handle(p, line);
        }
    }
    if (card_) Finish(false);
    if (more_cards) {
        Problem(0, u"В файле больше " + Number(static_cast<int64_t>(limits_.max_contacts)) +
                       u" карточек: прочитаны первые " +
                       Number(static_cast<int64_t>(limits_.max_contacts)) + u".");
    }
    if (dropped_problems_ > 0) {
        file_.problems.push_back(
            {0, u"И ещё замечаний: " + Number(static_cast<int64_t>(dropped_problems_)) + u"."});
    }
    return std::move(file_);
}

}  // namespace

VCardFile ReadVCards(std::string_view bytes, const VCardLimits& limits) {
    // A UTF-16 file (some desktop address books write one) is read as its UTF-8 form, by its
    // byte order mark or, without one, by the zero byte beside the "B" of its first BEGIN.
    const char* utf16 = nullptr;
    if (bytes.starts_with("\xFF\xFE")) {
        utf16 = "UTF-16LE";
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFE\xFF")) {
        utf16 = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
        utf16 = "UTF-16LE";
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0') {
        utf16 = "UTF-16BE";
    }
    if (utf16 != nullptr) {
        CharsetDecoder decoder;
        const std::string converted = Utf16ToUtf8(decoder.Decode(bytes, utf16));
        return Reader(converted, limits).Read();
    }
    return Reader(bytes, limits).Read();
}

}  // namespace velmora
