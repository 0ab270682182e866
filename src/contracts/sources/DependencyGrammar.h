// Reads declared dependencies (manifest entries, camel.jbang.dependencies entries and //DEPS lines)
// the way the Camel launcher does, and tells for each whether the launcher takes it, starts without
// it or fails on it, with the fix. Nothing is resolved or downloaded here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvran::contracts {

enum class DependencyOutcome {
    Accepted = 0,  // the launcher takes it; a message is a warning
    Ignored = 1,   // the launcher starts without it, so the build leaves it out; the message says why
    Refused = 2,   // the launcher fails at start, or the entry is malformed; the message is an error
};

std::string_view DependencyOutcomeName(DependencyOutcome outcome);

struct DependencyReading {
    std::string Entry;   // a //DEPS token after trimming; a list entry as given
    std::string Origin;  // "file:line" for a //DEPS line, "integration.yaml" for a manifest entry
    DependencyOutcome Outcome = DependencyOutcome::Accepted;
    // "camel:" + component, "mvn:" + coordinates, or coordinates starting with "org.apache.camel:".
    std::optional<std::string> Normalised;
    std::optional<std::string> Message;

    bool operator==(const DependencyReading&) const = default;
    // DependencyReading { Entry = ..., Origin = ..., Outcome = ..., Normalised = ..., Message = ... }
    std::string ToString() const;
};

struct DependencyGrammar {
    static constexpr std::array<std::string_view, 5> SourcePrefixes = {"github:", "gitlab:", "bitbucket:", "gitee:",
                                                                       "azure:"};
    static constexpr std::array<std::string_view, 2> LocalFilePrefixes = {"file:", "lib:"};

    // camelVersion is the integration's exact Camel version, none when it is not known.
    static DependencyReading Read(std::string_view entry, std::string_view origin,
                                  std::optional<std::string_view> camelVersion);
    // The readings of one source line in the order of its tokens; empty when it is no //DEPS line.
    static std::vector<DependencyReading> ReadDepsLine(std::string_view line, std::string_view origin,
                                                       std::optional<std::string_view> camelVersion);

    // What the reading helpers give: the declared form, the message and the outcome.
    struct Result {
        std::optional<std::string> Normalised;
        std::optional<std::string> Message;
        DependencyOutcome Outcome = DependencyOutcome::Accepted;
        bool operator==(const Result&) const = default;
    };

    static Result ReadCommandLineEntry(std::string_view e, std::optional<std::string_view> camelVersion);
    static Result ReadDepsEntry(std::string_view e, std::optional<std::string_view> camelVersion);
    static Result DepsCamelName(std::string_view e, std::string_view rest, std::optional<std::string_view> camelVersion);
    static std::optional<Result> ComponentProblem(std::string_view e, std::string_view n);
    static Result ReadMavenEntry(std::string_view e);
    static Result Coordinates(std::string_view e, std::string_view coords, bool prefixed);
    static Result Bom(std::string_view e);
    static Result NoVersion(std::string_view e, const std::vector<std::string_view>& parts);
    // The text with its first placeholder replaced by its default, and that placeholder's name when
    // it has no default (the text is then unchanged).
    static std::pair<std::string, std::optional<std::string>> WithFirstPlaceholderReplaced(std::string_view s);
    static std::string_view WithoutLeadingCommentSigns(std::string_view line);
    static std::vector<std::string> SplitAtSpaces(std::string_view s);
    // Without leading and trailing characters up to U+0020.
    static std::string_view JavaTrim(std::string_view s);
    static bool HasCommaOutsideARange(std::string_view s);
    // Not empty, and only 'a'-'z', '0'-'9' and '-'.
    static bool IsComponentName(std::string_view s);
    // Split at every ':', trailing empty parts dropped.
    static std::vector<std::string_view> SplitAsJava(std::string_view s);
};

}  // namespace duvran::contracts
