/*
 * Builds the commands that set, list, describe and delete identity providers and add, list and
 * delete claim mappings, and carries them out against the hub. The class's command methods only
 * declare arguments; their actions call free functions of the same names, which talk to the hub.
 * Setting a provider reads the stored one, merges the typed values over it, checks the merged
 * result and sends it whole, so an option left out keeps its stored value and an empty one usually
 * clears it. Deleting a mapping also reads first, for its label and request headers. Helpers for
 * merging and refusals work on values alone, while those for lifetimes, redirect URIs and secrets
 * may ask the hub.
 */
#include "cli/access/ProviderCommands.h"

#include <algorithm>
#include <utility>

#include "cli/base/Durations.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/HeldGrants.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/DurationGrammar.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::Document;
using contracts::DuvranJson;
using contracts::MappingSpec;
using contracts::ProviderSpec;

constexpr std::string_view kProviders = "api/v1/providers";
// Includes the colon, so cutting off its length leaves just the secret's name.
constexpr std::string_view kPlatformSecretPrefix = "platform-secret:";
// A platform-secret reference needs this release; a role lifetime the one after.
constexpr HubRelease kPlatformSecretReferences{2026, 2, 2};
// KeptRolesCountFor spells this release out in its warning, so the two have to change together.
constexpr HubRelease kRoleLifetimes{2026, 2, 3};
// The one status for which SetProvider looks for a refusal code it can explain in terms of the
// options.
constexpr std::int32_t kUnprocessable = 422;
// SecretFound reads this as a definite "no"; other failures leave the question open.
constexpr std::int32_t kNotFoundStatus = 404;

constexpr std::string_view kGrantHint =
    "Give one --grant, or narrow one of several grants in Settings > Claim mappings in the admin UI.";

