// The options with which a gateway write sets the rules a gateway applies to its callers and
// upstreams (client certificates and their authorities, revoked certificates, rate limits, upstream
// networks, the largest request body), and their application to the gateway spec about to be sent.
// The spec is changed in place as JSON: a member already there keeps its place, a new one is
// appended, and members no option names stay as they were.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/options/Verb.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class GatewayRuleFlags {
  public:
    // With `changes` (gateway set), also the options that remove or revoke what is there.
    explicit GatewayRuleFlags(bool changes);

    // The six options, then the change options when they were made.
    void AddTo(cmdline::Command& command) const;

    // Applies the options given to the spec (a JSON object, else std::invalid_argument) and gives
    // the first refusal (exit 2), after which the spec may be half changed and must not be sent.
    // `gateway` only goes into suggested commands; relative file names are taken against
    // `baseDirectory`. A certificate file that is there but can't be read throws a CliException
    // (exit 8). With `wordsAlone` the spec is none the hub stored, so a revocation's authority isn't
    // looked for in it: what is refused then is what the words alone refuse, which a command refuses
    // before its first request.
    std::optional<CliError> Apply(const cmdline::ParseResult& parse, json::Value& spec,
                                  std::string_view gateway, std::string_view baseDirectory,
                                  bool wordsAlone = false) const;

    const std::shared_ptr<Verb::TextOption> ClientCertificate;
    const std::shared_ptr<Verb::TextsOption> Authority;
    const std::shared_ptr<Verb::TextOption> CallerLimit;
    const std::shared_ptr<Verb::TextOption> SubscriptionLimit;
    const std::shared_ptr<Verb::TextOption> UpstreamNetworks;
    const std::shared_ptr<Verb::TextOption> MaxRequestSize;
    // None without changes.
    const std::shared_ptr<Verb::TextsOption> RemoveAuthority;
    const std::shared_ptr<Verb::TextsOption> RevokeCertificate;
    const std::shared_ptr<Verb::TextsOption> UnrevokeCertificate;
    const std::shared_ptr<Verb::FlagOption> NoCallerLimit;
    const std::shared_ptr<Verb::FlagOption> NoSubscriptionLimit;
};

}  // namespace duvran::cli
