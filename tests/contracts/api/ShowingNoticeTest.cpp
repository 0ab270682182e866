// The notice as it shows.
#include <gtest/gtest.h>

#include "contracts/api/ShowingNotice.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// The level is written even when it wasn't given, as info, and the number 1 comes back as the word
// warn. Null means absent for text and until, but is refused for level.
TEST(ShowingNotice, ReadsLevelsAndEnds) {
    // The end keeps its +02:00 offset when written, so a reply isn't turned into UTC on the way
    // through.
    const SpecCase cases[] = {
        {"the first level when none is given", R"({"text":"t"})", R"({"text":"t","level":"info"})"},
        {"a level by number", R"({"text":"t","level":1})", R"({"text":"t","level":"warn"})"},
        {"an end, names in any case", R"({"Until":"2024-05-01T12:00:00+02:00","LEVEL":"warn","zz":1})",
         R"({"level":"warn","until":"2024-05-01T12:00:00+02:00"})"},
        {"null text and end are absent", R"({"text":null,"until":null})", R"({"level":"info"})"},
        {"a null level", R"({"level":null})", nullptr},
        {"an unknown level", R"({"level":"loud"})", nullptr},
        {"a text that is no text", R"({"text":1})", nullptr},
        {"an end that is no date", R"({"until":"soon"})", nullptr},
    };
    CheckSpecCases<ShowingNotice>(cases);
}

}  // namespace
}  // namespace duvran::contracts
