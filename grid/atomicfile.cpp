#include "grid/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// Room left in a file name for the temporary's prefix and suffix (NAME_MAX is 255).
constexpr size_t kMaxBaseLength = 200;
// As many links as the kernel follows in one path before it reports a loop.
constexpr int kMaxLinks = 40;
constexpr size_t kSuffixLength = 8;
constexpr std::string_view kTempEnd = ".tmp";

// The caller's file-system uid, the one the kernel checks file access against (it differs from
// the effective uid after setfsuid). An invalid uid changes nothing and returns the current one.
uid_t FileSystemUid() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }

std::string UniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = (now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (n * 0x9E3779B97F4A7C15ULL));
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        out += kDigits[mix % 36];
        mix /= 36;
    }
    return out;
}

// ".NAME." for the target NAME: the start of every temporary of its saves.
std::string TempPrefix(const std::string& name) {
    return "." + name.substr(0, std::min(name.size(), kMaxBaseLength)) + ".";
}

std::string TempName(const std::string& prefix) {
    return prefix + std::to_string(::getpid()) + "-" + UniqueSuffix() + std::string(kTempEnd);
}

// The pid in a temporary's name "PREFIX PID-XXXXXXXX.tmp", or 0 when the name has another form.
pid_t TempOwner(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix) || !entry.ends_with(kTempEnd)) return 0;
    entry.remove_prefix(prefix.size());
    entry.remove_suffix(kTempEnd.size());
    if (entry.size() < kSuffixLength + 2 || entry[entry.size() - kSuffixLength - 1] != '-')
        return 0;
    for (const char c : entry.substr(entry.size() - kSuffixLength))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return 0;
    entry.remove_suffix(kSuffixLength + 1);
    if (entry.size() > 9) return 0;
    pid_t pid = 0;
    for (const char c : entry) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Whether the process may still be running. Another user's process answers EPERM: alive.
bool MayBeAlive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Pushes the components of path so that the first is at the back; empty ones and "." go.
void PushComponents(std::vector<std::string>& pending, std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(std::move(*it));
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path target, size_t buffer_size)
    : target_(std::move(target)), buffer_size_(buffer_size == 0 ? 1 : buffer_size) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
    if (dir_fd_ >= 0) ::close(dir_fd_);
}

void AtomicFileWriter::Fail(const char* step, const fs::path& path, int err) {
    if (error_) return;
    error_ = std::error_code(err, std::generic_category());
    error_text_ = std::string(step) + " " + path.string() + ": " + error_.message();
}

fs::path AtomicFileWriter::Folder() const {
    const fs::path folder = target_.parent_path();
    return folder.empty() ? fs::path("/") : folder;
}

