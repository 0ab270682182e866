// Every command that prints records with -o json or -o yaml, run whole against a test hub whose
// replies carry a member that a newer hub adds, in every record of a reply (the reply itself and one
// level down, and deeper where a record keeps its extension data). Each command prints its records
// as they are written for it: the reply as it came, and records written back with the lenient set,
// keep that member; records written with the strict set, and records of the command's own making,
// never print it. Inside a record that holds a secret, what it does not declare is never printed,
// whatever the set: such a row names its record, and the record's own declaration decides. The
// table is checked against the tree: every command that prints a reply is a row.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Gateways.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/api/Page.h"
#include "contracts/api/Passwords.h"
#include "contracts/api/PlatformSecrets.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/api/Users.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SecretSpec.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {
namespace {

using contracts::Document;
using contracts::Page;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// How a command's records reach its output.
enum class Written {
    // The reply printed as the hub sent it, through its record's redaction.
    AsSent,
    // Records read from the reply and written back with the lenient set, extension data and all.
    Lenient,
    // Records written with the strict set, by the hub client: extension data is never written.
    Strict,
    // A record of the command's own making: the write's kind, name and outcome, a total, a report.
    Composed,
};

bool Keeps(Written written) {
    return written == Written::AsSent || written == Written::Lenient;
}

// A record that holds a secret, by its declaration: nothing it does not declare is printed.
template <class T>
constexpr bool Holding() {
    static_assert(contracts::redaction_detail::HoldsSecret<T>(), "the record holds no secret");
    return true;
}

struct Row {
    const char* name;
    Written written;
    bool holding = false;
    // Records deeper than one level that keep extension data: "target|path", each step of the path
    // a member, "[]" after it for each element of its list.
    std::vector<std::string> deeper = {};
    // The one reply whose records the set is about, where a command prints parts of several.
    std::string in = {};
};

const Row kRows[] = {
    // Getting started.
    {"rename project", Written::AsSent},
    {"rename environment", Written::AsSent},
    {"rename integration", Written::AsSent},
    {"rename api", Written::AsSent},
    {"rename gateway", Written::AsSent, Holding<contracts::Renamed<contracts::GatewaySpec>>()},
    {"rename role", Written::AsSent},
    {"rename entity-store-policy", Written::AsSent},
    {"rename channel", Written::AsSent},
    {"create project", Written::AsSent},
    {"create role", Written::AsSent},
    {"create environment", Written::AsSent},
    {"create version", Written::Strict},
    {"create channel", Written::Strict},
    {"create subscription", Written::AsSent, Holding<Document<contracts::ApiSubscriptionSpec>>()},
    {"create gateway", Written::AsSent, Holding<Document<contracts::GatewaySpec>>()},
    {"create user", Written::AsSent, Holding<contracts::PasswordResetLink>()},
    {"create apikey", Written::AsSent, Holding<contracts::MintedApiKey>()},
    {"delete project", Written::Composed},
    {"delete role", Written::Composed},
    {"delete environment", Written::Composed},
    {"delete integration", Written::Composed},
    {"delete kamelet", Written::Composed},
    {"delete variable", Written::Composed},
    {"delete secret", Written::Composed},
    {"delete channel", Written::Composed},
    {"delete api", Written::Composed},
    {"delete apiversion", Written::Composed},
    {"delete subscription", Written::Composed},
    {"delete gateway", Written::Composed},
    {"delete agent", Written::Composed},
    {"delete user", Written::Composed},
    {"delete apikey", Written::Composed},
    {"delete provider", Written::Composed},
    {"delete mapping", Written::Composed},
    {"delete forwarding", Written::Composed},
    {"delete notice", Written::Composed},
    {"get projects", Written::AsSent},
    {"describe project", Written::AsSent},
    {"get environments", Written::AsSent},
    {"describe environment", Written::AsSent},
    {"get integrations", Written::AsSent},
    {"describe integration", Written::AsSent},
    {"get channels", Written::AsSent},
    {"get eventsources", Written::AsSent},
    {"get eventsubscriptions", Written::AsSent},
    {"get kamelets", Written::AsSent},
    {"describe kamelet", Written::AsSent},
    {"get versions", Written::AsSent},
    {"versions", Written::AsSent},
    {"describe version", Written::AsSent},
    {"version compare", Written::Composed},
    {"get camel-lines", Written::AsSent},
    {"get record", Written::AsSent},
    {"search", Written::AsSent},
    {"whoami", Written::AsSent},
    {"version", Written::Composed},
    // Develop.
    {"version create", Written::Strict},
    {"apply", Written::Strict},
    {"diff", Written::Strict},
    {"run", Written::AsSent},
    {"status", Written::AsSent},
    // Deploy and run.
    {"deploy", Written::AsSent},
    {"promote", Written::AsSent},
    {"rollback", Written::AsSent},
    {"stop", Written::AsSent},
    {"start", Written::AsSent},
    {"restart", Written::AsSent},
    {"undeploy", Written::Composed},
    {"get deployments", Written::AsSent},
    {"describe deployment", Written::AsSent},
    {"get fleet", Written::AsSent},
    {"activity", Written::AsSent},
    {"problems", Written::AsSent},
    // The report's figures are written by the hub client; its counters, routes and metrics, copied
    // from their own replies, are rows of their own.
    {"metrics",
     Written::Strict,
     false,
     {},
     "/api/v1/metrics/summary?project=shop&integration=orders&environment=dev"},
    {"traces", Written::AsSent},
    {"trace", Written::AsSent},
    // Configuration.
    {"project create", Written::AsSent},
    {"project set", Written::AsSent},
    {"project purge", Written::AsSent},
    {"env create", Written::AsSent},
    {"env set", Written::AsSent},
    {"variable set", Written::Composed},
    {"secret set", Written::Composed},
    {"get variables", Written::AsSent},
    // The view of a record that holds a secret: nothing it does not declare.
    {"get variables --resolved", Written::Strict},
    {"describe variable", Written::AsSent},
    {"get secrets", Written::AsSent, Holding<Page<Document<contracts::SecretSpec>>>()},
    // Events and data.
    {"channel create", Written::Strict},
    {"channel set", Written::Strict},
    {"events resend", Written::Strict},
    // The total, one record of its own, written with the strict set.
    {"events purge", Written::Strict},
    {"deadletters resend", Written::Strict},
    {"deadletters discard", Written::Strict},
    {"reader skip", Written::AsSent},
    {"reader rewind", Written::AsSent},
    {"entities delete", Written::Composed},
    {"entitystore policy set", Written::AsSent},
    {"entitystore policy delete", Written::Composed},
    {"events list", Written::AsSent},
    {"events show", Written::AsSent},
    {"get streams", Written::AsSent},
    {"deadletters list", Written::AsSent},
    {"deadletters show", Written::AsSent},
    {"get readers", Written::AsSent},
    // The usage rows, each with its policy, as an object whose only member is the list of them.
    {"get entity-store-policies",
     Written::Lenient,
     false,
     {"/api/v1/environments/dev/entity-store|items[]/policy"}},
    {"describe entity-store-policy", Written::AsSent},
    {"entities list", Written::AsSent},
    {"entities get", Written::AsSent},
    // APIs.
    {"api deploy", Written::AsSent},
    {"api promote", Written::AsSent},
    {"api rollback", Written::AsSent},
    {"api undeploy", Written::Composed},
    {"api set-gateways", Written::AsSent},
    {"api set-rules", Written::AsSent},
    {"subscription create", Written::AsSent, Holding<Document<contracts::ApiSubscriptionSpec>>()},
    {"subscription set", Written::AsSent, Holding<Document<contracts::ApiSubscriptionSpec>>()},
    {"subscription key", Written::AsSent, Holding<contracts::SubscriptionCredential>()},
    {"subscription rotate-key", Written::AsSent, Holding<contracts::SubscriptionCredential>()},
    {"subscription disable", Written::Composed},
    {"subscription enable", Written::Composed},
    {"gateway create", Written::AsSent, Holding<Document<contracts::GatewaySpec>>()},
    {"gateway set", Written::AsSent, Holding<Document<contracts::GatewaySpec>>()},
    {"get apis", Written::AsSent},
    {"describe api", Written::AsSent},
    {"get apiversions", Written::AsSent},
    {"describe apiversion", Written::AsSent},
    {"get api-deployments", Written::AsSent},
    {"get subscriptions", Written::AsSent, Holding<Page<Document<contracts::ApiSubscriptionSpec>>>()},
    {"get gateways", Written::AsSent, Holding<Page<Document<contracts::GatewaySpec>>>()},
    {"describe gateway", Written::AsSent, Holding<Document<contracts::GatewaySpec>>()},
    {"gateway diff", Written::AsSent},
    {"get apim-instances", Written::AsSent},
    // Agents.
    {"agent set-capabilities", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"agent set-projects", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"agent drain", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"agent undrain", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"agent revoke", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"get agents", Written::AsSent, Holding<Page<Document<contracts::AgentSpec>>>()},
    {"describe agent", Written::AsSent, Holding<Document<contracts::AgentSpec>>()},
    {"agent desired", Written::AsSent},
    {"agent status", Written::AsSent},
    {"agent diff", Written::AsSent},
    // Access.
    {"user create", Written::AsSent, Holding<contracts::PasswordResetLink>()},
    {"user set", Written::Composed},
    {"user disable", Written::Composed},
    {"user enable", Written::Composed},
    {"user reset-password", Written::AsSent, Holding<contracts::PasswordResetLink>()},
    {"apikey create", Written::AsSent, Holding<contracts::MintedApiKey>()},
    {"apikey revoke", Written::Composed},
    {"member add", Written::AsSent},
    {"member remove", Written::Composed},
    {"role create", Written::AsSent},
    {"role set", Written::AsSent},
    {"provider set", Written::AsSent},
    {"mapping add", Written::AsSent},
    // The rows it shows, written with the strict set, each spec without its secrets.
    {"get users", Written::Strict, Holding<Page<contracts::UserRow>>()},
    {"describe user", Written::AsSent, Holding<contracts::UserRow>()},
    {"get apikeys", Written::AsSent, Holding<Page<Document<contracts::ApiKeySpec>>>()},
    {"describe apikey", Written::AsSent, Holding<Document<contracts::ApiKeySpec>>()},
    {"get members", Written::AsSent},
    {"member list", Written::AsSent},
    {"get roles", Written::AsSent},
    {"describe role", Written::AsSent},
    {"get providers", Written::AsSent},
    {"describe provider", Written::AsSent},
    {"get mappings", Written::AsSent},
    // Administration.
    {"settings set", Written::AsSent, Holding<Document<contracts::SettingsSpec>>()},
    {"platform secret set", Written::AsSent, Holding<Document<contracts::PlatformSecretSpec>>()},
    {"platform secret delete", Written::Composed},
    // The state of a renewal is the view of a certificate: nothing it does not declare.
    {"certificates renew", Written::Strict},
    {"certificates renew (a hostname)", Written::Strict},
    {"certificates dns add", Written::AsSent},
    {"certificates dns set", Written::AsSent},
    {"certificates dns test", Written::AsSent},
    {"certificates dns remove", Written::AsSent},
    {"certificates dns persist", Written::Composed},
    {"certificates authority add", Written::AsSent},
    {"certificates authority set", Written::AsSent},
    {"forwarding delete", Written::Composed},
    {"notice set", Written::AsSent},
    {"notice delete", Written::Composed},
    {"get settings", Written::AsSent, Holding<Document<contracts::SettingsSpec>>()},
    {"settings get", Written::AsSent, Holding<Document<contracts::SettingsSpec>>()},
    {"get forwarding", Written::AsSent, Holding<Document<contracts::TelemetryForwardingSpec>>()},
    // What the document does not declare goes, as it holds the copy token; what its status (the
    // platform's part, which holds no secret) does not declare is printed as sent.
    {"get forwarding --effective", Written::AsSent},
    {"forwarding get", Written::AsSent, Holding<Document<contracts::TelemetryForwardingSpec>>()},
    {"forwarding get --effective", Written::AsSent},
    {"forwarding status", Written::AsSent},
    {"forwarding status --lines", Written::AsSent},
    {"get notice", Written::AsSent},
    {"notice get", Written::AsSent},
    {"get certificates", Written::AsSent},
    {"describe certificate", Written::AsSent},
    // The view of the platform authority leaves its key out, and keeps nothing it does not declare.
    {"platform authority get", Written::Strict},
    {"platform breakglass", Written::AsSent},
    {"platform health", Written::AsSent},
    {"platform metrics", Written::AsSent},
    {"platform secret list", Written::AsSent, Holding<Page<Document<contracts::PlatformSecretSpec>>>()},
    {"audit query", Written::AsSent},
    // The audit records of a correlation, oldest first, as an object whose only member is the list
    // of them; what a newer hub adds to an origin stays.
    {"audit show", Written::Lenient, false, {"/api/v1/audit?correlationId=c1&limit=1000|items[]/origin"}},
};

// Commands of the sweep that print no record with json or yaml, and why.
struct NoRecord {
    const char* name;
    const char* reason;
};
const NoRecord kNoRecords[] = {
    {"invoke", "prints the endpoint's answer as it came, status, headers and body, in every format"},
    {"secret reveal", "prints the secret's value alone, for a program to read"},
    {"logs", "prints each log line as the hub sent it, one JSON record a line"},
    {"logs --follow", "prints each log line as the hub sent it, one JSON record a line"},
    {"agent logs", "prints each log line as the hub sent it, one JSON record a line"},
    {"agent logs --follow", "prints each log line as the hub sent it, one JSON record a line"},
    {"platform logs", "prints each log line as the hub sent it, one JSON record a line"},
};

// The rows of the redaction sweep.
std::vector<PrintingCommand> Commands() {
    return PrintingCommands();
}

const std::string kMember = "newerMember";

// Plants the member in the object, with a value of its own.
void PlantIn(json::Value& value, int& planted) {
    if (!value.IsObject()) return;
    value.AsObject().Set(kMember, json::Value::String("NEWER-" + std::to_string(planted++) + "-"));
}

// Each object a path names in the value, "[]" after a step for each element of its list.
void Walk(json::Value& value, std::string_view path, int& planted) {
    if (path.empty()) {
        PlantIn(value, planted);
        return;
    }
    const std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    const bool each = step.ends_with("[]");
    if (each) step.remove_suffix(2);
    json::Value* next = &value;
    if (!step.empty()) {
        if (!value.IsObject()) return;
        next = value.AsObject().Find(std::string(step));
        if (next == nullptr) return;
    }
    if (!each) {
        Walk(*next, rest, planted);
        return;
    }
    if (!next->IsArray()) return;
    for (json::Value& element : next->AsArray()) Walk(element, rest, planted);
}

// The reply with the member planted in it and in the objects one level down (but those held as
// sent), and at the deeper paths given.
std::string Planted(const std::string& body, const PrintingCommand& c, const std::vector<std::string>& paths,
                    int& planted) {
    json::Value value;
    try {
        value = json::Parse(body);
    } catch (const json::JsonError&) {
        return body;
    }
    const auto below = [&](json::Value& member) {
        if (member.IsObject()) PlantIn(member, planted);
        if (member.IsArray()) {
            for (json::Value& element : member.AsArray()) PlantIn(element, planted);
        }
    };
    if (value.IsArray()) below(value);
    if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) {
            bool kept = false;
            for (const std::string& sent : c.asSent) kept = kept || text::EqualsIgnoreCase(name.View(), sent);
            if (!kept) below(member);
        }
        PlantIn(value, planted);
    }
    for (const std::string& path : paths) Walk(value, path, planted);
    return json::Write(value);
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
    int planted = 0;
};