// Treats empty text as missing. Given draws a finer line: there an empty option is a request to
// clear.
bool Present(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Keeps "not given" apart from "given", which a plain list can't express. Given relies on it:
// nullopt keeps the stored list, whereas a list, even one holding only an empty text, replaces it.
std::optional<std::vector<std::string>> ReadValues(const cmdline::ParseResult& parse,
                                                   const CommonOptions::Texts& option) {
    if (parse.Find(option) == nullptr) return std::nullopt;
    return CommonOptions::Read(parse, option);
}

std::string OrNone(const std::optional<std::string>& text) {
    return Present(text) ? *text : std::string("none");
}

// provider set, in the order the hub's state and release are asked: nothing is written before the
// PUT, and a refusal before it sends nothing.
int SetProvider(Session& call, const std::string& name, const ProviderCommands::SetValues& given,
                const std::optional<std::string>& rolesCountFor) {
    // Checked first because it depends only on the option and the hub's release, not on the stored
    // provider.
    const ProviderCommands::Lifetime lifetime = ProviderCommands::RolesCountFor(call, rolesCountFor);
    if (lifetime.Refusal) return call.Shell.Fail(*lifetime.Refusal);

    const std::string route = Routes::Provider(name);
    // A provider that doesn't exist isn't a refusal here: Found is false, stored stays empty, and
    // the command goes on to create it.
    const StoredRecord read =
        StoredRecord::Read(call, route, RecordShape::Of("provider", {.name = name}), StoredRecord::Absent::NotFound);
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    std::optional<ProviderSpec> stored;
    // Remembered separately from stored, which is also empty when an existing record has no spec.
    // The result line must still say "updated" then.
    const bool exists = read.Found();
    if (exists) stored = read.As<Document<ProviderSpec>>().spec;

    const ProviderCommands::Merged merged = ProviderCommands::Merge(stored, given);
    // Looks at the merged values rather than the typed ones, so an existing provider can be
    // changed with a single option such as --client-id.
    if (auto refusal = ProviderCommands::Incomplete(merged)) return call.Shell.Fail(*refusal);
    // The reference may be typed or kept from the stored provider; in both cases it is about to be
    // sent, so the hub has to support it.
    if (merged.Reference && ProviderCommands::PlatformSecretName(*merged.Reference)) {
        if (auto refusal = call.RequireHub(kPlatformSecretReferences, "duvran provider set"))
            return call.Shell.Fail(*refusal);
    }
    // Passes on the typed length, since a stored one needs a decision only when it isn't being
    // replaced.
    const ProviderCommands::Lifetime kept =
        ProviderCommands::KeptRolesCountFor(call, stored, lifetime.Length);
    if (kept.Refusal) return call.Shell.Fail(*kept.Refusal);

    // Built only after the checks above have passed, because a refusal must leave the hub
    // unchanged.
    const ProviderSpec spec = ProviderCommands::SpecOf(stored, merged, given, lifetime.Length, kept.Length);
    // The headers come from the record read above, not from the session alone as they do when
    // something is created.
    const ApiResponse written = call.HubClient.Send(
        "PUT", route, DuvranClient::Json(DuvranClient::Write(spec)), read.Headers(call), call.Shell.Stop());
    // Printed once the request has been answered, ahead of both the failure and the result.
    TargetLine::PrintServer(call);
    if (!written.Ok()) {
        if (written.Status == kUnprocessable) {
            const auto refusal = DuvranClient::Refusal(written.Body);
            // A body without a readable code, or with a code that SetRefusal doesn't know, falls
            // through to the general failure message.
            if (refusal && refusal->code) {
                if (auto message = ProviderCommands::SetRefusal(*refusal->code, spec))
                    return call.Shell.Fail(*message);
            }
        }
        return call.Fail(written);
    }
    // A code other than zero ends the command here. Success is zero, so it falls through to the
    // redirect line.
    if (const int code = Written::Answered(call, written, RecordShape::Of("provider", {.name = name}),
                                           contracts::RedactAs<Document<ProviderSpec>>, [&] {
            const std::optional<std::string> details[] = {Written::Revision(written.Revision)};
            Written::Line(call, "provider", name, exists ? "updated" : "created", details);
        }))
        return code;
    // Costs another request after the write. If it yields nothing only this line is missing, and
    // the command still succeeds.
    if (const auto uri = ProviderCommands::RedirectUri(call, name))
        call.Lines().WriteLine(TerminalText::Visible("Register this redirect URI at the provider: " + *uri));
    return ExitCodes::kSuccess;
}

// Returns the success code so that a listing can end with it directly.
int WriteTable(const Session& call, const Table& table) {
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

int ListProviders(Session& call) {
    Table table({"name", "kind", "tenant", "authority", "client id", "allowed tenants"});
    table.Empty = "No identity providers.";
    // Each row is named by the one reading of a provider's name: its name, else its id.
    static const RecordShape kNamed = RecordShape::Of("provider", {});
    // The first callback adds a row for each record and the second writes the finished table. Both
    // use the local table by reference, which lasts until ReadRows has returned.
    return call.ReadRows(
        kProviders,
        {[&table](json::Value& row) {
             const auto document =
                 DuvranJson::Read<Document<ProviderSpec>>(std::move(row), DuvranJson::Lenient);
             // A provider without a spec still gets its row, with blank cells beside its name.
             const ProviderSpec spec = document.spec.value_or(ProviderSpec{});
             table.Add({kNamed.NameOf(document), spec.kind.value_or(""), spec.tenant.value_or(""),
                        spec.authority.value_or(""), spec.clientId.value_or(""),
                        Cells::Joined(contracts::TextsOf(spec.allowedTenants))});
         },
         [&] { return WriteTable(call, table); }},
        contracts::RedactAs<Document<ProviderSpec>>);
}

int DescribeProvider(Session& call, const std::string& name) {
    // The body is turned into text inside the callback, so the extra requests made there happen
    // only once the provider itself has been read.
    return call.Read(
        Routes::Provider(name), RecordShape::Of("provider", {.name = name}).WithoutSpec(),
        [&call, &name](std::string_view body) {
            const auto document = DuvranClient::Read<Document<ProviderSpec>>(body);
            const ProviderSpec spec = document.spec.value_or(ProviderSpec{});
            Detail detail;
            // Two rows ask the hub again: the redirect URI needs the installation's settings, and
            // "client secret found" looks the secret up. A failed reply to either changes the text
            // of its row, not the exit code.
            detail.Add("provider", document.name)
                .Add("ID", document.uid)
                .Add("kind", spec.kind)
                .Add("tenant", spec.tenant)
                .Add("authority", spec.authority)
                .Add("client id", spec.clientId)
                .Add("display name", OrNone(spec.displayName))
                .Add("redirect URI", OrNone(ProviderCommands::RedirectUri(call, name)))
                .Add("client secret", OrNone(spec.clientSecretRef))
                // Without a reference there is nothing to look for.
                .Add("client secret found", Present(spec.clientSecretRef)
                                                ? ProviderCommands::SecretFound(call, *spec.clientSecretRef)
                                                : std::string("none"))
                .Add("scopes", Cells::Joined(contracts::TextsOf(spec.scopes)))
                .Add("claim path", OrNone(spec.claimPath))
                .Add("allowed tenants", Cells::Joined(contracts::TextsOf(spec.allowedTenants)))
                .Add("roles count for", ProviderCommands::RolesCountForText(spec.rolesCountFor));
            detail.Write(call.Shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<Document<ProviderSpec>>);
}

// The question says that the claim mappings go too, because the loss reaches further than the
// record named on the command line.
int DeleteProvider(Session& call, const std::string& name, bool yes) {
    TargetLine::PrintServer(call);
    const auto answer = Confirmation::Ask(
        call.Shell,
        "Deleting identity provider '" + name + "' also deletes its claim mappings. You can't undo this.",
        "Delete it?", yes);
    // Stopped turns the answer into a decision and an exit code; the delete is sent only when it
    // lets the command go on.
    if (const auto stop = Confirmation::Stopped(call.Shell, answer); stop.Stopped) return stop.ExitCode;
    return Api::Delete(call, Routes::Provider(name), "provider", name, WrittenAddress{.Name = name},
                       RecordShape::Of("provider", {.name = name}));
}

// Gives provider/claim/value, for example corp/groups/admins. A missing part leaves its slash in
// place, so the position still tells which part is absent.
std::string LabelOf(const MappingSpec& spec) {
    return spec.provider.value_or("") + "/" + spec.claim.value_or("") + "/" + spec.value.value_or("");
}

// Takes the spec by value because it completes it with the grants. The caller must have set the
// value, which is dereferenced at once.
int AddMapping(Session& call, MappingSpec spec, const std::vector<std::string>& grantTexts,
               std::string_view integrations, std::string_view apis) {
    std::optional<CliError> refusal;
    // The refusal is filled in when the check fails, so it is dereferenced only on that path. This
    // and the grants are checked before anything is sent.
    if (!Arguments::TryClaimValue(*spec.value, refusal)) return call.Shell.Fail(*refusal);
    std::vector<contracts::Grant> grants;
    if (!Arguments::TryGrants(grantTexts, integrations, apis, kGrantHint, grants, refusal))
        return call.Shell.Fail(*refusal);
    // Creates the list even when no grant was typed, as with --platform-admin alone. The body then
    // carries an empty list instead of none, and the loop has something to append to.
    spec.grants.emplace();
    for (const auto& grant : grants) spec.grants->push_back(HeldGrants::Requested(grant));

    // No provider is passed to the route, because the body names it. ListMappings uses the same
    // route builder with a provider to narrow its list.
    const ApiResponse reply =
        call.HubClient.Send("POST", Routes::MappingsOf(std::nullopt),
                            DuvranClient::Json(DuvranClient::Write(spec)), call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    TargetLine::PrintServer(call);
    return Written::Answered(call, reply, RecordShape::Of("mapping", {}), contracts::RedactAs<Document<MappingSpec>>, [&] {
        // Written from the grants that were requested, not from the reply. "none" appears when the
        // combined text of grants and admin flag is empty.
        const std::string held = Arguments::Write(grants, spec.platformAdmin);
        const std::optional<std::string> details[] = {"grants " +
                                                      (held.empty() ? std::string("none") : held)};
        Written::Line(call, "mapping", LabelOf(spec), "created", details);
    });
}

int ListMappings(Session& call, const std::optional<std::string>& provider) {
    // An empty --provider counts as not given, so it lists all mappings rather than those of a
    // provider without a name.
    const bool narrowed = Present(provider);
    const std::string route =
        Routes::MappingsOf(narrowed ? std::optional<std::string_view>(*provider) : std::nullopt);
    Table table({"id", "provider", "claim", "value", "platform admin", "grants"});
    // Names the provider when the list was narrowed, so an empty result isn't mistaken for an
    // installation without mappings.
    table.Empty = narrowed ? "No claim mappings for identity provider " + *provider + "."
                           : std::string("No claim mappings.");
    return call.ReadRows(
        route,
        {[&table](json::Value& row) {
             const auto document =
                 DuvranJson::Read<Document<MappingSpec>>(std::move(row), DuvranJson::Lenient);
             const MappingSpec spec = document.spec.value_or(MappingSpec{});
             // The first column is the uid, the value that "delete mapping" expects as its ID.
             table.Add({document.uid.value_or(""), spec.provider.value_or(""), spec.claim.value_or(""),
                        spec.value.value_or(""), spec.platformAdmin ? "yes" : "no",
                        HeldGrants::Write(spec.grants, false, document.status, false, std::nullopt)});
         },
         [&] { return WriteTable(call, table); }},
        contracts::RedactAs<Document<MappingSpec>>);
}

int DeleteMapping(Session& call, const std::string& id, bool yes) {
    const std::string route = Routes::Mapping(id);
    // The raw reply is kept beside the record made from it, because the output at the end needs
    // both.
    const ApiResponse read = call.HubClient.Get(route, call.Shell.Stop());
    const StoredRecord stored = StoredRecord::Of(call, read, RecordShape::Of("mapping", {.uid = id}));
    // Reading first means a wrong ID is refused here, before the user is asked anything.
    if (stored.Refusal()) return call.Shell.Fail(*stored.Refusal());
    const auto document = stored.As<Document<MappingSpec>>();
    // Taken before the delete, so that the question and the result line can name the mapping by
    // what it matches instead of by its ID.
    const std::string label = LabelOf(document.spec.value_or(MappingSpec{}));
    TargetLine::PrintServer(call);
    const auto answer =
        Confirmation::Ask(call.Shell, "Access granted by claim mapping '" + label + "' ends within an hour.",
                          "Delete it?", yes);
    if (const auto stop = Confirmation::Stopped(call.Shell, answer); stop.Stopped) return stop.ExitCode;
    // Sent with headers made from the record that was read, the one whose label the user has just
    // confirmed.
    const ApiResponse reply =
        call.HubClient.Send("DELETE", route, std::nullopt, stored.Headers(call), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, "mapping", label, "deleted");
    // Uses the address and reply from before the delete, since the record can't be read from the
    // hub any more.
    Written::Record(call, "mapping", WrittenAddress::Of(&stored.Document()), "deleted", &read);
    return ExitCodes::kSuccess;
}

}  // namespace

// Hangs the commands in two places: set and add go under their own nouns at the root, the others
// under the shared get, describe and delete groups. Those three groups must be set, as they are
// dereferenced without a test.
void ProviderCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                             Shell& shell) {
    auto provider = Verb::Named("provider", "Create and change identity providers.");
    provider->Add(SetProvider(options, shell));
    // The pointer is moved away, so subcommands have to be added to the group before this line.
    // The same goes for mapping below.
    root.Add(std::move(provider));
    groups.Get->Add(ListProviders(options, shell));
    groups.Describe->Add(DescribeProvider(options, shell));
    groups.Delete->Add(DeleteProvider(options, shell));

    auto mapping = Verb::Named("mapping", "Map identity provider claims to grants.");
    mapping->Add(AddMapping(options, shell));
    groups.Get->Add(ListMappings(options, shell));
    groups.Delete->Add(DeleteMapping(options, shell));
    root.Add(std::move(mapping));
}

// Only the name is required of the parser. Which options are needed depends on the kind and on
// what is stored, so Incomplete decides that after the merge.
std::shared_ptr<cmdline::Command> ProviderCommands::SetProvider(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set",
                               "Create an identity provider, or change the values given on an existing one, "
                               "which keeps every value not given.");
    auto name =
        Verb::Required("name", "The provider's name, the last part of its redirect URI.", Verb::Place::Name);
    auto kind = Verb::Text("--kind", "The kind of provider: entra or oidc.");
    auto tenant = Verb::Text("--tenant",
                             "The tenant id, or organizations or common with --allowed-tenant (kind entra).");
    auto authority = Verb::Text("--authority", "The provider's issuer URL (kind oidc).");
    auto clientId = Verb::Text("--client-id", "The client id registered at the provider.");
    auto reference = Verb::Text("--client-secret-ref",
                                "The secret that has the client secret: platform-secret:NAME for a platform "
                                "secret, or PROJECT.NAME for a project secret.");
    // Repeatable, and an empty text asks for an empty list: the list form of Given drops empty
    // entries, so --scope '' alone leaves none.
    auto scope = Verb::Values("--scope", "A scope to request. Repeat for each scope, or give '' for none.",
                              Verb::Place::Name);
    auto claimPath = Verb::Text(
        "--claim-path", "The claim this provider's mappings use, such as groups or roles, or '' for none.");
    auto allowedTenant =
        Verb::Values("--allowed-tenant",
                     "A tenant id to allow, when --tenant is organizations or common. Repeat "
                     "for each tenant, or give '' for none.",
                     Verb::Place::Name);
    auto displayName =
        Verb::Text("--display-name",
                   "The name on the sign-in button, or '' for the provider's name, which is the default.");
    auto rolesCountFor = Verb::Text("--roles-count-for",
                                    "How long the provider's roles count on a key after the person's last "
                                    "sign-in there, such as 30d, or 0 for never.");
    command->Add(name);
    // A braced list needs elements of one type, so the repeatable options, which have another, are
    // added on their own.
    for (const auto& option : {kind, tenant, authority, clientId, reference}) command->Add(option);
    command->Add(scope);
    command->Add(claimPath);
    command->Add(allowedTenant);
    command->Add(displayName);
    command->Add(rolesCountFor);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& call, const cmdline::ParseResult& parse) {
            // Each field stays empty when its option wasn't typed, which Merge and SpecOf read as
            // "keep what is stored".
            const SetValues given{.Kind = CommonOptions::Read(parse, *kind),
                                  .Tenant = CommonOptions::Read(parse, *tenant),
                                  .Authority = CommonOptions::Read(parse, *authority),
                                  .ClientId = CommonOptions::Read(parse, *clientId),
                                  .Reference = CommonOptions::Read(parse, *reference),
                                  .ClaimPath = CommonOptions::Read(parse, *claimPath),
                                  .DisplayName = CommonOptions::Read(parse, *displayName),
                                  .Scopes = ReadValues(parse, *scope),
                                  .AllowedTenants = ReadValues(parse, *allowedTenant)};
            // Qualified because inside the class the bare name finds the method that builds the
            // command. The lifetime travels outside SetValues, since it must be parsed and checked
            // against the hub's release first.
            return cli::SetProvider(call, parse.GetValue(*name), given,
                                    CommonOptions::Read(parse, *rolesCountFor));
        });
}

