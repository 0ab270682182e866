/*
 * Builds X.509 certificates in memory with OpenSSL and hands them out as PEM text. Root,
 * Intermediate, Leaf and SelfSigned each generate a new P-256 key and pass it to Make, which fills
 * in and signs the certificate. An authority keeps its key and certificate as OpenSSL objects to
 * sign further ones, next to a PEM copy of both for callers. Failed steps that go through Check
 * surface as std::runtime_error.
 */
#include "support/TestCertificates.h"

#include "support/OpenSslHandles.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace duvran::testing {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

// BIO_get_mem_data only points into the BIO's own buffer, so the bytes are copied into a string
// before the caller's BioPtr frees it.
std::string ReadBio(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string Pem(X509* cert) {
    BioPtr out(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(out.get(), cert) == 1, "writing a certificate");
    return ReadBio(out.get());
}

std::string Pem(EVP_PKEY* key) {
    BioPtr out(BIO_new(BIO_s_mem()));
    // With no cipher and no passphrase, the key is written as unencrypted PKCS#8.
    Check(PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
    return ReadBio(out.get());
}

// The context tells OpenSSL which certificates to read when a value such as "hash" or
// "keyid:always" has to be computed from a key or from the issuer.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "an extension");
    Check(X509_add_ext(cert, extension, -1) == 1, "adding an extension");
    // X509_add_ext stored a copy, so this one still has to be freed here.
    X509_EXTENSION_free(extension);
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        unsigned char address[16];
        bool ip =
            inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
        if (!text.empty()) text += ",";
        text += (ip ? "IP:" : "DNS:") + name;
    }
    return text;
}

// Signs a new certificate for `key`; a null issuer makes it self-signed. Serial numbers are random,
// so certificates of separate test programs never share an issuer and serial.
CertPtr Make(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority,
             const std::vector<std::string>& names, int days) {
    CertPtr cert(X509_new());
    Check(cert != nullptr, "allocation");
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the serial a positive number that fits 16 bytes: a first byte of
    // 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid certificates start an hour back, which tolerates small clock differences. For a
    // negative count both ends lie in the past: -3 gives a period from 33 days ago to 3 days ago.
    if (days >= 0) {
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * days);
    } else {
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), 86400L * (days - 30));
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * days);
    }
    X509_set_pubkey(cert.get(), key);

    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Duvran Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // A self-signed certificate is its own signer, so its subject must be complete before it is
    // copied as the issuer name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    // The subject key identifier goes first: in a self-signed certificate the authority key
    // identifier is taken from this same certificate.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    if (!names.empty()) AddExtension(cert.get(), signer, NID_subject_alt_name, SubjectAltNames(names));
    // Signing comes last because the signature covers all the fields and extensions set above.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

}  // namespace

struct TestAuthority::Impl {
    KeyPtr key;
    CertPtr cert;
    IssuedCertificate own;
};

TestAuthority::TestAuthority(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestAuthority::~TestAuthority() = default;
TestAuthority::TestAuthority(TestAuthority&&) noexcept = default;
TestAuthority& TestAuthority::operator=(TestAuthority&&) noexcept = default;

TestAuthority TestAuthority::Root(const std::string& commonName) {
    auto impl = std::make_unique<Impl>();
    impl->key = NewKey();
    impl->cert = Make(commonName, impl->key.get(), nullptr, nullptr, true, {}, 365);
    // The PEM text is made once and stored, so Own can return a reference.
    impl->own = {Pem(impl->cert.get()), Pem(impl->key.get())};
    return TestAuthority(std::move(impl));
}

TestAuthority TestAuthority::Intermediate(const std::string& commonName) const {
    auto impl = std::make_unique<Impl>();
    impl->key = NewKey();
    impl->cert = Make(commonName, impl->key.get(), impl_->cert.get(), impl_->key.get(), true, {}, 365);
    impl->own = {Pem(impl->cert.get()), Pem(impl->key.get())};
    return TestAuthority(std::move(impl));
}

IssuedCertificate TestAuthority::Leaf(const std::string& commonName, const std::vector<std::string>& names,
                                      int days) const {
    KeyPtr key = NewKey();
    CertPtr cert = Make(commonName, key.get(), impl_->cert.get(), impl_->key.get(), false, names, days);
    return {Pem(cert.get()), Pem(key.get())};
}

IssuedCertificate TestAuthority::SelfSigned(const std::string& commonName,
                                            const std::vector<std::string>& names) {
    KeyPtr key = NewKey();
    CertPtr cert = Make(commonName, key.get(), nullptr, nullptr, false, names, 30);
    return {Pem(cert.get()), Pem(key.get())};
}

const IssuedCertificate& TestAuthority::Own() const {
    return impl_->own;
}

const PinningAuthorities& Pinning() {
    // The static local is built on the first call and shared afterwards. Both roots, and both
    // intermediates, carry equal names but different keys, so only a check that looks at the key
    // can tell the two chains apart.
    static const PinningAuthorities authorities = [] {
        TestAuthority r = TestAuthority::Root("Platform Authority");
        TestAuthority i = r.Intermediate("Platform Issuer");
        TestAuthority r2 = TestAuthority::Root("Platform Authority");
        TestAuthority i2 = r2.Intermediate("Platform Issuer");
        return PinningAuthorities{std::move(r), std::move(i), std::move(r2), std::move(i2)};
    }();
    return authorities;
}

}  // namespace duvran::testing
