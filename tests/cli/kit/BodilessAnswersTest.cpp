// Every command of the program that writes, run whole against the test hub, whose every write is
// taken with an answer that holds no body: 204, and a 200 said to be JSON with nothing in it. A
// write so answered ends alike in the table, json and yaml: one exit code, and where one format
// says the change was applied, every format does. The rows are the writing commands' list, which is
// checked against the tree.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;

struct Ending {
    int code = 0;
    bool applied = false;
    std::string said;
};

Ending RunAnswered(const WritingCommand& c, const std::function<HubReply()>& answer, const char* format) {
    std::vector<std::string> more;
    if (format != std::string_view("table")) more = {"-o", format};
    const WritingRun run = RunWriting(c, [&answer](const RecordedRequest&) { return answer(); }, more);
    return {run.code, run.error.find("The change was applied.") != std::string::npos, run.out + run.error};
}

TEST(BodilessAnswers, AWriteAnsweredWithNoBodyEndsAlikeInEveryFormat) {
    const struct {
        const char* name;
        std::function<HubReply()> answer;
    } answers[] = {
        {"204", [] { return HubReply::Status(204); }},
        {"an empty 200", [] { return HubReply::Json(200, ""); }},
    };
    for (const WritingCommand& c : WritingInvocations()) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(c.name) + " answered " + answer.name);
            const Ending table = RunAnswered(c, answer.answer, "table");
            for (const char* format : {"json", "yaml"}) {
                const Ending other = RunAnswered(c, answer.answer, format);
                EXPECT_EQ(other.code, table.code) << format << "\n" << other.said << "\nin the table:\n" << table.said;
                EXPECT_EQ(other.applied, table.applied) << format << "\n" << other.said << "\nin the table:\n"
                                                        << table.said;
            }
        }
    }
}

}  // namespace
}  // namespace duvran::cli
