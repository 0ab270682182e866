// The line a write prints before it changes anything: where the change goes ("Target: <server>")
// and where each part of that address came from, file references shown relative to the working
// folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/resolution/Sourced.h"

namespace duvran::cli {

class Session;

struct TargetLine {
    // "Target: <server>", then the project, integration, environment and user that are present,
    // each ", <label> <value>" with " (<source>)" when it has one.
    static std::string Compose(std::string_view server, const std::optional<Sourced>& project,
                               const std::optional<Sourced>& environment, const std::optional<Sourced>& user,
                               const std::optional<Sourced>& integration);
    // For documents that may name projects of their own: the ordinary line when they name none or
    // only the run's project; else the one project (source "document") or the several ("projects",
    // source "documents") in place of the run's.
    static std::string ComposeSet(std::string_view server, const std::optional<Sourced>& project,
                                  std::span<const std::string> named,
                                  const std::optional<Sourced>& environment);
    // The line of a write to the default environment.
    static std::string ComposeDefault(std::string_view server, const std::optional<Sourced>& project,
                                      const std::optional<Sourced>& integration);
    // Every "(from <path>)" made relative to the working folder, then the line, terminal-safe, on the
    // session's lines.
    static void Print(const Session& session, std::string_view line);
    // The line of a command that touches the installation as a whole: the server alone.
    static void PrintServer(const Session& session);
    static void Append(std::string& builder, std::string_view label, const Sourced& value);
    // The path relative to the folder when it lies inside it; otherwise (outside it, not rooted, no
    // folder) unchanged.
    static std::optional<std::string> Relative(std::string_view currentDirectory,
                                               const std::optional<std::string>& path);
    // Print's rewriting alone.
    static std::string Shown(std::string_view currentDirectory, std::string_view line);
};

}  // namespace duvran::cli
