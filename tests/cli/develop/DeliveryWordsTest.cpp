// The develop and deploy-and-run words: two spellings of one verb send the same requests, the local
// words need no context, and the hub words refuse without one.
#include <gtest/gtest.h>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Each spelling runs in its own pass, and the requests its hub recorded are kept in `sent`, index
// 0 for "create version" and 1 for "version create", to be compared after the loop.
TEST(DeliveryWords, CreateVersionHasTwoSpellings) {
    std::vector<std::vector<std::string>> sent;
    for (const auto& words :
         {std::vector<std::string>{"create", "version"}, std::vector<std::string>{"version", "create"}}) {
        // A new hub and shell per pass keep the first spelling's requests out of the second's
        // record.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        // The canned reply is an error and the result of the run is dropped, since only what was
        // sent matters here. Both passes must get the same reply, or the requests could differ for
        // a reason other than the spelling.
        hub.On("POST", "/api/v1/projects/shop/integrations/orders/versions",
               HubReply::Json(503, R"({"code":"x"})"));
        // The verb goes first and the shared arguments follow, so the first pass runs: create
        // version shop/orders --camel-version 4.8.0.
        std::vector<std::string> line = words;
        line.insert(line.end(), {"shop/orders", "--camel-version", "4.8.0"});
        shell.Run(line);
        sent.push_back(Sent(hub));
    }
    // Without this check, two spellings that both sent nothing would compare equal and pass.
    EXPECT_FALSE(sent[0].empty());
    EXPECT_EQ(sent[0], sent[1]);
}

// OnHub is not called here, so the shell has no hub set up for any of the three commands.
TEST(DeliveryWords, LocalWordsNeedNoContextAndHubWordsDo) {
    TestShell shell;
    shell.WriteFile("x.yaml", "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\nspec: {}\n");
    for (const auto& line :
         {std::vector<std::string>{"validate", "-f", "x.yaml"}, std::vector<std::string>{"init", "orders"}}) {
        SCOPED_TRACE(line.front());
        const auto run = shell.Run(line);
        // Only the absence of this message is checked; the exit code of a local word is left open.
        EXPECT_EQ(run.Error.find("No server given"), std::string::npos) << run.Error;
    }
    // The test writes no file named "x", so the missing context has to be reported even though the
    // file is absent too.
    const auto diff = shell.Run({"diff", "-f", "x"});
    EXPECT_EQ(diff.ExitCode, 2);
    EXPECT_NE(diff.Error.find("No server given and no current context."), std::string::npos) << diff.Error;
}

// A word without an action would print its help and end 0, as if it had done its work.
TEST(DeliveryWords, EveryWordHasAnAction) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    // The list is kept by hand: a new word is covered only once its path is added here.
    const std::vector<std::vector<std::string_view>> words = {{"init"},
                                                              {"validate"},
                                                              {"apply"},
                                                              {"diff"},
                                                              {"run"},
                                                              {"dev", "run"},
                                                              {"kamelets", "pull"},
                                                              {"status"},
                                                              {"logs"},
                                                              {"invoke"},
                                                              {"export"},
                                                              {"versions"},
                                                              {"version", "create"},
                                                              {"version", "compare"},
                                                              {"create", "version"},
                                                              {"get", "integrations"},
                                                              {"describe", "integration"},
                                                              {"delete", "integration"},
                                                              {"get", "kamelets"},
                                                              {"describe", "kamelet"},
                                                              {"delete", "kamelet"},
                                                              {"get", "versions"},
                                                              {"get", "camel-lines"},
                                                              {"describe", "version"},
                                                              {"deploy"},
                                                              {"promote"},
                                                              {"rollback"},
                                                              {"stop"},
                                                              {"start"},
                                                              {"restart"},
                                                              {"undeploy"},
                                                              {"get", "deployments"},
                                                              {"describe", "deployment"},
                                                              {"get", "fleet"}};
    for (const auto& path : words) {
        // The label joins the first and last word, which is the full path only while paths have
        // one or two words.
        SCOPED_TRACE(std::string(path.front()) + (path.size() > 1 ? " " + std::string(path.back()) : ""));
        // The walk goes down from the root one word at a time; these raw pointers borrow from
        // `tree`, which must outlive them.
        const cmdline::Command* command = tree.Root.get();
        for (std::string_view word : path) {
            const cmdline::Command* next = nullptr;
            for (const auto& child : command->Subcommands()) {
                if (child->HasName(word)) next = child.get();
            }
            // This must be fatal, because the next step would dereference null. It ends the whole
            // test, so paths after an unknown word are not checked.
            ASSERT_NE(next, nullptr);
            command = next;
        }
        // Only the command at the end of a path needs an action: for "get fleet" that is "fleet",
        // while "get" is merely passed through. A failure here lets the loop go on, so one run
        // reports every word that lacks one.
        EXPECT_NE(command->GetAction(), nullptr);
    }
}

}  // namespace
}  // namespace duvran::cli
