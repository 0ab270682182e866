#include "cli/base/HubWrites.h"

#include <algorithm>
#include <array>
#include <string>

namespace duvran::cli {

namespace {

constexpr std::array<std::string_view, 4> kBeforeWriting = {
    HubWrites::kNothingWritten, HubWrites::kRunAgain, HubWrites::kWaitThenRunAgain,
    HubWrites::kRunAgainToFollow};

// The text without each of those sentences where it stands whole: the whole text, its first
// sentence (a space after it) or its last (a space before it).
std::string WithoutBeforeWriting(std::string text) {
    for (const std::string_view sentence : kBeforeWriting) {
        if (text == sentence) return {};
        const std::string first = std::string(sentence) + " ";
        if (text.starts_with(first)) text.erase(0, first.size());
        const std::string last = " " + std::string(sentence);
        if (text.ends_with(last)) text.erase(text.size() - last.size());
    }
    return text;
}

}  // namespace

CliError HubWrites::AfterWriting(CliError error) {
    if (std::string message = WithoutBeforeWriting(error.Message); !message.empty())
        error.Message = std::move(message);
    if (error.Extra) {
        std::vector<std::string> kept;
        for (std::string& line : *error.Extra) {
            std::string left = WithoutBeforeWriting(std::move(line));
            if (!left.empty()) kept.push_back(std::move(left));
        }
        error.Extra = std::move(kept);
    }
    if (error.Fixes) {
        for (Fix& fix : *error.Fixes) {
            if (std::string leadIn = WithoutBeforeWriting(fix.LeadIn); !leadIn.empty())
                fix.LeadIn = std::move(leadIn);
        }
    }
    return error;
}

}  // namespace duvran::cli