std::shared_ptr<cmdline::Command> ProviderCommands::ListProviders(TreeOptions& options, Shell& shell) {
    // The qualified call reaches the free function that does the listing, not this method.
    return CommandActions::OnServer(
        Verb::Named("providers", "List the identity providers."), options, shell,
        [](Session& call, const cmdline::ParseResult&) { return cli::ListProviders(call); });
}

std::shared_ptr<cmdline::Command> ProviderCommands::DescribeProvider(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("provider", "Show an identity provider.");
    auto name = Verb::Required("name", "The identity provider.", Verb::Place::Name);
    command->Add(name);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [name](Session& call, const cmdline::ParseResult& parse) {
                                        return cli::DescribeProvider(call, parse.GetValue(*name));
                                    });
}

std::shared_ptr<cmdline::Command> ProviderCommands::DeleteProvider(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("provider", "Delete an identity provider and its claim mappings.");
    auto name = Verb::Required("name", "The identity provider.", Verb::Place::Name);
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // Copied so the action holds the option by value and doesn't depend on the reference to the
    // options tree.
    const auto yes = options.Common.Yes;
    return CommandActions::OnServer(
        std::move(command), options, shell, [name, yes](Session& call, const cmdline::ParseResult& parse) {
            return cli::DeleteProvider(call, parse.GetValue(*name), CommonOptions::Read(parse, *yes));
        });
}

