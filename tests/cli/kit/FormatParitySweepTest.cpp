// Every command of the program that prints what the hub answers, run whole against a test hub whose
// replies drift from their records one member at a time, at every depth: each member of each object
// and each item of each list of the row's good replies, and in every document a status holding one
// member of a status record the contracts declare, each made JSON null, a value of another JSON type,
// or a text where a number stands. Whatever the drift, the table, `-q`, json and yaml read the reply
// alike: they end with one exit code, and where that is a refusal none of them prints anything on
// standard output. Where the record gives a member a default when it is null, the null reads as the
// default and the command goes on as with the good reply. The rows are the redaction sweep's, which
// are checked against the tree: a command added without a row fails that table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <typeinfo>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/DeletePlans.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/api/PlatformSecrets.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/NoticeSpec.h"
#include "contracts/specs/ProjectSpec.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// What a member of a record holds, as far as a drift of it goes.
enum class Held { Text, Number, Flag, Time, Other };

template <class T>
bool IsOneOf(const std::type_info& type) {
    return type == typeid(T) || type == typeid(std::optional<T>);
}

Held HeldBy(const std::type_info& type) {
    if (IsOneOf<std::string>(type) || IsOneOf<text::Secret>(type)) return Held::Text;
    if (IsOneOf<std::int32_t>(type) || IsOneOf<std::int64_t>(type) || IsOneOf<std::uint64_t>(type) ||
        IsOneOf<double>(type))
        return Held::Number;
    if (IsOneOf<bool>(type)) return Held::Flag;
    if (IsOneOf<DateTimeOffset>(type)) return Held::Time;
    return Held::Other;
}

Held HeldBy(const json::Value& value) {
    if (value.IsString()) return Held::Text;
    if (value.IsNumber()) return Held::Number;
    if (value.IsBool()) return Held::Flag;
    return Held::Other;
}

// The drifts of a member: none, another JSON type, and a text where a number stands.
std::vector<json::Value> DriftsOf(Held held, const json::Value* good) {
    std::vector<json::Value> drifts{json::Value::Null()};
    switch (held) {
        case Held::Text:
            drifts.emplace_back(json::Object{});
            break;
        case Held::Number:
            drifts.push_back(json::Value::String("many"));
            drifts.emplace_back(json::Object{});
            break;
        case Held::Flag:
            drifts.push_back(json::Value::String("yes"));
            break;
        case Held::Time:
            drifts.push_back(json::Value::String("no time"));
            break;
        case Held::Other:
            // A list becomes an object and anything else a text.
            if (good != nullptr && good->IsArray()) {
                drifts.emplace_back(json::Object{});
            } else {
                drifts.push_back(json::Value::String("x"));
            }
            break;
    }
    return drifts;
}

// The members of the status records the kinds declare, each once by name, with what it holds.
template <class... Status>
std::vector<std::pair<std::string, Held>> MembersOf() {
    std::vector<std::pair<std::string, Held>> members;
    std::set<std::string> seen;
    const auto add = [&](const contracts::binding_detail::RecordTable& table) {
        for (const auto& member : table.members)
            if (seen.emplace(member.jsonName).second)
                members.emplace_back(member.jsonName, HeldBy(*member.type));
    };
    (add(contracts::binding_detail::RecordTableOf<Status>()), ...);
    return members;
}

const std::vector<std::pair<std::string, Held>>& StatusMembers() {
    static const auto members =
        MembersOf<contracts::DeploymentStatus, contracts::AgentPresenceStatus, contracts::NoticeStatus,
                  contracts::PlatformSecretStatus, contracts::SettingsStatus, contracts::ForwardingEffective,
                  contracts::EnvironmentStatus, contracts::ProjectStatus>();
    return members;
}

// The members that read JSON null as their default, by name, among the records the commands read
// whose members take one: a null there is no drift the command refuses.
template <class... Record>
std::set<std::string> DefaultedBy() {
    std::set<std::string> names;
    const auto add = [&](const contracts::binding_detail::RecordTable& table) {
        for (const auto& member : table.members)
            if (member.nullAsDefault) names.emplace(member.jsonName);
    };
    (add(contracts::binding_detail::RecordTableOf<Record>()), ...);
    return names;
}

const std::set<std::string>& Defaulted() {
    static const auto names = DefaultedBy<contracts::IntegrationDeletePlan, contracts::PlannedDeletes>();
    return names;
}

// One reply drifted: the body, what was drifted, and whether the drift is a member's null that its
// record reads as the member's default.
struct Drift {
    std::string body;
    std::string what;
    bool defaulted = false;
};

