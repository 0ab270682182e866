#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "platform/console/StopWake.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/text/Utf8.h"

namespace duvran::files {

FileFailure FileFailure::FromErrno(int error) {
    FileFailure f;
    f.error = error;
    f.message = std::strerror(error);
    if (error == EACCES || error == EPERM) {
        f.kind = Kind::AccessDenied;
    } else if (error == ENOENT || error == ENOTDIR) {
        f.kind = Kind::NotFound;
    }
    return f;
}

FileFailure FileFailure::Described(std::string message) {
    FileFailure f;
    f.message = std::move(message);
    return f;
}

void Descriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void ThrowFileError(const std::string& path, int error) { throw FileError{path, FileFailure::FromErrno(error)}; }

namespace {

constexpr std::size_t kPiece = 65536;

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string Parent(const std::string& path) {
    if (path == "/") return path;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder part of a path ("" for a bare name, "/" at the root) and its last component.
std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view BaseName(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

FileError TooLarge(const std::string& path, std::size_t cap) {
    return FileError{path, FileFailure::Described("too large (more than " + SizeText(cap) + ")")};
}

FileError NotRegular(const std::string& path) {
    return FileError{path, FileFailure::Described("not a regular file")};
}

// Pushes the components of a relative path so the first one is on top.
void PushComponents(std::vector<std::string>& stack, std::string_view rest) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t slash = rest.find('/', start);
        if (slash == std::string_view::npos) slash = rest.size();
        if (slash > start) parts.emplace_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) stack.push_back(std::move(*it));
}

std::size_t ReadSome(int fd, const std::string& path, char* into, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) ThrowFileError(path, errno);
    }
}
}  // namespace

InputFile::InputFile(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_.Get() < 0) ThrowFileError(path, errno);
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) ThrowFileError(path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFileError(path, EISDIR);
}

std::size_t InputFile::Read(char* into, std::size_t size) {
    return ReadSome(fd_.Get(), path_, into, size);
}

namespace {

// The rest of an open file, in pieces: the stop is looked at before each; none once it holds more
// than `cap` bytes, which are never held.
std::optional<std::string> ReadUpTo(int fd, const std::string& path, std::size_t cap, std::stop_token stop) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowFileError(path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFileError(path, EISDIR);
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > cap) return std::nullopt;
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    // A pipe, a FIFO or a device gives its bytes when its writer does: waited for in poll beside the
    // stop, never in the read.
    std::optional<console::StopWake> wake;
    if (!S_ISREG(st.st_mode)) wake.emplace(stop);
    char buffer[kPiece];
    while (true) {
        if (stop.stop_requested()) throw ReadStopped{};
        if (wake && wake->Wait(fd, POLLIN) == console::StopWake::End::Stopped) throw ReadStopped{};
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            ThrowFileError(path, errno);
        }
        if (n == 0) return out;
        // A file that grows while it is read is held to the same bound.
        if (static_cast<std::size_t>(n) > cap - out.size()) return std::nullopt;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// The same, refused as "too large" past the cap.
std::string ReadToEnd(int fd, const std::string& path, std::size_t cap, std::stop_token stop) {
    std::optional<std::string> out = ReadUpTo(fd, path, cap, stop);
    if (!out) throw TooLarge(path, cap);
    return std::move(*out);
}

}  // namespace

std::string ReadAllBytes(const std::string& path, std::stop_token stop) {
    return ReadAllBytes(path, std::numeric_limits<std::size_t>::max(), stop);
}

std::string ReadAllBytes(const std::string& path, std::size_t cap, std::stop_token stop) {
    // O_NONBLOCK: the open of a FIFO without a writer would wait for one in the system, where the
    // stop can't reach it; the reads wait for it in poll instead.
    int opened;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) ThrowFileError(path, errno);
    Descriptor fd(opened);
    return ReadToEnd(fd.Get(), path, cap, stop);
}