// The provider, claim and value are required arguments, so the action can rely on them when it
// builds the spec. The grants are optional, because a mapping may only make its users platform
// admins.
std::shared_ptr<cmdline::Command> ProviderCommands::AddMapping(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "add",
        "Create a claim mapping. Without --integrations and --apis, a grant covers the whole project.");
    auto provider = Verb::Required("provider", "The identity provider.", Verb::Place::Name);
    auto claim = Verb::Required("claim", "The claim, such as groups.", Verb::Place::Name);
    auto value = Verb::Required("value", "The claim value to match.", Verb::Place::Value);
    auto grant = Verb::Values("--grant", "A grant, as project/role[@env,...]. Repeat for each grant.",
                              Verb::Place::Name);
    auto integrations = Verb::Text("--integrations",
                                   "The integrations the grant covers, comma separated (with one --grant).");
    auto apis = Verb::Text("--apis", "The APIs the grant covers, comma separated (with one --grant).");
    auto platformAdmin = Verb::Flag("--platform-admin", "Make matching users platform admins.");
    command->Add(provider);
    command->Add(claim);
    command->Add(value);
    command->Add(grant);
    command->Add(integrations);
    command->Add(apis);
    command->Add(platformAdmin);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& call, const cmdline::ParseResult& parse) {
            MappingSpec spec{.provider = parse.GetValue(*provider),
                             .claim = parse.GetValue(*claim),
                             .value = parse.GetValue(*value),
                             .platformAdmin = CommonOptions::Read(parse, *platformAdmin)};
            // For the two lists an absent option and an empty one mean the same here, so both
            // become empty text. The spec is moved because AddMapping goes on to complete it.
            return cli::AddMapping(call, std::move(spec), CommonOptions::Read(parse, *grant),
                                   CommonOptions::Read(parse, *integrations).value_or(""),
                                   CommonOptions::Read(parse, *apis).value_or(""));
        });
}

