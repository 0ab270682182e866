/*
 * Compares two versions of an integration: it reads both from the hub, pairs their listed files by
 * path, fetches the texts of the files that differ and prints the result as a diff or as a record.
 * Listed hashes decide which files differ, so unchanged files are never downloaded. Failures
 * travel back as the CliError side of a variant, and the first one ends the comparison. Printing
 * comes last, after all reads, so a failed read leaves no partial comparison on the output.
 */
#include "cli/develop/VersionComparison.h"

#include <map>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/output/JsonRows.h"
#include "cli/output/LineDiff.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Stands for the side on which a file doesn't exist, as in the usual unified diff headers.
constexpr std::string_view kDevNull = "/dev/null";

// The maps and the side-by-side walk in Changes must use this same order; with two different
// orders the walk would report shared paths as removed and added.
struct OrdinalLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return text::CompareOrdinal(a, b) < 0;
    }
};

// The first entry of each path.
std::map<std::string, const contracts::FileRef*, OrdinalLess> ByPath(
    const std::vector<contracts::FileRef>& files) {
    // The map holds pointers into the given vector, which must outlive it; emplace leaves an
    // existing key alone, so a repeated path keeps its first entry.
    std::map<std::string, const contracts::FileRef*, OrdinalLess> paths;
    for (const auto& file : files) paths.emplace(file.path.value_or(""), &file);
    return paths;
}

std::string SideName(const std::optional<contracts::FileRef>& side, std::string_view version,
                     std::string_view path) {
    if (!side) return std::string(kDevNull);
    return TerminalText::Visible(std::string(version) + "/" + std::string(path));
}

// A file of exactly kMostBytes is still compared, and an absent side is never too big.
bool TooBig(const std::optional<contracts::FileRef>& side) {
    return side && side->size > ComparisonReads::kMostBytes;
}

std::string_view ChangeWord(ComparedChange change) {
    switch (change) {
        case ComparedChange::Added:
            return "added";
        case ComparedChange::Removed:
            return "removed";
        case ComparedChange::Changed:
            break;
    }
    return "changed";
}

json::Value TextOrNull(const std::optional<std::string>& text) {
    return text ? json::Value::String(*text) : json::Value::Null();
}

// A null entry of the listing names no file.
std::vector<contracts::FileRef> FilesOf(const contracts::IntegrationVersionSpec& version) {
    return version.manifest ? contracts::PresentList(version.manifest->files)
                            : std::vector<contracts::FileRef>();
}

}  // namespace

// Gives the union of both listings in ordinal path order, leaving out files whose hashes agree.
// The entries hold copies of the file references, so they don't depend on the arguments
// afterwards.
std::vector<ComparedFile> VersionComparison::Changes(const std::vector<contracts::FileRef>& from,
                                                     const std::vector<contracts::FileRef>& to) {
    const auto fromPaths = ByPath(from);
    const auto toPaths = ByPath(to);
    std::vector<ComparedFile> changes;
    // Both maps are in ordinal order: walk them side by side for the union.
    auto f = fromPaths.begin();
    auto t = toPaths.begin();
    const OrdinalLess less;
    while (f != fromPaths.end() || t != toPaths.end()) {
        // The smaller path is the one the other side lacks. With a, c in the first version and b,
        // c in the second, a is removed, b is added, and c meets itself and is decided by its
        // hash. An exhausted side counts as larger than any path, which lets the rest of the other
        // one drain.
        if (t == toPaths.end() || (f != fromPaths.end() && less(f->first, t->first))) {
            changes.push_back({f->first, ComparedChange::Removed, *f->second, std::nullopt});
            ++f;
        } else if (f == fromPaths.end() || less(t->first, f->first)) {
            changes.push_back({t->first, ComparedChange::Added, std::nullopt, *t->second});
            ++t;
        } else {
            // Letter case is ignored because the same hash can be written with upper or lower case
            // hex digits.
            if (!text::EqualsIgnoreCase(f->second->sha256.value_or(""), t->second->sha256.value_or("")))
                changes.push_back({f->first, ComparedChange::Changed, *f->second, *t->second});
            ++f;
            ++t;
        }
    }
    return changes;
}

