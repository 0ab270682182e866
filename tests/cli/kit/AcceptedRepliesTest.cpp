// Every command of the program that reads a record of the hub, run whole against the test hub over
// its good replies made into others that are still the record: in each record a reply holds (a single
// read, the first row of a list the command counts or writes from, a write's answer, and a record one
// of them wraps), one at a time, each member the record may leave out left out (its spec's members
// too), its uid and the one of its id and name the user didn't type given a text of the hub's own,
// and a member this program doesn't know added. Each run goes on and ends as the run over the good
// replies ends, in the table, json and yaml: with its exit code (0, but for the rows that say why
// not) and the same writes. The rows are the redaction sweep's, which are checked against the tree,
// so a command added without a row fails that table.
//
// The refusing twins: ReadsBeforeWritesTest.cpp and DescribedRecordsTest.cpp hold the reads to
// another record's answers; the write answers are held to them here: each write's answer that is
// the record written, answered as another record by each of its names in turn, prints nothing of it
// and ends as the reply that doesn't read after a change that was applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::RecordedRequest;

// The hub's own text for a name the user never typed.
constexpr std::string_view kOpaque = "7f3a9c";

const std::vector<std::string> kFormats[] = {{}, {"-o", "json"}, {"-o", "yaml"}};

// The members a stored document never leaves out (its envelope's declared members): the others, and
// every member of its spec, may be missing.
const std::set<std::string, std::less<>> kDocumentAlways = {"kind", "id", "uid", "spec", "createdBy", "updatedBy"};

// The names by which a record is the one asked for: one of them is enough (a letter's or an event's
// number is its name).
const std::set<std::string, std::less<>> kOwnNames = {"id", "name", "version", "seq"};

// A member of a record that the record declares always there, or without which the command's own rule
// ends it otherwise, as it must.
struct Always {
    const char* command;  // the row; none for every row that reads the reply
    const char* reply;    // "route" or "METHOD target" of the row's replies, "" for the answer
    const char* member;   // "member" or "spec.member"
    const char* why;
};

const char* const kLockWhy = "a user row's lock is required by its binding: a row without it doesn't read";
const char* const kChannelWhy =
    "a channel is an integration of type event-channel: one whose type isn't said is refused as no channel";
const char* const kResetWhy =
    "a reset names its read's source by project and name, both declared never absent: without them it "
    "names no read asked for";
const char* const kTestedWhy =
    "a connection without its public view is one whose test failed, which the command says with its exit";
const std::string kIntegration = "/api/v1/projects/shop/integrations/orders";
const std::string kPlan = "DELETE /api/v1/projects/shop/integrations/orders?dryRun=true";

