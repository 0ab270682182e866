// Certificates for tests, made fresh through OpenSSL each run so that no key is ever committed:
// authorities, intermediates and server leaves, as PEM text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duvran::testing {

struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;
};

struct TestPki {
    // A self-signed authority. Two authorities with the same name still have different keys.
    static TestCertificate Authority(std::string_view commonName);
    // An authority signed by `issuer`.
    static TestCertificate Intermediate(const TestCertificate& issuer, std::string_view commonName);
    // A server certificate signed by `issuer` for these names; an entry that reads as an IP address
    // becomes an IP name, any other a DNS name.
    static TestCertificate Leaf(const TestCertificate& issuer,
                                const std::vector<std::string>& names = {"127.0.0.1", "localhost"});
};

// What a TLS server presents: its leaf and key, and the certificates it sends after the leaf.
struct TlsIdentity {
    TestCertificate leaf;
    std::vector<std::string> chainPems;
};

}  // namespace duvran::testing