std::variant<contracts::IntegrationVersionSpec, CliError> ComparisonReads::Version(Session& session,
                                                                                   const Target& target,
                                                                                   std::string_view version) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::Version(target.Project.Value, target.Name, version), session.Shell.Stop());
    if (!reply.Ok()) return session.Failure(reply);
    auto document = DuvranClient::Read<contracts::Document<contracts::IntegrationVersionSpec>>(reply.Body);
    // A successful reply without a spec has nothing to compare and is refused as unreadable.
    if (!document.spec) return ApiFailure::UnreadableReply();
    return std::move(*document.spec);
}

// Escapes the path segment by segment, so its slashes remain separators in the route:
// "routes/a.yaml" is escaped as "routes" and "a.yaml" and joined again with "/".
std::string ComparisonReads::FileRoute(const Target& target, std::string_view path,
                                       std::string_view version) {
    std::string route = Routes::Integration(target.Project.Value, target.Name) + "/source/files/";
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        // At the last segment slash is npos, which substr takes as "up to the end"; subtracting
        // start from it would only work by accident of the clamping.
        route += Routes::Escape(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        route += '/';
        start = slash + 1;
    }
    return route + "?version=" + Routes::Escape(version);
}

// Turns the replies that concern just this file into a reason for not showing it, so the
// comparison can go on with the next file. Other failures come back as a CliError and end it.
std::variant<ComparisonReads::FileText, CliError> ComparisonReads::Text(Session& session,
                                                                        const Target& target,
                                                                        std::string_view path,
                                                                        std::string_view version) {
    ApiResponse reply = session.HubClient.Get(FileRoute(target, path, version), session.Shell.Stop());
    if (reply.Ok()) {
        if (reply.MediaType && text::EqualsIgnoreCase(*reply.MediaType, "application/octet-stream"))
            return FileText{"", Unshown::Binary};
        // A body past the limit that the listing kept it under is shown no more than a listed one.
        if (reply.Body.size() > static_cast<std::size_t>(kMostBytes)) return FileText{"", Unshown::TooLarge};
        return FileText{std::move(reply.Body), Unshown::Shown};
    }
    if (reply.Status == 404) return FileText{"", Unshown::NotStored};
    // Only the code file_too_large is about the file's size; a 422 with another code, or with an
    // unreadable refusal, falls through to the general failure.
    if (reply.Status == 422) {
        const auto refusal = DuvranClient::Refusal(reply.Body);
        if (refusal && refusal->code == "file_too_large") return FileText{"", Unshown::TooLarge};
    }
    return session.Failure(reply);
}

std::string ComparisonReads::TooLarge(std::string_view fromName, std::string_view toName) {
    return "Files " + std::string(fromName) + " and " + std::string(toName) +
           " differ (one of them is larger than 1 MiB)";
}

// Gives either a real diff with its two header lines, or a single sentence without a header when
// the texts can't be shown or show no differing line.
std::variant<ComparedLines, CliError> ComparisonReads::FileLines(Session& session, const Target& target,
                                                                 const ComparedFile& file,
                                                                 std::string_view from, std::string_view to) {
    const std::string a = SideName(file.From, from, file.Path);
    const std::string b = SideName(file.To, to, file.Path);
    const auto one = [](std::string line) { return ComparedLines{{}, {std::move(line)}}; };
    // The listed sizes are checked first, which spares both downloads when one side is over the
    // limit.
    if (TooBig(file.From) || TooBig(file.To)) return one(TooLarge(a, b));

    FileText texts[2];
    const std::optional<contracts::FileRef>* sides[2] = {&file.From, &file.To};
    const std::string_view versions[2] = {from, to};
    for (int side = 0; side < 2; ++side) {
        // An absent side isn't requested and keeps its empty text, so an added file shows all its
        // lines as new and a removed one all as gone.
        if (!*sides[side]) continue;
        auto read = Text(session, target, file.Path, versions[side]);
        if (auto* failure = std::get_if<CliError>(&read)) return std::move(*failure);
        texts[side] = std::move(std::get<FileText>(read));
    }
    // One side is enough to rule out a diff. Binary is tested before size, so a binary file
    // against an oversized one is reported as binary.
    const auto either = [&texts](Unshown why) { return texts[0].Why == why || texts[1].Why == why; };
    if (either(Unshown::Binary)) return one("Binary files " + a + " and " + b + " differ");
    if (either(Unshown::TooLarge)) return one(TooLarge(a, b));
    for (int side = 0; side < 2; ++side) {
        if (texts[side].Why == Unshown::NotStored)
            return one("Files " + a + " and " + b + " differ (the file of version " +
                       TerminalText::Visible(versions[side]) + " is no longer stored)");
    }
    ComparedLines lines{{}, UnifiedDiff::Hunks(texts[0].Text, texts[1].Text)};
    if (lines.Lines.empty()) return one("Files " + a + " and " + b + " differ only in line endings");
    // The header is set only once there are hunks to stand under it.
    lines.Header = {"--- " + a, "+++ " + b};
    return lines;
}

