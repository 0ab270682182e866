// The production rule: a write to an environment the hub marks as production is refused unless
// this run named that environment; the read of an environment's spec it rests on; and the typed
// line its refusal suggests again.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/client/DuvranClient.h"
#include "cli/resolution/Sourced.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

struct ProductionRule {
    // Nothing is read when the environment was named. A failed read is the refusal.
    static std::optional<CliError> Check(DuvranClient& client, const cmdline::ParseResult& parse,
                                         const ResolvedEnvironment& environment, std::string_view optionName,
                                         std::stop_token cancel = {});
    // Whether an environment is production as far as a read can tell: an environment the hub
    // doesn't have (404) is not; any other failed read, a reply that isn't the environment named
    // with its spec, or a mark that isn't a boolean leaves it unknown, with the error that kept it
    // so, and a confirmation must not be skipped on that.
    enum class Mark { NotProduction, Production, Unknown };
    struct Marked {
        Mark Value = Mark::NotProduction;
        std::optional<CliError> Error;
    };
    // An environment as read: its spec (none when the read failed, the body doesn't read as an
    // environment document or it has no spec) and its production mark, read on its own.
    struct Environment {
        std::optional<contracts::EnvironmentSpec> Spec;
        bool IsProduction = false;
        Marked Production;
        // "allowLatestVersion": true in the spec's protection, read on its own as the mark is.
        bool AllowsLatest = false;
    };
    static Environment Read(DuvranClient& client, std::string_view name, std::stop_token cancel = {});
    // The mark of the environment named in a reply's body: production only when its "spec" holds
    // "isProduction": true (names in any case); not production when the spec leaves the mark out;
    // unknown (the unexpected reply) when the body isn't that environment with its spec, or the mark
    // isn't a boolean.
    static Marked MarkOf(std::string_view name, std::string_view body);
    // Whether a deployment may follow "latest" in an environment as read: outside production it
    // may; in production only when the protection allows it, so an allowance that can't be read
    // refuses; and nothing is known while the mark isn't.
    enum class Latest { Allowed, Refused, Unknown };
    static Latest LatestRule(const Environment& environment);
    // "duvran" and every word of the parsed line, a word that is empty or holds white space put in
    // double quotes as it is; with `optionsEnd`, where options added to it are still read as options
    // (the offset of its lone "--", or npos).
    static std::string Typed(const cmdline::ParseResult& parse, std::size_t* optionsEnd = nullptr);
};

}  // namespace duvran::cli
