// kamelets pull run whole against the test hub: the refusal inside an integration directory, the
// files written (one per name, the later text winning, links never followed), the table and the
// next step, names that can't be file names, and the real kamelets of the corpus byte for byte.
#include "cli/develop/KameletPull.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/ShellWords.h"
#include "platform/json/Writer.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Route the pull reads for project 'shop'. Later pages are this route with "?after=" added, so a
// test stubs one reply for each page.
constexpr std::string_view kLocal = "/api/v1/projects/shop/kamelets/_local";

// Builds one item of the hub's reply. Name and yaml go through the JSON writer, so line breaks,
// quotes or "../" in them arrive unchanged; source is pasted in as it is and must need no
// escaping.
std::string Kamelet(std::string_view name, std::string_view source, std::string_view yaml) {
    return R"({"name":)" + json::Write(json::Value::String(name)) + R"(,"source":")" + std::string(source) +
           R"(","yaml":)" + json::Write(json::Value::String(yaml)) + "}";
}

// Wraps JSON objects that are already written. A comma goes before each item but the first, and no
// items give {"items":[]}.
std::string Items(const std::vector<std::string>& items) {
    std::string body = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    return body + "]}";
}

// Hub and shell joined by a context whose project is shop, which is why the commands below name no
// project. Both members are built before the constructor's body hands them to OnHub.
struct OnPullHub {
    OnPullHub() { OnHub(shell, hub, "shop"); }
    // The folder above the working directory, where a typed "../kamelets" ends up.
    std::string Root() const { return fs::path(shell.WorkingDirectory()).parent_path().string(); }

    TestHub hub;
    TestShell shell;
};

