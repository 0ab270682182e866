// Every command that writes, run whole against the test hub: once with every read answered as it
// goes on to write, to learn the reads it sends before its first write and between its writes, then
// once for each of those reads and each odd answer to it (the record without its spec, its spec
// null, a record of another kind, a member that names the record naming another, null and []; a
// plan also as {} and as a plan naming another record), the other reads answered as before. A read
// before the first write that did not read starts no write: the command ends with a failure and
// sends nothing but reads. A read after the first write that did not read starts no write after it
// either, and the command that leaves a write undone for it doesn't end as a plain success, nor as a
// bare failure: what was applied is said. The table below names the reads a command's writes do not
// depend on, and why. The commands are the writing commands' list, which is checked against the
// tree, and the options that make a command read more (WritingInvocations).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "support/SharedRows.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The reads of a value's reach: what the change reaches is said (before a delete's question, after
// a set's write), and a list that can't be read is warned about; the value is written whatever uses
// it, and only --restart asks, from the reach.
const std::vector<std::string> kReach = {
    "GET /api/v1/projects/shop/integration-variables", "GET /api/v1/projects/shop/integration-secrets",
    "GET /api/v1/projects/shop/integrations",          "GET /api/v1/projects/shop/apis",
    "GET /api/v1/projects/shop/api-subscriptions",
};
const char* const kReachWhy =
    "the reach is only said: a list that can't be read is warned about, and the value is written "
    "whatever uses it (only --restart asks from it)";

std::vector<std::string> Also(std::vector<std::string> reads, std::initializer_list<const char*> more) {
    reads.insert(reads.end(), more.begin(), more.end());
    return reads;
}

// Which of a read's answers are the odd one: those before the first write, those after it, or all.
enum class Phase { Before, After, Every };

// Reads a command's write does not depend on, "METHOD target" as sent, and why. With `yes`, the read
// decides only a question that the row's --yes answers: run without it, the same answer sends no
// write. Without answers named, the row holds for every odd answer. Writes named as `gated` do
// depend on it: answered oddly, none of them is sent, and with `fails` the command doesn't end as a
// plain success (what it left undone is said).
struct Independent {
    const char* command;
    std::vector<std::string> reads;
    std::vector<std::string> answers;
    bool yes;
    const char* why;
    std::vector<std::string> gated = {};
    bool fails = false;
    // The read only words a result line: over an odd answer the run prints what it prints when the
    // read finds nothing.
    bool line = false;
    // Before the first write, after it, or both: after a deployment's write its route is the
    // progress read, which the wait depends on.
    Phase phase = Phase::Every;
};

const char* const kMarkWhy = "the production mark only decides the question, which --yes answers";
const char* const kLineWhy =
    "the body is what the line gives; the deployment is read only for the version the result line "
    "says it had, which a reply that isn't it leaves out";

const char* const kForecastWhy =
    "the forecast only warns of the deployments that leave; a forecast that can't be read warns of none";
const char* const kRestartWhy =
    "the value is written whatever uses it; the deployments that can't be read aren't restarted, and the "
    "run ends with why";
const char* const kVersionWhy =
    "a version that can't be read doesn't say the deployment reads the value: it isn't restarted, and the "
    "run ends with why and the command that restarts it";
const char* const kCreatedWhy =
    "whether the integration is there only words its rows as created: the directory is published as it is";
const std::string kRestart = "PATCH /api/v1/environments/dev/projects/shop/deployments/orders";
// The reads of the addresses a version is served at, in the environment written.
std::vector<std::string> ServedAt(const char* environment) {
    return {"GET /api/v1/projects/p/apis/orders", std::string("GET /api/v1/gateways?environment=") + environment};
}
const char* const kServedAtWhy =
    "the API and its gateways only word the Served-at lines after the write: an API or gateway that isn't "
    "the one asked for serves at no address, and no line says it does";

