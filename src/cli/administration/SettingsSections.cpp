// What `settings get` shows after the settings table (hub addresses, certificates, telemetry stores,
// API-gateway entrances), what a changed public address means, and the hub certificates uploaded
// and removed by `settings set`.
#include <utility>

#include "cli/administration/PlatformHealthView.h"
#include "cli/administration/SettingsCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "contracts/api/AgentRuns.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/PlatformHealth.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/Wording.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::SettingsSpec;
using contracts::SettingsStatus;

// Sets a titled table off from what was written before it by an empty line. NoHeaders reaches only
// the table's composing, so the title is written in either case.
void Section(const Session& session, std::string_view title, const Table& table) {
    console::TextWriter& out = session.Shell.Out;
    out.WriteLine();
    out.WriteLine(title);
    out.Write(table.Compose(session.Invocation.NoHeaders, false));
}

// The host of "scheme://host...", without user information and port; any other text as it is.
std::string_view HostOf(std::string_view address) {
    const std::size_t colon = address.find("://");
    if (colon == std::string_view::npos || colon == 0) return address;
    const auto isSchemeCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    };
    const char first = address.front();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return address;
    for (char c : address.substr(0, colon)) {
        if (!isSchemeCharacter(c)) return address;
    }
    std::string_view authority = address.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last "@" ends the user information, so a user part that itself holds an "@" is dropped
    // whole.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    // An IPv6 literal holds colons of its own, so it must return before the port is cut:
    // "[::1]:8443" gives "[::1]", where the cut below would leave "[". Without a closing bracket
    // the authority comes back as it is.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

// Compares byte by byte, folding only the ASCII letters, so the result doesn't depend on a locale
// and other bytes must match exactly. The length test comes first because the loop indexes both
// views by the size of a.
bool SameHost(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// TryUploads uses this one refusal for a missing "=", an empty or invalid name and a number of
// files other than two, so it quotes the value as typed and shows a whole example.
CliError NotACertificateValue(std::string_view value) {
    return CliError(
        ExitCodes::kUsage,
        "'" + std::string(value) + "' isn't a --hub-certificate value: write it as NAME=CHAIN.pem,KEY.pem.",
        std::nullopt,
        std::vector<Fix>{{"Example:", "duvran settings set --hub-certificate company=chain.pem,key.pem"}});
}

// The first `count` characters (code points), never cutting one apart.
std::string FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // In UTF-8 a continuation byte has the top bits 10, so other bytes start a character. The
        // loop stops at the start of the character after the last one kept: for "é1" and a count
        // of 1 it passes both bytes of "é" and breaks at index 2. A text shorter than the count is
        // returned whole.
        const bool lead = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (lead && seen++ == count) break;
    }
    return std::string(text.substr(0, at));
}

// One result line for one certificate write, with the reply's revision as its detail.
void Line(const Session& session, std::string_view name, std::string_view verb, const ApiResponse& reply) {
    const std::optional<std::string> details[] = {Written::Revision(reply.Revision)};
    Written::Line(session, "hub-certificate", name, verb, details);
}

void PrintRecord(const Session& session, const ApiResponse& reply) {
    // In the table format the line of each write is the whole output, and an empty body has no
    // document to parse, so both leave without a record.
    if (session.Invocation.Format == OutputFormat::Table || text::Trim(reply.Body).empty()) return;
    Records::Write(session.Shell.Out, SettingsCommands::Shown(reply.Body), session.Invocation.Format);
}

}  // namespace

// The redaction works in place on the parsed JSON, by the rules of the settings document's type,
// so a caller that prints a reply must go through here and not print the body itself.
json::Value SettingsCommands::Shown(std::string_view document) {
    json::Value value = json::Parse(document);
    contracts::RedactAs<contracts::Document<SettingsSpec>>(value);
    return value;
}

