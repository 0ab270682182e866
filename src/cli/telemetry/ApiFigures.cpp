/*
 * Defines Write with an empty body, so calling it prints nothing.
 */
#include "cli/telemetry/ApiFigures.h"
namespace duvran::cli {
void ApiFigures::Write(Session&, std::string_view, std::span<const std::string>, std::span<const std::string>) {}
}  // namespace duvran::cli