// The provider is an option and not an argument, so that the command without it lists the mappings
// of all providers.
std::shared_ptr<cmdline::Command> ProviderCommands::ListMappings(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("mappings", "List claim mappings with their IDs.");
    auto provider = Verb::Text("--provider", "Show only the mappings of this provider.");
    command->Add(provider);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [provider](Session& call, const cmdline::ParseResult& parse) {
                                        return cli::ListMappings(call, CommonOptions::Read(parse, *provider));
                                    });
}

std::shared_ptr<cmdline::Command> ProviderCommands::DeleteMapping(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("mapping", "Delete a claim mapping by its ID.");
    // The help text says how to find the ID, because a mapping has no name of its own to type.
    auto id = Verb::Required(
        "id", "The mapping's ID. To list the mappings with their IDs, run:\nduvran get mappings",
        Verb::Place::Name);
    command->Add(id);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    const auto yes = options.Common.Yes;
    return CommandActions::OnServer(
        std::move(command), options, shell, [id, yes](Session& call, const cmdline::ParseResult& parse) {
            return cli::DeleteMapping(call, parse.GetValue(*id), CommonOptions::Read(parse, *yes));
        });
}

// Tells three cases apart. With "groups" stored, an absent option keeps "groups", an empty one
// clears the value, and "roles" replaces it.
std::optional<std::string> ProviderCommands::Given(const std::optional<std::string>& option,
                                                   const std::optional<std::string>& stored) {
    if (!option) return stored;
    if (option->empty()) return std::nullopt;
    return option;
}