// Writes the table first and the hub's sentences under it, which takes two passes over the same
// addresses. The account and DNS lines belong to this section: with no address listed, the return
// below skips them too.
void SettingsCommands::WriteHubAddresses(const Session& session,
                                         const std::optional<SettingsStatus>& status) {
    if (!status || !status->hubAddresses || status->hubAddresses->empty()) return;
    Table table({"name", "role", "source", "state", "expires", "renews", "nodes"});
    for (const auto& address : contracts::Present(*status->hubAddresses)) {
        // A missing list and an empty one both read "not checked". Otherwise the nodes are joined
        // with commas, as in "node a 0123456789ab, node b no handshake".
        std::string nodes = "not checked";
        if (address.nodes && !address.nodes->empty()) {
            nodes.clear();
            for (const auto& node : contracts::Present(*address.nodes))
                nodes += (nodes.empty() ? "" : ", ") + Served(node);
        }
        // A date the hub didn't send becomes "-", so the cell isn't left blank.
        const auto day = [](const std::optional<DateTimeOffset>& at) {
            return at ? Cells::Day(at->utc) : std::string("-");
        };
        table.Add({address.name.value_or(""), address.role.value_or(""), address.sourceLabel.value_or(""),
                   Cells::Capitalized(contracts::CertificateStates::InWords(address.state)),
                   day(address.expires), day(address.renewFrom), nodes});
    }
    Section(session, "HUB ADDRESSES", table);
    // The sentences wait until the table is complete, as a line written between would split its
    // rows. An address without a sentence gets no line.
    console::TextWriter& out = session.Shell.Out;
    for (const auto& address : contracts::Present(*status->hubAddresses)) {
        if (address.sentence) out.WriteLine(TerminalText::Visible(*address.sentence));
    }
    if (status->accountUri) {
        out.WriteLine(TerminalText::Visible("Account at the certificate authority: " + *status->accountUri));
    }
    if (status->caaRecord) {
        out.WriteLine(TerminalText::Visible(
            "To let only this account obtain certificates for these addresses, add the DNS record: " +
            *status->caaRecord));
    }
}

// Describes what one node presents for an address. The two marks are tested separately, so both
// can follow the fingerprint: "node n1 0123456789ab temporary not current".
std::string SettingsCommands::Served(const contracts::HubAddressNode& node) {
    std::string fingerprint = "no handshake";
    if (node.fingerprint) {
        // Twelve characters keep the cell narrow; FirstCharacters returns a shorter fingerprint
        // whole.
        fingerprint = FirstCharacters(*node.fingerprint, 12);
    }
    std::string text = "node " + node.node.value_or("") + " " + fingerprint;
    if (node.placeholder) text += " temporary";
    if (!node.current) text += " not current";
    return text;
}

// The three rows are written even when the settings hold nothing about certificates: "uploaded
// only", an empty contact and the public base URL's host.
void SettingsCommands::WriteCertificates(const Session& session,
                                         const std::optional<contracts::CertificateSettings>& certificates,
                                         const std::optional<SettingsStatus>& status) {
    Table table({"setting", "value"});
    std::string obtained = "uploaded only";
    if (certificates && certificates->automatic) {
        // Without a status there is no authority to name: the row says only that they are automatic.
        const auto authority = status ? status->publicAuthority.value_or("") : std::string();
        obtained = authority.empty() ? "automatic" : "automatic from " + authority;
    }
    table.Add({"obtained", obtained});
    table.Add({"contact", certificates ? certificates->contact.value_or("") : ""});
    // An empty list of addresses means the same as none, so both fall back to the words about the
    // base URL's host.
    const bool named =
        certificates && certificates->publicAddresses && !certificates->publicAddresses->empty();
    table.Add({"public addresses", named ? Cells::Joined(contracts::TextsOf(certificates->publicAddresses))
                                         : "the public base URL's host"});
    Section(session, "CERTIFICATES", table);
}

// Takes a request of its own, after the settings were read. If it fails, the section is left out
// and a line on Error says why; nothing is returned, so the caller isn't told.
void SettingsCommands::WriteTelemetryStores(Session& session) {
    const ApiResponse reply = session.HubClient.Get(Routes::kPlatformHealth, session.Shell.Stop());
    if (!reply.Ok()) {
        session.Shell.Error.WriteLine(
            TerminalText::Visible("Telemetry stores not listed: couldn't read the platform's health (" +
                                  session.Failure(reply).Message + ")."));
        return;
    }
    const auto health = DuvranClient::Read<contracts::PlatformHealth>(reply.Body);
    if (!health.stores || health.stores->empty()) return;
    // One reading of the clock serves all the rows, so the stores are measured against the same
    // moment.
    const Moment now = session.Shell.Clock.Now();
    Table table({"store", "kept"});
    for (const auto& store : *health.stores) {
        if (!store) continue;
        // There are three outcomes: a store without a size is "not responding", one with a size
        // but no answer from KeptUpTo shows "-", and the others show that answer.
        std::string kept = "not responding";
        if (store->sizeBytes) kept = PlatformHealthView::KeptUpTo(*store, now).value_or("-");
        table.Add({PlatformHealthView::PartWord(store->kind.value_or("")), kept});
    }
    Section(session, "TELEMETRY STORES", table);
}

