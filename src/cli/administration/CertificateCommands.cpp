/*
 * Lists, describes and renews certificates, and puts the DNS and authority groups beside the renew
 * verb. The list and the details are printed from the same hub list: PrintList turns each entry
 * into a table row, while PrintDetails picks entries by name and has Compose lay each one out.
 * Renew chooses between two paths. RenewClient posts to a route made of the typed project and API
 * and the resolved environment; RenewHostname must read the list first, because the entry found
 * there supplies the gateway and name for its route.
 */
#include "cli/administration/CertificateCommands.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/administration/CertificateAuthorityCommands.h"
#include "cli/administration/CertificateDnsCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/output/Records.h"
#include "cli/client/Routes.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/grammars/Wording.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::CertificateList;
using contracts::ManagedCertificate;

constexpr std::string_view kCertificates = "api/v1/certificates";

// An absent time stays absent, so the table cell for it is left to Cells::Day.
std::optional<Moment> MomentOf(const std::optional<DateTimeOffset>& time) {
    return time ? std::optional<Moment>(time->utc) : std::nullopt;
}

// The certificates listed; a null entry is no certificate.
std::vector<ManagedCertificate> CertificatesOf(std::string_view body) {
    return contracts::PresentList(DuvranClient::Read<CertificateList>(body).certificates);
}

int PrintList(Session& call, std::string_view body) {
    Table table({"name", "used by", "source", "state", "expires", "renews"});
    for (const auto& certificate : CertificatesOf(body)) {
        table.Add({CertificateCommands::NameOf(certificate), certificate.usedBy.value_or(""),
                   certificate.sourceLabel.value_or(""), CertificateCommands::StateOf(certificate.state),
                   Cells::Day(MomentOf(certificate.expires)), Cells::Day(MomentOf(certificate.renews))});
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

// Several certificates can carry the typed name, compared without regard to case, and each gets
// its own block. The environment narrows only client certificates; when it is unset, those of all
// environments are shown.
int PrintDetails(Session& call, std::string_view body, const std::string& name,
                 const std::optional<std::string>& environment) {
    std::string blocks;
    for (const auto& certificate : CertificatesOf(body)) {
        if (!text::EqualsIgnoreCase(certificate.name.value_or(""), name)) continue;
        // A client certificate that names no environment is also skipped once an environment is
        // set.
        if (environment && certificate.kind == "client" && certificate.environment != *environment) continue;
        if (!blocks.empty()) blocks += '\n';
        blocks += CertificateCommands::Compose(certificate);
    }
    // Also reached when the name matches but the environment doesn't: orders/stock listed only for
    // test isn't found while the environment is prod.
    if (blocks.empty()) {
        return call.Shell.Fail(
            CliError(ExitCodes::kNotFound, "Certificate '" + name + "' doesn't exist, or you can't read it.",
                     std::nullopt, std::vector<Fix>{{"List them with:", "duvran get certificates"}}));
    }
    call.Shell.Out.Write(blocks);
    return ExitCodes::kSuccess;
}

// Works without reading the list: the typed text and the environment are enough for the route, and
// a name the hub doesn't know is left to its reply.
int RenewClient(Session& call, const std::string& client) {
    Shell& shell = call.Shell;
    // Exactly one slash with text on both sides is accepted: "orders/stock" gives project orders
    // and API stock, while "/stock", "orders/" and "a/b/c" are refused before a request is made.
    const auto slash = client.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == client.size() ||
        client.find('/', slash + 1) != std::string::npos) {
        return shell.Fail(
            CliError(ExitCodes::kUsage,
                     "--client '" + client + "' must be written project/api, such as orders/stock."));
    }
    const std::string project = client.substr(0, slash);
    const std::string api = client.substr(slash + 1);
    ResolvedEnvironment environment;
    // This call fills in the environment that the target line, the route and the printed detail
    // use, so it has to come before them.
    if (auto refusal = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refusal);
    TargetLine::Print(call, TargetLine::Compose(call.Server(), std::nullopt, environment.Value, std::nullopt,
                                                std::nullopt));
    const ApiResponse reply =
        call.HubClient.Send("POST", Routes::ClientCertificateRenewal(environment.Value.Value, project, api),
                            std::nullopt, call.Headers(), shell.Stop());
    // The line is made of what was sent; only the sentence and the record are the reply's.
    const std::optional<std::string> details[] = {"environment " + environment.Value.Value};
    const auto line = [&] { Written::Line(call, "client-certificate", client, "renewing", details); };
    return Written::Answered(call, reply, contracts::KeepDeclared<ManagedCertificate>, [&] {
        Written::Holding(reply.Body, {});
        // The body is read before the line is printed, so a reply that throws here leaves no
        // "renewing" line behind.
        const auto renewed = DuvranClient::Read<ManagedCertificate>(reply.Body);
        line();
        if (renewed.sentence && !renewed.sentence->empty()) {
            call.Lines().WriteLine(TerminalText::VisibleLines(*renewed.sentence));
        }
    });
}

// Finds the hostname in the certificate list, posts the renewal for the first match, then names
// the certificates that are being replaced. Only the renewal itself uses a single entry; the
// closing lines go through every match.
int RenewHostname(Session& call, const std::string& hostname) {
    Shell& shell = call.Shell;
    const ApiResponse listed = call.HubClient.Get(kCertificates, shell.Stop());
    if (!listed.Ok()) return call.Fail(listed);
    std::vector<ManagedCertificate> selected;
    // Told in sentences in every format: a key written over one member of the list shows the mark.
    const auto shown = Records::ForTable(listed.Body);
    for (auto& certificate : CertificatesOf(shown ? *shown : listed.Body)) {
        // Other kinds are passed over even when their name matches; a client certificate is
        // renewed with --client instead.
        const bool served =
            certificate.kind == "gateway" || certificate.kind == "hub" || certificate.kind == "site";
        if (served && text::EqualsIgnoreCase(certificate.name.value_or(""), hostname)) {
            selected.push_back(std::move(certificate));
        }
    }
    if (selected.empty()) {
        return shell.Fail(CliError(
            ExitCodes::kNotFound, "'" + hostname + "' isn't a gateway hostname or hub address.", std::nullopt,
            std::vector<Fix>{{"To list the certificates, run:", "duvran get certificates"}}));
    }
    // The first match decides the route, the name and the wording. This is a reference into
    // selected, so the vector must not grow or shrink from here on.
    const ManagedCertificate& first = selected.front();
    // The hub's spelling is used from here on, not the typed one: "API.Example.com" finds
    // "api.example.com", and the latter goes into the route.
    const std::string name = first.name.value_or("");
    // Whether the entry has a gateway picks the route, not its kind; the kind only affects the
    // wording below.
    const std::string route = first.gateway ? Routes::GatewayCertificateRenewal(*first.gateway, name)
                                            : Routes::HubCertificateRenewal(name);
    TargetLine::PrintServer(call);
    const ApiResponse reply = call.HubClient.Send("POST", route, std::nullopt, call.Headers(), shell.Stop());
    const bool site = first.kind == "site";
    // A reply without a state or a sentence has the lines of a renewal just started.
    const auto print = [&](const contracts::HostnameCertificateState& state) {
        const std::optional<std::string> details[] = {
            "used by " + (site ? "gateway " + first.gateway.value_or("") : first.usedBy.value_or(""))};
        Written::Line(
            call, "certificate", name,
            contracts::CertificateStates::InWords(state.state ? std::string_view(*state.state) : "requesting"),
            details);
        call.Lines().WriteLine(
            TerminalText::VisibleLines(state.sentence ? *state.sentence : name + ": renewal started."));
        // These entries were read before the POST, so their fingerprints are those of the
        // certificates being replaced, not of the new one. An entry without a fingerprint gets no
        // line.
        for (const auto& certificate : selected) {
            if (!certificate.fingerprint || certificate.fingerprint->empty()) continue;
            std::string line = "Replaces the certificate with SHA-256 fingerprint " + *certificate.fingerprint;
            line += site ? " (" + certificate.usedBy.value_or("") + ")." : ".";
            call.Lines().WriteLine(TerminalText::Visible(line));
        }
    };
    return Written::Answered(call, reply, contracts::KeepDeclared<contracts::HostnameCertificateState>, [&] {
        Written::Holding(reply.Body, {});
        print(DuvranClient::Read<contracts::HostnameCertificateState>(reply.Body));
    });
}

}  // namespace

