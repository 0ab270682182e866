// Search results: the hits in the hub's order and the count of matches per kind.
#include <gtest/gtest.h>

#include "contracts/api/SearchResult.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// Hits and match counts are read and written back. Member names match in any case and come back in
// the record's own spelling and order, so Sublabel returns as sublabel, and the unknown zz is
// dropped. The keys under matched are data, so Api and api stay two entries in the order they
// came.
TEST(SearchResult, ReadsHitsAndMatches) {
    // A case holds its name, the JSON to read and the JSON expected back; nullptr in the last
    // place means the input must be refused. A null count is refused, not read as 0, while the
    // text "1" becomes the number 1.
    const SpecCase cases[] = {
        {"nothing", "{}", "{}"},
        {"a hit with only its names",
         R"({"hits":[{"kind":"integration","id":"i1","label":"orders","name":"orders"}],"matched":{"integration":3,"api":"1"}})",
         R"({"hits":[{"kind":"integration","id":"i1","label":"orders","name":"orders"}],"matched":{"integration":3,"api":1}})"},
        {"a hit of every member, names in any case",
         R"({"Hits":[{"kind":"api","id":"a1","label":"orders","Sublabel":"shop","project":"shop","name":"orders","environment":"dev","integration":"i","api":"orders","version":"1.0.0","type":"rest","environments":["dev","prod"],"uid":"u1","projectUid":"pu","zz":1}]})",
         R"({"hits":[{"kind":"api","id":"a1","label":"orders","sublabel":"shop","project":"shop","name":"orders","environment":"dev","integration":"i","api":"orders","version":"1.0.0","type":"rest","environments":["dev","prod"],"uid":"u1","projectUid":"pu"}]})"},
        {"kinds kept in their order and case", R"({"matched":{"Api":1,"api":2}})",
         R"({"matched":{"Api":1,"api":2}})"},
        {"a count that is no number", R"({"matched":{"api":"x"}})", nullptr},
        {"a null count", R"({"matched":{"api":null}})", nullptr},
        {"a label that is an object", R"({"hits":[{"label":{}}]})", nullptr},
    };
    CheckSpecCases<SearchResult>(cases);
}

}  // namespace
}  // namespace duvran::contracts
