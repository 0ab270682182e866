// The certificate blocks found in PEM text as written, and fingerprints of typed text and of PEM
// and DER files.
#include "cli/kit/CertificateFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <set>
#include <stop_token>

#include "cli/base/Cancellation.h"
#include "cli/base/CliError.h"
#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/crypto/Sha256.h"
#include "platform/text/Base64.h"
#include "support/CertificateOptions.h"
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

// Keys behind a passphrase: PKCS #8 says so in its label, the older form in a header line.
constexpr const char* kEncryptedKey =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIFHDBOBgkqhkiG9w0BBQ0wQTApBgkqhkiG9w0BBQwwHAQI\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";
constexpr const char* kEncryptedLegacyKey =
    "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,5D1E64D7A6B0E2C3F4A5B6C7D8E9F0A1\n"
    "\nMIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0tRgeLezV6ffAt0gun\n-----END RSA PRIVATE KEY-----\n";

// An OpenSSH key file whose body names its cipher and key derivation: "none" for a key without a
// passphrase. Only the head of the body matters here; the key itself is a stand-in.
std::string OpenSshKey(std::string_view cipher, std::string_view kdf) {
    std::string body("openssh-key-v1", 14);
    body.push_back('\0');
    const auto field = [&body](std::string_view text) {
        const auto size = static_cast<std::uint32_t>(text.size());
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>((size >> shift) & 0xFF));
        body.append(text);
    };
    field(cipher);
    field(kdf);
    field(kdf == "none" ? "" : std::string_view("\0\0\0\x10salt-of-16-bytes\0\0\0\x10", 24));
    body.append(std::string_view("\0\0\0\x01", 4));
    field("ssh-ed25519 public half");
    field("the key's private half, encrypted or not");
    const std::string encoded = text::Base64Encode(body);
    std::string pem = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    for (std::size_t at = 0; at < encoded.size(); at += 70) pem += encoded.substr(at, 70) + "\n";
    return pem + "-----END OPENSSH PRIVATE KEY-----\n";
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
        {"an empty block before a certificate", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n" + a,
         {Block(a)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateFiles::PemCertificates(c.text), c.blocks);
    }
}

// A block with nothing in it, or only blanks, is no certificate for any reader of certificates.
TEST(CertificateFiles, ABlockWithAnEmptyBodyIsNoCertificate) {
    const TempDir dir;
    for (const std::string body : {"", "\n", "  \t\r\n"}) {
        SCOPED_TRACE("body '" + body + "'");
        const std::string text = "-----BEGIN CERTIFICATE-----\n" + body + "-----END CERTIFICATE-----\n";
        dir.Write("empty.pem", text);
        EXPECT_EQ(CertificateFiles::PemCertificates(text), std::vector<std::string>{});
        EXPECT_EQ(CertificateFiles::ReadPem("empty.pem", dir.Path()), std::vector<std::string>{});
        EXPECT_FALSE(CertificateFiles::First(text));
        EXPECT_FALSE(CertificateFiles::OnlyCertificate(text));
        EXPECT_EQ(CertificateFiles::Fingerprint("empty.pem", dir.Path()), std::nullopt);
    }
}

TEST(CertificateFiles, ManyBeginLinesWithoutEndStayLinear) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "-----BEGIN L" + std::to_string(i) + "-----\nAAAA\n";
    text += Ca().Own().certificatePem;
    EXPECT_EQ(CertificateFiles::PemCertificates(text).size(), 1u);
}

// Every begin line whose body runs into the next one, all closed by one end marker far below: each
// failed body is passed over where it fails, never copied to the end again.
TEST(CertificateFiles, ManyBeginLinesBeforeOneEndStayLinear) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "-----BEGIN CERTIFICATE-----\nA\n";
    text += "-----END CERTIFICATE-----\n" + Ca().Own().certificatePem;
    const auto started = std::clock();
    EXPECT_EQ(CertificateFiles::PemCertificates(text), std::vector<std::string>{Block(Ca().Own().certificatePem)});
    EXPECT_LT(static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC, 1.0);
}

TEST(CertificateFiles, ALongScanSeesTheStop) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(CertificateFiles::PemCertificates(Ca().Own().certificatePem, stop.get_token()), OperationCancelled);
    EXPECT_EQ(CertificateFiles::PemCertificates("no block", stop.get_token()), std::vector<std::string>{});
}

