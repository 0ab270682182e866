/*
 * Rewords a failure for a run that has already written. The message, the extra lines and the
 * lead-ins of fixes each pass through one filter, which drops a fixed set of sentences; commands
 * are left alone.
 */
#include "cli/base/HubWrites.h"

#include <algorithm>
#include <array>
#include <string>

namespace duvran::cli {

namespace {

constexpr std::array<std::string_view, 5> kBeforeWriting = {
    HubWrites::kNothingWritten, HubWrites::kNothingSent, HubWrites::kRunAgain, HubWrites::kWaitThenRunAgain,
    HubWrites::kRunAgainToFollow};

// Compares the whole sentence, full stop included, so a longer sentence that merely contains one
// of these stays.
bool BeforeWriting(std::string_view sentence) {
    return std::find(kBeforeWriting.begin(), kBeforeWriting.end(), sentence) != kBeforeWriting.end();
}

// The text without each of those sentences wherever it stands whole in it, a sentence ending at a
// full stop followed by a space or the end; the empty text when nothing else is left.
std::string WithoutBeforeWriting(std::string_view text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(". ", start);
        // Keeps the full stop and leaves the space out: in "Nothing was sent. Try later." the
        // match is at 16, so the sentence is the first 17 characters.
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view sentence = text.substr(start, end - start);
        if (!BeforeWriting(sentence)) {
            if (!kept.empty()) kept += ' ';
            kept.append(sentence);
        }
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
    return kept;
}

}  // namespace

CliError HubWrites::AfterWriting(CliError error, bool took) {
    // A message made up only of dropped sentences stays as it was, so the error isn't left without
    // one.
    if (std::string message = WithoutBeforeWriting(error.Message); !message.empty())
        error.Message = std::move(message);
    if (error.Extra) {
        std::vector<std::string> kept;
        for (std::string& line : *error.Extra) {
            std::string left = WithoutBeforeWriting(line);
            if (!left.empty()) kept.push_back(std::move(left));
        }
        // A list that loses every line stays present but empty, which still differs from an absent
        // one.
        error.Extra = std::move(kept);
    }
    if (error.Fixes) {
        for (Fix& fix : *error.Fixes) {
            if (std::string leadIn = WithoutBeforeWriting(fix.LeadIn); !leadIn.empty())
                fix.LeadIn = std::move(leadIn);
        }
    }
    if (took) {
        if (!error.Extra) error.Extra.emplace();
        // Looked up first, so applying this to an already reworded error doesn't repeat the line.
        if (std::find(error.Extra->begin(), error.Extra->end(), kApplied) == error.Extra->end())
            error.Extra->emplace_back(kApplied);
    }
    return error;
}

}  // namespace duvran::cli
