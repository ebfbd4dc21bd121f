#pragma once

// Deterministic test tables for the benchmarks: operator-like rows of three "|"-separated
// columns ending in CR LF, with Windows-1251 Cyrillic words in both cases, Latin words, web
// addresses, numbers and empty cells, about 45 bytes a row.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

namespace datagen_detail {

// splitmix64: the same sequence on every platform and standard library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, n) for n far below 2^32.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }

private:
    uint64_t state_;
};

// UTF-8 Cyrillic (U+0400..U+045F) and ASCII to Windows-1251; enough for the word lists below.
inline std::string Utf8CyrillicToCp1251(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80 || i + 1 >= utf8.size()) {
            out += static_cast<char>(c);
            continue;
        }
        const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        if (cp >= 0x410 && cp <= 0x44F) {
            out += static_cast<char>(0xC0 + (cp - 0x410));
        } else if (cp == 0x401) {
            out += static_cast<char>(0xA8);
        } else if (cp == 0x451) {
            out += static_cast<char>(0xB8);
        } else {
            out += '?';
        }
    }
    return out;
}

// Upper-cases Windows-1251 Cyrillic and ASCII letters.
inline std::string UpperCp1251(std::string text) {
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') {
            ch = static_cast<char>(c - 32);
        } else if (c >= 0xE0) {
            ch = static_cast<char>(c - 32);
        } else if (c == 0xB8) {
            ch = static_cast<char>(0xA8);
        }
    }
    return text;
}

inline const std::vector<std::string>& CyrillicWords() {
    static const std::vector<std::string> words = [] {
        const char* const utf8[] = {
            "абонент", "баланс",  "звонок",   "сообщение", "оператор", "тариф",  "номер",
            "связь",   "платёж",  "счёт",     "пакет",     "минуты",   "регион", "Москва",
            "Киев",    "Минск",   "ёлка",     "щит",       "жёлтый",   "эфир",   "юг",
            "ясный",   "цифра",   "хорошо",   "шаг",       "фон",      "чай",    "ъ",
            "услуга",  "роуминг", "интернет", "отправить", "получить", "пароль", "вход",
        };
        std::vector<std::string> out;
        for (const char* w : utf8) out.push_back(Utf8CyrillicToCp1251(w));
        return out;
    }();
    return words;
}

inline const std::vector<std::string>& LatinWords() {
    static const std::vector<std::string> words = {
        "alpha", "Beta",  "gamma", "SMS",   "gateway", "Mobile", "net",   "send",
        "login", "Token", "proxy", "relay", "queue",   "Zeta",   "omega", "x",
    };
    return words;
}

inline const std::vector<std::string>& Hosts() {
    static const std::vector<std::string> hosts = {
        "mts.ru", "beeline.ru", "megafon.ru", "tele2.ru", "life.com.by", "kyivstar.ua",
    };
    return hosts;
}

inline std::string Word(Random& rnd) {
    const uint32_t kind = rnd.Below(10);
    if (kind < 6) {
        const auto& w = CyrillicWords();
        std::string s = w[rnd.Below(static_cast<uint32_t>(w.size()))];
        const uint32_t casing = rnd.Below(4);
        if (casing == 0) return UpperCp1251(s);
        if (casing == 1) return UpperCp1251(s.substr(0, 1)) + s.substr(1);
        return s;
    }
    const auto& w = LatinWords();
    return w[rnd.Below(static_cast<uint32_t>(w.size()))];
}

inline std::string Number(Random& rnd) {
    switch (rnd.Below(4)) {
        case 0:
            return std::to_string(rnd.Below(100000));
        case 1:
            return "-" + std::to_string(rnd.Below(10000));
        case 2: {
            const uint32_t frac = rnd.Below(100);
            return std::to_string(rnd.Below(1000)) + (frac < 10 ? ".0" : ".") +
                   std::to_string(frac);
        }
        default:
            return "-" + std::to_string(rnd.Below(100)) + "." + std::to_string(rnd.Below(10));
    }
}