const std::vector<Independent> kIndependent = {
    {"delete project",
     {"GET /api/v1/projects/shop/apis", "GET /api/v1/projects/shop/api-subscriptions",
      "GET /api/v1/environments"},
     {},
     true,
     "the counts and the APIs served only word what the question says goes with the project"},
    {"delete project",
     {"GET /api/v1/projects/shop/integrations"},
     {"without spec", "\"spec\":null"},
     false,
     "each row is counted for what it is and where it stands: its spec isn't read"},
    {"entitystore policy delete",
     {"GET /api/v1/environments/dev/projects/shop/entity-store"},
     {},
     true,
     "the type's use only words the question's count, which --yes answers: a row of another project is no "
     "use of it, and the question then counts none"},
    {"delete environment",
     {"DELETE /api/v1/environments/test?dryRun=true"},
     {},
     false,
     "only the dry run's revision is kept, as the delete's precondition: its body is never read"},
    {"delete integration",
     {"GET /api/v1/projects/shop/integrations/orders"},
     {},
     false,
     "read after the question, it only words the result line: the delete goes over the plan's revision"},
    {"delete variable", Also(kReach, {"GET /api/v1/environments"}), {}, false, kReachWhy},
    {"delete secret",
     Also(kReach, {"GET /api/v1/environments/dev", "GET /api/v1/environments/dev/projects/shop/deployments"}),
     {},
     false,
     kReachWhy},
    {"variable set", Also(kReach, {"GET /api/v1/environments"}), {}, false, kReachWhy},
    {"secret set",
     Also(kReach, {"GET /api/v1/environments/dev", "GET /api/v1/environments/dev/projects/shop/deployments"}),
     {},
     false,
     kReachWhy},
    {"run", {"GET /api/v1/projects/shop/integrations/orders"}, {}, false, kCreatedWhy},
    {"apply --directory", {"GET /api/v1/projects/shop/integrations/orders"}, {}, false, kCreatedWhy},
    {"deploy", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"deploy", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy, {}, false, true, Phase::Before},
    {"deploy --set", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"promote", {"GET /api/v1/environments/prod"}, {}, true, kMarkWhy},
    {"promote", {"GET /api/v1/environments/prod/projects/shop/deployments/orders"}, {}, false, kLineWhy, {}, false, true, Phase::Before},
    {"rollback", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"stop", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"stop", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy, {}, false, true, Phase::Before},
    {"start", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"start", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy, {}, false, true, Phase::Before},
    {"restart", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"undeploy --all",
     {"GET /api/v1/environments/dev/projects/shop/deployments"},
     {"without spec", "\"spec\":null"},
     false,
     "each row only names a deployment to delete (of the environment and project asked for); its spec "
     "isn't read"},
    {"variable set --restart",
     Also(kReach, {"GET /api/v1/environments/dev/projects/shop/secrets", "GET /api/v1/projects/shop/secrets"}),
     {},
     false,
     kReachWhy},
    {"variable set --restart", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"variable set --restart",
     {"GET /api/v1/environments/dev/projects/shop/deployments"},
     {},
     false,
     kRestartWhy,
     {kRestart},
     true},
    {"variable set --restart",
     {"GET /api/v1/projects/shop/integrations/orders/versions/1.2.0"},
     {},
     false,
     kVersionWhy,
     {kRestart},
     true},
    {"secret set --restart", kReach, {}, false, kReachWhy},
    {"secret set --restart", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"secret set --restart",
     {"GET /api/v1/environments/dev/projects/shop/deployments"},
     {},
     false,
     kRestartWhy,
     {kRestart},
     true},
    {"secret set --restart",
     {"GET /api/v1/projects/shop/integrations/orders/versions/1.2.0"},
     {},
     false,
     kVersionWhy,
     {kRestart},
     true},
    {"api promote", {"GET /api/v1/environments/prod"}, {}, true, kMarkWhy},
    {"subscription key", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"subscription disable", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"subscription enable", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"api deploy", ServedAt("dev"), {}, false, kServedAtWhy, {}, false, true, Phase::After},
    {"api promote", ServedAt("prod"), {}, false, kServedAtWhy, {}, false, true, Phase::After},
    {"api rollback", ServedAt("dev"), {}, false, kServedAtWhy, {}, false, true, Phase::After},
    {"api set-gateways", ServedAt("dev"), {}, false, kServedAtWhy, {}, false, true, Phase::After},
    {"api set-rules", ServedAt("dev"), {}, false, kServedAtWhy, {}, false, true, Phase::After},
    {"provider set",
     {"GET /api/v1/settings/install"},
     {},
     false,
     "the redirect line is a courtesy: settings that aren't the installation's give none",
     {},
     false,
     true,
     Phase::After},
    {"agent set-capabilities", {"GET /api/v1/agents/a1/desired"}, {}, false, kForecastWhy},
    {"agent set-projects", {"GET /api/v1/agents/a1/desired"}, {}, false, kForecastWhy},
};

// The members by which a row of a list or a plan names what the user named.
const std::set<std::string, std::less<>> kNaming = {"id",          "uid",         "name",       "project",
                                                    "environment", "api",         "version",    "seq",
                                                    "email",       "integration", "deployment", "agent",
                                                    "connection"};

// A member of a record of a name's spelling that names another record the record refers to, and
// why: changed, the reply is still the record asked for.
struct OtherName {
    const char* command;
    const char* read;
    const char* member;
    const char* why;
};

const char* const kEventStreamWhy = "a dead letter is named by its own number; its stream is its event's";

const OtherName kOtherNames[] = {
    {"deadletters resend --seq --seq", "GET /api/v1/environments/dev/dead-letters/7", "stream", kEventStreamWhy},
    {"deadletters resend --seq --seq", "GET /api/v1/environments/dev/dead-letters/8", "stream", kEventStreamWhy},
    {"deadletters discard", "GET /api/v1/environments/dev/dead-letters/7", "stream", kEventStreamWhy},
    {"deadletters resend", "GET /api/v1/environments/dev/dead-letters/7", "stream", kEventStreamWhy},
};

