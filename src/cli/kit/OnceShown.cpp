#include "cli/kit/OnceShown.h"

#include "cli/base/Cancellation.h"
#include "cli/base/Shell.h"

namespace duvran::cli {

OnceShown::OnceShown(Shell& shell, std::string what, std::vector<Fix> fixes)
    : shell_(shell), what_(std::move(what)), fixes_(std::move(fixes)) {}

void OnceShown::Sending() {
    if (held_) return;
    held_ = shell_.OnAbandon.Add(
        [this]() -> CleanUps::Step {
            return [this] {
                const bool stopped = shell_.Stop().stop_requested();
                // A request refused or never sent made nothing: said only once it may have.
                if (!made_ && !(stopped && shell_.Writes.Sent)) return;
                const CliError words = Words();
                if (stopped && shell_.StoppedWords) {
                    // The stop's own words say what the run applied; these join them.
                    shell_.Stopped.Lines.push_back(words.Message);
                    for (const Fix& fix : *words.Fixes) shell_.Stopped.Fixes.push_back(fix);
                    return;
                }
                shell_.Fail(words);
            };
        },
        what_ + ", perhaps made by the hub and never shown");
}

std::function<void()> OnceShown::Taken() {
    return [this] {
        Sending();
        made_ = true;
        // The status says the hub took the write, before its body (and the client's own note of
        // it) has come: a way out from here on says the change was applied.
        shell_.Writes.Took = true;
        if (shell_.HoldAt) shell_.HoldAt("secret-answered");
    };
}

void OnceShown::Answered(int status) {
    if (!made_ && status != 0) held_.GiveUp();
}

void OnceShown::Fixes(std::vector<Fix> fixes) {
    if (!held_) {
        fixes_ = std::move(fixes);
        return;
    }
    if (!held_.While([&] { fixes_ = std::move(fixes); })) throw OperationCancelled();
}

bool OnceShown::Show(const std::function<void()>& show) {
    if (!held_) {
        show();
        return true;
    }
    // Once its text begins to be written the secret is the output's: a part of the answer that
    // doesn't read after it is said by the failure that follows.
    return held_.While([&] {
        held_.GiveUp();
        show();
    });
}

CliError OnceShown::Lost(CliError failure) {
    if (!held_ || !made_) return failure;
    const CliError lost = Words();
    held_.GiveUp();
    if (!failure.Extra) failure.Extra.emplace();
    failure.Extra->push_back(lost.Message);
    if (!failure.Fixes) failure.Fixes.emplace();
    for (const Fix& fix : *lost.Fixes) failure.Fixes->push_back(fix);
    return failure;
}

CliError OnceShown::Failed(int status, CliError failure) {
    if (made_) return Lost(std::move(failure));
    held_.GiveUp();
    if (status != 0 || !shell_.Writes.Unanswered) return failure;
    if (!failure.Fixes) failure.Fixes.emplace();
    for (const Fix& fix : fixes_) failure.Fixes->push_back(fix);
    return failure;
}

CliError OnceShown::Words() const {
    return CliError(ExitCodes::kUnavailable,
                    what_ + (made_ ? " was made, but the run ended before it was shown, and it can't be shown again."
                                   : " may have been made, but the run ended before the hub's answer came, and "
                                     "it can't be shown."),
                    std::nullopt, fixes_);
}

}  // namespace duvran::cli
