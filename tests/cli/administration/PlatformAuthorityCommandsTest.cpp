// platform authority get run whole against the test hub, with a context that has no key: the
// certificate written as PEM or DER or printed, its computed fingerprint and what it may sign, the
// refusals before any request, and replies whose certificate doesn't bear out their words.
#include "cli/administration/PlatformAuthorityCommands.h"

#include <gtest/gtest.h>

#include <ctime>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"
#include "platform/crypto/Certificate.h"
#include "platform/files/Files.h"
#include "platform/json/Value.h"
#include "support/TestCertificates.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestAuthority;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kRoute = "/api/v1/settings/install/authority";

const TestAuthority& Ca() {
    static const TestAuthority ca = TestAuthority::Root("Platform CA");
    return ca;
}

crypto::Certificate CaCertificate() {
    return *crypto::Certificate::FromPem(Ca().Own().certificatePem);
}

std::string Q(const std::string& text) {
    return Records::Compact(json::Value::String(text));
}

// The hub's reply on the authority; `fingerprint` as the hub states it, left out when none.
std::string View(const std::vector<std::string>& names, std::optional<std::string> revocationList,
                 std::optional<std::string> fingerprint) {
    std::string json =
        R"({"certificate":)" + Q(Ca().Own().certificatePem) + R"(,"subject":)" + Q(CaCertificate().Subject());
    if (fingerprint) json += R"(,"fingerprint":)" + Q(*fingerprint);
    json += R"(,"notBefore":"2024-01-01T00:00:00+00:00","notAfter":"2034-01-01T00:00:00+00:00","names":[)";
    for (std::size_t i = 0; i < names.size(); ++i) json += (i > 0 ? "," : "") + Q(names[i]);
    json += "]";
    if (revocationList) json += R"(,"revocationList":)" + Q(*revocationList);
    return json + "}";
}

// A hub that answers with the reply, and a shell whose context "local" is on it without a key.
struct OnAuthorityHub {
    explicit OnAuthorityHub(const std::string& reply) : OnAuthorityHub(HubReply::Json(200, reply)) {}
    explicit OnAuthorityHub(HubReply reply) {
        hub.On("GET", std::string(kRoute), std::move(reply));
        StoreContexts(shell, {ContextOn("local", hub.Url())}, "local");
    }
    testing::RunResult Run(std::vector<std::string> words) {
        words.insert(words.begin(), {"platform", "authority", "get"});
        return shell.Run(words);
    }
    std::optional<std::string> File(const std::string& name) const {
        const std::string path = files::JoinPath(shell.WorkingDirectory(), name);
        if (!files::IsFile(path)) return std::nullopt;
        return files::ReadAllBytes(path);
    }

    TestHub hub;
    TestShell shell;
};

