#pragma once

// AtomicFileWriter: replaces a file so that readers see either the old content or the whole
// new one, never a part. The bytes go to a temporary file in the target's folder, which is
// flushed, synced and only then put in the target's place; the folder is synced after that.
// Any failure on the way removes the temporary and leaves the target as it was.
//
// It replaces only what a plain open for writing by the same user could write, and only a
// regular file. Open() reports the cause in Error():
//
//   target                                             Open()
//   -------------------------------------------------  ---------------------------------------
//   a regular file the user may write                  succeeds: the file is replaced
//   no file yet, in a folder the user may write        succeeds: the file is created
//   a file the user may not write (0400 when not root) fails: permission_denied
//   a writable file of another user (not as root)      fails: permission_denied (the replaced
//                                                        file would change its owner)
//   a folder, also behind a symbolic link, or "a/"     fails: is_a_directory
//   a FIFO, device or socket, also behind a link       fails: not_supported
//   a symbolic link loop (more than 40 links)          fails: too_many_symbolic_link_levels
//   a link in a world-writable folder that belongs     fails: permission_denied
//     neither to the saver nor to the folder's owner
//   a folder the user may not write                    fails: permission_denied
//   a read-only file system                            fails: read_only_file_system
//   a missing folder on the way                        fails: no_such_file_or_directory
//
// Writing and committing add no_space_on_device, file_too_large, io_error and EDQUOT (the
// user's disk quota is used up; std::errc has no name for it).
//
// Symbolic links, in the last component and in the folders above it, are followed so that the
// file they name is replaced, except the one kind the kernel's protected_symlinks rule refuses:
// a link in a world-writable folder is followed only when it belongs to the saver or to the
// folder's owner (so a link planted in /tmp cannot aim anyone's save, root's included, at a
// file of the planter's choice).
//
// A save killed at any moment leaves nothing that outlives the next save of the same file. The
// temporary is an unnamed file (O_TMPFILE), which vanishes with the process; it gets a name
// only for the rename over the target. Where the file system has no unnamed files the
// temporary is named from the start. A named temporary is ".NAME.PID-XXXXXXXX.tmp", locked by
// its writer, and the next Open of NAME removes every such file whose writer is gone (no one
// holds its lock, and the process PID has ended or is the saving one itself).

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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

    // Checks the target (see the table above), removes stale temporaries of earlier saves of
    // it and creates this save's temporary (mode 0666 less the umask, or the permission bits and
    // owner of the file it will replace; SetMode's bits when given). Returns false, with Error
    // set, when the target may not be replaced or no temporary can be made; nothing is left
    // behind then.
    bool Open();

    // The permission bits the file gets, whatever the umask and whatever mode the file it
    // replaces had: SetMode(0600) for a file only its owner may read. The temporary has them
    // from its creation, before any byte is written. Without it a new file gets 0666 less the
    // umask and a replaced one keeps its mode. Best effort like the owner: a file system
    // without modes still takes the new content. Call before Open.
    //
    //   SetMode(0600), umask 022, no file yet            -> 0600
    //   SetMode(0600), replacing a 0644 file             -> 0600
    //   no SetMode, replacing a 0640 file                -> 0640
    void SetMode(mode_t mode) {
        mode_ = mode & 07777;
        has_mode_ = true;
    }

    // Whether Open may make an unnamed temporary (on by default). Off, every temporary is a
    // named one, as on file systems without unnamed files. Call before Open.
    void SetUnnamedTemporary(bool allowed) { allow_unnamed_ = allowed; }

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
    // Room for at least n bytes in the buffer, for a caller that writes them in place (up to
    // Free() bytes) and then calls Advance with how many it wrote; nullptr after a failure or
    // when n is more than the buffer holds (Append then).
    char* Reserve(size_t n) {
        if (n > capacity_ - used_) {
            if (n > capacity_) return nullptr;
            FlushBuffer();
            if (fd_ < 0 || error_) return nullptr;
        }
        return buffer_.get() + used_;
    }
    void Advance(size_t n) { used_ += n; }
    // The room left in the buffer: what Reserve's pointer may be written up to.
    size_t Free() const { return capacity_ - used_; }
    size_t BufferSize() const { return buffer_size_; }

private:
    struct PartRun;  // what the threads of one AppendParts share

