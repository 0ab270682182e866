/*
 * Turns a message and its follow-up lines into one string, with Failure unpacking an error's
 * optional parts for Labelled.
 */
#include "cli/core/MessageLayout.h"

namespace duvran::cli {

std::string MessageLayout::LeadIn(std::string_view leadIn) {
    std::string text(leadIn);
    // "Run" becomes "Run:", "Run:" stays as it is, and an empty text becomes ":".
    if (text.empty() || text.back() != ':') text.push_back(':');
    return text;
}

std::string MessageLayout::Labelled(std::string_view label, std::string_view message,
                                    const std::vector<std::string>& commands,
                                    const std::vector<std::string>& extra, const std::vector<Fix>& fixes) {
    // For "error: " this is 7 spaces, so extra lines start under the message and commands two
    // columns further in.
    const std::string indent(label.size(), ' ');
    std::string out;
    out.append(label).append(message).push_back('\n');
    for (const auto& command : commands) out.append(indent).append("  ").append(command).push_back('\n');
    for (const auto& line : extra) out.append(indent).append(line).push_back('\n');
    for (const auto& fix : fixes) {
        out.append(indent).append(LeadIn(fix.LeadIn)).push_back('\n');
        out.append(indent).append("  ").append(fix.Command).push_back('\n');
    }
    return out;
}

std::string MessageLayout::Failure(const CliError& error) {
    static const std::vector<std::string> none;
    static const std::vector<Fix> noFixes;
    return Labelled(kError, error.Message, error.Commands ? *error.Commands : none,
                    error.Extra ? *error.Extra : none, error.Fixes ? *error.Fixes : noFixes);
}

}  // namespace duvran::cli
