// The clock that code asks for "now", so tests can fix it.
#pragma once

#include <chrono>

#include "platform/time/Moment.h"

namespace duvran {

class IClock {
  public:
    virtual ~IClock() = default;
    virtual Moment Now() const = 0;
};

class SystemClock final : public IClock {
  public:
    Moment Now() const override {
        return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
    }
    static const SystemClock& Instance() {
        static const SystemClock clock;
        return clock;
    }
};

}  // namespace duvran