public:
    // A piece of the file made on one of AppendParts' threads, with the writer's own ways of
    // appending. Its bytes go to the file in the order of the parts, whatever thread made them.
    class Part {
    public:
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;

        void Append(std::string_view bytes) {
            if (bytes.size() <= capacity_ - used_) {
                std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
                used_ += bytes.size();
            } else {
                AppendLarge(bytes);
            }
        }
        void Append(char byte) {
            if (used_ == capacity_) Flush();
            if (used_ < capacity_) buffer_[used_++] = byte;
        }
        char* Reserve(size_t n) {
            if (n > capacity_ - used_) {
                if (n > capacity_) return nullptr;
                Flush();
                if (failed_) return nullptr;
            }
            return buffer_ + used_;
        }
        void Advance(size_t n) { used_ += n; }
        size_t Free() const { return capacity_ - used_; }
        size_t BufferSize() const { return capacity_; }
        // Whether the save has failed, as this part last learnt (at its last write, or when it
        // waited for its turn): what it appends after that is dropped.
        bool Failed() const { return failed_; }

    private:
        friend class AtomicFileWriter;
        Part(AtomicFileWriter& owner, PartRun& run, char* buffer, size_t capacity)
            : owner_(owner), run_(run), buffer_(buffer), capacity_(capacity) {}
        // Waits until every earlier part is in the file, then writes what is buffered; the part
        // keeps the turn until Finish.
        void Flush();
        // Flush, then hands the turn to the next part.
        void Finish();
        void AppendLarge(std::string_view bytes);

        AtomicFileWriter& owner_;
        PartRun& run_;
        char* const buffer_;
        const size_t capacity_;
        size_t used_ = 0;
        size_t index_ = 0;
        bool turn_ = false;
        bool failed_ = false;
    };

    // Appends count parts, part i holding what produce(i, part) appends to its Part, exactly as
    // if they were appended one after another. Up to PartThreads() threads, the caller's among
    // them, make parts at once, each into a buffer of its own (BufferSize() bytes), and write
    // them strictly in order: a part that fills its buffer waits for the parts before it. Every
    // thread is joined before it returns. A failed write is reported as an Append's; an
    // exception of produce stops the other parts and is rethrown here.
    void AppendParts(size_t count, const std::function<void(size_t, Part&)>& produce);
    // How many threads AppendParts makes parts on: the processors this process may run on, at
    // most kMaxPartThreads.
    static int PartThreads();
    static constexpr int kMaxPartThreads = 4;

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

    // The file that is replaced: after Open, the target with every symbolic link resolved.
    const std::filesystem::path& Target() const { return target_; }
    // The temporary's path while a named one exists, else empty (an unnamed temporary has none).
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    // Written bytes whose writeback Stream starts at once (a buffer is written in one piece),
    // and the part of the file it drops from the page cache at a time.
    static constexpr uint64_t kWritebackChunk = uint64_t{64} << 10;
    static constexpr uint64_t kDropChunk = uint64_t{16} << 20;

    void AppendLarge(std::string_view bytes);
    // Writes what is buffered. background: a full buffer of a large file goes to the writer
    // thread, which writes it while the next one fills; its failure is reported at the next
    // flush or the commit.
    void FlushBuffer(bool background = true);
    bool WriteAll(const char* data, size_t size);
    // Writes every byte or returns the errno that stopped it (0 on success); Fail is the
    // caller's, on its own thread.
    int WriteRaw(const char* data, size_t size);
    // Waits until the writer thread has written what it was given, and takes its failure.
    void WaitWriter();
    void StopWriter();
    void RunWriter();
    void Stream();
    void Fail(const char* step, const std::filesystem::path& path, int err);
    // AppendParts' loop on each of its threads: takes the next part until none is left or the
    // save has failed.
    void MakeParts(PartRun& run, char* buffer);
    bool ResolveTarget();
    bool CheckTarget(struct stat& old, bool& replacing);
    void RemoveStaleTemporaries();
    bool CreateTemporary();
    // The mode the temporary is created with: SetMode's bits (so that it is never more open
    // than asked, not even for a moment), else 0666; the umask applies to both.
    mode_t CreationMode() const { return has_mode_ ? mode_ : 0666; }
    bool NameTemporary();
    std::filesystem::path Folder() const;

    std::filesystem::path target_;
    std::filesystem::path temp_;  // the named temporary's path, if any
    std::string name_;            // the target's name inside its folder
    std::string temp_name_;       // the named temporary's name inside the folder, if any
    int dir_fd_ = -1;             // the target's folder (O_PATH)
    bool allow_unnamed_ = true;
    bool has_mode_ = false;
    mode_t mode_ = 0;
    std::unique_ptr<char[]> buffer_;  // allocated by Open
    size_t buffer_size_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    uint64_t written_ = 0;  // bytes written to the temporary
    uint64_t writing_ = 0;  // bytes before this were sent to the disk by Stream
    uint64_t dropped_ = 0;  // bytes before this are on the disk and out of the page cache
    int fd_ = -1;
    bool committed_ = false;
    // The writer thread, started by the second full buffer of a file. Between WaitWriter and
    // the next hand-over only this thread touches the file and the counts above; while a
    // buffer is handed over, only the writer does, and it reports through writer_errno_.
    std::thread writer_;
    std::mutex writer_mutex_;
    std::condition_variable writer_cv_;
    std::unique_ptr<char[]> in_flight_;  // the buffer the writer thread writes
    size_t in_flight_size_ = 0;
    bool writer_busy_ = false;
    bool writer_stop_ = false;
    int writer_errno_ = 0;
    int full_buffers_ = 0;
    std::error_code error_;
    std::string error_text_;
};

// Writes bytes to path through an AtomicFileWriter. Returns true on success; on failure the
// file is as it was and, when error_text is given, it receives the reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error_text = nullptr);

}  // namespace velmora
