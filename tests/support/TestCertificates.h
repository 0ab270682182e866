// Certificate authorities and server certificates made at test time (EC P-256), as PEM text, for
// the tests of TLS checks, pinning and the HTTPS test hub. Nothing is committed and nothing here is
// trusted anywhere but where a test puts it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace duvran::testing {

struct IssuedCertificate {
    std::string certificatePem;
    std::string keyPem;  // PKCS#8
};

class TestAuthority {
  public:
    // A self-signed root with the given common name. Two roots with one name still have keys of
    // their own.
    static TestAuthority Root(const std::string& commonName);
    ~TestAuthority();
    TestAuthority(TestAuthority&&) noexcept;
    TestAuthority& operator=(TestAuthority&&) noexcept;

    // An intermediate authority signed by this one.
    TestAuthority Intermediate(const std::string& commonName) const;
    // A server certificate signed by this authority. `names` go into the subject alternative
    // names: an IP address as an IP entry, anything else as a DNS entry. A negative `days` makes
    // a certificate that expired that many days ago.
    IssuedCertificate Leaf(const std::string& commonName, const std::vector<std::string>& names,
                           int days = 30) const;
    // A self-signed server certificate that is no authority.
    static IssuedCertificate SelfSigned(const std::string& commonName, const std::vector<std::string>& names);

    const IssuedCertificate& Own() const;

  private:
    struct Impl;
    explicit TestAuthority(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// What a TLS server presents: its leaf and key, and the certificates it sends after the leaf.
struct TlsIdentity {
    IssuedCertificate leaf;
    std::vector<std::string> chainPems;
};

// The authorities of the pinning tests, made once per test program: root R, its intermediate I,
// and R2, another root with R's very subject but a key of its own, with its intermediate I2.
struct PinningAuthorities {
    TestAuthority r;
    TestAuthority i;
    TestAuthority r2;
    TestAuthority i2;
};
const PinningAuthorities& Pinning();

}  // namespace duvran::testing
