// Every command that writes, run whole against the test hub: once with every read answered as it
// goes on to write, to learn the reads it sends before its first write, then once for each of those
// reads and each odd answer to it (the record without its spec, its spec null, a member that names
// the record naming another, null and []), the other reads answered as before. A read that did not
// read starts no write: the command ends with a failure and sends nothing but reads, unless the
// table below names that read as one its write does not depend on, and why. The commands are the
// writing commands' list, which is checked against the tree, and the options that make a command
// read a stored record it reads nowhere else.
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

// The invocations the sweep runs: every row of the writing commands, and the options that read one
// more stored record before the write.
std::vector<WritingCommand> Invocations() {
    std::vector<WritingCommand> all = WritingCommands();
    const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
    all.push_back({"create gateway --like",
                   {"create", "gateway", "edge2", "--env", "dev", "--served-by", "site", "--networks",
                    "internet", "--like", "edge"},
                   {{"/api/v1/gateways/edge",
                     R"({"id":"edge","spec":{"environment":"dev","hostnames":["api"],"servedBy":"site",)"
                     R"("callerLimit":{"requests":5,"per":"1m"}}})"}}});
    all.push_back(
        {"deploy --set",
         {"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0", "--set", "c=3", "--no-wait", "-y"},
         {{deployment, kDeployment}}});
    all.push_back(
        {"undeploy --all",
         {"undeploy", "--all", "--project", "shop", "--env", "dev", "-y"},
         {{"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[)" + kDeployment + "]}"}}});
    all.push_back(
        {"events resend --channel",
         {"events", "resend", "shop/orders", "--env", "dev", "--seq", "5"},
         {{"/api/v1/environments/dev/streams/events/events/5",
           R"({"stream":"events","seq":5,"subject":"duvran.data.dev.ev.orders.01JCH"})"},
          {"/api/v1/records/01JCH", R"({"kind":"integration","project":"shop","name":"orders"})"}}});
    return all;
}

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
// write. Without answers named, the row holds for every odd answer.
struct Independent {
    const char* command;
    std::vector<std::string> reads;
    std::vector<std::string> answers;
    bool yes;
    const char* why;
};

const char* const kMarkWhy = "the production mark only decides the question, which --yes answers";
const char* const kLineWhy =
    "the body is what the line gives; the deployment is read only for the version the result line "
    "says it had, which a reply that isn't it leaves out";

const char* const kPlanWhy =
    "the plan's rows, each named as the hub names the read it moves, only word the question";
