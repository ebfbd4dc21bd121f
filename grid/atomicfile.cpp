#include "grid/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// Room left in a file name for the temporary's prefix and suffix (NAME_MAX is 255).
constexpr size_t kMaxBaseLength = 200;

fs::path ResolveTarget(const fs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string UniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = (now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (n * 0x9E3779B97F4A7C15ULL));
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += kDigits[mix % 36];
        mix /= 36;
    }
    return out;
}

bool IsRegular(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path target, size_t buffer_size)
    : target_(std::move(target)), buffer_size_(buffer_size == 0 ? 1 : buffer_size) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Fail(const char* step, const fs::path& path, int err) {
    if (error_) return;
    error_ = std::error_code(err, std::generic_category());
    error_text_ = std::string(step) + " " + path.string() + ": " + error_.message();
}

bool AtomicFileWriter::Open() {
    if (fd_ >= 0 || committed_ || error_) return false;
    target_ = ResolveTarget(target_);
    const fs::path folder = FolderOf(target_);
    std::string base = target_.filename().string();
    if (base.empty()) {
        Fail("create", target_, EISDIR);
        return false;
    }
    if (base.size() > kMaxBaseLength) base.resize(kMaxBaseLength);

    struct stat old {};
    const bool replacing = ::stat(target_.c_str(), &old) == 0 && IsRegular(old);

    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / ("." + base + "." + UniqueSuffix() + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST && errno != EINTR) {
            Fail("create a temporary file in", folder, errno);
            return false;
        }
    }
    if (fd_ < 0) {
        Fail("create a temporary file in", folder, EEXIST);
        return false;
    }
    if (replacing) {
        // Best effort: a file system without modes or owners still takes the new content.
        (void)::fchmod(fd_, old.st_mode & 07777);
        if (::geteuid() == 0) (void)::fchown(fd_, old.st_uid, old.st_gid);
    }
    // Not zeroed: pages the table does not reach are never touched.
    buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
    capacity_ = buffer_size_;
    used_ = 0;
    return true;
}

bool AtomicFileWriter::WriteAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("write", temp_, errno);
            return false;
        }
        if (n == 0) {  // no progress and no reason: treat as a full device
            Fail("write", temp_, ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void AtomicFileWriter::FlushBuffer() {
    if (used_ == 0) return;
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

bool AtomicFileWriter::Commit() {
    if (fd_ < 0 || committed_) {
        if (!error_) Fail("commit", target_, EBADF);
        return false;
    }
    FlushBuffer();
    if (!error_ && ::fsync(fd_) != 0) Fail("sync", temp_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) Fail("close", temp_, errno);
    if (!error_ && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail("replace", target_, errno);
    if (error_) {
        Discard();
        return false;
    }
    temp_.clear();
    committed_ = true;

    // The rename is done: the target holds the new content whatever the folder sync says, so
    // a failure here (some file systems cannot sync folders) is not a failed save.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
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
