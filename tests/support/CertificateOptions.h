// Every option of the command tree that names a certificate or key file, as the words of a command
// that gives it and the hub replies the command reads before it writes, so that the tests of how
// such a file is read (in process and through the built program) walk one table. A row is named
// "<command> <option>", with ", the chain" or ", the key" for either half of a NAME=CHAIN.pem,KEY.pem
// value; the table is checked against the tree, so an option that reads such a file without a row
// fails a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/TestHub.h"

namespace duvran::testing {

struct CertificateOption {
    std::string name;
    // FILE stands for the file tried; CHAIN and KEY for a good certificate file and a good key file.
    std::vector<std::string> words;
    std::vector<std::pair<std::string, HubReply>> replies;  // GET routes
    // The refusal of a FILE that holds no block of what it stands for, "FILE" standing for it.
    std::string lacking;
    // For a key's file, the refusal of one that holds an encrypted key; empty for a certificate's.
    std::string encrypted = {};
};

inline std::vector<CertificateOption> CertificateOptions() {
    const HubReply gateway =
        HubReply::Json(200,
                       R"({"id":"edge","spec":{"environment":"dev","servedBy":"hub","clientCertificate":)"
                       R"({"mode":"required","authorities":[{"name":"p","certificates":[]}]}}})")
            .With("ETag", "\"4\"");
    const HubReply environment = HubReply::Json(200, R"({"id":"dev","spec":{}})").With("ETag", "\"2\"");
    const std::vector<std::pair<std::string, HubReply>> onGateway{{"/api/v1/gateways/edge", gateway},
                                                                  {"/api/v1/environments/dev", environment}};
    const std::string noCertificate =
        "has no PEM certificate.\n"
        "       Use a PEM file that starts with -----BEGIN CERTIFICATE-----.\n";
    const std::string noKey =
        "has no PEM private key.\n"
        "       Use a PEM file that starts with -----BEGIN PRIVATE KEY-----.\n";
    const std::string noFingerprint = "error: 'FILE' isn't a SHA-256 fingerprint or a certificate file.\n";
    const std::string encrypted =
        "holds an encrypted private key. Use the key without its passphrase.\n";
    const std::vector<std::pair<std::string, HubReply>> newGateway{
        {"/api/v1/gateways/edge", HubReply::Json(404, R"({"code":"not_found"})")},
        {"/api/v1/environments/dev", environment}};
    std::vector<CertificateOption> options = {
        {"gateway set --authority",
         {"gateway", "set", "edge", "--authority", "p=FILE"},
         onGateway,
         "error: File 'FILE' of authority 'p' " + noCertificate},
        {"gateway set --revoke-certificate",
         {"gateway", "set", "edge", "--revoke-certificate", "p=FILE"},
         onGateway,
         noFingerprint},
        {"gateway set --unrevoke-certificate",
         {"gateway", "set", "edge", "--unrevoke-certificate", "p=FILE"},
         onGateway,
         noFingerprint},
        {"gateway set --server-certificate, the chain",
         {"gateway", "set", "edge", "--server-certificate", "s=FILE,KEY"},
         onGateway,
         "error: File 'FILE' of certificate 's' " + noCertificate},
        {"gateway set --server-certificate, the key",
         {"gateway", "set", "edge", "--server-certificate", "s=CHAIN,FILE"},
         onGateway,
         "error: File 'FILE' of certificate 's' " + noKey,
         "error: File 'FILE' of certificate 's' " + encrypted},
        {"certificates authority add --trust",
         {"certificates", "authority", "add", "corp", "--acme", "https://ca.example/dir", "--names",
          "corp.example", "--trust", "FILE"},
         {{"/api/v1/settings/install/certificates/authorities/corp",
           HubReply::Json(404, R"({"detail":"No."})")}},
         "error: 'FILE' isn't a PEM certificate file.\n"},
        {"certificates authority set --trust",
         {"certificates", "authority", "set", "corp", "--trust", "FILE"},
         {{"/api/v1/settings/install/certificates/authorities/corp",
           HubReply::Json(200, R"({"name":"corp","acme":"https://ca.example/dir","names":["corp.example"]})")
               .With("ETag", "\"3\"")}},
         "error: 'FILE' isn't a PEM certificate file.\n"},
        {"settings set --hub-certificate, the chain",
         {"settings", "set", "--hub-certificate", "hub=FILE,KEY"},
         {},
         "error: File 'FILE' of certificate 'hub' " + noCertificate},
        {"settings set --hub-certificate, the key",
         {"settings", "set", "--hub-certificate", "hub=CHAIN,FILE"},
         {},
         "error: File 'FILE' of certificate 'hub' " + noKey,
         "error: File 'FILE' of certificate 'hub' " + encrypted},
        {"settings set --hub-certificate beside a setting",
         {"settings", "set", "--build-heap", "512m", "--hub-certificate", "hub=CHAIN,FILE", "--yes"},
         {{"/api/v1/settings/install", HubReply::Json(200, R"({"spec":{}})").With("ETag", "\"6\"")},
          {"/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.2.2"})")}},
         "error: File 'FILE' of certificate 'hub' " + noKey,
         "error: File 'FILE' of certificate 'hub' " + encrypted},
        {"env create --trusted-certificates",
         {"env", "create", "dev", "--trusted-certificates", "FILE"},
         {},
         "error: Certificate file 'FILE' " + noCertificate},
        {"create environment --trusted-certificates",
         {"create", "environment", "dev", "--trusted-certificates", "FILE"},
         {},
         "error: Certificate file 'FILE' " + noCertificate},
        {"env set --trusted-certificates",
         {"env", "set", "dev", "--trusted-certificates", "CHAIN", "FILE", "--yes"},
         {{"/api/v1/environments/dev", environment},
          {"/api/v1/environments/dev/deployments", HubReply::Json(200, "[]")}},
         "error: Certificate file 'FILE' " + noCertificate},
    };
    // A new gateway, through either verb of the tree.
    for (const std::vector<std::string>& verb : {std::vector<std::string>{"gateway", "create"},
                                                std::vector<std::string>{"create", "gateway"}}) {
        const std::string name = verb[0] + " " + verb[1];
        const auto words = [&verb](std::string option, std::string value) {
            return std::vector<std::string>{verb[0], verb[1], "edge", "--env", "dev", "--networks", "internet",
                                            std::move(option), std::move(value)};
        };
        options.push_back({name + " --authority", words("--authority", "p=FILE"), newGateway,
                           "error: File 'FILE' of authority 'p' " + noCertificate});
        options.push_back({name + " --server-certificate, the chain", words("--server-certificate", "s=FILE,KEY"),
                           newGateway, "error: File 'FILE' of certificate 's' " + noCertificate});
        options.push_back({name + " --server-certificate, the key", words("--server-certificate", "s=CHAIN,FILE"),
                           newGateway, "error: File 'FILE' of certificate 's' " + noKey,
                           "error: File 'FILE' of certificate 's' " + encrypted});
    }
    return options;
}

// The words of the option with its marks replaced by the paths given, in one pass, so that a path
// is never taken for a mark.
inline std::vector<std::string> CertificateWords(const CertificateOption& option, const std::string& file,
                                                 const std::string& chain, const std::string& key) {
    const std::pair<std::string, const std::string*> marks[] = {
        {"FILE", &file}, {"CHAIN", &chain}, {"KEY", &key}};
    std::vector<std::string> words;
    for (const std::string& word : option.words) {
        std::string replaced;
        for (std::size_t at = 0; at < word.size();) {
            bool marked = false;
            for (const auto& [mark, path] : marks) {
                if (word.compare(at, mark.size(), mark) != 0) continue;
                replaced += *path;
                at += mark.size();
                marked = true;
                break;
            }
            if (!marked) replaced += word[at++];
        }
        words.push_back(std::move(replaced));
    }
    return words;
}

}  // namespace duvran::testing