std::vector<std::optional<std::string>> ProviderCommands::Given(
    const std::optional<std::vector<std::string>>& option,
    const std::optional<std::vector<std::optional<std::string>>>& stored) {
    // Kept exactly as stored, null elements included. With nothing stored either, the result is an
    // empty list.
    if (!option) return stored.value_or(std::vector<std::optional<std::string>>{});
    std::vector<std::optional<std::string>> kept;
    // A typed list replaces the stored one and isn't added to it. Empty texts are dropped, so
    // ["openid", ""] gives [openid] and [""] gives an empty list.
    for (const auto& value : *option)
        if (!value.empty()) kept.push_back(value);
    return kept;
}

// Covers just the values that the checks before the write need; SpecOf adds the remaining ones. A
// new provider is merged against a blank spec, so it holds only what was typed.
ProviderCommands::Merged ProviderCommands::Merge(const std::optional<ProviderSpec>& stored,
                                                 const SetValues& given) {
    static const ProviderSpec none;
    const ProviderSpec& was = stored ? *stored : none;
    Merged merged;
    merged.Kind = Given(given.Kind, was.kind);
    // Typing the kind that is already stored also counts as unchanged. For a new provider this is
    // false, and there is nothing stored to carry over anyway.
    merged.KindUnchanged = stored && was.kind == merged.Kind;
    const std::optional<std::string> nothing;
    // Tenant and authority belong to one kind, so a change of kind drops the stored ones. Going
    // from entra with a tenant to --kind oidc --authority URL, the old tenant disappears here; if
    // it stayed, Incomplete would refuse it as not fitting oidc.
    merged.Tenant = Given(given.Tenant, merged.KindUnchanged ? was.tenant : nothing);
    merged.Authority = Given(given.Authority, merged.KindUnchanged ? was.authority : nothing);
    // The client id and the secret reference are needed for both kinds, so they survive a change
    // of kind.
    merged.ClientId = Given(given.ClientId, was.clientId);
    merged.Reference = Given(given.Reference, was.clientSecretRef);
    return merged;
}

// Starts from a blank spec and not from a copy of the stored one. A field added to ProviderSpec
// therefore needs a line here, or setting a provider would stop sending its stored value.
ProviderSpec ProviderCommands::SpecOf(const std::optional<ProviderSpec>& stored, const Merged& merged,
                                      const SetValues& given, std::optional<Ticks> givenLifetime,
                                      std::optional<Ticks> keptLifetime) {
    static const ProviderSpec none;
    const ProviderSpec& was = stored ? *stored : none;
    const std::optional<std::vector<std::optional<std::string>>> nothing;
    ProviderSpec spec;
    spec.kind = merged.Kind;
    spec.tenant = merged.Tenant;
    spec.authority = merged.Authority;
    spec.clientId = merged.ClientId;
    spec.clientSecretRef = merged.Reference;
    spec.scopes = Given(given.Scopes, was.scopes);
    spec.claimPath = Given(given.ClaimPath, was.claimPath);
    // Follows the kind as tenant and authority do: when the kind changes, the stored list is left
    // behind and only typed tenants are sent.
    spec.allowedTenants = Given(given.AllowedTenants, merged.KindUnchanged ? was.allowedTenants : nothing);
    spec.displayName = Given(given.DisplayName, was.displayName);
    // A typed length wins over a kept one. With neither, the field stays unset, which
    // RolesCountForText shows as 30d.
    spec.rolesCountFor = givenLifetime ? givenLifetime : keptLifetime;
    return spec;
}