Outcome RunOnHub(const PrintingCommand& c, const Row& row, const char* format) {
    static RowWorld world;
    TestHub& hub = world.Fresh();
    int planted = 0;
    const auto deeper = [&row](const std::string& target) {
        std::vector<std::string> paths;
        for (const std::string& entry : row.deeper) {
            const std::size_t bar = entry.find('|');
            if (entry.substr(0, bar) == target) paths.push_back(entry.substr(bar + 1));
        }
        return paths;
    };
    const auto plant = [&](const std::string& target, const std::string& body,
                           const std::vector<std::string>& paths) {
        return row.in.empty() || row.in == target ? Planted(body, c, paths, planted) : body;
    };
    HubReads reads = c.reads;
    for (auto& [target, body] : reads) body = plant(target, body, deeper(target));
    AnswerReads(hub, reads);
    // The common reads too: a command may print one of them.
    for (const auto& [target, body] : CommonReads()) {
        if (std::any_of(c.reads.begin(), c.reads.end(),
                        [&](const auto& read) { return read.first == target; }))
            continue;
        const std::string answer = plant(target, body, {});
        hub.Always("GET", target, [answer](const RecordedRequest&) { return HubReply::Json(200, answer); });
    }
    for (const auto& [target, body] : c.writes) {
        const std::size_t space = target.find(' ');
        const std::string answer = plant(target, body, deeper(target));
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [answer](const RecordedRequest&) { return HubReply::Json(200, answer); });
    }
    TakeEveryWrite(hub, plant("", c.answer, {}));
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"-o", format});
    const auto run = world.Run(words);
    return {run.ExitCode, run.Out, run.Error, planted};
}

