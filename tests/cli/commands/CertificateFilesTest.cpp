// The certificate blocks found in PEM text as written, and fingerprints of typed text and of PEM
// and DER files.
#include "cli/commands/CertificateFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/base/CliError.h"
#include "platform/crypto/Sha256.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace duvran::cli {
namespace {

using testing::TempDir;
using testing::TestAuthority;

const TestAuthority& Ca() {
    static const TestAuthority ca = TestAuthority::Root("Partner CA");
    return ca;
}
const TestAuthority& OtherCa() {
    static const TestAuthority ca = TestAuthority::Root("Other CA");
    return ca;
}

// The PEM text without its final line break, as a block's text runs.
std::string Block(const std::string& pem) {
    return pem.substr(0, pem.find_last_not_of('\n') + 1);
}

std::string WithCrLf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Relabelled(const std::string& pem, const std::string& label) {
    std::string out = pem;
    for (const std::string marker : {"BEGIN ", "END "}) {
        const auto at = out.find(marker + "CERTIFICATE");
        out.replace(at + marker.size(), 11, label);
    }
    return out;
}

TEST(CertificateFiles, FindsCertificateBlocksAsWritten) {
    const std::string a = Ca().Own().certificatePem;
    const std::string b = OtherCa().Own().certificatePem;
    const std::string key = Ca().Own().keyPem;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"a key block then a certificate, CRLF kept", WithCrLf("notes\n" + key + a), {WithCrLf(Block(a))}},
        {"two certificates in order", a + "between\n" + b, {Block(a), Block(b)}},
        {"a trusted certificate", Relabelled(a, "TRUSTED CERTIFICATE"), {}},
        {"an X509 certificate", Relabelled(a, "X509 CERTIFICATE"), {}},
        {"lower-case label", Relabelled(a, "certificate"), {}},
        {"unterminated", a.substr(0, a.find("-----END")), {}},
        {"a mismatched end", a.substr(0, a.find("-----END")) + "-----END PRIVATE KEY-----\n", {}},
        {"a begin marker inside a line", "x " + a, {}},
        {"a body that is no base64 (it runs into the next begin line): the scan goes on after it",
         "-----BEGIN CERTIFICATE-----\n" + b.substr(b.find('\n') + 1, 64) + "\n" + a,
         {Block(a)}},
        {"no blocks", "just text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateFiles::PemCertificates(c.text), c.blocks);
    }
}

TEST(CertificateFiles, ManyBeginLinesWithoutEndStayLinear) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "-----BEGIN L" + std::to_string(i) + "-----\nAAAA\n";
    text += Ca().Own().certificatePem;
    EXPECT_EQ(CertificateFiles::PemCertificates(text).size(), 1u);
}

TEST(CertificateFiles, FirstReadsTheFirstBlockOnly) {
    const std::string a = Ca().Own().certificatePem;
    const auto first = CertificateFiles::First(OtherCa().Own().keyPem + a + OtherCa().Own().certificatePem);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Fingerprint(), crypto::Certificate::FromPem(a)->Fingerprint());
    // A block that is base64 but no certificate: the later block is not tried.
    EXPECT_FALSE(
        CertificateFiles::First("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + a));
    EXPECT_FALSE(CertificateFiles::First("no certificate"));
}

TEST(CertificateFiles, ReadPemTakesRelativePathsAgainstTheBase) {
    const TempDir dir;
    const std::string a = Ca().Own().certificatePem;
    const std::string full = dir.Write("certs/a.pem", "\xEF\xBB\xBF" + a);
    dir.Write("certs/key.pem", Ca().Own().keyPem);
    EXPECT_EQ(CertificateFiles::ReadPem("certs/a.pem", dir.Path()), std::vector<std::string>{Block(a)});
    EXPECT_EQ(CertificateFiles::ReadPem(full, "/nowhere"), std::vector<std::string>{Block(a)});
    EXPECT_EQ(CertificateFiles::ReadPem("certs/key.pem", dir.Path()), std::vector<std::string>{});
    EXPECT_EQ(CertificateFiles::ReadPem("certs/missing.pem", dir.Path()), std::nullopt);
    try {
        CertificateFiles::ReadPem("certs", dir.Path());
        ADD_FAILURE() << "a folder was read";
    } catch (const CliException& failure) {
        EXPECT_EQ(failure.Error().ExitCode, ExitCodes::kBadInput);
        EXPECT_EQ(failure.Error().Message, "Can't read 'certs': Is a directory.");
    }
}

TEST(CertificateFiles, FingerprintOfTextAndFiles) {
    const TempDir dir;
    const std::string pem = Ca().Own().certificatePem;
    const auto certificate = crypto::Certificate::FromPem(pem);
    const std::string der = certificate->ToDer();
    const std::string expected = crypto::ToHex(crypto::Sha256(der));
    std::string colons;
    for (std::size_t i = 0; i < expected.size(); i += 2) {
        if (i > 0) colons += ':';
        colons += expected.substr(i, 2);
    }
    std::transform(colons.begin(), colons.end(), colons.begin(), [](char c) { return std::toupper(c); });
    dir.Write("ca.pem", pem);
    dir.Write("ca.der", der);
    dir.Write("notes.txt", "no certificate here");
    dir.Write(expected.substr(1), pem);  // 63 digits: a file name
    dir.Write(expected + "0", pem);      // 65 digits: a file name
    const std::string other(64, 'a');
    dir.Write(other, pem);  // 64 digits: never read

    struct Case {
        std::string text;
        std::optional<std::string> fingerprint;
    };
    const Case cases[] = {
        {expected, expected},           {colons, expected},         {other, other},
        {expected.substr(1), expected}, {expected + "0", expected}, {"ca.pem", expected},
        {"ca.der", expected},           {dir / "ca.der", expected}, {"notes.txt", std::nullopt},
        {"missing.pem", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CertificateFiles::Fingerprint(c.text, dir.Path()), c.fingerprint);
    }
}

}  // namespace
}  // namespace duvran::cli
