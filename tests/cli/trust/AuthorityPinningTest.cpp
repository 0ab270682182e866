// Pinned platform authorities end to end: the authority file a context names, the check the hub
// client installs from it, and what the HTTPS test hub's certificates make of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/trust/AuthorityFiles.h"
#include "cli/trust/PinnedAuthority.h"
#include "cli/trust/ServerCertificateCheck.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using crypto::Certificate;
using testing::HubReply;
using testing::IssuedCertificate;
using testing::TempDir;
using testing::TestHub;
using testing::TlsIdentity;

Certificate Of(const std::string& pem) {
    return *Certificate::FromPem(pem);
}

// What the context pins: the authority's file written as login writes it, then read back.
std::optional<std::string> PinnedThrough(const TempDir& config,
                                         const std::optional<std::string>& authorityPem) {
    if (!authorityPem) return std::nullopt;
    // The fingerprint names the file, and Read checks the content against that name, so it is
    // computed from the very certificate that is written.
    std::string fingerprint = PinnedAuthority::Fingerprint(Of(*authorityPem));
    AuthorityFiles::Write(config.Path(), fingerprint, *authorityPem);
    return AuthorityFiles::Read(config.Path(), fingerprint);
}

// Each row makes a real HTTPS connection. A server is accepted when its chain ends at the pinned
// authority or at one the machine trusts, and either way its leaf must name the host called. A pin
// adds a way in and takes none away: with R' pinned, a chain to R still passes where the machine
// trusts R.
TEST(AuthorityPinning, OnlyAChainToThePinnedAuthorityOrOneTheMachineTrustsIsAccepted) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    const std::string& r = pki.r.Own().certificatePem;
    const std::string& r2 = pki.r2.Own().certificatePem;
    const std::string& i = pki.i.Own().certificatePem;
    const std::string& i2 = pki.i2.Own().certificatePem;
    // The three leaves share the subject "hub". forAnotherName differs from forThisHost only in
    // the name it is issued for, so its refusal tests the name check alone; underR2 has the right
    // name and must fail by its issuer.
    const IssuedCertificate forThisHost = pki.i.Leaf("hub", {"127.0.0.1"});
    const IssuedCertificate forAnotherName = pki.i.Leaf("hub", {"hub.elsewhere.example"});
    const IssuedCertificate underR2 = pki.i2.Leaf("hub", {"127.0.0.1"});

    struct Case {
        const char* name;
        TlsIdentity server;
        std::optional<std::string> pinned;
        std::string machineTrusts;  // empty: the machine's own store, which knows none of these
        bool accepted;
    } cases[] = {
        {"pinned R, leaf and I sent", {forThisHost, {i}}, r, "", true},
        {"no pin", {forThisHost, {i}}, std::nullopt, "", false},
        {"pinned R, a leaf for another name", {forAnotherName, {i}}, r, "", false},
        {"pinned R, a chain to R' with R's subject", {underR2, {i2}}, r, "", false},
        {"pinned R', a chain to R", {forThisHost, {i}}, r2, "", false},
        {"the machine trusts R, no pin", {forThisHost, {i}}, std::nullopt, r, true},
        {"the machine trusts R, R' pinned", {forThisHost, {i}}, r2, r, true},
        {"the machine trusts R, a leaf for another name", {forAnotherName, {i}}, std::nullopt, r, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub({.https = true, .identity = c.server});
        // The reply is set up for refused rows too, so an empty request list there means that the
        // client stopped before sending, not that the hub had no answer.
        hub.Always("GET", "/api/v1/version",
                   [](const auto&) { return HubReply::Json(200, R"({"productVersion":"1.4.0"})"); });
        TempDir config;

        DuvranClientOptions options;
        options.server = hub.Url();
        options.loginCommand = "duvran login " + hub.Url();
        // The handler gets the PEM read back from the authority file rather than the row's own
        // text, so a mistake in writing or reading it would show up here as a refused server.
        options.tlsCheck = ServerCertificateCheck::Handler(PinnedThrough(config, c.pinned));
        options.trustedAuthoritiesPem = c.machineTrusts;
        DuvranClient client(std::move(options));
        ApiResponse reply = client.Get("api/v1/version");

        if (c.accepted) {
            ASSERT_TRUE(reply.Ok()) << reply.Error->Message;
            EXPECT_EQ(reply.Body, R"({"productVersion":"1.4.0"})");
            EXPECT_EQ(hub.Requests().size(), 1u);
        } else {
            ASSERT_FALSE(reply.Ok());
            // The whole error is compared, including the login command from the options. The exit
            // code is checked as a number besides, because the comparison alone would still pass
            // if Untrusted changed its code.
            EXPECT_EQ(*reply.Error, ApiFailure::Untrusted(hub.Url(), "duvran login " + hub.Url()));
            EXPECT_EQ(reply.Error->ExitCode, 6);
            EXPECT_TRUE(hub.Requests().empty());
        }
    }
}

