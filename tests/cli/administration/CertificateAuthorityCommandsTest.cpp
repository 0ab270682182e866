// The certificate authority commands run whole against the test hub: the stored authority read
// before a write and sent back with only what the options change, the refusals before anything is
// written, and the removal.
#include "cli/administration/CertificateAuthorityCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// One route for the read, the write and the removal; the method tells them apart.
constexpr const char* kRoute = "/api/v1/settings/install/certificates/authorities/x";
// Holds two things that must not come back in a PUT: the name, which the route already carries,
// and "other" inside the binding, which stands for a field the command doesn't know.
constexpr const char* kStored =
    R"({"name":"x","acme":"https://ca.example/dir","externalAccount":{"keyId":"kid","key":"eab","other":1},)"
    R"("trust":["T1"],"names":["a.example","b.example"],"orders":"backend","clientCertificates":false})";
// Deliberately not what most cases send: the printed result is taken from this reply, so its names
// and its "site" show up whatever the request held.
constexpr const char* kWritten =
    R"({"name":"x","acme":"https://ca.example/dir","names":["a.example","b.example"],"orders":"site"})";

// Ends without a newline; the callers add one between and after blocks when they write a file.
std::string Block(std::string_view body) {
    return "-----BEGIN CERTIFICATE-----\n" + std::string(body) + "\n-----END CERTIFICATE-----";
}

// The block as a JSON string's content.
std::string InJson(std::string_view body) {
    // The same text as Block gives, but with each newline written as a backslash and an n, as it
    // stands in the request body. The two have to be changed together.
    return "-----BEGIN CERTIFICATE-----\\n" + std::string(body) + "\\n-----END CERTIFICATE-----";
}

struct OnAuthorityHub {
    OnAuthorityHub() { OnHub(shell, hub); }
    RunResult Run(Words words) {
        words.insert(words.begin(), {"certificates", "authority"});
        return shell.Run(words);
    }
    // Gives the first PUT's body, or an empty string when nothing was written, so comparing it
    // with an expected body also proves that a write took place.
    std::string Put() const {
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") return request.body;
        return "";
    }
    TestHub hub;
    TestShell shell;
};

TEST(CertificateAuthorityCommands, SetSendsTheStoredAuthorityWithWhatTheOptionsChange) {
    struct Case {
        std::string name;
        Words options;
        // Compared as text, so the order of the fields matters as well as their values.
        std::string body;
    };
    const std::string binding = R"("externalAccount":{"keyId":"kid","key":"eab"})";
    // "a,b" and " c ," become a, b and c: split at commas, trimmed, empty parts dropped. The new
    // key id k2 keeps the stored key "eab". With both client certificate switches given, the
    // positive one wins.
    const Case cases[] = {
        {"orders only",
         {"--orders", "site"},
         R"({"acme":"https://ca.example/dir","names":["a.example","b.example"],)" + binding +
             R"(,"trust":["T1"],"orders":"site","clientCertificates":false})"},
        {"names split and repeated, key id over the stored secret, both switches",
         {"--names", "a,b", "--names", " c ,", "--eab-key-id", "k2", "--client-certificates",
          "--no-client-certificates"},
         R"({"acme":"https://ca.example/dir","names":["a","b","c"],"externalAccount":{"keyId":"k2","key":"eab"},)"
         R"("trust":["T1"],"orders":"backend","clientCertificates":true})"},
        {"trust files replace the stored list",
         {"--trust", "three.pem", "--trust", "one.pem", "--no-client-certificates"},
         R"({"acme":"https://ca.example/dir","names":["a.example","b.example"],)" + binding +
             R"(,"trust":[")" + InJson("QQ==") + R"(",")" + InJson("Qg==") + R"(",")" + InJson("Qw==") +
             R"(",")" + InJson("RA==") + R"("],"orders":"backend","clientCertificates":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnAuthorityHub on;
        // Three certificates in one file and one in the other: given in that order they become
        // four separate entries, and the stored "T1" is gone. Files add to each other but replace
        // the stored list.
        on.shell.WriteFile("three.pem", Block("QQ==") + "\n" + Block("Qg==") + "\n" + Block("Qw==") + "\n");
        on.shell.WriteFile("one.pem", Block("RA==") + "\n");
        on.hub.On("GET", kRoute, HubReply::Json(200, kStored));
        on.hub.On("PUT", kRoute, HubReply::Json(200, kWritten));
        Words words{"set", "x"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Put(), c.body);
        // The same text for each case, even the one that sends names a, b and c with orders
        // "backend", because it describes the hub's reply and not the request.
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() +
                               "\ncertificate authority x changed (signs a.example, b.example)\n"
                               "Sites order certificates from it.\n");
        // The write carries no condition on the version that was read.
        for (const auto& request : on.hub.Requests())
            EXPECT_FALSE(request.Header("If-Match")) << request.method;
    }
}

