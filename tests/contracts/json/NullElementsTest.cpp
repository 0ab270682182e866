// A null inside a list or map of the hub's replies: where the element can be absent, it reads as
// absent and goes back as null; where it is a plain number or time, the reply doesn't read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "contracts/api/AgentSpec.h"
#include "contracts/api/ApiError.h"
#include "contracts/api/CertificateSpecs.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Metrics.h"
#include "contracts/api/Traces.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/LaunchDefaults.h"
#include "contracts/specs/ProjectSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::contracts {
namespace {

// Read as a reply is, written back as a request is.
template <class T>
std::string ReadAndSentBack(std::string_view json) {
    return DuvranJson::Write(DuvranJson::Read<T>(json, DuvranJson::Lenient), DuvranJson::Strict);
}

TEST(NullElements, ReadAsAbsentAndAreSentBackAsNull) {
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> roundTrip;
        const char* json;
        const char* sentBack;
    };
    const Case cases[] = {
        {"a project's labels (a map of texts)", ReadAndSentBack<ProjectSpec>, R"({"labels":{"a":null,"b":"x"}})",
         R"("labels":{"a":null,"b":"x"})"},
        {"an agent's environments (a list of texts)", ReadAndSentBack<AgentSpec>,
         R"({"environments":["dev",null,"prod"]})", R"("environments":["dev",null,"prod"])"},
        {"an error's details", ReadAndSentBack<ApiError>, R"({"code":"x","details":[null,"a"]})",
         R"("details":[null,"a"])"},
        {"a login's grants (a list of records)", ReadAndSentBack<CliLoginDetails>,
         R"({"grants":[null,{"role":"viewer","environments":[null]}]})",
         R"("grants":[null,{"role":"viewer","environments":[null]}])"},
        {"a trace's spans and their events (maps in a list of records)", ReadAndSentBack<TraceSpans>,
         R"({"spans":[null,{"spanId":"s","events":[null,{"event":null,"message":"m"}]}]})",
         R"("events":[null,{"event":null,"message":"m"}])"},
        {"a trace's spans", ReadAndSentBack<TraceSpans>, R"({"spans":[null,{"spanId":"s"}]})",
         R"({"spans":[null,{"spanId":"s",)"},
        {"launch defaults", ReadAndSentBack<LaunchDefaults>, R"({"properties":{"k":null},"jvmOptions":[null,"-Xmx1g"]})",
         R"({"properties":{"k":null},"jvmOptions":[null,"-Xmx1g"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        ASSERT_NO_THROW(written = c.roundTrip(c.json));
        EXPECT_NE(written.find(c.sentBack), std::string::npos) << written;
    }
}

TEST(NullElements, OfNumbersAndTimesFailTheRead) {
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> roundTrip;
        const char* json;
    };
    const Case cases[] = {
        {"a series' times", ReadAndSentBack<MetricSeries>, R"({"times":[1,null]})"},
        {"a series' values", ReadAndSentBack<MetricSeries>, R"({"values":[null]})"},
        {"a certificate's issue times", ReadAndSentBack<ServerCertificateSpec>, R"({"issuedAt":[null]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.roundTrip(c.json), json::JsonError);
    }
}

TEST(NullElements, ViewsShowATextThatIsAbsentAsEmptyAndWalkPastAbsentRecords) {
    const auto spec = DuvranJson::Read<AgentSpec>(R"({"environments":["dev",null]})", DuvranJson::Lenient);
    EXPECT_EQ(TextsOf(spec.environments), (std::vector<std::string>{"dev", ""}));
    EXPECT_TRUE(TextsOf(std::nullopt).empty());

    const auto trace = DuvranJson::Read<TraceSpans>(R"({"spans":[null,{"spanId":"a"},null,{"spanId":"b"}]})",
                                                    DuvranJson::Lenient);
    std::string walked;
    for (const SpanRow& span : Present(trace.spans)) walked += span.spanId.value_or("?");
    EXPECT_EQ(walked, "ab");
    EXPECT_EQ(PresentList(trace.spans).size(), 2u);
}

}  // namespace
}  // namespace duvran::contracts
