/*
 * Checks how JvmSettings and DeliverySettings are read and written: telemetry accepts switch words
 * as well as booleans, while the delivery settings pass through without being interpreted. Each
 * value is read from JSON and written again, so the tests show both what is accepted and the one
 * form it is written in.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/JvmSettings.h"

namespace duvran::contracts {
namespace {

// Both "on" and true end up written as true, so the spelling of the input is not preserved. Null
// is the same as absent: neither gives a value, and nothing is written.
TEST(JvmSettings, TelemetryIsASwitch) {
    struct Case {
        const char* json;
        std::optional<bool> telemetry;
        const char* written;
    } cases[] = {
        {R"({"telemetry":"on"})", true, R"({"telemetry":true})"},
        {R"({"telemetry":"off"})", false, R"({"telemetry":false})"},
        {R"({"telemetry":true})", true, R"({"telemetry":true})"},
        {R"({"telemetry":false})", false, R"({"telemetry":false})"},
        {R"({"telemetry":null})", std::nullopt, R"({})"},
        {R"({})", std::nullopt, R"({})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto settings = DuvranJson::Read<JvmSettings>(c.json, DuvranJson::Strict);
        EXPECT_EQ(settings.telemetry, c.telemetry);
        EXPECT_EQ(DuvranJson::Write(settings, DuvranJson::Strict), c.written);
    }
    // The words are matched by exact case, so "ON" and "On" are refused, and lenient options don't
    // widen that. Numbers and lists get the same message as a wrong word.
    for (const char* refused : {R"({"telemetry":"ON"})", R"({"telemetry":"On"})", R"({"telemetry":"yes"})",
                                R"({"telemetry":1})", R"({"telemetry":[]})"}) {
        SCOPED_TRACE(refused);
        try {
            DuvranJson::Read<JvmSettings>(refused, DuvranJson::Lenient);
            ADD_FAILURE() << "read";
        } catch (const json::JsonError& error) {
            EXPECT_EQ(error.Message(), "A switch is written as on or off.");
        }
    }
}

TEST(JvmSettings, OptionsAndSampling) {
    auto settings = DuvranJson::Read<JvmSettings>(
        R"({"options":["-XX:MaxRAMPercentage=60"],"traceSampling":0.25})", DuvranJson::Lenient);
    // 0.25 has an exact binary form, so comparing for equality is reliable here.
    EXPECT_EQ(settings.traceSampling, 0.25);
    EXPECT_EQ(DuvranJson::Write(settings, DuvranJson::Strict),
              R"({"options":["-XX:MaxRAMPercentage=60"],"traceSampling":0.25})");
    // Reading applies no upper bound of 1 to the sampling value: 5 is stored as it stands.
    EXPECT_EQ(DuvranJson::Read<JvmSettings>(R"({"traceSampling":5})", DuvranJson::Lenient).traceSampling, 5);
}

TEST(DeliverySettings, CarriedUnchanged) {
    EXPECT_EQ(DuvranJson::Write(DeliverySettings{}, DuvranJson::Strict), "{}");
    // The delays stay plain text, so "oops" is carried along without being parsed as a duration.
    // The quoted "5" does become a number.
    auto settings = DuvranJson::Read<DeliverySettings>(
        R"({"retries":"5","retryDelays":["1s","oops"],"maxRouteTime":"2m","ordered":false,"zz":[1]})",
        DuvranJson::Lenient);
    EXPECT_EQ(settings.retries, 5);
    EXPECT_EQ(DuvranJson::Write(settings, DuvranJson::Strict),
              R"({"retries":5,"retryDelays":["1s","oops"],"maxRouteTime":"2m","ordered":false})");
    // The unknown "zz" was kept by the lenient read and comes back after the declared members, but
    // only in this lenient write.
    EXPECT_EQ(DuvranJson::Write(settings, DuvranJson::Lenient),
              R"({"retries":5,"retryDelays":["1s","oops"],"maxRouteTime":"2m","ordered":false,"zz":[1]})");
}

}  // namespace
}  // namespace duvran::contracts