TEST(CertificateAuthorityCommands, AddStartsFromNothing) {
    OnAuthorityHub on;
    // For add a 404 is the expected answer: it means the name is free.
    on.hub.On("GET", kRoute, HubReply::Json(404, R"({"title":"not found"})"));
    on.hub.On("PUT", kRoute,
              HubReply::Json(200, R"({"name":"x","names":["c.example"],"orders":"backend","clientCertificates":true})"));
    const auto run = on.Run({"add", "x", "--acme", "https://ca.example/dir", "--names", "c.example",
                             "--client-certificates", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Without a stored authority the orders default to "backend", and the binding and trust list
    // that weren't given are left out instead of being sent empty.
    EXPECT_EQ(on.Put(), R"({"acme":"https://ca.example/dir","names":["c.example"],"orders":"backend",)"
                        R"("clientCertificates":true})");
    // With -o json the messages go to standard error, which leaves standard output to the record.
    // The second half of the last sentence comes from clientCertificates being true in the reply.
    EXPECT_EQ(run.Error,
              "Target: " + on.hub.Url() +
                  "\ncertificate authority x added (signs c.example)\n"
                  "The hub orders certificates from it, and it may sign APIM's client certificates.\n");
    EXPECT_NE(run.Out.find("c.example"), std::string::npos);
}

// A refusal writes nothing; one the words alone make (a new authority's request, a trust file) is
// made before the authority is read.
TEST(CertificateAuthorityCommands, RefusalsWriteNothing) {
    struct Case {
        std::string name;
        Words words;
        // What the hub would answer to the read. In the cases that never read, it has no effect on
        // the result.
        int storedStatus;
        int exitCode;
        std::string error;
        bool read = false;  // the stored authority was read first
    };
    // Names made only of commas count as not given at all. A key id alone is enough for set when a
    // secret is stored, but a new authority has no secret to keep, so there both options are
    // required.
    const Case cases[] = {
        {"add of an existing one",
         {"add", "x", "--acme", "u", "--names", "n"},
         200,
         1,
         "error: Certificate authority 'x' already exists.\n       To change it instead, run:\n"
         "         duvran certificates authority set x\n",
         true},
        {"names only commas",
         {"add", "x", "--acme", "u", "--names", ",,"},
         404,
         2,
         "error: --acme and --names are required.\n       Example:\n         duvran certificates authority "
         "add x --acme "
         "https://acme.example.com/directory --names corp.example --trust ca.pem\n"},
        {"a missing trust file",
         {"set", "x", "--trust", "f.pem"},
         200,
         2,
         "error: 'f.pem' isn't a PEM certificate file.\n"},
        {"a key id alone without a stored binding",
         {"add", "x", "--acme", "u", "--names", "n", "--eab-key-id", "k"},
         404,
         2,
         "error: --eab-key-id and --eab-secret are both required for a new binding.\n"},
        {"set of a missing one", {"set", "x", "--orders", "site"}, 404, 4, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnAuthorityHub on;
        on.hub.On("GET", kRoute, HubReply::Json(c.storedStatus, c.storedStatus == 200 ? kStored : "{}"));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        if (!c.error.empty()) {
            EXPECT_EQ(run.Error, c.error);
        }
        // Compares the whole list: one GET at most, which rules out a PUT in each case.
        EXPECT_EQ(Sent(on.hub), c.read ? Words{std::string("GET ") + kRoute} : Words{});
    }
}

TEST(CertificateAuthorityCommands, RemovePrintsNoRecord) {
    OnAuthorityHub on;
    // The hub answers with a record, yet even under -o json none is printed: standard output stays
    // empty and the result line goes to standard error.
    on.hub.On("DELETE", kRoute, HubReply::Json(200, R"({"name":"x"})"));
    const auto run = on.Run({"remove", "x", "--yes", "-o", "json", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "Target: " + on.hub.Url() + "\ncertificate authority x removed\n");
    // The removal needs no read first, and --yes lets it go ahead without a question.
    EXPECT_EQ(Sent(on.hub), Words{std::string("DELETE ") + kRoute});
}

TEST(CertificateAuthorityCommands, RemoveAsksOnATerminal) {
    OnAuthorityHub on;
    // The question is put on a terminal, and the answer "n" is waiting as input.
    on.shell.Terminals(true, true, true).Input("n\n");
    const auto run = on.Run({"remove", "x"});
    // Declining isn't a failure: the command ends with 0 and sends nothing.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("Remove certificate authority 'x'? [y/N] "), std::string::npos) << run.Out;
    EXPECT_TRUE(Sent(on.hub).empty());
}

}  // namespace
}  // namespace duvran::cli
