// versions, version create, describe version and get camel-lines run whole against the test hub:
// the order and the 'latest' mark, the failed builds, where each version runs, the create body and
// its refusal, one version in detail and the default Camel line.
#include <gtest/gtest.h>

#include "cli/develop/IntegrationVerbs.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kOrders = "/api/v1/projects/shop/integrations/orders";

// Registers no routes of its own, so each test lists the replies that it relies on.
struct OnVersionHub {
    OnVersionHub() { OnHub(shell, hub, "shop"); }
    void Json(std::string_view target, std::string body, int status = 200) {
        hub.On("GET", std::string(target), HubReply::Json(status, std::move(body)));
    }
    TestHub hub;
    TestShell shell;
};

// The versions arrive in ascending order, so the expected table proves a sort. 1.10.0 tells number
// order from text order, since as text it would fall below 1.2.0. Just 1.2.0 has a bundle digest;
// the other two count as failed builds, one with a note and one without.
const std::string kVersions =
    R"({"items":[{"spec":{"version":"1.2.0","bundleDigest":"sha256:a","note":"n","camelVersion":"4.8.0"}},)"
    R"({"spec":{"version":"1.3.0","note":"x"}},{"spec":{"version":"1.10.0"}}]})";
// A reply body, not a target. prod follows 'latest' while dev and qa are pinned, so the DEPLOYED
// IN column has to resolve 'latest' to a version first.
const std::string kStatus =
    R"({"items":[{"environment":"prod","spec":{"version":"latest"}},{"environment":"dev","spec":{"version":"1.10.0"}},)"
    R"({"environment":"qa","spec":{"version":"1.2.0"}}]})";

// 'latest' marks the highest version that was built, not the highest number: 1.10.0 and 1.3.0 have
// no digest, so the mark falls on 1.2.0. prod is therefore listed there next to qa, which pins the
// same version.
TEST(IntegrationVersions, HighestFirstWithLatestMarkedAndFailedBuildsNamed) {
    for (const char* word : {"versions", "get"}) {
        SCOPED_TRACE(word);
        OnVersionHub on;
        on.Json(std::string(kOrders) + "/versions", kVersions);
        on.Json(std::string(kOrders) + "/status", kStatus);
        std::vector<std::string> line{word};
        if (std::string_view(word) == "get") line.push_back("versions");
        line.push_back("shop/orders");
        auto run = on.shell.Run(line);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "VERSION          CAMEL   CREATED   BY   NOTE               DEPLOYED IN\n"
                  "1.10.0           -       -         -    build failed       dev\n"
                  "1.3.0            -       -         -    build failed (x)   -\n"
                  "1.2.0 (latest)   4.8.0   -         -    n                  prod, qa\n");
    }
    // `-q` prints bare versions in the same order, without the 'latest' mark. Failed builds are
    // still listed.
    OnVersionHub quiet;
    quiet.Json(std::string(kOrders) + "/versions", kVersions);
    quiet.Json(std::string(kOrders) + "/status", kStatus);
    auto names = quiet.shell.Run({"versions", "orders", "-q"});
    EXPECT_EQ(names.Out, "1.10.0\n1.3.0\n1.2.0\n");
}

// An empty list is a success with exit code 0. The sentence goes to stderr, so a script reading
// stdout gets nothing rather than a table header.
TEST(IntegrationVersions, NoVersionSaysSo) {
    OnVersionHub on;
    on.Json(std::string(kOrders) + "/versions", R"({"items":[]})");
    on.Json(std::string(kOrders) + "/status", R"({"items":[]})");
    auto run = on.shell.Run({"versions", "shop/orders"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "Integration shop/orders has no version.\n");
}

// A missing option and an empty value are refused alike with exit code 2, in both word orders of
// the command.
TEST(IntegrationVersions, CreateNeedsACamelVersion) {
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"version", "create", "shop/orders"},
          std::vector<std::string>{"create", "version", "shop/orders", "--camel-version", ""}}) {
        OnVersionHub on;
        auto run = on.shell.Run(line);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error,
                  "error: --camel-version <version> is required.\n"
                  "       To list the Camel versions, run:\n"
                  "         duvran get camel-lines\n");
        // The refusal comes before any traffic, so nothing can have been created on the hub.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// Optional fields that were not given are left out of the body instead of being sent empty. An
