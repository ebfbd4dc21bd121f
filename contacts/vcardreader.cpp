#include "contacts/vcardreader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "contacts/charset.h"
#include "contacts/phonetype.h"
#include "contacts/unicode.h"
#include "contacts/vcardlines.h"
#include "contacts/vcardname.h"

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

std::string_view TrimAsciiBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

struct PendingPhone {
    VCardPhone phone;
    std::string group;
};

struct Card {
    int64_t first_line = 0;
    std::optional<bool> version21;  // from its VERSION, wherever that stands
    std::optional<std::u16string> fn;
    std::optional<std::u16string> n;
    std::optional<std::u16string> org;
    std::optional<std::u16string> note;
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
    void Begin(int64_t line);
    void Finish(bool whole);
    void LookForVersion();
    bool EndsAgain() const;
    bool Unfold(std::string_view physical, std::string& logical, std::string_view& text,
                bool& terminated);
    std::optional<std::u16string> Text(const VCardProperty& p, int64_t line, bool unescape);

    const VCardLimits& limits_;
    VCardLines lines_;
    CharsetDecoder charsets_;
    VCardFile file_;
    std::optional<Card> card_;
    // A card inside the card (2.1's AGENT:, then BEGIN:VCARD on the next line): how deep, and
    // where it began. Its lines are not the outer card's.
    int nested_ = 0;
    int64_t nested_line_ = 0;
    bool agent_ = false;  // the line before was an empty AGENT
    bool any_card_ = false;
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
    size_t dropped = 0;
    std::u16string text = charsets_.Decode(bytes, charset, &known, &dropped);
    if (dropped > 0) {
        Problem(line, u"Строка " + Number(line) + u": в значении " +
                          std::u16string(p.name.begin(), p.name.end()) +
                          u" неверные байты UTF-8 (" + Number(static_cast<int64_t>(dropped)) +
                          u"), они пропущены.");
    }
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
    if (p.name == "FN") {
        if (card.fn && !card.fn->empty()) return;
        if (auto text = Text(p, line, true)) card.fn = Tidy(*text);
    } else if (p.name == "N") {
        if (card.n) return;
        auto text = Text(p, line, false);
        if (!text) return;
        std::vector<std::u16string> parts = Components(*text);
        for (std::u16string& part : parts) part = Tidy(part);
        card.n = NameOfParts(parts);
    } else if (p.name == "ORG") {
        if (card.org && !card.org->empty()) return;
        // The organisation's name, else its first unit that has one (ORG:;Бухгалтерия).
        if (auto text = Text(p, line, false)) {
            card.org.emplace();
            for (const std::u16string& unit : Components(*text)) {
                card.org = Tidy(unit);
                if (!card.org->empty()) break;
            }
        }
    } else if (p.name == "NOTE") {
        if (card.note && !card.note->empty()) return;
        if (auto text = Text(p, line, true)) card.note = Tidy(*text);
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
                size_t dropped = 0;
                ApplyLabel(
                    charsets_.Decode(std::string_view(value).substr(2), {}, nullptr, &dropped),
                    pending.phone);
                if (dropped > 0) {
                    Problem(line, u"Строка " + Number(line) +
                                      u": в типе номера неверные байты "
                                      u"UTF-8 (" +
                                      Number(static_cast<int64_t>(dropped)) + u"), они пропущены.");
                }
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
    if (card.note) contact.note = std::move(*card.note);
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
    return name == "FN" || name == "N" || name == "ORG" || name == "NOTE" || name == "TEL" ||
           name == "X-ABLABEL";
}

bool IsVCard(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return EqualsIgnoringCase(value, "VCARD");
}

// What a physical line says of cards, without taking it apart: "BEGIN:VCARD", "end:vcard ".
enum class Boundary { kNone, kBegin, kEnd };

Boundary BoundaryOf(std::string_view line) {
    if (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    if (line.empty() || (line[0] != 'B' && line[0] != 'b' && line[0] != 'E' && line[0] != 'e'))
        return Boundary::kNone;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Boundary::kNone;
    const std::string_view name = TrimAsciiBlanks(line.substr(0, colon));
    if (!IsVCard(line.substr(colon + 1))) return Boundary::kNone;
    if (EqualsIgnoringCase(name, "BEGIN")) return Boundary::kBegin;
    if (EqualsIgnoringCase(name, "END")) return Boundary::kEnd;
    return Boundary::kNone;
}

bool IsCardBoundary(std::string_view line) { return BoundaryOf(line) != Boundary::kNone; }

// The card's VERSION decides how its lines unfold, so it is looked for before they are read, up
// to the next BEGIN:VCARD or END:VCARD: each line is looked at once more at most.
void Reader::LookForVersion() {
    constexpr std::string_view kVersion = "VERSION";
    VCardLines ahead = lines_;
    std::string_view physical;
    bool terminated = false;
    while (ahead.Next(physical, terminated)) {
        if (IsCardBoundary(physical)) return;
        if (physical.size() <= kVersion.size() ||
            !EqualsIgnoringCase(physical.substr(0, kVersion.size()), kVersion))
            continue;
        const std::string_view rest = TrimAsciiBlanks(physical.substr(kVersion.size()));
        if (!rest.starts_with(':')) continue;
        card_->version21 = TrimAsciiBlanks(rest.substr(1)).starts_with("2.");
        return;
    }
}

// Whether the card's END:VCARD just read is a stray one: another END:VCARD follows before any
// BEGIN:VCARD, so the lines between are still the card's. Each line is looked at once more at
// most.
bool Reader::EndsAgain() const {
    VCardLines ahead = lines_;
    std::string_view physical;
    bool terminated = false;
    while (ahead.Next(physical, terminated)) {
        const Boundary boundary = BoundaryOf(physical);
        if (boundary != Boundary::kNone) return boundary == Boundary::kEnd;
    }
    return false;
}

// Joins physical into one logical line: a quoted-printable soft break ("=" at the end of the
// value) first, whatever the next line begins with (its blank is text), then the folds (3.0 and
// 4.0 drop the line break and the one blank after it, 2.1 only the line break). A soft break
// does not swallow a BEGIN:VCARD or END:VCARD: "Ab=" before END:VCARD is "Ab". text is the
// logical line (in physical or logical); false when it grew too long (read to its end, not kept).
bool Reader::Unfold(std::string_view physical, std::string& logical, std::string_view& text,
                    bool& terminated) {
    const bool keep_blank = card_ && card_->version21.value_or(false);
    bool too_long = physical.size() > limits_.max_line;
    bool grown = false;
    text = too_long ? std::string_view() : physical;
    std::string_view piece = physical;  // the physical line appended last
    std::optional<bool> qp;             // known once the ":" after the name has come
    size_t scanned = 0;
    const auto own = [&] {
        if (!grown) {
            logical.assign(text);
            grown = true;
        }
    };
    // The "=" of a soft break is no text.
    const auto drop_soft_break = [&] {
        if (too_long) return;
        own();
        logical.pop_back();
        text = logical;
    };
    const auto append = [&](std::string_view more) {
        if (!too_long && text.size() + more.size() > limits_.max_line) {
            too_long = true;
            logical.clear();
            text = {};
        }
        if (too_long) return;
        own();
        logical.append(more);
        text = logical;
    };
    while (true) {
        if (!qp) {
            // A line too long to keep still says in its first part whether it is encoded.
            const std::string_view seen = too_long ? physical : text;
            if (const size_t colon = seen.find(':', too_long ? 0 : scanned);
                colon != std::string_view::npos) {
                // Only a head with a Q (or a quote, which may hide the ":") can say
                // QUOTED-PRINTABLE: most lines are not taken apart twice.
                const std::string_view name_and_parameters = seen.substr(0, colon);
                VCardProperty head;
                qp = std::any_of(name_and_parameters.begin(), name_and_parameters.end(),
                                 [](char c) { return c == 'Q' || c == 'q' || c == '"'; }) &&
                     ParseVCardProperty(seen, head) &&
                     head.HasParameter("ENCODING", "QUOTED-PRINTABLE");
            } else if (too_long) {
                qp = false;
            }
            scanned = text.size();
        }
        const bool soft_break =
            qp.value_or(false) && (too_long ? piece.ends_with('=') : text.ends_with('='));
        if (soft_break && !lines_.AtEnd() && !IsCardBoundary(lines_.Peek())) {
            std::string_view more;
            lines_.Next(more, terminated);
            drop_soft_break();
            append(more);
            piece = more;
        } else if (soft_break && !lines_.AtEnd()) {
            drop_soft_break();
            break;
        } else if (lines_.NextIsContinuation()) {
            std::string_view more;
            lines_.Next(more, terminated);
            if (!keep_blank) more.remove_prefix(1);
            append(more);
            piece = more;
        } else {
            break;
        }
    }
    // A soft break the file ends after may have lost the rest of the value.
    if (qp.value_or(false) && !too_long && text.ends_with('=')) terminated = false;
    return !too_long;
}

void Reader::Begin(int64_t line) {
    card_.emplace();
    card_->first_line = line;
    any_card_ = true;
    LookForVersion();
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

        std::string_view text;
        const bool whole = Unfold(physical, logical, text, terminated);
        VCardProperty p;
        if (whole && !ParseVCardProperty(text, p)) continue;
        if (!whole) {
            if (card_ && nested_ == 0 && IsKept(PropertyName(physical))) {
                Problem(line, u"Строка " + Number(line) + u": строка длиннее " +
                                  Number(static_cast<int64_t>(limits_.max_line)) +
                                  u" байт пропущена.");
            }
            agent_ = false;
            continue;
        }
        const bool begin = p.name == "BEGIN" && IsVCard(p.value);
        const bool end = p.name == "END" && IsVCard(p.value);
        const bool after_agent = agent_;
        agent_ = card_ && p.name == "AGENT" && TrimAsciiBlanks(p.value).empty();

        if (nested_ > 0) {
            // Inside an AGENT's card: deeper ones counted, its end awaited.
            if (begin && after_agent) {
                ++nested_;
                continue;
            }
            if (end) {
                if (--nested_ == 0) {
                    Problem(nested_line_, u"Строка " + Number(nested_line_) +
                                              u": вложенная карточка (AGENT) до строки " +
                                              Number(line) + u" пропущена.");
                    if (!card_->version21) LookForVersion();
                }
                continue;
            }
            if (!begin) continue;
            // A BEGIN:VCARD no AGENT opened: the cards before it were cut off.
            Problem(nested_line_, u"Строка " + Number(nested_line_) +
                                      u": вложенная карточка (AGENT) не закончена, пропущена.");
            nested_ = 0;
        }

        if (begin) {
            if (card_ && after_agent) {
                nested_ = 1;
                nested_line_ = line;
                continue;
            }
            if (card_) Finish(false);
            if (file_.contacts.size() >= limits_.max_contacts) {
                more_cards = true;
                break;
            }
            Begin(line);
        } else if (end) {
            if (card_ && EndsAgain()) {
                Problem(line, u"Строка " + Number(line) +
                                  u": лишний END:VCARD внутри карточки пропущен.");
            } else if (card_) {
                Finish(true);
            } else {
                Problem(line, u"Строка " + Number(line) + u": END:VCARD без BEGIN:VCARD.");
            }
        } else if (!card_) {
            if (IsKept(p.name)) {
                Problem(line, u"Строка " + Number(line) + u": " +
                                  std::u16string(p.name.begin(), p.name.end()) +
                                  u" вне карточки не прочитано.");
            }
        } else if (terminated) {
            // A card's last line that the file cuts off may have lost digits: not taken.
            Handle(p, line);
        }
    }
    if (nested_ > 0) {
        Problem(nested_line_, u"Строка " + Number(nested_line_) +
                                  u": вложенная карточка (AGENT) не закончена, пропущена.");
    }
    if (card_) Finish(false);
    if (!any_card_) Problem(0, u"В файле нет ни одной карточки vCard (BEGIN:VCARD).");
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