TEST(CertificateFiles, OnlyCertificateTakesATextOfOneCertificateBlock) {
    const std::string a = Ca().Own().certificatePem;
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"one certificate", a, true},
        {"text around it", "before\n" + a + "after", true},
        {"two certificates", a + OtherCa().Own().certificatePem, false},
        {"a key beside it", a + Ca().Own().keyPem, false},
        {"a begin line that never ends", "-----BEGIN RSA PRIVATE KEY-----\n" + a, false},
        {"a key alone", Ca().Own().keyPem, false},
        {"no block", "text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto only = CertificateFiles::OnlyCertificate(c.text);
        ASSERT_EQ(only.has_value(), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(only->Text, Block(a));
        EXPECT_EQ(only->Certificate.Fingerprint(), crypto::Certificate::FromPem(a)->Fingerprint());
    }
}

// Certificate and key files are read only when regular and small: nothing else makes the run wait
// or grow.
TEST(CertificateFiles, RefusesWhatIsNoRegularFileOrTooLarge) {
    const TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.pem").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.pem").c_str()), 0);
    dir.Write("large.pem", std::string(CertificateFiles::kMostFileBytes + 1, 'A'));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"fifo.pem", "Can't read 'fifo.pem': not a regular file."},
        {"zero.pem", "Can't read 'zero.pem': not a regular file."},
        {"large.pem", "Can't read 'large.pem': too large (more than 1 MiB)."},
    };
    for (const Case& c : cases) {
        for (auto* read : {+[](std::string_view file, std::string_view base) { CertificateFiles::ReadPem(file, base); },
                           +[](std::string_view file, std::string_view base) { CertificateFiles::ReadText(file, base); },
                           +[](std::string_view file, std::string_view base) {
                               CertificateFiles::Fingerprint(file, base);
                           }}) {
            SCOPED_TRACE(c.file);
            try {
                read(c.file, dir.Path());
                ADD_FAILURE() << "read";
            } catch (const CliException& failure) {
                EXPECT_EQ(failure.Error().ExitCode, ExitCodes::kBadInput);
                EXPECT_EQ(failure.Error().Message, c.message);
            }
        }
    }
}

TEST(CertificateFiles, HoldsABlockOfItsContentWithABody) {
    using Content = CertificateFiles::Content;
    const std::string certificate = Ca().Own().certificatePem;
    const std::string key = Ca().Own().keyPem;
    const struct {
        const char* name;
        std::string text;
        bool certificate;
        bool key;
    } cases[] = {
        {"a certificate", certificate, true, false},
        {"a key", key, false, true},
        {"a key in its older form", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
         false, true},
        {"both, after a line of text", "Bag Attributes\n" + key + certificate, true, true},
        {"nothing", "", false, false},
        {"blocks with empty bodies",
         "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"
         "-----BEGIN PRIVATE KEY-----\n\n-----END PRIVATE KEY-----\n",
         false, false},
        {"a body that is no base64", "-----BEGIN PRIVATE KEY-----\nnot-a-key\n-----END PRIVATE KEY-----\n",
         false, false},
        {"a public key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", false, false},
        {"an encrypted key", kEncryptedKey, false, false},
        {"a key in its older form, encrypted", kEncryptedLegacyKey, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateFiles::Holds(c.text, Content::Certificate), c.certificate);
        EXPECT_EQ(CertificateFiles::Holds(c.text, Content::PrivateKey), c.key);
    }
}

TEST(CertificateFiles, HoldsEncryptedKeyTellsAKeyBehindAPassphrase) {
    const struct {
        const char* name;
        std::string text;
        bool encrypted;
    } cases[] = {
        {"PKCS #8", kEncryptedKey, true},
        {"the older form", kEncryptedLegacyKey, true},
        {"the older form with CR LF", "-----BEGIN EC PRIVATE KEY-----\r\nProc-Type: 4,ENCRYPTED\r\n\r\nAAAA\r\n"
                                      "-----END EC PRIVATE KEY-----\r\n",
         true},
        {"after a certificate", Ca().Own().certificatePem + kEncryptedLegacyKey, true},
        {"an OpenSSH key behind a passphrase", OpenSshKey("aes256-ctr", "bcrypt"), true},
        {"an OpenSSH key behind a passphrase, with CR LF", WithCrLf(OpenSshKey("aes256-gcm@openssh.com", "bcrypt")),
         true},
        {"an OpenSSH key without one", OpenSshKey("none", "none"), false},
        {"an OpenSSH key whose body is cut before its cipher",
         "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n", false},
        {"a plain key", Ca().Own().keyPem, false},
        {"a plain key in its older form", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
         false},
        {"a header line after a certificate's begin line",
         "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n-----END CERTIFICATE-----\n", false},
        {"a header line that says nothing of encryption",
         "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,MIC-ONLY\n\nAAAA\n-----END RSA PRIVATE KEY-----\n", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateFiles::HoldsEncryptedKey(c.text), c.encrypted);
    }
}

