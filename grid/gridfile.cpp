// Delimited text files of TmStrGrid: SaveToFile and LoadFromFile.
//
// Reading: a line ends at LF; every CR is dropped (the one before an LF is part of the line
// end, any other one is simply not taken); a line whose text, once its CRs are dropped, would
// begin with the byte 0x1A ends the file there. Elsewhere in a line 0x1A is an ordinary byte.
//
// Not every written file reads back into the same cells: a row whose line is empty (a
// one-column grid's empty row) is skipped, so the rows after it move up; a cell holding the
// separator, a CR or an LF splits or loses bytes; a cell 0 that begins with 0x1A ends the
// file. What a load gives, saved again, does read back the same: loaded cells hold none of
// these and a loaded row is never empty.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "grid/atomicfile.h"
#include "grid/internal/cellstore.h"
#include "grid/internal/check.h"
#include "grid/mStrGrid.h"

namespace velmora {

namespace {

constexpr size_t kReadChunk = size_t{256} << 10;
constexpr char kEndOfFile = '\x1A';

// The pieces of a line split at a separator, left to right, as ModifyRow splits it: pieces past
// column INT32_MAX - 1 are dropped and the count stops at INT32_MAX.
class Splitter {
public:
    Splitter(std::string_view text, std::string_view sep) : text_(text), sep_(sep) {}

    // The next piece, or false when every piece has been given.
    bool Next(std::string_view& piece) {
        if (done_) return false;
        const char* found = nullptr;
        if (sep_.size() == 1) {
            found = static_cast<const char*>(std::memchr(text_.data(), sep_[0], text_.size()));
        } else if (!sep_.empty()) {
            found = static_cast<const char*>(
                ::memmem(text_.data(), text_.size(), sep_.data(), sep_.size()));
        }
        if (found == nullptr) {
            piece = text_;
            done_ = true;
        } else {
            const auto at = static_cast<size_t>(found - text_.data());
            piece = text_.substr(0, at);
            text_.remove_prefix(at + sep_.size());
            if (index_ == INT32_MAX - 1) done_ = true;
        }
        ++index_;
        return true;
    }

private:
    std::string_view text_;
    std::string_view sep_;
    int32_t index_ = 0;
    bool done_ = false;
};

// Reads a file descriptor in chunks and holds what it read: whole lines for a bulk pass, or its
// LF-ended lines one by one (Next). A line longer than the buffer grows it (realloc, so large
// blocks are remapped, not copied); it shrinks back once such a line is consumed. A failed read
// is taken as the end of the data. kSlack bytes past the held ones can be read (they are no part
// of the file), which lets a scan look at a line 64 bytes at a time and a cell take its text with
// whole-vector loads.
class LineReader {
public:
    static constexpr size_t kSlack = internal::CellStore::kFreshPadding;

    // first_capacity: the buffer's first size (the whole of a small file, at most a chunk).
    LineReader(int fd, size_t first_capacity) : fd_(fd), first_capacity_(first_capacity) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { std::free(data_); }

    // Why the data ended early: a failed read or no memory for a longer line; clear otherwise.
    std::error_code Error() const { return error_; }

    // The bytes read and not yet consumed; the caller may change them.
    char* Held(size_t& size) {
        size = len_ - pos_;
        return data_ + pos_;
    }
    void Consume(size_t n) {
        pos_ += n;
        scan_ = std::max(scan_, pos_);
    }
    // Whether every byte of the data has been read (or a read failed).
    bool Ended() const { return eof_; }

    // The next line without its LF (the last one may have none), or false at the end. The
    // bytes stay valid, and may be changed by the caller, until the next call.
    bool Next(char*& line, size_t& size) {
        for (;;) {
            if (scan_ < len_) {
                if (auto* lf = static_cast<char*>(std::memchr(data_ + scan_, '\n', len_ - scan_))) {
                    line = data_ + pos_;
                    size = static_cast<size_t>(lf - line);
                    pos_ = scan_ = static_cast<size_t>(lf - data_) + 1;
                    return true;
                }
                scan_ = len_;
            }
            if (eof_) {
                if (pos_ == len_) return false;
                line = data_ + pos_;
                size = len_ - pos_;
                pos_ = scan_ = len_;
                return true;
            }
            Fill();
        }
    }