TEST(AuthorityFiles, OneFilePerFingerprintInTheAuthoritiesFolder) {
    TempDir config;
    // Nothing has made this folder inside the temporary one, so the first Write has to create it
    // as well as the authorities folder below it.
    const std::string home = config / "duvran";
    const std::string r = testing::Pinning().r.Own().certificatePem;
    const std::string fingerprint = Of(r).Fingerprint();
    EXPECT_EQ(AuthorityFiles::PathOf(home, fingerprint), home + "/authorities/" + fingerprint + ".pem");

    EXPECT_EQ(AuthorityFiles::Read(home, fingerprint), std::nullopt);  // no folder yet
    AuthorityFiles::Write(home, fingerprint, "stale");
    AuthorityFiles::Write(home, fingerprint, r);  // replaces the file whole
    EXPECT_EQ(files::ReadAllBytes(AuthorityFiles::PathOf(home, fingerprint)), r);
    EXPECT_EQ(AuthorityFiles::Read(home, fingerprint), r);
    struct stat folder {};
    ASSERT_EQ(::stat((home + "/authorities").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The PEM is a good one, so the exception is down to the fingerprint: Write refuses the form
    // with colons and capitals instead of normalising it.
    EXPECT_THROW(AuthorityFiles::Write(home, "AB:CD", r), std::invalid_argument);
}

// A missing file reads as nullopt, but one that is there with the wrong content throws, so a
// damaged pin stops the command instead of passing for no pin.
TEST(AuthorityFiles, AFileThatDoesNotHoldItsAuthorityFailsTheCommand) {
    TempDir config;
    const std::string r = testing::Pinning().r.Own().certificatePem;
    const std::string r2 = testing::Pinning().r2.Own().certificatePem;
    const std::string fingerprint = Of(r).Fingerprint();
    const std::string path = AuthorityFiles::PathOf(config.Path(), fingerprint);
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"not PEM", "not a certificate\n", "Can't read '" + path + "': it holds no PEM certificate."},
        {"another authority under its name", r2,
         "Can't read '" + path + "': its certificate doesn't have the fingerprint in its name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.Write("authorities/" + fingerprint + ".pem", c.content);
        try {
            AuthorityFiles::Read(config.Path(), fingerprint);
            ADD_FAILURE() << "read";
        } catch (const CliException& refusal) {
            EXPECT_EQ(refusal.Error(), CliError(8, c.message));
        }
    }
}

TEST(PinnedAuthority, NormalisedFingerprintsCompareWithTheCertificates) {
    Certificate r = Of(testing::Pinning().r.Own().certificatePem);
    const std::string fingerprint = PinnedAuthority::Fingerprint(r);
    // Two hex digits for each of 32 bytes. The loop below takes the digits in pairs, so a wrong
    // length ends the test here.
    ASSERT_EQ(fingerprint.size(), 64u);
    std::string typed;
    // Builds the form with colons and capitals: "ab12cd" would become "AB:12:CD". A colon goes
    // before each pair but the first, so 64 digits get 31 colons, 95 characters in all.
    for (std::size_t at = 0; at < fingerprint.size(); at += 2) {
        if (!typed.empty()) typed += ':';
        typed += static_cast<char>(std::toupper(fingerprint[at]));
        typed += static_cast<char>(std::toupper(fingerprint[at + 1]));
    }
    EXPECT_EQ(typed.size(), 95u);
    EXPECT_EQ(PinnedAuthority::Normalised(typed), fingerprint);
    // Only hex digits are kept: of "sha256" the s and h go and "a256" stays, and the spaces, "="
    // and "Zz" go too. A leading algorithm name is not recognised as one.
    EXPECT_EQ(PinnedAuthority::Normalised(" sha256 = Zz "), "a256");
    EXPECT_EQ(PinnedAuthority::Normalised(""), "");
}

TEST(PinnedAuthority, TheProbeOfAnHttpAddressMakesNoConnection) {
    TestHub hub;
    // The first address belongs to a running hub, so a request sent to it would show up in the
    // list checked at the end.
    for (std::string server : {hub.Url(), std::string("127.0.0.1:1234"), std::string("ftp://127.0.0.1/")}) {
        SCOPED_TRACE(server);
        EXPECT_EQ(PinnedAuthority::ProbeServer(server, {}, {}), std::nullopt);
    }
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(PinnedAuthority, TheProbeSeesTheChainErrorsTheLeafAndTheHubsAuthority) {
    // Self-signed, but for the right address: the untrusted chain is the one thing wrong, so
    // Errors must hold ChainErrors and no name error beside it.
    const IssuedCertificate self = testing::TestAuthority::SelfSigned("hub", {"127.0.0.1"});
    TestHub hub({.https = true, .identity = TlsIdentity{self, {}}});
    // The PEM's body is no real certificate, so the test passes only if the probe hands the text
    // on without parsing it. The reply has no revocation list, which must read as nullopt.
    hub.On("GET", "/api/v1/settings/install/authority",
           HubReply::Json(
               200, R"({"certificate":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",)"
                    R"("subject":"CN=Platform Authority","fingerprint":"ab12",)"
                    R"("notBefore":"2024-01-01T00:00:00Z","notAfter":"2034-01-01T00:00:00+01:00",)"
                    R"("names":["hub.example.com"],"serial":"7"})"));
    // A key is offered on purpose: the server isn't trusted yet, and the header checks at the end
    // show that the probe sends no Authorization.
    auto probe = PinnedAuthority::ProbeServer(hub.Url(), {{"DUVRAN_API_KEY", "k"}}, {});
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->Errors, crypto::TlsPolicyErrors::ChainErrors);
    EXPECT_EQ(probe->Presented, Of(self.certificatePem));
    EXPECT_TRUE(probe->Intermediates.empty());
    ASSERT_TRUE(probe->Authority.has_value());
    EXPECT_EQ(probe->Authority->certificate,
              "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(probe->Authority->subject, "CN=Platform Authority");
    EXPECT_EQ(probe->Authority->fingerprint, "ab12");
    EXPECT_EQ(probe->Authority->names, std::vector<std::optional<std::string>>{"hub.example.com"});
    EXPECT_EQ(probe->Authority->revocationList, std::nullopt);
    EXPECT_EQ(probe->Authority->notAfter.offsetMinutes, 60);

    auto requests = hub.Requests();
    // Unlike DuvranClient, the probe goes on past a chain error and asks for the authority, in one
    // request. An ASSERT, since requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.Header("Authorization"), std::nullopt);
    EXPECT_EQ(request.Header("Duvran-Position"), std::nullopt);
}

TEST(PinnedAuthority, TheProbeKeepsTheIntermediatesTheServerSent) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    const IssuedCertificate leaf = pki.i.Leaf("hub", {"127.0.0.1"});
    TestHub hub({.https = true, .identity = TlsIdentity{leaf, {pki.i.Own().certificatePem}}});
    hub.On("GET", "/api/v1/settings/install/authority", HubReply::Json(404, ""));

    auto probe = PinnedAuthority::ProbeServer(hub.Url(), {}, {});

    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->Errors, crypto::TlsPolicyErrors::ChainErrors);
    EXPECT_EQ(probe->Presented, Of(leaf.certificatePem));
    EXPECT_EQ(probe->Intermediates, std::vector<Certificate>{Of(pki.i.Own().certificatePem)});
    // What the probe brings back is enough to tie the leaf to a root that the server itself didn't
    // send.
    EXPECT_TRUE(crypto::ChainsTo(*probe->Presented, probe->Intermediates, Of(pki.r.Own().certificatePem)));
}

