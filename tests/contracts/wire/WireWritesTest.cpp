// What only a record built in code can hold, and so no golden vector can read: durations below a
// millisecond or below zero, and numbers that are not finite. Writing drops the first and refuses
// the others.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "contracts/json/DuvranJson.h"
#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/RuntimeSpec.h"

namespace duvran::contracts {
namespace {

using namespace std::chrono_literals;

constexpr JsonOptions kSets[] = {DuvranJson::Strict, DuvranJson::Lenient};

TEST(WireWrites, DurationsAreWrittenInWholeMillisecondsAndNeverNegative) {
    struct Case {
        const char* name;
        Ticks stopDeadline;
        const char* written;  // nullptr: the write fails
    } cases[] = {
        {"ninety seconds", 90s, "1m30s"},
        {"ninety seconds and 0.4 ms", 90s + Ticks{4'000}, "1m30s"},
        {"a millisecond and a half", Ticks{15'000}, "1ms"},
        {"less than a millisecond", Ticks{9'999}, "0s"},
        {"a tick below zero", Ticks{-1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire::RuntimeStatus status;
        status.deploymentUid = "d-1";
        status.stopDeadline = c.stopDeadline;
        for (JsonOptions set : kSets) {
            if (c.written == nullptr) {
                EXPECT_ANY_THROW(DuvranJson::Write(status, set));
                continue;
            }
            EXPECT_EQ(DuvranJson::Write(status, set),
                      std::string(R"({"deploymentUid":"d-1","state":"unknown","restarts":0,)"
                                  R"("since":"0001-01-01T00:00:00+00:00","stopDeadline":")") +
                          c.written + "\"}");
        }
    }

    wire::RuntimeSpec spec;
    spec.offlineStartMaxAge = -1ms;
    for (JsonOptions set : kSets) EXPECT_ANY_THROW(DuvranJson::Write(spec, set));
}

TEST(WireWrites, ANumberThatIsNotFiniteCannotBeWritten) {
    for (double sampling : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(sampling);
        wire::RuntimeSpec spec;
        spec.traceSampling = sampling;
        for (JsonOptions set : kSets) EXPECT_THROW(DuvranJson::Write(spec, set), json::JsonWriteError);
    }
}

}  // namespace
}  // namespace duvran::contracts