    // Moves the held bytes to the front and reads after them, growing the buffer when they fill
    // it; sets Ended() when nothing more came.
    void Fill() {
        if (pos_ > 0) {
            std::memmove(data_, data_ + pos_, len_ - pos_);
            len_ -= pos_;
            scan_ -= pos_;
            pos_ = 0;
        }
        if (cap_ > 4 * kReadChunk && len_ < kReadChunk) Resize(kReadChunk);
        if (len_ == cap_ && !Resize(cap_ == 0 ? first_capacity_ : cap_ * 2)) {
            error_ = std::make_error_code(std::errc::not_enough_memory);
            eof_ = true;
            return;
        }
        for (;;) {
            const ssize_t n = ::read(fd_, data_ + len_, std::min(cap_ - len_, kReadChunk));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = std::error_code(errno, std::generic_category());
            if (n <= 0) {
                eof_ = true;
            } else {
                len_ += static_cast<size_t>(n);
            }
            return;
        }
    }

private:
    bool Resize(size_t cap) {
        void* grown = std::realloc(data_, cap + kSlack);
        if (grown == nullptr) return false;
        data_ = static_cast<char*>(grown);
        cap_ = cap;
        return true;
    }

    int fd_;
    size_t first_capacity_;
    char* data_ = nullptr;
    size_t cap_ = 0;
    size_t len_ = 0;   // bytes held
    size_t pos_ = 0;   // start of the line not yet handed out
    size_t scan_ = 0;  // bytes before this hold no LF of the current line
    bool eof_ = false;
    std::error_code error_;
};

// Writes the offsets base + i of the set bits i of hits to out, in order, and returns their
// number. Eight are written whatever hits holds (those past the number are scratch), so that a
// 64-byte block of a table takes the same path almost every time.
[[gnu::always_inline]] inline size_t PutOffsets(uint64_t hits, uint32_t base, uint32_t* out) {
    const auto count = static_cast<size_t>(__builtin_popcountll(hits));
    // The top bit keeps the count of trailing zeros defined once every hit is written.
    for (size_t j = 0; j < 8; ++j) {
        out[j] = base + static_cast<uint32_t>(__builtin_ctzll(hits | uint64_t{1} << 63));
        hits &= hits - 1;
    }
    for (size_t j = 8; j < count; ++j) {
        out[j] = base + static_cast<uint32_t>(__builtin_ctzll(hits));
        hits &= hits - 1;
    }
    return count;
}

// The bits of the bytes of the 64-byte block at `at` that lie before size.
[[gnu::always_inline]] inline uint64_t ValidBits(size_t size, size_t at) {
    return size - at >= 64 ? ~uint64_t{0} : (uint64_t{1} << (size - at)) - 1;
}

// FindMarks*: the offsets of the bytes of [p, p + size) that end a piece or mark a line (sep,
// CR, LF), in order, written to out (room for size + 64 of them) and counted. They read up to
// 63 bytes past size.
size_t FindMarksBytes(const char* p, size_t size, char sep, uint32_t* out) {
    size_t n = 0;
    for (size_t at = 0; at < size; ++at)
        if (p[at] == sep || p[at] == '\r' || p[at] == '\n') out[n++] = static_cast<uint32_t>(at);
    return n;
}

#if defined(__SSE2__)
size_t FindMarksSse2(const char* p, size_t size, char sep, uint32_t* out) {
    const __m128i seps = _mm_set1_epi8(sep);
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    size_t n = 0;
    for (size_t at = 0; at < size; at += 64) {
        uint64_t hits = 0;
        for (size_t j = 0; j < 4; ++j) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16 * j));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, seps), _mm_cmpeq_epi8(b, crs)),
                             _mm_cmpeq_epi8(b, lfs));
            hits |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(hit))} << (16 * j);
        }
        n += PutOffsets(hits & ValidBits(size, at), static_cast<uint32_t>(at), out + n);
    }
    return n;
}