// The options of the tree that read a certificate or key file are the ones whose help names one (a
// PEM file, or a NAME=CHAIN.pem,KEY.pem value), each a row of the table, with a row for each half of
// a chain-and-key value; and every row is such an option of the tree.
TEST(CertificateFiles, TheOptionsTableHoldsEveryOptionOfTheTreeThatReadsACertificateFile) {
    std::set<std::string> needed;
    std::set<std::string> options;
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto walk = [&](const auto& self, const cmdline::Command& command, const std::string& words) -> void {
        for (const auto& option : command.Options()) {
            const std::string_view help = option->Description();
            if (help.find(".pem") == std::string_view::npos && help.find("PEM file") == std::string_view::npos)
                continue;
            const std::string name = words + " " + std::string(option->Name());
            options.insert(name);
            if (help.find("KEY.pem") != std::string_view::npos) {
                needed.insert(name + ", the chain");
                needed.insert(name + ", the key");
            } else {
                needed.insert(name);
            }
        }
        for (const auto& child : command.Subcommands())
            self(self, *child, words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, *tree.Root, "");
    std::set<std::string> rows;
    for (const testing::CertificateOption& option : testing::CertificateOptions()) {
        rows.insert(option.name);
        const std::string name(option.name);
        EXPECT_TRUE(std::any_of(options.begin(), options.end(),
                                [&](const std::string& each) { return name.starts_with(each); }))
            << "'" << name << "' names no option of the tree that reads a certificate file";
        // A key's row says how an encrypted key is refused; a certificate's has no such refusal.
        EXPECT_EQ(option.encrypted.empty(), option.lacking.find("private key") == std::string::npos) << name;
    }
    for (const std::string& each : needed) EXPECT_TRUE(rows.contains(each)) << "'" << each << "' has no row";
}

// A key behind a passphrase is refused as such by every option that reads a key file (exit 2),
// before anything is written: the hub could not use it.
TEST(CertificateFiles, EveryKeyOptionRefusesAnEncryptedKey) {
    for (const testing::CertificateOption& option : testing::CertificateOptions()) {
        if (option.encrypted.empty()) continue;
        for (const std::string& text : {std::string(kEncryptedLegacyKey), std::string(kEncryptedKey),
                                        OpenSshKey("aes256-ctr", "bcrypt")}) {
            SCOPED_TRACE(std::string(option.name) + ", " + text.substr(0, text.find('\n')));
            testing::TestHub hub;
            testing::TestShell shell;
            OnHub(shell, hub);
            for (const auto& [route, reply] : option.replies) hub.On("GET", route, reply);
            shell.WriteFile("chain.pem", Ca().Own().certificatePem);
            shell.WriteFile("locked.pem", text);
            std::string refusal = option.encrypted;
            refusal.replace(refusal.find("FILE"), 4, "locked.pem");
            const auto run = shell.Run(testing::CertificateWords(option, "locked.pem", "chain.pem", "locked.pem"));
            EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
            EXPECT_EQ(run.Error, refusal);
            for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
        }
    }
}

// Every option that names a certificate or key file holds it to one rule: an empty file, or one
// whose block has an empty body, is refused (exit 2) before anything is written.
TEST(CertificateFiles, EveryCertificateOptionRefusesAFileWithoutItsBlock) {
    const struct {
        const char* name;
        const char* file;
        const char* text;
    } kinds[] = {
        {"an empty file", "e.pem", ""},
        {"blocks with empty bodies", "empty-body.pem",
         "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n-----BEGIN PRIVATE KEY-----\n"
         "-----END PRIVATE KEY-----\n"},
    };
    for (const testing::CertificateOption& option : testing::CertificateOptions()) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(option.name) + ", " + kind.name);
            testing::TestHub hub;
            testing::TestShell shell;
            OnHub(shell, hub);
            for (const auto& [route, reply] : option.replies) hub.On("GET", route, reply);
            shell.WriteFile("chain.pem", Ca().Own().certificatePem);
            shell.WriteFile("key.pem", Ca().Own().keyPem);
            shell.WriteFile(kind.file, kind.text);
            std::string refusal = option.lacking;
            refusal.replace(refusal.find("FILE"), 4, kind.file);
            const auto run = shell.Run(testing::CertificateWords(option, kind.file, "chain.pem", "key.pem"));
            EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
            EXPECT_EQ(run.Error, refusal);
            EXPECT_EQ(run.Out.find("updated"), std::string::npos) << run.Out;
            for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
        }
    }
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
