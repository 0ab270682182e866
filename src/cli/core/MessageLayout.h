// The plain layout of a labelled message ("error: ", "warning: ", "note: "): the message, then
// commands, extra lines and fixes indented by the label's width. No colour and no escaping of
// outside text here: the process context adds both when it prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/core/CliError.h"

namespace duvran::cli {

struct MessageLayout {
    static constexpr std::string_view kError = "error: ";
    static constexpr std::string_view kWarning = "warning: ";
    static constexpr std::string_view kNote = "note: ";

    // Every line ends with "\n".
    static std::string Labelled(std::string_view label, std::string_view message,
                                const std::vector<std::string>& commands,
                                const std::vector<std::string>& extra, const std::vector<Fix>& fixes);
    // The error as its "error: " message.
    static std::string Failure(const CliError& error);
    // A lead-in ends with one ':'.
    static std::string LeadIn(std::string_view leadIn);
};

}  // namespace duvran::cli