// The same with 32-byte vectors and the bit instructions, where the processor has them.
[[gnu::target("avx2,bmi,popcnt")]] size_t FindMarksAvx2(const char* p, size_t size, char sep,
                                                        uint32_t* out) {
    const __m256i seps = _mm256_set1_epi8(sep);
    const __m256i crs = _mm256_set1_epi8('\r');
    const __m256i lfs = _mm256_set1_epi8('\n');
    size_t n = 0;
    for (size_t at = 0; at < size; at += 64) {
        uint64_t hits = 0;
        for (size_t j = 0; j < 2; ++j) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32 * j));
            const __m256i hit = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(b, seps), _mm256_cmpeq_epi8(b, crs)),
                _mm256_cmpeq_epi8(b, lfs));
            hits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hit))} << (32 * j);
        }
        n += PutOffsets(hits & ValidBits(size, at), static_cast<uint32_t>(at), out + n);
    }
    return n;
}

// The same with 64-byte vectors, the offsets of a block's marks packed by the processor (16
// written at a time, whatever the number), where it has the instructions.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt")]] size_t FindMarksAvx512(const char* p,
                                                                              size_t size, char sep,
                                                                              uint32_t* out) {
    const __m512i seps = _mm512_set1_epi8(sep);
    const __m512i crs = _mm512_set1_epi8('\r');
    const __m512i lfs = _mm512_set1_epi8('\n');
    const __m512i at_byte = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    size_t n = 0;
    for (size_t at = 0; at < size; at += 64) {
        const __m512i b = _mm512_loadu_si512(p + at);
        const uint64_t hits = (_mm512_cmpeq_epi8_mask(b, seps) | _mm512_cmpeq_epi8_mask(b, crs) |
                               _mm512_cmpeq_epi8_mask(b, lfs)) &
                              ValidBits(size, at);
        const __m512i packed = _mm512_maskz_compress_epi8(hits, at_byte);
        const __m512i base = _mm512_set1_epi32(static_cast<int>(at));
        const auto count = static_cast<size_t>(__builtin_popcountll(hits));
        // The zero-masked forms: the plain ones start from an undefined vector, which GCC 12
        // warns about.
        for (size_t j = 0; j < 4; ++j) {
            const __m128i quarter = j == 0   ? _mm512_maskz_extracti32x4_epi32(0xF, packed, 0)
                                    : j == 1 ? _mm512_maskz_extracti32x4_epi32(0xF, packed, 1)
                                    : j == 2 ? _mm512_maskz_extracti32x4_epi32(0xF, packed, 2)
                                             : _mm512_maskz_extracti32x4_epi32(0xF, packed, 3);
            _mm512_storeu_si512(
                out + n + 16 * j,
                _mm512_add_epi32(_mm512_maskz_cvtepu8_epi32(0xFFFF, quarter), base));
            if (16 * (j + 1) >= count) break;
        }
        n += count;
    }
    return n;
}
#endif

using FindMarksFn = size_t (*)(const char*, size_t, char, uint32_t*);

#if defined(__SSE2__)
bool HasAvx512Marks() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}
#endif

// For the checks: whether every way of finding the marks finds what a byte at a time does.
[[maybe_unused]] bool MarksAgree(const char* p, size_t size, char sep) {
    std::vector<uint32_t> want(size + 64);
    std::vector<uint32_t> got(size + 64);
    const size_t n = FindMarksBytes(p, size, sep, want.data());
    std::vector<FindMarksFn> ways;
#if defined(__SSE2__)
    ways.push_back(FindMarksSse2);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("popcnt"))
        ways.push_back(FindMarksAvx2);
    if (HasAvx512Marks()) ways.push_back(FindMarksAvx512);
#endif
    for (FindMarksFn way : ways)
        if (way(p, size, sep, got.data()) != n ||
            !std::equal(want.begin(), want.begin() + n, got.begin()))
            return false;
    return true;
}