RegularFile::RegularFile(const std::string& path, Access access, unsigned mode) : path_(path) {
    // What is plainly no regular file is refused without being opened at all (opening some devices
    // does something); the check after the open settles a path that changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) ThrowFileError(path, EISDIR);
        throw NotRegular(path);
    }
    // O_NONBLOCK: an open of a FIFO without a writer would otherwise wait for one, for ever.
    const int flags =
        O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (access == Access::Read ? O_RDONLY : O_RDWR | O_CREAT);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowFileError(path, errno);
    fd_.Reset(fd);
    if (::fstat(fd, &st) != 0) ThrowFileError(path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFileError(path, EISDIR);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) ThrowFileError(path, errno);
}

std::string RegularFile::ReadAll(std::size_t cap, std::stop_token stop) {
    return ReadToEnd(fd_.Get(), path_, cap, stop);
}

std::optional<std::string> RegularFile::ReadWithin(std::size_t cap, std::stop_token stop) {
    return ReadUpTo(fd_.Get(), path_, cap, stop);
}

std::size_t RegularFile::Read(char* into, std::size_t size) {
    return ReadSome(fd_.Get(), path_, into, size);
}

bool RegularFile::Lock(std::chrono::steady_clock::time_point deadline) {
    while (true) {
        if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) ThrowFileError(path_, errno);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kLockRetry);
    }
}

