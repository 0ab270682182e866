// The local run's properties file: the keys the platform always sets, then the values the hub
// resolved, secrets revealed only on request and file secrets written as files of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <variant>
#include <vector>

#include "cli/base/Cancellation.h"
#include "cli/base/Shell.h"
#include "cli/base/UserFiles.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/develop/LocalRun.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/session/Session.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/Ulid.h"
#include "contracts/grammars/Wording.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "contracts/sources/PropertiesText.h"
#include "contracts/specs/SecretSpec.h"
#include "platform/files/Files.h"
#include "platform/text/Base64.h"
#include "platform/text/Secret.h"

namespace duvran::cli {

namespace {

// Turns what the hub resolved for an environment into one properties file in the run's folder.
// KeysOfFiles first maps each key to the integration file that defines it; Properties takes that
// map, drops the project values those files override, gathers the remaining lines in memory and
// writes them at the end. Secrets are fetched one at a time through the route RevealRoute picks,
// and those stored as files go through WriteSecretFile, leaving their path as the property's
// value. The folder must exist beforehand, and both kinds of file are created by WriteOwnerOnly,
// which refuses a path already taken.
constexpr std::string_view kIdempotentKey = "camel.beans.duvranIdempotent";
// Camel's "#class:" prefix creates a bean of the named class. This one keeps its entries in
// memory, so they last no longer than the launcher's process.
constexpr std::string_view kIdempotentValue =
    "#class:org.apache.camel.support.processor.idempotent.MemoryIdempotentRepository";

// The integration's properties files that the launcher reads, in the order their keys count.
std::vector<const SourceFile*> PropertiesFiles(const IntegrationSource& source, bool applicationLast) {
    std::vector<std::string> paths;
    paths.reserve(source.Files.size());
    for (const auto& file : source.Files) paths.push_back(file.Path);
    std::vector<std::string> names = contracts::CamelSourceFiles::PropertyFiles(paths);
    // Last place means lowest rank for KeysOfFiles, which keeps the first file it meets for a key.
    if (applicationLast) names.push_back("application.properties");
    std::vector<const SourceFile*> files;
    for (const auto& name : names) {
        // A name with no matching file is passed over. The pointers lead into source.Files, so the
        // source must outlive the result.
        for (const auto& file : source.Files) {
            if (file.Path == name) {
                files.push_back(&file);
                break;
            }
        }
    }
    return files;
}

// Latin-1 maps each byte to one character, the classic encoding of Java properties files, so no
// byte sequence is invalid.
std::vector<contracts::PropertyEntry> EntriesOf(const SourceFile& file) {
    return contracts::PropertiesText::Read(
        UserFiles::ReadRegularText(file.LocalPath, UserFiles::Encoding::Latin1));
}

std::variant<text::Secret, CliError> Reveal(Session& session, const LocalRun::SecretRoute& route,
                                            std::stop_token stop) {
    const ApiResponse reply = session.HubClient.Get(route.Route + "/reveal", stop);
    if (!reply.Ok()) {
        // A failed reply may carry no error of its own, so a general refusal stands in for it.
        const CliError error = reply.Error.value_or(CliError(ExitCodes::kRefused, "The reveal failed."));
        const auto refusal = DuvranClient::Refusal(reply.Body);
        // This one code gets its own message, which depends on whether the secret is a default or
        // belongs to an environment; other failures pass through as they came.
        if (refusal && refusal->code == "reveal_not_allowed") {
            return ApiFailure::RevealRefused(error, refusal, route.Default);
        }
        return error;
    }
    auto spec = DuvranClient::Read<contracts::SecretSpec>(reply.Body);
    return spec.value ? std::move(*spec.value) : text::Secret();
}

// One line of the properties file: its key and its value, a revealed one kept as a secret.
struct PropertyLine {
    std::string Key;
    std::variant<std::string, text::Secret> Value;
};

// The only plain text of the revealed values is this one, made for the write and gone with it.
void WriteProperties(const std::string& path, const std::vector<PropertyLine>& lines) {
    std::string text;
    for (const auto& line : lines) {
        const auto* secret = std::get_if<text::Secret>(&line.Value);
        LocalRun::Append(text, line.Key,
                         secret != nullptr ? secret->Reveal() : std::get<std::string>(line.Value));
    }
    LocalRun::WriteOwnerOnly(path, text);
}

}  // namespace

LocalRun::FileKeys LocalRun::KeysOfFiles(const IntegrationSource& source) {
    FileKeys keys;
    for (const SourceFile* file : PropertiesFiles(source, true)) {
        // try_emplace leaves an existing key alone, so the first file wins: with x.properties
        // listed before application.properties and both defining "a", "a" maps to x.properties.
        for (auto& entry : EntriesOf(*file)) keys.try_emplace(std::move(entry.Key), file->Path);
    }
    return keys;
}

void LocalRun::Append(std::string& text, std::string_view key, std::string_view value) {
    text += contracts::PropertiesText::Line(key, value);
}

std::variant<std::string, CliError> LocalRun::Properties(
    Session& session, bool withSecrets, const std::optional<contracts::ResolvedConfiguration>& resolved,
    const FileKeys& fileKeys, std::string_view project, std::string_view environment,
    std::string_view integration, const std::string& folder, bool clusterJar, std::stop_token stop) {
    // Values that come from the integration's own files are left out, since the launcher reads
    // those files itself.
    std::vector<const contracts::ResolvedEntry*> considered;
    if (resolved && resolved->entries) {
        for (const auto& entry : contracts::Present(*resolved->entries)) {
            if (!contracts::ValueSources::IsIntegrationFile(entry.source.value_or("")))
                considered.push_back(&entry);
        }
    }
    std::map<std::string, std::set<std::string>> overridden;  // file to names, both in ordinal order
    std::set<std::string, std::less<>> overriddenNames;
    std::set<std::string, std::less<>> names;
    for (const auto* entry : considered) {
        const std::string name = entry->name.value_or("");
        // Overridden names are recorded too, so a built-in key never takes the place of a value
        // that an integration file supplies.
        names.insert(name);
        auto file = fileKeys.find(name);
        // Only project-level values give way to a file. If application.properties defines "url", a
        // project-level "url" is noted and skipped below, while an integration-level "url" is
        // still written.
        if (file != fileKeys.end() && contracts::ValueSources::IsProjectLevel(entry->source.value_or(""))) {
            overridden[file->second].insert(name);
            overriddenNames.insert(name);
        }
    }
    for (const auto& [file, group] : overridden) {
        const std::vector<std::string> listed(group.begin(), group.end());
        session.Shell.Note(std::string(Shell::kNote) +
                           (listed.size() == 1
                                ? listed.front() + " in " + file + " overrides the project's value."
                                : contracts::SentenceList::Join(listed) + " in " + file +
                                      " override the project's values."));
    }

    std::vector<PropertyLine> lines;
    const auto plain = [&lines](std::string_view key, std::string_view value) {
        lines.push_back({std::string(key), std::string(value)});
    };
    // A built-in gives way to a resolved value of the same name, which keeps the key from being
    // written twice.
    const auto builtIn = [&](std::string_view key, std::string_view value) {
        if (!names.contains(key)) plain(key, value);
    };
    builtIn("duvran.environment", environment);
    builtIn("duvran.project", project);
    builtIn("duvran.integration", integration);
    // Made afresh on each call, so two runs of one integration don't share a uid.
    builtIn("duvran.integration.uid", contracts::Ulid::New());
    // This default also yields to the integration's own files, a check the built-ins above don't
    // make.
    if (!fileKeys.contains(kIdempotentKey)) builtIn(kIdempotentKey, kIdempotentValue);
    if (clusterJar) plain("duvran.cluster.solo", "true");

    for (const auto* entry : considered) {
        const std::string name = entry->name.value_or("");
        if (overriddenNames.contains(name)) continue;
        // Only a secret flag set true makes a secret here: one the hub left null names a plain
        // value, passed on as it came, with no secret's route asked for it.
        if (!entry->secret.value_or(false)) {
            plain(name, entry->value.value_or(""));
            continue;
        }
        // Without the request for secrets the property is left out altogether, not written empty,
        // and the hub isn't asked.
        if (!withSecrets) continue;
        // Each reveal is a request to the hub, so a stopped run is noticed before the next one
        // starts.
        ThrowIfCancelled(stop);
        auto revealed = Reveal(session, RevealRoute(project, environment, integration, *entry), stop);
        // The first failure ends the work before the properties file exists. Secret files already
        // written stay until the run's folder is removed.
        if (auto* failure = std::get_if<CliError>(&revealed)) return *failure;
        auto& value = std::get<text::Secret>(revealed);
        if (!entry->file.value_or(false)) {
            lines.push_back({name, std::move(value)});
            continue;
        }
        // The property holds the path, not the content: for folder F and name "cert" the line's
        // value is F/secrets/cert.
        auto written = WriteSecretFile(folder, name, value);
        if (auto* failure = std::get_if<CliError>(&written)) return *failure;
        plain(name, std::get<std::string>(written));
    }
    const std::string path = folder + "/" + std::string(kPropertiesFile);
    ThrowIfCancelled(stop);
    WriteProperties(path, lines);
    return path;
}

// Picks the route from the entry's source: integration-level or not, then whether it names an
// environment. Default is true for the two routes that belong to no environment, and Reveal passes
// it on to word a refusal.
LocalRun::SecretRoute LocalRun::RevealRoute(std::string_view project, std::string_view environment,
                                            std::string_view integration,
                                            const contracts::ResolvedEntry& entry) {
    const std::string name = entry.name.value_or("");
    const std::string source = entry.source.value_or("");
    const auto named = contracts::ValueSources::EnvironmentOf(source);
    if (!contracts::ValueSources::IsIntegrationLevel(source)) {
        if (source == "secret:default") return {Routes::ProjectSecret(project, name), true};
        // A source that names no environment falls back to the one being run.
        return {Routes::Secret(named ? *named : environment, project, name), false};
    }
    if (named) {
        return {
            Routes::IntegrationValuesIn(*named, project, integration, "secrets") + "/" + Routes::Escape(name),
            false};
    }
    return {Routes::IntegrationValue(project, integration, "secrets", name), true};
}

std::variant<std::string, CliError> LocalRun::WriteSecretFile(const std::string& folder,
                                                              std::string_view name,
                                                              const text::Secret& value) {
    // Secrets stored as files arrive as Base64. Decoding comes before anything is created, so a
    // refused value leaves nothing on disk.
    auto decoded = text::Base64Decode(value.Reveal());
    if (!decoded) {
        return CliError(
            ExitCodes::kBadInput,
            "Secret '" + std::string(name) +
                "' is stored as a file, but its value can't be read as file content.",
            std::nullopt,
            std::vector<Fix>{{"Store it again with:", "duvran secret set <project>/" + std::string(name) +
                                                          " --from-file <path> --as-file"}});
    }
    // The name becomes a file name: only the value-name grammar may, never a path.
    if (!contracts::ContractPatterns::IsName(name)) {
        return CliError(ExitCodes::kBadInput, contracts::PlaceholderGrammar::NameRefusal(name));
    }
    const std::string secrets = folder + "/" + std::string(kSecretsFolder);
    // From the second file secret on the folder is already there, so EEXIST is no failure.
    if (::mkdir(secrets.c_str(), 0700) != 0 && errno != EEXIST) {
        throw files::FileError{secrets, files::FileFailure::FromErrno(errno)};
    }
    const std::string path = secrets + "/" + std::string(name);
    const text::Secret bytes(std::move(*decoded));
    WriteOwnerOnly(path, bytes.Reveal());
    return path;
}

void LocalRun::WriteOwnerOnly(const std::string& path, std::string_view bytes) {
    // O_CREAT with O_EXCL fails if anything has that path, a link included, so existing content is
    // never overwritten. Mode 0600 applies from creation, leaving no moment when others could open
    // the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw files::FileError{path, files::FileFailure::FromErrno(errno)};
    files::Descriptor owned(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next turn
        // offers the remaining 5904. Empty content skips the loop and leaves an empty file.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the call before any byte is written isn't an error, so the same
        // bytes are offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw files::FileError{path, files::FileFailure::FromErrno(errno)};
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace duvran::cli
