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

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr std::size_t kSignalCount = std::size(kSignals);
constexpr unsigned char kStopWatching = 0;

bool IsHandlerFunction(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

}  // namespace

struct InterruptWatch::State {
    CaughtSignals caught = CaughtSignals::Keep;
    int pipe[2] = {-1, -1};
    int previousPipe = -1;
    struct sigaction previous[kSignalCount] {};
    std::atomic<bool> seen[kSignalCount]{};
    std::atomic<int> first{0};
    std::thread watcher;
    std::mutex lock;  // held while listeners are called or changed
    std::list<Listener> listeners;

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

    void Watch() {
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = ::read(pipe[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == kStopWatching) return;
            int signal = byte;
            for (std::size_t i = 0; i < kSignalCount; ++i) {
                if (kSignals[i] == signal) seen[i].store(true);
            }
            int none = 0;
            first.compare_exchange_strong(none, signal);
            std::lock_guard held(lock);
            for (const Listener& listener : listeners) listener(signal);
        }
    }
};

namespace {

class ListeningHere final : public InterruptWatch::Listening {
  public:
    ListeningHere(std::shared_ptr<void> owner, std::mutex& lock,
                  std::list<InterruptWatch::Listener>& listeners,
                  std::list<InterruptWatch::Listener>::iterator at)
        : owner_(std::move(owner)), lock_(lock), listeners_(listeners), at_(at) {}
    ~ListeningHere() override {
        std::lock_guard held(lock_);
        listeners_.erase(at_);
    }

  private:
    std::shared_ptr<void> owner_;  // keeps the list alive while a listener is held
    std::mutex& lock_;
    std::list<InterruptWatch::Listener>& listeners_;
    std::list<InterruptWatch::Listener>::iterator at_;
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
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &state->previous[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j) ::sigaction(kSignals[j], &state->previous[j], nullptr);
            g_signalPipe.store(state->previousPipe);
            state->StopWatcher();
            return nullptr;
        }
    }
    return std::unique_ptr<InterruptWatch>(new InterruptWatch(std::move(state)));
}

InterruptWatch::~InterruptWatch() {
    State& state = *state_;
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &state.previous[i], nullptr);
    g_signalPipe.store(state.previousPipe);
    state.StopWatcher();
    if (state.caught != CaughtSignals::HandOn) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (!state.seen[i].load()) continue;
        bool termination = kSignals[i] == SIGTERM;
        bool defaultAction =
            !(state.previous[i].sa_flags & SA_SIGINFO) && state.previous[i].sa_handler == SIG_DFL;
        if (IsHandlerFunction(state.previous[i]) || (termination && defaultAction)) std::raise(kSignals[i]);
    }
}

std::unique_ptr<InterruptWatch::Listening> InterruptWatch::Listen(Listener listener) {
    std::lock_guard held(state_->lock);
    state_->listeners.push_back(std::move(listener));
    return std::make_unique<ListeningHere>(state_, state_->lock, state_->listeners,
                                           std::prev(state_->listeners.end()));
}

int InterruptWatch::FirstCaught() const {
    return state_->first.load();
}

}  // namespace duvran::console