inline std::string Address(Random& rnd) {
    const auto& h = Hosts();
    std::string s = "http://www.";
    s += h[rnd.Below(static_cast<uint32_t>(h.size()))];
    static const char* const kPaths[] = {"", "/sms", "/sms/send.php", "/web/login?lang=ru"};
    s += kPaths[rnd.Below(4)];
    return s;
}

inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace datagen_detail

// rows lines of three "|"-separated cells, each line ending in CR LF; the same (rows, seed)
// gives the same bytes on every machine. Column 0 is a name of two to four words, column 1 a
// number (integers, decimals with a point, negatives) or empty, column 2 a web address, a word,
// a number or empty.
inline std::string GenerateTable(int32_t rows, uint32_t seed = 1) {
    using namespace datagen_detail;
    Random rnd(seed);
    std::string out;
    if (rows > 0) out.reserve(static_cast<size_t>(rows) * 48);
    for (int32_t r = 0; r < rows; ++r) {
        out += Word(rnd);
        for (uint32_t extra = 1 + rnd.Below(3); extra > 0; --extra) {
            out += ' ';
            out += Word(rnd);
        }
        out += '|';
        if (rnd.Below(8) != 0) out += Number(rnd);
        out += '|';
        switch (rnd.Below(8)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                out += Address(rnd);
                break;
            case 5:
                out += Word(rnd);
                break;
            case 6:
                out += Number(rnd);
                break;
            default:
                break;  // empty cell
        }
        out += "\r\n";
    }
    return out;
}

namespace datagen_detail {

inline const std::vector<std::string>& YoWords() {
    static const std::vector<std::string> words = [] {
        const char* const utf8[] = {
            "ёлка",  "жёлтый", "платёж",  "счёт", "всё",  "её",     "ещё",
            "Алёна", "Фёдор",  "зелёный", "Ёж",   "учёт", "чёрный", "лёд",
        };
        std::vector<std::string> out;
        for (const char* w : utf8) out.push_back(Utf8CyrillicToCp1251(w));
        return out;
    }();
    return words;
}

// A Russian word without ё, in any of three casings.
inline std::string RussianWord(Random& rnd) {
    const auto& w = CyrillicWords();
    std::string s;
    do {
        s = w[rnd.Below(static_cast<uint32_t>(w.size()))];
    } while (s.find('\xB8') != std::string::npos);
    const uint32_t casing = rnd.Below(4);
    if (casing == 0) return UpperCp1251(s);
    if (casing == 1) return UpperCp1251(s.substr(0, 1)) + s.substr(1);
    return s;
}

inline std::string LatinWord(Random& rnd) {
    const auto& w = LatinWords();
    return w[rnd.Below(static_cast<uint32_t>(w.size()))];
}

// Numbers as users type them: integers, decimals, signs and exponents ("-6E+23", "1.5e-7").
inline std::string RealNumber(Random& rnd) {
    std::string s = rnd.Below(3) == 0 ? "-" : "";
    switch (rnd.Below(4)) {
        case 0:
            return s + std::to_string(rnd.Below(1000000));
        case 1:
            return s + std::to_string(rnd.Below(10000)) + "." + std::to_string(rnd.Below(100));
        case 2:
            return s + std::to_string(1 + rnd.Below(9)) + "E" + (rnd.Below(2) == 0 ? "+" : "-") +
                   std::to_string(rnd.Below(30));
        default:
            return s + std::to_string(rnd.Below(10)) + "." + std::to_string(rnd.Below(1000)) + "e" +
                   (rnd.Below(2) == 0 ? "+" : "-") + std::to_string(rnd.Below(300));
    }
}

inline std::string RealAddress(Random& rnd) {
    const auto& h = Hosts();
    std::string s = rnd.Below(2) == 0 ? "http://" : "https://";
    if (rnd.Below(2) == 0) s += "www.";
    s += h[rnd.Below(static_cast<uint32_t>(h.size()))];
    static const char* const kPaths[] = {"/", "/sms", "/sms/send.php", "/web/login", "/cgi-bin/a"};
    s += kPaths[rnd.Below(5)];
    switch (rnd.Below(3)) {
        case 0:
            break;
        case 1:
            s += "?lang=ru";
            break;
        default:
            s += "?to=" + std::to_string(79000000 + rnd.Below(999999)) +
                 "&id=" + std::to_string(rnd.Below(1000));
    }
    return s;
}

}  // namespace datagen_detail