int Printed(const std::string& out) {
    int count = 0;
    for (std::size_t at = out.find("NEWER-"); at != std::string::npos; at = out.find("NEWER-", at + 1))
        ++count;
    return count;
}

const Row* RowOf(std::string_view name) {
    for (const Row& row : kRows)
        if (name == row.name) return &row;
    return nullptr;
}

bool PrintsNoRecord(const PrintingCommand& c) {
    if (c.unprinted != nullptr) return true;
    for (const NoRecord& none : kNoRecords)
        if (c.name == none.name) return true;
    return false;
}

class RecordOptionSets : public ::testing::TestWithParam<testing::SharedRow<PrintingCommand>> {};

}  // namespace

void PrintTo(const PrintingCommand& c, std::ostream* out);

namespace {

TEST_P(RecordOptionSets, AMemberANewerHubAddsIsPrintedAsTheCommandsRecordsAreWritten) {
    const PrintingCommand& c = GetParam();
    const Row* row = RowOf(c.name);
    ASSERT_NE(row, nullptr) << "'" << c.name << "' prints records, but its option set is no row";
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(c.name + " as " + format);
        const Outcome run = RunOnHub(c, *row, format);
        ASSERT_EQ(run.code, 0) << run.out << run.error;
        ASSERT_GT(run.planted, 0);
        if (Keeps(row->written) && !row->holding) {
            EXPECT_GT(Printed(run.out), 0) << "what a newer hub adds is lost:\n" << run.out;
        } else {
            EXPECT_EQ(Printed(run.out), 0) << "what the record does not declare is printed:\n" << run.out;
        }
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char c : info.param->name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<PrintingCommand> PrintingRecords() {
    std::vector<PrintingCommand> all = Commands();
    std::erase_if(all, PrintsNoRecord);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryCommandThatPrintsRecords, RecordOptionSets,
                         ::testing::ValuesIn(testing::SharedRows(PrintingRecords())), TestName);

TEST(RecordOptionSetsTable, HoldsEveryCommandOfTheTreeThatPrintsRecords) {
    std::set<std::string> commands;
    for (const PrintingCommand& c : Commands()) {
        commands.insert(c.name);
        if (!PrintsNoRecord(c)) {
            EXPECT_NE(RowOf(c.name), nullptr) << "'" << c.name << "' has no row";
        }
    }
    for (const Row& row : kRows) {
        EXPECT_TRUE(commands.contains(row.name)) << "'" << row.name << "' is no command";
    }
    for (const NoRecord& none : kNoRecords) {
        EXPECT_TRUE(commands.contains(none.name)) << "'" << none.name << "' is no command";
        EXPECT_EQ(RowOf(none.name), nullptr) << "'" << none.name << "' is a row and prints no record";
    }
    // The tree's commands that talk to a hub are the sweep's rows; those it leaves out print no
    // record with json, but the audit records of a correlation, which are a row here.
    std::set<std::string> words;
    for (const std::string& name : commands)
        words.insert(name.substr(0, std::min(name.find(" --"), name.find(" ("))));
    std::set<std::string> outside;
    for (const LeftOut& left : LeftOutOfTheSweep()) outside.insert(left.name);
    for (const std::string& command : CommandsOfTheTree()) {
        EXPECT_TRUE(words.contains(command) || outside.contains(command))
            << "'" << command << "' is in no table";
    }
}

}  // namespace
}  // namespace duvran::cli
