// The families of event subjects ("duvran.data.{env}.<family>...") and how a subject is read.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct EventFamilies {
    static constexpr std::array<std::string_view, 5> All{"ev", "hook", "mft", "schedule", "es"};
    static constexpr std::array<std::string_view, 4> Readable{"ev", "mft", "schedule", "es"};
    static constexpr std::array<std::string_view, 4> SubjectPrefix{"duvran", "data", "{env}", ">"};

    struct Subject {
        std::string family;
        std::string source;
        std::string id;
    };
    // False (and three empty texts) for a subject that is not of a readable family.
    static bool TryRead(std::string_view subject, Subject& out);
};

}  // namespace duvran::contracts
