// Actor e-mails: the directory read in batches of distinct IDs, refused and unreadable batches
// skipped, and the display text of stored actors and actor records.
#include "cli/kit/ActorEmails.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The IDs of one directory read, as the query carried them.
std::vector<std::string> IdsOf(const RecordedRequest& request) {
    // Undoes the URL encoding by hand and then cuts the list at its commas, so the tests compare
    // plain IDs in the order they were asked.
    std::string query = request.query;
    EXPECT_TRUE(query.starts_with("ids=")) << query;
    std::string decoded;
    // Starts at 4 to step over "ids=". In "ids=u1%2Cu2" the three characters "%2C" become one
    // comma, and i moves two further because the loop adds the third step. A '%' without two
    // characters behind it is kept as it stands.
    for (std::size_t i = 4; i < query.size(); ++i) {
        if (query[i] == '%' && i + 2 < query.size()) {
            decoded.push_back(static_cast<char>(std::stoi(query.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(query[i]);
        }
    }
    std::vector<std::string> ids;
    for (std::size_t start = 0;;) {
        const std::size_t comma = decoded.find(',', start);
        // At the last ID comma is npos, so the count is huge and substr stops at the end of the
        // text. An empty list therefore gives one empty ID, not none.
        ids.push_back(decoded.substr(start, comma - start));
        if (comma == std::string::npos) return ids;
        start = comma + 1;
    }
}

// "emails": reads the e-mails behind the actors the test gives and prints each one's text.
Client::TreeExtension EmailsOf(std::vector<std::string> actors, bool asIds = false) {
    return [actors = std::move(actors), asIds](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        // The verb holds a reference to the actors inside the outer closure, not a copy, so the
        // extension has to live until the command has run. The tests pass it straight to
        // shell.Run, which keeps it alive for that call.
        root.Add(CommandActions::OnServer(Verb::Named("emails", "Show who acted."), options, shell,
                                          [&actors, asIds](Session& call, const cmdline::ParseResult&) {
                                              // ReadIds takes directory IDs as they are, such as
                                              // "u7". Read takes stored actors such as "user:u1"
                                              // and works out which ID, if there is one, to ask
                                              // for.
                                              const ActorEmails emails =
                                                  asIds ? ActorEmails::ReadIds(call, actors)
                                                        : ActorEmails::Read(call, actors);
                                              for (const auto& actor : actors)
                                                  call.Shell.Out.WriteLine(emails.Of(actor));
                                              return 0;
                                          }));
    };
}

TEST(ActorEmails, DistinctIdsAreReadAHundredAtATime) {
    std::vector<std::string> ids;
    // Gives 256 entries for 250 distinct IDs: "u0" comes again after i = 0, 50, 100, 150 and 200,
    // and "u7" once at the end. The repeats fall a hundred or more entries apart, so dropping them
    // only within a batch would ask for "u0" again.
    for (int i = 0; i < 250; ++i) {
        ids.push_back("u" + std::to_string(i));
        if (i % 50 == 0) ids.push_back("u0");
    }
    ids.push_back("u7");
    TestHub hub;
    // An empty directory is enough here, since the test looks at the requests and not at the
    // printed text.
    hub.Always("GET", "/api/v1/users/_emails",
               [](const RecordedRequest&) { return HubReply::Json(200, "[]"); });
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"emails"}, EmailsOf(ids, true));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto requests = hub.Requests();
    // Stops the test on a wrong count, because the lines below index all three requests.
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> asked;
    for (const auto& request : requests) {
        EXPECT_EQ(request.path, "/api/v1/users/_emails");
        const auto batch = IdsOf(request);
        asked.insert(asked.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(IdsOf(requests[0]).size(), 100u);
    EXPECT_EQ(IdsOf(requests[1]).size(), 100u);
    EXPECT_EQ(IdsOf(requests[2]).size(), 50u);
    std::vector<std::string> expected;
    for (int i = 0; i < 250; ++i) expected.push_back("u" + std::to_string(i));
    // The batches put together give each ID once, in the order of first appearance.
    EXPECT_EQ(asked, expected);
}

TEST(ActorEmails, StoredActorsAreShownByTheirAddressesAndKeys) {
    TestHub hub;
    hub.On("GET", "/api/v1/users/_emails",
           HubReply::Json(
               200, R"([{"id":"u1","email":"ana@example.com","displayName":"Ana"},)"
                    R"({"id":"api-key:k1","email":"ana@example.com","displayName":"Ana","keyName":"ci"},)"
                    R"({"id":"api-key:k2","email":"bo@example.com","displayName":"Bo"}])"));
    TestShell shell;
    OnHub(shell, hub);

    // One actor for each way of being shown. "user:u9" is asked for but missing from the reply, so
    // it prints as stored; "break-glass:u1" prints the address of user u1; the empty actor prints
    // an empty line.
    auto run = shell.Run({"emails"}, EmailsOf({"user:u1", "api-key:k1", "api-key:k2", "agent:a1",
                                               "anonymous:x", "robot", "user:u9", "break-glass:u1", ""}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "ana@example.com\n"
              "ana@example.com (key 'ci' k1)\n"
              "bo@example.com (key k2)\n"
              "agent:a1\n"
              "nobody signed in\n"
              "robot\n"
              "user:u9\n"
              "ana@example.com\n"
              "\n");
    ASSERT_EQ(hub.Requests().size(), 1u);
    // A user is asked for by the bare ID, a key with its "api-key:" prefix. "break-glass:u1" comes
    // down to "u1", which is already in the list, and the agent, anonymous, "robot" and empty
    // actors aren't asked for.
    EXPECT_EQ(IdsOf(hub.Requests().front()),
              (std::vector<std::string>{"u1", "api-key:k1", "api-key:k2", "u9"}));
}

TEST(ActorEmails, ABatchThatIsRefusedOrUnreadableGivesNoEmails) {
    std::vector<std::string> actors;
    // 201 users make batches of 100, 100 and 1, so each of the three replies below answers one
    // batch, in the order they are set up.
    for (int i = 0; i < 201; ++i) actors.push_back("user:u" + std::to_string(i));
    TestHub hub;
    hub.On("GET", "/api/v1/users/_emails", HubReply::Json(500, R"({"code":"internal"})"));
    hub.On("GET", "/api/v1/users/_emails", HubReply::Json(200, R"({"not":"an array of records"})"));
    hub.On("GET", "/api/v1/users/_emails",
           HubReply::Json(200, R"([{"id":"u200","email":"last@example.com"}])"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"emails"}, EmailsOf(actors));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // A lost batch costs neither the exit code nor a warning: its actors are just printed as
    // stored.
    EXPECT_EQ(run.Error, "");
    EXPECT_TRUE(run.Out.starts_with("user:u0\nuser:u1\n")) << run.Out;
    // "u199" closes the second, unreadable batch and "u200" is alone in the third, which shows
    // that reading goes on after a failure.
    EXPECT_TRUE(run.Out.ends_with("user:u199\nlast@example.com\n")) << run.Out;
    EXPECT_EQ(hub.Requests().size(), 3u);
}

TEST(ActorEmails, ActorRecords) {
    ActorEmails emails;
    emails.Users["u1"] = "ana@example.com";
    // The map key is the bare key ID, while the record inside keeps the prefixed directory ID.
    emails.Keys["k1"] = contracts::UserEmail{"api-key:k1", "ana@example.com", "Ana", "old-name"};
    struct Case {
        const char* name;
        std::optional<contracts::Actor> actor;
        std::string shown;
    };
    const Case cases[] = {
        {"none", std::nullopt, ""},
        {"an agent with a display", contracts::Actor{"agent", "a1", "Site one", std::nullopt, std::nullopt},
         "Agent Site one"},
        {"an agent without", contracts::Actor{"agent", "a1", std::nullopt, std::nullopt, std::nullopt},
         "Agent a1"},
        {"a key with its own name", contracts::Actor{"api-key", "k1", std::nullopt, std::nullopt, "ci"},
         "ana@example.com (key 'ci' k1)"},
        {"a key without one", contracts::Actor{"api-key", "k1", std::nullopt, std::nullopt, std::nullopt},
         "ana@example.com (key 'old-name' k1)"},
        {"an unknown key", contracts::Actor{"api-key", "k9", std::nullopt, std::nullopt, "ci"}, "api-key:k9"},
        {"a user", contracts::Actor{"user", "u1", "Ana", std::nullopt, std::nullopt}, "ana@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer stands for a record without an actor and gives empty text. For a known
        // key, the name in the actor record wins over the directory's, so "ci" is shown and not
        // "old-name"; an unknown key falls back to "api-key:k9" without its name.
        EXPECT_EQ(emails.Of(c.actor ? &*c.actor : nullptr), c.shown);
    }
    EXPECT_EQ(emails.OfUser("u1"), "ana@example.com");
    // OfUser takes a bare user ID and gives that same ID back when no e-mail is known.
    EXPECT_EQ(emails.OfUser("u2"), "u2");
    EXPECT_EQ(ActorEmails::DirectoryIdOf("break-glass:b1"), "b1");
    EXPECT_EQ(ActorEmails::DirectoryIdOf("api-key:k1"), "api-key:k1");
    EXPECT_EQ(ActorEmails::DirectoryIdOf("agent:a1"), std::nullopt);
    // A prefix with nothing behind it names nobody, so there is no ID to ask the directory for.
    EXPECT_EQ(ActorEmails::DirectoryIdOf("user:"), std::nullopt);
}

}  // namespace
}  // namespace duvran::cli
