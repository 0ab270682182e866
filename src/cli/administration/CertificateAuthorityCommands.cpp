/*
 * Builds the add, set and remove verbs for certificate authorities and carries them out against
 * the hub with GET, PUT and DELETE. Add and set share one path: Write declares the options, and
 * its action runs WriteAuthority, which checks the words, reads the record of that name, has
 * Request merge options and stored record into a whole body, and sends it. The read has to come
 * before the merge, since Request takes from the stored record what the options leave out. Remove
 * asks for confirmation and sends its DELETE without reading the record first.
 */
#include "cli/administration/CertificateAuthorityCommands.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/client/DuvranClient.h"
#include "cli/client/HttpStatus.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"

namespace duvran::cli {

namespace {

using contracts::CustomerAuthority;
using contracts::CustomerAuthorityRequest;
using contracts::ExternalAccountBinding;

constexpr std::string_view kAuthorityKind = "certificate authority";

// The authority of that name, read or written.
RecordShape Shape(const std::string& name) {
    return RecordShape::Flat<CustomerAuthority>("authority", {.name = name});
}

// An orders value other than "site", an absent one included, gets the hub wording. That agrees
// with Request, which falls back to "backend".
std::string_view OrdersLine(const CustomerAuthority& authority) {
    if (authority.orders == "site") {
        return authority.clientCertificates
                   ? "Sites order certificates from it, and it may sign APIM's client certificates."
                   : "Sites order certificates from it.";
    }
    return authority.clientCertificates
               ? "The hub orders certificates from it, and it may sign APIM's client certificates."
               : "The hub orders certificates from it.";
}

// The PEM certificates of the trust files given, in order, or the refusal of the first that holds
// none (exit 2).
std::variant<std::vector<std::string>, CliError> TrustOf(const Session& session,
                                                         const std::vector<std::string>& files) {
    std::vector<std::string> trust;
    for (const auto& file : files) {
        const auto blocks = CertificateFiles::ReadPem(file, session.Shell.CurrentDirectory);
        // No result and an empty result are refused alike, so a list that is returned holds at
        // least one block for each file given.
        if (!blocks || blocks->empty()) {
            return CliError(ExitCodes::kUsage, "'" + file + "' isn't a PEM certificate file.");
        }
        // A file may hold several certificates: one with two blocks followed by one with a single
        // block gives three entries, in that order.
        trust.insert(trust.end(), blocks->begin(), blocks->end());
    }
    return trust;
}

// The refusal for a monostate from Request, with the typed name put into the example command.
CliError NoAcmeOrNames(const std::string& name) {
    return CliError(ExitCodes::kUsage, "--acme and --names are required.", std::nullopt,
                    std::vector<Fix>{{"Example:", "duvran certificates authority add " + name +
                                                      " --acme https://acme.example.com/directory"
                                                      " --names corp.example --trust ca.pem"}});
}

// Sends the whole authority with a PUT for add and set alike; the two differ in what the GET
// before it must find. Add needs the name to be free, set needs a record that can be read, and the
// stored record then fills the gaps in the options.
int WriteAuthority(Session& call, const cmdline::ParseResult& parse,
                   const CertificateAuthorityCommands::Flags& flags, const std::string& name, bool adding) {
    Shell& shell = call.Shell;
    // What the words alone refuse is refused before the first request: a new authority's whole
    // request, which nothing stored goes into, and a change's trust files.
    if (adding) {
        // This result is only tested and then dropped. For an add nothing is stored, so the call
        // after the GET builds the request anew from the same options.
        auto built = CertificateAuthorityCommands::Request(call, parse, flags, std::nullopt);
        if (auto* refusal = std::get_if<CliError>(&built)) return shell.Fail(*refusal);
        if (std::holds_alternative<std::monostate>(built)) return shell.Fail(NoAcmeOrNames(name));
    } else if (auto trust = TrustOf(call, CommonOptions::Read(parse, *flags.Trust));
               auto* refusal = std::get_if<CliError>(&trust)) {
        return shell.Fail(*refusal);
    }
    const std::string route = Routes::CertificateAuthority(name);
    const ApiResponse read = call.HubClient.Get(route, shell.Stop());
    std::optional<CustomerAuthority> stored;
    if (adding) {
        if (read.Ok()) {
            return shell.Fail(CliError(ExitCodes::kRefused,
                                       "Certificate authority '" + name + "' already exists.", std::nullopt,
                                       std::vector<Fix>{{"To change it instead, run:",
                                                         "duvran certificates authority set " + name}}));
        }
        // Only a 404 shows that the name is free. After another failure, such as a 500, the
        // authority may exist, and the PUT would overwrite it.
        if (read.Status != HttpStatus::kNotFound) return call.Fail(read);
    } else {
        const StoredRecord current = StoredRecord::Of(call, read, Shape(name));
        if (current.Refusal()) return shell.Fail(*current.Refusal());
        stored = current.As<CustomerAuthority>();
    }
    // For a set this is the first full build, so each outcome is checked here even though the
    // words were checked above. The trust files are read a second time and can still be refused.
    auto built = CertificateAuthorityCommands::Request(call, parse, flags, stored);
    if (auto* refusal = std::get_if<CliError>(&built)) return shell.Fail(*refusal);
    if (std::holds_alternative<std::monostate>(built)) return shell.Fail(NoAcmeOrNames(name));
    // Printed once the request is complete and just before the PUT, so a refused command names no
    // target.
    TargetLine::PrintServer(call);
    const auto& request = std::get<CustomerAuthorityRequest>(built);
    const ApiResponse reply =
        call.HubClient.Send("PUT", route, DuvranClient::Json(DuvranClient::Write(request)), call.Headers(),
                            shell.Stop());
    // Words the result from the authority in the reply, not from the request. Without names the
    // "signs" detail is left out.
    const auto print = [&](const CustomerAuthority& written) {
        const std::optional<std::string> details[] = {
            written.names
                ? std::optional<std::string>("signs " + Cells::Joined(contracts::TextsOf(written.names)))
                : std::nullopt};
        Written::Line(call, kAuthorityKind, name, adding ? "added" : "changed", details);
        call.Lines().WriteLine(OrdersLine(written));
    };
    // The answer is the authority written; what it leaves out that the record may leave out (its
    // names, who orders) words the lines as their rules say, not as a reply that doesn't read.
    return Written::Answered(call, reply, Shape(name), contracts::RedactAs<CustomerAuthority>,
                             [&] { print(DuvranClient::Read<CustomerAuthority>(reply.Body)); });
}

// The target line comes before the question, so whoever answers has seen which server is meant. A
// stopped confirmation returns its own exit code and nothing is sent; a name the hub doesn't have
// shows up only as the failed DELETE.
int RemoveAuthority(Session& call, const std::string& name, bool yes) {
    Shell& shell = call.Shell;
    TargetLine::PrintServer(call);
    const auto answer = Confirmation::Asked(shell, {}, "Remove certificate authority '" + name + "'?", yes);
    if (const auto stop = Confirmation::Stopped(shell, answer); stop.Stopped) return stop.ExitCode;
    const ApiResponse reply = call.HubClient.Send("DELETE", Routes::CertificateAuthority(name), std::nullopt,
                                                  call.Headers(), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kAuthorityKind, name, "removed");
    return ExitCodes::kSuccess;
}

std::shared_ptr<Verb::TextArgument> AuthorityArgument() {
    return Verb::Required("name", "The certificate authority.", Verb::Place::Name);
}

}  // namespace

std::shared_ptr<cmdline::Command> CertificateAuthorityCommands::Group(TreeOptions& options, Shell& shell) {
    auto group = Verb::Named("authority", "Add, change and remove certificate authorities.");
    group->Add(Write(options, shell, "add"));
    group->Add(Write(options, shell, "set"));
    group->Add(Remove(options, shell));
    return group;
}

// The word serves as the verb's name and picks the mode: "add" adds, and another word changes.
// Both modes take the same options, and what is required is checked in Request rather than by the
// parser.
std::shared_ptr<cmdline::Command> CertificateAuthorityCommands::Write(TreeOptions& options, Shell& shell,
                                                                      std::string_view word) {
    const bool adding = word == "add";
    auto command =
        Verb::Named(std::string(word), adding ? cmdline::SymbolText("Add a certificate authority.")
                                              : cmdline::SymbolText("Change a certificate authority."));
    auto name = AuthorityArgument();
    // The initializers are positional and must keep the order of the fields in Flags. Several
    // fields share a type, such as KeyId and Secret, so swapping two of them would still compile
    // and send each value as the other.
    const Flags flags{
        Verb::Text("--acme", "The authority's ACME directory URL."),
        Verb::Values("--names", "Name suffixes, such as corp.example, comma separated or repeated.",
                     Verb::Place::Name),
        Verb::Text("--eab-key-id", "Key id of the authority's external account binding (EAB)."),
        Verb::Text("--eab-secret", "The platform secret with the EAB key."),
        Verb::Values("--trust", "PEM file with a CA certificate to trust. Repeat for each file.",
                     Verb::Place::Path),
        Verb::Text(
            "--orders",
            "Who orders from the authority: backend (the hub reaches it) or site (only the sites do)."),
        Verb::Flag("--client-certificates",
                   "Let the authority sign the client certificates APIM presents to upstreams."),
        Verb::Flag("--no-client-certificates", "Sign no client certificates.")};
    command->Add(name);
    command->Add(flags.Acme);
    command->Add(flags.Names);
    command->Add(flags.KeyId);
    command->Add(flags.Secret);
    command->Add(flags.Trust);
    command->Add(flags.Orders);
    command->Add(flags.ClientCertificates);
    command->Add(flags.NoClientCertificates);
    command->Add(options.Common.Reason);
    // The action runs after Write has returned, so it captures by value. The copied pointers still
    // lead to the very option objects added to the command, which is how the parsed values are
    // found.
    return CommandActions::OnServer(
        command, options, shell, [name, flags, adding](Session& call, const cmdline::ParseResult& parse) {
            return WriteAuthority(call, parse, flags, parse.GetValue(*name), adding);
        });
}

std::shared_ptr<cmdline::Command> CertificateAuthorityCommands::Remove(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("remove", "Remove a certificate authority.");
    auto name = AuthorityArgument();
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [name](Session& call, const cmdline::ParseResult& parse) {
            return RemoveAuthority(call, parse.GetValue(*name),
                                   CommonOptions::Read(parse, *call.Options.Common.Yes));
        });
}

