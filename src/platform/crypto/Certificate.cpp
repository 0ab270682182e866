/*
 * Wraps OpenSSL's X509 objects in shared handles that can be parsed, written, named and compared,
 * and checks a chain against one given authority. The PEM and DER readers end in Adopt, which
 * takes over the reference the parser returned, while ShareOf first adds one to a pointer that
 * belongs to someone else. PEM and name text is written to a memory BIO and copied out; the DER
 * bytes feed the fingerprint. ChainsTo lets OpenSSL build the path, then compares the fingerprint
 * of its last certificate with the authority's.
 */
#include "platform/crypto/Certificate.h"

#include "platform/crypto/Sha256.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace duvran::crypto {
namespace {

// The pointer is borrowed: it holds no reference of its own, so the certificate must outlive its
// use.
X509* X(const Certificate& c) { return static_cast<X509*>(c.Native()); }

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The BIO reads the caller's bytes in place without copying them, so they must stay alive as long
// as it does.
BioPtr MemoryOf(std::string_view bytes) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) throw std::bad_alloc();
    return bio;
}

// OpenSSL hands out a pointer into the BIO's own buffer, so the text is copied before the BIO is
// freed.
std::string Drain(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string NameText(const X509_NAME* name) {
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || !name) return {};
    // RFC 2253 order (most specific first) with ", " between parts; UTF-8 is written as it is
    // rather than escaped, so a subject in any script reads back as the issuer wrote it.
    constexpr unsigned long kFlags =
        ((XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC) & ~ASN1_STRFLGS_ESC_MSB;
    if (X509_NAME_print_ex(out.get(), name, 0, kFlags) < 0) return {};
    return Drain(out.get());
}

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct StackFree {
    void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); }  // the certificates stay owned by their Certificate
};

}  // namespace

// The deleter gives the reference back when the last copy of the handle goes; the caller must not
// free it as well.
Certificate Certificate::Adopt(void* x509) {
    if (!x509) throw std::invalid_argument("no certificate");
    return Certificate(std::shared_ptr<void>(x509, [](void* p) { X509_free(static_cast<X509*>(p)); }));
}

// The added reference is the one Adopt takes over, so the caller's own stays untouched.
Certificate Certificate::ShareOf(void* x509) {
    if (!x509 || X509_up_ref(static_cast<X509*>(x509)) != 1) throw std::invalid_argument("no certificate");
    return Adopt(x509);
}

std::optional<Certificate> Certificate::FromPem(std::string_view pem) {
    BioPtr in = MemoryOf(pem);
    X509* x = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr);
    // OpenSSL's error queue belongs to the thread; emptied here, a failed parse leaves nothing
    // that a later call could take for its own error.
    ERR_clear_error();
    if (!x) return std::nullopt;
    return Adopt(x);
}

std::vector<Certificate> Certificate::AllFromPem(std::string_view pem) {
    std::vector<Certificate> all;
    BioPtr in = MemoryOf(pem);
    while (X509* x = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) all.push_back(Adopt(x));
    // The loop ends on "no more blocks" or on a block that does not parse; only the first is fine.
    unsigned long last = ERR_peek_last_error();
    bool clean = last == 0 || (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE);
    ERR_clear_error();
    // All or nothing: two good blocks followed by a broken third give an empty list, the same
    // result as text without certificates.
    if (!clean) all.clear();
    return all;
}

std::optional<Certificate> Certificate::FromDer(std::string_view der) {
    const auto* at = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
    ERR_clear_error();
    if (!x) return std::nullopt;
    Certificate c = Adopt(x);
    // The parser has moved `at` past what it read: a certificate of 800 bytes in an input of 801
    // stops one short of the end and is refused. It is already adopted, so this return frees it.
    if (at != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return std::nullopt;
    return c;
}

std::string Certificate::ToDer() const {
    // Given a null pointer, the encoder allocates the buffer itself, which is why it is freed here
    // after the copy.
    unsigned char* der = nullptr;
    int size = i2d_X509(X(*this), &der);
    if (size < 0) throw std::runtime_error("certificate encoding failed");
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return out;
}

std::string Certificate::ToPem() const {
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), X(*this)) != 1) throw std::runtime_error("certificate encoding failed");
    return Drain(out.get());
}

std::string Certificate::Fingerprint() const { return ToHex(Sha256(ToDer())); }
std::string Certificate::Subject() const { return NameText(X509_get_subject_name(X(*this))); }
std::string Certificate::Issuer() const { return NameText(X509_get_issuer_name(X(*this))); }

std::optional<Moment> Certificate::NotAfter() const {
    // A tm counts years from 1900 and months from 0, so year 130, month 0, day 2 becomes 2 January
    // 2030.
    std::tm parts{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(X(*this)), &parts) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Counted by the calendar, not by timegm, so the machine's time zone plays no part.
    const std::chrono::year_month_day day{std::chrono::year(parts.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(parts.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(parts.tm_mday))};
    const auto seconds = std::chrono::sys_days(day).time_since_epoch() + std::chrono::hours(parts.tm_hour) +
                         std::chrono::minutes(parts.tm_min) + std::chrono::seconds(parts.tm_sec);
    return Moment(std::chrono::duration_cast<Ticks>(seconds));
}

// Copies of one handle are equal without a look inside; separately parsed certificates are
// compared by content.
bool operator==(const Certificate& a, const Certificate& b) {
    return a.handle_ == b.handle_ || X509_cmp(X(a), X(b)) == 0;
}

// "AB:0c 1F" becomes "ab0c1f". The length isn't checked, and text without a hexadecimal digit
// gives an empty string.
std::string NormalisedFingerprint(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
        else if (c >= 'a' && c <= 'f') out += c;
        else if (c >= 'A' && c <= 'F') out += static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool ChainsTo(const Certificate& certificate, std::span<const Certificate> intermediates,
              const Certificate& authority) {
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    std::unique_ptr<STACK_OF(X509), StackFree> helpers(sk_X509_new_null());
    if (!store || !ctx || !helpers) throw std::bad_alloc();
    // The store takes its own reference to the authority, released with the store.
    if (X509_STORE_add_cert(store.get(), X(authority)) != 1) {
        ERR_clear_error();
        return false;
    }
    for (const Certificate& c : intermediates) {
        // The stack takes no reference, so the intermediates must live until the check is done;
        // StackFree accordingly frees only the stack.
        if (!sk_X509_push(helpers.get(), X(c))) throw std::bad_alloc();
    }
    // The pinned authority is the only anchor, even when it is not self-signed itself.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    if (X509_STORE_CTX_init(ctx.get(), store.get(), X(certificate), helpers.get()) != 1) {
        ERR_clear_error();
        return false;
    }
    bool built = X509_verify_cert(ctx.get()) == 1;
    ERR_clear_error();
    if (!built) return false;
    // The chain runs from the certificate up to the anchor and still belongs to the context, so
    // ShareOf adds the reference that the temporary Certificate gives back.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    int size = chain ? sk_X509_num(chain) : 0;
    if (size == 0) return false;
    // Only the anchor's exact bytes count: another root with the same name is not the authority.
    return Certificate::ShareOf(sk_X509_value(chain, size - 1)).Fingerprint() == authority.Fingerprint();
}

}  // namespace duvran::crypto
