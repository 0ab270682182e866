// The README's first steps run as written: every command of its "First steps" section runs through
// the built program against a test hub that answers as a hub would, and prints exactly the lines
// the README shows under it, so the section can't go stale.
//
// How the section is read: it runs from the heading "## First steps" to the next "## " heading.
// Only fenced blocks whose info string is "console" count; each is a transcript. A line that starts
// with "$ " is a command; the lines after it, up to the next command or the end of the block, are
// what it prints, in the order a terminal shows them: a line marked "2> " (or "2>" alone, for an
// empty one) is printed on standard error, without the mark, and every other line on standard
// output. Each stream must print exactly its lines, in their order. Three commands are known:
//   $ duvran <words>          runs the program; words are split at blanks, so the README
//                             holds no quoting, and the hub address below stands for the test hub
//   $ export NAME=value       sets a variable for the commands after it
//   $ echo $?                 prints the exit code of the duvran command before it; without one,
//                             that command must exit with 0
// The commands run from the top of the source tree, in a configuration folder of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "process/RunningProgram.h"
#include "support/BuildPaths.h"
#include "support/Corpus.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::RecordedRequest;

// The hub the README logs in to; the test hub takes its place.
constexpr std::string_view kServer = "https://duvran.example.com";
constexpr std::string_view kServerHost = "duvran.example.com";

// The mark of a line that the README shows on standard error.
constexpr std::string_view kErrorMark = "2> ";

struct Step {
    int line = 0;         // in README.md, for the failure messages
    std::string command;  // without "$ "
    std::vector<std::string> printed;  // as the README shows them, marks and all
    std::vector<std::string> out;
    std::vector<std::string> error;
    int exitCode = 0;
};

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<Step> FirstSteps(std::string_view readme) {
    std::vector<Step> steps;
    bool inSection = false;
    bool inFence = false;
    bool transcript = false;
    int number = 0;
    for (const std::string& line : Lines(readme)) {
        ++number;
        if (!inFence && line.starts_with("## ")) {
            inSection = line == "## First steps";
            continue;
        }
        if (!inSection) continue;
        if (line.starts_with("```")) {
            inFence = !inFence;
            transcript = inFence && line == "```console";
            continue;
        }
        if (!transcript) continue;
        if (line.starts_with("$ ")) {
            steps.push_back({number, line.substr(2), {}, {}, {}, 0});
            continue;
        }
        if (steps.empty()) {
            ADD_FAILURE() << "README.md:" << number << ": printed lines before any command";
            continue;
        }
        steps.back().printed.push_back(line);
        if (line.starts_with(kErrorMark)) {
            steps.back().error.push_back(line.substr(kErrorMark.size()));
        } else if (line == kErrorMark.substr(0, 2)) {
            steps.back().error.emplace_back();
        } else {
            steps.back().out.push_back(line);
        }
    }
    // "echo $?" gives the exit code of the command before it and runs nothing itself.
    std::vector<Step> runs;
    for (Step& step : steps) {
        if (step.command != "echo $?") {
            runs.push_back(std::move(step));
            continue;
        }
        int code = -1;
        if (runs.empty() || !runs.back().command.starts_with("duvran ") || step.printed.size() != 1 ||
            std::from_chars(step.printed[0].data(), step.printed[0].data() + step.printed[0].size(), code)
                    .ec != std::errc()) {
            ADD_FAILURE() << "README.md:" << step.line
                          << ": echo $? needs a duvran command before it and prints one number";
            continue;
        }
        runs.back().exitCode = code;
    }
    return runs;
}

