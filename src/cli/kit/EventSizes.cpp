#include "cli/kit/EventSizes.h"

#include "cli/output/ByteSizes.h"

namespace duvran::cli {

std::string EventSizes::Size(std::int64_t bytes) {
    return bytes <= 0 ? "0 B" : ByteSizes::Of(static_cast<double>(bytes));
}

std::string EventSizes::Limit(std::int64_t bytes) {
    return bytes <= 0 ? "-" : ByteSizes::Of(static_cast<double>(bytes));
}

}  // namespace duvran::cli