// Fills each field from the option if given, else from the stored authority, else from a default
// where there is one. The ACME URL and the names are settled first, so when one is missing the
// result is monostate, whatever the trust files or the binding would have been refused for.
CertificateAuthorityCommands::Built CertificateAuthorityCommands::Request(
    const Session& session, const cmdline::ParseResult& parse, const Flags& flags,
    const std::optional<CustomerAuthority>& stored) {
    CustomerAuthorityRequest request;
    request.acme = CommonOptions::ReadGiven(parse, *flags.Acme);
    // The stored URL stands in only for an absent option. A URL that is present but empty isn't
    // replaced, and it ends in monostate below.
    if (!request.acme && stored) request.acme = stored->acme;
    std::vector<std::string> names = Arguments::Split(CommonOptions::Read(parse, *flags.Names));
    // Given names replace the stored list and aren't added to it: with corp.example stored,
    // "--names lab.example" leaves only lab.example.
    if (!names.empty()) {
        request.names = contracts::Elements(std::move(names));
    } else if (stored) {
        request.names = stored->names;
    }
    if (!request.acme || request.acme->empty() || !request.names || request.names->empty())
        return std::monostate{};

    // Trust follows the same rule as the names: the files given replace the stored certificates as
    // a whole, and without files the stored ones are sent back. A new authority without files has
    // no trust set.
    const std::vector<std::string> files = CommonOptions::Read(parse, *flags.Trust);
    if (!files.empty()) {
        auto trust = TrustOf(session, files);
        if (auto* refusal = std::get_if<CliError>(&trust)) return std::move(*refusal);
        request.trust = contracts::Elements(std::get<std::vector<std::string>>(std::move(trust)));
    } else if (stored) {
        request.trust = stored->trust;
    }

    const std::optional<ExternalAccountBinding> storedBinding =
        stored ? stored->externalAccount : std::nullopt;
    const auto keyId = CommonOptions::ReadGiven(parse, *flags.KeyId);
    const auto secret = CommonOptions::ReadGiven(parse, *flags.Secret);
    // With neither option the stored binding is sent back with its extra emptied, just as a
    // binding built below has an empty extra.
    if (!keyId && !secret) {
        request.externalAccount = storedBinding;
        if (request.externalAccount) request.externalAccount->extra = {};
    } else {
        // Each half falls back to the stored one by itself: with key id k1 and secret s1 stored,
        // "--eab-secret s2" alone sends k1 with s2. Without a stored binding a single option
        // leaves the other half missing and is refused.
        auto id = keyId ? keyId : (storedBinding ? storedBinding->keyId : std::nullopt);
        auto key = secret ? secret : (storedBinding ? storedBinding->key : std::nullopt);
        if (!id || id->empty() || !key || key->empty()) {
            return CliError(ExitCodes::kUsage,
                            "--eab-key-id and --eab-secret are both required for a new binding.");
        }
        request.externalAccount = ExternalAccountBinding{std::move(id), std::move(key), {}};
    }

    // When both flags are given, --client-certificates wins because it is tested first. With
    // neither, the stored setting is kept, and a new authority gets false.
    if (CommonOptions::Read(parse, *flags.ClientCertificates)) {
        request.clientCertificates = true;
    } else if (CommonOptions::Read(parse, *flags.NoClientCertificates)) {
        request.clientCertificates = false;
    } else {
        request.clientCertificates = stored && stored->clientCertificates;
    }
    request.orders = CommonOptions::Read(parse, *flags.Orders);
    // A set without --orders keeps who orders now; "backend" is used for a new authority or a
    // stored one that doesn't say.
    if (!request.orders) request.orders = stored && stored->orders ? stored->orders : std::string("backend");
    return request;
}

}  // namespace duvran::cli