// Every place of a value below its top, in one order: the members of its objects and the items of
// its lists, each with its name (none for an item) and its path.
void EachPlace(
    json::Value& value, const std::string& path,
    const std::function<void(json::Value& at, std::string_view name, const std::string& path)>& visit) {
    if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) {
            const std::string at = path + "." + std::string(name.View());
            visit(member, name.View(), at);
            EachPlace(member, at, visit);
        }
    } else if (value.IsArray()) {
        std::size_t index = 0;
        for (json::Value& item : value.AsArray()) {
            const std::string at = path + "[" + std::to_string(index++) + "]";
            visit(item, {}, at);
            EachPlace(item, at, visit);
        }
    }
}

// The documents of a value: the objects that hold a spec, at any depth, the top included.
void EachDocument(json::Value& value, const std::function<void(json::Value::Object& document)>& visit) {
    if (value.IsObject()) {
        bool document = false;
        for (auto& [name, member] : value.AsObject()) {
            EachDocument(member, visit);
            document = document || name.View() == "spec";
        }
        if (document) visit(value.AsObject());
    } else if (value.IsArray()) {
        for (json::Value& item : value.AsArray()) EachDocument(item, visit);
    }
}

std::vector<Drift> DriftsOfBody(const std::string& body) {
    json::Value good;
    try {
        good = json::Parse(body);
    } catch (const json::JsonError&) {
        return {};
    }
    std::vector<Drift> drifts;
    // Each place in turn: the n-th place of a copy is replaced.
    std::size_t places = 0;
    EachPlace(good, "", [&places](json::Value&, std::string_view, const std::string&) { ++places; });
    for (std::size_t place = 0; place < places; ++place) {
        json::Value probe = good;
        std::size_t index = 0;
        std::vector<std::pair<json::Value, std::string>> each;
        bool defaulted = false;
        EachPlace(probe, "", [&](json::Value& at, std::string_view name, const std::string& path) {
            if (index++ != place) return;
            const Held held = HeldBy(at);
            defaulted =
                (held == Held::Number || held == Held::Flag) && Defaulted().contains(std::string(name));
            for (json::Value& drift : DriftsOf(held, &at)) each.emplace_back(std::move(drift), path);
        });
        for (auto& [drift, path] : each) {
            json::Value drifted = good;
            std::size_t at = 0;
            const bool isNull = drift.IsNull();
            EachPlace(drifted, "", [&](json::Value& value, std::string_view, const std::string&) {
                if (at++ == place) value = drift;
            });
            drifts.push_back({json::Write(drifted), path + " as " + json::Write(drift), defaulted && isNull});
        }
    }
    // A status of each document, with one member of a declared status record drifted.
    std::size_t documents = 0;
    EachDocument(good, [&documents](json::Value::Object&) { ++documents; });
    for (std::size_t document = 0; document < documents; ++document) {
        for (const auto& [member, held] : StatusMembers()) {
            for (const json::Value& drift : DriftsOf(held, nullptr)) {
                json::Value drifted = good;
                std::size_t at = 0;
                EachDocument(drifted, [&](json::Value::Object& each) {
                    if (at++ != document) return;
                    each.Set("status", json::Value(json::Object{{member, drift}}));
                });
                drifts.push_back({json::Write(drifted), "document " + std::to_string(document) +
                                                            " with status." + member + " as " +
                                                            json::Write(drift)});
            }
        }
    }
    return drifts;
}

using Outcome = PrintedRun;

// The hub's failure a reply is answered with to see what a run prints before that reply.
constexpr int kFailed = 500;

Outcome RunOnHub(const PrintingCommand& c, const std::string& reply, const std::string* drifted,
                 const std::vector<std::string>& format, int status = 200) {
    return RunPrinting(c, reply, drifted, format, status);
}

const std::pair<const char*, std::vector<std::string>> kFormats[] = {
    {"the table", {}},
    {"-q", {"-q"}},
    {"json", {"-o", "json"}},
    {"yaml", {"-o", "yaml"}},
};

// A run that ends otherwise than the good one, with an error: a refusal (a command that tells a
// difference by its exit code, such as a comparison, says no error).
bool Refused(const Outcome& run, int good) {
    return run.code != good && run.error.find("error: ") != std::string::npos;
}

// Standard output without the target line, which is the run's own, never a reply's.
std::string OfTheReplies(const std::string& out) {
    std::string kept;
    for (std::size_t from = 0; from < out.size();) {
        const std::size_t end = std::min(out.find('\n', from), out.size());
        const std::string_view line(out.data() + from, end - from);
        if (!line.starts_with("Target: ")) kept.append(line).append("\n");
        from = end + 1;
    }
    return kept;
}

// A row whose write hands out what is shown or written once (a key, a link, a site bundle): it is
// printed whatever of the reply follows.
bool HandsOutOnce(const PrintingCommand& c) {
    return !c.revealed.empty() || std::find(c.asSent.begin(), c.asSent.end(), "files") != c.asSent.end();
}