// Walks the target's path one component at a time, as the kernel does, so that every symbolic
// link on the way can be checked against the protected_symlinks rule before it is followed.
// Leaves target_ absolute and free of links; its last component may not exist yet.
bool AtomicFileWriter::ResolveTarget() {
    const std::string given = target_.string();
    if (given.empty()) {
        Fail("open", target_, ENOENT);
        return false;
    }
    std::string resolved;  // "" stands for "/"; otherwise "/a/b", without a trailing slash
    if (given[0] != '/') {
        std::error_code ec;
        resolved = fs::current_path(ec).string();
        if (ec) {
            Fail("open", target_, ec.value());
            return false;
        }
        if (resolved == "/") resolved.clear();
    }
    std::vector<std::string> pending;
    PushComponents(pending, given);
    // "a/", "a/." and "a/.." name folders, which a save never replaces.
    const std::string_view last = std::string_view(given).substr(given.rfind('/') + 1);
    if (pending.empty() || last.empty() || last == "." || last == "..") {
        Fail("replace", target_, EISDIR);
        return false;
    }
    const uid_t follower = FileSystemUid();
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            resolved.erase(std::min(resolved.size(), resolved.rfind('/')));
            continue;
        }
        std::string next = resolved + "/" + part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT && pending.empty()) {  // a new file
                resolved = std::move(next);
                break;
            }
            Fail("open", next, errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = std::move(next);
            continue;
        }
        if (++links > kMaxLinks) {
            Fail("follow the symbolic links of", target_, ELOOP);
            return false;
        }
        const std::string folder = resolved.empty() ? "/" : resolved;
        struct stat in {};
        if (::stat(folder.c_str(), &in) != 0) {
            Fail("open", folder, errno);
            return false;
        }
        if ((in.st_mode & S_IWOTH) != 0 && st.st_uid != follower && st.st_uid != in.st_uid) {
            Fail("follow the symbolic link (in a folder anyone may write, owned by another user)",
                 next, EACCES);
            return false;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(next.c_str(), link, sizeof link);
        if (n < 0 || static_cast<size_t>(n) >= sizeof link) {
            Fail("follow the symbolic link", next, n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        if (n == 0) {
            Fail("follow the symbolic link", next, ENOENT);
            return false;
        }
        if (link[0] == '/') resolved.clear();
        PushComponents(pending, std::string_view(link, static_cast<size_t>(n)));
    }
    target_ = resolved.empty() ? fs::path("/") : fs::path(resolved);
    name_ = resolved.empty() ? std::string() : target_.filename().string();
    return true;
}

// Refuses what a plain open for writing would refuse, and anything that is not a regular file.
// The open is the test itself (it knows every rule: modes, ACLs, capabilities, read-only mounts,
// immutable files, a running program); it neither truncates nor blocks.
bool AtomicFileWriter::CheckTarget(struct stat& old, bool& replacing) {
    replacing = false;
    const fs::path folder = Folder();
    dir_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) {
        Fail("open the folder", folder, errno);
        return false;
    }
    if (name_.empty()) {
        Fail("replace", target_, EISDIR);
        return false;
    }
    struct stat st {};
    if (::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        Fail("open", target_, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {  // it was not a link a moment ago
        Fail("replace", target_, ELOOP);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Fail("replace", target_, EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail("replace (not a regular file)", target_, ENOTSUP);
        return false;
    }
    const int fd =
        ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Fail("open for writing", target_, errno);
        return false;
    }
    const bool stated = ::fstat(fd, &old) == 0;
    const int err = errno;
    ::close(fd);
    if (!stated) {
        Fail("open", target_, err);
        return false;
    }
    if (!S_ISREG(old.st_mode)) {
        Fail("replace (not a regular file)", target_, ENOTSUP);
        return false;
    }
    replacing = true;
    return true;
}

// Temporaries of this target's earlier saves whose writer died (killed mid-save, power lost).
// A live writer holds a lock on its temporary from before the file has a name, and its pid is
// in the name for the moment a named temporary exists before it is locked; both must show it
// gone. The name is checked to still name the locked file just before it is removed.
void AtomicFileWriter::RemoveStaleTemporaries() {
    const int list_fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* dir = ::fdopendir(list_fd);
    if (dir == nullptr) {
        ::close(list_fd);
        return;
    }
    const std::string prefix = TempPrefix(name_);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TempOwner(entry->d_name, prefix);
        if (pid <= 0 || (pid != ::getpid() && MayBeAlive(pid))) continue;
        struct stat seen {};
        if (::fstatat(dir_fd_, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(seen.st_mode))
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(dir_fd_, entry->d_name, O_RDONLY | kFlags);
        if (fd < 0) fd = ::openat(dir_fd_, entry->d_name, O_WRONLY | kFlags);
        if (fd < 0) continue;
        struct stat locked {};
        struct stat again {};
        if (::fstat(fd, &locked) == 0 && SameFile(seen, locked) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_fd_, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(again, locked))
            (void)::unlinkat(dir_fd_, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool AtomicFileWriter::CreateTemporary() {
    // An unnamed file can be given a name only through /proc (or with a capability).
    if (allow_unnamed_ && ::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, CreationMode());
        if (fd >= 0) {
            fd_ = fd;
            (void)::flock(fd_, LOCK_EX);
            return true;
        }
        // Without unnamed files (an older kernel reads O_TMPFILE as O_DIRECTORY) a named one
        // does; any other cause is the folder's and fails the named one too.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail("create a temporary file in", Folder(), errno);
            return false;
        }
    }
    const std::string prefix = TempPrefix(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TempName(prefix);
        const int fd =
            ::openat(dir_fd_, candidate.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, CreationMode());
        if (fd >= 0) {
            fd_ = fd;
            temp_name_ = std::move(candidate);
            temp_ = Folder() / temp_name_;
            (void)::flock(fd_, LOCK_EX);
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            Fail("create a temporary file in", Folder(), errno);
            return false;
        }
    }
    Fail("create a temporary file in", Folder(), EEXIST);
    return false;
}

// Gives the unnamed temporary a name beside the target, for the rename.
bool AtomicFileWriter::NameTemporary() {
    const std::string prefix = TempPrefix(name_);
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TempName(prefix);
        int rc = ::linkat(AT_FDCWD, proc, dir_fd_, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT)
            rc = ::linkat(fd_, "", dir_fd_, candidate.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            temp_name_ = std::move(candidate);
            temp_ = Folder() / temp_name_;
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            Fail("name the temporary file in", Folder(), errno);
            return false;
        }
    }
    Fail("name the temporary file in", Folder(), EEXIST);
    return false;
}

bool AtomicFileWriter::Open() {
    if (fd_ >= 0 || committed_ || error_) return false;
    struct stat old {};
    bool replacing = false;
    if (!ResolveTarget() || !CheckTarget(old, replacing)) return false;
    RemoveStaleTemporaries();
    if (!CreateTemporary()) return false;
    if (replacing) {
        // The owner must stay: where it cannot (another user's file, saved without the right
        // to give files away), replacing the file would take it from its owner. The owner goes
        // first, since a change of owner clears the set-id bits.
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
            (void)::fchown(fd_, old.st_uid, old.st_gid);
        if (::fstat(fd_, &made) == 0 && made.st_uid != old.st_uid) {
            Fail("replace (it belongs to another user)", target_, EACCES);
            Discard();
            return false;
        }
        // Best effort for the mode: a file system without modes still takes the new content.
        if (!has_mode_) (void)::fchmod(fd_, old.st_mode & 07777);
    }
    // The umask may have taken bits the caller asked for; a replaced file's owner change may
    // have cleared set-id bits. Either way the file gets exactly the bits asked for.
    if (has_mode_) (void)::fchmod(fd_, mode_);
    // Not zeroed: pages the table does not reach are never touched.
    buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
    capacity_ = buffer_size_;
    used_ = 0;
    return true;
}

int AtomicFileWriter::WriteRaw(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;  // no progress and no reason: treat as a full device
        data += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    if (written_ - writing_ >= kWritebackChunk) Stream();
    return 0;
}

bool AtomicFileWriter::WriteAll(const char* data, size_t size) {
    WaitWriter();
    if (error_) return false;
    if (const int err = WriteRaw(data, size); err != 0) {
        Fail("write", temp_.empty() ? Folder() : temp_, err);
        return false;
    }
    return true;
}

void AtomicFileWriter::WaitWriter() {
    if (!writer_.joinable()) return;
    int err = 0;
    {
        std::unique_lock lock(writer_mutex_);
        writer_cv_.wait(lock, [this] { return !writer_busy_; });
        err = std::exchange(writer_errno_, 0);
    }
    if (err != 0) Fail("write", temp_.empty() ? Folder() : temp_, err);
}

void AtomicFileWriter::StopWriter() {
    if (!writer_.joinable()) return;
    WaitWriter();
    {
        std::lock_guard lock(writer_mutex_);
        writer_stop_ = true;
    }
    writer_cv_.notify_all();
    writer_.join();
    writer_stop_ = false;
}

void AtomicFileWriter::RunWriter() {
    std::unique_lock lock(writer_mutex_);
    for (;;) {
        writer_cv_.wait(lock, [this] { return writer_busy_ || writer_stop_; });
        if (!writer_busy_) return;
        lock.unlock();
        const int err = WriteRaw(in_flight_.get(), in_flight_size_);
        lock.lock();
        writer_errno_ = err;
        writer_busy_ = false;
        writer_cv_.notify_all();
    }
}

// The file goes to the disk while it is written instead of all at the commit. Each written
// buffer's writeback is started at once, so the disk works while the next buffer is formatted
// and the commit's sync waits only for the tail. Past 64 MB the oldest 16 MB are waited for and
// dropped from the page cache, so that a large file's pages are taken again from those just
// dropped rather than from memory the kernel must first find and clear (writing a 450 MB table
// into fresh pages cost more than producing it); a file of less than 64 MB, such as a 10^6-row
// table, is not slowed down by the wait and the drop (1.3 ms of 15 at 42 MB). Best effort: the
// commit's sync reports any failure.
void AtomicFileWriter::Stream() {
    (void)::sync_file_range(fd_, static_cast<off_t>(writing_),
                            static_cast<off_t>(written_ - writing_), SYNC_FILE_RANGE_WRITE);
    writing_ = written_;
    if (writing_ - dropped_ < 4 * kDropChunk) return;
    const auto at = static_cast<off_t>(dropped_);
    if (::sync_file_range(
            fd_, at, static_cast<off_t>(kDropChunk),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
        (void)::posix_fadvise(fd_, at, static_cast<off_t>(kDropChunk), POSIX_FADV_DONTNEED);
    dropped_ += kDropChunk;
}

void AtomicFileWriter::FlushBuffer(bool background) {
    if (used_ == 0) return;
    // The first full buffer is written here: a file that fits in two never starts a thread.
    if (background && fd_ >= 0 && !error_ && ++full_buffers_ >= 2) {
        WaitWriter();
        if (error_) {
            used_ = 0;
            return;
        }
        try {
            if (!in_flight_) in_flight_ = std::make_unique_for_overwrite<char[]>(capacity_);
            if (!writer_.joinable()) {
                // The writer takes no signal: the program's handlers run on its own threads.
                sigset_t all;
                sigset_t old;
                sigfillset(&all);
                pthread_sigmask(SIG_SETMASK, &all, &old);
                try {
                    writer_ = std::thread([this] { RunWriter(); });
                } catch (...) {
                    pthread_sigmask(SIG_SETMASK, &old, nullptr);
                    throw;
                }
                pthread_sigmask(SIG_SETMASK, &old, nullptr);
            }
            std::swap(buffer_, in_flight_);
            in_flight_size_ = used_;
            used_ = 0;
            {
                std::lock_guard lock(writer_mutex_);
                writer_busy_ = true;
            }
            writer_cv_.notify_all();
            return;
        } catch (const std::exception&) {
            // No memory or no thread: the buffer is written here instead.
        }
    }
    if (fd_ >= 0 && !error_) WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void AtomicFileWriter::AppendLarge(std::string_view bytes) {
    if (fd_ < 0 || error_) return;
    // Fill the buffer up, then write what is too large for it straight through.
    const size_t head = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), head);
    used_ += head;
    bytes.remove_prefix(head);
    FlushBuffer();
    if (error_) return;
    if (bytes.size() >= capacity_) {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
}

struct AtomicFileWriter::PartRun {
    PartRun(const std::function<void(size_t, Part&)>& p, size_t n) : produce(p), count(n) {}

    const std::function<void(size_t, Part&)>& produce;
    const size_t count;
    std::atomic<size_t> next{0};    // the next part a thread takes
    std::atomic<bool> stop{false};  // set with failed, read without the lock between parts
    std::mutex mutex;
    std::condition_variable turn_cv;
    // Guarded by mutex. Only the thread of part turn touches the file and the writer's counts;
    // the hand-over of the turn orders its writes before the next part's.
    size_t turn = 0;
    bool failed = false;
    int err = 0;                // the first failed write's errno
    std::exception_ptr thrown;  // the first exception of produce

    void Stop(int error, std::exception_ptr exception) {
        {
            std::lock_guard lock(mutex);
            if (!failed) {
                err = error;
                thrown = std::move(exception);
            }
            failed = true;
        }
        stop.store(true, std::memory_order_relaxed);
        turn_cv.notify_all();
    }
};

void AtomicFileWriter::Part::Flush() {
    if (failed_) {
        used_ = 0;
        return;
    }
    if (!turn_) {
        std::unique_lock lock(run_.mutex);
        run_.turn_cv.wait(lock, [this] { return run_.turn == index_ || run_.failed; });
        if (run_.failed) {
            failed_ = true;
            used_ = 0;
            return;
        }
        turn_ = true;
    }
    if (used_ == 0) return;
    const int err = owner_.WriteRaw(buffer_, used_);
    used_ = 0;
    if (err != 0) {
        failed_ = true;
        run_.Stop(err, nullptr);
    }
}

void AtomicFileWriter::Part::Finish() {
    Flush();
    if (failed_) return;
    {
        std::lock_guard lock(run_.mutex);
        run_.turn = index_ + 1;
    }
    run_.turn_cv.notify_all();
}

void AtomicFileWriter::Part::AppendLarge(std::string_view bytes) {
    if (failed_) return;
    const size_t head = capacity_ - used_;
    std::memcpy(buffer_ + used_, bytes.data(), head);
    used_ += head;
    bytes.remove_prefix(head);
    Flush();
    if (failed_) return;
    if (bytes.size() >= capacity_) {
        // The turn is this part's since the flush: the rest goes straight to the file.
        if (const int err = owner_.WriteRaw(bytes.data(), bytes.size()); err != 0) {
            failed_ = true;
            run_.Stop(err, nullptr);
        }
        return;
    }
    std::memcpy(buffer_, bytes.data(), bytes.size());
    used_ = bytes.size();
}

void AtomicFileWriter::MakeParts(PartRun& run, char* buffer) {
    Part part(*this, run, buffer, capacity_);
    while (!run.stop.load(std::memory_order_relaxed)) {
        const size_t i = run.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= run.count) return;
        part.index_ = i;
        part.used_ = 0;
        part.turn_ = false;
        try {
            run.produce(i, part);
            part.Finish();
        } catch (...) {
            run.Stop(0, std::current_exception());
            return;
        }
        if (part.failed_) return;
    }
}

int AtomicFileWriter::PartThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 1;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    return std::clamp(n, 1, kMaxPartThreads);
}

void AtomicFileWriter::AppendParts(size_t count,
                                   const std::function<void(size_t, Part&)>& produce) {
    if (fd_ < 0 || error_ || count == 0) return;
    FlushBuffer(false);
    StopWriter();
    if (error_) return;
    PartRun run(produce, count);
    std::vector<std::thread> helpers;
    const auto threads = static_cast<size_t>(PartThreads());
    if (count > 1 && threads > 1) {
        // The helpers take no signal (the program's handlers run on its own threads); one that
        // cannot be made, or gets no buffer, leaves its parts to the others.
        sigset_t all;
        sigset_t old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            helpers.reserve(threads - 1);
            for (size_t t = 1; t < std::min(threads, count); ++t)
                helpers.emplace_back([this, &run] {
                    const std::unique_ptr<char[]> own(new (std::nothrow) char[capacity_]);
                    if (own) MakeParts(run, own.get());
                });
        } catch (const std::exception&) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    MakeParts(run, buffer_.get());
    for (std::thread& helper : helpers) helper.join();
    if (run.err != 0) Fail("write", temp_.empty() ? Folder() : temp_, run.err);
    if (run.thrown) std::rethrow_exception(run.thrown);
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0 || committed_) {
        if (!error_) Fail("commit", target_, EBADF);
        return false;
    }
    FlushBuffer(false);
    StopWriter();
    if (!error_ && ::fsync(fd_) != 0) Fail("sync", temp_.empty() ? Folder() : temp_, errno);
    if (!error_ && temp_name_.empty()) NameTemporary();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) Fail("close", temp_.empty() ? Folder() : temp_, errno);
    if (!error_) {
        // Between Open and now the target may have been swapped for something a save must not
        // replace; the rename itself would take a FIFO or a device away.
        struct stat now {};
        if (::fstatat(dir_fd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(now.st_mode))
            Fail("replace (not a regular file)", target_, S_ISDIR(now.st_mode) ? EISDIR : ENOTSUP);
    }
    if (!error_ && ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0)
        Fail("replace", target_, errno);
    if (error_) {
        Discard();
        return false;
    }
    temp_.clear();
    temp_name_.clear();
    committed_ = true;

    // The rename is done: the target holds the new content whatever the folder sync says, so
    // a failure here (some file systems cannot sync folders) is not a failed save.
    const int dir = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFileWriter::Discard() {
    StopWriter();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_name_.empty() && dir_fd_ >= 0) (void)::unlinkat(dir_fd_, temp_name_.c_str(), 0);
    temp_name_.clear();
    temp_.clear();
    used_ = 0;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string* error_text) {
    AtomicFileWriter writer(path);
    bool ok = writer.Open();
    if (ok) {
        writer.Append(bytes);
        ok = writer.Commit();
    }
    if (!ok && error_text != nullptr) *error_text = writer.ErrorText();
    return ok;
}

}  // namespace velmora
