// Every writing command whose target is written "[project/]name", run whole against the test hub
// with the project left out of the argument and set by DUVRAN_PROJECT instead: the target line says
// where the project came from, never "argument" for a project no argument named.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

std::size_t WordsOf(std::string_view name) {
    std::istringstream words{std::string(name)};
    std::size_t count = 0;
    for (std::string word; words >> word;) ++count;
    return count;
}

// The project of a "project/name" word, or none.
std::optional<std::string> ProjectOf(std::string_view word) {
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    for (const char c : word.substr(0, slash)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    }
    return std::string(word.substr(0, slash));
}

TEST(TargetLines, AProjectNoArgumentNamedIsShownWithItsOwnSource) {
    for (WritingCommand c : WritingCommands()) {
        const std::size_t at = WordsOf(c.name);
        if (at >= c.words.size()) continue;
        const auto project = ProjectOf(c.words[at]);
        if (!project) continue;
        c.words[at].erase(0, project->size() + 1);
        SCOPED_TRACE(std::string(c.name) + " " + c.words[at]);
        TestHub hub;
        TestShell shell;
        shell.Variable("DUVRAN_PROJECT", *project);
        OnHub(shell, hub);
        WriteRowFiles(shell);
        AnswerReads(hub, c.reads);
        TakeEveryWrite(hub);

        const auto run = shell.Run(c.words);

        const std::string said = run.Out + run.Error;
        EXPECT_EQ(said.find("project " + *project + " (argument)"), std::string::npos) << said;
        EXPECT_NE(said.find("Target: " + hub.Url() + ", project " + *project + " (DUVRAN_PROJECT)"),
                  std::string::npos)
            << said;
    }
}

}  // namespace
}  // namespace duvran::cli
