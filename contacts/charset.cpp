#include "contacts/charset.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdint>

#include "contacts/unicode.h"
#include "grid/text.h"

namespace velmora {

namespace {

// A name ICU could look up: a few dozen letters, digits and punctuation. Anything else is not
// a character set's name and is not handed to ICU.
constexpr size_t kMaxName = 40;

bool Plausible(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '_' && c != '.' && c != ':') return false;
    }
    return true;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// UTF-8 without its malformed sequences, which are counted. A U+FFFD the bytes spell stays.
std::u16string Utf8Dropping(std::string_view bytes, size_t& dropped) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int64_t>(bytes.size());
    for (int64_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c < 0) {
            ++dropped;
        } else if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

// Whether bytes that are not valid UTF-8 still read as UTF-8 with a few bad bytes: more whole
// sequences of two bytes or more than malformed ones. Windows-1251 text seldom forms a whole
// sequence ("Лёва" is CB B8 E2 E0: one, against two malformed bytes).
bool MostlyUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int64_t>(bytes.size());
    int64_t whole = 0;
    int64_t bad = 0;
    for (int64_t i = 0; i < n;) {
        const int64_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c < 0) {
            ++bad;
        } else if (i - start > 1) {
            ++whole;
        }
    }
    return whole > bad;
}

// UTF-7 and the UTF-16 and UTF-32 sets can spell half a surrogate pair, which no text of ours
// holds: it becomes U+FFFD, as a malformed byte of the set does.
void ReplaceLoneSurrogates(std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(text[i])) {
            text[i] = u'\uFFFD';
        }
    }
}

}  // namespace

struct CharsetDecoder::Converter {
    UConverter* converter = nullptr;  // null: ICU does not know the name
    bool utf8 = false;
    ~Converter() {
        if (converter != nullptr) ucnv_close(converter);
    }
};

CharsetDecoder::CharsetDecoder() = default;
CharsetDecoder::~CharsetDecoder() = default;

CharsetDecoder::Converter* CharsetDecoder::Find(std::string_view charset) {
    const std::string key = Upper(charset);
    auto found = converters_.find(key);
    if (found != converters_.end()) return found->second.get();
    // A file naming more sets than ICU has is hostile; what it names beyond this is taken as
    // unknown without being looked up.
    constexpr size_t kMaxConverters = 64;
    if (converters_.size() >= kMaxConverters) return nullptr;
    auto c = std::make_unique<Converter>();
    if (Plausible(key)) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* conv = ucnv_open(key.c_str(), &status);
        if (U_SUCCESS(status) && conv != nullptr) {
            c->converter = conv;
            UErrorCode s2 = U_ZERO_ERROR;
            const char* canonical = ucnv_getName(conv, &s2);
            c->utf8 = U_SUCCESS(s2) && std::string_view(canonical) == "UTF-8";
        } else if (conv != nullptr) {
            ucnv_close(conv);
        }
    }
    return converters_.emplace(key, std::move(c)).first->second.get();
}

std::u16string CharsetDecoder::Decode(std::string_view bytes, std::string_view charset, bool* known,
                                      size_t* dropped) {
    if (known != nullptr) *known = true;
    size_t ignored = 0;
    size_t& bad = dropped != nullptr ? *dropped : ignored;
    bad = 0;
    if (!charset.empty()) {
        Converter* c = Find(charset);
        if (c != nullptr && c->utf8) return Utf8Dropping(bytes, bad);
        if (c != nullptr && c->converter != nullptr) {
            std::u16string out(bytes.size() + 1, u'\0');
            for (int attempt = 0; attempt < 2; ++attempt) {
                ucnv_reset(c->converter);
                UErrorCode status = U_ZERO_ERROR;
                const int32_t n =
                    ucnv_toUChars(c->converter, out.data(), static_cast<int32_t>(out.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
                if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
                    out.assign(static_cast<size_t>(n) + 1, u'\0');
                    continue;
                }
                if (U_SUCCESS(status)) {
                    out.resize(static_cast<size_t>(n));
                    ReplaceLoneSurrogates(out);
                    return out;
                }
                break;
            }
        }
        if (known != nullptr) *known = false;
    }
    if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
    if (MostlyUtf8(bytes)) return Utf8Dropping(bytes, bad);
    return Cp1251ToUtf16(bytes);
}

}  // namespace velmora
