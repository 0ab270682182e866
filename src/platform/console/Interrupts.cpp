#include "platform/console/Interrupts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <list>
#include <mutex>
#include <thread>

namespace duvran::console {

namespace {

// The write end of the pipe the handler reports to; -1 while nothing listens. A watch installed
// while another lives takes over and gives the pipe back when it ends.
std::atomic<int> g_signalPipe{-1};

extern "C" void ReportSignal(int signal) {
    int saved = errno;
    int fd = g_signalPipe.load();
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The termination requests first, then job control.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr std::size_t kSignalCount = std::size(kSignals);
constexpr std::size_t kRequestCount = 4;
constexpr unsigned char kStopWatching = 0;

bool IsHandlerFunction(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

bool IsIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// What the program was started to ignore stays ignored: a hang-up under nohup, Ctrl+\ in a job a
// script put in the background, Ctrl+Z where nobody could continue it. Ctrl+C and SIGTERM were
// always taken.
bool KeepsIgnoring(int signal) {
    return signal == SIGHUP || signal == SIGQUIT || signal == SIGTSTP;
}

}  // namespace

struct InterruptWatch::State {
    CaughtSignals caught = CaughtSignals::Keep;
    int pipe[2] = {-1, -1};
    int previousPipe = -1;
    struct sigaction previous[kSignalCount] {};
    bool installed[kSignalCount]{};
    std::mutex handlers;  // held while the handlers are changed
    std::atomic<bool> seen[kRequestCount]{};
    std::atomic<int> first{0};
    std::thread watcher;
    std::mutex lock;  // held while listeners are called or changed
    std::list<Listener> listeners;
    std::list<JobListener> jobListeners;

    ~State() {
        for (int& fd : pipe) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    void StopWatcher() {
        unsigned char stop = kStopWatching;
        while (::write(pipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        if (watcher.joinable()) watcher.join();
    }

    void Tell(JobControl change) {
        std::lock_guard held(lock);
        for (const JobListener& listener : jobListeners) listener(change);
    }

    // Stops the process as the system stops it on Ctrl+Z: every thread, until SIGCONT. The signal
    // is raised on this thread, so it is taken on the way out of the call and nothing here runs on
    // before the stop. The system refuses the stop when nobody is left who could continue it.
    void StopAsTheSystemWould() {
        std::lock_guard held(handlers);
        std::size_t at = 0;
        while (kSignals[at] != SIGTSTP) ++at;
        if (!installed[at]) return;
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        struct sigaction ours {};
        ::sigaction(SIGTSTP, &byDefault, &ours);
        sigset_t tstp;
        sigemptyset(&tstp);
        sigaddset(&tstp, SIGTSTP);
        ::pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
        ::raise(SIGTSTP);
        ::sigaction(SIGTSTP, &ours, nullptr);
    }

    void Watch() {
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = ::read(pipe[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == kStopWatching) return;
            int signal = byte;
            if (signal == SIGTSTP) {
                Tell(JobControl::Stopping);
                StopAsTheSystemWould();
                Tell(JobControl::Continued);
                continue;
            }
            if (signal == SIGCONT) {
                Tell(JobControl::Continued);
                continue;
            }
            for (std::size_t i = 0; i < kRequestCount; ++i) {
                if (kSignals[i] == signal) seen[i].store(true);
            }
            int none = 0;
            first.compare_exchange_strong(none, signal);
            std::lock_guard held(lock);
            for (const Listener& listener : listeners) listener(signal);
        }
    }

    void PutBackHandlers() {
        std::lock_guard held(handlers);
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            if (installed[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }
};

namespace {

template <class Item>
class ListeningHere final : public InterruptWatch::Listening {
  public:
    ListeningHere(std::shared_ptr<void> owner, std::mutex& lock, std::list<Item>& items,
                  typename std::list<Item>::iterator at)
        : owner_(std::move(owner)), lock_(lock), items_(items), at_(at) {}
    ~ListeningHere() override {
        std::lock_guard held(lock_);
        items_.erase(at_);
    }

  private:
    std::shared_ptr<void> owner_;  // keeps the list alive while a listener is held
    std::mutex& lock_;
    std::list<Item>& items_;
    typename std::list<Item>::iterator at_;
};

}  // namespace

InterruptWatch::InterruptWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<InterruptWatch> InterruptWatch::Install(CaughtSignals caught) {
    auto state = std::make_shared<State>();
    state->caught = caught;
    if (::pipe2(state->pipe, O_CLOEXEC) != 0) return nullptr;
    // The handler must never block, whatever the pipe holds.
    if (::fcntl(state->pipe[1], F_SETFL, O_NONBLOCK) != 0) return nullptr;
    state->watcher = std::thread([raw = state.get()] { raw->Watch(); });
    state->previousPipe = g_signalPipe.exchange(state->pipe[1]);
    struct sigaction action {};
    action.sa_handler = ReportSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    {
        std::lock_guard held(state->handlers);
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            const int signal = kSignals[i];
            if (KeepsIgnoring(signal) && ::sigaction(signal, nullptr, &state->previous[i]) == 0 &&
                IsIgnored(state->previous[i]))
                continue;
            if (::sigaction(signal, &action, &state->previous[i]) != 0) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (state->installed[j]) ::sigaction(kSignals[j], &state->previous[j], nullptr);
                }
                g_signalPipe.store(state->previousPipe);
                state->StopWatcher();
                return nullptr;
            }
            state->installed[i] = true;
        }
    }
    return std::unique_ptr<InterruptWatch>(new InterruptWatch(std::move(state)));
}

InterruptWatch::~InterruptWatch() {
    State& state = *state_;
    state.PutBackHandlers();
    g_signalPipe.store(state.previousPipe);
    state.StopWatcher();
    if (state.caught != CaughtSignals::HandOn) return;
    for (std::size_t i = 0; i < kRequestCount; ++i) {
        if (!state.seen[i].load()) continue;
        bool termination = kSignals[i] != SIGINT;
        bool defaultAction =
            !(state.previous[i].sa_flags & SA_SIGINFO) && state.previous[i].sa_handler == SIG_DFL;
        if (IsHandlerFunction(state.previous[i]) || (termination && defaultAction)) std::raise(kSignals[i]);
    }
}

std::unique_ptr<InterruptWatch::Listening> InterruptWatch::Listen(Listener listener) {
    std::lock_guard held(state_->lock);
    state_->listeners.push_back(std::move(listener));
    return std::make_unique<ListeningHere<Listener>>(state_, state_->lock, state_->listeners,
                                                     std::prev(state_->listeners.end()));
}

std::unique_ptr<InterruptWatch::Listening> InterruptWatch::OnJobControl(JobListener listener) {
    std::lock_guard held(state_->lock);
    state_->jobListeners.push_back(std::move(listener));
    return std::make_unique<ListeningHere<JobListener>>(state_, state_->lock, state_->jobListeners,
                                                        std::prev(state_->jobListeners.end()));
}

int InterruptWatch::FirstCaught() const {
    return state_->first.load();
}

}  // namespace duvran::console
