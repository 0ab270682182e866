// Every describe verb of the tree, run whole against the test hub over the record it describes
// answered as another record: by each name the record carries (its kind, its document version, its
// id, name, project, environment, integration, API, version, stream, seq), that name changed, and by
// an id made of its names that holds another name of its own, its name left out. Each is the
// unexpected reply, in the table and in json alike, and nothing of it is printed. The records
// are those of the redaction sweep's rows (PrintedReplies.cpp) and the reads every command shares;
// a describe verb of the tree with no row here, nor named as reading no record of its own, fails.
// So is every lookup by the key the hub keeps a record by (a trace by its id, a record by its uid,
// the channel an event's subject names), answered with another key, in any case: nothing of it is
// printed, and nothing is written after it; nor after the channel's record answered by an id of
// another channel's names, its name left out. All run on one world on disk and one hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <span>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;

// The read of the record a describe verb shows.
struct Described {
    const char* command;
    const char* read;
};

const Described kDescribed[] = {
    {"describe project", "/api/v1/projects/shop"},
    {"describe environment", "/api/v1/environments/dev"},
    {"describe integration", "/api/v1/projects/shop/integrations/orders"},
    {"describe kamelet", "/api/v1/projects/shop/kamelets/k"},
    {"describe version", "/api/v1/projects/shop/integrations/orders/versions/1.2.0"},
    {"describe deployment", "/api/v1/environments/dev/projects/shop/deployments/orders"},
    {"describe variable", "/api/v1/projects/shop/variables/x"},
    {"describe entity-store-policy", "/api/v1/environments/dev/projects/shop/entity-store/orders/policy"},
    {"describe api", "/api/v1/projects/shop/apis/orders"},
    {"describe apiversion", "/api/v1/projects/shop/apis/orders/versions/1"},
    {"describe gateway", "/api/v1/gateways/edge"},
    {"describe agent", "/api/v1/agents/a1"},
    {"describe user", "/api/v1/users/u1"},
    {"describe apikey", "/api/v1/api-keys/k1"},
    {"describe role", "/api/v1/roles/ops"},
    {"describe provider", "/api/v1/providers/corp"},
};

// Describe verbs that read no record by its name, and why.
struct Unnamed {
    const char* command;
    const char* why;
};

const Unnamed kUnnamed[] = {
    {"describe certificate", "looks the name up in the certificate list, which is read whole"},
};

struct Printed {
    int code = 0;
    std::string out;
    std::string error;
    std::size_t writes = 0;  // the requests that were no GET
};

Printed RunOver(const PrintingCommand& c, const std::string& route, const std::string& body, const char* format) {
    static RowWorld world;
    TestHub& hub = world.Fresh();
    AnswerReads(hub, c.reads);
    hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body).With("ETag", "\"3\""); });
    TakeEveryWrite(hub, c.answer);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"-o", format});
    const auto run = world.Run(words);
    std::size_t writes = 0;
    for (const RecordedRequest& request : hub.Requests()) writes += request.method == "GET" ? 0 : 1;
    return {run.ExitCode, run.Out, run.Error, writes};
}

// The record's body as the row, or the reads every command shares, answer it.
std::optional<std::string> RecordOf(const PrintingCommand& c, std::string_view route) {
    for (const auto& [read, body] : c.reads)
        if (read == route) return body;
    for (const auto& [read, body] : CommonReads())
        if (read == route) return body;
    return std::nullopt;
}

// The row of the command, among the rows given; none when there is none.
const PrintingCommand* RowNamed(const std::vector<PrintingCommand>& rows, std::string_view command) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const PrintingCommand& c) { return c.name == command; });
    return row == rows.end() ? nullptr : &*row;
}

TEST(DescribedRecords, ADescribeOverAnotherRecordPrintsNothingOfIt) {
    const std::vector<PrintingCommand> rows = PrintingCommands();
    for (const Described& described : kDescribed) {
        const PrintingCommand* row = RowNamed(rows, described.command);
        ASSERT_NE(row, nullptr) << described.command << " has no row in the redaction sweep";
        const std::optional<std::string> record = RecordOf(*row, described.read);
        ASSERT_TRUE(record) << described.command << " reads no " << described.read;
        for (const char* format : {"table", "json"}) {
            SCOPED_TRACE(std::string(described.command) + " in " + format);
            const Printed good = RunOver(*row, described.read, *record, format);
            EXPECT_EQ(good.code, 0) << good.error;
            std::size_t answered = 0;
            // Another by each of its names, and another of its place named by an id alone.
            const json::Value asked = json::Parse(*record);
            std::vector<std::pair<std::string, std::optional<json::Value>>> others;
            for (const std::string& member : RecordNames())
                others.emplace_back(member, AsAnotherRecord(asked, member));
            others.emplace_back("address, its name left out", AsAnotherAddress(asked));
            others.emplace_back("id beside its own as name", AsAnotherById(asked));
            for (const auto& [member, foreign] : others) {
                if (!foreign) continue;
                ++answered;
                const std::string body = json::Write(*foreign);
                SCOPED_TRACE("another " + member + ": " + body);
                const Printed run = RunOver(*row, described.read, body, format);
                EXPECT_EQ(run.code, 6) << run.error;
                EXPECT_NE(run.error.find("error: Unexpected reply from the server.\n"), std::string::npos) << run.error;
                // At most the line that names the server the command works on.
                EXPECT_TRUE(run.out.empty() ||
                            (run.out.starts_with("Target: ") && run.out.find('\n') == run.out.size() - 1))
                    << run.out;
            }
            EXPECT_GT(answered, 0u) << "the record carries no name to change";
        }
    }
}