FindMarksFn PickFindMarks() {
#if defined(__SSE2__)
    __builtin_cpu_init();
    if (HasAvx512Marks()) return FindMarksAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("popcnt"))
        return FindMarksAvx2;
    return FindMarksSse2;
#else
    return FindMarksBytes;
#endif
}

// Removes every CR from the bytes in place and returns the new length.
size_t DropCarriageReturns(char* line, size_t size) {
    while (size > 0 && line[size - 1] == '\r') --size;
    char* cr = static_cast<char*>(std::memchr(line, '\r', size));
    if (cr == nullptr) return size;
    char* out = cr;
    for (const char* in = cr; in != line + size; ++in)
        if (*in != '\r') *out++ = *in;
    return static_cast<size_t>(out - line);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Appends count copies of sep. Out: the AtomicFileWriter, or one of its Parts.
template <class Out>
void AppendSeparators(Out& out, std::string_view sep, int64_t count) {
    if (sep.empty() || count <= 0) return;
    if (sep.size() == 1) {
        for (; count > 0; --count) out.Append(sep[0]);
        return;
    }
    for (; count > 0; --count) out.Append(sep);
}

// Writes rows with a one-byte separator straight into the writer's buffer. A cell's text has 16
// readable bytes from its start (cell.h), so a text of up to 32 bytes, most of a table's, is
// copied as two 16-byte pieces that overlap as far as it is short, with no branch on its length
// or kind, and a line is built without a call a cell. Before each cell Fits checks the room for
// its text and kRoom bytes more, which every write of the cell stays inside; the bytes of one
// line may straddle two buffers.
template <class Out>
class LineWriter {
public:
    LineWriter(Out& out, char sep) : out_(out), sep_(sep) {
        VELMORA_GRID_ASSERT(out.BufferSize() >= kMaxBuffered + kRoom,
                            "the writer's buffer holds any text the line writer buffers");
    }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;
    ~LineWriter() { Done(); }

    // Appends the row's line when it stores no cell past its dense part: cols cells split by the
    // separator, then CR LF. False, with nothing appended, for a row with far cells. Stops short
    // once the writer has failed (its commit then fails).
    bool Row(internal::CellStore::RowView row, int32_t cols) {
        size_t n = 0;
        const internal::Cell* cells = row.OnlyDense(n);
        if (cells == nullptr && n == 0 && !row.Empty()) return false;
        n = std::min(n, static_cast<size_t>(cols));
        // The buffer was last read by the writer thread, on another core: ask for its lines
        // ahead of the stores (about 2 ms of 17 at 10^6 rows).
        if (at_ != nullptr) __builtin_prefetch(at_ + 1536, 1);
        for (size_t c = 0; c < n; ++c) {
            const std::string_view text = cells[c].view();
            if (!Fits(text.size())) [[unlikely]] {
                if (text.size() > kMaxBuffered) {
                    Done();
                    if (c > 0) out_.Append(sep_);
                    out_.Append(text);
                    continue;
                }
                if (!Refill(text.size())) return true;
            }
            if (c > 0) *at_++ = sep_;
            Copy(text);
        }
        // The empty cells after the last stored one: a separator before each but column 0.
        for (size_t c = std::max<size_t>(n, 1); c < static_cast<size_t>(cols); ++c) {
            if (!Fits(0) && !Refill(0)) return true;
            *at_++ = sep_;
        }
        if (!Fits(0) && !Refill(0)) return true;
        at_[0] = '\r';
        at_[1] = '\n';
        at_ += 2;
        return true;
    }

    // Hands what is formatted to the writer, before anything is appended to it another way.
    void Done() {
        if (start_ != nullptr) out_.Advance(static_cast<size_t>(at_ - start_));
        start_ = at_ = end_ = nullptr;
    }

private:
    // Room past a text for the separator before it, the widest copy's overrun (two 16-byte
    // pieces) and a line end.
    static constexpr size_t kRoom = 1 + 32;
    // Longer texts (only a cell's own string can be) are appended past the buffer.
    static constexpr size_t kMaxBuffered = 4096;

    bool Fits(size_t len) const { return static_cast<size_t>(end_ - at_) >= len + kRoom; }

    // Fresh room for a text of len bytes; false once the writer has failed.
    bool Refill(size_t len) {
        Done();
        char* const start = out_.Reserve(len + kRoom);
        if (start == nullptr) return false;
        start_ = at_ = start;
        end_ = start + out_.Free();
        return true;
    }

    void Copy(std::string_view text) {
        const char* from = text.data();
        const size_t len = text.size();
        if (len <= 32) [[likely]] {
            const size_t tail = std::max<size_t>(len, 16) - 16;
            std::memcpy(at_, from, 16);
            std::memcpy(at_ + tail, from + tail, 16);
        } else {
            for (size_t i = 0; i + 16 < len; i += 16) std::memcpy(at_ + i, from + i, 16);
            std::memcpy(at_ + len - 16, from + len - 16, 16);
        }
        at_ += len;
    }

    Out& out_;
    const char sep_;
    char* start_ = nullptr;  // where the room taken last began
    char* at_ = nullptr;
    char* end_ = nullptr;
};

// Writes the pieces of line into the stored row exactly as ModifyRow(row, line, sep) does and
// returns their number. pieces is the caller's buffer, kept from line to line so that a table
// costs no allocation a line for it.
int32_t StoreLine(internal::CellStore& store, int32_t row, std::string_view line,
                  std::string_view sep, std::vector<std::string_view>& pieces) {
    pieces.clear();
    Splitter split(line, sep);
    for (std::string_view piece; split.Next(piece);) pieces.push_back(piece);
    // The pieces lie in LineReader's buffer, which has 16 bytes to spare past any of them.
    store.FillRow(row, pieces, true);
    return static_cast<int32_t>(pieces.size());
}

// Where a file's lines become rows: the rules every line goes through (in Admit), the row count
// and the widest row so far. A line takes one of two ways to its row's cells: whole lines of the
// buffer in bulk (TakeWholeLines: one pass finds every separator, CR and LF of up to a window of
// bytes, then the lines are cut from those offsets), or one by one (TakeLine: its CRs dropped,
// split by Splitter). The bulk way takes a line only when its one CR, if any, ends it, and only
// for a one-byte separator that is no CR or LF, so both give the same pieces.
class RowSink {
public:
    // What the front of the held bytes needs after TakeWholeLines.
    enum class Next { kMoreData, kLongLine, kStop };

    RowSink(TmStrGrid& grid, internal::CellStore& store, std::string_view sep, off_t file_size)
        : grid_(grid),
          store_(store),
          sep_(sep),
          file_size_(file_size),
          expected_(file_size < static_cast<off_t>(4 * kSampleBytes)) {}

    int32_t LastRow() const { return row_; }
    int32_t Widest() const { return widest_; }

    // Whether TakeWholeLines may be used for this separator.
    static bool Bulk(std::string_view sep) {
        return sep.size() == 1 && sep[0] != '\r' && sep[0] != '\n';
    }

    // One line without its LF; false when the file ends at it.
    bool TakeLine(char* line, size_t size) {
        const size_t text = DropCarriageReturns(line, size);
        switch (Admit(line, text, size)) {
            case Step::kStop:
                return false;
            case Step::kSkip:
                return true;
            case Step::kRow:
                break;
        }
        widest_ = std::max(
            widest_, StoreLine(store_, row_, std::string_view(line, text), sep_, general_pieces_));
        return true;
    }

    // Takes the whole lines at the front of [p, p + size), window by window, and says in used
    // how many bytes they took; the bytes after them are a line not yet whole, or one longer
    // than a window (kLongLine: the caller takes it with TakeLine).
    Next TakeWholeLines(char* p, size_t size, size_t& used) {
        VELMORA_GRID_ASSERT(Bulk(sep_), "the bulk way has a one-byte separator, no CR or LF");
        used = 0;
        while (used < size) {
            const size_t span = std::min(size - used, kWindow);
            size_t took = 0;
            if (!TakeWindow(p + used, span, took)) return Next::kStop;
            used += took;
            if (took == 0) return span == kWindow ? Next::kLongLine : Next::kMoreData;
        }
        return Next::kMoreData;
    }

private:
    enum class Step { kSkip, kRow, kStop };
    // Once the first MB is read, the file's size tells about how many rows follow.
    static constexpr size_t kSampleBytes = size_t{1} << 20;
    // The bytes scanned in one pass: their offsets stay in the first levels of the cache.
    static constexpr size_t kWindow = size_t{32} << 10;

    // The rules of a line whose text, its CRs dropped, is text_size bytes (of raw_size without
    // the LF): an empty one is skipped, one that begins with 0x1A ends the file, and so does the
    // row limit; kRow: row_ is its row.
    Step Admit(const char* text, size_t text_size, size_t raw_size) {
        if (!expected_ && (sampled_ += raw_size + 1) >= kSampleBytes) {
            expected_ = true;
            // Room for a tenth more rows than the sample promises, unless that would cost more
            // than the file itself.
            const double per_byte = static_cast<double>(row_ + 1) / static_cast<double>(sampled_);
            const double likely = per_byte * static_cast<double>(file_size_);
            const double most = static_cast<double>(file_size_) / 24.0;
            store_.ExpectRows(static_cast<int64_t>(std::min(1.1 * likely, most)),
                              static_cast<int64_t>(likely));
        }
        if (text_size == 0) return Step::kSkip;
        if (text[0] == kEndOfFile || row_ == INT32_MAX - 1) return Step::kStop;
        ++row_;
        // Rows up to FixedRows exist already; the first row past them sets the count, which
        // only grows from then on (growing never moves the cursor), so the final count set by
        // the caller stands for every step in between.
        if (!grown_ && row_ > grid_.FixedRows()) {
            grid_.SetRowCount(row_ + 1);
            grown_ = true;
        }
        return Step::kRow;
    }

    // The whole lines of [w, w + span): took is the bytes up to and with the last LF (0 when
    // there is none). False when the file ends at one of them.
    [[gnu::noinline]] bool TakeWindow(char* w, size_t span, size_t& took) {
        static const FindMarksFn find_marks = PickFindMarks();
        if (marks_.size() < kWindow + 64) marks_.resize(kWindow + 64);
        uint32_t* const marks = marks_.data();
        size_t n = find_marks(w, span, sep_[0], marks);
        VELMORA_GRID_ASSERT(MarksAgree(w, span, sep_[0]), "the vector scans find every mark");
        while (n > 0 && w[marks[n - 1]] != '\n') --n;
        if (n == 0) return true;
        took = marks[n - 1] + size_t{1};
        const char sep = sep_[0];
        if (pieces_.size() < 64) pieces_.resize(64);
        std::string_view* pieces = pieces_.data();
        size_t room = pieces_.size() - 1;  // one left for the last piece of a line
        char* line = w;
        char* start = w;
        const char* first_cr = nullptr;
        size_t count = 0;
        for (size_t k = 0; k < n; ++k) {
            char* const at = w + marks[k];
            const char c = *at;
            if (c == sep) {
                if (count == room) [[unlikely]] {
                    pieces_.resize(2 * pieces_.size());
                    pieces = pieces_.data();
                    room = pieces_.size() - 1;
                }
                pieces[count++] = std::string_view(start, static_cast<size_t>(at - start));
                start = at + 1;
                continue;
            }
            if (c == '\r') {
                if (first_cr == nullptr) first_cr = at;
                continue;
            }
            char* text_end = at;
            while (text_end > line && text_end[-1] == '\r') --text_end;
            if (first_cr != nullptr && first_cr < text_end) [[unlikely]] {
                // A CR inside the text: the bytes after this line are not touched.
                if (!TakeLine(line, static_cast<size_t>(at - line))) return false;
            } else {
                // The CRs that end a line follow its last separator.
                VELMORA_GRID_ASSERT(text_end >= start, "a line's end lies in its last piece");
                pieces[count++] = std::string_view(start, static_cast<size_t>(text_end - start));
                const Step step = Admit(line, static_cast<size_t>(text_end - line),
                                        static_cast<size_t>(at - line));
                if (step == Step::kStop) return false;
                if (step == Step::kRow) {
                    if (!store_.FillFreshRow(row_, pieces, count,
                                             static_cast<size_t>(text_end - line)))
                        store_.FillRow(row_, std::span(pieces, count), true);
                    widest_ = std::max(widest_, static_cast<int32_t>(count));
                }
            }
            line = start = at + 1;
            first_cr = nullptr;
            count = 0;
        }
        return true;
    }

    TmStrGrid& grid_;
    internal::CellStore& store_;
    std::string_view sep_;
    off_t file_size_;
    int32_t row_ = -1;
    int32_t widest_ = 0;
    bool grown_ = false;
    bool expected_;
    size_t sampled_ = 0;
    std::vector<uint32_t> marks_;
    std::vector<std::string_view> pieces_;
    std::vector<std::string_view> general_pieces_;
};

// Appends the lines of rows [from, to) to out (an AtomicFileWriter or one of its Parts).
template <class Out>
void WriteRows(Out& out, const internal::CellStore& store, int32_t from, int32_t to, int32_t cols,
               std::string_view sep) {
    const bool one_byte = sep.size() == 1;
    LineWriter<Out> lines(out, one_byte ? sep[0] : '\0');
    for (int32_t r = from; r < to && !out.Failed(); ++r) {
        if (one_byte && cols > 0 && lines.Row(store.Row(r), cols)) continue;
        lines.Done();
        // Columns before c are written; the separator after the last of them is not.
        int32_t c = 0;
        store.Row(r).ForEach(0, cols, [&](int64_t col, std::string_view text) {
            AppendSeparators(out, sep, col - c + (c > 0 ? 1 : 0));
            out.Append(text);
            c = static_cast<int32_t>(col) + 1;
        });
        // The empty cells left: one separator before each, none before column 0.
        AppendSeparators(out, sep, int64_t{cols} - c - (c == 0 ? 1 : 0));
        out.Append("\r\n");
    }
    lines.Done();
}

// Rows a part of a parallel save takes: about three quarters of a buffer of lines, as far as the
// first rows tell (a part that comes out longer waits for the parts before it, but is written
// all the same). 0: the file looks too small for parts to pay.
int32_t RowsPerPart(const internal::CellStore& store, int32_t rows, int32_t cols,
                    std::string_view sep, size_t buffer) {
    constexpr int32_t kSample = 1024;
    const int32_t sampled = std::min(rows, kSample);
    uint64_t bytes = 0;
    for (int32_t r = 0; r < sampled; ++r) {
        bytes += 2 + uint64_t{sep.size()} * static_cast<uint64_t>(std::max(cols - 1, 0));
        store.Row(r).ForEach(0, cols,
                             [&](int64_t, std::string_view text) { bytes += text.size(); });
    }
    const uint64_t per_row = std::max<uint64_t>(1, bytes / std::max(sampled, 1));
    const uint64_t target = buffer / 4 * 3;
    if (static_cast<uint64_t>(rows) <= 3 * target / per_row) return 0;
    return static_cast<int32_t>(std::clamp<uint64_t>(target / per_row, 1, INT32_MAX));
}

}  // namespace

