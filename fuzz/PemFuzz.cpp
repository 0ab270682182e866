// libFuzzer target for the scan of PEM text that the hub and users hand in: every certificate block
// found is a piece of the text that begins and ends with the certificate markers; a text taken as
// one sole certificate holds one begin marker; the scan ends in time linear in the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/kit/CertificateFiles.h"

using namespace duvran::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (const std::string& block : CertificateFiles::PemCertificates(text)) {
        if (!block.starts_with("-----BEGIN CERTIFICATE-----") || !block.ends_with("-----END CERTIFICATE-----"))
            std::abort();
        const std::size_t at = text.find(block, from);
        if (at == std::string_view::npos) std::abort();  // blocks are the text's own, in order
        from = at + block.size();
    }
    CertificateFiles::First(text);
    if (const auto only = CertificateFiles::OnlyCertificate(text)) {
        const std::size_t begin = text.find("-----BEGIN ");
        if (begin == std::string_view::npos || text.find("-----BEGIN ", begin + 1) != std::string_view::npos)
            std::abort();
        if (text.find(only->Text) == std::string_view::npos) std::abort();
    }
    return 0;
}
