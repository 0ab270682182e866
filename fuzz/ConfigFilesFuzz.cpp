// libFuzzer target for the three files of the configuration folder, read from disk and written back
// through the program's own operations: "config.yaml" (contexts), "credentials" (keys) and
// "positions.yaml" (write positions). Whatever a file holds, reading it either gives a value or the
// program's refusal, and writing one entry keeps every other entry as it was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Yaml.h"
#include "cli/client/PositionFile.h"
#include "cli/context/ContextFile.h"
#include "cli/context/Credentials.h"
#include "platform/files/Files.h"

using namespace duvran;
using namespace duvran::cli;

namespace {

// One folder for the whole run, in memory where the machine has /dev/shm (the writes flush),
// removed when the run ends.
const std::string& Folder() {
    static const struct Made {
        std::string path;
        Made() {
            std::string base = std::filesystem::exists("/dev/shm")
                                   ? "/dev/shm"
                                   : std::filesystem::temp_directory_path().string();
            path = base + "/duvran-fuzz-XXXXXX";
            if (::mkdtemp(path.data()) == nullptr) std::abort();
        }
        ~Made() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

void Put(std::string_view name, std::string_view bytes) {
    files::WriteFileAtomic(files::JoinPath(Folder(), name), bytes, 0600);
}

void Contexts(std::string_view bytes) {
    Put(ContextFile::kFileName, bytes);
    ContextFile read;
    try {
        read = ContextFile::Read(Folder());
    } catch (const CliException&) {
        return;
    } catch (const YamlError&) {
        return;
    }
    const StoredContext added{"fuzz-added", "https://hub.example.com", "p", std::nullopt, std::nullopt};
    ContextFile changed = read;
    changed.Change(Folder(), std::stop_token{}, [&](ContextFile& now) { now.Put(added); });
    ContextFile expected = read;
    expected.Put(added);
    const ContextFile again = ContextFile::Read(Folder());
    if (again.Contexts != expected.Contexts || again.Current != expected.Current) std::abort();
    if (changed.Contexts != expected.Contexts) std::abort();
}

void Keys(std::string_view bytes) {
    Put(CredentialFile::kFileName, bytes);
    const std::string entries[] = {"context:a", "context:prod", "a", "context:"};
    std::optional<ApiKey> before[std::size(entries)];
    try {
        for (std::size_t i = 0; i < std::size(entries); ++i)
            before[i] = CredentialFile::Read(Folder(), entries[i]);
        CredentialFile::Write(Folder(), "context:fuzz-added", "key-added");
    } catch (const CliException&) {
        return;
    } catch (const YamlError&) {
        return;
    }
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const auto after = CredentialFile::Read(Folder(), entries[i]);
        if (after.has_value() != before[i].has_value() || (after && after->Reveal() != before[i]->Reveal()))
            std::abort();
    }
    const auto added = CredentialFile::Read(Folder(), "context:fuzz-added");
    if (!added || added->Reveal() != "key-added") std::abort();
    if (!CredentialFile::Delete(Folder(), "context:fuzz-added")) std::abort();
    if (CredentialFile::Read(Folder(), "context:fuzz-added")) std::abort();
}

void Positions(std::string_view bytes) {
    Put(PositionFile::kFileName, bytes);
    const char* servers[] = {"https://hub.example.com", "a", "https://other.example.com:8443/x/"};
    std::int64_t before[std::size(servers)];
    for (std::size_t i = 0; i < std::size(servers); ++i) {
        before[i] = PositionFile::Read(Folder(), servers[i]);
        if (before[i] < 0) std::abort();
    }
    PositionFile::Raise(Folder(), "https://fuzz.example.com", 42);
    if (PositionFile::Read(Folder(), "https://fuzz.example.com") != 42) std::abort();
    // A raise keeps the other servers' positions (a file that is no mapping had none to keep).
    const std::int64_t kept = PositionFile::Read(Folder(), servers[0]);
    if (kept != before[0]) std::abort();
    PositionFile::Forget(Folder(), "https://fuzz.example.com");
    if (PositionFile::Read(Folder(), "https://fuzz.example.com") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Contexts(bytes);
    Keys(bytes);
    Positions(bytes);
    return 0;
}
