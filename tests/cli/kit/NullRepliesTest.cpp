// Replies that a record's reading lets be JSON null (and the empty object, where the record needs no
// member), each given to the command that reads it: it reads as none, and the command does what its
// rule says of none, with no unexpected-reply refusal, in the table, json and yaml alike (a row names
// its format where what it prints differs by format). The rows are checked against the tree: every
// command of the redaction sweep has each of its replies made null in turn, in every format, and one
// that reads a null reply otherwise than it reads a reply that does not read at all (a text where a
// record stands) is a row here, or a test fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

const std::string kRole = R"({"kind":"role","name":"ops","outcome":"unchanged"})";

// One reply that reads as none, and what the command then does.
struct Nulled {
    const char* name;  // the command's words in the tree
    // The line run, and the good replies of its reads and of its planned writes ("METHOD target");
    // without words, those of the sweep's row of that name.
    std::vector<std::string> words;
    HubReads reads;
    // The reply that is null: "route" (a GET) or "METHOD target"; "" is the answer of its writes.
    std::string nulled;
    // The empty object reads alike: the record needs none of its members.
    bool empty;
    int code;
    // What standard output and standard error hold between them, and what neither holds.
    std::vector<std::string> holds;
    std::vector<std::string> lacks = {};
    // The one format whose output the row holds ("-o <format>" is added to the line, but for the
    // table); without one, the row holds in the table, json and yaml alike.
    const char* format = nullptr;
    // Another of its replies does not read, and the command says so (its write's answer).
    bool unreadable = false;
    // Files written beside the sweep's, path and text.
    std::vector<std::pair<std::string, std::string>> files = {};
};

const std::string kSource = "PUT /api/v1/projects/shop/integrations/orders/source";
const std::string kMetadata =
    "/api/v1/metrics/"
    "metadata?project=shop&integration=orders&environment=dev&to=2026-01-01T01%3A00%3A00.0000000Z";
const std::string kPrune = "POST /api/v1/configuration/prune";
const std::string kEmails = "/api/v1/users/_emails";

const HubReads kDirectoryPlan = {
    {"/api/v1/projects/shop", R"({"id":"shop","spec":{}})"},
    {"PUT /api/v1/configuration", "[]"},
};
const HubReads kAppliedRole = {{"PUT /api/v1/configuration", "[" + kRole + "]"}};
// The version check before a run, and what the run then writes.
const std::string kRunPlan = kSource + "?dryRun=true&version=1.2.0";
const HubReads kRunReads = {
    {"POST /api/v1/projects/shop/integrations/orders/source/missing", "[]"},
    {"PATCH /api/v1/environments/dev/projects/shop/deployments/orders",
     R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.2.0"}})"}};
const std::vector<std::pair<std::string, std::string>> kRunFiles = {
    {"orders/integration.yaml", "version: 1.2.0\n"}};

// The row in one format, with what that format's output holds.
Nulled Shown(Nulled row, const char* format, std::vector<std::string> holds) {
    row.format = format;
    row.holds = std::move(holds);
    return row;
}

// The version check before a run, whose plan is null.
const Nulled kRun = {.name = "run",
                     .words = {"run", "orders", "--project", "shop", "--env", "dev", "--no-logs"},
                     .reads = kRunReads,
                     .nulled = kRunPlan,
                     .empty = true,
                     .code = 0,
                     .holds = {},
                     .lacks = {"integration.yaml updated", "1.2.1"},
                     .files = kRunFiles};

