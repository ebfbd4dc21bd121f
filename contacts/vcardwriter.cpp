#include "contacts/vcardwriter.h"

#include <array>
#include <string_view>

#include "contacts/phonetype.h"
#include "contacts/unicode.h"
#include "contacts/vcardname.h"

namespace velmora {

namespace {

constexpr size_t kFoldAt = 75;

std::string EscapeText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'\\':
                out += u"\\\\";
                break;
            case u',':
                out += u"\\,";
                break;
            case u';':
                out += u"\\;";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                break;
            default:
                out.push_back(c);
        }
    }
    return Utf16ToUtf8(out);
}

// Appends one content line, folded so that no line exceeds 75 bytes, and never inside a UTF-8
// sequence.
void AppendLine(std::string& out, std::string_view line) {
    size_t limit = kFoldAt;
    while (line.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        if (cut == 0) cut = limit;  // not UTF-8 at all: cut where the limit is
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = kFoldAt - 1;  // the blank that begins a continuation counts
    }
    out.append(line);
    out += "\r\n";
}

// Line breaks, carriage returns and tabs would not read back as themselves; the reader turns
// them into blanks, and so does the writer.
std::u16string OneLine(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    }
    return out;
}

}  // namespace

std::string WriteVCards(const std::vector<VCardContact>& contacts) {
    std::string out;
    for (const VCardContact& contact : contacts) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        AppendLine(out, "FN:" + EscapeText(OneLine(contact.name)));
        std::string n = "N:";
        const std::array<std::u16string, 5> parts = PartsOfName(OneLine(contact.name));
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) n += ';';
            n += EscapeText(parts[i]);
        }
        AppendLine(out, n);
        int item = 0;
        for (const VCardPhone& phone : contact.phones) {
            std::string group;
            if (!phone.label.empty()) group = "item" + std::to_string(++item) + ".";
            std::string line = group + "TEL";
            const std::string types = TypeParameterValue(phone.kinds);
            if (!types.empty()) line += ";TYPE=" + types;
            line += ':';
            line += Utf16ToUtf8(OneLine(phone.number));
            AppendLine(out, line);
            if (!group.empty()) {
                AppendLine(out, group + "X-ABLabel:" + EscapeText(OneLine(phone.label)));
            }
        }
        if (!contact.note.empty()) AppendLine(out, "NOTE:" + EscapeText(OneLine(contact.note)));
        out += "END:VCARD\r\n";
    }
    return out;
}

}  // namespace velmora
