// The DNS connections of the installation, through which the hub proves names when it orders
// certificates: add, set, test and remove under "certificates dns", and the record that lets a
// whole zone do without one. A connection names a platform secret; no provider secret passes here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/options/Verb.h"
#include "contracts/api/CertificateList.h"
#include "contracts/api/DnsConnection.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct CertificateDnsCommands {
    // The options of one add or set command.
    struct Flags {
        std::shared_ptr<Verb::TextOption> Provider;
        std::shared_ptr<Verb::TextsOption> Zones;
        std::shared_ptr<Verb::TextOption> Secret;
        std::shared_ptr<Verb::TextOption> Tenant;
        std::shared_ptr<Verb::TextOption> Client;
        std::shared_ptr<Verb::TextOption> ObjectId;
        std::shared_ptr<Verb::TextOption> Subscription;
        std::shared_ptr<Verb::TextOption> ResourceGroup;
        std::shared_ptr<Verb::TextOption> Server;
        std::shared_ptr<Verb::TextOption> KeyName;

        friend bool operator==(const Flags&, const Flags&) = default;
    };

    // "dns" with add, set, test, remove and persist.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Write(TreeOptions& options, Shell& shell, std::string_view word);
    static std::shared_ptr<cmdline::Command> Test(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Remove(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Persist(TreeOptions& options, Shell& shell);

    // The PUT's body from the options over the stored connection; none when the provider, the
    // secret or every zone is missing.
    static std::optional<contracts::DnsConnectionRequest> Request(
        const cmdline::ParseResult& parse, const Flags& flags,
        const std::optional<contracts::DnsConnection>& stored);
    // The refusal of --server given for a provider other than rfc2136 (on these commands it names the
    // name server, so it can't choose the hub); none when the provider is not known yet.
    static std::optional<CliError> ServerRefusal(const cmdline::ParseResult& parse, const Flags& flags,
                                                 const std::optional<std::string>& provider);
    // The result line and sentence of the written or tested connection named; 1 when its test
    // failed. An answer about another connection tells nothing of this one: the change was applied.
    static int Tested(Session& session, const ApiResponse& reply, std::string_view name, std::string_view verb);
    // What a removal leaves behind, shown before it is asked.
    static std::vector<std::string> RemovalLines(const contracts::DnsConnectionRemovePlan& plan);
};

}  // namespace duvran::cli