// Joins two sources in one table: the hub's own entrances from the settings passed in, then those
// of the sites, read from the agents page by page. The call needs session.Wait to be set.
void SettingsCommands::WriteEntrances(Session& session, const SettingsSpec& spec) {
    Table table({"NAME", "WHERE", "ADDRESS", "KIND", "CALLER ADDRESS KNOWN"});
    std::vector<contracts::ApimEntrance> entrances = contracts::PresentList(spec.apimEntrances);
    const bool hasPublic = std::any_of(entrances.begin(), entrances.end(),
                                       [](const auto& entrance) { return entrance.name == "public"; });
    // The hub has a "public" entrance even when the settings don't name one, so it is added to the
    // local list, in first place. With no addresses it comes out below as "public, hub, port 443,
    // https, yes".
    if (!hasPublic) {
        contracts::ApimEntrance implied;
        implied.name = "public";
        implied.callerAddressKnown = true;
        entrances.insert(entrances.begin(), std::move(implied));
    }
    for (const auto& entrance : entrances) {
        std::string addresses = Cells::Joined(contracts::TextsOf(entrance.addresses));
        // Without addresses, "public" stands for port 443, whether it was implied or written in
        // the settings; another entrance shows "-".
        if (addresses.empty()) addresses = entrance.name == "public" ? "port 443" : "-";
        table.Add({entrance.name.value_or(""), "hub", addresses, "https",
                   entrance.callerAddressKnown ? "yes" : "no"});
    }
    // The sites' entrances join the table only once every page of agents came.
    std::vector<std::vector<std::string>> sites;
    const ApiResponse reply = Pages::EachRowOf<contracts::Document<contracts::AgentSpec>>(
        session.HubClient, Routes::kAgents, *session.Wait, session.Shell.Stop(),
        [&sites](const contracts::Document<contracts::AgentSpec>& agent) {
            // Revoked agents and agents that run no gateway have no entrance to show. The test for
            // a missing spec must stay first, as the other two dereference it.
            if (!agent.spec || agent.spec->revokedAt || !contracts::AgentRuns::RunsGateway(*agent.spec))
                return;
            if (!agent.spec->entrances) return;
            for (const auto& entrance : contracts::Present(*agent.spec->entrances)) {
                // A site's entrance without a kind counts as "https", and the last column is a
                // fixed "yes" for sites, unlike the hub's rows, which read it from the entrance.
                sites.push_back({entrance.name.value_or(""), "site " + agent.spec->name.value_or(""),
                                 entrance.address.value_or(""), entrance.kind.value_or("https"), "yes"});
            }
        });
    if (!reply.Ok()) {
        session.Shell.Error.WriteLine(
            TerminalText::Visible("Sites' APIM entrances not listed: couldn't read the agents (" +
                                  session.Failure(reply).Message + ")."));
    } else {
        for (auto& cells : sites) table.Add(std::move(cells));
    }
    // The table is written after a failed read as well, then with the hub's rows alone.
    Section(session, "APIM ENTRANCES", table);
}

std::optional<std::string> SettingsCommands::OtherHost(std::string_view newAddress,
                                                       std::string_view currentAddress) {
    const std::string_view next = HostOf(newAddress);
    const std::string_view current = HostOf(currentAddress);
    if (SameHost(next, current)) return std::nullopt;
    return "The hub keeps serving at " + std::string(current) + ". To move the hub to " + std::string(next) +
           ", back it up, install it again with that address and restore the backup there.";
}

// Writes nothing when the host stays the same, so a caller can pass any two addresses without
// comparing them first.
void SettingsCommands::WriteOtherHost(Session& session, std::string_view newAddress,
                                      std::string_view currentAddress) {
    const auto text = OtherHost(newAddress, currentAddress);
    if (!text) return;
    console::TextWriter& lines = session.Lines();
    lines.WriteLine();
    lines.WriteLine(TerminalText::Visible(*text));
    session.Shell.Suggest(lines,
                          "To repoint the sites, run:", {"duvran-backend agents repoint --hub <address>"});
}

// The rows gather while the pages arrive, and nothing is written until the last page came, so a
// failed read leaves out the whole section without a message. The call needs session.Wait to be
// set.
void SettingsCommands::WriteAgents(Session& session, std::string_view publicBaseUrl) {
    Table table({"agent", "environments", "build"});
    const ApiResponse reply = Pages::EachRowOf<contracts::Document<contracts::AgentSpec>>(
        session.HubClient, Routes::kAgents, *session.Wait, session.Shell.Stop(),
        [&table](const contracts::Document<contracts::AgentSpec>& agent) {
            // An agent without a spec still takes a row, with empty cells.
            const contracts::AgentSpec spec = agent.spec.value_or(contracts::AgentSpec{});
            table.Add({spec.name.value_or(""), Cells::Joined(contracts::TextsOf(spec.environments)),
                       spec.buildVersion.value_or("")});
        });
    if (!reply.Ok()) return;
    std::string_view address = publicBaseUrl;
    while (address.ends_with('/')) address.remove_suffix(1);
    console::TextWriter& lines = session.Lines();
    lines.WriteLine();
    lines.WriteLine(
        TerminalText::Visible("AGENTS THAT WILL SEND TELEMETRY TO " + std::string(address) + "/otlp"));
    lines.Write(table.Compose(session.Invocation.NoHeaders, false));
}