const char* const kForecastWhy =
    "the forecast only warns of the deployments that leave; a forecast that can't be read warns of none";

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
    {"run",
     {"GET /api/v1/projects/shop/integrations/orders"},
     {},
     false,
     "whether the integration is there only words its rows as created: the directory is published as it is"},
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
    {"reader skip",
     {"POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/"
      "skip?channel=shop%2Fin&dryRun=true"},
     {"another name", "another project"},
     true,
     kPlanWhy},
    {"reader rewind",
     {"POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/"
      "rewind?channel=shop%2Fin&toSeq=3&dryRun=true"},
     {"another name", "another project"},
     true,
     kPlanWhy},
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
                                                    "email",       "integration", "deployment", "agent"};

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
// items, or the array itself); none when nothing changed.
std::optional<json::Value> EachRecord(json::Value value, const std::function<bool(json::Object&)>& change) {
    bool changed = false;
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

// The records with the member that names what the user named naming another.
std::optional<json::Value> Renamed(const json::Value& value, const std::string& member,
                                   const std::set<std::string>& names) {
    return EachRecord(value, [&](json::Object& record) {
        json::Value* named = record.Find(member);
        if (named == nullptr) return false;
        const std::string text = named->IsString()   ? std::string(named->AsString())
                                 : named->IsNumber() ? std::string(named->AsNumberText())
                                                     : std::string();
        if (text.empty() || !names.contains(text)) return false;
        *named = json::Value::String("elsewhere");
        return true;
    });
}

std::vector<Odd> OddAnswers(const std::string* good, const std::set<std::string>& names) {
    std::vector<Odd> odd;
    if (good == nullptr) {
        odd.push_back({"an object", "{}"});
    } else {
        try {
            const json::Value value = json::Parse(*good);
            if (auto without = WithSpec(value, true)) odd.push_back({"without spec", Text(*without)});
            if (auto nulled = WithSpec(value, false)) odd.push_back({"\"spec\":null", Text(*nulled)});
            for (const std::string& member : kNaming) {
                if (auto renamed = Renamed(value, member, names))
                    odd.push_back({"another " + member, Text(*renamed)});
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
    std::vector<RecordedRequest> requests;
};

bool IsWrite(const WritingCommand& c, const RecordedRequest& request) {
    return request.method != "GET" && !IsPlannedRead(c, request);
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
        hub.Otherwise(method, [&reads, &c, oddRead, oddBody,
                               method = std::string(method)](const RecordedRequest& request) {
            if (!oddRead.empty() && request.method + " " + request.target == oddRead)
                return HubReply::Json(200, oddBody).With("ETag", "\"3\"");
            if (const std::string* body = Scripted(reads, method, request))
                return HubReply::Json(200, *body).With("ETag", "\"3\"");
            if (method == "GET") return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
            return HubReply::Json(200, "{}").With("ETag", "\"4\"");
        });
    }
    const auto run = shell.Run(c.words);
    return {run.ExitCode, run.Out + run.Error, hub.Requests()};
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

std::vector<std::string> WritesOf(const WritingCommand& c, const Outcome& run) {
    std::vector<std::string> writes;
    for (const RecordedRequest& sent : run.requests)
        if (IsWrite(c, sent)) writes.push_back(sent.method + " " + sent.target);
    return writes;
}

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
    std::vector<std::string> before;
    bool wrote = false;
    for (const RecordedRequest& request : good.requests) {
        if (IsWrite(c, request)) {
            wrote = true;
            break;
        }
        const std::string read = request.method + " " + request.target;
        if (std::find(before.begin(), before.end(), read) == before.end()) before.push_back(read);
    }
    ASSERT_TRUE(wrote) << c.name << " sent no write over the reads as scripted\n" << good.said;

    const HubReads reads = ReadsOf(c);
    std::set<std::string> independent;
    for (const std::string& read : before) {
        const RecordedRequest* request = nullptr;
        for (const RecordedRequest& each : good.requests)
            if (each.method + " " + each.target == read) request = &each;
        const std::string* body = Scripted(reads, request->method, *request);
        for (const Odd& odd : OddAnswers(body, NamesOf(c, request->target))) {
            SCOPED_TRACE(std::string(c.name) + ": " + read + " answered " + odd.name + ": " + odd.body);
            const Independent* row = IndependentRead(c, read, odd.name);
            if (row != nullptr) {
                independent.insert(read);
                if (!row->yes) continue;
                const WritingCommand asked = Unanswered(c);
                const Outcome run = Sweep(asked, read, odd.body);
                const std::vector<std::string> writes = WritesOf(asked, run);
                EXPECT_TRUE(writes.empty()) << "without --yes, wrote " << writes.front() << "\n" << run.said;
                continue;
            }
            const Outcome run = Sweep(c, read, odd.body);
            const std::vector<std::string> writes = WritesOf(c, run);
            EXPECT_TRUE(writes.empty()) << "wrote " << writes.front() << "\n" << run.said;
            EXPECT_NE(run.code, 0) << run.said;
        }
    }
    for (const Independent& row : kIndependent) {
        if (c.name != std::string_view(row.command)) continue;
        for (const std::string& read : row.reads)
            EXPECT_TRUE(independent.contains(read))
                << c.name << " sends no " << read << " before its write, which its row names";
    }
}

std::string TestNameOf(const ::testing::TestParamInfo<WritingCommand>& info) {
    std::string name;
    for (const char ch : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Tree, ReadsBeforeWrites, ::testing::ValuesIn(Invocations()), TestNameOf);

TEST(ReadsBeforeWrites, EveryWritingCommandOfTheTreeIsSwept) {
    std::set<std::string> swept;
    for (const WritingCommand& c : Invocations()) swept.insert(c.name);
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
}

}  // namespace
}  // namespace duvran::cli
