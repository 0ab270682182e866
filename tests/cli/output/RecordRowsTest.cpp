#include "cli/output/RecordRows.h"

#include <gtest/gtest.h>

#include "cli/output/Records.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

// Written a row at a time, a list reads exactly as the whole page printed at once.
TEST(RecordRows, AListWrittenRowByRowIsThePageWrittenWhole) {
    const char* lists[] = {
        "[]",
        R"([{"name":"a"}])",
        R"([{"kind":"project","n":1.50,"tags":["a",{"b":[]}],"text":"two\nlines\n","empty":{}},"x",null,[1,[2]],{}])",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        const std::string page = std::string(R"({"items":)") + list + "}";
        for (OutputFormat format : {OutputFormat::Json, OutputFormat::Yaml}) {
            console::StringWriter out;
            RecordRows rows(out, format);
            const json::Value parsed = json::Parse(list);
            for (const json::Value& row : parsed.AsArray()) rows.Add(row);
            rows.End();
            EXPECT_EQ(out.Text(), Records::Compose(page, format));
        }
    }
}

}  // namespace
}  // namespace duvran::cli
