#include "cli/client/PositionFile.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "cli/client/Url.h"
#include "platform/files/Files.h"
#include "platform/text/Numbers.h"
#include "platform/yaml/YamlEmitter.h"
#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {

namespace {

// The file opened and locked exclusively, or none. Waiting for another holder ends at the deadline.
// A holder replaces the file whole when it saves, so a lock won on a file that is no longer the one
// at the path is let go and the path opened again. Whatever is not a regular file is never waited
// on (files::FileError, which the operations take as no file).
std::optional<files::RegularFile> OpenLocked(const std::string& path, bool create) {
    const auto deadline = std::chrono::steady_clock::now() + files::kLockWait;
    const auto access =
        create ? files::RegularFile::Access::ReadWriteCreate : files::RegularFile::Access::Read;
    while (true) {
        files::RegularFile file(path, access);
        if (!file.Lock(deadline)) return std::nullopt;
        if (file.IsAtPath()) return file;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
}

struct Entry {
    std::string key;
    std::string value;
    yaml::ScalarStyle style = yaml::ScalarStyle::Plain;
};

// The mapping of the file's first document; empty for anything else, a file larger than the
// configuration folder's bound included. Entries whose key or value is not a scalar read as absent
// and are not written back.
std::vector<Entry> Load(files::RegularFile& file) {
    std::vector<Entry> entries;
    std::string bytes;
    try {
        bytes = file.ReadAll(ConfigFiles::kMaxBytes);
    } catch (const files::FileError&) {
        return entries;
    }
    std::string text = files::DecodeText(std::move(bytes));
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
        auto entries = Load(*file);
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
        auto entries = Load(*file);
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
        auto entries = Load(*file);
        auto found = Find(entries, KeyOf(server));
        if (found == entries.end()) return;
        entries.erase(found);
        Save(path, entries);
    } catch (const files::FileError&) {
    } catch (const std::exception&) {
    }
}

}  // namespace duvran::cli