TEST(PlatformAuthorityGet, RefusesBeforeAnyRequest) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {{"--format", "PEM"}, "error: unknown --format 'PEM': use pem or der.\n"},
        {{"--format", "der"},
         "error: --format der needs --to.\n"
         "       Add --to, such as --to platform-authority.crt.\n"},
        {{"--to", ""},
         "error: Option '--to' needs a value.\n"
         "       To see options, run:\n"
         "         duvran platform authority get --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnAuthorityHub on(View({}, std::nullopt, std::nullopt));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(PlatformAuthorityGet, WritesDerAndSaysWhatItMaySign) {
    const std::string fingerprint = CaCertificate().Fingerprint();
    OnAuthorityHub on(View({"a", "b"}, "http://h/crl", fingerprint));
    const auto run = on.Run({"--to", "auth.crt", "--format", "der"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    ASSERT_EQ(on.hub.Requests().size(), 1u);
    EXPECT_EQ(on.hub.Requests()[0].method + " " + on.hub.Requests()[0].target, "GET " + std::string(kRoute));
    EXPECT_EQ(on.hub.Requests()[0].Header("Authorization"), std::nullopt);
    EXPECT_EQ(on.File("auth.crt"), CaCertificate().ToDer());
    EXPECT_EQ(run.Out,
              "Platform authority CN=Platform CA, O=Duvran Tests written to auth.crt as DER. SHA-256 "
              "fingerprint " +
                  fingerprint + ". Signs only names under a, b. Revocation list: http://h/crl.\n");
    EXPECT_EQ(run.Error, "");
}

TEST(PlatformAuthorityGet, PrintsThePemAndTheSummaryApart) {
    // The hub's fingerprint may be left out: the one shown is computed anyway.
    OnAuthorityHub on(View({}, std::nullopt, std::nullopt));
    const auto run = on.Run({});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, Ca().Own().certificatePem);
    EXPECT_EQ(run.Error, "SHA-256 fingerprint " + CaCertificate().Fingerprint() +
                             ". No name constraints: a machine that trusts it trusts it for any name.\n");
}

TEST(PlatformAuthorityGet, WritesPemAsSentAndJsonPrintsOnlyTheReply) {
    const std::string reply = View({"a"}, std::nullopt, CaCertificate().Fingerprint());
    {
        OnAuthorityHub on(reply);
        const auto run = on.Run({"--to", "./ca.pem"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.File("ca.pem"), Ca().Own().certificatePem);
        EXPECT_EQ(run.Out,
                  "Platform authority CN=Platform CA, O=Duvran Tests written to ./ca.pem as PEM. SHA-256 "
                  "fingerprint " +
                      CaCertificate().Fingerprint() + ". Signs only names under a.\n");
    }
    OnAuthorityHub on(reply);
    const auto run = on.Run({"-o", "json", "--to", "f"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.File("f"), Ca().Own().certificatePem);
    EXPECT_EQ(run.Out, Records::Compose(reply, OutputFormat::Json));
    EXPECT_EQ(run.Error, "");
}

TEST(PlatformAuthorityGet, RefusesAReplyItsCertificateDoesntBearOut) {
    const std::string right = CaCertificate().Fingerprint();
    const std::string other =
        crypto::Certificate::FromPem(TestAuthority::Root("Other CA").Own().certificatePem)->Fingerprint();
    std::string upper;
    for (std::size_t i = 0; i < right.size(); i += 2) {
        upper += (i > 0 ? ":" : "") + right.substr(i, 2);
    }
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        std::string reply;
        int exitCode;
    };
    const Case cases[] = {
        {"another certificate's fingerprint", View({}, std::nullopt, other), ExitCodes::kUnavailable},
        {"an empty fingerprint", View({}, std::nullopt, ""), ExitCodes::kUnavailable},
        {"no certificate",
         R"({"certificate":"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"})",
         ExitCodes::kUnavailable},
        {"a reply that is no authority", R"({"certificate":5})", ExitCodes::kUnavailable},
        {"the right one in upper case with colons", View({}, std::nullopt, upper), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnAuthorityHub on(c.reply);
        on.shell.WriteFile("auth.crt", "old");
        const auto run = on.Run({"--to", "auth.crt"});
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.exitCode == 0) {
            EXPECT_EQ(on.File("auth.crt"), Ca().Own().certificatePem);
            continue;
        }
        EXPECT_EQ(on.File("auth.crt"), "old");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')), "error: Unexpected reply from the server.");
    }
}

// Only the certificate that was fingerprinted may leave: a certificate text that holds anything
// else that begins a block writes nothing and prints nothing of it, whatever the output.
TEST(PlatformAuthorityGet, RefusesACertificateTextThatHoldsMoreThanOneBlock) {
    const std::string pem = Ca().Own().certificatePem;
    const std::string key = Ca().Own().keyPem;
    const std::string second = TestAuthority::Root("Second CA").Own().certificatePem;
    struct Case {
        const char* name;
        std::string certificate;
    };
    const Case cases[] = {
        {"a second, unverified authority", pem + second},
        {"a private key after it", pem + key},
        {"a private key before it", key + pem},
        {"a begin line of a block that never ends", pem + "-----BEGIN PRIVATE KEY-----\nc2VjcmV0\n"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"--to", "auth.pem"}, std::vector<std::string>{},
              std::vector<std::string>{"-o", "json"}}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(words.size()) + " words");
            OnAuthorityHub on(R"({"certificate":)" + Q(c.certificate) + "}");
            const auto run = on.Run(words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable);
            EXPECT_EQ(on.File("auth.pem"), std::nullopt);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Error.find("PRIVATE"), std::string::npos);
            EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')), "error: Unexpected reply from the server.");
        }
    }
}

