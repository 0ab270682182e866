// A secret the hub hands out once (an API key's text, a subscription's key or password), from the
// status of the answer that holds it until it is shown: however the run ends meanwhile (Ctrl+C, a
// termination request, a hang-up, Ctrl+\, an answer whose body never comes whole), the run says
// that the hub made it, that it can't be shown again, and the commands that list it and revoke or
// issue it again. A site bundle has a guard of its own, which also takes away what of it is on disk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/base/CleanUps.h"
#include "cli/base/CliError.h"

namespace duvran::cli {

class Shell;

class OnceShown {
  public:
    // `what` names the secret as a sentence's subject ("API key 'ci'"); `fixes` list it and revoke or
    // issue it again.
    OnceShown(Shell& shell, std::string what, std::vector<Fix> fixes);
    OnceShown(const OnceShown&) = delete;
    OnceShown& operator=(const OnceShown&) = delete;

    // Before the write is sent: a way out of the run from then on, once the request left, says the
    // secret may have been made.
    void Sending();
    // After the write's reply came, `status` its status: a refusal made nothing to say.
    void Answered(int status);
    // Hands HubClient.Send as the write's `taken`: once the status of the hub's answer says it took
    // the write, the secret exists, and every way out of the run from then on says so.
    std::function<void()> Taken();
    // Whether the hub's answer said it took the write.
    bool Armed() const { return made_ && static_cast<bool>(held_); }
    // The fixes again, now that the answer names the secret better (a key's ID), with the abandon
    // held off while they change.
    void Fixes(std::vector<Fix> fixes);
    // Stands down and shows the secret through `show`, with the abandon held off: false, nothing
    // shown, when the run was abandoned first (its way out said what became of the secret). Called
    // only for an answer that holds the secret; what `show` throws passes on.
    bool Show(const std::function<void()>& show);
    // Stands down unsaid: the run says otherwise what became of the secret.
    void StandDown() noexcept { held_.GiveUp(); }
    // The failure of a write whose answer said it took the write and then never came whole: that
    // failure with the words of the secret lost, and the guard stood down. Unchanged when the
    // answer never said so.
    CliError Lost(CliError failure);
    // The failure of the write that hands out the secret, `failure` being the words of its reply:
    // Lost when the answer's status said it took the write; with the fixes alone when no answer came
    // at all (the secret may have been made); else the failure as it is.
    CliError Failed(int status, CliError failure);

    // "<what> was made, but the run ended before it was shown, and it can't be shown again.", with
    // the fixes.
    CliError Words() const;

  private:
    Shell& shell_;
    std::string what_;
    std::vector<Fix> fixes_;
    bool made_ = false;
    CleanUps::Held held_;  // last: its step says what the members above name
};

}  // namespace duvran::cli
