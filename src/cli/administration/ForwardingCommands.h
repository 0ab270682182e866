// The telemetry forwarding commands: the forwarding document read back as a file to apply again,
// deleted, what the forwarders run (once or every 5 seconds), and the first audit record sent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/Groups.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"
#include "platform/time/Time.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ForwardingCommands {
    // Adds forwarding to the root; and the forwarding document under get and delete.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // "forwarding get" (word "get") and "get forwarding" (word "forwarding").
    static std::shared_ptr<cmdline::Command> Get(TreeOptions& options, Shell& shell,
                                                 cmdline::SymbolText word);
    static std::shared_ptr<cmdline::Command> Delete(TreeOptions& options, Shell& shell,
                                                    cmdline::SymbolText word);
    static std::shared_ptr<cmdline::Command> Status(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> AuditFrom(TreeOptions& options, Shell& shell);

    // The status printed once; with `watch` again after every 5 seconds on the session's wait clock
    // (an empty line before each new pass) while each pass ends with 0.
    static int Watch(Session& call, bool watch, bool lines);
    // One pass: the status reply alone with json or yaml, else the status text; "Not configured."
    // when the document or the status is not found.
    static int PrintStatus(Session& call, bool lines);

    // The document as a file to apply again: apiVersion, kind, spec.audit (its own null members
    // removed; null when there is none), then spec.collector with the collector's lines as they are.
    static std::string ApplicableText(const json::Value* audit, std::string_view collector);
    // An object without its own null members; any other value unchanged.
    static json::Value WithoutNulls(json::Value node);
    // The text as YAML comment lines, its trailing line ends dropped.
    static std::string Commented(std::string_view text);
    // A POST of an audit-from body: the reply's count (none when the accepted reply does not read),
    // or its failure.
    static std::variant<CliError, std::optional<std::int64_t>> Post(Session& call, std::string_view route,
                                                                    std::string body);
    // What choosing "now" does to the waiting records.
    static std::string Skips(const std::vector<std::string>& exporters);
    // What choosing a time sends.
    static std::string Sends(Moment time, std::int64_t count, const std::vector<std::string>& exporters);
};

}  // namespace duvran::cli