bool NamesAnother(const WritingCommand& c, const std::string& read, std::string_view member) {
    return std::any_of(std::begin(kOtherNames), std::end(kOtherNames), [&](const OtherName& other) {
        return c.name == std::string_view(other.command) && read == other.read && member == other.member;
    });
}

// The record a read finds when it is there, for the reads the rows leave unanswered (the hub's
// 404): the foreign answers of that read are made from it.
struct Found {
    const char* command;
    const char* read;
    const char* record;
};

const Found kFound[] = {
    {"project purge", "GET /api/v1/projects/shop/telemetry/purge",
     R"({"project":"shop","state":"running","startedAt":"2026-01-01T00:00:00Z"})"},
    {"certificates dns add", "GET /api/v1/settings/install/certificates/dns/n",
     R"({"name":"n","provider":"cloudflare","zones":["example.com"],"credential":"cf"})"},
    {"certificates authority add", "GET /api/v1/settings/install/certificates/authorities/x",
     R"({"name":"x","acme":"https://ca.example/dir","names":["a.example"],"orders":"site"})"},
    {"variable set --restart", "GET /api/v1/environments/dev/projects/shop/variables/x",
     R"({"kind":"variable","project":"shop","environment":"dev","name":"x","spec":{"value":"0"}})"},
};

const char* FoundRecord(const WritingCommand& c, const std::string& read) {
    for (const Found& found : kFound)
        if (c.name == std::string_view(found.command) && read == found.read) return found.record;
    return nullptr;
}

// The kind a record of another kind says: one no command writes from, and another for a record
// that is of it.
std::string AnotherKind(std::string_view kind) {
    return kind == "acme-account" ? "hub-networks" : "acme-account";
}

// The read's answer as the row scripts it, matched as the test hub matches a route: a route with a
// query against the whole target, any other against the path.
const std::string* Scripted(const HubReads& reads, std::string_view method, const RecordedRequest& request) {
    for (const auto& [target, body] : reads) {
        const std::size_t space = target.find(' ');
        const std::string_view verb =
            space == std::string::npos ? std::string_view("GET") : std::string_view(target).substr(0, space);
        const std::string_view route = space == std::string::npos
                                           ? std::string_view(target)
                                           : std::string_view(target).substr(space + 1);
        if (verb != method) continue;
        if (route == (route.find('?') != std::string_view::npos ? request.target : request.path))
            return &body;
    }
    return nullptr;
}

HubReads ReadsOf(const WritingCommand& c) {
    HubReads all = c.reads;
    all.insert(all.end(), CommonReads().begin(), CommonReads().end());
    return all;
}

// One odd answer to one read.
struct Odd {
    std::string name;
    std::string body;
    // The answer names another record by one of its own names (as against a shape no record reads).
    bool foreign = false;
};

std::string Text(const json::Value& value) {
    return json::Write(value);
}

// Whether the value is a list of records: a page's items, or an array.
bool IsList(const json::Value& value) {
    if (value.IsArray()) return true;
    if (!value.IsObject()) return false;
    const json::Value* items = value.AsObject().Find("items");
    return items != nullptr && items->IsArray();
}

// The answer with each record in it changed: the top object, and every row of a list (a page's
// items, or the array itself); with `deep`, every object at any depth (a plan names its record
// inside it). None when nothing changed.
std::optional<json::Value> EachRecord(json::Value value, const std::function<bool(json::Object&)>& change,
                                      bool deep = false) {
    bool changed = false;
    if (deep) {
        const auto walk = [&](const auto& self, json::Value& node) -> void {
            if (node.IsObject()) {
                changed = change(node.AsObject()) || changed;
                for (auto& [name, member] : node.AsObject()) self(self, member);
            } else if (node.IsArray()) {
                for (json::Value& element : node.AsArray()) self(self, element);
            }
        };
        walk(walk, value);
    } else {
        json::Value* rows = value.IsArray() ? &value : nullptr;
        if (value.IsObject()) {
            json::Value* items = value.AsObject().Find("items");
            if (items != nullptr && items->IsArray()) rows = items;
            changed = change(value.AsObject());
        }
        if (rows != nullptr) {
            for (json::Value& row : rows->AsArray())
                if (row.IsObject()) changed = change(row.AsObject()) || changed;
        }
    }
    if (!changed) return std::nullopt;
    return value;
}

// The records with their spec left out, or null.
std::optional<json::Value> WithSpec(const json::Value& value, bool remove) {
    return EachRecord(value, [remove](json::Object& record) {
        if (record.Find("spec") == nullptr) return false;
        if (remove) {
            record.Remove("spec");
        } else {
            record.Set("spec", json::Value::Null());
        }
        return true;
    });
}

// The records that say their kind saying another.
std::optional<json::Value> OfAnotherKind(const json::Value& value) {
    return EachRecord(value, [](json::Object& record) {
        json::Value* kind = record.Find("kind");
        if (kind == nullptr || !kind->IsString()) return false;
        *kind = json::Value::String(AnotherKind(kind->AsString()));
        return true;
    });
}

// The records with the members that name what the user named naming another.
std::optional<json::Value> Renamed(const json::Value& value, const std::vector<std::string>& members,
                                   const std::set<std::string>& names, bool deep) {
    return EachRecord(
        value,
        [&](json::Object& record) {
            bool changed = false;
            for (const std::string& member : members) {
                json::Value* named = record.Find(member);
                if (named == nullptr) continue;
                const std::string text = named->IsString()   ? std::string(named->AsString())
                                         : named->IsNumber() ? std::string(named->AsNumberText())
                                                             : std::string();
                if (text.empty() || !names.contains(text)) continue;
                *named = json::Value::String("elsewhere");
                changed = true;
            }
            return changed;
        },
        deep);
}

// The odd answers to a read. A single record is answered as another record by each name it carries,
// that name changed; a list's rows by the names the user typed and their kind; a plan's (a dry run or
// a count: no write of its own) at any depth.
std::vector<Odd> OddAnswers(const WritingCommand& c, const std::string& read, const std::string* good,
                            const std::set<std::string>& names, bool plan) {
    std::vector<Odd> odd;
    if (good == nullptr) {
        odd.push_back({"an object", "{}"});
    } else {
        try {
            const json::Value value = json::Parse(*good);
            if (auto without = WithSpec(value, true)) odd.push_back({"without spec", Text(*without)});
            if (auto nulled = WithSpec(value, false)) odd.push_back({"\"spec\":null", Text(*nulled)});
            if (!plan && value.IsObject() && !IsList(value)) {
                for (const std::string& member : RecordNames()) {
                    if (NamesAnother(c, read, member)) continue;
                    if (auto foreign = AsAnotherRecord(value, member))
                        odd.push_back({"another " + member, Text(*foreign), true});
                }
                // The hub's unique id is a name only where the user typed it.
                if (auto renamed = Renamed(value, {"uid"}, names, false))
                    odd.push_back({"another uid", Text(*renamed), true});
            } else {
                if (auto other = OfAnotherKind(value)) odd.push_back({"another kind", Text(*other), true});
                for (const std::string& member : kNaming) {
                    if (auto renamed = Renamed(value, {member}, names, plan))
                        odd.push_back({"another " + member, Text(*renamed), true});
                }
            }
            if (plan) {
                const std::vector<std::string> all(kNaming.begin(), kNaming.end());
                if (auto renamed = Renamed(value, all, names, true))
                    odd.push_back({"a plan naming another record", Text(*renamed), true});
                if (*good != "{}") odd.push_back({"{}", "{}"});
            }
        } catch (const json::JsonError&) {
        }
    }
    // An empty list is an answer to a read of a list.
    odd.push_back({"null", "null"});
    if (good == nullptr || good->empty() || good->front() != '[') odd.push_back({"[]", "[]"});
    return odd;
}

struct Outcome {
    int code = 0;
    std::string said;
    std::string out;
    std::string error;
    std::vector<RecordedRequest> requests;
    // The run read on past any bound: a wait that never ended.
    bool unbounded = false;
};

bool IsWrite(const WritingCommand& c, const RecordedRequest& request) {
    return request.method != "GET" && !IsPlannedRead(c, request);
}

std::string TargetOf(const RecordedRequest& request) {
    return request.method + " " + request.target;
}

// The body that stands for a read that finds nothing (404).
const std::string kNotFound = "\x01 not found";

// Far more requests than any row sends: a run past it waits on a read without end.
constexpr std::size_t kMostRequests = 400;

// Where the run's key comes from: the credentials file, or DUVRAN_API_KEY beside it.
enum class KeyFrom { File, Variable };

// The run with every read answered as the row scripts it (a read it doesn't script finds nothing),
// but for `oddRead` in `phase`, answered `oddBody` with `status`; every write is taken.
Outcome Sweep(const WritingCommand& c, const std::string& oddRead = {}, const std::string& oddBody = {},
              Phase phase = Phase::Every, int status = 200, KeyFrom key = KeyFrom::File) {
    const HubReads reads = ReadsOf(c);
    static RowWorld keyInFile;
    static RowWorld keyInVariable([](TestShell& shell) { shell.Variable("DUVRAN_API_KEY", "k"); });
    RowWorld& world = key == KeyFrom::Variable ? keyInVariable : keyInFile;
    TestHub& hub = world.Fresh();
    auto wrote = std::make_shared<bool>(false);
    auto sent = std::make_shared<std::size_t>(0);
    auto unbounded = std::make_shared<bool>(false);
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        hub.Otherwise(method, [&c, &reads, oddRead, oddBody, phase, status, wrote, sent, unbounded,
                               method = std::string(method)](const RecordedRequest& request) {
            if (++*sent > kMostRequests) {
                *unbounded = true;
                return HubReply::Json(500, R"({"code":"stop","detail":"Stop."})");
            }
            const bool odd = !oddRead.empty() && TargetOf(request) == oddRead &&
                             (phase == Phase::Every || (phase == Phase::After) == *wrote);
            if (IsWrite(c, request)) *wrote = true;
            if (odd) {
                if (oddBody == kNotFound) return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
                return HubReply::Json(status, oddBody).With("ETag", "\"3\"");
            }
            if (const std::string* body = Scripted(reads, method, request))
                return HubReply::Json(200, *body).With("ETag", "\"3\"");
            if (const std::string* body = Scripted(c.taken, method, request))
                return HubReply::Json(200, *body).With("ETag", "\"4\"");
            if (method == "GET") return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
            return HubReply::Json(200, "{}").With("ETag", "\"4\"");
        });
    }
    const auto run = world.Run(c.words);
    // The hub's address differs run to run; what is said of it doesn't.
    std::string out = run.Out;
    for (std::size_t at = out.find(hub.Url()); at != std::string::npos; at = out.find(hub.Url(), at))
        out.replace(at, hub.Url().size(), "HUB");
    return {run.ExitCode, run.Out + run.Error, out, run.Error, hub.Requests(), *unbounded};
}

