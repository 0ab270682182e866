/*
 * Builds the one-line "Target: ..." text that says what a command acts on, each part followed by
 * its source in brackets, and prints it where the session's informational lines go. Composing
 * leaves file paths as they were resolved; Print passes the line through Shown, which rewrites
 * them relative to the working folder. The brackets Append writes must therefore keep the form
 * that the pattern in FromFile finds.
 */
#include "cli/session/TargetLine.h"

#include <algorithm>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/session/Session.h"
#include "platform/files/Files.h"
#include "platform/text/Regex.h"

namespace duvran::cli {

namespace {

// Matches "(from /work/project.yaml)" but not a source such as "(argument)". The pattern is
// compiled once, on first use.
const text::Regex& FromFile() {
    static const text::Regex re(R"(\(from (?<path>[^)]+)\))");
    return re;
}

void AppendWhenPresent(std::string& builder, std::string_view label, const std::optional<Sourced>& value) {
    if (value) TargetLine::Append(builder, label, *value);
}

}  // namespace

// The line's order is project, integration, environment, user, which is not the parameters' order.
// All four share one type, so swapped arguments still compile.
std::string TargetLine::Compose(std::string_view server, const std::optional<Sourced>& project,
                                const std::optional<Sourced>& environment, const std::optional<Sourced>& user,
                                const std::optional<Sourced>& integration) {
    std::string line = "Target: " + std::string(server);
    AppendWhenPresent(line, "project", project);
    AppendWhenPresent(line, "integration", integration);
    AppendWhenPresent(line, "environment", environment);
    AppendWhenPresent(line, "user", user);
    return line;
}

std::string TargetLine::ComposeSet(std::string_view server, const std::optional<Sourced>& project,
                                   std::span<const std::string> named,
                                   const std::optional<Sourced>& environment) {
    // Keeps the order of first mention. The views point into `named`.
    std::vector<std::string_view> distinct;
    for (const auto& name : named) {
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(name);
    }
    // With project shop, the names shop and shop come down to one that matches, so the line keeps
    // the project's own source.
    if (distinct.empty() || (distinct.size() == 1 && project && project->Value == distinct.front()))
        return Compose(server, project, environment, std::nullopt, std::nullopt);
    std::string line = "Target: " + std::string(server);
    // With project shop and the single name blog, this gives ", project blog (document)".
    if (distinct.size() == 1) {
        Append(line, "project", {std::string(distinct.front()), "document"});
    } else {
        std::string names;
        // The names shop, blog, shop give ", projects shop, blog (documents)".
        for (auto name : distinct) names.append(names.empty() ? "" : ", ").append(name);
        Append(line, "projects", {std::move(names), "documents"});
    }
    AppendWhenPresent(line, "environment", environment);
    return line;
}

std::string TargetLine::ComposeDefault(std::string_view server, const std::optional<Sourced>& project,
                                       const std::optional<Sourced>& integration) {
    // Compose writes nothing for a missing environment, so the default one is spelled out here.
    return Compose(server, project, std::nullopt, std::nullopt, integration) +
           ", default environment (no --env)";
}

void TargetLine::Print(const Session& session, std::string_view line) {
    // Visible comes last so that it covers the finished line, rewritten paths included.
    session.Lines().WriteLine(TerminalText::Visible(Shown(session.Shell.CurrentDirectory, line)));
}

void TargetLine::PrintServer(const Session& session) {
    Print(session, Compose(session.Server(), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

std::string TargetLine::Shown(std::string_view currentDirectory, std::string_view line) {
    std::string shown;
    // The end of the text copied so far; what lies between matches goes over unchanged.
    std::size_t at = 0;
    for (const auto& match : FromFile().FindAll(line)) {
        shown.append(line.substr(at, match.Start() - at));
        const std::string path(match.GroupOr("path"));
        // The dereference holds because Relative gives none only when it gets no path.
        shown.append("(from ").append(*Relative(currentDirectory, path)).append(")");
        at = match.End();
    }
    shown.append(line.substr(at));
    return shown;
}

void TargetLine::Append(std::string& builder, std::string_view label, const Sourced& value) {
    builder.append(", ").append(label).append(" ").append(value.Value);
    // A value without a source gets no empty brackets.
    if (!value.Source.empty()) builder.append(" (").append(value.Source).append(")");
}

std::optional<std::string> TargetLine::Relative(std::string_view currentDirectory,
                                                const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    // A path that can't be made relative is shown as it is.
    return files::RelativeTo(currentDirectory, *path).value_or(*path);
}

}  // namespace duvran::cli
