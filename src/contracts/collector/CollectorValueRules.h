// The collector rules about values: credentials written as plain text, and ${...} references other
// than valid forwarding secrets.
#pragma once

#include <array>
#include <string_view>

#include "contracts/collector/CollectorRules.h"

namespace duvran::contracts {

struct CollectorValueRules {
    static constexpr std::array<std::string_view, 2> CredentialHeaders{"Authorization", "Proxy-Authorization"};
    static constexpr std::array<std::string_view, 5> CredentialPrefixes{"Bearer ", "Basic ", "Splunk ", "ApiKey ",
                                                                        "SharedAccessSignature "};
    static constexpr std::array<std::string_view, 3> HiddenSchemes{"http", "https", "aes"};

    // Whether the value under that key is a credential written out; header says the key names an
    // HTTP header, where the header names and value prefixes count too.
    static bool IsCredential(std::string_view key, std::string_view value, bool header);

    static void PlainCredentialRefusals(const CollectorTree& tree, CollectorRefusals& out);
    static void ReferenceRefusals(const CollectorConfiguration& configuration, CollectorRefusals& out);
};

}  // namespace duvran::contracts