// The row that names the read, answered so, as one the command's write does not depend on.
const Independent* IndependentRead(const WritingCommand& c, const std::string& read, const std::string& answer,
                                   bool before) {
    for (const Independent& row : kIndependent) {
        if (c.name != std::string_view(row.command)) continue;
        if (row.phase != Phase::Every && (row.phase == Phase::Before) != before) continue;
        if (std::find(row.reads.begin(), row.reads.end(), read) == row.reads.end()) continue;
        if (row.answers.empty() ||
            std::find(row.answers.begin(), row.answers.end(), answer) != row.answers.end())
            return &row;
    }
    return nullptr;
}

// The line without the --yes that answers its questions.
WritingCommand Unanswered(WritingCommand c) {
    std::erase_if(c.words, [](const std::string& word) { return word == "-y" || word == "--yes"; });
    return c;
}

bool Answered(const WritingCommand& c) {
    return std::any_of(c.words.begin(), c.words.end(),
                       [](const std::string& word) { return word == "-y" || word == "--yes"; });
}

// The writes of the run, after the first time `read` was sent when one is named.
std::vector<std::string> WritesOf(const WritingCommand& c, const Outcome& run, const std::string& read = {}) {
    std::vector<std::string> writes;
    bool after = read.empty();
    for (const RecordedRequest& sent : run.requests) {
        if (!after) {
            after = TargetOf(sent) == read;
            continue;
        }
        if (IsWrite(c, sent)) writes.push_back(TargetOf(sent));
    }
    return writes;
}

