// Every question of the tree with the hub's text in it, run whole against the test hub on a terminal:
// each command that writes, without its --yes, in an environment marked production and in one that
// isn't, and the rows below whose questions show what only some replies hold. Each text of each reply
// the run reads before it asks is made, in turn, to hold control sequences (an escape, a carriage
// return, a backspace, DEL, a C1 control, a direction override), and the question is declined.
// Whatever the run then does (asks, refuses, ends), nothing of it reaches the terminal raw; and a text
// that the question shows still lets it be asked, written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/base/TerminalText.h"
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

// An escape that clears the screen, a carriage return and a backspace that overwrite the line, DEL,
// the C1 control that starts a sequence, and a right-to-left override.
const std::string kPlanted = "\x1b[2J\r\b\x7f\xc2\x9b" "31m\xe2\x80\xae";

constexpr std::string_view kDeclined = "Nothing was changed.";

// What the terminal would act on: a control character other than a line break or a tab, DEL, a C1
// control, or a bidirectional embedding, override or isolate.
std::optional<std::size_t> Raw(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return at;
        if (c == 0xc2 && at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (next >= 0x80 && next <= 0x9f) return at;
        }
        if (c == 0xe2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
            const auto last = static_cast<unsigned char>(text[at + 2]);
            if (last >= 0xaa && last <= 0xae) return at;
        }
        if (c == 0xe2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x81) {
            const auto last = static_cast<unsigned char>(text[at + 2]);
            if (last >= 0xa6 && last <= 0xa9) return at;
        }
    }
    return std::nullopt;
}

// The rows whose questions show texts the writing commands' rows don't hold: the exporters that
// audit forwarding goes to, the endpoint an invoke chose, the deployments that a change of an
// environment restarts, those that leave an agent whose projects change.
std::vector<WritingCommand> Asking() {
    const std::string forwarding =
        R"({"kind":"telemetry-forwarding","spec":{"revision":7,"audit":{"exporters":["siem","archive"]}}})";
    return {
        {"forwarding audit-from now", {"forwarding", "audit-from", "now"}, {{"/api/v1/forwarding", forwarding}}},
        {"forwarding audit-from 24h",
         {"forwarding", "audit-from", "24h"},
         {{"/api/v1/forwarding", forwarding}, {"POST /api/v1/forwarding/audit-from?dryRun=true", R"({"count":3})"}}},
        {"invoke without --endpoint",
         {"invoke", "shop/orders", "--env", "dev", "--body", "hi"},
         {{"/api/v1/environments/dev/projects/shop/deployments/orders/entries",
           R"({"version":"1.2.0","camelVersion":"4.10","catalog":"4.10.0","entries":[)"
           R"({"uri":"direct:in","component":"direct","producer":"supported","route":"r2","file":"r.yaml"}]})"}}},
        {"env set --trusted-certificates --events-bytes",
         {"env", "set", "dev", "--trusted-certificates", "a.pem", "--events-bytes", "1GiB"},
         {{"/api/v1/environments/dev",
           R"({"kind":"environment","id":"dev","name":"dev","spec":{"order":1,"isProduction":false,)"
           R"("budgets":{"eventsBytes":4294967296,"entityEventsBytes":0,"entityStoreBytes":1,"deadLetterBytes":0,)"
           R"("idempotencyBytes":0},"trustedCertificates":["OLD"]}})"},
          {"/api/v1/environments/dev/deployments",
           R"({"items":[{"kind":"deployment","id":"dev.shop.orders","project":"shop","environment":"dev",)"
           R"("name":"orders","spec":{"state":"started"}}]})"},
          {"/api/v1/environments/dev/streams",
           R"({"items":[{"stream":"events","bytes":3221225472,"maxBytes":4294967296,"replicas":1}]})"}}},
        {"agent set-projects leaving a deployment",
         {"agent", "set-projects", "a1", "shop"},
         {{"/api/v1/agents", kAgents},
          {"/api/v1/agents/a1/desired",
           R"({"desired":{"runtimes":[{"uid":"d1","environment":"prod","project":"billing","name":"invoices",)"
           R"("environmentUid":"e1","projectUid":"p1","integrationUid":"i1","version":"1"}]},"runtimes":[]})"}}},
    };
}

// The reads of the row and the common ones, the row's first; with `production`, dev is marked so.
HubReads ReadsOf(const WritingCommand& c, bool production) {
    HubReads all = c.reads;
    for (const auto& common : CommonReads()) {
        bool given = false;
        for (const auto& [route, body] : c.reads) given = given || route == common.first;
        if (!given) all.push_back(common);
    }
    if (production) {
        for (auto& [route, body] : all) {
            if (route != "/api/v1/environments/dev") continue;
            json::Value value = json::Parse(body);
            json::Value* spec = value.IsObject() ? value.AsObject().Find("spec") : nullptr;
            if (spec != nullptr && spec->IsObject()) spec->AsObject().Set("isProduction", json::Value::Boolean(true));
            body = json::Write(value);
        }
    }
    return all;
}

WritingCommand Unanswered(WritingCommand c) {
    std::erase_if(c.words, [](const std::string& word) { return word == "-y" || word == "--yes"; });
    return c;
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
};

// The run on a terminal, the question declined, every read answered as given, every write taken.
Outcome Asked(const WritingCommand& c, const HubReads& reads) {
    static RowWorld world([](TestShell& shell) {
        shell.Variable("NO_COLOR", "1").Terminals(true, true, true).Input("n\nn\n");
        shell.WriteFile("a.pem", "-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n");
    });
    TestHub& hub = world.Fresh();
    for (const auto& [target, body] : reads) {
        const std::size_t space = target.find(' ');
        const std::string method = space == std::string::npos ? "GET" : target.substr(0, space);
        const std::string route = space == std::string::npos ? target : target.substr(space + 1);
        hub.Always(method, route, [body](const RecordedRequest&) {
            return HubReply::Json(200, body).With("ETag", "\"3\"");
        });
    }
    TakeEveryWrite(hub);
    const auto run = world.Run(c.words);
    return {run.ExitCode, run.Out, run.Error};
}

