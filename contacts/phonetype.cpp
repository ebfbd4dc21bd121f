/*
 * Translates a phone's kinds, kept as bits in one uint16_t, to and from vCard TYPE words and iOS
 * labels, and into Russian words for the note. Two constant tables drive the vCard and iOS
 * lookups, and text that matches no row gives 0, so a caller can OR the results together.
 * PhoneNote builds on KindWords and adds the phone's own label after it.
 */
#include "contacts/phonetype.h"

#include <array>
#include <cctype>

namespace velmora {

namespace {

struct TypeName {
    std::string_view type;
    uint16_t kinds;
};

// The first of the names of one kind is the one the writer uses.
constexpr std::array<TypeName, 8> kTypes = {{
    {"CELL", kCell},
    {"MOBILE", kCell},
    {"WORK", kWork},
    {"HOME", kHome},
    {"FAX", kFax},
    {"PAGER", kPager},
    {"MAIN", kMain},
    {"OTHER", kOther},
}};

struct IosLabel {
    std::u16string_view name;
    uint16_t kinds;
};

// One label can carry two bits, a place and a device, so these rows do not map one to one onto
// kTypes.
constexpr std::array<IosLabel, 9> kIosLabels = {{
    {u"Mobile", kCell},
    {u"Home", kHome},
    {u"Work", kWork},
    {u"Main", kMain},
    {u"HomeFAX", kHome | kFax},
    {u"WorkFAX", kWork | kFax},
    {u"OtherFAX", kOther | kFax},
    {u"Pager", kPager},
    {u"Other", kOther},
}};

constexpr std::u16string_view kIosOpen = u"_$!<";
constexpr std::u16string_view kIosClose = u">!$_";

// Only a is raised to upper case, so b must be upper case already, as the names in kTypes are. The
// casts matter because toupper is undefined for a negative char.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
            return false;
    }
    return true;
}

// A wrapped label has at least 4 + 4 characters, so the length IosInside works out cannot go below
// zero; "_$!<>!$_" counts as wrapped and holds an empty name.
bool IsIosWrapped(std::u16string_view label) {
    return label.size() >= kIosOpen.size() + kIosClose.size() && label.starts_with(kIosOpen) &&
           label.ends_with(kIosClose);
}

// The name inside an iOS label's wrapping; only for a label IsIosWrapped says is one.
std::u16string_view IosInside(std::u16string_view label) {
    return label.substr(kIosOpen.size(), label.size() - kIosOpen.size() - kIosClose.size());
}

// words += ", " + word, without a leading comma.
void AddWord(std::u16string& words, std::u16string_view word) {
    if (!words.empty()) words += u", ";
    words += word;
}

}  // namespace

uint16_t PhoneKindOfType(std::string_view type) {
    for (const TypeName& t : kTypes) {
        if (SameLetters(type, t.type)) return t.kinds;
    }
    return 0;
}

std::string TypeParameterValue(uint16_t kinds) {
    std::string out;
    uint16_t written = 0;
    for (const TypeName& t : kTypes) {
        // written stops a second name for the same kind: kCell writes CELL, then MOBILE is skipped
        // since its bit is already there. The order of the output is the table's, not the
        // caller's.
        if ((kinds & t.kinds) == 0 || (written & t.kinds) != 0) continue;
        if (!out.empty()) out += ',';
        out += t.type;
        written |= t.kinds;
    }
    return out;
}

uint16_t IosLabelKinds(std::u16string_view label) {
    if (!IsIosWrapped(label)) return 0;
    const std::u16string_view name = IosInside(label);
    for (const IosLabel& l : kIosLabels) {
        // Compared exactly, unlike the vCard types: "_$!<mobile>!$_" gives 0.
        if (name == l.name) return l.kinds;
    }
    return 0;
}

std::u16string IosLabelName(std::u16string_view label) {
    if (!IsIosWrapped(label)) return std::u16string(label);
    return std::u16string(IosInside(label));
}

std::u16string PhoneNote(const VCardPhone& phone) {
    std::u16string note = KindWords(phone.kinds);
    // With no kinds the note is still empty, so AddWord puts in no comma and the label stands
    // alone.
    if (!phone.label.empty()) AddWord(note, phone.label);
    return note;
}

// Collects the places and the devices apart, so that the place words come before the device words:
// kHome | kWork | kCell gives "домашний, рабочий мобильный". A comma joins words within a group, a
// blank joins the two groups.
std::u16string KindWords(uint16_t kinds) {
    std::u16string place;
    if (kinds & kHome) AddWord(place, u"домашний");
    if (kinds & kWork) AddWord(place, u"рабочий");
    if (kinds & kOther) AddWord(place, u"другой");
    std::u16string what;
    if (kinds & kCell) AddWord(what, u"мобильный");
    if (kinds & kMain) AddWord(what, u"основной");
    if (kinds & kFax) AddWord(what, u"факс");
    if (kinds & kPager) AddWord(what, u"пейджер");
    if (place.empty()) return what;
    if (what.empty()) return place;
    return place + u" " + what;
}

}  // namespace velmora