std::vector<Nulled> Rows() {
    std::vector<Nulled> rows = {
        // A page of log lines is lines, not a record: a line "null" is printed as the line it is, as
        // any line that isn't a JSON object is.
        {"logs", {}, {}, "/api/v1/logs", false, 0, {"null"}},
        {"agent logs", {}, {}, "/api/v1/logs", false, 0, {"null"}},
        {"platform logs", {}, {}, "/api/v1/logs", false, 0, {"null"}},
        {"audit show", {}, {}, "/api/v1/logs", false, 0, {"null"}},
        // A plan of a source the hub has nothing to say of: the directory is planned unchanged.
        {"apply",
         {"apply", "--dry-run", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {"integration shop/orders unchanged"},
         {"warning"},
         "table"},
        {"apply",
         {"apply", "--dry-run", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {R"("kind": "integration",)", R"("name": "orders",)", R"("project": "shop",)",
          R"("outcome": "unchanged")"},
         {"version", "error"},
         "json"},
        {"apply",
         {"apply", "--dry-run", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {"kind: integration\n", "name: orders\n", "project: shop\n", "outcome: unchanged\n"},
         {"version", "error"},
         "yaml"},
        {"diff",
         {"diff", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {"integration shop/orders unchanged"},
         // No file line: the plan names no file.
         {"\n  "},
         "table"},
        {"diff",
         {"diff", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {R"("name": "orders",)", R"("outcome": "unchanged")"},
         {"version", "error"},
         "json"},
        {"diff",
         {"diff", "-f", "orders", "--env", "dev"},
         kDirectoryPlan,
         kSource,
         true,
         0,
         {"name: orders\n", "outcome: unchanged\n"},
         {"version", "error"},
         "yaml"},
        // The version check before a run: a plan that says nothing asks for no bump. With json and
        // yaml the deployment written is printed: the version as it was.
        Shown(kRun, "table", {"deployment dev/shop/orders"}),
        Shown(kRun, "json", {R"("version": "1.2.0")"}),
        Shown(kRun, "yaml", {"version: 1.2.0\n"}),
        // The report's metrics are the metadata reply's rows: none of a null one.
        {"metrics", {}, {}, kMetadata, false, 0, {"Integration:", "ROUTES"}, {"METRIC"}, "table"},
        {"metrics", {}, {}, kMetadata, false, 0, {R"("metrics": [])"}, {}, "json"},
        {"metrics", {}, {}, kMetadata, false, 0, {"\nmetrics: []\n"}, {}, "yaml"},
    };
    // The deployment as stored is none: the write goes on from nothing known of it, and with json
    // and yaml the hub's answer to it is printed. The empty object names no deployment: it is another
    // record, no deployment of none (the refusing sweep holds it).
    const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
    for (const auto& [name, stored, line] :
         {std::tuple{"deploy", deployment, "deployment dev/shop/orders updated"},
          std::tuple{"stop", deployment, "deployment dev/shop/orders stopped"},
          std::tuple{"start", deployment, "deployment dev/shop/orders started"},
          std::tuple{"promote", std::string("/api/v1/environments/prod/projects/shop/deployments/orders"),
                     "deployment prod/shop/orders updated"}}) {
        rows.push_back({name, {}, {}, stored, false, 0, {line}, {"->"}, "table"});
        rows.push_back({name, {}, {}, stored, false, 0, {R"("name": "orders",)"}, {"->"}, "json"});
        rows.push_back({name, {}, {}, stored, false, 0, {"name: orders\n"}, {"->"}, "yaml"});
    }
    // A hub whose version reply says no version: a write that needs a release is refused as such.
    rows.push_back(
        {"delete environment",
         {},
         {},
         "/api/v1/version",
         true,
         2,
         {"error: duvran delete environment needs Duvran 2026.2.1 or later, and this installation did not "
          "say its version."}});
    // Lookups of a user by e-mail: the directory lists no row for a null answer.
    for (const char* name : {"delete user", "user set", "user disable", "user enable", "user reset-password",
                             "user reset-totp", "member add", "member remove", "describe user"}) {
        rows.push_back({name, {}, {}, kEmails, false, 4, {"error: User 'a@b.example' doesn't exist."}});
    }
    rows.back().nulled = kEmails + "?email=a%40b.example";
    // A user created whose reply names no user is looked up by e-mail to issue the link: none found,
    // the change stands and the line that issues the link is given.
    const std::string linkAlone =
        R"({"url":"https://hub.example/set?t=1","expiresAt":"2026-01-02T00:00:00Z"})";
    for (const auto& [name, words] :
         {std::pair{"user create",
                    std::vector<std::string>{"user", "create", "a@b.example", "--display-name", "A"}},
          std::pair{"create user",
                    std::vector<std::string>{"create", "user", "a@b.example", "--display-name", "A"}}}) {
        rows.push_back({name,
                        words,
                        {{"POST /api/v1/users", linkAlone}},
                        kEmails,
                        false,
                        6,
                        {"The change was applied.", "duvran user reset-password a@b.example"},
                        {},
                        nullptr,
                        true});
    }
    return rows;
}

// A prune that deleted nothing and names no path: no rows and no notes.
std::vector<Nulled> PruneRows() {
    const std::pair<const char*, std::vector<std::string>> lines[] = {
        {"apply", {"apply", "-f", "doc.yaml", "--env", "dev", "--prune", "team-a", "-y"}},
        {"apply", {"apply", "--dry-run", "-f", "doc.yaml", "--env", "dev", "--prune", "team-a"}},
        {"diff", {"diff", "-f", "doc.yaml", "--env", "dev", "--prune", "team-a"}},
    };
    // The rows are the role's alone, in the words of each format.
    const std::pair<const char*, std::vector<std::string>> formats[] = {
        {"table", {"role ops unchanged"}},
        {"json", {R"("name": "ops",)", R"("outcome": "unchanged")"}},
        {"yaml", {"name: ops\n", "outcome: unchanged\n"}},
    };
    std::vector<Nulled> rows;
    for (const auto& [name, words] : lines) {
        for (const auto& [format, holds] : formats) {
            rows.push_back({name, words, kAppliedRole, kPrune, true, 0, holds, {"note:", "delete"}, format});
        }
    }
    return rows;
}

const PrintingCommand* SweepRow(std::string_view name) {
    static const std::vector<PrintingCommand> all = PrintingCommands();
    for (const PrintingCommand& c : all)
        if (c.name == name) return &c;
    return nullptr;
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// A line run against the hub with these replies, the one named `nulled` answered with `body`; the
// hub's address is left out of what it printed.
Outcome RunOnHub(const std::vector<std::string>& words, const HubReads& reads, const HubReads& writes,
                 std::string_view answer, const std::string* nulled, std::string_view body,
                 const std::vector<std::pair<std::string, std::string>>& files = {}) {
    static RowWorld world;
    TestHub& hub = world.Fresh();
    for (const auto& [path, text] : files) world.Shell().WriteFile(path, text);
    AnswerReads(hub, reads);
    // The reply made null, a common read among them, answered last so that it stands.
    if (nulled != nullptr && !nulled->empty()) {
        const std::size_t space = nulled->find(' ');
        const std::string method = space == std::string::npos ? "GET" : nulled->substr(0, space);
        const std::string route = space == std::string::npos ? *nulled : nulled->substr(space + 1);
        const std::string sent(body);
        hub.Always(method, route, [sent](const RecordedRequest&) { return HubReply::Json(200, sent); });
    }
    for (const auto& [target, reply] : writes) {
        if (nulled != nullptr && target == *nulled) continue;
        const std::size_t space = target.find(' ');
        const std::string sent = reply;
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [sent](const RecordedRequest&) { return HubReply::Json(200, sent); });
    }
    const std::string answered(nulled != nullptr && nulled->empty() ? body : answer);
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [answered](const RecordedRequest&) { return HubReply::Json(200, answered); });
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    const auto run = world.Run(words);
    const auto unplaced = [&hub](std::string text) {
        const std::string url = hub.Url();
        for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at))
            text.replace(at, url.size(), "HUB");
        return text;
    };
    return {run.ExitCode, unplaced(run.Out), unplaced(run.Error)};
}

constexpr const char* kFormats[] = {"table", "json", "yaml"};

// The line in that format.
std::vector<std::string> InFormat(std::vector<std::string> words, std::string_view format) {
    if (format != "table") words.insert(words.end(), {"-o", std::string(format)});
    return words;
}

bool Covers(const Nulled& row, std::string_view format) {
    return row.format == nullptr || row.format == format;
}

Outcome RunRow(const Nulled& row, std::string_view format, std::string_view body) {
    if (!row.words.empty())
        return RunOnHub(InFormat(row.words, format), row.reads, {}, "[]", &row.nulled, body, row.files);
    const PrintingCommand* c = SweepRow(row.name);
    return RunOnHub(InFormat(c->words, format), c->reads, c->writes, c->answer, &row.nulled, body);
}

void HoldToTheirRule(const std::vector<Nulled>& rows) {
    for (const Nulled& row : rows) {
        const std::string line = row.words.empty() ? row.name : [&row] {
            std::string text;
            for (const std::string& word : row.words) text += (text.empty() ? "" : " ") + word;
            return text;
        }();
        ASSERT_TRUE(!row.words.empty() || SweepRow(row.name) != nullptr) << row.name;
        std::vector<std::string> bodies = {"null"};
        if (row.empty) bodies.push_back("{}");
        for (const char* format : kFormats) {
            if (!Covers(row, format)) continue;
            for (const std::string& body : bodies) {
                SCOPED_TRACE(line + " as " + format + ", " +
                             (row.nulled.empty() ? "its write's answer" : row.nulled) + " answered " + body);
                const Outcome run = RunRow(row, format, body);
                EXPECT_EQ(run.code, row.code) << run.out << run.error;
                const std::string both = run.out + run.error;
                for (const std::string& text : row.holds)
                    EXPECT_NE(both.find(text), std::string::npos) << both;
                for (const std::string& text : row.lacks)
                    EXPECT_EQ(both.find(text), std::string::npos) << both;
                if (!row.unreadable) {
                    EXPECT_EQ(run.error.find("Unexpected reply"), std::string::npos) << run.error;
                }
            }
        }
    }
}

}  // namespace

void PrintTo(const PrintingCommand& c, std::ostream* out);

namespace {

TEST(NullReplies, EachReadsAsNoneAndTheCommandDoesWhatItsRuleSays) {
    HoldToTheirRule(Rows());
}

TEST(NullReplies, APruneReplyOfNothingAddsNoRowsAndNoNotes) {
    HoldToTheirRule(PruneRows());
}

// The walk of the tree, in every format: each reply of each command of the sweep, made null, is
// read as the reply that does not read at all would be, unless the table holds it in that format.
class NullReplyWalk : public ::testing::TestWithParam<testing::SharedRow<PrintingCommand>> {};

TEST_P(NullReplyWalk, ANullReplyReadsAsNoneOnlyWhereTheTableSaysSo) {
    const PrintingCommand& c = GetParam();
    std::vector<std::string> targets;
    for (const auto& [target, body] : c.reads) targets.push_back(target);
    for (const auto& [target, body] : c.writes) targets.push_back(target);
    targets.emplace_back();
    const std::vector<Nulled> rows = Rows();
    for (const char* format : kFormats) {
        const std::vector<std::string> words = InFormat(c.words, format);
        for (const std::string& target : targets) {
            const bool held = std::any_of(rows.begin(), rows.end(), [&](const Nulled& row) {
                return row.name == c.name && row.words.empty() && row.nulled == target && Covers(row, format);
            });
            if (held) continue;
            SCOPED_TRACE(c.name + " as " + format + ", " + (target.empty() ? "its writes' answer" : target));
            const Outcome none = RunOnHub(words, c.reads, c.writes, c.answer, &target, "null");
            const Outcome unread = RunOnHub(words, c.reads, c.writes, c.answer, &target, R"("no record")");
            EXPECT_EQ(none, unread)
                << "a null reply reads as none, and the table holds no row of what that does:\n"
                << none.out << none.error << "\n-- where a reply that does not read gives:\n"
                << unread.out << unread.error;
        }
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char c : info.param->name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCommandThatReadsAReply, NullReplyWalk, ::testing::ValuesIn(PrintingRows()),
                         TestName);

}  // namespace
}  // namespace duvran::cli