// Each text of the value in turn, made to hold the planted sequence: the values so changed.
void EachTextPlanted(const json::Value& value, const std::function<void(const json::Value&)>& each) {
    json::Value copy = value;
    const auto walk = [&](const auto& self, json::Value& node) -> void {
        if (node.IsString()) {
            const std::string was(node.AsString());
            node = json::Value::String(was + kPlanted);
            each(copy);
            node = json::Value::String(was);
        } else if (node.IsObject()) {
            for (auto& [name, member] : node.AsObject()) self(self, member);
        } else if (node.IsArray()) {
            for (json::Value& element : node.AsArray()) self(self, element);
        }
    };
    walk(walk, copy);
}

void ExpectNothingRaw(const Outcome& run, const std::string& planted) {
    for (const std::string* stream : {&run.out, &run.error}) {
        if (const auto at = Raw(*stream)) {
            ADD_FAILURE() << "a raw control at " << *at << " of\n"
                          << TerminalText::VisibleLines(*stream) << "\nwith the reply\n"
                          << TerminalText::Visible(planted);
        }
    }
}

}  // namespace

// A row by its name, in the test's own name and its failures.
static void PrintTo(const WritingCommand& c, std::ostream* out) {
    *out << c.name;
}

namespace {

class HubTextInQuestions : public ::testing::TestWithParam<testing::SharedRow<WritingCommand>> {};

std::vector<WritingCommand> Rows() {
    std::vector<WritingCommand> rows = WritingInvocations();
    for (WritingCommand& row : Asking()) rows.push_back(std::move(row));
    return rows;
}

WritingCommand RowNamed(std::string_view name) {
    for (const WritingCommand& row : Rows())
        if (std::string_view(row.name) == name) return row;
    throw std::logic_error("no row " + std::string(name));
}

TEST_P(HubTextInQuestions, NothingRawReachesTheTerminal) {
    const WritingCommand c = Unanswered(GetParam());
    const std::vector<WritingCommand> rows = Asking();
    const bool asking = std::any_of(rows.begin(), rows.end(), [&](const WritingCommand& row) {
        return std::string_view(row.name) == GetParam()->name;
    });
    bool asked = false;
    for (const bool production : {false, true}) {
        const HubReads reads = ReadsOf(c, production);
        const Outcome plain = Asked(c, reads);
        if (plain.error.find(kDeclined) == std::string::npos) continue;
        asked = true;
        for (std::size_t at = 0; at < reads.size(); ++at) {
            json::Value value;
            try {
                value = json::Parse(reads[at].second);
            } catch (const json::JsonError&) {
                continue;
            }
            EachTextPlanted(value, [&](const json::Value& planted) {
                HubReads changed = reads;
                changed[at].second = json::Write(planted);
                SCOPED_TRACE(std::string(c.name) + (production ? " in production: " : ": ") + reads[at].first);
                ExpectNothingRaw(Asked(c, changed), changed[at].second);
            });
        }
    }
    // The rows of texts only some replies hold are there for their question: each asks.
    if (asking) {
        EXPECT_TRUE(asked) << c.name << " asked nothing";
    }
}

TEST(HubTextInQuestions, AQuestionShowsTheHubsTextWrittenOutAndStillAsks) {
    // The exporters above the question of audit forwarding, the endpoint in the question of an invoke
    // in production, a deployment's name in the question of an undeploy, a dead letter's reader:
    // planted with control sequences, each is shown written out, and the question is asked.
    struct Case {
        const char* row;
        std::string route;
        std::string text;  // in the reply, and what it is planted beside
        bool production;
    };
    const Case cases[] = {
        {"forwarding audit-from now", "/api/v1/forwarding", "siem", false},
        {"forwarding audit-from 24h", "/api/v1/forwarding", "archive", false},
        {"invoke without --endpoint", "/api/v1/environments/dev/projects/shop/deployments/orders/entries",
         "direct:in", true},
        {"undeploy --all", "/api/v1/environments/dev/projects/shop/deployments", "orders", false},
        {"deadletters resend", "/api/v1/environments/dev/dead-letters/7", "billing", false},
        {"agent set-projects leaving a deployment", "/api/v1/agents/a1/desired", "invoices", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const WritingCommand row = RowNamed(c.row);
        HubReads reads = ReadsOf(row, c.production);
        bool planted = false;
        for (auto& [route, body] : reads) {
            if (route != c.route) continue;
            const std::size_t at = body.find("\"" + c.text + "\"");
            ASSERT_NE(at, std::string::npos);
            body.replace(at, c.text.size() + 2, json::Write(json::Value::String(c.text + kPlanted)));
            planted = true;
        }
        ASSERT_TRUE(planted);
        const Outcome run = Asked(Unanswered(row), reads);
        ExpectNothingRaw(run, c.text);
        EXPECT_NE(run.error.find(kDeclined), std::string::npos) << run.out << run.error;
        EXPECT_NE(run.out.find(TerminalText::Visible(c.text + kPlanted)), std::string::npos) << run.out;
    }
}

std::string NameOf(const ::testing::TestParamInfo<testing::SharedRow<WritingCommand>>& info) {
    return TestNameOf(info.param->name);
}

INSTANTIATE_TEST_SUITE_P(Tree, HubTextInQuestions, ::testing::ValuesIn(testing::SharedRows(Rows())), NameOf);

}  // namespace
}  // namespace duvran::cli
