// The budget that applies to an environment's stream whose budget member is 0 or less (or absent),
// by the stream's number of replicas: one size up to one replica, a larger one from two.
#pragma once

#include <cstdint>

namespace duvran::contracts {

struct BudgetDefaults {
    // The stream "events".
    static constexpr std::int64_t EventsBytes(std::int32_t replicas) {
        return ForReplicas(replicas, 2 * kGiB, 8 * kGiB);
    }
    // The stream "entities".
    static constexpr std::int64_t EntityEventsBytes(std::int32_t replicas) {
        return ForReplicas(replicas, kGiB, 4 * kGiB);
    }
    // The stream "runs".
    static constexpr std::int64_t RunsBytes(std::int32_t replicas) {
        return ForReplicas(replicas, 256 * kMiB, kGiB);
    }
    // The stream "dead-letters".
    static constexpr std::int64_t DeadLetterBytes(std::int32_t replicas) {
        return ForReplicas(replicas, 64 * kMiB, 256 * kMiB);
    }

  private:
    static constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    static constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    // Signed: no replicas and a negative count take the single-replica size.
    static constexpr std::int64_t ForReplicas(std::int32_t replicas, std::int64_t single,
                                              std::int64_t replicated) {
        return replicas >= 2 ? replicated : single;
    }
};

}  // namespace duvran::contracts