int ComparisonOutput::Print(Session& session, const Comparison& comparison) {
    const bool camelDiffers = comparison.FromCamel != comparison.ToCamel;
    // A difference in files or in the Camel version alone gives kUsage, in every output format, so
    // scripts can tell it from equal versions without reading the output.
    const int exitCode = camelDiffers || !comparison.Files.empty() ? ExitCodes::kUsage : ExitCodes::kSuccess;
    Shell& shell = session.Shell;
    if (session.Invocation.Format != OutputFormat::Table) {
        json::Object document;
        document.Set("integration", json::Value::String(comparison.Integration));
        document.Set("from", json::Value::String(comparison.From));
        document.Set("to", json::Value::String(comparison.To));
        // Stays null when both versions have the same Camel version, so readers of the record can
        // test this one member.
        json::Value camel = json::Value::Null();
        if (camelDiffers) {
            json::Object lines;
            lines.Set("from", TextOrNull(comparison.FromCamel));
            lines.Set("to", TextOrNull(comparison.ToCamel));
            camel = json::Value(std::move(lines));
        }
        document.Set("camel", std::move(camel));
        json::Value::Array files;
        files.reserve(comparison.Files.size());
        for (const auto& [file, compared] : comparison.Files) {
            json::Object entry;
            entry.Set("path", json::Value::String(file.Path));
            entry.Set("change", json::Value::String(ChangeWord(file.Change)));
            // The header lines are left out here; path and change already carry what they say.
            entry.Set("lines", JsonRows::Strings(compared.Lines));
            files.push_back(json::Value(std::move(entry)));
        }
        document.Set("files", json::Value(std::move(files)));
        Records::Write(shell.Out, json::Value(std::move(document)), session.Invocation.Format);
        return exitCode;
    }
    std::string out;
    if (camelDiffers) {
        out += TerminalText::Visible("Camel " + comparison.FromCamel.value_or("") + " in " + comparison.From +
                                     ", " + comparison.ToCamel.value_or("") + " in " + comparison.To);
        out += '\n';
    }
    for (const auto& [file, compared] : comparison.Files) {
        for (const auto& line : compared.Header) out.append(line).push_back('\n');
        for (const auto& line : compared.Lines) out.append(line).push_back('\n');
    }
    if (!out.empty()) shell.Out.Write(out);
    // Speaks of files only: with equal files but different Camel versions this note follows the
    // Camel line and the exit code still reports a difference.
    if (comparison.Files.empty())
        shell.Note(comparison.From + " and " + comparison.To + " have the same files");
    return exitCode;
}

// Resolves the target, reads both versions, then the lines of each changed file, one request after
// another in that order.
int VersionComparison::Compare(Session& session, std::optional<std::string_view> integration,
                               std::string_view from, std::string_view to) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return shell.Fail(*refusal);

    std::optional<contracts::IntegrationVersionSpec> versions[2];
    const std::string_view texts[2] = {from, to};
    for (int side = 0; side < 2; ++side) {
        auto read = ComparisonReads::Version(session, target, texts[side]);
        if (auto* failure = std::get_if<CliError>(&read)) return shell.Fail(*failure);
        versions[side] = std::move(std::get<contracts::IntegrationVersionSpec>(read));
    }

    // Both versions are set here, since the loop above returns on the first failed read.
    Comparison comparison{target.Qualified(),        std::string(from),         std::string(to),
                          versions[0]->camelVersion, versions[1]->camelVersion, {}};
    for (auto& file : Changes(FilesOf(*versions[0]), FilesOf(*versions[1]))) {
        auto lines = ComparisonReads::FileLines(session, target, file, from, to);
        if (auto* failure = std::get_if<CliError>(&lines)) return shell.Fail(*failure);
        // The file is moved only now, because FileLines still needed its path and both sides.
        comparison.Files.emplace_back(std::move(file), std::move(std::get<ComparedLines>(lines)));
    }
    return ComparisonOutput::Print(session, comparison);
}

}  // namespace duvran::cli