// The writes after `read` in the phase: after its first occurrence, or its first after the first write.
std::vector<std::string> WritesAfter(const WritingCommand& c, const Outcome& run, const std::string& read,
                                     bool before) {
    std::vector<std::string> writes;
    bool wrote = false;
    bool after = false;
    for (const RecordedRequest& sent : run.requests) {
        if (after && IsWrite(c, sent)) writes.push_back(TargetOf(sent));
        if (IsWrite(c, sent)) wrote = true;
        if (!after && TargetOf(sent) == read && (before || wrote)) after = true;
    }
    return writes;
}

// The reads of a run, each once in the order first sent, before its first write and after it (a
// read sent both before and after is in both).
struct Reads {
    std::vector<const RecordedRequest*> Before;
    std::vector<const RecordedRequest*> After;
};

Reads ReadsIn(const WritingCommand& c, const Outcome& run) {
    Reads reads;
    std::set<std::string> before;
    std::set<std::string> after;
    bool wrote = false;
    for (const RecordedRequest& request : run.requests) {
        if (IsWrite(c, request)) {
            wrote = true;
            continue;
        }
        if (!(wrote ? after : before).insert(TargetOf(request)).second) continue;
        (wrote ? reads.After : reads.Before).push_back(&request);
    }
    return reads;
}

bool Sends(const Outcome& run, const std::string& read) {
    return std::any_of(run.requests.begin(), run.requests.end(),
                       [&](const RecordedRequest& request) { return TargetOf(request) == read; });
}

constexpr std::string_view kApplied = "The change was applied.";
constexpr std::string_view kAsked = "Can't ask for confirmation";

}  // namespace

