/*
 * Decides whether the animation may run, takes hold of the terminal, plays the frames beside the
 * command's work and gives the terminal back. TryStart makes its checks before it changes anything
 * on the terminal, and catches Ctrl+C before it changes the mode. PlayWhile then joins the run's
 * token and Ctrl+C into one stop signal for both the playing and the wait for the work. Normal
 * return and failure alike end in HandBack, as does the destructor.
 */
#include "cli/animation/StartupAnimation.h"

#include "cli/animation/AnimationGate.h"
#include "cli/animation/ColorDepths.h"
#include "cli/animation/FramePlayer.h"
#include "cli/animation/Scenes.h"

namespace duvran::cli::animation {

std::unique_ptr<StartupAnimation> StartupAnimation::TryStart(IAnimationTerminal* terminal, bool interactive,
                                                             const console::Variables& variables,
                                                             bool noColor, std::string_view outputFormat,
                                                             bool namesOnly, bool wakeUp,
                                                             CleanUps* onAbandon) {
    if (!terminal) return nullptr;
    TerminalSize size = terminal->Size();
    auto scene = wakeUp ? Scenes::WakeUp(size.Width) : Scenes::Glance(size.Width);
    if (!scene) return nullptr;
    if (!AnimationGate::Allows(interactive, outputFormat, namesOnly, variables, size,
                               Scenes::RowsNeeded(*scene))) {
        return nullptr;
    }

    std::unique_ptr<StartupAnimation> animation(new StartupAnimation(*terminal, std::move(*scene), onAbandon));
    // The action holds a copy of the stop source, which shares its stop state, so it needs no
    // pointer to the animation.
    animation->registration_ =
        terminal->OnInterrupt([source = animation->source_] { source.request_stop(); });
    if (!animation->registration_) return nullptr;
    animation->prepared_ = animation->onAbandon_.Add([terminal]() -> CleanUps::Step {
        if (!terminal->TryPrepare()) return {};
        return [terminal] { terminal->Restore(); };
    }, "the terminal's mode");
    if (!animation->prepared_) return nullptr;
    animation->depth_ = noColor ? 0 : ColorDepths::FromVariables(variables);
    return animation;
}

void StartupAnimation::PlayWhile(RunningWork& work, std::stop_token run) {
    std::stop_source linked;
    // Both callbacks are declared after `linked`, so they are gone before the source they refer to
    // is destroyed.
    std::stop_callback fromRun(run, [&linked] { linked.request_stop(); });
    std::stop_callback fromInterrupt(source_.get_token(), [&linked] { linked.request_stop(); });
    try {
        if (linked.stop_requested()) throw OperationCancelled();
        FramePlayer::Play(
            scene_, depth_, [this](std::string_view text) { terminal_.Write(text); },
            [this](int milliseconds, std::stop_token stop) { return terminal_.Wait(milliseconds, stop); },
            linked.get_token(),
            {&onAbandon_, [this](std::function<void(bool)> listener) {
                 return terminal_.OnJobControl(std::move(listener));
             }});
        if (!work.WaitFor(linked.get_token())) throw OperationCancelled();
    } catch (const OperationCancelled&) {
        work.RequestStop();
        HandBack();
        throw;
    } catch (...) {
        HandBack();
        throw;
    }
    HandBack();
}

StartupAnimation::~StartupAnimation() {
    HandBack();
}

void StartupAnimation::HandBack() {
    try {
        // Runs from the destructor too, where a throw would end the program, so a failure is
        // swallowed. The mode goes back first, while Ctrl+C is still caught.
        prepared_.Run();
    } catch (...) {
    }
    registration_.reset();
}

}  // namespace duvran::cli::animation