// A reply that the table and json read apart as their description says, with the reason.
struct Apart {
    const char* row;
    const char* reply;
    const char* reason;
};
const Apart kApart[] = {
    {"describe certificate", "/api/v1/certificates",
     "the table looks the name up in the list; json and yaml print the whole list, also when nothing in it "
     "is named so, and end with 0"},
    {"forwarding status --lines", "/api/v1/forwarding",
     "the table reads the forwarding document beside the status for the revision and destinations it "
     "tells; json and yaml print the status reply alone and read no document"},
    {"deploy", "/api/v1/environments/dev/projects/shop/deployments/orders",
     "the table follows the deployment written until its agents run it, and a progress read that isn't it "
     "ends the run; json and yaml print the write's answer and follow nothing"},
    {"promote", "/api/v1/environments/prod/projects/shop/deployments/orders",
     "the table follows the deployment written until its agents run it, and a progress read that isn't it "
     "ends the run; json and yaml print the write's answer and follow nothing"},
};

bool ReadApart(const PrintingCommand& c, const std::string& reply) {
    return std::any_of(std::begin(kApart), std::end(kApart),
                       [&](const Apart& apart) { return c.name == apart.row && reply == apart.reply; });
}

class FormatParity : public ::testing::TestWithParam<testing::SharedRow<PrintingCommand>> {};

}  // namespace

void PrintTo(const PrintingCommand& c, std::ostream* out);

