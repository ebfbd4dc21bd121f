#include "contacts/vcardlines.h"

#include <cctype>

namespace velmora {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view TrimAsciiBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view Unquoted(std::string_view s) {
    s = TrimAsciiBlanks(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

bool IsEncodingWord(std::string_view s) {
    return EqualsIgnoringCase(s, "QUOTED-PRINTABLE") || EqualsIgnoringCase(s, "BASE64") ||
           EqualsIgnoringCase(s, "B") || EqualsIgnoringCase(s, "8BIT") ||
           EqualsIgnoringCase(s, "7BIT");
}

// Adds one parameter ("TYPE=CELL,VOICE", "CELL", "TYPE=\"cell,voice\"").
void AddParameter(std::string_view text, VCardProperty& property) {
    text = TrimAsciiBlanks(text);
    if (text.empty()) return;
    const size_t eq = text.find('=');
    std::string name = "TYPE";
    std::string_view values = text;
    if (eq == std::string_view::npos) {
        const std::string_view bare = Unquoted(text);
        if (IsEncodingWord(bare)) {
            property.parameters.emplace_back("ENCODING", std::string(bare));
            return;
        }
    } else {
        name = Upper(TrimAsciiBlanks(text.substr(0, eq)));
        values = text.substr(eq + 1);
        if (name != "TYPE") {
            property.parameters.emplace_back(std::move(name), std::string(Unquoted(values)));
            return;
        }
    }
    // TYPE=a,b, TYPE="a,b" and a bare a,b (TEL;FAX,WORK): a list each way.
    values = Unquoted(values);
    while (true) {
        const size_t comma = values.find(',');
        const std::string_view one = Unquoted(values.substr(0, comma));
        if (!one.empty()) property.parameters.emplace_back(name, std::string(one));
        if (comma == std::string_view::npos) break;
        values.remove_prefix(comma + 1);
    }
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool VCardLines::Next(std::string_view& line, bool& terminated) {
    if (rest_.empty()) return false;
    ++line_number_;
    const size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = rest_;
        rest_ = {};
        terminated = false;
        return true;
    }
    line = rest_.substr(0, end);
    size_t skip = 1;
    if (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n') skip = 2;
    rest_.remove_prefix(end + skip);
    terminated = true;
    return true;
}

std::string_view VCardProperty::Parameter(std::string_view wanted) const {
    for (const auto& [n, v] : parameters) {
        if (n == wanted) return v;
    }
    return {};
}

bool VCardProperty::HasParameter(std::string_view wanted, std::string_view wanted_value) const {
    for (const auto& [n, v] : parameters) {
        if (n == wanted && EqualsIgnoringCase(v, wanted_value)) return true;
    }
    return false;
}

bool ParseVCardProperty(std::string_view line, VCardProperty& property) {
    property.group.clear();
    property.name.clear();
    property.parameters.clear();
    property.value = {};

    // The name: up to the first ";" or ":".
    const size_t name_end = line.find_first_of(";:");
    if (name_end == std::string_view::npos) return false;
    std::string_view name = TrimAsciiBlanks(line.substr(0, name_end));
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        property.group = Upper(name.substr(0, dot));
        name.remove_prefix(dot + 1);
    }
    if (name.empty()) return false;
    property.name = Upper(name);

    // The parameters: ";"-separated up to the first ":" outside double quotes.
    size_t i = name_end;
    size_t start = i + 1;
    bool quoted = false;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ';' || c == ':')) {
            if (i > name_end) AddParameter(line.substr(start, i - start), property);
            start = i + 1;
            if (c == ':') {
                property.value = line.substr(i + 1);
                return true;
            }
        }
        ++i;
    }
    // A stray double quote hid the ":": take the first one after the name, as if no parameter
    // were quoted.
    const size_t colon = line.find(':', name_end);
    if (colon == std::string_view::npos) return false;
    property.parameters.clear();
    size_t from = name_end + 1;
    while (from <= colon) {
        size_t semi = line.find(';', from);
        if (semi == std::string_view::npos || semi > colon) semi = colon;
        if (from < semi) AddParameter(line.substr(from, semi - from), property);
        from = semi + 1;
    }
    property.value = line.substr(colon + 1);
    return true;
}

}  // namespace velmora
