#pragma once

// AtomicFileWriter: replaces a file so that readers see either the old content or the whole
// new one, never a part. The bytes go to a temporary file in the target's folder, which is
// flushed, synced and closed and only then renamed over the target; the folder is synced
// after the rename. Any failure on the way removes the temporary and leaves the target as it
// was.

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

class AtomicFileWriter {
public:
    static constexpr size_t kDefaultBufferSize = size_t{1} << 20;

    // Nothing is created until Open.
    explicit AtomicFileWriter(std::filesystem::path target,
                              size_t buffer_size = kDefaultBufferSize);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Discards an uncommitted temporary.
    ~AtomicFileWriter();

    // Creates the temporary (O_CREAT | O_EXCL, mode 0666 less the umask, or the permission
    // bits of the file it will replace). A symbolic link as target is followed, so the file it
    // names is replaced. Returns false, with Error set, when the temporary cannot be made.
    bool Open();

    // Buffers bytes for the temporary; full buffers are written at once. After a failure
    // further appends are ignored and Commit returns false.
    void Append(std::string_view bytes) {
        if (bytes.size() <= capacity_ - used_) {
            std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            AppendLarge(bytes);
        }
    }
    void Append(char byte) {
        if (used_ == capacity_) FlushBuffer();
        if (used_ < capacity_) buffer_[used_++] = byte;
    }

    // Writes what is buffered, fsyncs and closes the temporary and renames it over the target,
    // then syncs the folder. Returns true when the target now holds every appended byte; on
    // false the temporary is gone and the target is untouched. Call once, after Open.
    bool Commit();

    // Removes the temporary, if any, leaving the target untouched.
    void Discard();

    bool Failed() const { return static_cast<bool>(error_); }
    // The first failure: its cause, and a short text naming the step and the file.
    std::error_code Error() const { return error_; }
    const std::string& ErrorText() const { return error_text_; }

    const std::filesystem::path& Target() const { return target_; }
    // The temporary's path while one exists, else empty.
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    void AppendLarge(std::string_view bytes);
    void FlushBuffer();
    bool WriteAll(const char* data, size_t size);
    void Fail(const char* step, const std::filesystem::path& path, int err);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::unique_ptr<char[]> buffer_;  // allocated by Open
    size_t buffer_size_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    int fd_ = -1;
    bool committed_ = false;
    std::error_code error_;
    std::string error_text_;
};

// Writes bytes to path through an AtomicFileWriter. Returns true on success; on failure the
// file is as it was and, when error_text is given, it receives the reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error_text = nullptr);

}  // namespace velmora