// Both groups must be set. They are checked before anything is added, so a bad call leaves the
// root unchanged.
void CertificateCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                                Shell& shell) {
    if (!groups.Get || !groups.Describe) throw std::invalid_argument("groups");
    auto certificates = Verb::Named(
        "certificates", "Renew certificates, and manage DNS connections and certificate authorities.");
    certificates->Add(Renew(options, shell));
    certificates->Add(CertificateDnsCommands::Group(options, shell));
    certificates->Add(CertificateAuthorityCommands::Group(options, shell));
    root.Add(certificates);
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
}

std::shared_ptr<cmdline::Command> CertificateCommands::Renew(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("renew",
                    "Renew a certificate: a gateway hostname, a hub address, or with --client an API's "
                    "upstream client certificate.");
    auto hostname = Verb::Optional("hostname", "A gateway hostname or hub address.", Verb::Place::Name);
    auto client = Verb::Text(
        "--client", "Renew an API's upstream client certificate, as project/api, in the --env environment.");
    command->Add(hostname);
    command->Add(client);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [hostname, client](Session& call, const cmdline::ParseResult& parse) {
            auto clientText = CommonOptions::Read(parse, *client);
            // An empty --client counts as not given: with a hostname beside it the hostname is
            // renewed, and alone it leads to the "is required" refusal.
            if (clientText && clientText->empty()) clientText.reset();
            std::string name = parse.GetValue(*hostname);
            if (clientText && !name.empty()) {
                return call.Shell.Fail(CliError(ExitCodes::kUsage, "Use a hostname or --client, not both."));
            }
            if (clientText) return RenewClient(call, *clientText);
            if (name.empty()) {
                return call.Shell.Fail(
                    CliError(ExitCodes::kUsage, "A hostname or --client project/api is required."));
            }
            return RenewHostname(call, name);
        });
}