// A table that looks like users' tables: rows lines of three "|"-separated cells ending in
// CR LF, about 45 bytes a row, the same bytes for the same (rows, seed) on every machine.
// Column 0 mixes Russian words (about 11% of the rows hold a word with ё), web addresses with
// their ":/.?=&", numbers such as "-6E+23" and Latin words; column 1 a name of two to four
// words or empty; column 2 a number, sometimes a word or empty. yo false makes every ё an е (and Ё
// an Е), leaving all else as it is.
inline std::string GenerateRealTable(int32_t rows, uint32_t seed = 1, bool yo = true) {
    using namespace datagen_detail;
    Random rnd(seed);
    std::string out;
    if (rows > 0) out.reserve(static_cast<size_t>(rows) * 48);
    for (int32_t r = 0; r < rows; ++r) {
        const size_t row_start = out.size();
        const uint32_t kind = rnd.Below(100);
        if (kind < 11) {
            // A Russian phrase with a ё word somewhere in it.
            const auto& yo_words = YoWords();
            const uint32_t words = 2 + rnd.Below(3);
            const uint32_t at = rnd.Below(words);
            for (uint32_t w = 0; w < words; ++w) {
                if (w > 0) out += ' ';
                out += w == at ? yo_words[rnd.Below(static_cast<uint32_t>(yo_words.size()))]
                               : RussianWord(rnd);
            }
        } else if (kind < 50) {
            for (uint32_t w = 2 + rnd.Below(3); w > 0; --w) {
                out += RussianWord(rnd);
                if (w > 1) out += ' ';
            }
        } else if (kind < 72) {
            out += RealAddress(rnd);
        } else if (kind < 86) {
            out += RealNumber(rnd);
        } else {
            for (uint32_t w = 1 + rnd.Below(2); w > 0; --w) {
                out += LatinWord(rnd);
                if (w > 1) out += ' ';
            }
        }
        out += '|';
        if (rnd.Below(5) != 0) {
            for (uint32_t w = 2 + rnd.Below(3); w > 0; --w) {
                out += rnd.Below(3) != 0 ? RussianWord(rnd) : LatinWord(rnd);
                if (w > 1) out += ' ';
            }
        }
        out += '|';
        const uint32_t last = rnd.Below(10);
        if (last < 7) {
            out += RealNumber(rnd);
        } else if (last < 9) {
            out += RussianWord(rnd);
        }
        out += "\r\n";
        if (!yo) {
            for (size_t i = row_start; i < out.size(); ++i) {
                if (out[i] == '\xB8') out[i] = '\xE5';
                if (out[i] == '\xA8') out[i] = '\xC5';
            }
        }
    }
    return out;
}

// The same text converted from Windows-1251 to UTF-8 (for tools such as GNU sort).
inline std::string Cp1251ToUtf8(std::string_view cp1251) {
    static const uint16_t kHigh[128] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
        0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
        0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
        0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
        0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
        0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
        0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    };
    std::string out;
    out.reserve(cp1251.size() + cp1251.size() / 2);
    for (const char ch : cp1251) {
        const auto c = static_cast<unsigned char>(ch);
        datagen_detail::AppendUtf8(out, c < 0x80 ? c : kHigh[c - 0x80]);
    }
    return out;
}

// GenerateTable(rows, seed) in UTF-8.
inline std::string GenerateTableUtf8(int32_t rows, uint32_t seed = 1) {
    return Cp1251ToUtf8(GenerateTable(rows, seed));
}

// Writes bytes to path, replacing it; throws std::runtime_error when it cannot.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path.string());
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velmora::bench
