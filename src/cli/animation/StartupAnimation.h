// The start-up animation as a command uses it: decide whether it may play and prepare the terminal
// (TryStart), play it while the command's work runs (PlayWhile), and hand the terminal back.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/animation/BackgroundWork.h"
#include "cli/animation/FrameRow.h"
#include "cli/base/AnimationTerminal.h"
#include "cli/base/CleanUps.h"
#include "platform/console/Environment.h"

namespace duvran::cli::animation {

class StartupAnimation {
  public:
    // None when there is no terminal, the window is too small, the gate refuses, Ctrl+C cannot be
    // caught or the terminal cannot be prepared. `interactive`: standard output and standard input
    // are terminals; `noColor`: --no-color was given; `outputFormat`: the --output text as given
    // (empty when not given); `namesOnly`: -q; `wakeUp`: the wake-up scene instead of the glance.
    // `onAbandon`: the run's clean-ups, so that an abandoned run hands the terminal back too.
    static std::unique_ptr<StartupAnimation> TryStart(IAnimationTerminal* terminal, bool interactive,
                                                      const console::Variables& variables, bool noColor,
                                                      std::string_view outputFormat, bool namesOnly,
                                                      bool wakeUp, CleanUps* onAbandon = nullptr);

    // Plays the scene while the work runs, then waits for the work and throws its failure. Ctrl+C
    // or the run's token ends it with OperationCancelled and asks the work to stop. The terminal is
    // restored whatever happens; the work's own output must wait until this has returned. Once.
    void PlayWhile(RunningWork& work, std::stop_token run);

    // Ends the playing as Ctrl+C does.
    void Cancel() { source_.request_stop(); }

    // Also hands the terminal back when the animation was prepared but never played.
    ~StartupAnimation();
    StartupAnimation(const StartupAnimation&) = delete;
    StartupAnimation& operator=(const StartupAnimation&) = delete;

    const Scene& Played() const { return scene_; }
    int Depth() const { return depth_; }

  private:
    StartupAnimation(IAnimationTerminal& terminal, Scene scene, CleanUps* onAbandon)
        : terminal_(terminal), scene_(std::move(scene)), onAbandon_(onAbandon != nullptr ? *onAbandon : own_) {}
    void HandBack();

    IAnimationTerminal& terminal_;
    Scene scene_;
    int depth_ = 0;
    CleanUps own_;  // when the run has none to give
    CleanUps& onAbandon_;
    CleanUps::Held prepared_;  // puts the terminal's mode back
    std::stop_source source_;
    std::unique_ptr<InterruptRegistration> registration_;  // after the source its action cancels
};

}  // namespace duvran::cli::animation