TEST(PinnedAuthority, TheProbeWithoutAnAuthorityOrWithoutAnAnswer) {
    const IssuedCertificate self = testing::TestAuthority::SelfSigned("hub", {"127.0.0.1"});
    {
        SCOPED_TRACE("refused: a probe without an authority, below the address's path");
        TestHub hub({.https = true, .identity = TlsIdentity{self, {}}});
        hub.On("GET", "/hub/api/v1/settings/install/authority",
               HubReply::Json(404, R"({"code":"not_found"})"));
        // The hub's address ends in a slash, so this makes "/hub" its path, and the API path has
        // to be added below that instead of replacing it.
        auto probe = PinnedAuthority::ProbeServer(hub.Url() + "hub", {}, {});
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->Errors, crypto::TlsPolicyErrors::ChainErrors);
        EXPECT_EQ(probe->Authority, std::nullopt);
        // Shows that the 404 was really fetched, so the missing authority isn't the result of
        // asking at another path.
        EXPECT_EQ(hub.Unused(), 0u);
    }
    {
        SCOPED_TRACE("not JSON");
        TestHub hub({.https = true, .identity = TlsIdentity{self, {}}});
        hub.On("GET", "/api/v1/settings/install/authority",
               HubReply::Text(200, "<html></html>", "text/html"));
        auto probe = PinnedAuthority::ProbeServer(hub.Url(), {}, {});
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->Authority, std::nullopt);
    }
    {
        SCOPED_TRACE("a certificate for another name: no probe");
        const IssuedCertificate elsewhere =
            testing::TestAuthority::SelfSigned("hub", {"hub.elsewhere.example"});
        TestHub hub({.https = true, .identity = TlsIdentity{elsewhere, {}}});
        // A wrong name ends the probe before it asks for anything. Pinning couldn't help here,
        // since a pin doesn't excuse the name.
        EXPECT_EQ(PinnedAuthority::ProbeServer(hub.Url(), {}, {}), std::nullopt);
        EXPECT_TRUE(hub.Requests().empty());
    }
    {
        SCOPED_TRACE("nothing listening");
        // A failed connection gives nullopt and no exception, the same result as a wrong name or
        // an address that isn't https.
        EXPECT_EQ(PinnedAuthority::ProbeServer(
                      "https://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/", {}, {}),
                  std::nullopt);
    }
}

}  // namespace
}  // namespace duvran::cli
