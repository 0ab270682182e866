// What events resend and deadletters resend print with json and yaml: each new event as the record
// it is, read and written again, so a number the hub sent as text prints as a number, and a null or
// a member the record does not know is not printed; what the record always writes (its number, time
// and size) is printed whether the reply held it or not.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// A reply as a hub of another casing and a newer release may write it.
constexpr std::string_view kDrifted =
    R"({"Seq":"48214","STREAM":"events","subject":null,"newerMember":{"a":1},"size":"3"})";

TEST(ResentEventRecords, EachNewEventPrintsAsTheEventRecordItIs) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string route;
        HubReads reads;
    };
    const Case cases[] = {
        {"events resend",
         {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5"},
         "/api/v1/environments/dev/streams/events/events/5/resend",
         {}},
        {"deadletters resend",
         {"deadletters", "resend", "--env", "dev", "--seq", "7", "-y"},
         "/api/v1/environments/dev/dead-letters/7/resend",
         {{"/api/v1/environments/dev/dead-letters/7", kDeadLetter}}},
    };
    const std::pair<const char*, std::string> formats[] = {
        {"json",
         "[\n  {\n    \"stream\": \"events\",\n    \"seq\": 48214,\n    \"time\": "
         "\"0001-01-01T00:00:00+00:00\",\n"
         "    \"size\": 3\n  }\n]\n"},
        {"yaml", "- stream: events\n  seq: 48214\n  time: 0001-01-01T00:00:00+00:00\n  size: 3\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [format, printed] : formats) {
            SCOPED_TRACE(std::string(c.name) + " -o " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            AnswerReads(hub, c.reads);
            hub.On("POST", c.route, HubReply::Json(200, std::string(kDrifted)));
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {"-o", format});

            const auto run = shell.Run(words);

            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_EQ(run.Out, printed);
        }
    }
}

}  // namespace
}  // namespace duvran::cli
