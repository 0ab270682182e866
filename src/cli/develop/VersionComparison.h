// How two published versions of one integration differ: their Camel lines, and each source file
// added, removed or changed, as a unified diff. The listings are compared by digest and only the
// files that differ are fetched; every read happens before anything is printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/session/Target.h"
#include "contracts/api/FileRef.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Session;

enum class ComparedChange { Added, Removed, Changed };

struct ComparedFile {
    std::string Path;
    ComparedChange Change = ComparedChange::Changed;
    // The listing entries of each side; none on the side the file isn't in.
    std::optional<contracts::FileRef> From;
    std::optional<contracts::FileRef> To;

    friend bool operator==(const ComparedFile&, const ComparedFile&) = default;
};

// The header lines ("--- a", "+++ b") and the diff lines of one compared file.
struct ComparedLines {
    std::vector<std::string> Header;
    std::vector<std::string> Lines;

    friend bool operator==(const ComparedLines&, const ComparedLines&) = default;
};

struct Comparison {
    std::string Integration;  // project/name
    std::string From;
    std::string To;
    std::optional<std::string> FromCamel;
    std::optional<std::string> ToCamel;
    std::vector<std::pair<ComparedFile, ComparedLines>> Files;

    friend bool operator==(const Comparison&, const Comparison&) = default;
};

struct ComparisonReads {
    enum class Unshown { Shown = 0, Binary = 1, TooLarge = 2, NotStored = 3 };
    struct FileText {
        std::string Text;  // empty when it isn't shown
        Unshown Why = Unshown::Shown;

        friend bool operator==(const FileText&, const FileText&) = default;
    };

    // A listed size above this on either side isn't fetched.
    static constexpr std::int64_t kMostBytes = 1'048'576;

    // The version's stored spec, or the read's failure ("Unexpected reply from the server." for a
    // document without a spec).
    static std::variant<contracts::IntegrationVersionSpec, CliError> Version(Session& session,
                                                                             const Target& target,
                                                                             std::string_view version);
    static std::variant<ComparedLines, CliError> FileLines(Session& session, const Target& target,
                                                           const ComparedFile& file, std::string_view from,
                                                           std::string_view to);
    // One file of one version; a binary, too large or no longer stored file is no failure.
    static std::variant<FileText, CliError> Text(Session& session, const Target& target,
                                                 std::string_view path, std::string_view version);
    // The file's route: each "/"-separated part escaped on its own.
    static std::string FileRoute(const Target& target, std::string_view path, std::string_view version);
    static std::string TooLarge(std::string_view fromName, std::string_view toName);
};

struct ComparisonOutput {
    // The comparison in the run's format; 2 when the Camel lines or any file differ, else 0.
    static int Print(Session& session, const Comparison& comparison);
};

struct VersionComparison {
    // The "version compare" verb.
    static int Compare(Session& session, std::optional<std::string_view> integration, std::string_view from,
                       std::string_view to);
    // The files on either side whose digests differ (ignoring case), ordered by path; a path listed
    // twice counts once, as first listed.
    static std::vector<ComparedFile> Changes(const std::vector<contracts::FileRef>& from,
                                             const std::vector<contracts::FileRef>& to);
};

}  // namespace duvran::cli