std::shared_ptr<cmdline::Command> CertificateCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("certificates", "List certificates.", {"certificate"});
    return CommandActions::OnServer(command, options, shell, [](Session& call, const cmdline::ParseResult&) {
        return call.Read(
            kCertificates, [&call](std::string_view body) { return PrintList(call, body); },
            contracts::RedactAs<CertificateList>);
    });
}

std::shared_ptr<cmdline::Command> CertificateCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "certificate", "Show a certificate with its proof, failed checks and last error.", {"certificates"});
    auto name =
        Verb::Required("name", "A hostname, project/api for a client certificate, or 'platform authority'.",
                       Verb::Place::Name);
    command->Add(name);
    return CommandActions::OnServer(
        command, options, shell, [name](Session& call, const cmdline::ParseResult& parse) {
            ResolvedEnvironment resolved;
            std::optional<CliError> refusal;
            std::optional<std::string> environment;
            // Failing to resolve an environment is no error for a read. The refusal is dropped and
            // the filter stays unset, so client certificates of every environment can match.
            if (call.TryEnvironment(resolved, refusal)) environment = resolved.Value.Value;
            const std::string typed = parse.GetValue(*name);
            return call.Read(
                kCertificates,
                [&call, &typed, &environment](std::string_view body) {
                    return PrintDetails(call, body, typed, environment);
                },
                contracts::RedactAs<CertificateList>);
        });
}

// Adds the environment to tell apart client certificates of one API: orders/stock in prod reads
// "orders/stock prod". This is for display only; PrintDetails matches the bare name.
std::string CertificateCommands::NameOf(const ManagedCertificate& certificate) {
    std::string name = certificate.name.value_or("");
    if (certificate.kind == "client" && certificate.environment) name += " " + *certificate.environment;
    return name;
}

// The "-" is for the table, where the cell can't be left out; Compose tests the state first and
// drops the row instead.
std::string CertificateCommands::StateOf(const std::optional<std::string>& state) {
    if (!state) return "-";
    return Cells::Capitalized(contracts::CertificateStates::InWords(*state));
}

// Lays out one certificate as labelled rows. Either the last error or the hub's sentence explains
// its condition: the sentence appears only when there is no error.
std::string CertificateCommands::Compose(const ManagedCertificate& certificate) {
    Detail detail;
    detail.Add("certificate", NameOf(certificate));
    detail.Add("used by", certificate.usedBy);
    detail.Add("source", certificate.sourceLabel);
    if (certificate.state) detail.Add("state", StateOf(certificate.state));
    if (certificate.expires) detail.Add("expires", Cells::Day(certificate.expires->utc));
    if (certificate.renews) detail.Add("renews from", Cells::Day(certificate.renews->utc));
    detail.Add("proof", certificate.proof);
    detail.Add("fingerprint", certificate.fingerprint);
    // Tests for presence, not for a positive count: a reported zero is shown as "0 in the last
    // hour", and only an absent count drops the row.
    if (certificate.failedValidations) {
        detail.Add("failed checks", std::to_string(*certificate.failedValidations) + " in the last hour");
    }
    if (certificate.issuedThisWeek) {
        detail.Add("issued", std::to_string(*certificate.issuedThisWeek) + " in the last 7 days");
    }
    detail.Add("last error", certificate.lastError);
    // The next attempt is shown only while the certificate isn't issued or valid. An absent state
    // passes this test too, so its next attempt is shown.
    if (certificate.nextAttempt && certificate.state != "issued" && certificate.state != "valid") {
        detail.Add("next try", Cells::Time(certificate.nextAttempt->utc));
    }
    if (!certificate.lastError && certificate.sentence) {
        std::vector<std::string> lines;
        // Withheld while whole: a line alone can't tell that it lies inside a private key.
        const std::string sentence = TerminalText::Withheld(*certificate.sentence);
        // A view into the local sentence above, which has to stay alive and unchanged while the
        // loop cuts lines from it.
        std::string_view rest = sentence;
        // Adds a line before testing for the end, so lines is never empty and front() below is
        // valid even for an empty sentence. "a\nb" gives a and b; a final line break gives an
        // empty last line.
        while (true) {
            const auto end = rest.find('\n');
            lines.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        detail.Add("summary", lines.front());
        // The first line becomes the summary and the others go under it without the empty ones:
        // "a\n\nb" shows a with b beneath.
        if (lines.size() > 1) {
            std::vector<std::string> under;
            for (std::size_t i = 1; i < lines.size(); ++i)
                if (!lines[i].empty()) under.push_back(lines[i]);
            detail.AddUnder(under);
        }
    }
    return detail.Compose();
}

}  // namespace duvran::cli