std::vector<std::string> Words(const Step& step, const std::string& server) {
    std::vector<std::string> words;
    std::istringstream in(step.command.substr(std::string_view("duvran ").size()));
    for (std::string word; in >> word;) {
        if (word.find_first_of("'\"\\$`<>|;&") != std::string::npos) {
            ADD_FAILURE() << "README.md:" << step.line << ": '" << word
                          << "' needs a shell; keep commands plain";
        }
        words.push_back(word == kServer ? server : word);
    }
    return words;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string Shown(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The current directory for the programs the test starts, put back afterwards.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& directory) : kept_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~InDirectory() { std::filesystem::current_path(kept_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::filesystem::path kept_;
};

// A hub with the project shop and the environment dev, one agent, and nothing of hello yet: it
// plans, takes the upload of, builds and deploys examples/hello, and serves its log lines.
class FirstStepsHub {
  public:
    explicit FirstStepsHub(const std::filesystem::path& example) {
        for (const auto& entry : std::filesystem::directory_iterator(example)) {
            digests_.insert("sha256:" + crypto::ToHex(crypto::Sha256(testing::ReadFile(entry.path()))));
        }
        Script();
    }

    testing::TestHub hub;

  private:
    static std::string Integration(std::string_view outcome) {
        return R"([{"kind":"integration","name":"hello","project":"shop","outcome":")" +
               std::string(outcome) + R"("}])";
    }

    static std::string Deployment() {
        return R"({"apiVersion":"duvran/v1","kind":"deployment","name":"hello","project":"shop",)"
               R"("environment":"dev","metadata":{"name":"hello","project":"shop","environment":"dev"},)"
               R"("spec":{"version":"latest","state":"started"},)"
               R"("status":{"running":0,"failed":0,"stopped":0,"total":1,"offline":0}})";
    }

    void Script() {
        const std::string source = "/api/v1/projects/shop/integrations/hello/source";
        hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
            return HubReply::Json(200,
                                  R"({"actor":{"kind":"api-key","id":"k1"},"email":"ci@example.com",)"
                                  R"("platformAdmin":false,"grants":[{"project":"shop","role":"editor"}]})");
        });
        hub.Always("GET", "/api/v1/environments/dev", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"apiVersion":"duvran/v1","kind":"environment","id":"dev",)"
                                       R"("metadata":{"name":"dev"},"spec":{"isProduction":false}})");
        });
        hub.Always("GET", "/api/v1/projects/shop", [](const RecordedRequest&) {
            return HubReply::Json(
                200, R"({"apiVersion":"duvran/v1","kind":"project","id":"shop","metadata":{"name":"shop"},"spec":{}})");
        });
        hub.Always("GET", "/api/v1/projects/shop/integrations/hello", [this](const RecordedRequest&) {
            if (!built_)
                return HubReply::Json(404,
                                      R"({"code":"not_found","message":"integration shop/hello not found"})");
            return HubReply::Json(200, R"({"apiVersion":"duvran/v1","kind":"integration","name":"hello",)"
                                       R"("project":"shop","metadata":{"name":"hello","project":"shop"},"spec":{}})");
        });
        // The declaration of the integration, planned or written.
        hub.Always("PUT", "/api/v1/configuration", [](const RecordedRequest& request) {
            const bool plan = request.query.find("dryRun=true") != std::string::npos;
            return HubReply::Json(200, Integration(plan ? "would-create" : "created"));
        });
        hub.Always("POST", source + "/missing", [this](const RecordedRequest& request) {
            std::lock_guard lock(mutex_);
            std::string missing;
            for (const auto& digest : digests_) {
                if (request.body.find(digest) == std::string::npos || stored_.contains(digest)) continue;
                missing += (missing.empty() ? "\"" : ",\"") + digest + "\"";
            }
            return HubReply::Json(200, "[" + missing + "]");
        });
        for (const auto& digest : digests_) {
            hub.Always("PUT", source + "/blobs/" + digest, [this, digest](const RecordedRequest& request) {
                if ("sha256:" + request.bodySha256 != digest)
                    return HubReply::Json(400, R"({"code":"digest_mismatch"})");
                std::lock_guard lock(mutex_);
                stored_.insert(digest);
                return HubReply::Status(201);
            });
        }
        hub.Always("PUT", source, [this](const RecordedRequest& request) {
            if (request.query.find("dryRun=true") != std::string::npos) {
                return HubReply::Json(200, R"({"outcome":"would-create","version":"1.0.0","files":[)"
                                           R"({"path":"application.properties","change":"added"},)"
                                           R"({"path":"integration.yaml","change":"added"},)"
                                           R"({"path":"route.camel.yaml","change":"added"}]})");
            }
            {
                std::lock_guard lock(mutex_);
                if (stored_ != digests_) return HubReply::Json(422, R"({"code":"blobs_missing"})");
            }
            built_ = true;
            return HubReply::Json(200, R"([{"kind":"integration","name":"hello","project":"shop",)"
                                       R"("outcome":"updated","version":"1.0.0","buildSeconds":8.4}])");
        });
        hub.Always(
            "GET", "/api/v1/projects/shop/integrations/hello/versions", [this](const RecordedRequest&) {
                if (!built_) return HubReply::Json(200, R"({"items":[]})");
                return HubReply::Json(200,
                                      R"({"items":[{"apiVersion":"duvran/v1","kind":"integration-version",)"
                                      R"("metadata":{"name":"1.0.0","project":"shop"},)"
                                      R"("spec":{"version":"1.0.0","bundleDigest":"sha256:0f3c9a"}}]})");
            });
        hub.Always("GET", "/api/v1/environments/dev/projects/shop/deployments",
                   [this](const RecordedRequest&) {
                       return HubReply::Json(
                           200, deployed_ ? R"({"items":[)" + Deployment() + "]}" : R"({"items":[]})");
                   });
        const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/hello";
        hub.Always("GET", deployment, [this](const RecordedRequest&) {
            if (!deployed_)
                return HubReply::Json(
                    404, R"({"code":"not_found","message":"deployment dev/shop/hello not found"})");
            return HubReply::Json(200, Deployment());
        });
        hub.Always("PATCH", deployment, [this](const RecordedRequest& request) {
            if (!built_ || request.body != R"({"version":"latest","state":"started"})") {
                return HubReply::Json(422, R"({"code":"invalid_spec"})");
            }
            const bool created = !deployed_.exchange(true);
            return HubReply::Json(created ? 201 : 200, Deployment());
        });
        hub.Always("GET", "/api/v1/agents", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge-1"}}]})");
        });
        hub.Always("GET", "/api/v1/logs", [this](const RecordedRequest& request) {
            if (!request.query.starts_with("project=shop&integration=hello&environment=dev&")) {
                return HubReply::Json(400, R"({"code":"bad_request"})");
            }
            std::string lines;
            if (deployed_) {
                for (const char* second : {"05", "10", "15"}) {
                    lines +=
                        R"({"_id":"l)" + std::string(second) + R"(","_time":"2026-01-05T10:00:)" + second +
                        R"(.004Z","severity_number":9,"service.name":"shop/hello",)"
                        R"("duvran.project.name":"shop","camel.routeId":"route1","duvran.agent.id":"a1",)"
                        R"("_msg":"Hello from duvran"})"
                        "\n";
                }
            }
            return HubReply::Text(200, lines, "application/x-ndjson");
        });
    }

    std::set<std::string> digests_;
    std::mutex mutex_;
    std::set<std::string> stored_;
    std::atomic<bool> built_ = false;
    std::atomic<bool> deployed_ = false;
};

