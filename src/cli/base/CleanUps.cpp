#include "cli/base/CleanUps.h"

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

void CleanUps::Held::Release() noexcept {
    if (owner_ == nullptr) return;
    std::lock_guard held(owner_->lock_);
    // After an abandon the list stays as it was: its steps have run, and nothing erases under them.
    if (!owner_->abandoned_) owner_->steps_.erase(at_);
    owner_ = nullptr;
}

CleanUps::Held CleanUps::Add(const std::function<Step()>& make) {
    std::lock_guard held(lock_);
    if (abandoned_) throw OperationCancelled();
    Step step = make();
    try {
        steps_.push_back(step);
    } catch (...) {
        // What was made can't be held: undo it now rather than leave it unwatched.
        if (step) step();
        throw;
    }
    return Held(this, std::prev(steps_.end()));
}

void CleanUps::RunAll() noexcept {
    std::lock_guard held(lock_);
    if (abandoned_) return;
    abandoned_ = true;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        if (!*it) continue;
        try {
            (*it)();
        } catch (...) {
        }
    }
}

}  // namespace duvran::cli
