#include "cli/context/ConfigFiles.h"

#include "cli/base/UserFiles.h"
#include "cli/base/Yaml.h"
#include "platform/files/Files.h"

namespace duvran::cli {

std::optional<json::Value> ConfigFiles::Read(const std::string& directory, std::string_view name) {
    const std::string path = files::JoinPath(directory, name);
    std::optional<std::string> text =
        UserFiles::Read(path, std::nullopt, [&]() -> std::optional<std::string> {
            try {
                return files::DecodeText(files::ReadRegularFile(path, kMaxBytes));
            } catch (const files::FileError& failure) {
                // Nothing there (a link to nothing included) reads as no file; everything else is refused.
                if (failure.failure.kind == files::FileFailure::Kind::NotFound) return std::nullopt;
                throw;
            }
        });
    if (!text) return std::nullopt;
    return Yaml::ParseOne(*text);
}

void ConfigFiles::Replace(const std::string& directory, std::string_view name, std::string_view text,
                          unsigned mode) {
    files::CreateDirectories(directory, 0700);
    // A copy of "credentials" left by a run killed while it wrote holds keys: whichever file of the
    // folder is written next takes it away, not only the next write of that file.
    files::RemoveStaleTemporaries(directory, kFileNames);
    files::WriteFileAtomic(files::JoinPath(directory, name), text, mode);
}

std::optional<std::string> ConfigFiles::Text(const json::Value& mapping, std::string_view member) {
    if (!mapping.IsObject()) return std::nullopt;
    const json::Value* value = mapping.AsObject().Find(member);
    if (value == nullptr || !value->IsString() || value->AsString().empty()) return std::nullopt;
    return value->AsString();
}

}  // namespace duvran::cli