// Gives the first problem found, or nullopt when the merged values may be sent. It asks the hub
// nothing, so it can run before the release checks.
std::optional<CliError> ProviderCommands::Incomplete(const Merged& merged) {
    const auto refuse = [](std::string message) { return CliError(ExitCodes::kUsage, std::move(message)); };
    if (!Present(merged.Kind)) return refuse("--kind is required: entra or oidc.");
    // Shared by all kinds, and worked out once so that each branch adds only its own field.
    const bool complete = Present(merged.ClientId) && Present(merged.Reference);
    if (*merged.Kind == "entra") {
        // Checked before the missing values, so a user who mixed up the two kinds is told which
        // option to use instead. The oidc branch does the same with the tenant.
        if (Present(merged.Authority))
            return refuse("--authority applies only to kind oidc: give --tenant <tenant id> instead.");
        if (Present(merged.Tenant) && complete) return std::nullopt;
        return refuse("--tenant, --client-id and --client-secret-ref are required for kind entra.");
    }
    if (*merged.Kind == "oidc") {
        if (Present(merged.Tenant))
            return refuse("--tenant applies only to kind entra: give --authority <issuer URL> instead.");
        if (Present(merged.Authority) && complete) return std::nullopt;
        return refuse("--authority, --client-id and --client-secret-ref are required for kind oidc.");
    }
    // Reached for a kind that is neither entra nor oidc. It isn't refused here: with a client id
    // and a reference, it goes to the hub as typed.
    if (complete) return std::nullopt;
    return refuse("--client-id and --client-secret-ref are required.");
}

// Turns a refusal code from the hub into advice about the options. It works from the spec that was
// sent, because the value at fault may have been kept and not typed in this run.
std::optional<CliError> ProviderCommands::SetRefusal(std::string_view code, const ProviderSpec& sent) {
    if (code == "secret_missing") {
        const std::string reference = sent.clientSecretRef.value_or("");
        // The names go into the fix as typed: the hub has just told us they name nothing.
        if (const auto name = PlatformSecretName(reference)) {
            return CliError(1, TerminalText::Visible("Platform secret '" + *name + "' doesn't exist."),
                            std::nullopt,
                            std::vector<Fix>{{"To set it, run:",
                                              TerminalText::Visible("duvran platform secret set " + *name)}});
        }
        if (const auto parts = ProjectSecret(reference)) {
            // A reference separates project and name with a dot, but the command takes a slash:
            // billing.oidc becomes billing/oidc.
            const std::string path = parts->first + "/" + parts->second;
            return CliError(
                1, TerminalText::Visible("Secret '" + path + "' doesn't exist."), std::nullopt,
                std::vector<Fix>{{"To set it, run:", TerminalText::Visible("duvran secret set " + path)}});
        }
        return CliError(1, TerminalText::Visible("--client-secret-ref '" + reference +
                                                 "' isn't a secret reference: write platform-secret:NAME or "
                                                 "PROJECT.NAME."));
    }
    if (code == "tenant_required") {
        return CliError(
            1,
            TerminalText::Visible("Tenant '" + sent.tenant.value_or("") +
                                  "' lets accounts from any Entra ID tenant sign in."),
            std::vector<std::string>{"Add --allowed-tenant <tenant id> for each tenant to allow, or "
                                     "set --tenant to one tenant ID."});
    }
    // Tells the caller to fall back to its general message for a failed write.
    return std::nullopt;
}

// Gives the name for a well-formed platform reference only: "platform-secret:oidc" gives "oidc".
// SetProvider also uses it to decide whether the hub's release matters.
std::optional<std::string> ProviderCommands::PlatformSecretName(std::string_view reference) {
    if (!reference.starts_with(kPlatformSecretPrefix)) return std::nullopt;
    const std::string_view name = reference.substr(kPlatformSecretPrefix.size());
    // The prefix alone isn't enough. When the rest isn't a valid name the text doesn't count as a
    // platform reference, and callers go on to try the project form.
    if (!contracts::ContractPatterns::IsName(name)) return std::nullopt;
    return std::string(name);
}

std::optional<std::pair<std::string, std::string>> ProviderCommands::ProjectSecret(
    std::string_view reference) {
    // Needs exactly one dot: "billing.oidc" splits into billing and oidc, while "oidc" and "a.b.c"
    // give nothing.
    const auto dot = reference.find('.');
    if (dot == std::string_view::npos || reference.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(reference.substr(0, dot)), std::string(reference.substr(dot + 1))};
}

// Returns a refusal, a length, or neither when nothing was typed; it never returns both.
ProviderCommands::Lifetime ProviderCommands::RolesCountFor(Session& call,
                                                           const std::optional<std::string>& option) {
    // An empty option counts as not given, so here it doesn't clear the stored length as it would
    // for the text options. A length of 0 is a real value and is passed on.
    if (!Present(option)) return {};
    Ticks length{};
    // The text is checked before the release, so a malformed length is refused without asking the
    // hub.
    if (!Arguments::TryLength(*option, length))
        return {CliError(ExitCodes::kUsage, Durations::Refusal(*option, "--roles-count-for")), std::nullopt};
    if (auto refusal = call.RequireHub(kRoleLifetimes, "duvran provider set --roles-count-for"))
        return {std::move(refusal), std::nullopt};
    return {std::nullopt, length};
}

