// Every command of the program that writes, run whole against the test hub, whose first write is
// read whole and then its kept-alive connection closed without a byte of answer, as a hub that
// restarts or a proxy that drops connections does. The write reaches the hub exactly once (neither
// the HTTP stack nor the program sends it again), nothing is written after it, and the run says the
// request may have been applied, never that it was or was not. The rows are the writing commands'
// list, which is checked against the tree.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;

constexpr std::string_view kMayHaveBeenApplied =
    "The request may have been applied. Check it before you run the command again.";

std::string TargetOf(const RecordedRequest& request) {
    return request.method + " " + request.target;
}

bool IsWrite(const WritingCommand& c, const RecordedRequest& request) {
    return request.method != "GET" && !IsPlannedRead(c, request);
}


// The row's line with its reads answered as it scripts them, its write `cut` (counted from 0; none
// past its writes) left unanswered and every other one taken.
WritingRun RunCut(const WritingCommand& c, std::size_t cut = 0) {
    struct Writes {
        std::mutex mutex;
        std::size_t seen = 0;
    };
    auto writes = std::make_shared<Writes>();
    return RunWriting(c, [&c, writes, cut](const RecordedRequest& request) {
        {
            std::lock_guard lock(writes->mutex);
            if (writes->seen++ == cut) return HubReply::Unanswered();
        }
        for (const auto& [target, body] : c.taken)
            if (target == TargetOf(request)) return HubReply::Json(200, body);
        return HubReply::Json(200, "{}");
    });
}

TEST(UnansweredWrites, AWriteWhoseConnectionDiesUnansweredIsSentOnceAndMayHaveBeenApplied) {
    for (const WritingCommand& c : WritingInvocations()) {
        SCOPED_TRACE(c.name);
        const WritingRun run = RunCut(c);
        const std::string said = run.out + run.error;
        std::vector<const RecordedRequest*> written;
        for (const RecordedRequest& request : run.requests)
            if (IsWrite(c, request)) written.push_back(&request);
        ASSERT_FALSE(written.empty()) << "no write was sent\n" << said;
        const RecordedRequest& cut = *written.front();
        // The one write sent, and nothing after it: what the hub did with it isn't known.
        EXPECT_EQ(written.size(), 1u) << "sent " << TargetOf(cut) << ", then " << TargetOf(*written.back())
                                      << "\n" << said;
        // A write after a read goes on the read's kept-alive connection: the one the HTTP stack
        // would send it again from. Only a run that writes first has no connection to keep.
        if (cut.onConnection == 1) {
            EXPECT_EQ(&cut, &run.requests.front()) << "the write went on a fresh connection\n" << said;
        }
        EXPECT_EQ(run.code, 6) << said;
        EXPECT_NE(run.error.find("closed the connection before its reply was complete."), std::string::npos)
            << said;
        EXPECT_NE(run.error.find(kMayHaveBeenApplied), std::string::npos) << said;
        EXPECT_EQ(said.find("The change was applied."), std::string::npos) << said;
        EXPECT_EQ(said.find("Nothing was written."), std::string::npos) << said;
    }
}

TEST(UnansweredWrites, ALastWriteWhoseConnectionDiesIsSentOnceAndMayHaveBeenApplied) {
    // The writes before it took: the run says what was applied, and that the last may have been,
    // never that it wasn't made.
    constexpr std::size_t kNone = 1000;
    std::size_t several = 0;
    for (const WritingCommand& c : WritingInvocations()) {
        std::vector<std::string> written;
        for (const RecordedRequest& request : RunCut(c, kNone).requests)
            if (IsWrite(c, request)) written.push_back(TargetOf(request));
        if (written.size() < 2) continue;
        ++several;
        SCOPED_TRACE(std::string(c.name) + ": " + written.back() + " unanswered");
        const WritingRun run = RunCut(c, written.size() - 1);
        const std::string said = run.out + run.error;
        std::size_t sent = 0;
        for (const RecordedRequest& request : run.requests) sent += IsWrite(c, request);
        EXPECT_EQ(sent, written.size()) << said;
        EXPECT_NE(run.code, 0) << said;
        EXPECT_NE(said.find(kMayHaveBeenApplied), std::string::npos) << said;
        // What took is said: by the line that says the change was applied, or by the line made of
        // what was sent.
        EXPECT_TRUE(said.find("The change was applied.") != std::string::npos ||
                    (!c.said.empty() && said.find(c.said) != std::string::npos))
            << said;
        EXPECT_EQ(said.find(" was not "), std::string::npos) << said;
        EXPECT_EQ(said.find(" wasn't "), std::string::npos) << said;
        EXPECT_EQ(said.find("Nothing was written."), std::string::npos) << said;
    }
    EXPECT_GT(several, 5u);
}

TEST(UnansweredWrites, TheTableHoldsEveryCommandThatWrites) {
    std::set<std::string> listed;
    for (const WritingCommand& c : WritingInvocations()) listed.insert(c.name);
    for (const std::string& words : WritingCommandsOfTheTree())
        EXPECT_TRUE(listed.contains(words)) << "'" << words << "' writes and is not in the table";
}

}  // namespace
}  // namespace duvran::cli
