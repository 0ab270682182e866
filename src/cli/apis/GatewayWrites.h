// The commands that write a gateway: gateway create (also create gateway) and gateway set. The spec
// is composed as JSON, from nothing (or the rules of another gateway) or from the stored spec, so
// that set sends back every member, known or not, with its number texts and order; only what the
// options name changes.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/apis/GatewayRuleFlags.h"
#include "cli/base/CliError.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct GatewayWrites {
    // The options a write command declares, read from each run's parse.
    struct Flags {
        std::shared_ptr<Verb::TextOption> DisplayName;
        std::shared_ptr<Verb::TextsOption> Hostnames;
        std::shared_ptr<Verb::TextOption> Networks;
        std::shared_ptr<Verb::TextOption> ServedBy;
        std::shared_ptr<Verb::TextsOption> Entrances;
        std::shared_ptr<Verb::TextOption> Projects;
        std::shared_ptr<Verb::FlagOption> Default;
        std::shared_ptr<Verb::TextOption> RelayFrom;
        std::shared_ptr<Verb::TextsOption> ServerCertificates;
        std::shared_ptr<Verb::TextOption> CertificateSource;
        std::shared_ptr<GatewayRuleFlags> Rules;
    };

    // What --like copies from the other gateway, in this order.
    static constexpr std::array<std::string_view, 7> LikeFields{
        "networks",          "entrances", "clientCertificate", "callerLimit",
        "subscriptionLimit", "upstreams", "maxRequestSize"};

    // `word` is "create" under gateway and "gateway" under the verb create.
    static std::shared_ptr<cmdline::Command> Create(TreeOptions& options, Shell& shell,
                                                    std::string_view word);
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);
    // The write options, then the rule options (with those that remove when `changes`), --yes and
    // --reason.
    static Flags Declare(TreeOptions& options, cmdline::Command& command, bool changes);

    // Applies the options given to the spec; the first refusal. With `wordsAlone` the spec is none
    // the hub stored, and what is refused is what the words alone refuse (`GatewayRuleFlags::Apply`).
    static std::optional<CliError> Change(Session& session, const cmdline::ParseResult& parse,
                                          const Flags& flags, json::Value& spec, std::string_view name,
                                          bool wordsAlone = false);
    // What the options given refuse whatever the hub stores: refused before the first request.
    static std::optional<CliError> WordsRefusal(Session& session, const cmdline::ParseResult& parse,
                                                const Flags& flags, std::string_view name);
    // Each NAME=CHAIN.pem[,KEY.pem] added, or replacing the entry of that name at the end.
    static std::optional<CliError> ServerCertificates(Session& session, std::span<const std::string> values,
                                                      json::Value& spec, std::string_view name);
    // Removes the elements of the member's array named by the values (comma lists): hostnames by their
    // text in any case, server certificates by their exact name.
    static void Remove(json::Value& spec, std::string_view member, std::span<const std::string> values);
    // The entrances of a new gateway that names none, or the refusal to guess between several.
    static std::variant<std::vector<std::string>, CliError> DefaultEntrances(Session& session,
                                                                             std::string_view name,
                                                                             std::string_view servedBy);
    // The PUT of the spec: a new gateway without a stored one, else over the stored gateway's
    // revision; and what it printed.
    static int Write(Session& session, std::string_view name, const json::Value& spec,
                     const StoredRecord* stored);
};

}  // namespace duvran::cli