bool TmStrGrid::SaveToFile(const std::filesystem::path& FileName, std::string_view Separator,
                           std::error_code* Error) const {
    const auto fail = [Error](std::error_code cause) {
        if (Error != nullptr) *Error = cause;
        return false;
    };
    try {
        AtomicFileWriter out(FileName);
        if (!out.Open()) return fail(out.Error());
        const internal::CellStore& store = internal::GridStore::Of(*this);
        const int32_t cols = ColCount();
        const int32_t rows = RowCount();
        // A large table is formatted on several cores while its parts are written, so that the
        // writes, not the formatting, set the pace.
        const int32_t per_part = AtomicFileWriter::PartThreads() > 1
                                     ? RowsPerPart(store, rows, cols, Separator, out.BufferSize())
                                     : 0;
        if (per_part > 0) {
            const auto parts = static_cast<size_t>((int64_t{rows} + per_part - 1) / per_part);
            out.AppendParts(parts, [&](size_t i, AtomicFileWriter::Part& part) {
                const int64_t from = static_cast<int64_t>(i) * per_part;
                WriteRows(part, store, static_cast<int32_t>(from),
                          static_cast<int32_t>(std::min<int64_t>(rows, from + per_part)), cols,
                          Separator);
            });
        } else {
            WriteRows(out, store, 0, rows, cols, Separator);
        }
        if (!out.Commit()) return fail(out.Error());
        if (Error != nullptr) Error->clear();
        return true;
    } catch (const std::bad_alloc&) {
        return fail(std::make_error_code(std::errc::not_enough_memory));
    } catch (const std::exception&) {
        return fail(std::make_error_code(std::errc::io_error));
    }
}