// empty `--note` counts as not given, and `--reason` travels in a header, not in the body.
TEST(IntegrationVersions, CreatePostsOnlyWhatWasGiven) {
    const std::string built =
        R"([{"kind":"integration","name":"orders","project":"shop","outcome":"updated"}])";
    for (const char* word : {"create", "version"}) {
        SCOPED_TRACE(word);
        OnVersionHub on;
        on.hub.On("POST", std::string(kOrders) + "/versions", HubReply::Json(200, built));
        std::vector<std::string> line = std::string_view(word) == "create"
                                            ? std::vector<std::string>{"create", "version"}
                                            : std::vector<std::string>{"version", "create"};
        for (const char* more : {"shop/orders", "--camel-version", "4.8.0", "--note", "", "--reason", "why"})
            line.push_back(more);
        auto run = on.shell.Run(line);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // ASSERT rather than EXPECT, because the lines below index the first request and must not
        // run when there is none.
        ASSERT_EQ(on.hub.Requests().size(), 1u);
        EXPECT_EQ(on.hub.Requests()[0].body, R"({"camelVersion":"4.8.0"})");
        EXPECT_EQ(on.hub.Requests()[0].Header("Duvran-Reason"), "why");
        // `rfind` with position 0 can match just at the start, so this is a prefix check: the
        // target line must come first, and what follows it is left open. "(argument)" tells that
        // the project came from `shop/orders`.
        EXPECT_EQ(run.Out.rfind("Target: " + on.hub.Url() + ", project shop (argument)\n", 0), 0u) << run.Out;
    }
    OnVersionHub full;
    // The hub answers 200 but reports the outcome "refused". The exit code 1 below therefore
    // follows the outcome in the body, not the HTTP status.
    full.hub.On(
        "POST", std::string(kOrders) + "/versions",
        HubReply::Json(200, R"([{"kind":"integration","name":"orders","outcome":"refused","error":"no"}])"));
    auto refused = full.shell.Run({"version", "create", "orders", "--camel-version", "4.8.0", "--version",
                                   "2.0.0", "--note", "n", "-o", "json"});
    EXPECT_EQ(refused.ExitCode, 1);
    ASSERT_EQ(full.hub.Requests().size(), 1u);
    EXPECT_EQ(full.hub.Requests()[0].body, R"({"camelVersion":"4.8.0","version":"2.0.0","note":"n"})");
    // With `-o json` the target line must stay off stdout, where it would break the JSON for
    // whoever parses it.
    EXPECT_EQ(refused.Out.find("Target:"), std::string::npos);
}

// The default is named once beside the lines, not flagged on each one, so the mark comes from
// comparing versions: "4.8" gets the star and 4.4 gets "-".
TEST(IntegrationVersions, CamelLinesMarkTheDefault) {
    OnVersionHub on;
    on.Json(
        "/api/v1/camel-lines",
        R"({"lines":[{"version":"4.4","kameletsVersion":"4.4.0","launcherSha256":"ab","javaMin":17},)"
        R"({"version":"4.8","kameletsVersion":"4.8.1","launcherSha256":"cd","javaMin":21}],"default":"4.8"})");
    auto run = on.shell.Run({"get", "camel-lines"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "VERSION   KAMELETS   LAUNCHER   JAVA   DEFAULT\n"
              "4.4       4.4.0      ab         17     -\n"
              "4.8       4.8.1      cd         21     *\n");
}

// Each detail line depends on its value being in the reply, and the label column is as wide as the
// longest label shown. The full version pads to "Bundle digest:", the bare one to "Version:".
TEST(IntegrationVersions, DescribeVersionShowsTheManifestOnlyWhenThereIsOne) {
    OnVersionHub on;
    // `javaMin` is 0 on purpose: a zero that the manifest states is printed as "Java: 0" and not
    // treated as absent.
    on.Json(
        std::string(kOrders) + "/versions/1.2.0",
        R"({"uid":"v-1","name":"1.2.0","spec":{"version":"1.2.0","bundleDigest":"sha256:b","camelVersion":"4.8",)"
        R"("manifest":{"runtime":"camel-main","javaMin":0,"memoryMb":512,"declaredDependencies":["a:b:1"],)"
        R"("kamelets":[{"name":"k","source":"project","sha256":"s"}],"jars":[{"gav":"g:a:1","kind":"dep","sha256":"j"}]},)"
        R"("requirements":[{"identifier":"os","value":"linux"}],"variableNames":["v"]}})");
    auto run = on.shell.Run({"describe", "version", "shop/orders", "1.2.0"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Version:        shop/orders 1.2.0\n"
              "ID:             v-1\n"
              "Bundle digest:  sha256:b\n"
              "Runtime:        camel-main\n"
              "Camel:          4.8\n"
              "Java:           0\n"
              "Memory:         512 MB\n"
              "Dependencies:   a:b:1\n"
              "Requirements:   os=linux\n"
              "Variables:      v\n"
              "Kamelets:       k (project) s\n"
              "\n"
              "JARS\n"
              "JAR     KIND   SHA256\n"
              "g:a:1   dep    j\n");

    // No uid, digest or manifest, so the ID line, the manifest lines and the JARS table all
    // disappear. The note is printed as it stands, without the "build failed" wording that the
    // versions table puts around it.
    OnVersionHub bare;
    bare.Json(std::string(kOrders) + "/versions/1.3.0", R"({"name":"1.3.0","spec":{"version":"1.3.0","note":"x"}})");
    auto plain = bare.shell.Run({"describe", "version", "orders", "1.3.0"});
    EXPECT_EQ(plain.Out, "Version:  shop/orders 1.3.0\nNote:     x\n");
}

// The digest decides whether a version counts as built; the note alone never does. A built version
// shows its plain note, or nothing.
TEST(IntegrationVersions, NoteOfAVersion) {
    contracts::IntegrationVersionSpec built;
    built.bundleDigest = "sha256:a";
    EXPECT_EQ(IntegrationVerbs::Note(built), "");
    built.note = "n";
    EXPECT_EQ(IntegrationVerbs::Note(built), "n");
    contracts::IntegrationVersionSpec failed;
    // An empty digest means a failed build, just as a missing one does in the versions table
    // above. The note then moves into parentheses: "x" becomes "build failed (x)".
    failed.bundleDigest = "";
    EXPECT_EQ(IntegrationVerbs::Note(failed), "build failed");
    failed.note = "x";
    EXPECT_EQ(IntegrationVerbs::Note(failed), "build failed (x)");
}

}  // namespace
}  // namespace duvran::cli