// A row by its name, in the test's own name and its failures.
static void PrintTo(const WritingCommand& c, std::ostream* out) {
    *out << c.name;
}

namespace {

class ReadsBeforeWrites : public ::testing::TestWithParam<testing::SharedRow<WritingCommand>> {};

TEST_P(ReadsBeforeWrites, AReadThatDidNotReadStartsNoWrite) {
    const WritingCommand& c = GetParam();
    const Outcome good = Sweep(c);
    ASSERT_FALSE(WritesOf(c, good).empty()) << c.name << " sent no write over the reads as scripted\n"
                                            << good.said;
    const Reads reads = ReadsIn(c, good);
    const HubReads scripted = ReadsOf(c);
    // Without its --yes, the run stops at its question: a read sent before it decides the question too.
    const bool answered = Answered(c);
    const Outcome unanswered = answered ? Sweep(Unanswered(c)) : Outcome{};
    std::set<std::string> independent;
    std::set<std::string> found;
    const auto sweep = [&](const RecordedRequest& request, bool before) {
        const std::string read = TargetOf(request);
        const bool plan = request.method != "GET";
        const std::string* body = Scripted(scripted, request.method, request);
        std::string record;
        if (body == nullptr && !plan) {
            // A read the row leaves unanswered finds a record when there is one: its foreign answers
            // come from that record, which the table below names.
            if (const char* named = FoundRecord(c, read)) {
                found.insert(read);
                record = named;
                body = &record;
            } else if (IndependentRead(c, read, "null", before) == nullptr) {
                ADD_FAILURE() << c.name << " reads " << read
                              << ", which the row leaves unanswered: name the record it finds (kFound)";
            }
        }
        // A list the row answers with no row tries no row of another record: it is given one.
        if (body != nullptr && !plan && IndependentRead(c, read, "another kind", before) == nullptr) {
            try {
                const json::Value listed = json::Parse(*body);
                const json::Value* items = listed.IsObject() ? listed.AsObject().Find("items") : &listed;
                if (IsList(listed) && items != nullptr && items->IsArray() && items->AsArray().empty())
                    ADD_FAILURE() << c.name << " reads " << read
                                  << ", which the row answers with no row: give it one, so that a row of "
                                     "another record is tried";
            } catch (const json::JsonError&) {
            }
        }
        // Whether the good run wrote after this read: a write that depends on it.
        const std::vector<std::string> gated = WritesAfter(c, good, read, before);
        const bool gates = !gated.empty();
        const Phase phase = before ? Phase::Before : Phase::After;
        for (const Odd& odd : OddAnswers(c, read, body, TypedNames(c.words, request.target), plan)) {
            SCOPED_TRACE(std::string(c.name) + ": " + read + (before ? "" : " (after the first write)") +
                         " answered " + odd.name + ": " + odd.body);
            const Independent* row = IndependentRead(c, read, odd.name, before);
            if (row != nullptr) {
                independent.insert(read);
                if (row->yes) {
                    const WritingCommand asked = Unanswered(c);
                    const Outcome run = Sweep(asked, read, odd.body, phase);
                    const std::vector<std::string> writes = WritesOf(asked, run);
                    EXPECT_TRUE(writes.empty()) << "without --yes, wrote " << writes.front() << "\n" << run.said;
                }
                if (row->line) {
                    // No result line worded from the answer: it is the line of a read that found nothing.
                    const Outcome run = Sweep(c, read, odd.body, phase);
                    const Outcome missing = Sweep(c, read, kNotFound, phase);
                    EXPECT_EQ(run.out, missing.out) << run.said;
                }
                if (row->gated.empty()) continue;
                const Outcome run = Sweep(c, read, odd.body, phase);
                for (const std::string& write : WritesOf(c, run, read)) {
                    EXPECT_TRUE(std::find(row->gated.begin(), row->gated.end(), write) == row->gated.end())
                        << "wrote " << write << "\n" << run.said;
                }
                if (row->fails) {
                    EXPECT_NE(run.code, 0) << run.said;
                    EXPECT_NE(run.error.find(kApplied), std::string::npos) << run.said;
                }
                continue;
            }
            const Outcome run = Sweep(c, read, odd.body, phase);
            EXPECT_FALSE(run.unbounded) << "the run waited on the answer without end\n" << run.said;
            if (before) {
                const std::vector<std::string> writes = WritesOf(c, run);
                EXPECT_TRUE(writes.empty()) << "wrote " << writes.front() << "\n" << run.said;
                EXPECT_NE(run.code, 0) << run.said;
                // No question asked from it either: a read the run sends before its question ends
                // the run there.
                if (answered && odd.foreign && Sends(unanswered, read)) {
                    const Outcome asked = Sweep(Unanswered(c), read, odd.body, phase);
                    EXPECT_EQ(asked.error.find(kAsked), std::string::npos) << asked.said;
                    EXPECT_TRUE(WritesOf(c, asked).empty()) << asked.said;
                }
                continue;
            }
            // After a write: nothing more is written from it, what the read left undone is no plain
            // success, and no failure says nothing of what was applied. Another record's answer is
            // never followed: the run ends there.
            for (const std::string& write : WritesAfter(c, run, read, false)) {
                EXPECT_TRUE(std::find(gated.begin(), gated.end(), write) == gated.end())
                    << "wrote " << write << "\n" << run.said;
            }
            if (gates || odd.foreign) {
                EXPECT_NE(run.code, 0) << run.said;
            }
            if (run.code != 0) {
                EXPECT_TRUE(run.error.find(kApplied) != std::string::npos ||
                            (!c.said.empty() && run.said.find(c.said) != std::string::npos))
                    << run.said;
            }
        }
    };
    for (const RecordedRequest* request : reads.Before) sweep(*request, true);
    for (const RecordedRequest* request : reads.After) sweep(*request, false);
    for (const Independent& row : kIndependent) {
        if (c.name != std::string_view(row.command)) continue;
        for (const std::string& read : row.reads)
            EXPECT_TRUE(independent.contains(read))
                << c.name << " sends no " << read << " before or between its writes, which its row names";
    }
    for (const Found& named : kFound) {
        if (c.name == std::string_view(named.command)) {
            EXPECT_TRUE(found.contains(named.read))
                << c.name << " finds " << named.read << " as its row scripts it: take it off the list";
        }
    }
}

// The lines of a text, each without its line end.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return lines;
}

