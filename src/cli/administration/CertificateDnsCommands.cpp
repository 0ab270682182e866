/*
 * Builds the command group for DNS connections and runs its commands against the hub. The builders
 * only declare arguments and options and bind a lambda; the work is done by the file-local
 * functions, which get the Session and the parse result when a command runs. Add and set share one
 * path: read the stored connection, lay the options over it, PUT the result. They end, like test,
 * in one report that turns a failed DNS test into a failing exit code even though the request
 * itself succeeded. Remove first asks for a dry-run plan, shows it, and deletes only after
 * confirmation; persist reads the settings and prints a record without writing anything.
 */
#include "cli/administration/CertificateDnsCommands.h"

#include <algorithm>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/HttpStatus.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Confirmation.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/grammars/Wording.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DnsConnection;
using contracts::DnsConnectionRemovePlan;
using contracts::DnsConnectionRequest;
using contracts::DnsConnectionResult;

constexpr std::string_view kDnsKind = "DNS connection";

// The flag, else the stored member, else the empty text.
std::optional<std::string> Member(const cmdline::ParseResult& parse, const Verb::TextOption& option,
                                  const std::optional<std::string>* stored) {
    // A value given on the command line wins over the stored one. With neither, the result is an
    // empty text and not nullopt, so the member is still filled in the request. A null pointer (no
    // stored settings for this provider) and a pointer to an empty optional both end there.
    if (auto given = CommonOptions::ReadGiven(parse, option)) return given;
    if (stored && *stored) return *stored;
    return std::string();
}

// Runs add and set. Every check comes before the single PUT, so any refusal or failed read on the
// way returns an exit code with no write sent.
int WriteConnection(Session& call, const cmdline::ParseResult& parse,
                    const CertificateDnsCommands::Flags& flags, const std::string& name, bool adding) {
    Shell& shell = call.Shell;
    // This first check sees only the provider typed, so a misplaced --server is refused before the
    // hub is contacted. A set without --provider passes here, since the provider is still unknown,
    // and is checked again once the stored one is merged in.
    if (auto refusal = CertificateDnsCommands::ServerRefusal(
            parse, flags, CommonOptions::ReadGiven(parse, *flags.Provider)))
        return shell.Fail(*refusal);
    const std::string route = Routes::DnsConnection(name);
    const ApiResponse read = call.HubClient.Get(route, shell.Stop());
    std::optional<DnsConnection> stored;
    // For add the usual meaning of the read is turned round: a found connection is the failure,
    // because the PUT goes to the same route and would act on the existing one, and 404 is the way
    // forward. Any other status leaves it open whether the name is free, so it ends the command.
    // The stored connection stays empty, and the request is then built from the options alone.
    if (adding) {
        if (read.Ok()) {
            return shell.Fail(
                CliError(ExitCodes::kRefused, "DNS connection '" + name + "' already exists.", std::nullopt,
                         std::vector<Fix>{{"To change it:", "duvran certificates dns set " + name}}));
        }
        if (read.Status != HttpStatus::kNotFound) return call.Fail(read);
    } else {
        // Set needs the current connection, because options left out are filled from it. A reply
        // that can't serve as that record is refused before anything is merged.
        const StoredRecord current = StoredRecord::Of(call, read, RecordShape::Flat<DnsConnection>("dns-connection", {.name = name}));
        if (current.Refusal()) return shell.Fail(*current.Refusal());
        stored = current.As<DnsConnection>();
    }
    const auto request = CertificateDnsCommands::Request(parse, flags, stored);
    // For set this is reached only when the stored connection lacks the missing part too; for add,
    // whenever one of the three options was left out.
    if (!request) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "--provider, --zone and --secret are required.", std::nullopt,
                     std::vector<Fix>{{"Example:", "duvran certificates dns add " + name +
                                                       " --provider cloudflare --zone example.com"
                                                       " --secret " +
                                                       name + "-token"}}));
    }
    // The provider is now final, typed or stored. Example: a set with only --server on a stored
    // cloudflare connection passed the first check with no provider and is refused here.
    if (auto refusal = CertificateDnsCommands::ServerRefusal(parse, flags, request->provider))
        return shell.Fail(*refusal);
    // Printed only once all local refusals are behind, directly before the write it belongs to.
    TargetLine::PrintServer(call);
    const ApiResponse reply = call.HubClient.Send(
        "PUT", route, DuvranClient::Json(DuvranClient::Write(*request)), call.Headers(), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // A successful PUT isn't yet success for the caller: the connection is stored, but the exit
    // code depends on the test result in the reply.
    return CertificateDnsCommands::Tested(call, reply, name, adding ? "added" : "changed");
}

