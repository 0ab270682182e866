#include "contracts/grammars/KeyEncoding.h"

#include "contracts/grammars/ContractPatterns.h"
#include "platform/text/Base64.h"

namespace duvran::contracts {

std::optional<std::string> KeyEncoding::TryEncode(std::string_view raw) {
    if (raw.empty() || raw.size() > kMaxBytes) return std::nullopt;
    // The leading "_" marks an encoded key, so a raw key starting with one is always encoded.
    if (raw.front() != '_' && ContractPatterns::IsKameletName(raw)) return std::string(raw);
    return "_" + text::Base64UrlEncode(raw);
}

}  // namespace duvran::contracts