// Whether `part` stands in `whole` in its order, other lines between them allowed.
bool InOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    std::size_t at = 0;
    for (const std::string& line : whole)
        if (at < part.size() && line == part[at]) ++at;
    return at == part.size();
}

// The way on that a failure after a write prints: from the line that says the change was applied to
// its end, less the new login that a key refused from the credentials file is given.
std::vector<std::string> WayOn(const std::string& error) {
    std::vector<std::string> lines = LinesOf(error);
    const auto applied = std::find(lines.begin(), lines.end(), "       " + std::string(kApplied));
    std::vector<std::string> way;
    for (auto line = applied; line != lines.end(); ++line) {
        if (line->find("To log in again, run:") != std::string::npos) {
            ++line;  // its command
            if (line == lines.end()) break;
            continue;
        }
        way.push_back(*line);
    }
    return way;
}

TEST_P(ReadsBeforeWrites, TheWayOnAfterAWriteOutlivesARefusedKey) {
    // Each read after the first write answered 401 and 403, with the key from the credentials file
    // and from DUVRAN_API_KEY: the run ends saying what was applied, what is left and the command
    // for it, every time. A rejected key from the variable adds that it came from there and how to
    // create one, beside those lines, never in their place.
    const WritingCommand& c = GetParam();
    const Outcome good = Sweep(c);
    const Reads reads = ReadsIn(c, good);
    const std::string rejected = R"({"code":"unauthorized","detail":"The key was revoked."})";
    const std::string forbidden = R"({"code":"forbidden","detail":"You may not read it."})";
    for (const RecordedRequest* request : reads.After) {
        const std::string read = TargetOf(*request);
        SCOPED_TRACE(std::string(c.name) + ": " + read + " (after the first write)");
        // With the key from the file, the failure's own lines are the way on that every other run
        // keeps.
        const Outcome file401 = Sweep(c, read, rejected, Phase::After, 401, KeyFrom::File);
        const std::vector<std::string> way = WayOn(file401.error);
        const struct {
            const char* name;
            const Outcome run;
            bool fromVariable;
            bool keyRejected;
        } runs[] = {
            {"401, the key from the file", file401, false, true},
            {"401, the key from DUVRAN_API_KEY", Sweep(c, read, rejected, Phase::After, 401, KeyFrom::Variable), true,
             true},
            {"403, the key from the file", Sweep(c, read, forbidden, Phase::After, 403, KeyFrom::File), false, false},
            {"403, the key from DUVRAN_API_KEY", Sweep(c, read, forbidden, Phase::After, 403, KeyFrom::Variable),
             true, false},
        };
        for (const auto& each : runs) {
            SCOPED_TRACE(each.name);
            const Outcome& run = each.run;
            EXPECT_EQ(run.code == 0, file401.code == 0) << run.said;
            if (run.code == 0) continue;
            EXPECT_TRUE(run.error.find(kApplied) != std::string::npos ||
                        (!c.said.empty() && run.said.find(c.said) != std::string::npos))
                << run.said;
            EXPECT_TRUE(InOrder(way, LinesOf(run.error))) << "the way on of\n" << file401.error << "is lost in\n"
                                                           << run.error;
            // Where the failure is the key's rejection (a read whose failure its Part words otherwise
            // says that instead), the variable it came from is named.
            const bool variableLine =
                run.error.find("The key comes from DUVRAN_API_KEY. Set it to a valid key.") != std::string::npos;
            const bool rejection = run.error.find("error: API key not accepted.\n") != std::string::npos;
            EXPECT_EQ(variableLine, each.fromVariable && rejection) << run.error;
            if (each.keyRejected && !rejection) {
                EXPECT_EQ(file401.error.find("error: API key not accepted.\n"), std::string::npos) << run.error;
            }
            if (variableLine) {
                EXPECT_NE(run.error.find("To create one, run:"), std::string::npos) << run.error;
                EXPECT_EQ(run.error.find("To log in again"), std::string::npos) << run.error;
            }
        }
    }
}

