/*
 * Makes X.509 certificates with new P-256 keys through OpenSSL and returns certificate and key as
 * PEM text. The public calls differ only in what they pass to one routine, which builds, extends
 * and signs the certificate. An issuer comes in as PEM and is parsed again for each signing, so
 * calls share no state. A failed check throws std::runtime_error naming the step.
 */
#include "support/TestPki.h"

#include "support/OpenSslHandles.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace duvran::testing {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The bytes still belong to the BIO, so they are copied out by length before its owner frees it.
std::string ReadBio(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

KeyPtr ReadKey(const std::string& pem) {
    KeyPtr key = ReadKeyPem(pem);
    Check(key != nullptr, "reading a key");
    return key;
}

CertPtr ReadCertificate(const std::string& pem) {
    CertPtr cert = ReadCertificatePem(pem);
    Check(cert != nullptr, "reading a certificate");
    return cert;
}

// The context names subject and issuer, which lets "hash" and "keyid:always" be worked out from
// the certificates themselves. X509_add_ext stores a copy, so the extension made here is freed.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "an extension");
    X509_add_ext(cert, extension, -1);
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

// Signs a new certificate for `key`; a null issuer makes it self-signed.
TestCertificate Make(const TestCertificate* issuer, std::string_view commonName, bool authority,
                     const std::vector<std::string>& names) {
    KeyPtr key = NewKey();
    CertPtr cert(X509_new());
    Check(cert != nullptr, "allocation");
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // With the top bit clear the serial fits in 16 bytes as a positive DER integer; a leading 0xff
    // becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid from an hour ago, so a clock running slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.data()),
                               static_cast<int>(commonName.size()), -1, 0);

    CertPtr issuerCert = issuer ? ReadCertificate(issuer->certificatePem) : nullptr;
    KeyPtr issuerKey = issuer ? ReadKey(issuer->keyPem) : nullptr;
    // A self-signed certificate takes its issuer name from itself, so its subject must be set by
    // this point.
    X509* signer = issuer ? issuerCert.get() : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    // This must come before the authority key identifier: a self-signed certificate is its own
    // signer, and that identifier is taken from the signer's subject key identifier.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        if (!names.empty()) AddExtension(cert.get(), signer, NID_subject_alt_name, SubjectAltNames(names));
    }
    // Signing comes last because the signature covers everything set above. X509_sign gives the
    // signature's size, or 0 on failure.
    Check(X509_sign(cert.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "signing");

    BioPtr certOut(BIO_new(BIO_s_mem()));
    BioPtr keyOut(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(certOut.get(), cert.get()) == 1, "writing a certificate");
    // No cipher is passed, so the key is written unencrypted.
    Check(PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
    return TestCertificate{ReadBio(certOut.get()), ReadBio(keyOut.get())};
}

}  // namespace

TestCertificate TestPki::Authority(std::string_view commonName) {
    return Make(nullptr, commonName, true, {});
}

TestCertificate TestPki::Intermediate(const TestCertificate& issuer, std::string_view commonName) {
    return Make(&issuer, commonName, true, {});
}

TestCertificate TestPki::Leaf(const TestCertificate& issuer, const std::vector<std::string>& names) {
    return Make(&issuer, names.empty() ? "server" : names.front(), false, names);
}

}  // namespace duvran::testing
