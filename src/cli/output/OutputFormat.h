// The output formats a run can ask for with --output.
#pragma once

namespace duvran::cli {

enum class OutputFormat { Table, Json, Yaml };

}  // namespace duvran::cli