std::string NameOf(const ::testing::TestParamInfo<testing::SharedRow<WritingCommand>>& info) {
    return TestNameOf(info.param->name);
}

INSTANTIATE_TEST_SUITE_P(Tree, ReadsBeforeWrites, ::testing::ValuesIn(testing::SharedRows(WritingInvocations())), NameOf);

TEST(ReadsBeforeWrites, EveryWritingCommandOfTheTreeIsSwept) {
    std::set<std::string> swept;
    for (const WritingCommand& c : WritingInvocations()) swept.insert(c.name);
    for (const std::string& words : WritingCommandsOfTheTree())
        EXPECT_TRUE(swept.contains(words)) << "'" << words << "' writes and is not swept";
    // The rows beyond the list are options of a command of the tree; a row of reads independent of
    // their write names a command swept.
    const std::set<std::string> tree = CommandsOfTheTree();
    for (const std::string& name : swept) {
        const std::string command = name.substr(0, name.find(" --"));
        EXPECT_TRUE(tree.contains(command)) << "'" << name << "' is no command of the tree";
    }
    for (const Independent& row : kIndependent) {
        EXPECT_TRUE(swept.contains(row.command)) << "'" << row.command << "' is not swept";
        EXPECT_NE(std::string_view(row.why), "") << row.command;
    }
    // The options that add reads are swept: a restart's deployments, each of several events or
    // letters, and the prune after an apply.
    for (const char* option : {"variable set --restart", "secret set --restart", "events resend --channel --seq --seq",
                               "deadletters resend --seq --seq", "apply --prune", "apply --directory"})
        EXPECT_TRUE(swept.contains(option)) << option;
}

TEST(ReadsBeforeWrites, TheForeignAnswersAreTheRecordWithEachOfItsNamesChanged) {
    // A record is answered as another by every name it carries, whether the user typed it or not (its
    // id and its name together).
    const WritingCommand row{"provider set"};
    const std::string stored =
        R"({"apiVersion":"duvran/v1","kind":"provider","id":"corp","name":"corp","seq":7,"spec":{}})";
    std::map<std::string, std::string> odd;
    for (const Odd& answer : OddAnswers(row, "GET /x", &stored, {}, false)) odd[answer.name] = answer.body;
    EXPECT_EQ(odd["another kind"], R"({"apiVersion":"duvran/v1","kind":"acme-account","id":"corp","name":"corp","seq":7,"spec":{}})");
    EXPECT_EQ(odd["another apiVersion"], R"({"apiVersion":"duvran/v0","kind":"provider","id":"corp","name":"corp","seq":7,"spec":{}})");
    // Its id and its name are one name: another record is named by neither.
    EXPECT_EQ(odd["another id"], R"({"apiVersion":"duvran/v1","kind":"provider","id":"elsewhere","name":"elsewhere","seq":7,"spec":{}})");
    EXPECT_FALSE(odd.contains("another name"));
    EXPECT_EQ(odd["another seq"], R"({"apiVersion":"duvran/v1","kind":"provider","id":"corp","name":"corp","seq":70,"spec":{}})");
    EXPECT_FALSE(odd.contains("another project"));
    // A list's rows by the names typed and their kind; a plan at any depth.
    const std::string page = R"({"items":[{"kind":"deployment","project":"shop","name":"orders"}]})";
    std::set<std::string> rows;
    for (const Odd& answer : OddAnswers(row, "GET /x", &page, {"shop"}, false)) rows.insert(answer.name);
    EXPECT_TRUE(rows.contains("another kind"));
    EXPECT_TRUE(rows.contains("another project"));
    EXPECT_FALSE(rows.contains("another name"));
    const std::string plan = R"({"integration":{"project":"shop","name":"orders"}})";
    std::set<std::string> planned;
    for (const Odd& answer : OddAnswers(row, "DELETE /x", &plan, {"shop", "orders"}, true)) planned.insert(answer.name);
    EXPECT_TRUE(planned.contains("a plan naming another record"));
    EXPECT_TRUE(planned.contains("another name"));
    EXPECT_TRUE(planned.contains("{}"));
}

}  // namespace
}  // namespace duvran::cli
