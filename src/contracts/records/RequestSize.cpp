#include "contracts/records/RequestSize.h"

#include <array>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

struct Unit {
    std::string_view suffix;
    std::int64_t factor;
};

// "B" comes last: the first suffix that ends the text wins, and "B" ends "KB" too.
constexpr std::array<Unit, 4> kUnits{{{"kb", 1024}, {"mb", 1048576}, {"gb", 1073741824}, {"b", 1}}};

}  // namespace

bool RequestSize::TryParse(std::optional<std::string_view> text, std::int64_t& bytes) {
    bytes = 0;
    if (!text || text->empty()) return false;
    std::string_view number = *text;
    std::int64_t factor = 1;
    for (const Unit& unit : kUnits) {
        if (text->size() >= unit.suffix.size() &&
            text::AsciiLower(text->substr(text->size() - unit.suffix.size())) == unit.suffix) {
            number.remove_suffix(unit.suffix.size());
            factor = unit.factor;
            break;
        }
    }
    // Nine digits at most, so the product stays below 2^63 even with the largest unit.
    if (number.empty() || number.size() > 9) return false;
    std::int64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value == 0) return false;
    bytes = value * factor;
    return true;
}

}  // namespace duvran::contracts
