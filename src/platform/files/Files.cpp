#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

namespace {
[[noreturn]] void Throw(const std::string& path, int error) { throw FileError{path, FileFailure::FromErrno(error)}; }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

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
}  // namespace

InputFile::InputFile(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) Throw(path, errno);
    struct stat st {};
    int error = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error != 0) {
        ::close(fd_);
        fd_ = -1;
        Throw(path, error);
    }
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::size_t InputFile::Read(char* into, std::size_t size) {
    while (true) {
        ssize_t n = ::read(fd_, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) Throw(path_, errno);
    }
}

std::string ReadAllBytes(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Throw(path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) Throw(path, errno);
    if (S_ISDIR(st.st_mode)) Throw(path, EISDIR);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Throw(path, errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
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

std::vector<DirectoryEntry> Entries(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) Throw(directory, errno);
    std::vector<DirectoryEntry> entries;
    // The stat calls below set errno too: clear it before each read, so that only a failed read counts.
    for (errno = 0; dirent* d = ::readdir(dir); errno = 0) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry e;
        e.name = std::string(name);
        e.path = JoinPath(directory, name);
        struct stat st;
        if (::lstat(e.path.c_str(), &st) != 0) continue;  // vanished while listing
        e.isLink = S_ISLNK(st.st_mode);
        if (e.isLink) {
            struct stat target;
            e.isDirectory = ::stat(e.path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        } else {
            e.isDirectory = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) Throw(directory, error);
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
    if (::stat(entry.path.c_str(), &st) != 0) return false;
    return entry.isDirectory ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

bool LeadsSomewhere(const std::string& path) {
    if (!IsLink(path)) return true;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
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
    if (path.empty()) return;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) Throw(path, ENOTDIR);
        return;
    }
    std::string parent = Parent(path);
    if (parent != path) CreateDirectories(parent, mode);
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) Throw(path, errno);
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
    WriteFileAtomic(path, bytes, mode, &::rename);
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode, RenameStep rename) {
    unsigned char random[6];
    crypto::FillRandom(random);
    std::string suffix;
    for (unsigned char b : random) suffix += "0123456789abcdef"[b & 15];
    std::string temp = path + ".tmp-" + suffix;

    struct stat existing;
    mode_t finalMode = static_cast<mode_t>(mode);
    // An existing file keeps tighter permissions than the default the caller asks for.
    if (::stat(path.c_str(), &existing) == 0) finalMode = static_cast<mode_t>(existing.st_mode & 0777 & mode);

    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, finalMode));
    if (fd.get() < 0) Throw(path, errno);
    auto fail = [&](int error) {
        ::unlink(temp.c_str());
        Throw(path, error);
    };
    if (::fchmod(fd.get(), finalMode) != 0) fail(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) fail(errno);
    if (::close(fd.release()) != 0) fail(errno);
    if (rename(temp.c_str(), path.c_str()) != 0) fail(errno);
}

}  // namespace duvran::files
