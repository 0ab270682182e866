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
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/PercentEncoding.h"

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
    "a version that can't be read doesn't say the deployment reads the value: it isn't reached, so it "
    "isn't restarted";
const char* const kCreatedWhy =
    "whether the integration is there only words its rows as created: the directory is published as it is";
const std::string kRestart = "PATCH /api/v1/environments/dev/projects/shop/deployments/orders";

const std::vector<Independent> kIndependent = {
    {"delete project",
     {"GET /api/v1/projects/shop/apis", "GET /api/v1/projects/shop/api-subscriptions",
      "GET /api/v1/environments"},
     {},
     true,
     "the counts and the APIs served only word what the question says goes with the project"},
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
    {"deploy", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy},
    {"deploy --set", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"promote", {"GET /api/v1/environments/prod"}, {}, true, kMarkWhy},
    {"promote", {"GET /api/v1/environments/prod/projects/shop/deployments/orders"}, {}, false, kLineWhy},
    {"rollback", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"stop", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"stop", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy},
    {"start", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"start", {"GET /api/v1/environments/dev/projects/shop/deployments/orders"}, {}, false, kLineWhy},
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
     {kRestart}},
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
     {kRestart}},
    {"api promote", {"GET /api/v1/environments/prod"}, {}, true, kMarkWhy},
    {"subscription key", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"subscription disable", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"subscription enable", {"GET /api/v1/environments/dev"}, {}, true, kMarkWhy},
    {"agent set-capabilities", {"GET /api/v1/agents/a1/desired"}, {}, false, kForecastWhy},
    {"agent set-projects", {"GET /api/v1/agents/a1/desired"}, {}, false, kForecastWhy},
};

// The members by which a reply names its record.
const std::set<std::string, std::less<>> kNaming = {"id",          "uid",         "name",       "project",
                                                    "environment", "api",         "version",    "seq",
                                                    "email",       "integration", "deployment", "agent",
                                                    "connection"};

// The kind a record of another kind says: one no command writes from, and another for a record
// that is of it.
std::string AnotherKind(std::string_view kind) {
    return kind == "acme-account" ? "hub-networks" : "acme-account";
}

void SplitInto(std::set<std::string>& names, std::string_view text, std::string_view at) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(at, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!piece.empty()) names.insert(text::PercentDecode(piece));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// What the user named: the words of the line and the pieces of the read's route.
std::set<std::string> NamesOf(const WritingCommand& c, std::string_view target) {
    std::set<std::string> names;
    for (const std::string& word : c.words) SplitInto(names, word, "/@=,");
    SplitInto(names, target, "/?&=");
    return names;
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
};

