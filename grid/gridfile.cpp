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
#include <emmintrin.h>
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

constexpr size_t kReadChunk = size_t{1} << 20;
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

// Reads a file descriptor in chunks and hands out its LF-ended lines. A line longer than the
// buffer grows it (realloc, so large blocks are remapped, not copied); it shrinks back once
// such a line is consumed. A failed read is taken as the end of the data. The 16 bytes from
// any byte of a line can be read (the buffer has as many to spare after its end), which lets
// SplitAtByte look at a line 16 bytes at a time.
class LineReader {
public:
    // first_capacity: the buffer's first size (the whole of a small file, at most a chunk).
    LineReader(int fd, size_t first_capacity) : fd_(fd), first_capacity_(first_capacity) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { std::free(data_); }

    // The next line without its LF (the last one may have none), or false at the end. The
    // bytes stay valid, and may be changed by the caller, until the next call.
    // Why the data ended early: a failed read or no memory for a longer line; clear otherwise.
    std::error_code Error() const { return error_; }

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

#if defined(__SSE2__)
    // Next for a line that lies whole in the buffer and holds no CR but those just before its
    // LF: finds its LF and splits it at the one-byte separator in the same pass, 16 bytes at a
    // time, as SplitAtByte would (pieces and count likewise); text is its length without the
    // CRs at its end. sep must not be a CR. False, with nothing consumed, for any other line:
    // Next then takes it.
    bool NextSplit(char sep, char*& line, size_t& size, size_t& text,
                   std::vector<std::string_view>& pieces, size_t& count) {
        // The CRs before the LF would count as separators, and the last piece end before it
        // began.
        VELMORA_GRID_ASSERT(sep != '\r', "a line split in one pass has no CR separator");
        char* const begin = data_ + pos_;
        const size_t held = len_ - pos_;
        if (held == 0 || held >= (size_t{1} << 30)) return false;
        const __m128i seps = _mm_set1_epi8(sep);
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        std::string_view* out = pieces.data();
        size_t room = pieces.size();
        size_t n = 0;
        size_t start = 0;
        size_t first_cr = SIZE_MAX;
        for (size_t at = 0; at < held; at += 16) {
            if (room - n < 17) {
                pieces.resize(std::max<size_t>(2 * room, 64));
                out = pieces.data();
                room = pieces.size();
            }
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
            uint32_t valid = held - at >= 16 ? 0xFFFFu : (uint32_t{1} << (held - at)) - 1;
            const uint32_t lf =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs))) & valid;
            if (lf != 0) valid = (lf & (0u - lf)) - 1;  // the bytes before the first LF
            const uint32_t cr =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs))) & valid;
            if (cr != 0 && first_cr == SIZE_MAX)
                first_cr = at + static_cast<size_t>(__builtin_ctz(cr));
            for (uint32_t m =
                     static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, seps))) & valid;
                 m != 0; m &= m - 1) {
                const size_t p = at + static_cast<size_t>(__builtin_ctz(m));
                out[n++] = std::string_view(begin + start, p - start);
                start = p + 1;
            }
            if (lf == 0) continue;
            size = at + static_cast<size_t>(__builtin_ctz(lf));
            text = size;
            while (text > 0 && begin[text - 1] == '\r') --text;
            // A CR inside the text leaves the line to Next (sep is no CR: the caller's).
            if (first_cr < text) return false;
            out[n++] = std::string_view(begin + start, text - start);
            count = n;
            line = begin;
            pos_ = scan_ = pos_ + size + 1;
            return true;
        }
        return false;
    }
#endif

private:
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

    bool Resize(size_t cap) {
        void* grown = std::realloc(data_, cap + kSlack);
        if (grown == nullptr) return false;
        data_ = static_cast<char*>(grown);
        cap_ = cap;
        return true;
    }

    static constexpr size_t kSlack = 16;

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

// The pieces of a line without CRs at a one-byte separator, as Splitter gives them (a line this
// short has fewer pieces than the count's limit), found 16 bytes at a time, written to the
// front of pieces (which only grows, by whole blocks' worth, so that the loop keeps its state
// in registers) and counted in count; false, with pieces in no known state, when the line
// holds a CR after all. Reads up to 15 bytes past the line's end (LineReader has them).
bool SplitAtByte(const char* line, size_t size, char sep, std::vector<std::string_view>& pieces,
                 size_t& count) {
    size_t n = 0;
    size_t start = 0;
    std::string_view* out = pieces.data();
    size_t room = pieces.size();
#if defined(__SSE2__)
    const __m128i seps = _mm_set1_epi8(sep);
    const __m128i crs = _mm_set1_epi8('\r');
    for (size_t at = 0; at < size; at += 16) {
        if (room - n < 17) {
            pieces.resize(std::max<size_t>(2 * room, 64));
            out = pieces.data();
            room = pieces.size();
        }
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        const uint32_t valid = size - at >= 16 ? 0xFFFFu : (uint32_t{1} << (size - at)) - 1;
        if ((static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs))) & valid) != 0)
            return false;
        for (uint32_t m =
                 static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, seps))) & valid;
             m != 0; m &= m - 1) {
            const size_t p = at + static_cast<size_t>(__builtin_ctz(m));
            out[n++] = std::string_view(line + start, p - start);
            start = p + 1;
        }
    }
