// The result lines of writes: one line per written resource (its kind, name, a past-tense verb and
// details in parentheses) in the table format, or the hub's answer as a record with json and yaml.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

// The address of one written resource; Type is never read from an answer.
struct WrittenAddress {
    std::optional<std::string> Name;
    std::optional<std::string> Project;
    std::optional<std::string> Environment;
    std::optional<std::string> Type;
    std::optional<std::string> Integration;
    std::optional<std::string> Api;
    std::optional<std::string> Version;

    friend bool operator==(const WrittenAddress&, const WrittenAddress&) = default;

    // The answer's "name", "project", "environment", "integration", "api" and "version" (a missing
    // member gives the empty text).
    static WrittenAddress Of(const json::Value* answer);
};

struct Written {
    using Details = std::span<const std::optional<std::string>>;

    // The composed line, terminal-safe, on the session's lines.
    static void Line(const Session& session, std::optional<std::string_view> kind, std::string_view name,
                     std::string_view verb, Details details = {});
    // "kind name verb (details)": the name left out when empty, with no double space.
    static std::string Compose(std::optional<std::string_view> kind, std::string_view name,
                               std::string_view verb, Details details = {});
    static std::string Compose(std::optional<std::string_view> kind, std::string_view name,
                               std::string_view verb,
                               std::initializer_list<std::optional<std::string>> details) {
        return Compose(kind, name, verb, Details(details.begin(), details.size()));
    }
    // The details neither missing nor empty, in order, as " (a, b)" (joined with "; " when one holds
    // a comma); the empty text when none is kept.
    static std::string DetailsOf(Details details);
    // "revision 7" for a tag that isn't empty.
    static std::optional<std::string> Revision(std::optional<std::string_view> tag);
    // "follows latest" for exactly "latest", else "version <version>"; none for a missing or empty one.
    static std::optional<std::string> Version(std::optional<std::string_view> version);

    // With json or yaml, the reply's body on standard output; nothing in the table format.
    static void Record(const Session& session, const ApiResponse& reply);
    // Prints through `print` what a write the hub accepted answered, and returns 0; an answer that
    // does not read as its record (json::JsonError) is the unreadable reply that says the change was
    // applied (exit 6), never a bare failure.
    static int Answered(const Session& session, const std::function<void()>& print);
    // With json or yaml, a record of the write: kind, name, the address's other members that are
    // set, the outcome, the revision when it is a whole number, the answer's id, and its uid when
    // the outcome is "deleted".
    static void Record(const Session& session, std::optional<std::string_view> kind,
                       const WrittenAddress& address, std::optional<std::string_view> outcome,
                       const ApiResponse* reply);
    // That record's compact JSON text.
    static std::string RecordText(std::optional<std::string_view> kind, const WrittenAddress& address,
                                  std::optional<std::string_view> outcome, const ApiResponse* reply);
};

}  // namespace duvran::cli
