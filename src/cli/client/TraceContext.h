// The W3C trace context of a run: one trace id (also the run's correlation id) and one span id,
// drawn at random when the hub client is built.
#pragma once

#include <string>
#include <string_view>

namespace duvran::cli {

struct TraceContext {
    // 32 lower-case hexadecimal digits from the secure random source.
    static std::string NewTraceId();
    // "00-" + trace id + "-" + a fresh random span id of 16 lower-case hexadecimal digits + "-01".
    static std::string Of(std::string_view traceId);
};

}  // namespace duvran::cli
