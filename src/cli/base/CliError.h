// Errors as values: the refusal a command prints once, with its exit code, further lines, fixes
// and commands; the exception that carries one out of deep code; and the exit codes.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace duvran::cli {

// The exit codes every command shares, so that scripts can tell the outcomes apart.
namespace ExitCodes {
inline constexpr int kSuccess = 0;
inline constexpr int kRefused = 1;  // a refusal by the hub that no other code describes
inline constexpr int kUsage = 2;    // a usage error, or a refusal before anything is sent
inline constexpr int kAccess = 3;   // authentication or permission refused
inline constexpr int kNotFound = 4;
inline constexpr int kConflict = 5;     // a changed revision, or a name already taken
inline constexpr int kUnavailable = 6;  // the hub unavailable, unreachable, untrusted, too slow or unreadable
inline constexpr int kPartly = 7;       // some documents refused and others not
inline constexpr int kBadInput = 8;     // bad input or a local file problem
inline constexpr int kOutOfMemory = 9;  // the machine could not give the run the memory it asked for
inline constexpr int kCancelled = 130;
inline constexpr int kTerminated = 143;
}  // namespace ExitCodes

// A suggested command and the sentence that leads into it.
struct Fix {
    std::string LeadIn;
    std::string Command;

    friend bool operator==(const Fix&, const Fix&) = default;
    std::string ToString() const;
};

struct CliError {
    std::int32_t ExitCode = 0;
    std::string Message;
    std::optional<std::vector<std::string>> Extra;
    std::optional<std::vector<Fix>> Fixes;
    std::optional<std::vector<std::string>> Commands;

    CliError() = default;
    CliError(std::int32_t exitCode, std::string message,
             std::optional<std::vector<std::string>> extra = std::nullopt,
             std::optional<std::vector<Fix>> fixes = std::nullopt,
             std::optional<std::vector<std::string>> commands = std::nullopt)
        : ExitCode(exitCode),
          Message(std::move(message)),
          Extra(std::move(extra)),
          Fixes(std::move(fixes)),
          Commands(std::move(commands)) {}

    friend bool operator==(const CliError&, const CliError&) = default;
    std::string ToString() const;
};

// Thrown by code too deep to return a CliError; only the runner catches it.
class CliException final : public std::exception {
  public:
    explicit CliException(CliError error) : error_(std::move(error)) {}
    const CliError& Error() const noexcept { return error_; }
    const char* what() const noexcept override { return error_.Message.c_str(); }

  private:
    CliError error_;
};

}  // namespace duvran::cli