bool RegularFile::IsAtPath() const {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd_.Get(), &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::string ReadRegularFile(const std::string& path, std::size_t cap, std::stop_token stop) {
    return RegularFile(path, RegularFile::Access::Read).ReadAll(cap, stop);
}

std::optional<std::string> ReadRegularFileWithin(const std::string& path, std::size_t cap,
                                                 std::stop_token stop) {
    return RegularFile(path, RegularFile::Access::Read).ReadWithin(cap, stop);
}

std::string DecodeText(std::string bytes) {
    auto starts = [&](std::string_view bom) { return bytes.size() >= bom.size() && bytes.compare(0, bom.size(), bom) == 0; };
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    int unit = 0;
    bool little = false;
    std::size_t skip = 0;
    if (starts(std::string_view("\xFF\xFE\x00\x00", 4))) {
        unit = 4, little = true, skip = 4;
    } else if (starts(std::string_view("\x00\x00\xFE\xFF", 4))) {
        unit = 4, little = false, skip = 4;
    } else if (starts("\xFF\xFE")) {
        unit = 2, little = true, skip = 2;
    } else if (starts("\xFE\xFF")) {
        unit = 2, little = false, skip = 2;
    } else {
        return bytes;
    }
    auto at = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    auto read = [&](std::size_t i) -> uint32_t {
        uint32_t v = 0;
        for (int k = 0; k < unit; ++k) {
            std::size_t index = little ? i + static_cast<std::size_t>(unit - 1 - k) : i + static_cast<std::size_t>(k);
            v = (v << 8) | at(index);
        }
        return v;
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = skip;
    std::size_t u = static_cast<std::size_t>(unit);
    while (i + u <= bytes.size()) {
        uint32_t cp = read(i);
        i += u;
        if (unit == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 <= bytes.size()) {
            uint32_t low = read(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = text::kReplacement;
        text::AppendUtf8(out, static_cast<char32_t>(cp));
    }
    if (i < bytes.size()) text::AppendUtf8(out, text::kReplacement);
    return out;
}

namespace {
// Whether a failure to follow a link's chain means that it ends at nothing: a missing name or a
// loop. Any other failure (permission, a name too long) says nothing of where it leads.
bool EndsAtNothing(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }
}  // namespace

std::vector<DirectoryEntry> Entries(const std::string& directory) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) ThrowFileError(directory, errno);
    std::vector<DirectoryEntry> entries;
    // The stat calls below set errno too: clear it before each read, so that only a failed read counts.
    for (errno = 0; dirent* d = ::readdir(dir.get()); errno = 0) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry e;
        e.name = std::string(name);
        e.path = JoinPath(directory, name);
        struct stat st;
        if (::lstat(e.path.c_str(), &st) != 0) {
            const int error = errno;
            // Only an entry that went between the listing and the look (or a folder replaced while
            // it was listed) is passed over: leaving out one that is there would make the listing
            // a different folder than the one on disk.
            if (error == ENOENT || error == ENOTDIR) continue;
            // A folder that may be listed but not searched lets no entry be looked at: it is the
            // folder that refuses.
            ThrowFileError(error == EACCES ? directory : e.path, error);
        }
        e.isLink = S_ISLNK(st.st_mode);
        if (e.isLink) {
            // A broken link is listed (its reader says so); one whose end can't be looked at is
            // neither a file nor a folder the walk could pass over in silence.
            struct stat target;
            if (::stat(e.path.c_str(), &target) == 0) {
                e.isDirectory = S_ISDIR(target.st_mode);
            } else if (!EndsAtNothing(errno)) {
                ThrowFileError(e.path, errno);
            }
        } else {
            e.isDirectory = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    if (errno != 0) ThrowFileError(directory, errno);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return text::CompareOrdinal(a.name, b.name) < 0; });
    return entries;
}

std::optional<std::string> LinkTarget(const std::string& path) {
    std::string buffer(256, '\0');
    while (true) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool LeadsSomewhere(const DirectoryEntry& entry) {
    if (!entry.isLink) return true;
    struct stat st;
    if (::stat(entry.path.c_str(), &st) != 0) return !EndsAtNothing(errno);
    return entry.isDirectory ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

bool LeadsSomewhere(const std::string& path) {
    if (!IsLink(path)) return true;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 || !EndsAtNothing(errno);
}

std::string JoinPath(std::string_view base, std::string_view rest) {
    if (!rest.empty() && rest.front() == '/') return std::string(rest);
    if (base.empty()) return std::string(rest);
    std::string out(base);
    if (out.back() != '/') out += '/';
    out += rest;
    return out;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> RelativeTo(std::string_view base, std::string_view path) {
    if (!base.starts_with('/') || !path.starts_with('/')) return std::nullopt;
    const std::filesystem::path from = std::filesystem::path(base).lexically_normal();
    const std::filesystem::path to = std::filesystem::path(path).lexically_normal();
    std::filesystem::path relative = to.lexically_relative(from);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::string text = relative.generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::optional<std::string> RealPath(std::string_view path, const std::string& cwd) {
    std::string absolute = JoinPath(cwd, path);
    // The absolute path of step one, normalised of "." and ".." only, is what a failed link read
    // gives back.
    std::string result = "/";
    std::vector<std::string> stack;
    PushComponents(stack, absolute);
    std::string lexical = "/";
    {
        std::vector<std::string> copy = stack;
        while (!copy.empty()) {
            std::string c = std::move(copy.back());
            copy.pop_back();
            if (c == ".") continue;
            if (c == "..") {
                lexical = Parent(lexical);
                continue;
            }
            lexical = JoinPath(lexical, c);
        }
    }
    int hops = 0;
    while (!stack.empty()) {
        std::string component = std::move(stack.back());
        stack.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            result = Parent(result);
            continue;
        }
        std::string joined = JoinPath(result, component);
        struct stat st;
        if (::lstat(joined.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            auto target = LinkTarget(joined);
            if (!target) return lexical;
            if (++hops > kMaxLinkHops) return std::nullopt;
            if (!target->empty() && target->front() == '/') result = "/";
            PushComponents(stack, *target);
            continue;
        }
        result = std::move(joined);
    }
    return result;
}

void CreateDirectories(const std::string& path, unsigned mode) {
    std::vector<std::string> created;
    CreateDirectories(path, mode, created);
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryDigits = 12;

// Where a write of the path lands: the path itself, or the end of the chain of links it starts
// (which need not exist yet).
std::string WriteTarget(const std::string& path) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (hops == kMaxLinkHops) ThrowFileError(path, ELOOP);
        auto target = LinkTarget(at);
        if (!target) ThrowFileError(path, errno);
        at = JoinPath(DirectoryOf(at), *target);
    }
}

std::string TemporaryName(const std::string& target) {
    unsigned char random[kTemporaryDigits / 2];
    crypto::FillRandom(random);
    std::string name = target + std::string(kTemporaryMark);
    for (unsigned char b : random) {
        name += "0123456789abcdef"[b >> 4];
        name += "0123456789abcdef"[b & 15];
    }
    return name;
}

bool IsTemporaryOf(std::string_view entry, std::string_view base) {
    if (entry.size() != base.size() + kTemporaryMark.size() + kTemporaryDigits) return false;
    if (!entry.starts_with(base) || entry.substr(base.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    return std::all_of(entry.end() - kTemporaryDigits, entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Fills the open temporary file and brings it to the disk with its final mode; the errno of a
// failed step, or 0.
int Fill(int fd, std::string_view bytes, mode_t mode) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return errno;
    return 0;
}

// Whether a failed O_TMPFILE open means only that this file system (or kernel) has no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in the folder of the target, owner-only and locked before it has a name, so that a
// cleaner never sees it free while this run lives; none where the file system has no unnamed files.
// A write that dies before it is named leaves nothing behind. Throws FileError naming `path`.
Descriptor Unnamed(const std::string& target, const std::string& path) {
    const std::string directory = DirectoryOf(target).empty() ? "." : DirectoryOf(target);
    Descriptor fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        if (!NoUnnamedFiles(errno)) ThrowFileError(path, errno);
        return fd;
    }
    if (::flock(fd.Get(), LOCK_EX) != 0) ThrowFileError(path, errno);
    return fd;
}

// The unnamed file linked under a fresh temporary name of the target; empty when it can't be named
// (no /proc to name it through).
std::string Named(int fd, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string name = TemporaryName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

// A new temporary of the target under a fresh name, created exclusively (never through a link),
// owner-only and locked; `temp` names it. Throws FileError naming `path`.
Descriptor NamedTemporary(const std::string& target, const std::string& path, std::string& temp) {
    temp = TemporaryName(target);
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) ThrowFileError(path, errno);
    if (::flock(fd.Get(), LOCK_EX) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        ThrowFileError(path, error);
    }
    return fd;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& directory, std::span<const std::string_view> names) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return;
    while (dirent* d = ::readdir(dir)) {
        if (std::none_of(names.begin(), names.end(),
                         [&](std::string_view name) { return IsTemporaryOf(d->d_name, name); })) {
            continue;
        }
        const std::string path = JoinPath(directory, d->d_name);
        struct stat named;
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (fd.Get() < 0 || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat held;
        if (::fstat(fd.Get(), &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

namespace {
void WriteAtomic(const std::string& path, std::string_view bytes, unsigned mode, RenameStep rename,
                 const std::stop_token& stop);
}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
    WriteAtomic(path, bytes, mode, &::rename, {});
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode, RenameStep rename) {
    WriteAtomic(path, bytes, mode, rename, {});
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode,
                     const std::stop_token& stop) {
    WriteAtomic(path, bytes, mode, &::rename, stop);
}

namespace {
void WriteAtomic(const std::string& path, std::string_view bytes, unsigned mode, RenameStep rename,
                 const std::stop_token& stop) {
    const std::string target = WriteTarget(path);
    const std::string_view base = BaseName(target);
    RemoveStaleTemporaries(DirectoryOf(target), std::span(&base, 1));

    mode_t finalMode = static_cast<mode_t>(mode);
    // An existing file keeps tighter permissions than the default the caller asks for.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0)
        finalMode = static_cast<mode_t>(existing.st_mode & 0777 & mode);

    // First without a name, then named once complete.
    std::string temp;
    Descriptor fd = Unnamed(target, path);
    if (fd.Get() >= 0) {
        if (int error = Fill(fd.Get(), bytes, finalMode)) ThrowFileError(path, error);
        temp = Named(fd.Get(), target);
        if (temp.empty()) fd.Reset();
    }
    if (temp.empty()) {
        Descriptor named = NamedTemporary(target, path, temp);
        if (int error = Fill(named.Get(), bytes, finalMode)) {
            ::unlink(temp.c_str());
            ThrowFileError(path, error);
        }
        fd = std::move(named);
    }
    if (stop.stop_requested()) {
        ::unlink(temp.c_str());
        throw WriteStopped{};
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        ThrowFileError(path, error);
    }
}
}  // namespace

void CreateDirectories(const std::string& path, unsigned mode, std::vector<std::string>& created) {
    if (path.empty()) return;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) ThrowFileError(path, ENOTDIR);
        return;
    }
    std::string parent = Parent(path);
    if (parent != path) CreateDirectories(parent, mode, created);
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) {
        created.push_back(path);
    } else if (errno != EEXIST) {
        ThrowFileError(path, errno);
    }
}

void RemoveCreatedDirectories(std::span<const std::string> created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
}

void FileSet::Remove() noexcept {
    for (const Placed& each : placed_) ::unlink((each.renamed ? each.target : each.temporary).c_str());
    placed_.clear();
}

void WriteFilesTogether(const std::string& directory, std::span<const NamedBytes> files, unsigned mode) {
    FileSet placed;
    WriteFilesTogether(directory, files, mode, placed);
}

void WriteFilesTogether(const std::string& directory, std::span<const NamedBytes> files, unsigned mode,
                        FileSet& set, const std::function<bool()>& goOn) {
    std::vector<FileSet::Placed>& placed = set.placed_;
    std::vector<std::string_view> names;
    names.reserve(files.size());
    for (const NamedBytes& file : files) names.push_back(file.name);
    RemoveStaleTemporaries(directory, names);

    // Each file complete before any has its name: unnamed while it is written, so that a write cut
    // part way (a run killed, or ended at once) leaves no copy of what it was writing anywhere.
    // Whatever has a name is in the set from the moment it has it, and stays locked until the end.
    struct Pending {
        Descriptor fd;
        bool named = false;
    };
    std::vector<Pending> pending(files.size());
    const auto fill = [&](std::size_t at, int fd) {
        if (int error = Fill(fd, files[at].bytes, static_cast<mode_t>(mode)))
            ThrowFileError(JoinPath(directory, files[at].name), error);
    };
    const auto writeNamed = [&](std::size_t at) {
        const std::string target = JoinPath(directory, files[at].name);
        std::string temporary;
        pending[at].fd = NamedTemporary(target, target, temporary);
        pending[at].named = true;
        placed.push_back({std::move(temporary), target});
        fill(at, pending[at].fd.Get());
    };
    try {
        for (std::size_t at = 0; at < files.size(); ++at) {
            if (goOn && !goOn()) {
                set.Remove();
                throw WriteStopped{};
            }
            const std::string target = JoinPath(directory, files[at].name);
            pending[at].fd = Unnamed(target, target);
            if (pending[at].fd.Get() < 0) {
                writeNamed(at);
            } else {
                fill(at, pending[at].fd.Get());
            }
        }
        // Then named, and renamed over their names one right after the other.
        for (std::size_t at = 0; at < files.size(); ++at) {
            if (pending[at].named) continue;
            const std::string target = JoinPath(directory, files[at].name);
            std::string temporary = Named(pending[at].fd.Get(), target);
            if (temporary.empty()) {
                // No /proc to name it through: written again under a name of its own.
                writeNamed(at);
                continue;
            }
            pending[at].named = true;
            placed.push_back({std::move(temporary), target});
        }
        for (FileSet::Placed& each : placed) {
            if (::rename(each.temporary.c_str(), each.target.c_str()) != 0) ThrowFileError(each.target, errno);
            each.renamed = true;
        }
    } catch (const FileError&) {
        set.Remove();
        throw;
    }
}

}  // namespace duvran::files