std::string Text(const json::Value& value) {
    return json::Write(value);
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

// The odd answers to a read; a plan's too when it is one (a dry run or a count: no write of its own).
std::vector<Odd> OddAnswers(const std::string* good, const std::set<std::string>& names, bool plan) {
    std::vector<Odd> odd;
    if (good == nullptr) {
        odd.push_back({"an object", "{}"});
    } else {
        try {
            const json::Value value = json::Parse(*good);
            if (auto without = WithSpec(value, true)) odd.push_back({"without spec", Text(*without)});
            if (auto nulled = WithSpec(value, false)) odd.push_back({"\"spec\":null", Text(*nulled)});
            if (auto other = OfAnotherKind(value)) odd.push_back({"another kind", Text(*other)});
            for (const std::string& member : kNaming) {
                if (auto renamed = Renamed(value, {member}, names, plan))
                    odd.push_back({"another " + member, Text(*renamed)});
            }
            if (plan) {
                const std::vector<std::string> all(kNaming.begin(), kNaming.end());
                if (auto renamed = Renamed(value, all, names, true))
                    odd.push_back({"a plan naming another record", Text(*renamed)});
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
    std::string error;
    std::vector<RecordedRequest> requests;
};

bool IsWrite(const WritingCommand& c, const RecordedRequest& request) {
    return request.method != "GET" && !IsPlannedRead(c, request);
}

std::string TargetOf(const RecordedRequest& request) {
    return request.method + " " + request.target;
}

// The run with every read answered as the row scripts it (a read it doesn't script finds nothing),
// but for `oddRead`, answered `oddBody`; every write is taken.
Outcome Sweep(const WritingCommand& c, const std::string& oddRead = {}, const std::string& oddBody = {}) {
    const HubReads reads = ReadsOf(c);
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    WriteRowFiles(shell);
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        hub.Otherwise(method, [&c, &reads, oddRead, oddBody, method = std::string(method)](const RecordedRequest& request) {
            if (!oddRead.empty() && TargetOf(request) == oddRead)
                return HubReply::Json(200, oddBody).With("ETag", "\"3\"");
            if (const std::string* body = Scripted(reads, method, request))
                return HubReply::Json(200, *body).With("ETag", "\"3\"");
            if (const std::string* body = Scripted(c.taken, method, request))
                return HubReply::Json(200, *body).With("ETag", "\"4\"");
            if (method == "GET") return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
            return HubReply::Json(200, "{}").With("ETag", "\"4\"");
        });
    }
    const auto run = shell.Run(c.words);
    return {run.ExitCode, run.Out + run.Error, run.Error, hub.Requests()};
}

// The row that names the read, answered so, as one the command's write does not depend on.
const Independent* IndependentRead(const WritingCommand& c, const std::string& read,
                                   const std::string& answer) {
    for (const Independent& row : kIndependent) {
        if (c.name != std::string_view(row.command)) continue;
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

// The reads of a run, each once in the order first sent, before its first write or after it.
struct Reads {
    std::vector<const RecordedRequest*> Before;
    std::vector<const RecordedRequest*> After;
};

Reads ReadsIn(const WritingCommand& c, const Outcome& run) {
    Reads reads;
    std::set<std::string> seen;
    bool wrote = false;
    for (const RecordedRequest& request : run.requests) {
        if (IsWrite(c, request)) {
            wrote = true;
            continue;
        }
        if (!seen.insert(TargetOf(request)).second) continue;
        (wrote ? reads.After : reads.Before).push_back(&request);
    }
    return reads;
}

constexpr std::string_view kApplied = "The change was applied.";

}  // namespace

// A row by its name, in the test's own name and its failures.
static void PrintTo(const WritingCommand& c, std::ostream* out) {
    *out << c.name;
}

namespace {

class ReadsBeforeWrites : public ::testing::TestWithParam<WritingCommand> {};

TEST_P(ReadsBeforeWrites, AReadThatDidNotReadStartsNoWrite) {
    const WritingCommand& c = GetParam();
    const Outcome good = Sweep(c);
    ASSERT_FALSE(WritesOf(c, good).empty()) << c.name << " sent no write over the reads as scripted\n"
                                            << good.said;
    const Reads reads = ReadsIn(c, good);
    const HubReads scripted = ReadsOf(c);
    std::set<std::string> independent;
    const auto sweep = [&](const RecordedRequest& request, bool before) {
        const std::string read = TargetOf(request);
        const std::string* body = Scripted(scripted, request.method, request);
        const bool plan = request.method != "GET";
        // Whether the good run wrote after this read: a write that depends on it.
        const bool gates = !WritesOf(c, good, read).empty();
        for (const Odd& odd : OddAnswers(body, NamesOf(c, request.target), plan)) {
            SCOPED_TRACE(std::string(c.name) + ": " + read + (before ? "" : " (after the first write)") +
                         " answered " + odd.name + ": " + odd.body);
            const Independent* row = IndependentRead(c, read, odd.name);
            if (row != nullptr) {
                independent.insert(read);
                if (row->yes) {
                    const WritingCommand asked = Unanswered(c);
                    const Outcome run = Sweep(asked, read, odd.body);
                    const std::vector<std::string> writes = WritesOf(asked, run);
                    EXPECT_TRUE(writes.empty()) << "without --yes, wrote " << writes.front() << "\n" << run.said;
                }
                if (row->gated.empty()) continue;
                const Outcome run = Sweep(c, read, odd.body);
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
            const Outcome run = Sweep(c, read, odd.body);
            const std::vector<std::string> writes = WritesOf(c, run, before ? std::string() : read);
            EXPECT_TRUE(writes.empty()) << "wrote " << writes.front() << "\n" << run.said;
            if (before) {
                EXPECT_NE(run.code, 0) << run.said;
                continue;
            }
            // After a write: what the read left undone is no plain success, and no failure says
            // nothing of what was applied.
            if (gates) {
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
}

std::string TestNameOf(const ::testing::TestParamInfo<WritingCommand>& info) {
    std::string name;
    for (const char ch : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Tree, ReadsBeforeWrites, ::testing::ValuesIn(WritingInvocations()), TestNameOf);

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

TEST(ReadsBeforeWrites, TheOddAnswersHoldAnotherKindAndAPlanNamingAnotherRecord) {
    const std::string stored = R"({"kind":"settings","id":"install","spec":{}})";
    std::set<std::string> odd;
    for (const Odd& answer : OddAnswers(&stored, {"install"}, false)) odd.insert(answer.name);
    EXPECT_TRUE(odd.contains("another kind"));
    EXPECT_TRUE(odd.contains("another id"));
    const std::string plan = R"({"integration":{"project":"shop","name":"orders"}})";
    std::set<std::string> planned;
    for (const Odd& answer : OddAnswers(&plan, {"shop", "orders"}, true)) planned.insert(answer.name);
    EXPECT_TRUE(planned.contains("a plan naming another record"));
    EXPECT_TRUE(planned.contains("another name"));
    EXPECT_TRUE(planned.contains("{}"));
}

}  // namespace
}  // namespace duvran::cli