// Decides whether a stored length can be sent back when none was typed. It returns a refusal, the
// length to keep, or neither.
ProviderCommands::Lifetime ProviderCommands::KeptRolesCountFor(Session& call,
                                                               const std::optional<ProviderSpec>& stored,
                                                               std::optional<Ticks> given) {
    // The hub's release is read only when a stored length is at stake; a new provider, an unset
    // length and a typed one skip that.
    if (!stored || !stored->rolesCountFor || given) return {};
    const Session::HubReleaseReply hub = call.ReadHubRelease();
    // Without an answer it isn't known whether the length would be kept, so the command is refused
    // before the write.
    if (hub.Error) return {hub.Error, std::nullopt};
    // A release that the hub doesn't report counts as too old, so the length isn't sent on a
    // guess.
    if (hub.Release && kRoleLifetimes <= *hub.Release) return {std::nullopt, stored->rolesCountFor};
    const Ticks length = *stored->rolesCountFor;
    // The hub's own version text is used only when its release was understood as well; otherwise
    // the wording names the limit instead.
    const std::string release = hub.Release && hub.Version ? *hub.Version : "a release before 2026.2.3";
    // A warning and not a refusal: the other changes still go through, and the user learns that
    // this value is lost. It goes to the error output, apart from the command's result.
    call.Shell.Error.WriteLine(TerminalText::Visible(
        "This installation runs " + release +
        ", which has no setting for how long a provider's roles count on a key, so the length " +
        (length == Ticks{} ? std::string("0") : contracts::DurationGrammar::Write(length)) +
        " won't be saved."));
    // Neither a refusal nor a length, so SpecOf leaves the field unset and the older hub isn't
    // sent a setting it lacks.
    return {};
}

// Shows an unset length as 30d rather than as none, because a provider without one still has a
// limit.
std::string ProviderCommands::RolesCountForText(std::optional<Ticks> length) {
    return length ? contracts::DurationGrammar::Write(*length) : std::string("30d");
}

// Combines the installation's public address with the provider's callback route. SetProvider
// leaves its line out when this gives nothing, and describe shows "none".
std::optional<std::string> ProviderCommands::RedirectUri(Session& call, std::string_view provider) {
    const ApiResponse reply = call.HubClient.Get(Routes::kSettings, call.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    // The redirect line is a courtesy: settings the hub sends in a shape we can't read give none, and
    // so does a reply that isn't the installation's settings.
    const StoredRecord stored = StoredRecord::Of(reply, RecordShape::Settings());
    if (!stored.Found()) return std::nullopt;
    // Only the JSON error is caught, so a failure of another kind isn't hidden by this optional
    // line.
    try {
        const auto settings = stored.As<Document<contracts::SettingsSpec>>();
        // Without a public address there is nothing to build the URI on, and an empty one counts
        // as missing too.
        if (!settings.spec || !Present(settings.spec->publicBaseUrl)) return std::nullopt;
        return Routes::ProviderCallback(*settings.spec->publicBaseUrl, provider);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// Answers "yes", "no" or "couldn't be checked" and doesn't fail the command. The last answer keeps
// a refused or broken request from reading as a missing secret.
std::string ProviderCommands::SecretFound(Session& call, std::string_view reference) {
    static const std::string yes = "yes", no = "no", unknown = "couldn't be checked";
    if (const auto name = PlatformSecretName(reference)) {
        // A platform secret has a route of its own, so the status alone answers the question.
        const ApiResponse reply = call.HubClient.Get(Routes::PlatformSecret(*name), call.Shell.Stop());
        if (reply.Ok()) return yes;
        return reply.Status == kNotFoundStatus ? no : unknown;
    }
    const auto parts = ProjectSecret(reference);
    // A reference in neither form can't name a secret, so the answer needs no request.
    if (!parts) return no;
    // The hub names a project secret's document by the whole reference text.
    bool found = false;
    // A project secret is looked for in the project's list, page by page, by comparing ids.
    const ApiResponse reply = Pages::EachRowOf<Document<json::Value>>(
        call.HubClient, Routes::ProjectSecrets(parts->first), *call.Wait, call.Shell.Stop(),
        [&found, reference](const Document<json::Value>& document) {
            // Keeps an earlier match, since later rows are still visited and would otherwise
            // overwrite it.
            found = found || (document.id && *document.id == reference);
        });
    // The reply is judged before the flag, so a listing that ended in failure isn't reported as
    // yes or no on the strength of the rows seen so far, except that a 404 means "no".
    if (!reply.Ok()) return reply.Status == kNotFoundStatus ? no : unknown;
    return found ? yes : no;
}

}  // namespace duvran::cli