const std::vector<Always> kAlways = {
    {nullptr, "/api/v1/users/_emails", "email",
     "the lookup finds a user by the address typed: a row without one names no address"},
    {nullptr, "/api/v1/users/_emails?email=a%40b.example", "email",
     "the lookup finds a user by the address typed: a row without one names no address"},
    {nullptr, "/api/v1/users/u1", "lockedUntil", kLockWhy},
    {nullptr, "/api/v1/users", "lockedUntil", kLockWhy},
    {nullptr, "POST /api/v1/users", "lockedUntil", kLockWhy},
    {"user set", "", "lockedUntil", kLockWhy},
    {"user disable", "", "lockedUntil", kLockWhy},
    {"user enable", "", "lockedUntil", kLockWhy},
    {"rollback", "/api/v1/environments/dev/projects/shop/deployments/orders", "spec.previousVersion",
     "rollback writes the version before: a deployment without one has none to go back to, and its rule "
     "says so"},
    {"promote", "/api/v1/environments/dev/projects/shop/deployments/orders", "spec.version",
     "promote copies the version the source runs: a source without one has none to promote, and its rule "
     "says so"},
    {"rename channel", kIntegration.c_str(), "spec.type", kChannelWhy},
    {"delete channel", kIntegration.c_str(), "spec.type", kChannelWhy},
    {"channel set", kIntegration.c_str(), "spec.type", kChannelWhy},
    {"delete integration", kPlan.c_str(), "integration",
     "the plan names the integration it deletes by this member: without it, it is the plan of none"},
    {"delete channel", kPlan.c_str(), "integration",
     "the plan names the integration it deletes by this member: without it, it is the plan of none"},
    {"reader skip",
     "POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/skip?channel=shop%2Fin&dryRun=true",
     "project", kResetWhy},
    {"reader skip", "", "project", kResetWhy},
    {"reader rewind",
     "POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/"
     "rewind?channel=shop%2Fin&toSeq=3&dryRun=true",
     "project", kResetWhy},
    {"reader rewind", "", "project", kResetWhy},
    {"provider set", "/api/v1/providers/corp", "spec.kind",
     "the provider's kind says which members it needs: without it the command asks for --kind"},
    {"provider set", "/api/v1/providers/corp", "spec.authority",
     "an OIDC provider is reached at its authority: without it the command asks for --authority"},
    {"provider set", "/api/v1/providers/corp", "spec.clientSecretRef",
     "an OIDC provider signs in with its client secret: without it the command asks for --client-secret"},
    {"certificates dns set", "/api/v1/settings/install/certificates/dns/n", "provider",
     "a connection's provider is always there: the set sends it back, and without it asks for --provider"},
    {"certificates dns set", "/api/v1/settings/install/certificates/dns/n", "zones",
     "a connection's zones are always there: the set sends them back, and without them asks for --zone"},
    {"certificates dns add", "", "publicView", kTestedWhy},
    {"certificates dns set", "", "publicView", kTestedWhy},
    {"certificates dns test", "", "publicView", kTestedWhy},
    {"certificates dns persist", "/api/v1/settings/install", "status",
     "the record to persist is the authority account the settings' status names: without it there is none"},
    {"certificates authority set", "/api/v1/settings/install/certificates/authorities/x", "names",
     "the set sends the stored names back: without them and --names, its rule refuses, as it says"},
    {"certificates authority set", "/api/v1/settings/install/certificates/authorities/x", "acme",
     "the set sends the stored directory back: without it and --acme, its rule refuses, as it says"},
    {"api set-rules", "/api/v1/environments/dev/projects/p/api-deployments/orders/1", "spec.gateways",
     "rules are set for a gateway the deployment is served on: without its gateways, it is on none"},
    {"agent credentials", "/api/v1/agents", "spec.name",
     "the bundle's folder is the agent's name: without one, the command asks for --out-dir"},
    {"agent logs", "/api/v1/agents", "spec.name",
     "the agent is found by the name typed: a row without one is no agent of that name"},
    {"agent logs --follow", "/api/v1/agents", "spec.name",
     "the agent is found by the name typed: a row without one is no agent of that name"},
    {"diff", "PUT /api/v1/configuration?dryRun=true", "outcome",
     "the plan's exit is made of each document's outcome: a row without one is a plan that doesn't read"},
    {"version compare", "/api/v1/projects/shop/integrations/orders/versions/1.1.0", "spec.camelVersion",
     "the versions are compared by their Camel lines too: one that names none differs from one that does"},
    {"version compare", "/api/v1/projects/shop/integrations/orders/versions/1.2.0", "spec.camelVersion",
     "the versions are compared by their Camel lines too: one that names none differs from one that does"},
};

bool IsAlways(const PrintingCommand& c, std::string_view reply, std::string_view member) {
    return std::any_of(kAlways.begin(), kAlways.end(), [&](const Always& always) {
        return (always.command == nullptr || c.name == always.command) && reply == always.reply &&
               member == always.member;
    });
}

// Whether the object is a record of the hub's: one that names itself or holds a spec.
bool IsRecord(const json::Value& value) {
    if (!value.IsObject()) return false;
    if (value.AsObject().Find("spec") != nullptr || value.AsObject().Find("uid") != nullptr) return true;
    const std::vector<std::string>& names = RecordNames();
    return std::any_of(names.begin(), names.end(),
                       [&value](const std::string& name) { return value.AsObject().Find(name) != nullptr; });
}

// The records a reply holds, each as the way to it from the top: the top object, the first row of a
// list (a page's items or an array), and a record a member of one of them is.
using Way = std::vector<std::string>;  // member names; "0" is the first row of a list