TEST(KameletPull, InsideAnIntegrationDirectoryIsRefusedBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // The directory as the message quotes it: what was typed, or "." when no argument was
        // given.
        std::string typed;
    } cases[] = {
        {"the integration directory itself", {"kamelets", "pull"}, "."},
        {"a folder that doesn't exist yet below it", {"kamelets", "pull", "kamelets/more"}, "kamelets/more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnPullHub on;
        // The manifest is what gets the pull refused: tests below that have none pull into a
        // folder of the working directory without complaint.
        on.shell.WriteFile("integration.yaml", "name: orders\n");
        auto run = on.shell.Run(c.arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "error: '" + c.typed + "' is inside the integration directory '" +
                                 on.shell.WorkingDirectory() +
                                 "', so an apply would upload the kamelets.\n"
                                 "       Pull into a directory beside the integration.\n"
                                 "       Example:\n"
                                 "         duvran kamelets pull ../kamelets\n");
        // For "kamelets/more" this shows that the parent wasn't made either.
        EXPECT_FALSE(fs::exists(on.shell.WorkingDirectory() + "/kamelets"));
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(KameletPull, WritesOneFilePerNameBesideTheIntegration) {
    OnPullHub on;
    on.shell.WriteFile("integration.yaml", "name: orders\n");
    const std::string folder = on.Root() + "/kamelets";
    fs::create_directories(folder);
    {
        // The old text is longer than the "platform: 2" that replaces it, so a write that didn't
        // cut the file first would leave a tail behind.
        std::ofstream old(folder + "/my-source.kamelet.yaml");
        old << "an older text, longer than the new one\n";
    }
    // my-source comes twice, first from the project and then embedded. The later item must win
    // both in the file and in the SOURCE column. The Link target has no leading slash, yet the
    // next request must go to the full route.
    on.hub.On("GET", std::string(kLocal),
              HubReply::Json(200, Items({Kamelet("my-source", "project", "project: 1\n"),
                                         Kamelet("log-sink", "embedded", "sink: true\n"),
                                         Kamelet("my-source", "embedded", "platform: 2\n")}))
                  .With("Link", "<api/v1/projects/shop/kamelets/_local?after=b>; rel=\"next\""));
    // The last page has no Link, which ends the reading. Its kamelet has an empty text and still
    // gets a file.
    on.hub.On("GET", std::string(kLocal) + "?after=b",
              HubReply::Json(200, Items({Kamelet("x_1", "project", "")})));

    auto run = on.shell.Run({"kamelets", "pull", "../kamelets"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Rows are sorted by name: log-sink is second in the reply and first here. FILE keeps the
    // folder as typed, while the next step gives the full path, because that command is run from
    // another directory.
    EXPECT_EQ(run.Out,
              "NAME        SOURCE     FILE\n"
              "log-sink    embedded   ../kamelets/log-sink.kamelet.yaml\n"
              "my-source   embedded   ../kamelets/my-source.kamelet.yaml\n"
              "x_1         project    ../kamelets/x_1.kamelet.yaml\n"
              "\n"
              "To run an integration with these kamelets, run this in its directory:\n"
              "  camel run * --local-kamelet-dir " +
                  ShellWords::Word(folder) + "\n");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(testing::ReadFile(folder + "/my-source.kamelet.yaml"), "platform: 2\n");
    EXPECT_EQ(testing::ReadFile(folder + "/log-sink.kamelet.yaml"), "sink: true\n");
    EXPECT_EQ(testing::ReadFile(folder + "/x_1.kamelet.yaml"), "");
    // Two requests in page order, and nothing asked after the page without a Link.
    EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{"GET " + std::string(kLocal),
                                                      "GET " + std::string(kLocal) + "?after=b"}));
}

// The folder is named with a space, so the printed command must quote it to stay one word in a
// shell. The table's path isn't quoted.
TEST(KameletPull, TheNextStepQuotesAFolderWithSpaces) {
    OnPullHub on;
    on.hub.On("GET", std::string(kLocal), HubReply::Json(200, Items({Kamelet("a", "project", "a\n")})));
    auto run = on.shell.Run({"kamelets", "pull", "my kamelets", "--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Without headers the columns are as wide as the rows need: "a" takes one character and then
    // the gap of three, not the four that NAME would take.
    EXPECT_EQ(run.Out,
              "a   project   my kamelets/a.kamelet.yaml\n\n"
              "To run an integration with these kamelets, run this in its directory:\n"
              "  camel run * --local-kamelet-dir \"" +
                  on.shell.WorkingDirectory() + "/my kamelets\"\n");
}

TEST(KameletPull, ANameThatCantBeAFileNameWritesNothing) {
    // A dot, a step up out of the folder, and no name at all.
    for (const char* name : {"my.source", "../x", ""}) {
        SCOPED_TRACE(name);
        OnPullHub on;
        // The good kamelet comes first, so a pull that wrote files while it checked names would
        // leave good.kamelet.yaml behind. Names must be checked before the folder is made.
        on.hub.On(
            "GET", std::string(kLocal),
            HubReply::Json(200, Items({Kamelet("good", "project", "g\n"), Kamelet(name, "project", "x\n")})));
        auto run = on.shell.Run({"kamelets", "pull", "out"});
        EXPECT_EQ(run.ExitCode, 8);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "error: Kamelet '" + std::string(name) +
                                 "' can't be written to a file: its name isn't valid.\n"
                                 "       Report this to the platform's operators.\n");
        EXPECT_FALSE(fs::exists(on.shell.WorkingDirectory() + "/out"));
        EXPECT_FALSE(fs::exists(on.Root() + "/x.kamelet.yaml"));
    }
}

TEST(KameletPull, APlantedLinkIsNeverWrittenThrough) {
    OnPullHub on;
    const std::string folder = on.shell.WorkingDirectory() + "/out";
    fs::create_directories(folder);
    const std::string elsewhere = on.Root() + "/elsewhere.txt";
    { std::ofstream(elsewhere) << "kept\n"; }
    // The link sits at the very path kamelet 'a' is to be written to, and its target is outside
    // the pull's folder.
    fs::create_symlink(elsewhere, folder + "/a.kamelet.yaml");
    on.hub.On("GET", std::string(kLocal), HubReply::Json(200, Items({Kamelet("a", "project", "new\n")})));
    auto run = on.shell.Run({"kamelets", "pull", "out"});
    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Error.find("a.kamelet.yaml"), std::string::npos) << run.Error;
    // The exit code alone wouldn't show this: the text behind the link must still be the old one.
    EXPECT_EQ(testing::ReadFile(elsewhere), "kept\n");
}

TEST(KameletPull, AFailedReadIsTheHubsFailure) {
    OnPullHub on;
    on.hub.On("GET", std::string(kLocal),
              HubReply::Json(404, R"({"code":"not_found","detail":"No project."})"));
    auto run = on.shell.Run({"kamelets", "pull", "out"});
    EXPECT_EQ(run.ExitCode, 4);
    // The folder is made only once the hub has answered, so a failed read leaves nothing on disk.
    EXPECT_FALSE(fs::exists(on.shell.WorkingDirectory() + "/out"));
}

TEST(KameletPull, TheCorpusKameletsAreWrittenByteForByte) {
    OnPullHub on;
    std::vector<fs::path> files;
    for (auto& file : testing::CorpusFiles("kamelets", ".yaml")) {
        // The listing is asked for by the wider ending ".yaml"; this keeps the files that end as a
        // pull would name them, so the suffix can be cut off below.
        if (file.filename().string().ends_with(KameletPull::kFileSuffix)) files.push_back(std::move(file));
    }
    // Guards the loops below, which would pass without checking a thing if the corpus weren't
    // found. The number has to follow the corpus when kamelets are added or removed.
    ASSERT_EQ(files.size(), 250u);
    // Pages of 50, as a hub would page a long list.
    constexpr std::size_t kPage = 50;
    // 250 files make five pages, starting at 0, 50, 100, 150 and 200.
    for (std::size_t start = 0; start < files.size(); start += kPage) {
        std::vector<std::string> items;
        for (std::size_t i = start; i < std::min(files.size(), start + kPage); ++i) {
            std::string name = files[i].filename().string();
            // Cuts the suffix off to get the kamelet's name; the pull puts it back, so the written
            // file has the corpus file's name again.
            name.resize(name.size() - KameletPull::kFileSuffix.size());
            items.push_back(Kamelet(name, "embedded", testing::ReadFile(files[i])));
        }
        // The first page is the bare route; the second is "?after=50", the same text the first
        // page's Link gives.
        const std::string route = std::string(kLocal) + (start ? "?after=" + std::to_string(start) : "");
        auto reply = HubReply::Json(200, Items(items));
        // The page starting at 200 gets no Link, since 200 + 50 isn't below 250, and the reading
        // ends there.
        if (start + kPage < files.size())
            reply.With("Link", "<api/v1/projects/shop/kamelets/_local?after=" +
                                   std::to_string(start + kPage) + ">; rel=\"next\"");
        on.hub.On("GET", route, std::move(reply));
    }
    auto run = on.shell.Run({"kamelets", "pull", "catalog", "-q"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(testing::ReadFile(on.shell.WorkingDirectory() + "/catalog/" + file.filename().string()),
                  testing::ReadFile(file));
    }
}

}  // namespace
}  // namespace duvran::cli
