// Which endpoint of a running version invoke sends to when the user names none, and every sentence
// that explains the choice or why there is none.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/api/Invocation.h"

namespace duvran::cli {

struct InvokeEntryText {
    struct Choice {
        std::optional<std::string> Endpoint;
        std::optional<std::string> Note;
        std::optional<CliError> Refusal;
    };
    using Entry = contracts::InvokeEntry;

    // The only entry that accepts a message (with a note), or the refusal that says why not.
    static Choice Pick(const contracts::InvokeEntries& entries, std::string_view qualified,
                       std::string_view environment);
    static std::string OnlyEntryNote(const contracts::InvokeEntries& entries, const Entry& entry);
    // One aligned line per entry: URI, label, file.
    static std::vector<std::string> Rows(std::span<const Entry> entries);
    static std::vector<std::string> LeftOut(const contracts::InvokeEntries& entries,
                                            std::span<const Entry> refusing);
    static std::string TakesNoMessage(std::span<const Entry> entries);
    static std::string CalledOverHttp(std::span<const Entry> entries);
    static bool IsHttp(const Entry& entry);
    static std::string Quoted(std::span<const Entry> entries);
};

}  // namespace duvran::cli