std::vector<Way> RecordsIn(const json::Value& reply, const std::vector<std::string>& asSent) {
    std::vector<Way> ways;
    const auto data = [&asSent](std::string_view name) {
        return std::find(asSent.begin(), asSent.end(), name) != asSent.end();
    };
    const auto add = [&ways, &data](const json::Value& value, Way way) {
        if (!IsRecord(value)) return;
        ways.push_back(way);
        for (const auto& [name, member] : value.AsObject()) {
            if (name != "spec" && name != "status" && !data(name) && IsRecord(member)) {
                Way inner = way;
                inner.push_back(name);
                ways.push_back(std::move(inner));
            }
        }
    };
    const json::Value* rows = reply.IsArray() ? &reply : nullptr;
    if (reply.IsObject()) {
        const json::Value* items = reply.AsObject().Find("items");
        if (items != nullptr && items->IsArray()) {
            rows = items;
        } else {
            add(reply, {});
            if (!IsRecord(reply)) {
                for (const auto& [name, member] : reply.AsObject())
                    if (!data(name)) add(member, {name});
            }
        }
    }
    if (rows != nullptr && !rows->AsArray().empty())
        add(rows->AsArray().front(), rows == &reply ? Way{"0"} : Way{"items", "0"});
    return ways;
}

json::Value* Along(json::Value& top, const Way& way) {
    json::Value* at = &top;
    for (const std::string& step : way) {
        if (step == "0" && at->IsArray()) {
            at = &at->AsArray().front();
        } else {
            at = at->AsObject().Find(step);
        }
        if (at == nullptr) return nullptr;
    }
    return at;
}

// One reply of a row made into another that is still its record.
struct Variant {
    std::string reply;  // its target, "" for the answer
    std::string what;   // what was made of it
    std::string member;  // "member" or "spec.member" left out, for the table of members always there
    std::string body;
};

std::string TextOf(const json::Value* value) {
    if (value == nullptr) return {};
    if (value->IsString()) return std::string(value->AsString());
    if (value->IsNumber()) return std::string(value->AsNumberText());
    return {};
}

std::vector<Variant> VariantsOf(const std::string& reply, const std::string& body,
                                const std::set<std::string>& typed, const std::vector<std::string>& asSent) {
    std::vector<Variant> variants;
    json::Value good;
    try {
        good = json::Parse(body);
    } catch (const json::JsonError&) {
        return variants;
    }
    for (const Way& way : RecordsIn(good, asSent)) {
        std::string place;
        for (const std::string& step : way) place += step + ".";
        const json::Value& record = *Along(good, way);
        const json::Object& members = record.AsObject();
        const bool document = members.Find("spec") != nullptr;
        const auto made = [&](std::string what, std::string member, const std::function<void(json::Object&)>& make) {
            json::Value changed = good;
            make(Along(changed, way)->AsObject());
            variants.push_back({reply, place + what, std::move(member), json::Write(changed)});
        };
        std::size_t ownNames = 0;
        for (const auto& [name, value] : members) {
            if (kOwnNames.contains(name) && !TextOf(&value).empty()) ++ownNames;
        }
        for (const auto& [name, value] : members) {
            if (name == "kind" || (document && kDocumentAlways.contains(name))) continue;
            // The last name it goes by is what makes it the record asked for.
            if (kOwnNames.contains(name) && ownNames < 2) continue;
            made(name + " left out", name, [&name](json::Object& at) { at.Remove(name); });
        }
        if (const json::Value* spec = members.Find("spec"); spec != nullptr && spec->IsObject()) {
            for (const auto& [name, value] : spec->AsObject()) {
                made("spec." + name + " left out", "spec." + name,
                     [&name](json::Object& at) { at.Find("spec")->AsObject().Remove(name); });
            }
            made("a member unknown in its spec", "",
                 [](json::Object& at) { at.Find("spec")->AsObject().Set("zzNewer", json::Value::String("x")); });
        }
        // The hub's identifiers are its own: whatever the user didn't type may be any text.
        for (const char* name : {"uid", "id", "name"}) {
            const std::string text = TextOf(members.Find(name));
            if (text.empty() || typed.contains(text)) continue;
            // Of the id and the name, the one beside the other.
            const std::string_view other = std::string_view(name) == "id" ? "name" : "id";
            if (std::string_view(name) != "uid" && TextOf(members.Find(other)).empty()) continue;
            made(std::string(name) + " of the hub's own", "", [name](json::Object& at) {
                at.Set(name, json::Value::String(std::string(kOpaque)));
            });
        }
        made("a member unknown", "", [](json::Object& at) { at.Set("zzNewer", json::Value::String("x")); });
    }
    return variants;
}

