#include "cli/base/CleanUps.h"

#include <exception>
#include <utility>

#include "cli/base/Cancellation.h"

namespace duvran::cli {

CleanUps::Held::Held(Held&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), at_(other.at_) {}

CleanUps::Held& CleanUps::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        Release();
        owner_ = std::exchange(other.owner_, nullptr);
        at_ = other.at_;
    }
    return *this;
}

void CleanUps::Held::Run() {
    if (owner_ == nullptr) return;
    std::unique_lock held(owner_->lock_);
    Entry& entry = *at_;
    // The abandon's run of it is this run too: it is done once that has ended.
    owner_->changed_.wait(held, [&entry] { return entry.state != State::Running && entry.state != State::InUse; });
    if (entry.state != State::Held) return;
    entry.state = State::Running;
    held.unlock();
    std::exception_ptr failure;
    try {
        entry.step();
    } catch (...) {
        failure = std::current_exception();
    }
    held.lock();
    entry.state = State::Done;
    owner_->changed_.notify_all();
    held.unlock();
    if (failure) std::rethrow_exception(failure);
}

void CleanUps::Held::GiveUp() noexcept {
    if (owner_ == nullptr) return;
    std::unique_lock held(owner_->lock_);
    Entry& entry = *at_;
    owner_->changed_.wait(held, [&entry] { return entry.state != State::Running; });
    entry.state = State::Done;
    owner_->changed_.notify_all();
}

bool CleanUps::Held::While(const std::function<void()>& work) {
    if (owner_ == nullptr) {
        // Nothing to undo, so nothing to hold still.
        work();
        return true;
    }
    {
        std::lock_guard held(owner_->lock_);
        if (owner_->abandoned_ || at_->state != State::Held) return false;
        at_->state = State::InUse;
    }
    struct Back {
        CleanUps& owner;
        Entry& entry;
        ~Back() {
            std::lock_guard held(owner.lock_);
            // Given up meanwhile: as it is.
            if (entry.state == State::InUse) entry.state = State::Held;
            owner.changed_.notify_all();
        }
    } back{*owner_, *at_};
    work();
    return true;
}

void CleanUps::Held::Leaves(std::string left) {
    if (owner_ == nullptr) return;
    std::lock_guard held(owner_->lock_);
    at_->left = std::move(left);
}

void CleanUps::Held::Release() noexcept {
    if (owner_ == nullptr) return;
    try {
        Run();
    } catch (...) {
    }
    std::lock_guard held(owner_->lock_);
    // After an abandon the list stays as it was: nothing erases under its walk.
    if (!owner_->abandoned_) owner_->steps_.erase(at_);
    owner_ = nullptr;
}

CleanUps::Held CleanUps::Add(const std::function<Step()>& make, std::string left) {
    std::list<Entry>::iterator at;
    {
        std::lock_guard held(lock_);
        if (abandoned_) throw OperationCancelled();
        steps_.emplace_back();
        at = std::prev(steps_.end());
        at->left = std::move(left);
    }
    const auto forget = [this, at] {
        at->state = State::Done;
        if (!abandoned_) steps_.erase(at);
        changed_.notify_all();
    };
    Step step;
    try {
        step = make();
    } catch (...) {
        std::lock_guard held(lock_);
        forget();
        throw;
    }
    std::unique_lock held(lock_);
    if (at->state == State::Done) {
        // The abandon gave up waiting for the making and went on: what was made is undone here,
        // and the run goes no further.
        forget();
        held.unlock();
        try {
            if (step) step();
        } catch (...) {
        }
        throw OperationCancelled();
    }
    if (!step) {
        forget();
        return Held();
    }
    at->step = std::move(step);
    at->state = State::Held;
    changed_.notify_all();
    return Held(this, at);
}

std::vector<std::string> CleanUps::RunAll() noexcept {
    std::vector<std::string> left;
    std::unique_lock held(lock_);
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    if (abandoned_) {
        changed_.wait_until(held, deadline + Patience, [this] { return finished_; });
        return left;
    }
    abandoned_ = true;
    // Outside the lock: what the stop wakes may look at this registry.
    held.unlock();
    abandoning_.request_stop();
    held.lock();
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        Entry& entry = *it;
        changed_.wait_until(held, deadline,
                            [&entry] { return entry.state == State::Held || entry.state == State::Done; });
        if (entry.state == State::Done) continue;
        if (entry.state != State::Held) {
            // Still being made, held still or done by the run: it is the run's to finish, and the
            // run goes no further. A making that ends now is undone by its maker (Add).
            if (entry.state == State::Making) entry.state = State::Done;
            try {
                if (!entry.left.empty()) left.push_back(entry.left);
            } catch (...) {
            }
            continue;
        }
        entry.state = State::Running;
        held.unlock();
        try {
            entry.step();
        } catch (...) {
        }
        held.lock();
        entry.state = State::Done;
        changed_.notify_all();
    }
    finished_ = true;
    changed_.notify_all();
    return left;
}

bool CleanUps::Abandoned() {
    std::lock_guard held(lock_);
    return abandoned_;
}

}  // namespace duvran::cli