#else
    for (size_t p = 0; p < size; ++p) {
        if (room - n < 2) {
            pieces.resize(std::max<size_t>(2 * room, 64));
            out = pieces.data();
            room = pieces.size();
        }
        if (line[p] == '\r') return false;
        if (line[p] == sep) {
            out[n++] = std::string_view(line + start, p - start);
            start = p + 1;
        }
    }
#endif
    if (room == n) {
        pieces.resize(std::max<size_t>(2 * room, 64));
        out = pieces.data();
    }
    out[n++] = std::string_view(line + start, size - start);
    count = n;
    return true;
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

// Appends count copies of sep.
void AppendSeparators(AtomicFileWriter& out, std::string_view sep, int64_t count) {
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
class LineWriter {
public:
    LineWriter(AtomicFileWriter& out, char sep) : out_(out), sep_(sep) {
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

    AtomicFileWriter& out_;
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
        const bool one_byte = Separator.size() == 1;
        LineWriter lines(out, one_byte ? Separator[0] : '\0');
        for (int32_t r = 0; r < rows && !out.Failed(); ++r) {
            if (one_byte && cols > 0 && lines.Row(store.Row(r), cols)) continue;
            lines.Done();
            // Columns before c are written; the separator after the last of them is not.
            int32_t c = 0;
            store.Row(r).ForEach(0, cols, [&](int64_t col, std::string_view text) {
                AppendSeparators(out, Separator, col - c + (c > 0 ? 1 : 0));
                out.Append(text);
                c = static_cast<int32_t>(col) + 1;
            });
            // The empty cells left: one separator before each, none before column 0.
            AppendSeparators(out, Separator, int64_t{cols} - c - (c == 0 ? 1 : 0));
            out.Append("\r\n");
        }
        lines.Done();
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
            internal::CellStore& store = internal::GridStore::Of(*this);
            std::vector<std::string_view> pieces;
            std::vector<std::string_view> split_pieces;
            size_t first = kReadChunk;
            if (st.st_size >= 0 && static_cast<uint64_t>(st.st_size) < kReadChunk)
                first = std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 256);
            LineReader lines(file.get(), first);
            bool grown = false;
            char* line = nullptr;
            size_t size = 0;
            // Once the first MB is read, the file's size tells about how many rows follow:
            // room for a tenth more, unless that would cost more than the file itself.
            constexpr size_t kSampleBytes = size_t{1} << 20;
            size_t sampled = 0;
            bool expected = st.st_size < static_cast<off_t>(4 * kSampleBytes);
            const bool one_byte = Separator.size() == 1;
            for (;;) {
                size_t text = 0;
                size_t count = 0;
                bool split = false;
#if defined(__SSE2__)
                // A CR separator would split the CRs before the LF too: Next takes those.
                split = one_byte && Separator[0] != '\r' &&
                        lines.NextSplit(Separator[0], line, size, text, split_pieces, count);
#endif
                if (!split) {
                    if (!lines.Next(line, size)) break;
                    // Most lines hold no CR but the one before their LF: a one-byte separator
                    // then splits them in the same pass that looks for another.
                    text = size;
                    while (text > 0 && line[text - 1] == '\r') --text;
                    split = one_byte && text < (size_t{1} << 30) &&
                            SplitAtByte(line, text, Separator[0], split_pieces, count);
                }
                if (!expected && (sampled += size + 1) >= kSampleBytes) {
                    expected = true;
                    const double per_byte =
                        static_cast<double>(row + 1) / static_cast<double>(sampled);
                    const double rows = 1.1 * per_byte * static_cast<double>(st.st_size);
                    const double most = static_cast<double>(st.st_size) / 24.0;
                    store.ExpectRows(static_cast<int64_t>(std::min(rows, most)));
                }
                size = split ? text : DropCarriageReturns(line, size);
                if (size == 0) continue;
                if (line[0] == kEndOfFile || row == INT32_MAX - 1) break;
                ++row;
                // Rows up to FixedRows exist already; the first row past them sets the count,
                // which only grows from then on (growing never moves the cursor), so the
                // final count set below stands for every step in between.
                if (!grown && row > FixedRows()) {
                    SetRowCount(row + 1);
                    grown = true;
                }
                if (split) {
                    store.FillRow(row, std::span(split_pieces.data(), count), true);
                    widest = std::max(widest, static_cast<int32_t>(count));
                } else {
                    widest = std::max(widest, StoreLine(store, row, std::string_view(line, size),
                                                        Separator, pieces));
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