// A text around the one certificate that is no block stays out of the file and the output.
TEST(PlatformAuthorityGet, WritesAndPrintsOnlyTheCertificateBlock) {
    const std::string pem = Ca().Own().certificatePem;
    const std::string reply = R"({"certificate":)" + Q("note: before\n" + pem + "after\n") + "}";
    {
        OnAuthorityHub on(reply);
        const auto run = on.Run({"--to", "auth.pem"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.File("auth.pem"), pem);
    }
    {
        OnAuthorityHub on(reply);
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, pem);
    }
    OnAuthorityHub on(reply);
    const auto run = on.Run({"-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, Records::Compose(R"({"certificate":)" + Q(pem) + "}", OutputFormat::Json));
}

// A text that is the one block, with or without white space around it, is printed and written as
// the hub sent it: no line break added, none taken away.
TEST(PlatformAuthorityGet, TheHubsTextOfTheOneBlockIsKeptByteForByte) {
    std::string block = Ca().Own().certificatePem;
    while (block.ends_with('\n')) block.pop_back();
    std::string crlf;
    for (char c : block) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& sent : {block, "\n" + block + "\n\n", crlf + "\r\n", " \t\n" + block + "\n \n"}) {
        SCOPED_TRACE(Q(sent));
        const std::string reply = R"({"certificate":)" + Q(sent) + "}";
        {
            OnAuthorityHub on(reply);
            const auto run = on.Run({});
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_EQ(run.Out, sent);
        }
        {
            OnAuthorityHub on(reply);
            const auto run = on.Run({"--to", "auth.pem"});
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            EXPECT_EQ(on.File("auth.pem"), sent);
        }
        OnAuthorityHub on(reply);
        const auto run = on.Run({"-o", "json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, Records::Compose(reply, OutputFormat::Json));
    }
}

// What the view does not declare is never printed: the stored authority holds its private key, and
// a reply that carries it along, under any name, shows none of it.
TEST(PlatformAuthorityGet, JsonPrintsOnlyWhatTheViewDeclares) {
    const std::string reply =
        R"({"certificate":)" + Q(Ca().Own().certificatePem) +
        R"(,"privateKey":"PRIVATE-1","names":["a"],"issued":[{"key":"PRIVATE-2"}],)"
        R"("spec":{"key":"PRIVATE-3"},"revocationList":"http://h/crl","KEY":"PRIVATE-4"})";
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        OnAuthorityHub on(reply);
        const auto run = on.Run({"-o", format});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("PRIVATE"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out, Records::Compose(
                               R"({"certificate":)" + Q(Ca().Own().certificatePem) +
                                   R"(,"names":["a"],"revocationList":"http://h/crl"})",
                               std::string_view(format) == "json" ? OutputFormat::Json : OutputFormat::Yaml));
    }
}

// Many begin lines whose bodies never decode: the scan stays linear in the text.
TEST(PlatformAuthorityGet, ManyBeginLinesAreScannedInLinearTime) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "-----BEGIN CERTIFICATE-----\n";
    text += "-----END CERTIFICATE-----\n";
    OnAuthorityHub on(R"({"certificate":)" + Q(text) + "}");
    const auto started = std::clock();
    const auto run = on.Run({});
    const double seconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable);
    EXPECT_LT(seconds, 1.0);
}

TEST(PlatformAuthorityGet, AFileThatCantBeWrittenIsAFileProblem) {
    OnAuthorityHub on(View({}, std::nullopt, std::nullopt));
    const auto run = on.Run({"--to", "missing/auth.crt"});
    EXPECT_EQ(run.ExitCode, ExitCodes::kBadInput);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(on.File("missing/auth.crt"), std::nullopt);
}

TEST(PlatformAuthorityGet, AHubRefusalIsPrintedAsSuch) {
    OnAuthorityHub on(HubReply::Status(404));
    const auto run = on.Run({});
    EXPECT_EQ(run.ExitCode, ExitCodes::kNotFound);
    EXPECT_EQ(run.Out, "");
}

}  // namespace
}  // namespace duvran::cli