TEST(FirstSteps, TheReadmesCommandsPrintWhatItShows) {
    const std::filesystem::path source(duvran::testing::SourceDirectory());
    const std::vector<Step> steps = FirstSteps(testing::ReadFile(source / "README.md"));
    std::vector<std::string> verbs;
    for (const Step& step : steps) {
        if (step.command.starts_with("duvran "))
            verbs.push_back(step.command.substr(0, step.command.find(' ', 7)));
    }
    // The walk the section promises a newcomer, in its order.
    ASSERT_EQ(verbs,
              (std::vector<std::string>{"duvran validate", "duvran login", "duvran apply", "duvran diff",
                                        "duvran apply", "duvran deploy", "duvran logs"}));

    FirstStepsHub on(source / "examples" / "hello");
    const std::string server = on.hub.TypedUrl();
    const std::string host = server.substr(server.find("://") + 3);
    testing::TempDir home;
    // A pipeline's: no session bus to find a keyring on, so the key goes to the credentials file.
    std::vector<std::string> environment = testing::OnTheirOwn(
        home,
        {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + (home / "runtime")});
    std::optional<std::string> key;
    InDirectory top(source);

    for (const Step& step : steps) {
        SCOPED_TRACE("README.md:" + std::to_string(step.line) + ": $ " + step.command);
        if (step.command.starts_with("export ")) {
            const std::string assignment = step.command.substr(7);
            ASSERT_NE(assignment.find('='), std::string::npos);
            if (assignment.starts_with("DUVRAN_API_KEY=")) key = assignment.substr(assignment.find('=') + 1);
            environment.push_back(assignment);
            continue;
        }
        ASSERT_TRUE(step.command.starts_with("duvran ")) << "only duvran, export and echo $? run";
        testing::RunningProgram program(Words(step, server), {.environment = environment});
        std::string out = program.Output();
        std::string error = program.Error();
        const auto code = program.Wait(30s);
        for (std::string* text : {&out, &error}) {
            EXPECT_TRUE(text->empty() || text->ends_with('\n')) << *text;
            ReplaceAll(*text, server, kServer);
            ReplaceAll(*text, host, kServerHost);
        }
        EXPECT_EQ(code, step.exitCode) << error;
        EXPECT_TRUE(Lines(out) == step.out && Lines(error) == step.error)
            << "The README shows:\n"
            << Shown(step.printed) << "The program printed on standard output:\n"
            << out << "and on standard error:\n"
            << error;
    }

    EXPECT_TRUE(on.hub.Unscripted().empty()) << ::testing::PrintToString(on.hub.Unscripted());
    ASSERT_TRUE(key.has_value()) << "the section logs in with DUVRAN_API_KEY";
    for (const RecordedRequest& request : on.hub.Requests()) {
        EXPECT_EQ(request.Header("Authorization"), "Bearer " + *key)
            << request.method << " " << request.target;
    }
}

}  // namespace
}  // namespace duvran