// The writes of a run, "METHOD target" in order, but for the row's planned reads.
std::vector<std::string> WritesOf(const PrintingCommand& c, const PrintedRun& run) {
    std::vector<std::string> writes;
    for (const RecordedRequest& request : run.requests) {
        if (request.method == "GET") continue;
        const std::string target = request.method + " " + request.target;
        const bool planned = std::any_of(c.reads.begin(), c.reads.end(),
                                         [&target](const auto& read) { return SameReply(read.first, target); });
        if (!planned) writes.push_back(target);
    }
    return writes;
}

// The row's replies: its reads, its writes' answers, and the answer of every other write.
HubReads RepliesOf(const PrintingCommand& c) {
    HubReads replies = c.reads;
    replies.insert(replies.end(), c.writes.begin(), c.writes.end());
    replies.emplace_back("", c.answer);
    return replies;
}

class AcceptedReplies : public ::testing::TestWithParam<testing::SharedRow<PrintingCommand>> {};

}  // namespace

// A row by its name (the redaction sweep's).
void PrintTo(const PrintingCommand& c, std::ostream* out);

namespace {

TEST_P(AcceptedReplies, AReplyThatIsStillTheRecordEndsAsItDoes) {
    const PrintingCommand& c = GetParam();
    std::set<std::string> used;
    for (const std::vector<std::string>& format : kFormats) {
        const std::string in = format.empty() ? "table" : format[1];
        const PrintedRun good = RunPrinting(c, "", nullptr, format);
        if (c.unprinted == nullptr) {
            EXPECT_EQ(good.code, 0) << c.name << " as " << in << "\n" << good.out << good.error;
        }
        const std::vector<std::string> wrote = WritesOf(c, good);
        for (const auto& [reply, body] : RepliesOf(c)) {
            // What the user typed: the line's words and the reply's route.
            const std::size_t space = reply.find(' ');
            const std::string route = space == std::string::npos ? reply : reply.substr(space + 1);
            for (const Variant& variant : VariantsOf(reply, body, TypedNames(c.words, route), c.asSent)) {
                if (IsAlways(c, variant.reply, variant.member)) {
                    used.insert(variant.reply + " " + variant.member);
                    continue;
                }
                SCOPED_TRACE(c.name + " as " + in + ": " + (reply.empty() ? "the write's answer" : reply) + ", " +
                             variant.what + ": " + variant.body);
                const PrintedRun run = RunPrinting(c, variant.reply, &variant.body, format);
                EXPECT_EQ(run.code, good.code) << run.out << run.error;
                EXPECT_EQ(WritesOf(c, run), wrote) << run.out << run.error;
            }
        }
    }
    for (const Always& always : kAlways) {
        if (always.command == nullptr || c.name != always.command) continue;
        EXPECT_NE(std::string_view(always.why), "");
        EXPECT_TRUE(used.contains(std::string(always.reply) + " " + always.member))
            << c.name << " leaves " << always.member << " of " << always.reply << " to no variant: take it off";
    }
}

// Writes whose answer is no record the command wrote, and why: what it answers is another record
// (one the write made, a result of each document sent), or nothing of it is read.
struct OtherAnswer {
    const char* command;
    const char* why;
};

const char* const kRenamedWhy =
    "the answer is the record under its new name with what the rename touched; the line is made of what "
    "was sent";
const char* const kResultsWhy = "the answer is one result row per document sent, each told as the hub wrote it";
const char* const kDeleteWhy =
    "a delete's answer is never read: its line is made of what was sent, and its record of the read before it";
const char* const kUnreadWhy = "nothing of the answer is read: the line is made of what was sent";

const std::vector<OtherAnswer> kOtherAnswers = {
    {"rename project", kRenamedWhy},
    {"rename environment", kRenamedWhy},
    {"rename integration", kRenamedWhy},
    {"rename api", kRenamedWhy},
    {"rename gateway", kRenamedWhy},
    {"rename role", kRenamedWhy},
    {"rename entity-store-policy", kRenamedWhy},
    {"rename channel", kRenamedWhy},
    {"create version", kResultsWhy},
    {"version create", kResultsWhy},
    {"create channel", kResultsWhy},
    {"channel create", kResultsWhy},
    {"channel set", kResultsWhy},
    {"apply", kResultsWhy},
    {"create apikey", "the answer is the key the hub made, named by an id of the hub's own"},
    {"apikey create", "the answer is the key the hub made, named by an id of the hub's own"},
    {"create user", "the user made is named by an id of the hub's own, then looked up by the address sent"},
    {"user create", "the user made is named by an id of the hub's own, then looked up by the address sent"},
    {"mapping add", "the mapping made is named by an id of the hub's own: only its kind is held"},
    {"delete project", kDeleteWhy},
    {"delete role", kDeleteWhy},
    {"delete environment", kDeleteWhy},
    {"delete integration", kDeleteWhy},
    {"delete kamelet", kDeleteWhy},
    {"delete variable", kDeleteWhy},
    {"delete secret", kDeleteWhy},
    {"delete channel", kDeleteWhy},
    {"delete api", kDeleteWhy},
    {"delete apiversion", kDeleteWhy},
    {"delete subscription", kDeleteWhy},
    {"delete gateway", kDeleteWhy},
    {"delete agent", kDeleteWhy},
    {"delete user", kDeleteWhy},
    {"delete apikey", kDeleteWhy},
    {"delete provider", kDeleteWhy},
    {"delete mapping", kDeleteWhy},
    {"delete forwarding", kDeleteWhy},
    {"delete notice", kDeleteWhy},
    {"undeploy", kDeleteWhy},
    {"api undeploy", kDeleteWhy},
    {"entities delete", kDeleteWhy},
    {"entitystore policy delete", kDeleteWhy},
    {"deadletters discard", kDeleteWhy},
    {"member remove", kDeleteWhy},
    {"apikey revoke", kDeleteWhy},
    {"platform secret delete", kDeleteWhy},
    {"certificates dns remove", kDeleteWhy},
    {"certificates authority remove", kDeleteWhy},
    {"forwarding delete", kDeleteWhy},
    {"notice delete", kDeleteWhy},
    {"invoke", "the answer is the endpoint's reply, shown as it came"},
    {"events purge", "the answer is the count of events purged"},
    {"events resend", "the answer is the event published anew, under a number of its own"},
    {"deadletters resend", "the answer is the event published anew, under a number of its own"},
    {"reader skip", "the answer is one reset per read moved, each held to a read asked for"},
    {"reader rewind", "the answer is one reset per read moved, each held to a read asked for"},
    {"subscription key", "the answer is the credential issued, which names no record"},
    {"subscription rotate-key", "the answer is the credential issued, which names no record"},
    {"agent enrol", "the answer is the site bundle, written into a folder"},
    {"agent credentials", "the answer is the site bundle, written into a folder"},
    {"user reset-password", "the answer is the link issued, which names no record"},
    {"user reset-totp", kUnreadWhy},
    {"forwarding audit-from", kUnreadWhy},
    {"certificates renew", "the answer is the renewal's state in the hub's words, told as it came"},
    {"certificates dns add", "the answer wraps the connection as tested, which is held to the one asked for"},
    {"certificates dns set", "the answer wraps the connection as tested, which is held to the one asked for"},
    {"certificates dns test", "the answer wraps the connection as tested, which is held to the one asked for"},
};

bool Writes(const PrintingCommand& c) {
    static const std::set<std::string> writers = [] {
        std::set<std::string> names;
        for (const WritingCommand& writer : WritingCommands()) names.insert(writer.name);
        return names;
    }();
    return writers.contains(c.name);
}

TEST_P(AcceptedReplies, AWritesAnswerOfAnotherRecordPrintsNothingOfIt) {
    const PrintingCommand& c = GetParam();
    if (!Writes(c)) return;
    const auto other = std::find_if(kOtherAnswers.begin(), kOtherAnswers.end(),
                                    [&c](const OtherAnswer& answer) { return c.name == answer.command; });
    if (other != kOtherAnswers.end()) {
        EXPECT_NE(std::string_view(other->why), "") << c.name;
        return;
    }
    std::size_t held = 0;
    for (const auto& [reply, body] : RepliesOf(c)) {
        if (!reply.empty() && std::find(c.writes.begin(), c.writes.end(), std::pair{reply, body}) == c.writes.end())
            continue;
        json::Value answer;
        try {
            answer = json::Parse(body);
        } catch (const json::JsonError&) {
            continue;
        }
        if (!answer.IsObject() || !IsRecord(answer)) continue;
        for (const std::string& member : RecordNames()) {
            const std::optional<json::Value> foreign = AsAnotherRecord(answer, member);
            if (!foreign) continue;
            ++held;
            const std::string text = json::Write(*foreign);
            for (const std::vector<std::string>& format : kFormats) {
                SCOPED_TRACE(c.name + " as " + (format.empty() ? "table" : format[1]) + ", " +
                             (reply.empty() ? "its write's answer" : reply) + " of another " + member + ": " + text);
                const PrintedRun run = RunPrinting(c, reply, &text, format);
                EXPECT_EQ(run.code, 6) << run.out << run.error;
                EXPECT_NE(run.error.find("error: Unexpected reply from the server.\n       The change was applied.\n"),
                          std::string::npos)
                    << run.error;
                EXPECT_EQ(run.out.find("elsewhere"), std::string::npos) << run.out;
                EXPECT_EQ(run.out.find("acme-account"), std::string::npos) << run.out;
            }
        }
    }
    EXPECT_GT(held, 0u) << c.name << "'s answer names no record written: name why (kOtherAnswers)";
}

TEST(AcceptedReplies, TheWritesOfOtherAnswersAreCommandsThatWrite) {
    std::set<std::string> writers;
    for (const WritingCommand& writer : WritingCommands()) writers.insert(writer.name);
    for (const OtherAnswer& answer : kOtherAnswers) EXPECT_TRUE(writers.contains(answer.command)) << answer.command;
}

TEST(AcceptedReplies, EachCaseFoundEndsAsItsRuleSays) {
    // Replies found refused though nothing rules them out, answers of another record once reported as
    // the record written, and rows of another project once counted, each whole against the hub.
    struct Reply {
        std::string method;
        std::string target;
        int status;
        std::string body;
    };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<Reply> replies;
        int code;
        std::vector<std::string> writes;  // "METHOD target" of every request that isn't a GET
        std::string said;                 // in what the run printed
        std::string unsaid = {};          // nowhere in it
    };
    const std::string settings = R"({"kind":"settings","id":"7f3a9c","name":"installation","spec":{}})";
    const std::string subscription =
        R"({"id":"s1","uid":"us1","name":"gold","project":"p","environment":"dev",)"
        R"("spec":{"type":"apikey","owner":"o","apis":["a"]}})";
    const std::string agent = R"({"kind":"agent","id":"a1","name":"edge","spec":{"name":"edge","host":"h"}})";
    const std::string others = R"({"items":[{"kind":"integration","project":"other","name":"a","spec":{}},)"
                               R"({"kind":"integration","project":"other","name":"b","spec":{}}]})";
    const std::vector<Reply> project = {{"GET", "/api/v1/projects/shop/integrations", 200, others},
                                        {"GET", "/api/v1/deployments?project=shop", 200, R"({"items":[]})"}};
    const Case cases[] = {
        {"settings whose name is the installation's, given a retention that is none",
         {"settings", "set", "--metrics-retention", "36h", "--yes"},
         {{"GET", "/api/v1/settings/install", 200, settings},
          {"GET", "/api/v1/version", 200, R"({"productVersion":"2026.2.3"})"}},
         2,
         {},
         "error: '36h' isn't a retention: write --metrics-retention as whole days"},
        {"settings whose name is the installation's, given a retention",
         {"settings", "set", "--metrics-retention", "120d", "--yes"},
         {{"GET", "/api/v1/settings/install", 200, settings},
          {"GET", "/api/v1/version", 200, R"({"productVersion":"2026.2.3"})"},
          {"GET", "/api/v1/telemetry/retention", 200, R"({"logs":"14d","metrics":"90d","traces":"7d"})"},
          {"GET", "/api/v1/settings/install/telemetry-retention/erasure?logs=14d&metrics=120d&traces=7d", 200,
           "{}"},
          {"PUT", "/api/v1/settings/install", 200, settings}},
         0,
         {"PUT /api/v1/settings/install"},
         "settings installation updated"},
        {"a subscription whose id is the hub's own",
         {"subscription", "set", "p/gold", "--env", "dev", "-H", "Y: 2"},
         {{"GET", "/api/v1/environments/dev", 200, R"({"id":"dev","spec":{}})"},
          {"GET", "/api/v1/environments/dev/projects/p/api-subscriptions/gold", 200, subscription},
          {"PUT", "/api/v1/environments/dev/projects/p/api-subscriptions/gold", 200, subscription}},
         0,
         {"PUT /api/v1/environments/dev/projects/p/api-subscriptions/gold"},
         "subscription dev/p/gold updated"},
        {"an agent named beside its id",
         {"describe", "agent", "edge"},
         {{"GET", "/api/v1/agents", 200, R"({"items":[)" + agent + "]}"}, {"GET", "/api/v1/agents/a1", 200, agent}},
         0,
         {},
         "edge"},
        {"a user named by its address beside its id",
         {"describe", "user", "a@b.example"},
         {{"GET", "/api/v1/users/_emails?email=a%40b.example", 200, R"([{"id":"u1","email":"a@b.example"}])"},
          {"GET", "/api/v1/users/u1", 200,
           R"({"id":"u1","name":"a@b.example","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example"}})"},
          {"GET", "/api/v1/projects", 200, R"({"items":[]})"},
          {"GET", "/api/v1/api-keys?user=u1", 200, R"({"items":[]})"},
          {"GET", "/api/v1/users/u1/claims", 200, "[]"}},
         0,
         {},
         "a@b.example"},
        {"an API key named beside its id",
         {"describe", "apikey", "k1"},
         {{"GET", "/api/v1/api-keys/k1", 200, R"({"id":"k1","name":"ci","spec":{"name":"ci"}})"}},
         0,
         {},
         "ci"},
        {"a variable whose id is the hub's own",
         {"describe", "variable", "shop/url"},
         {{"GET", "/api/v1/projects/shop/variables/url", 200,
           R"({"id":"variable-url","project":"shop","name":"url","spec":{"value":"https://a.example"}})"}},
         0,
         {},
         "https://a.example"},
        {"an authority answered without who orders and its names",
         {"certificates", "authority", "add", "x", "--acme", "https://ca.example/dir", "--names", "a.example"},
         {{"GET", "/api/v1/settings/install/certificates/authorities/x", 404, R"({"code":"not_found"})"},
          {"PUT", "/api/v1/settings/install/certificates/authorities/x", 200,
           R"({"name":"x","acme":"https://ca.example/dir","clientCertificates":false})"}},
         0,
         {"PUT /api/v1/settings/install/certificates/authorities/x"},
         "certificate authority x added\nThe hub orders certificates from it.\n"},
        {"a platform secret answered with another",
         {"platform", "secret", "set", "smtp", "--from-file", "value.txt", "-o", "json"},
         {{"GET", "/api/v1/platform/secrets/smtp", 404, R"({"code":"not_found"})"},
          {"PUT", "/api/v1/platform/secrets/smtp", 200,
           R"({"kind":"platform-secret","name":"idp","spec":{"keyId":"k9"}})"}},
         6,
         {"PUT /api/v1/platform/secrets/smtp"},
         "error: Unexpected reply from the server.\n       The change was applied.\n",
         "idp"},
        {"a project whose integrations are another's, asked",
         {"delete", "project", "shop"},
         project,
         6,
         {},
         "error: Unexpected reply from the server.\n",
         "Deleting project"},
        {"a project whose integrations are another's, answered",
         {"delete", "project", "shop", "-y"},
         project,
         6,
         {},
         "error: Unexpected reply from the server.\n",
         "Deleting project"},
        {"a provider of another id alone",
         {"provider", "set", "corp", "--display-name", "X"},
         {{"GET", "/api/v1/providers/corp", 200,
           R"({"id":"zzz","spec":{"kind":"oidc","authority":"https://other.example","clientId":"z"}})"}},
         6,
         {},
         "error: Unexpected reply from the server.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestHub hub;
        testing::TestShell shell;
        OnHub(shell, hub);
        WriteRowFiles(shell);
        for (const Reply& reply : c.replies) {
            hub.Always(reply.method, reply.target, [reply](const RecordedRequest&) {
                return testing::HubReply::Json(reply.status, reply.body).With("ETag", "\"3\"");
            });
        }
        const auto run = shell.Run(c.words);
        const std::string said = run.Out + run.Error;
        EXPECT_EQ(run.ExitCode, c.code) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (!c.unsaid.empty()) {
            EXPECT_EQ(said.find(c.unsaid), std::string::npos) << said;
        }
        std::vector<std::string> writes;
        for (const RecordedRequest& request : hub.Requests())
            if (request.method != "GET") writes.push_back(request.method + " " + request.target);
        EXPECT_EQ(writes, c.writes) << said;
        for (const auto& unscripted : hub.Unscripted())
            ADD_FAILURE() << "unscripted " << unscripted.method << " " << unscripted.target;
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char ch : info.param->name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPrintingCommand, AcceptedReplies, ::testing::ValuesIn(PrintingRows()), TestName);

}  // namespace
}  // namespace duvran::cli
