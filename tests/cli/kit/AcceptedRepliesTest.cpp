// Every command of the program that reads a record of the hub, run whole against the test hub over
// its good replies made into others that are still the record: in each record a reply holds (a single
// read, the first row of a list the command acts on, counts, prints or writes from, a write's answer,
// and a record one of them wraps), one at a time, each member the record may leave out left out (its
// spec's members too), its uid and the one of its id and name that doesn't name it (the name of a
// record named by its id, else the id) given a text of the hub's own where the user didn't type it,
// its names spelled in another case, and a member this program doesn't know added. Each run goes on
// and ends as the run over the good replies ends, in the table, json and yaml: with its exit code (0,
// but for the rows that say why not) and the same writes; where only the way the record says its
// names changed (one of its id and its name left out beside the other, its names spelled
// otherwise), with every request the same and, in the table, the same text: a command that reads a
// row's name another way than its identity is read fails it. The rows are the redaction sweep's,
// which are checked against the tree, so a command added without a row fails that table.
//
// The refusing twins: ReadsBeforeWritesTest.cpp and DescribedRecordsTest.cpp hold the reads and the
// lookups to another record's answers; the write answers are held to them here: each write's answer
// that is the record written (a channel write's result rows too), answered as another record by
// each of its names in turn, and as another of its place by an id made of its names with its name
// left out, prints nothing of it and ends as the reply that doesn't read after a change that was
// applied.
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
const std::string kDeployments = "/api/v1/environments/dev/projects/shop/deployments";
const char* const kVersionWhy =
    "a value reaches a deployment through the version it runs: one that names no version isn't known to "
    "take it, and its restart is said to be left undone";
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
    {"channel set --retention", kIntegration.c_str(), "spec.type", kChannelWhy},
    {"channel set --retention", "", "name",
     "a result row always names the document it answers: one without a name is no row of the channel "
     "written"},
    {"variable set --restart", kDeployments.c_str(), "spec.version", kVersionWhy},
    {"secret set --restart", kDeployments.c_str(), "spec.version", kVersionWhy},
    {"delete integration", kPlan.c_str(), "integration",
     "the plan names the integration it deletes by this member: without it, it is the plan of none"},
    {"delete channel", kPlan.c_str(), "integration",
     "the plan names the integration it deletes by this member: without it, it is the plan of none"},
    {"reader skip",
     "POST "
     "/api/v1/environments/dev/projects/shop/deployments/orders/readers/skip?channel=shop%2Fin&dryRun=true",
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

// The kinds whose records are named by their id: a name beside it is the hub's own. Any other
// record is named by its name, and an id beside that is the hub's own.
const std::set<std::string, std::less<>> kNamedById = {"project", "environment", "role", "gateway"};

// The members by which a record names itself or is placed, spelled otherwise in one variant.
const std::set<std::string, std::less<>> kNaming = {"id",          "uid", "name",    "project", "environment",
                                                    "integration", "api", "version", "stream",  "seq"};

// What a variant changed, and so what of the run stays as it was: its exit and its writes always;
// every request and what the table prints too where only the way the record says its names changed.
enum class Change { Member, Names };

// One reply of a row made into another that is still its record.
struct Variant {
    std::string reply;  // its target, "" for the answer
    std::string what;   // what was made of it
    std::string member;  // "member" or "spec.member" left out, for the table of members always there
    std::string body;
    Change change = Change::Member;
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
        const auto made = [&](std::string what, std::string member,
                              const std::function<void(json::Object&)>& make,
                              Change change = Change::Member) {
            json::Value changed = good;
            make(Along(changed, way)->AsObject());
            variants.push_back({reply, place + what, std::move(member), json::Write(changed), change});
        };
        std::size_t ownNames = 0;
        for (const auto& [name, value] : members) {
            if (kOwnNames.contains(name) && !TextOf(&value).empty()) ++ownNames;
        }
        for (const auto& [name, value] : members) {
            if (name == "kind" || (document && kDocumentAlways.contains(name))) continue;
            // The last name it goes by is what makes it the record asked for; while another is there,
            // the record is named as before, and whatever is read by its name is read alike.
            const bool own = kOwnNames.contains(name);
            if (own && ownNames < 2) continue;
            made(
                name + " left out", name, [&name](json::Object& at) { at.Remove(name); },
                name == "id" || name == "name" ? Change::Names : Change::Member);
        }
        // Replies are bound without regard to the case of member names: the names it goes by,
        // spelled otherwise, are the same names.
        if (std::any_of(members.begin(), members.end(),
                        [](const auto& member) { return kNaming.contains(std::string(member.first)); })) {
            made(
                "its names spelled otherwise", "",
                [](json::Object& at) {
                    json::Object respelled;
                    for (auto& [name, value] : at) {
                        std::string spelled(name);
                        if (kNaming.contains(spelled))
                            spelled[0] = static_cast<char>(std::toupper(spelled[0]));
                        respelled.Set(spelled, std::move(value));
                    }
                    at = std::move(respelled);
                },
                Change::Names);
        }
        if (const json::Value* spec = members.Find("spec"); spec != nullptr && spec->IsObject()) {
            for (const auto& [name, value] : spec->AsObject()) {
                made("spec." + name + " left out", "spec." + name,
                     [&name](json::Object& at) { at.Find("spec")->AsObject().Remove(name); });
            }
            made("a member unknown in its spec", "",
                 [](json::Object& at) { at.Find("spec")->AsObject().Set("zzNewer", json::Value::String("x")); });
        }
        // The hub's identifiers are its own: whatever the user didn't type may be any text. Of the
        // id and the name, the one beside the other that doesn't name the record: the name of a
        // record named by its id, else the id (a record that says no kind, either).
        const std::string kind = TextOf(members.Find("kind"));
        for (const char* name : {"uid", "id", "name"}) {
            const std::string text = TextOf(members.Find(name));
            if (text.empty() || typed.contains(text)) continue;
            const std::string_view other = std::string_view(name) == "id" ? "name" : "id";
            if (std::string_view(name) != "uid") {
                if (TextOf(members.Find(other)).empty()) continue;
                if (!kind.empty() && (std::string_view(name) == "name") != kNamedById.contains(kind))
                    continue;
            }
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

// Every request of a run, "METHOD target" in order.
std::vector<std::string> Asked(const PrintedRun& run) {
    std::vector<std::string> asked;
    for (const RecordedRequest& request : run.requests)
        asked.push_back(request.method + " " + request.target);
    return asked;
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
                if (variant.change == Change::Names) {
                    EXPECT_EQ(Asked(run), Asked(good)) << run.out << run.error;
                    if (format.empty()) {
                        EXPECT_EQ(run.out, good.out) << run.error;
                    }
                }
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
    {"certificates dns test",
     "the answer wraps the connection as tested, which is held to the one asked for"},
};

// The writes of one document whose answer is its result rows, each held to the document written.
const std::set<std::string, std::less<>> kOneDocument = {"create channel", "channel create", "channel set"};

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
        // The result rows of the one document a channel write sends: each is its record, the first
        // made another.
        const bool rows = kOneDocument.contains(c.name) && answer.IsArray() && !answer.AsArray().empty();
        const json::Value& record = rows ? answer.AsArray().front() : answer;
        if (!record.IsObject() || !IsRecord(record)) continue;
        // Another by each of its names, and another of its place named by an id alone.
        std::vector<std::pair<std::string, std::optional<json::Value>>> others;
        for (const std::string& member : RecordNames())
            others.emplace_back(member, AsAnotherRecord(record, member));
        others.emplace_back("address, its name left out", AsAnotherAddress(record));
        others.emplace_back("id beside its own as name", AsAnotherById(record));
        for (auto& [member, foreign] : others) {
            if (!foreign) continue;
            if (rows) {
                json::Value listed = answer;
                listed.AsArray().front() = std::move(*foreign);
                foreign = std::move(listed);
            }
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

// How a case found ends: its exit code, the requests that aren't a GET ("METHOD target"), a text in
// what the run printed and one nowhere in it.
struct Ended {
    int code;
    std::vector<std::string> writes;
    std::string said;
    std::string unsaid;
};

void ExpectEnded(int code, const std::string& said, const std::vector<RecordedRequest>& requests,
                 const Ended& ended) {
    EXPECT_EQ(code, ended.code) << said;
    EXPECT_NE(said.find(ended.said), std::string::npos) << said;
    if (!ended.unsaid.empty()) {
        EXPECT_EQ(said.find(ended.unsaid), std::string::npos) << said;
    }
    std::vector<std::string> writes;
    for (const RecordedRequest& request : requests)
        if (request.method != "GET") writes.push_back(request.method + " " + request.target);
    EXPECT_EQ(writes, ended.writes) << said;
}

TEST(AcceptedReplies, EachRowFoundNamedOnlyByItsOtherNamesIsActedOnByThem) {
    // Rows and answers found read by their name alone, each over a row of the sweep with one reply
    // made so: a deployment listed by its id and integration, by its id alone, by nothing at all; a
    // channel write answered with another channel's row; a member written whose answer leaves its
    // name out beside an id of the hub's own. And their refusing twins: answers whose id is another
    // record's address (a member's, a variable's, a channel's), a channel's result row that names no
    // document or the version of another integration, and rows named by an id of the hub's own alone,
    // which name nothing to act on.
    const auto deployment = [](std::string name, std::string version, bool integration) {
        return R"({"kind":"deployment","id":"dev.shop.)" + name +
               R"(","project":"shop","environment":"dev",)" +
               (integration ? R"("integration":")" + name + R"(",)" : std::string()) +
               R"("spec":{"version":")" + version + R"(","state":"started","restartNonce":4}})";
    };
    const auto items = [](const std::string& rows) { return R"({"items":[)" + rows + "]}"; };
    const std::string deployments = "/api/v1/environments/dev/projects/shop/deployments";
    const std::string removed = "DELETE /api/v1/environments/dev/projects/shop/deployments/orders";
    const std::string restarted = "PATCH /api/v1/environments/dev/projects/shop/deployments/orders";
    const std::string applied = "error: Unexpected reply from the server.\n       The change was applied.\n";
    const std::string nameless =
        "warning: The hub listed 1 deployment of environment 'dev' without a name or project: it is left "
        "out.";
    const std::string unnamedDeployment =
        "warning: The hub listed 1 deployment of project 'shop' in environment 'dev' without a name: it is "
        "left out.";
    const std::string unnamedIntegration =
        "warning: The hub listed 1 integration of project 'shop' without a name: it is left out.";
    const std::string ulid = "01j9zq3m5k7v8w2x4y6z8a0b1c";
    // A deployment listed by an id alone, and a channel write's one result row.
    const auto listedBy = [](const std::string& id, const std::string& version) {
        return R"({"kind":"deployment","id":")" + id + R"(","project":"shop","environment":"dev",)" +
               R"("spec":{"version":")" + version + R"(","state":"started","restartNonce":4}})";
    };
    const auto channelRows = [](const std::string& names) {
        return "[{" + names + R"(,"project":"shop","outcome":"updated","version":"9"}])";
    };
    struct Case {
        const char* name;
        const char* command;  // the row
        std::string reply;    // its reply made so, "" for the write's answer
        std::string body;
        int code;
        std::vector<std::string> writes;  // "METHOD target" of every request that isn't a GET
        std::string said;                 // in what the run printed
        std::string unsaid = {};          // nowhere in it
    };
    const Case cases[] = {
        {"a clean-up of a deployment listed by its id and integration",
         "undeploy --all",
         deployments,
         items(deployment("orders", "1.2.0", true)),
         0,
         {removed},
         "deployment dev/shop/orders deleted",
         "Nothing is deployed"},
        {"a clean-up of a deployment listed by its id alone",
         "undeploy --all",
         deployments,
         items(deployment("orders", "1.2.0", false)),
         0,
         {removed},
         "deployment dev/shop/orders deleted",
         "Nothing is deployed"},
        {"a clean-up of a deployment listed without a name",
         "undeploy --all",
         deployments,
         items(R"({"kind":"deployment","project":"shop","environment":"dev","spec":{"version":"1"}})"),
         6,
         {},
         nameless,
         "Nothing is deployed"},
        {"a value's restart of a deployment listed by its id alone",
         "variable set --restart",
         deployments,
         items(deployment("orders", "1.2.0", false)),
         0,
         {"PUT /api/v1/environments/dev/projects/shop/variables/x", restarted},
         "deployment dev/shop/orders restarted",
         "aren't listed"},
        {"a channel's reach over deployments listed by their ids alone",
         "channel set --retention",
         deployments,
         items(deployment("orders", "latest", false) + "," + deployment("billing", "1.0.0", false)),
         0,
         {"PUT /api/v1/configuration"},
         "Deployment dev/shop/orders follows latest and restarts on 1.0.4.\n"
         "1 deployment publishes into this channel and gets the new retention at its next start:\n"
         "  dev   shop/billing   (started)\n",
         "aren't listed"},
        {"a channel write answered with another channel's row",
         "channel set --retention",
         "",
         channelRows(R"("kind":"event-channel","name":"billing")"),
         6,
         {"PUT /api/v1/configuration"},
         applied,
         "billing"},
        {"a member written, answered by an id of the hub's own",
         "member add",
         "",
         R"({"kind":"member","id":"7f3a9c","project":"shop","spec":{"role":"viewer","source":"local"}})",
         0,
         {"PUT /api/v1/projects/shop/members/u1"},
         "member shop/a@b.example updated",
         "Unexpected"},
        // An id made of names is the record's own name inside them: another's is another record.
        {"a member written, answered by another member's address",
         "member add",
         "",
         R"({"kind":"member","project":"shop","id":"shop.u2","spec":{"role":"admin","source":"local"}})",
         6,
         {"PUT /api/v1/projects/shop/members/u1"},
         applied,
         "admin"},
        {"a variable written, answered by another variable's address",
         "variable set",
         "",
         R"({"kind":"variable","project":"shop","id":"shop.other","spec":{"value":"y"}})",
         6,
         {"PUT /api/v1/projects/shop/variables/x"},
         applied,
         "variable shop/x updated"},
        {"a variable written, answered by its own address",
         "variable set",
         "",
         R"({"kind":"variable","project":"shop","id":"shop.x","spec":{"value":"1"}})",
         0,
         {"PUT /api/v1/projects/shop/variables/x"},
         "variable shop/x updated",
         "Unexpected"},
        // A channel's result rows each name the document they answer, and a version's its integration.
        {"a channel write answered with another channel's address",
         "channel set --retention",
         "",
         channelRows(R"("kind":"event-channel","id":"shop.billing")"),
         6,
         {"PUT /api/v1/configuration"},
         applied,
         "billing"},
        {"a channel write answered with a row that names no document",
         "channel set --retention",
         "",
         channelRows(R"("kind":"event-channel","id":"7f3a9c")"),
         6,
         {"PUT /api/v1/configuration"},
         applied,
         "restarts on 9"},
        {"a channel write answered with the version of another integration",
         "channel set --retention",
         "",
         channelRows(R"("kind":"integration-version","name":"orders","integration":"billing")"),
         6,
         {"PUT /api/v1/configuration"},
         applied,
         "billing"},
        {"a channel write answered with the version it built",
         "channel set --retention",
         "",
         R"([{"kind":"integration-version","name":"orders","integration":"orders","project":"shop",)"
         R"("outcome":"created","version":"1.0.4"}])",
         0,
         {"PUT /api/v1/configuration"},
         "Deployment dev/shop/orders follows latest and restarts on 1.0.4.",
         "Unexpected"},
        // An id of the hub's own is no name: a row that carries nothing else has none, and no route is
        // made of it.
        {"a clean-up of a deployment listed by a ULID alone",
         "undeploy --all",
         deployments,
         items(listedBy(ulid, "1.0.0")),
         6,
         {},
         nameless,
         ulid},
        {"a clean-up of a deployment listed by an id of the hub's own alone",
         "undeploy --all",
         deployments,
         items(listedBy(std::string(kOpaque), "1.0.0")),
         6,
         {},
         nameless,
         std::string(kOpaque)},
        {"a value's restart of a deployment listed by an id of the hub's own alone",
         "variable set --restart",
         deployments,
         items(listedBy(std::string(kOpaque), "1.2.0")),
         6,
         {"PUT /api/v1/environments/dev/projects/shop/variables/x"},
         unnamedDeployment,
         "7f3a9c"},
        // A row without a name is left out alone: the rest of its environment restarts as listed.
        {"a value's restart of a deployment listed beside one without a name",
         "variable set --restart",
         deployments,
         items(deployment("orders", "1.2.0", false) + "," + listedBy(std::string(kOpaque), "1.2.0")),
         6,
         {"PUT /api/v1/environments/dev/projects/shop/variables/x", restarted},
         unnamedDeployment,
         "aren't listed"},
        // An id made of names is the place's names once each, at the front, then the record's own name,
        // dots and all.
        {"a value's restart beside an integration's own value whose name holds the place's",
         "variable set --restart",
         "/api/v1/projects/shop/integration-variables",
         items(R"({"kind":"variable","id":"shop.orders.shop.x","project":"shop","integration":"orders",)"
               R"("spec":{"value":"v"}})"),
         0,
         {"PUT /api/v1/environments/dev/projects/shop/variables/x", restarted},
         "deployment dev/shop/orders restarted",
         "its own"},
        {"a clean-up of a deployment listed by another project's address",
         "undeploy --all",
         deployments,
         items(listedBy("dev.blog.orders", "1.0.0")),
         6,
         {},
         nameless,
         "blog"},
        // A result row's id is the hub's to carry through, whatever its shape: it decides nothing.
        {"a channel write answered with the version it built, by an id of its version",
         "channel set --retention",
         "",
         channelRows(R"("kind":"integration-version","name":"orders","integration":"orders","id":"shop.orders@9")"),
         0,
         {"PUT /api/v1/configuration"},
         "restarts on 9",
         "Unexpected"},
        {"a channel write answered with the version it built, by an id of its integration's version",
         "channel set --retention",
         "",
         channelRows(R"("kind":"integration-version","name":"orders","integration":"orders","id":"orders@9")"),
         0,
         {"PUT /api/v1/configuration"},
         "restarts on 9",
         "Unexpected"},
        {"a channel write answered with the version it built, by an id of dotted names",
         "channel set --retention",
         "",
         channelRows(R"("kind":"integration-version","name":"orders","integration":"orders","id":"shop.orders.9")"),
         0,
         {"PUT /api/v1/configuration"},
         "restarts on 9",
         "Unexpected"},
        {"a channel write answered with its row by another channel's address",
         "channel set --retention",
         "",
         channelRows(R"("kind":"event-channel","name":"orders","id":"shop.billing")"),
         0,
         {"PUT /api/v1/configuration"},
         "restarts on 9",
         "Unexpected"},
        {"integrations listed by a ULID alone",
         "get integrations",
         "/api/v1/projects/shop/integrations",
         items(R"({"kind":"integration","id":")" + ulid + R"(","project":"shop","spec":{"type":"camel"}})"),
         6,
         {},
         unnamedIntegration,
         ulid},
        {"event sources listed by a ULID beside one named",
         "get eventsources",
         "/api/v1/projects/shop/integrations?type=event-source",
         items(R"({"kind":"event-source","id":"shop.in","project":"shop","spec":{"type":"event-source"}},)"
               R"({"kind":"event-source","id":")" +
               ulid + R"(","project":"shop","spec":{"type":"event-source"}})"),
         6,
         {},
         unnamedIntegration,
         ulid},
    };
    const std::vector<PrintingCommand> rows = PrintingCommands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const PrintingCommand& each) { return each.name == c.command; });
        ASSERT_NE(row, rows.end()) << c.command;
        const PrintedRun run = RunPrinting(*row, c.reply, &c.body, {});
        ExpectEnded(run.code, run.out + run.error, run.requests, {c.code, c.writes, c.said, c.unsaid});
    }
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
        std::string sent = {};            // in the body of its last write
    };
    const std::string settings = R"({"kind":"settings","id":"7f3a9c","name":"installation","spec":{}})";
    const std::string subscription =
        R"({"id":"s1","uid":"us1","name":"gold","project":"p","environment":"dev",)"
        R"("spec":{"type":"apikey","owner":"o","apis":["a"]}})";
    const std::string agent = R"({"kind":"agent","id":"a1","name":"edge","spec":{"name":"edge","host":"h"}})";
    const std::string others = R"({"items":[{"kind":"integration","project":"other","name":"a","spec":{}},)"
                               R"({"kind":"integration","project":"other","name":"b","spec":{}}]})";
    const std::string labelled =
        R"({"kind":"project","id":"shop","spec":{"displayName":"S","labels":{"on":true,"n":7,"t":{"a":1}}}})";
    // The reads of describe user a@b.example (u1) over one project and its members.
    const auto memberships = [](const std::string& project, const std::string& members) {
        return std::vector<Reply>{
            {"GET", "/api/v1/users/_emails?email=a%40b.example", 200,
             R"([{"id":"u1","email":"a@b.example"}])"},
            {"GET", "/api/v1/users/u1", 200,
             R"({"id":"u1","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example"}})"},
            {"GET", "/api/v1/projects", 200, R"({"items":[)" + project + "]}"},
            {"GET", "/api/v1/projects/shop/members", 200, R"({"items":[)" + members + "]}"},
            {"GET", "/api/v1/api-keys?user=u1", 200, R"({"items":[]})"},
            {"GET", "/api/v1/users/u1/claims", 200, "[]"}};
    };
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
         {{"GET", "/api/v1/agents", 200, R"({"items":[)" + agent + "]}"},
          {"GET", "/api/v1/agents/a1", 200, agent}},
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
         {"certificates", "authority", "add", "x", "--acme", "https://ca.example/dir", "--names",
          "a.example"},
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
        // Labels are texts as the command line reads them: a value the hub holds otherwise is its text.
        {"projects labelled by values that are no texts",
         {"get", "projects"},
         {{"GET", "/api/v1/projects", 200, R"({"items":[)" + labelled + "]}"}},
         0,
         {},
         "on=yes, n=7, t={\"a\":1}"},
        {"projects labelled by values that are no texts, filtered by their text",
         {"get", "projects", "-l", "on=yes", "-l", "n=7"},
         {{"GET", "/api/v1/projects", 200, R"({"items":[)" + labelled + "]}"}},
         0,
         {},
         "shop"},
        {"a project labelled by values that are no texts",
         {"describe", "project", "shop"},
         {{"GET", "/api/v1/projects/shop", 200, labelled},
          {"GET", "/api/v1/projects/shop/integrations", 200, R"({"items":[]})"},
          {"GET", "/api/v1/projects/shop/members", 200, R"({"items":[]})"},
          {"GET", "/api/v1/deployments?project=shop", 200, R"({"items":[]})"}},
         0,
         {},
         "on=yes, n=7"},
        // A label the user didn't touch goes back as it was read, not as its text.
        {"a project labelled by values that are no texts, labelled once more",
         {"project", "set", "shop", "--label", "x=y"},
         {{"GET", "/api/v1/projects/shop", 200, labelled}, {"PUT", "/api/v1/projects/shop", 200, labelled}},
         0,
         {"PUT /api/v1/projects/shop"},
         "project shop updated",
         "",
         R"("labels":{"on":true,"n":7,"t":{"a":1},"x":"y"})"},
        {"a project labelled by values that are no texts, one of them set and one removed",
         {"project", "set", "shop", "--label", "on=no", "--unlabel", "t"},
         {{"GET", "/api/v1/projects/shop", 200, labelled}, {"PUT", "/api/v1/projects/shop", 200, labelled}},
         0,
         {"PUT /api/v1/projects/shop"},
         "project shop updated",
         "",
         R"("labels":{"on":"no","n":7})"},
        {"integrations labelled by values that are no texts",
         {"get", "integrations", "--project", "shop", "-l", "on=yes"},
         {{"GET", "/api/v1/projects/shop/integrations", 200,
           R"({"items":[{"kind":"integration","id":"shop.orders","project":"shop","name":"orders",)"
           R"("spec":{"type":"integration","labels":{"on":true,"n":7}}}]})"},
          {"GET", "/api/v1/projects/shop/integrations/orders/status", 200, R"({"items":[]})"}},
         0,
         {},
         "orders"},
        // A role's members are read in any case, as a key's, a provider's and a mapping's are.
        {"roles whose members are spelled otherwise",
         {"get", "roles"},
         {{"GET", "/api/v1/roles", 200,
           R"({"items":[{"Kind":"role","ID":"ops","Spec":{"Verbs":["read","author"]}}]})"}},
         0,
         {},
         "ops    read, author   no"},
        // Every reader of a listed row's name reads it as identity does.
        {"a user's memberships in a project listed by its id, as a member listed by its address",
         {"describe", "user", "a@b.example"},
         memberships(R"({"kind":"project","id":"shop","spec":{}})",
                     R"({"kind":"member","id":"shop.u1","project":"shop","spec":{"role":"editor"}},)"
                     R"({"kind":"member","id":"shop.u2","project":"shop","spec":{"role":"admin"}})"),
         0,
         {},
         "MEMBERSHIPS\nPROJECT   ROLE     MAPPED   ENVIRONMENTS   INTEGRATIONS   APIS\n"
         "shop      editor   -        all            all            all\n",
         "shop      admin"},
        {"a user's memberships in a project listed by its name",
         {"describe", "user", "a@b.example"},
         memberships(R"({"kind":"project","Name":"shop","spec":{}})",
                     R"({"kind":"member","project":"shop","name":"u1","spec":{"role":"editor"}})"),
         0,
         {},
         "shop      editor"},
        {"providers listed by their id alone",
         {"get", "providers"},
         {{"GET", "/api/v1/providers", 200,
           R"({"items":[{"kind":"provider","id":"corp","spec":{"kind":"oidc","clientId":"c"}}]})"}},
         0,
         {},
         "corp   oidc"},
        {"providers listed by their id alone, names only",
         {"get", "providers", "-q"},
         {{"GET", "/api/v1/providers", 200,
           R"({"items":[{"kind":"provider","id":"corp","spec":{"kind":"oidc","clientId":"c"}},)"
           R"({"kind":"provider","id":"ent","name":"entra","spec":{"kind":"entra","tenant":"t"}}]})"}},
         0,
         {},
         "corp\nentra\n"},
        // An API's deployment is named by its version, a name beside it the API's.
        {"API deployments named by their version beside a name",
         {"get", "api-deployments", "--project", "p", "--env", "dev"},
         {{"GET", "/api/v1/environments", 200, R"({"items":[{"id":"dev","spec":{}}]})"},
          {"GET", "/api/v1/environments/dev/projects/p/api-deployments", 200,
           R"({"items":[{"kind":"api-deployment","id":"dev.p.orders.1","name":"orders","project":"p",)"
           R"("api":"orders","version":"1","environment":"dev","spec":{"gateways":["a"]}}]})"}},
         0,
         {},
         "p/orders@1 ",
         "p/orders@orders"},
        // A trace's id is hexadecimal: the hub may write it in the other case.
        {"a trace answered with its id in capitals",
         {"trace", "0af7651916cd43dd8448eb211c80319c"},
         {{"GET", "/api/v1/traces/0af7651916cd43dd8448eb211c80319c", 200,
           R"({"traceId":"0AF7651916CD43DD8448EB211C80319C","spans":[{"spanId":"s1","name":"from",)"
           R"("start":"2026-01-01T00:00:00Z","durationMs":3}]})"}},
         0,
         {},
         "from"},
        // A looked-up record is named by its name, never its id: the channel check and the drain read
        // it alike.
        {"an event whose channel's record names itself by its id alone",
         {"events", "show", "shop/orders", "--env", "dev", "--seq", "7"},
         {{"GET", "/api/v1/environments/dev/streams/events/events/7", 200,
           R"({"stream":"events","seq":7,"subject":"duvran.data.dev.ev.orders.01JCH"})"},
          {"GET", "/api/v1/records/01JCH", 200,
           R"({"uid":"01JCH","kind":"integration","project":"shop","id":"shop.orders"})"}},
         4,
         {},
         "error: Event 7 in environment 'dev' isn't in channel 'shop/orders'."},
        {"a record looked up that names itself by its id alone",
         {"get", "record", "01JCH"},
         {{"GET", "/api/v1/records/01JCH", 200,
           R"({"uid":"01JCH","kind":"integration","project":"shop","id":"shop.orders"})"}},
         0,
         {},
         "ID:       01JCH\nKind:     integration\nProject:  shop\n",
         "orders"},
        // An agent's or a user's name is read from its own record, held to the uid asked for, its
        // members in any case.
        {"a record looked up whose agent answers as another",
         {"get", "record", "r1"},
         {{"GET", "/api/v1/records/r1", 200, R"({"uid":"r1","kind":"agent","id":"a1","name":"edge"})"},
          {"GET", "/api/v1/agents/r1", 200,
           R"({"kind":"agent","id":"a2","uid":"r2","spec":{"name":"other-agent"}})"}},
         0,
         {},
         "Kind:  agent\n",
         "other-agent"},
        {"a record looked up whose agent names itself in other letters",
         {"get", "record", "r3"},
         {{"GET", "/api/v1/records/r3", 200, R"({"uid":"r3","kind":"agent","id":"a3","name":"edge"})"},
          {"GET", "/api/v1/agents/r3", 200, R"({"kind":"agent","id":"a3","uid":"r3","Spec":{"Name":"edge"}})"}},
         0,
         {},
         "edge"},
        {"a record looked up whose user answers as another",
         {"get", "record", "r2"},
         {{"GET", "/api/v1/records/r2", 200, R"({"uid":"r2","kind":"user","id":"u1"})"},
          {"GET", "/api/v1/users/r2", 200,
           R"({"kind":"user","id":"u9","uid":"r9","spec":{"email":"someone-else@x.example"}})"}},
         0,
         {},
         "Kind:  user\n",
         "someone-else"},
        // Deployments listed without a name are left out of the list, which doesn't end as whole.
        {"deployments listed beside one without a name",
         {"get", "deployments", "--project", "shop", "--env", "dev", "-q"},
         {{"GET", "/api/v1/environments/dev/projects/shop/deployments", 200,
           R"({"items":[{"kind":"deployment","id":"dev.shop.orders","project":"shop","environment":"dev",)"
           R"("spec":{"version":"1"}},{"kind":"deployment","id":"7f3a9c","project":"shop",)"
           R"("environment":"dev","spec":{"version":"1"}},{"kind":"deployment","id":"dev.shop...",)"
           R"("project":"shop","environment":"dev","spec":{"version":"1"}}]})"},
          {"GET", "/api/v1/deployments?environment=dev&project=shop", 200, R"({"items":[]})"}},
         6,
         {},
         "shop/orders\nwarning: The hub listed 2 deployments of environment 'dev' without a name or project: "
         "they are left out.",
         "shop/\n"},
        // Labels are found in any case, as the binding finds them, and go back under the hub's spelling.
        {"a project whose labels are spelled otherwise, labelled once more",
         {"project", "set", "shop", "--label", "x=y"},
         {{"GET", "/api/v1/projects/shop", 200, R"({"kind":"project","id":"shop","spec":{"Labels":{"on":"yes"}}})"},
          {"PUT", "/api/v1/projects/shop", 200, R"({"kind":"project","id":"shop","spec":{"Labels":{"on":"yes"}}})"}},
         0,
         {"PUT /api/v1/projects/shop"},
         "project shop updated",
         "",
         R"("Labels":{"on":"yes","x":"y"})"},
        // A record named by its id is the one its id names, whatever name it says.
        {"a role described by another's id beside its name",
         {"describe", "role", "viewer"},
         {{"GET", "/api/v1/roles/viewer", 200, R"({"kind":"role","id":"admin","name":"viewer","spec":{}})"}},
         6,
         {},
         "error: Unexpected reply from the server.\n",
         "admin"},
        // A reply that lists no Camel lines lists none.
        {"Camel lines without lines",
         {"get", "camel-lines"},
         {{"GET", "/api/v1/camel-lines", 200, "{}"}},
         0,
         {},
         "",
         "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static RowWorld world;
        testing::TestHub& hub = world.Fresh();
        for (const Reply& reply : c.replies) {
            hub.Always(reply.method, reply.target, [reply](const RecordedRequest&) {
                return testing::HubReply::Json(reply.status, reply.body).With("ETag", "\"3\"");
            });
        }
        const auto run = world.Run(c.words);
        ExpectEnded(run.ExitCode, run.Out + run.Error, hub.Requests(), {c.code, c.writes, c.said, c.unsaid});
        if (!c.sent.empty()) {
            const std::vector<RecordedRequest> requests = hub.Requests();
            ASSERT_FALSE(requests.empty());
            EXPECT_NE(requests.back().body.find(c.sent), std::string::npos) << requests.back().body;
        }
        for (const auto& unscripted : hub.Unscripted())
            ADD_FAILURE() << "unscripted " << unscripted.method << " " << unscripted.target;
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char ch : info.param->name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPrintingCommand, AcceptedReplies, ::testing::ValuesIn(PrintingRows()),
                         TestName);

}  // namespace
}  // namespace duvran::cli
