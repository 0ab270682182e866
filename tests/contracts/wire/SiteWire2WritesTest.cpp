// What only a record built in code can hold, and so no golden vector can read: numbers that are not
// finite, raw values never read or set, and texts of raw values built in code.
#include <gtest/gtest.h>

#include <limits>

#include "contracts/json/DuvranJson.h"
#include "contracts/wire/ForwardingMessages.h"
#include "contracts/wire/RecordsAndEntityStore.h"

namespace duvran::contracts {
namespace {

constexpr JsonOptions kSets[] = {DuvranJson::Strict, DuvranJson::Lenient};
constexpr double kNotFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};

// JSON has no notation for NaN or the infinities, so the write has to throw. The number is tried
// as a plain member, inside a list of numbers, and in a counter nested in a status.
TEST(SiteWire2Writes, ForwardingNumbersThatAreNotFiniteCannotBeWritten) {
    for (double reading : kNotFinite) {
        SCOPED_TRACE(reading);
        wire::ForwardingCounter value;
        value.value = reading;
        wire::ForwardingCounter minute;
        minute.minutes = std::vector<double>{1, reading};
        wire::ForwardingStatus status;
        status.cpu = reading;
        wire::ForwardingStatus counted;
        // The status itself holds no bad number here; the throw must come from the counter in its
        // list.
        counted.counters = std::vector<std::optional<wire::ForwardingCounter>>{value};
        for (JsonOptions set : kSets) {
            EXPECT_THROW(DuvranJson::Write(value, set), json::JsonWriteError);
            EXPECT_THROW(DuvranJson::Write(minute, set), json::JsonWriteError);
            EXPECT_THROW(DuvranJson::Write(status, set), json::JsonWriteError);
            EXPECT_THROW(DuvranJson::Write(counted, set), json::JsonWriteError);
        }
    }
}

TEST(SiteWire2Writes, RawValuesThatHoldNothingCannotBeWritten) {
    // The closing {} leaves the raw member holding no JSON value at all, which is not the same as
    // holding null: the null set further down is written without complaint.
    wire::RecordsPutRequest request{"d", "e", "p", "i", "sales", "copy", "mft", "r", {}};
    wire::EsPut put{"customer", "c-1", {}};
    wire::EsEntry entry{"c-1", {}, {}};
    for (JsonOptions set : kSets) {
        EXPECT_THROW(DuvranJson::Write(request, set), json::JsonError);
        EXPECT_THROW(DuvranJson::Write(put, set), json::JsonError);
        EXPECT_THROW(DuvranJson::Write(entry, set), json::JsonError);
    }
    // Null is a value.
    put.data = json::Value::Null();
    EXPECT_EQ(DuvranJson::Write(put, DuvranJson::Strict), R"({"type":"customer","id":"c-1","data":null})");
}

TEST(SiteWire2Writes, ARecordBuiltInCodeIsWrittenWithItsText) {
    // The result of Parse is dereferenced unchecked, so the literal must stay a text that Parse
    // accepts.
    const wire::RecordsPutRequest request{
        "d",        "e",     "p",
        "i",        "sales", "copy",
        "schedule", "r",     *json::RawText::Parse(R"({"exitCode" : 0, "failed":false})")};
    // The blank before the colon of exitCode survives, which shows that raw text is copied as it
    // stands while the members around it are written compactly.
    EXPECT_EQ(
        DuvranJson::Write(request, DuvranJson::Strict),
        R"({"deploymentUid":"d","environmentUid":"e","projectUid":"p","integrationUid":"i","project":"sales",)"
        R"("integration":"copy","family":"schedule","run":"r","record":{"exitCode" : 0, "failed":false}})");
}

}  // namespace
}  // namespace duvran::contracts