// A lookup by the identifier the hub keys a record by: the read, and the member that says it.
struct LookedUp {
    const char* command;
    const char* read;
    const char* key;
    bool writes = false;  // the command writes once the lookup is the record asked
    // The record found is held to the name it must have too (the channel an event is in): one that
    // leaves its name out beside an id of another record's names is not it.
    bool named = false;
};

const LookedUp kLookedUp[] = {
    {"trace", "/api/v1/traces/0af7651916cd43dd8448eb211c80319c", "traceId"},
    {"get record", "/api/v1/records/r1", "uid"},
    // The channel an event is checked to be in is looked up by the uid its subject names.
    {"events resend --channel", "/api/v1/records/01JCH", "uid", true, true},
};

TEST(DescribedRecords, ALookupAnsweredByAnotherRecordPrintsNothingOfIt) {
    std::vector<PrintingCommand> rows = PrintingCommands();
    for (const WritingCommand& form : WritingInvocations())
        rows.push_back({form.name, form.words, form.reads});
    for (const LookedUp& lookup : kLookedUp) {
        const PrintingCommand* row = RowNamed(rows, lookup.command);
        ASSERT_NE(row, nullptr) << lookup.command << " has no row";
        const std::optional<std::string> record = RecordOf(*row, lookup.read);
        ASSERT_TRUE(record) << lookup.command << " reads no " << lookup.read;
        const json::Value good = json::Parse(*record);
        ASSERT_NE(good.AsObject().Find(lookup.key), nullptr)
            << lookup.command << "'s record says no " << lookup.key;
        // Another key, and another key spelled otherwise, as replies are bound.
        std::string spelled = lookup.key;
        spelled[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelled[0])));
        for (const std::string& member : {std::string(lookup.key), spelled}) {
            json::Value foreign = good;
            foreign.AsObject().Remove(lookup.key);
            foreign.AsObject().Set(member, json::Value::String("0bf7651916cd43dd8448eb211c80319c"));
            const std::string body = json::Write(foreign);
            for (const char* format : {"table", "json"}) {
                SCOPED_TRACE(std::string(lookup.command) + " in " + format + " over " + body);
                const Printed run = RunOver(*row, lookup.read, body, format);
                EXPECT_EQ(run.code, 6) << run.error;
                EXPECT_NE(run.error.find("error: Unexpected reply from the server.\n"), std::string::npos)
                    << run.error;
                EXPECT_EQ(run.out.find("0bf7651916cd43dd8448eb211c80319c"), std::string::npos) << run.out;
                EXPECT_EQ(run.writes, 0u) << run.out << run.error;
            }
        }
        if (const std::optional<json::Value> elsewhere = AsAnotherAddress(good); lookup.named) {
            ASSERT_TRUE(elsewhere) << lookup.command << "'s record says nothing that places it";
            const std::string body = json::Write(*elsewhere);
            for (const char* format : {"table", "json"}) {
                SCOPED_TRACE(std::string(lookup.command) + " in " + format + " over " + body);
                const Printed run = RunOver(*row, lookup.read, body, format);
                EXPECT_NE(run.code, 0) << run.error;
                EXPECT_EQ(run.out.find("elsewhere"), std::string::npos) << run.out;
                EXPECT_EQ(run.writes, 0u) << run.out << run.error;
            }
        }
        SCOPED_TRACE(lookup.command);
        const Printed asked = RunOver(*row, lookup.read, *record, "table");
        if (lookup.writes) {
            EXPECT_GT(asked.writes, 0u) << asked.out << asked.error;
        } else {
            EXPECT_EQ(asked.code, 0) << asked.out << asked.error;
        }
    }
}

TEST(DescribedRecords, EveryDescribeVerbOfTheTreeIsARow) {
    std::set<std::string> listed;
    for (const Described& described : kDescribed) listed.insert(described.command);
    for (const Unnamed& unnamed : kUnnamed) {
        listed.insert(unnamed.command);
        EXPECT_NE(std::string_view(unnamed.why), "") << unnamed.command;
    }
    const std::set<std::string> tree = CommandsOfTheTree();
    for (const std::string& words : tree) {
        if (words.starts_with("describe ")) {
            EXPECT_TRUE(listed.contains(words)) << "'" << words << "' describes a record and is no row";
        }
    }
    for (const std::string& words : listed) EXPECT_TRUE(tree.contains(words)) << "'" << words << "' is no command";
}

}  // namespace
}  // namespace duvran::cli
