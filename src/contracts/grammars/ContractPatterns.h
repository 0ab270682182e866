// The regular expressions the contracts library shares, each compiled once on first use.
// The short anchored ones are plain character checks: they run on every name and scalar.
#pragma once

#include <string_view>

#include "platform/text/Regex.h"

namespace duvran::contracts {

struct ContractPatterns {
    // An address with a user name and password before its host, found anywhere (ignoring case).
    static const text::Regex& AddressWithPassword();
    // A duration as telemetry collectors write it; groups sign, amount, unit.
    static const text::Regex& GoDuration();
    static const text::Regex& SimplePropertyFunction();    // groups function, reference
    static const text::Regex& ResolvePropertyCall();       // group literal
    static const text::Regex& PropertyInjectAnnotation();  // group arguments
    static const text::Regex& PropertyInjectValue();       // group name (two alternatives)
    static const text::Regex& JavaTemplateParameter();     // group name
    static const text::Regex& XmlTemplateParameter();      // group name
    // Semantic version 2.0; groups major, minor, patch, pre, build. Its '$' also matches before
    // one final line feed.
    static const text::Regex& SemVer();

    // ^[a-z0-9-]+\z
    static bool IsResourceNameText(std::string_view text);
    // ^[A-Za-z0-9_-]{1,200}\z: a kamelet name, also the plain form of a store key.
    static bool IsKameletName(std::string_view text);
    // ^[A-Za-z0-9][A-Za-z0-9._-]{0,199}\z: a variable or secret name.
    static bool IsName(std::string_view text);
    // ^-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?\z
    static bool IsJsonNumber(std::string_view text);
};

}  // namespace duvran::contracts
