#include "cli/context/ConfigFiles.h"

#include "cli/base/Cancellation.h"

#include <sys/stat.h>

#include <cerrno>

#include "cli/base/UserFiles.h"
#include "cli/base/Yaml.h"
#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

// Not even a link: a link that leads nowhere is read, and refused as the broken link it is.
bool NothingAt(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::optional<json::Value> ConfigFiles::Read(const std::string& directory, std::string_view name,
                                             std::stop_token stop) {
    const std::string path = files::JoinPath(directory, name);
    if (NothingAt(path)) return std::nullopt;
    const std::string text = UserFiles::Read(
        path, std::nullopt, [&] { return files::DecodeText(files::ReadRegularFile(path, kMaxBytes)); });
    return Yaml::ParseLocal(path, text, stop);
}

void ConfigFiles::Replace(const std::string& directory, std::string_view name, std::string_view text,
                          unsigned mode, const std::stop_token& stop) {
    files::CreateDirectories(directory, 0700);
    // A copy of "credentials" left by a run killed while it wrote holds keys: whichever file of the
    // folder is written next takes it away, not only the next write of that file.
    files::RemoveStaleTemporaries(directory, kFileNames);
    try {
        files::WriteFileAtomic(files::JoinPath(directory, name), text, mode, stop);
    } catch (const files::WriteStopped&) {
        throw OperationCancelled();
    }
}

std::optional<std::string> ConfigFiles::Text(const json::Value& mapping, std::string_view member) {
    if (!mapping.IsObject()) return std::nullopt;
    const json::Value* value = mapping.AsObject().Find(member);
    if (value == nullptr || !value->IsString() || value->AsString().empty()) return std::nullopt;
    return std::string(value->AsString());
}

}  // namespace duvran::cli
