#include "cli/client/PositionFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "cli/client/Url.h"
#include "platform/files/Files.h"
#include "platform/text/Numbers.h"
#include "platform/yaml/YamlEmitter.h"
#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {

namespace {

constexpr auto kLockWait = std::chrono::milliseconds(2000);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

// The file opened and locked exclusively, or none. Waiting for another holder ends at the deadline.
// A holder replaces the file whole when it saves, so a lock won on a file that is no longer the one
// at the path is let go and the path opened again.
std::optional<Descriptor> OpenLocked(const std::string& path, bool create) {
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (true) {
        Descriptor file(::open(path.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0644));
        if (file.Get() < 0) return std::nullopt;
        bool locked = false;
        while (true) {
            if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(kLockRetry);
        }
        struct stat held {};
        struct stat named {};
        if (locked && ::fstat(file.Get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return file;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
}

struct Entry {
    std::string key;
    std::string value;
    yaml::ScalarStyle style = yaml::ScalarStyle::Plain;
};

std::optional<std::string> ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The mapping of the file's first document; empty for anything else. Entries whose key or value
// is not a scalar read as absent and are not written back.
std::vector<Entry> Load(int fd) {
    std::vector<Entry> entries;
    auto bytes = ReadAll(fd);
    if (!bytes) return entries;
    std::string text = files::DecodeText(std::move(*bytes));
    auto loaded = yaml::Load(text);
    if (!loaded.Ok() || loaded.documents.empty()) return entries;
    const yaml::Document& document = loaded.documents.front();
    yaml::NodeId root = document.Root();
    if (root == yaml::kNoNode || !document[root].IsMapping()) return entries;
    for (std::size_t i = 0; i < document.PairCount(root); ++i) {
        yaml::Pair pair = document.PairAt(root, i);
        const yaml::Node& key = document[document.Followed(pair.key)];
        const yaml::Node& value = document[document.Followed(pair.value)];
        if (!key.IsScalar() || !value.IsScalar()) continue;
        entries.push_back({std::string(key.value), std::string(value.value), value.style});
    }
    return entries;
}

std::int64_t PositionOf(const Entry& entry) {
    if (entry.style != yaml::ScalarStyle::Plain) return 0;
    auto number = text::ParseInt64(entry.value, false);
    return number.value_or(0);
}

std::vector<Entry>::iterator Find(std::vector<Entry>& entries, std::string_view key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->key == key) return it;
    }
    return entries.end();
}

void Save(const std::string& path, const std::vector<Entry>& entries) {
    yaml::Emitter emitter;
    emitter.StreamStart();
    emitter.DocumentStart();
    emitter.MappingStart();
    for (const Entry& entry : entries) {
        emitter.Scalar(entry.key);
        emitter.Scalar(entry.value, entry.style);
    }
    emitter.MappingEnd();
    emitter.DocumentEnd();
    emitter.StreamEnd();
    files::WriteFileAtomic(path, emitter.Text());
}

std::string PathIn(const std::string& directory) {
    return files::JoinPath(directory, PositionFile::kFileName);
}

}  // namespace

std::string PositionFile::KeyOf(std::string_view server) {
    if (auto url = Url::ReadHttp(server)) return url->WithoutQuery();
    while (!server.empty() && server.back() == '/') server.remove_suffix(1);
    return std::string(server);
}

std::int64_t PositionFile::Read(const std::string& configurationDirectory, std::string_view server) {
    try {
        auto file = OpenLocked(PathIn(configurationDirectory), false);
        if (!file) return 0;
        auto entries = Load(file->Get());
        auto found = Find(entries, KeyOf(server));
        return found == entries.end() ? 0 : PositionOf(*found);
    } catch (const files::FileError&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void PositionFile::Raise(const std::string& configurationDirectory, std::string_view server,
                         std::int64_t position) {
    try {
        files::CreateDirectories(configurationDirectory);
        std::string path = PathIn(configurationDirectory);
        auto file = OpenLocked(path, true);
        if (!file) return;
        auto entries = Load(file->Get());
        std::string key = KeyOf(server);
        auto found = Find(entries, key);
        std::int64_t stored = found == entries.end() ? 0 : PositionOf(*found);
        if (stored >= position) return;
        Entry raised{key, std::to_string(position), yaml::ScalarStyle::Plain};
        if (found == entries.end()) {
            entries.push_back(std::move(raised));
        } else {
            *found = std::move(raised);
        }
        Save(path, entries);
    } catch (const files::FileError&) {
    } catch (const std::exception&) {
    }
}

void PositionFile::Forget(const std::string& configurationDirectory, std::string_view server) {
    try {
        std::string path = PathIn(configurationDirectory);
        auto file = OpenLocked(path, false);
        if (!file) return;
        auto entries = Load(file->Get());
        auto found = Find(entries, KeyOf(server));
        if (found == entries.end()) return;
        entries.erase(found);
        Save(path, entries);
    } catch (const files::FileError&) {
    } catch (const std::exception&) {
    }
}

}  // namespace duvran::cli
