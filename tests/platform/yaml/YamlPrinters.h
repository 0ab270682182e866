// How test failures show marks and errors of the YAML layer.
#pragma once

#include <ostream>

#include "platform/yaml/YamlEvents.h"

namespace duvran::yaml {

inline void PrintTo(const Mark& mark, std::ostream* out) { *out << mark.line << ":" << mark.column << " @" << mark.offset; }

inline void PrintTo(const Error& error, std::ostream* out) {
    PrintTo(error.start, out);
    *out << (error.limit ? " limit " : " ") << '"' << error.message << '"';
}

}  // namespace duvran::yaml
