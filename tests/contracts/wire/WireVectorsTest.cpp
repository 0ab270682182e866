// Runs every golden-vector file of the wire messages (vectors/*.vectors): its cases, and the sweeps
// generated from its records' full documents. A new file in the folder joins by itself.
#include "contracts/wire/WireVectors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "contracts/wire/WireTypes.h"

namespace duvran::testing::wire {
namespace {

class WireVectorFile : public ::testing::TestWithParam<std::string> {};

TEST_P(WireVectorFile, CasesHold) {
    const VectorFile file = LoadVectors(GetParam());
    for (const std::string& fault : file.faults) ADD_FAILURE() << fault;
    for (const VectorCase& vector : file.cases) RunCase(vector);
}

TEST_P(WireVectorFile, SweepsHold) {
    const VectorFile file = LoadVectors(GetParam());
    for (const VectorRecord& record : file.records) SweepRecord(record);
}

INSTANTIATE_TEST_SUITE_P(Wire, WireVectorFile, ::testing::ValuesIn(VectorFileNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.rfind('.'));
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Every registered record has its documents in exactly one file, so no record goes unswept.
TEST(WireVectors, EveryRecordHasOneRecordBlock) {
    std::map<std::string, std::vector<std::string>> blocks;
    for (const std::string& name : VectorFileNames()) {
        for (const VectorRecord& record : LoadVectors(name).records)
            blocks[record.type].push_back(record.where);
    }
    for (const WireType& type : AllWireTypes()) {
        SCOPED_TRACE(type.name);
        EXPECT_EQ(blocks[type.name].size(), 1U);
    }
}

}  // namespace
}  // namespace duvran::testing::wire
