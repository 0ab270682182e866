// The record lookup under get: what an ID from a listing, an audit record or the admin pages is,
// and where it lives.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/kit/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct RecordCommands {
    // Adds record under get; it does not touch the root.
    static void AddTo(TreeOptions& options, const Groups& groups, Shell& shell);
    // get record <id>.
    static std::shared_ptr<cmdline::Command> Get(TreeOptions& options, Shell& shell);
    // The cell text of one member of a document's "spec" (of the document itself when it has no
    // spec object), both read in any case; none when the read fails, the reply isn't a JSON object or
    // it carries another uid than the one asked. Nothing is printed.
    static std::optional<std::string> SpecMember(Session& call, std::string_view route, std::string_view uid,
                                                 std::string_view member);
};

}  // namespace duvran::cli