int TestConnection(Session& call, const std::string& name) {
    TargetLine::PrintServer(call);
    // The hub tries the connection and keeps how it went on it (when it was tested, the result, the
    // public view): a test is a write.
    const ApiResponse reply = call.HubClient.Send("POST", Routes::DnsConnectionTest(name), std::nullopt,
                                                  call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // The same report as after add and set, so a POST that succeeded still ends in a failing exit
    // code when the DNS test did not.
    return CertificateDnsCommands::Tested(call, reply, name, "tested");
}

// Sends DELETE twice to the same route: first as a dry run that returns the plan, then, after the
// confirmation, for real.
int RemoveConnection(Session& call, const std::string& name, bool yes) {
    Shell& shell = call.Shell;
    TargetLine::PrintServer(call);
    const std::string route = Routes::DnsConnection(name);
    // This query is all that sets the two deletes' routes apart. The later one uses the bare
    // route, so the pair must never be dropped from the first call.
    const QueryPair dryRun[] = {{"dryRun", "true"}};
    const ApiResponse planned = call.HubClient.Send("DELETE", Routes::WithQuery(route, dryRun), std::nullopt,
                                                    call.Headers(), shell.Stop());
    if (!planned.Ok()) return call.Fail(planned);
    // The plan's connection is optional, and a missing one compares unequal to the name, so a plan
    // that names nothing is refused like one that names another connection.
    const auto plan = DuvranClient::Read<DnsConnectionRemovePlan>(planned.Body);
    // The question is worded from the plan: only a plan of the connection typed is asked about.
    if (plan.connection != name) return shell.Fail(ApiFailure::UnreadableReply());
    const auto lines = CertificateDnsCommands::RemovalLines(plan);
    // When the confirmation stops the command, its own exit code is returned and only the dry run
    // has been sent.
    if (const auto stop = Confirmation::Unless(shell, lines, "Remove it?", yes); stop.Stopped)
        return stop.ExitCode;
    // The headers are built from the plan's reply, which ties this delete to the state the
    // question was worded from. Headers without it would lose that tie.
    const ApiResponse reply = call.HubClient.Send("DELETE", route, std::nullopt,
                                                  call.Headers(StoredRecord::Planned(planned)), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // The record comes from the plan's reply, not from the reply to the delete, because the plan
    // was checked against the name and lists the affected certificates.
    Written::Line(call, kDnsKind, name, "removed");
    Written::Record(call, planned, contracts::RedactAs<DnsConnectionRemovePlan>);
    return ExitCodes::kSuccess;
}

// Prints the TXT record for a zone from the account and CAA identity in the hub's settings. It
// changes nothing: adding the record is left to the user.
int PersistRecord(Session& call, std::string_view typed) {
    Shell& shell = call.Shell;
    // Brings the zone to one form before it is joined to the record label: spaces go first so that
    // the dots are at the ends, then the dots, then upper case. Example: " .Example.COM. " becomes
    // "example.com". A leading dot left in place would give two dots in a row after the label.
    std::string_view trimmed = text::Trim(typed);
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
    const std::string zone = text::ToLowerInvariant(trimmed);
    const ApiResponse reply = call.HubClient.Get(Routes::kSettings, shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    const auto document = DuvranClient::Read<contracts::Document<json::Value>>(reply.Body);
    const auto status = contracts::StatusAs<contracts::SettingsStatus>(document);
    // A document without a readable status and a status without an account give the same empty
    // value and the same message. Past the check below, status is known to be set, which the plain
    // dereferences after it rely on.
    const auto accountUri = status ? status->accountUri : std::nullopt;
    if (!accountUri) {
        return shell.Fail(
            CliError(ExitCodes::kNotFound, "No account at the public authority yet.",
                     std::vector<std::string>{"It's created with the first certificate order. Run this again "
                                              "after a certificate is issued."}));
    }
    if (!status->caaIdentity) {
        return shell.Fail(
            CliError(ExitCodes::kNotFound, "The public authority's directory lists no CAA identity."));
    }
    // Only the record goes to the output stream; the explanation goes to the error stream, so
    // redirected output holds the record alone. For the zone example.com the line starts with
    // _validation-persist.example.com TXT, followed by the quoted identity, account URI and
    // policy.
    shell.Out.WriteLine(TerminalText::Visible("_validation-persist." + zone + " TXT \"" +
                                              *status->caaIdentity + "; accounturi=" + *accountUri +
                                              "; policy=wildcard\""));
    shell.Error.WriteLine(
        TerminalText::Visible("Add this record to " + zone + " once. Certificates for " + zone +
                              " and every name under it then need no DNS connection, and until you remove "
                              "the record, anyone with the "
                              "installation's account key can get them. The key stays sealed in Duvran."));
    return ExitCodes::kSuccess;
}

// Makes a new argument at each call, so add, set, test and remove each own theirs and look up
// their value through it.
std::shared_ptr<Verb::TextArgument> ConnectionArgument() {
    return Verb::Required("name", "The DNS connection.", Verb::Place::Name);
}

}  // namespace

std::shared_ptr<cmdline::Command> CertificateDnsCommands::Group(TreeOptions& options, Shell& shell) {
    auto group = Verb::Named("dns", "Add, change, test and remove DNS connections.");
    group->Add(Write(options, shell, "add"));
    group->Add(Write(options, shell, "set"));
    group->Add(Test(options, shell));
    group->Add(Remove(options, shell));
    group->Add(Persist(options, shell));
    return group;
}

// Builds both add and set, which differ in their help text and the adding flag. Any word other
// than "add" is treated as set.
std::shared_ptr<cmdline::Command> CertificateDnsCommands::Write(TreeOptions& options, Shell& shell,
                                                                std::string_view word) {
    const bool adding = word == "add";
    auto command = Verb::Named(std::string(word),
                               adding ? cmdline::SymbolText("Add a DNS connection and test it.")
                                      : cmdline::SymbolText("Change a DNS connection and test it again."));
    auto name = ConnectionArgument();
    // Filled by position, so the order must match the members of Flags. Nearly all have the same
    // type: two swapped lines would still compile and send one option's value as another's.
    const Flags flags{
        Verb::Text("--provider", "The zone's DNS provider: cloudflare, hetzner, azure or rfc2136."),
        Verb::Values("--zone", "A zone, such as example.com. Repeat for each zone.", Verb::Place::Name),
        Verb::Text("--secret",
                   "The platform secret with the provider's token or key. For azure, the secret with its "
                   "sign-in key."),
        Verb::Text("--azure-tenant", "The app registration's directory (tenant) id."),
        Verb::Text("--azure-client", "The app registration's application (client) id."),
        Verb::Text("--azure-object-id", "The app registration's object id."),
        Verb::Text("--azure-subscription", "The Azure subscription with the zone."),
        Verb::Text("--azure-resource-group", "The resource group with the zone."),
        Verb::Text("--server",
                   "For rfc2136, the name server that accepts the zone's updates, with an optional port."),
        Verb::Text("--key-name", "For rfc2136, the TSIG key name.")};
    command->Add(name);
    for (const auto& option : {flags.Provider}) command->Add(option);
    // The zones option has a different type from the others, so it can't stand in the braced lists
    // and is added on its own between them.
    command->Add(flags.Zones);
    for (const auto& option : {flags.Secret, flags.Tenant, flags.Client, flags.ObjectId, flags.Subscription,
                               flags.ResourceGroup, flags.Server, flags.KeyName})
        command->Add(option);
    command->Add(options.Common.Reason);
    // The lambda runs after this function has returned. It holds copies of the shared pointers,
    // which keep the argument and options alive until then.
    return CommandActions::OnServer(
        command, options, shell, [name, flags, adding](Session& call, const cmdline::ParseResult& parse) {
            return WriteConnection(call, parse, flags, parse.GetValue(*name), adding);
        });
}

std::shared_ptr<cmdline::Command> CertificateDnsCommands::Test(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("test", "Test a DNS connection.");
    auto name = ConnectionArgument();
    command->Add(name);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(command, options, shell,
                                    [name](Session& call, const cmdline::ParseResult& parse) {
                                        return TestConnection(call, parse.GetValue(*name));
                                    });
}

std::shared_ptr<cmdline::Command> CertificateDnsCommands::Remove(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("remove", "Remove a DNS connection, after listing the certificates proved through it.");
    auto name = ConnectionArgument();
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [name](Session& call, const cmdline::ParseResult& parse) {
            // The yes option is reached through the session's options, so the lambda needs to
            // capture only the name.
            return RemoveConnection(call, parse.GetValue(*name),
                                    CommonOptions::Read(parse, *call.Options.Common.Yes));
        });
}

std::shared_ptr<cmdline::Command> CertificateDnsCommands::Persist(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("persist",
                    "Print a DNS record that lets the platform order certificates for names under the "
                    "zone without a DNS connection.");
    auto zone =
        Verb::Required("zone", "The zone the record goes into, such as example.com.", Verb::Place::Name);
    command->Add(zone);
    return CommandActions::OnServer(command, options, shell,
                                    [zone](Session& call, const cmdline::ParseResult& parse) {
                                        return PersistRecord(call, parse.GetValue(*zone));
                                    });
}

// Lays the options over the stored connection. The result is a whole connection, not a set of
// changes, so whatever is to be kept must be copied into it here.
std::optional<DnsConnectionRequest> CertificateDnsCommands::Request(
    const cmdline::ParseResult& parse, const Flags& flags, const std::optional<DnsConnection>& stored) {
    DnsConnectionRequest request;
    request.provider = CommonOptions::ReadGiven(parse, *flags.Provider);
    if (!request.provider && stored) request.provider = stored->provider;
    auto zones = Arguments::Split(CommonOptions::Read(parse, *flags.Zones));
    // Zones given replace the stored list and don't extend it. Example: with a.example and
    // b.example stored, a set with --zone c.example sends c.example alone; to keep the others they
    // must be repeated.
    if (!zones.empty()) {
        request.zones = contracts::Elements(std::move(zones));
    } else if (stored) {
        request.zones = stored->zones;
    }
    request.credential = CommonOptions::ReadGiven(parse, *flags.Secret);
    if (!request.credential && stored) request.credential = stored->credential;
    // A zone list that is present but empty counts as missing, which can come from the stored
    // connection.
    if (!request.provider || !request.credential || !request.zones || request.zones->empty())
        return std::nullopt;

    // Only the chosen provider's block is filled, so a change of provider leaves the old block
    // out. Other provider names get neither block and aren't checked here. Example: going from
    // cloudflare to azure with only --azure-tenant sends the other four members as empty texts.
    if (*request.provider == "azure") {
        // Points into the stored connection, which the caller keeps for the whole call; null when
        // there is none or it has no azure block.
        const auto* azure = stored && stored->azure ? &*stored->azure : nullptr;
        request.azure = contracts::AzureDnsSettingsWrite{
            Member(parse, *flags.Tenant, azure ? &azure->tenant : nullptr),
            Member(parse, *flags.Client, azure ? &azure->client : nullptr),
            Member(parse, *flags.ObjectId, azure ? &azure->objectId : nullptr),
            Member(parse, *flags.Subscription, azure ? &azure->subscription : nullptr),
            Member(parse, *flags.ResourceGroup, azure ? &azure->resourceGroup : nullptr)};
    } else if (*request.provider == "rfc2136") {
        // The same merge for rfc2136: a set with only --key-name keeps the stored name server.
        const auto* rfc = stored && stored->rfc2136 ? &*stored->rfc2136 : nullptr;
        request.rfc2136 =
            contracts::Rfc2136Settings{Member(parse, *flags.Server, rfc ? &rfc->server : nullptr),
                                       Member(parse, *flags.KeyName, rfc ? &rfc->keyName : nullptr),
                                       {}};
    }
    return request;
}

std::optional<CliError> CertificateDnsCommands::ServerRefusal(const cmdline::ParseResult& parse,
                                                              const Flags& flags,
                                                              const std::optional<std::string>& provider) {
    // Here --server is the rfc2136 name server, which shadows the option that chooses the hub: given
    // for another provider it would be dropped while the write went to the context's hub.
    if (!provider || *provider == "rfc2136" || !CommonOptions::Read(parse, *flags.Server))
        return std::nullopt;
    return CliError(
        ExitCodes::kUsage,
        "--server on this command is the name server of an rfc2136 connection, and provider '" + *provider +
            "' has none. Nothing was sent.",
        std::vector<std::string>{"To choose the hub for this command, set DUVRAN_SERVER or use --context."});
}

int CertificateDnsCommands::Tested(Session& session, const ApiResponse& reply, std::string_view name,
                                   std::string_view verb) {
    // The test's outcome is the reply's alone: a reply without the connection tells none, though the
    // write of an add or a set took.
    int code = ExitCodes::kSuccess;
    // The exit code is set on the callback's last line and stays at success if that line isn't
    // reached.
    WriteEnd end(session);
    end.Took(reply, [&] {
        const json::Value answer = Written::Holding(reply.Body, {"connection"});
        const RecordShape shape = RecordShape::Flat<DnsConnection>("dns-connection", {.name = std::string(name)});
        // Checked before any line is printed, so a result for another connection isn't shown as
        // this one's. The raw members are walked because their names are matched without regard to
        // case; a null connection is passed over here.
        for (const auto& [member, stored] : answer.AsObject()) {
            if (text::EqualsIgnoreCase(member, "connection") && !stored.IsNull() && !shape.Holds(stored))
                Written::Unreadable("names another connection");
        }
        const auto result = DuvranClient::Read<DnsConnectionResult>(reply.Body);
        const DnsConnection connection = result.connection.value_or(DnsConnection{});
        // The public view decides both the words and the exit code: present, it is put in words
        // and the code is success; absent, the line says "public view test failed" and the code is
        // kRefused.
        const std::string words =
            connection.publicView ? contracts::DnsPublicView::InWords(*connection.publicView) : "test failed";
        const std::optional<std::string> details[] = {"public view " + words};
        Written::Line(session, kDnsKind, connection.name.value_or(""), verb, details);
        // One line, whatever the hub sent: a line feed of its own is written out, so no hub text
        // prints a line that reads as a result.
        if (result.sentence) session.Lines().WriteLine(TerminalText::Visible(*result.sentence));
        Written::Record(session, reply, contracts::RedactAs<DnsConnectionResult>);
        code = connection.publicView ? ExitCodes::kSuccess : ExitCodes::kRefused;
    });
    return end.End(code);
}

std::vector<std::string> CertificateDnsCommands::RemovalLines(const DnsConnectionRemovePlan& plan) {
    const std::string connection = plan.connection.value_or("");
    const std::string credential = plan.credential.value_or("");
    std::vector<std::string> lines;
    const auto names = contracts::Present(plan.names);
    if (names.begin() != names.end()) {
        lines.push_back("Certificates proved through DNS connection '" + connection + "':");
        // A first pass finds the widest entry so that the second can align the sentences. Example:
        // "api" and "gateway" give a width of 7; "api" gets 4 spaces of padding, and both
        // sentences start after 11 columns. Widths are terminal columns, not bytes, and since the
        // maximum is taken over the same names the subtraction can't go below zero.
        std::size_t width = 0;
        for (const auto& name : names) width = std::max(width, TerminalText::Width(name.usedBy.value_or("")));
        for (const auto& name : names) {
            const std::string usedBy = name.usedBy.value_or("");
            lines.push_back("  " + usedBy + std::string(width - TerminalText::Width(usedBy), ' ') + "  " +
                            name.sentence.value_or(""));
        }
    } else {
        lines.push_back("No certificate proved through DNS connection '" + connection + "'.");
    }
    // Added whether or not any certificate was listed, because the delete is sent for the
    // connection only and the secret it names is a separate object.
    lines.push_back("Platform secret '" + credential + "' stays. Remove it when nothing else uses it:");
    lines.push_back("  duvran platform secret delete " + credential);
    return lines;
}

}  // namespace duvran::cli