// Checks and reads every value without a request to the hub, so a bad file can be refused before
// any certificate is sent. It stops at the first refusal and sets error; uploads may then hold the
// earlier values, so use the list only when the result is true.
bool SettingsCommands::TryUploads(const Session& session, const std::vector<std::string>& values,
                                  std::vector<Upload>& uploads, std::optional<CliError>& error) {
    uploads.clear();
    error.reset();
    for (const std::string& value : values) {
        // The first "=" ends the name, so a path may hold one itself. "company=chain.pem,key.pem"
        // gives the name "company" and two files.
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = NotACertificateValue(value);
            return false;
        }
        const std::string name = value.substr(0, equals);
        const std::vector<std::string> files = Arguments::Split(std::string_view(value).substr(equals + 1));
        // The name becomes part of the request's route in HubCertificates, so it has to pass the
        // document name grammar here.
        if (files.size() != 2 || !contracts::DocumentNames::IsValid(name)) {
            error = NotACertificateValue(value);
            return false;
        }
        std::string texts[2];
        // The position decides what a file must hold: the first the certificate chain, the second
        // the private key. They aren't swapped when given the other way round.
        for (std::size_t i = 0; i < 2; ++i) {
            // Read as every certificate file is: a regular file of at most 1 MiB that holds its block.
            auto text = CertificateFiles::ReadHolding(
                files[i], session.Shell.CurrentDirectory,
                i == 0 ? CertificateFiles::Content::Certificate : CertificateFiles::Content::PrivateKey,
                "File '" + files[i] + "' of certificate '" + name + "'");
            // ReadHolding answers with either the text or a refusal. The refusal is passed on as
            // it is, since it already names the file and the certificate.
            if (auto* refusal = std::get_if<CliError>(&text)) {
                error = std::move(*refusal);
                return false;
            }
            texts[i] = std::get<std::string>(std::move(text));
        }
        Upload upload{name, {}};
        upload.Body.chain = std::move(texts[0]);
        upload.Body.key = text::Secret(std::move(texts[1]));
        uploads.push_back(std::move(upload));
    }
    return true;
}

// Sends the uploads in the order given, then the removals, each as its own request. The writes
// aren't one transaction: those done before a stop stay done.
int SettingsCommands::HubCertificates(Session& session, const HubCertificateFlags& flags,
                                      const std::vector<Upload>& uploads,
                                      const std::optional<ApiResponse>& reply, WriteEnd& end) {
    // Must come before the first request, as the dry run covers the uploads and removals too. The
    // notice goes to Error, which keeps it out of the output.
    if (CommonOptions::Read(session.Parse, *session.Options.Common.DryRun)) {
        session.Shell.Error.WriteLine("Nothing was written: dry run.");
        return ExitCodes::kSuccess;
    }
    // Starts with the reply the caller passed in, so without uploads and removals that one is the
    // record printed.
    std::optional<ApiResponse> last = reply;
    // Every answer is read as the settings in every format before its line: one that doesn't read is
    // told once the writes after it are done too.
    for (const Upload& upload : uploads) {
        ApiResponse sent = session.HubClient.Send("PUT", Routes::HubCertificate(upload.Name),
                                                  DuvranClient::Json(DuvranClient::Write(upload.Body)),
                                                  session.Headers(), session.Shell.Stop());
        // When Took answers false the run ends here, and the uploads and removals that remain
        // aren't sent.
        if (!end.Took(sent, [&] {
                Written::ReadAs(sent.Body, contracts::RedactAs<contracts::Document<SettingsSpec>>);
                Line(session, upload.Name, "uploaded", sent);
            }))
            return end.End();
        last = std::move(sent);
    }
    // Removals follow the uploads, so a name given to both is uploaded first and then removed.
    for (const std::string& name : Arguments::Split(flags.Remove.value_or(std::vector<std::string>{}))) {
        ApiResponse sent = session.HubClient.Send("DELETE", Routes::HubCertificate(name), std::nullopt,
                                                  session.Headers(), session.Shell.Stop());
        if (!end.Took(sent, [&] {
                Written::ReadAs(sent.Body, contracts::RedactAs<contracts::Document<SettingsSpec>>);
                Line(session, name, "removed", sent);
                // A removal may be answered without a body, and then there is no document to take
                // warnings from. The null pointer below means that no warning counts as shown
                // already.
                if (text::Trim(sent.Body).empty()) return;
                const auto document = DuvranClient::Read<contracts::Document<SettingsSpec>>(sent.Body);
                WriteWarnings(session.Lines(), contracts::StatusAs<SettingsStatus>(document), nullptr);
            }))
            return end.End();
        last = std::move(sent);
    }
    // The last answer is the record printed; one that didn't read is told already.
    if (last && end.Unread() == 0) end.Took([&] { PrintRecord(session, *last); });
    return end.End();
}

}  // namespace duvran::cli