namespace {

TEST_P(FormatParity, EveryFormatEndsAlikeWhateverMemberDrifts) {
    const PrintingCommand& c = GetParam();
    HubReads replies = c.reads;
    replies.insert(replies.end(), c.writes.begin(), c.writes.end());
    replies.emplace_back("", c.answer);
    const int good = RunOnHub(c, "\x01none", nullptr, {}).code;
    bool apartSeen = false;
    for (std::size_t place = 0; place < replies.size(); ++place) {
        const auto& [reply, body] = replies[place];
        // A reply listed twice (asked with its query in another order) is drifted once, everywhere.
        bool listed = false;
        for (std::size_t earlier = 0; earlier < place; ++earlier)
            listed = listed || SameReply(replies[earlier].first, reply);
        if (listed) continue;
        // What each format prints before it reads the reply: what it prints when the reply is a text
        // no record is (or, where such a text reads, when the hub fails it). A refusal prints no more.
        std::vector<std::optional<std::string>> printedBefore(std::size(kFormats));
        const auto before = [&](std::size_t each) -> const std::string& {
            if (!printedBefore[each]) {
                const std::string text = R"("no record")";
                const std::vector<std::string>& format = kFormats[each].second;
                const Outcome unread = RunOnHub(c, reply, &text, format);
                printedBefore[each] =
                    Refused(unread, good) ? unread.out : RunOnHub(c, reply, nullptr, format, kFailed).out;
            }
            return *printedBefore[each];
        };
        for (const Drift& drift : DriftsOfBody(body)) {
            SCOPED_TRACE(c.name + ", " + (reply.empty() ? "its writes' answer" : reply) + " with " +
                         drift.what);
            std::vector<std::pair<const char*, Outcome>> runs;
            for (const auto& [name, format] : kFormats)
                runs.emplace_back(name, RunOnHub(c, reply, &drift.body, format));
            const Outcome& table = runs.front().second;
            for (std::size_t each = 0; each < runs.size(); ++each) {
                const auto& [name, run] = runs[each];
                const bool apart = ReadApart(c, reply) && each >= 2;
                if (apart && run.code != table.code) apartSeen = true;
                if (!apart) {
                    EXPECT_EQ(run.code, table.code)
                        << name << " ended with " << run.code << ", the table with " << table.code << ":\n"
                        << run.out << run.error << "\n-- the table:\n"
                        << table.out << table.error;
                }
                // A refusal prints no document, line or name of the reply: a script reads none of it
                // as the result. What a write handed out once is shown whatever follows.
                if (Refused(run, good) && !HandsOutOnce(c)) {
                    EXPECT_EQ(OfTheReplies(run.out), OfTheReplies(before(each)))
                        << name << " refused with " << run.code << ":\n"
                        << run.error;
                }
            }
            if (drift.defaulted) {
                EXPECT_EQ(table.code, good) << "a null that reads as its default refused:\n"
                                            << table.out << table.error;
            }
        }
    }
    for (const Apart& apart : kApart) {
        if (c.name == apart.row) {
            EXPECT_TRUE(apartSeen) << apart.reply << " is named as read apart (" << apart.reason
                                   << "), and every format ends alike: take it off the list";
        }
    }
}

// The replies found read apart by format, each given to its row: every format ends with the code the
// record's description gives, and a refusal prints nothing on standard output.
struct Named {
    const char* what;
    const char* row;    // the sweep's row
    std::string reply;  // as the row names it; "" for its writes' answer
    std::string body;
    int code;
    // What json prints, and what the table prints and what it never does.
    std::vector<std::string> json = {};
    std::vector<std::string> table = {};
    std::vector<std::string> tableLacks = {};
};

const std::string kAgent = R"({"id":"a1","spec":{"name":"edge","host":"linux-compose"},"status":)";
const std::string kResolved =
    R"({"environment":"dev","project":"shop","name":"orders","entries":[{"name":"X","value":"plain-9",)"
    R"("secret":null,"source":"variable:dev"}]})";

const Named kNamed[] = {
    {"an agent whose presence says online null", "get agents", "/api/v1/agents",
     R"({"items":[)" + kAgent + R"({"online":null}}]})", 6},
    {"an agent whose presence says online in words", "describe agent", "/api/v1/agents/a1",
     kAgent + R"({"online":"yes"}})", 6},
    {"settings whose warnings are one text", "settings get", "/api/v1/settings/install",
     R"({"kind":"settings","id":"install","spec":{},"status":{"warnings":"x"}})", 6},
    {"a project whose id is an object", "get projects", "/api/v1/projects",
     R"({"items":[{"id":{"a":1},"spec":{"displayName":"Shop"}}]})", 6},
    {"a page with a null item", "get projects", "/api/v1/projects", R"({"items":[null]})", 6},
    {"one page with a null item", "events list", "/api/v1/environments/dev/events", R"({"items":[null]})", 6},
    {"a resent event without its time and size",
     "events resend",
     "",
     R"({"stream":"events","seq":48214})",
     0,
     {R"("seq": 48214)", R"("time": "0001-01-01T00:00:00+00:00")", R"("size": 0)"},
     {"event 5 resent as 48214"}},
    {"a resent event whose size is null", "events resend", "",
     R"({"stream":"events","seq":48214,"size":null})", 6},
    {"a resent letter that is none", "deadletters resend", "", "null", 6},
    {"a delete plan whose counts are null", "delete integration",
     "DELETE /api/v1/projects/shop/integrations/orders?dryRun=true",
     R"({"integration":{"uid":"i1","project":"shop","name":"orders","type":"integration"},)"
     R"("deletes":{"versions":null,"values":[],"valuesElsewhere":null},"keeps":[],"keepsElsewhere":null,)"
     R"("namedBy":[],"namedByElsewhere":null})",
     0},
    {"a resolved entry whose secret flag is null",
     "get variables --resolved",
     "/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
     kResolved,
     0,
     {},
     {"********"},
     {"plain-9"}},
    {"a rename reply whose records are an object", "rename project", "", R"({"records":{}})", 6},
    {"a rename reply whose warnings hold a number", "rename project", "",
     R"({"records":[{"uid":"u1"}],"warnings":[1]})", 6},
    {"a rename reply's references and warnings",
     "rename project",
     "",
     R"({"records":[{"uid":"u1"}],"references":[{"detail":"Update the pipeline."}],"warnings":["Slow"]})",
     0,
     {"Update the pipeline."},
     {"project shop renamed to store (ID u1)", "Update the pipeline."}},
};

TEST(FormatParityCases, EachReplyReadsAsItsRecordSaysInEveryFormat) {
    const std::vector<PrintingCommand> rows = PrintingCommands();
    for (const Named& named : kNamed) {
        SCOPED_TRACE(std::string(named.what) + ", for " + named.row);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const PrintingCommand& c) { return c.name == named.row; });
        ASSERT_NE(row, rows.end());
        for (const auto& [name, format] : kFormats) {
            const Outcome run = RunOnHub(*row, named.reply, &named.body, format);
            EXPECT_EQ(run.code, named.code) << name << ":\n" << run.out << run.error;
            if (named.code != 0 && format.size() == 2) {
                EXPECT_EQ(run.out, "") << name;
            }
            if (format.size() == 2 && format[1] == "json") {
                for (const std::string& held : named.json)
                    EXPECT_NE(run.out.find(held), std::string::npos) << run.out;
            }
            if (format.empty()) {
                for (const std::string& held : named.table)
                    EXPECT_NE(run.out.find(held), std::string::npos) << run.out;
                for (const std::string& lacked : named.tableLacks)
                    EXPECT_EQ(run.out.find(lacked), std::string::npos) << run.out;
                if (named.code != 0) {
                    EXPECT_NE(run.error.find("error: Unexpected reply from the server."), std::string::npos)
                        << run.error;
                }
            }
        }
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char ch : info.param->name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPrintingCommand, FormatParity, ::testing::ValuesIn(PrintingRows()),
                         TestName);

}  // namespace
}  // namespace duvran::cli
