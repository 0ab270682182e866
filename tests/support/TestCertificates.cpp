#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

namespace duvran::testing {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

std::string Pem(X509* x) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_X509(bio, x) == 1, "pem");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return out;
}

std::string Pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key pem");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return out;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    Check(X509_add_ext(cert, ext, -1) == 1, "add extension");
    X509_EXTENSION_free(ext);
}

bool IsIpv4(const std::string& name) {
    int dots = 0;
    for (char c : name) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

// `issuer`/`issuerKey` null: self-signed.
CertPtr Make(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority,
             const std::vector<std::string>& names, int days) {
    static std::atomic<long> serial{1000};
    CertPtr cert(X509_new());
    Check(cert != nullptr, "new");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    if (days >= 0) {
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * days);
    } else {
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), 86400L * (days - 30));
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * days);
    }
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Duvran Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    AddExtension(cert.get(), signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (!authority) AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    if (!names.empty()) {
        std::string san;
        for (const std::string& n : names) {
            if (!san.empty()) san += ',';
            san += (IsIpv4(n) ? "IP:" : "DNS:") + n;
        }
        AddExtension(cert.get(), signer, NID_subject_alt_name, san);
    }
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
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

IssuedCertificate TestAuthority::SelfSigned(const std::string& commonName, const std::vector<std::string>& names) {
    KeyPtr key = NewKey();
    CertPtr cert = Make(commonName, key.get(), nullptr, nullptr, false, names, 30);
    return {Pem(cert.get()), Pem(key.get())};
}

const IssuedCertificate& TestAuthority::Own() const { return impl_->own; }

const PinningAuthorities& Pinning() {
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
