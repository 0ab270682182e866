// What the client tests share: a hub client for the test hub, and a wait that is recorded instead
// of slept.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/base/AnimationTerminal.h"
#include "cli/client/DuvranClient.h"
#include "support/TestHub.h"

namespace duvran::cli {

inline DuvranClient ClientFor(const testing::TestHub& hub) {
    DuvranClientOptions options;
    options.server = hub.Url();
    options.apiKey = "key-1";
    options.loginCommand = "duvran login";
    return DuvranClient(std::move(options));
}

// A chunked reply whose pieces arrive a few milliseconds apart, so each is read on its own.
inline testing::HubReply Arriving(std::string contentType, const std::vector<std::string>& pieces) {
    std::vector<testing::HubChunk> chunks;
    for (const auto& bytes : pieces) chunks.push_back({std::chrono::milliseconds(5), bytes});
    return testing::HubReply::Chunked(std::move(contentType), std::move(chunks));
}

class RecordedWaits final : public animation::IWaitClock {
  public:
    std::int64_t Milliseconds() const override { return 0; }
    void Delay(std::int64_t milliseconds, std::stop_token) override { waits.push_back(milliseconds); }

    std::vector<std::int64_t> waits;
};

}  // namespace duvran::cli
