// Owning handles for the OpenSSL objects the test support makes, and PEM reading into them. For
// the test files that speak OpenSSL directly; TestCertificates.h keeps its callers free of it.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace duvran::testing {

template <class T, void (*Free)(T*)>
struct OpenSslFree {
    void operator()(T* object) const noexcept { Free(object); }
};
using BioPtr = std::unique_ptr<BIO, OpenSslFree<BIO, BIO_free_all>>;
using CertPtr = std::unique_ptr<X509, OpenSslFree<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;

// The first certificate or private key of the PEM text; null when there is none.
inline CertPtr ReadCertificatePem(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}
inline KeyPtr ReadKeyPem(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace duvran::testing
