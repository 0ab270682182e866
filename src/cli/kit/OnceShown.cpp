#include "cli/kit/OnceShown.h"

#include "cli/base/Cancellation.h"
#include "cli/base/Shell.h"

namespace duvran::cli {

OnceShown::OnceShown(Shell& shell, std::string what, std::vector<Fix> fixes)
    : shell_(shell), what_(std::move(what)), fixes_(std::move(fixes)) {}

std::function<void()> OnceShown::Taken() {
    return [this] {
        if (!held_) {
            held_ = shell_.OnAbandon.Add(
                [this]() -> CleanUps::Step { return [this] { shell_.Fail(Words()); }; },
                what_ + ", made by the hub and never shown");
        }
        if (shell_.HoldAt) shell_.HoldAt("secret-answered");
    };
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
    if (!held_) return failure;
    const CliError lost = Words();
    held_.GiveUp();
    if (!failure.Extra) failure.Extra.emplace();
    failure.Extra->push_back(lost.Message);
    if (!failure.Fixes) failure.Fixes.emplace();
    for (const Fix& fix : *lost.Fixes) failure.Fixes->push_back(fix);
    return failure;
}

CliError OnceShown::Failed(int status, CliError failure) {
    if (held_) return Lost(std::move(failure));
    if (status != 0 || !shell_.Writes.Unanswered) return failure;
    if (!failure.Fixes) failure.Fixes.emplace();
    for (const Fix& fix : fixes_) failure.Fixes->push_back(fix);
    return failure;
}

CliError OnceShown::Words() const {
    return CliError(ExitCodes::kUnavailable,
                    what_ + " was made, but the run ended before it was shown, and it can't be shown again.",
                    std::nullopt, fixes_);
}

}  // namespace duvran::cli
