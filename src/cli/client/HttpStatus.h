// The hub's statuses that commands tell apart by number, beyond success and failure.
#pragma once

namespace duvran::cli {

struct HttpStatus {
    static constexpr int kNotFound = 404;
    static constexpr int kConflict = 409;
};

}  // namespace duvran::cli