void TmStrGrid::LoadFromFile(const std::filesystem::path& FileName, std::string_view Separator,
                             std::error_code* Error) {
    std::error_code cause;
    int32_t row = -1;
    int32_t widest = 0;
    try {
        // What is not a regular file is not even opened: opening a device may act on it (a
        // tape rewinds, a line waits for its carrier). The open itself must not wait either
        // (O_NONBLOCK: a FIFO put in place since would wait for a writer forever), and the
        // type is checked again on what was opened.
        struct stat st {};
        const bool stated = ::stat(FileName.c_str(), &st) == 0;
        FileDescriptor file(
            stated && !S_ISREG(st.st_mode)
                ? -1
                : ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (stated && !S_ISREG(st.st_mode)) {
            cause = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                             : std::errc::not_supported);
        } else if (file.get() < 0) {
            cause = std::error_code(errno, std::generic_category());
        } else if (::fstat(file.get(), &st) != 0) {
            cause = std::error_code(errno, std::generic_category());
        } else if (S_ISDIR(st.st_mode)) {
            cause = std::make_error_code(std::errc::is_a_directory);
        } else if (!S_ISREG(st.st_mode)) {
            cause = std::make_error_code(std::errc::not_supported);
        } else {
            (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            size_t first = kReadChunk;
            if (st.st_size >= 0 && static_cast<uint64_t>(st.st_size) < kReadChunk)
                first = std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 256);
            LineReader lines(file.get(), first);
            RowSink sink(*this, internal::GridStore::Of(*this), Separator, st.st_size);
            // Out of memory mid-file keeps the rows read so far.
            struct KeepRows {
                const RowSink& sink;
                int32_t& row;
                int32_t& widest;
                ~KeepRows() {
                    row = sink.LastRow();
                    widest = sink.Widest();
                }
            } keep{sink, row, widest};
            char* line = nullptr;
            size_t size = 0;
            if (RowSink::Bulk(Separator)) {
                for (;;) {
                    size_t used = 0;
                    char* held = lines.Held(size);
                    const RowSink::Next next = sink.TakeWholeLines(held, size, used);
                    lines.Consume(used);
                    if (next == RowSink::Next::kStop) break;
                    // A line longer than a window, or the last one, which has no LF.
                    if (next == RowSink::Next::kLongLine || lines.Ended()) {
                        if (!lines.Next(line, size) || !sink.TakeLine(line, size)) break;
                        continue;
                    }
                    lines.Fill();
                }
            } else {
                while (lines.Next(line, size) && sink.TakeLine(line, size)) {
                }
            }
            cause = lines.Error();
        }
    } catch (const std::exception&) {
        // Out of memory mid-file: keep the lines read so far, as for a failed read.
        cause = std::make_error_code(std::errc::not_enough_memory);
    }
    SetRowCount(row + 1);
    SetColCount(widest);
    if (Error != nullptr) *Error = cause;
}

}  // namespace velmora
