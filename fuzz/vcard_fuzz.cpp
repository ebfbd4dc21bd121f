// Arbitrary bytes through the vCard reader, then the writer and the reader again: whatever the
// reader makes of a file, writing it and reading that back must give the same contacts, with
// nothing to complain about (but, for no cards, that there are none), and writing those once
// more the same bytes. Every text the reader gives is one line without blanks around it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contacts/unicode.h"
#include "contacts/vcardreader.h"
#include "contacts/vcardwriter.h"

namespace {

using velmora::VCardContact;

bool OneTidyLine(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\t') return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return velmora::TrimBlanks(text).size() == text.size();
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velmora::VCardLimits limits;
    limits.max_contacts = 2000;
    limits.max_phones = 4000;
    const velmora::VCardFile first = velmora::ReadVCards(bytes, limits);
    Check(first.contacts.size() <= limits.max_contacts);
    Check(first.problems.size() <= limits.max_problems + 1);
    size_t phones = 0;
    for (const VCardContact& c : first.contacts) {
        Check(OneTidyLine(c.name) && c.name.size() <= limits.max_text);
        Check(OneTidyLine(c.note) && c.note.size() <= limits.max_text);
        for (const velmora::VCardPhone& p : c.phones) {
            Check(!p.number.empty() && OneTidyLine(p.number) && OneTidyLine(p.label));
            Check((p.kinds & ~velmora::kAllPhoneKinds) == 0);
        }
        phones += c.phones.size();
    }
    Check(phones <= limits.max_phones);

    const std::string written = velmora::WriteVCards(first.contacts);
    const velmora::VCardFile second = velmora::ReadVCards(written, limits);
    Check(second.contacts == first.contacts);
    // Nothing to say of what the writer wrote, but that a file without cards has none.
    Check(second.problems.size() == (first.contacts.empty() ? 1u : 0u));
    Check(velmora::WriteVCards(second.contacts) == written);
    return 0;
}
