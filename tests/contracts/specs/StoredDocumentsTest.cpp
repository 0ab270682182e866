// The stored documents of the spec records: every kind binds the one envelope the same way, with its
// spec record in "spec".
#include <gtest/gtest.h>

#include "contracts/api/DocumentStatus.h"
#include "contracts/specs/AppliedPathSpec.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/EntityStorePolicySpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "contracts/specs/NoticeSpec.h"
#include "contracts/specs/ProjectSpec.h"
#include "contracts/specs/SecretSpec.h"
#include "contracts/specs/UpgradeHistorySpec.h"
#include "contracts/specs/VariableSpec.h"

namespace duvran::contracts {
namespace {

// A status read without a record of its own kind.
struct AnyStatus {
    // No member is declared, so whatever a status object holds lands here.
    ExtensionData extra;
};
// Describes the struct to the JSON code, with no base and extra as its one member.
BOOST_DESCRIBE_STRUCT(AnyStatus, (), (extra))

// The status record each kind's status is read as.
template <class T>
struct StatusOf {
    using type = AnyStatus;
};
// The four kinds below have a status record of their own; the other spec types fall back to
// AnyStatus.
template <>
struct StatusOf<DeploymentSpec> {
    using type = DeploymentStatus;
};
template <>
struct StatusOf<NoticeSpec> {
    using type = NoticeStatus;
};
template <>
struct StatusOf<ProjectSpec> {
    using type = ProjectStatus;
};
template <>
struct StatusOf<EnvironmentSpec> {
    using type = EnvironmentStatus;
};

// A document that was given no moments still writes both, as the first moment of year 1.
constexpr const char* kZeroMoments =
    R"("createdAt":"0001-01-01T00:00:00+00:00","updatedAt":"0001-01-01T00:00:00+00:00")";

// The fixture is empty: it only carries the spec type, which each typed test sees as TypeParam.
template <class T>
class StoredDocument : public ::testing::Test {};
using StoredSpecs = ::testing::Types<AppliedPathSpec, DeploymentSpec, EntityStorePolicySpec, EnvironmentSpec,
                                     IntegrationSpec, IntegrationVersionSpec, KameletSpec, NoticeSpec,
                                     ProjectSpec, SecretSpec, UpgradeHistorySpec, VariableSpec>;
// Each TYPED_TEST runs once for each of the twelve types in the list, so a new kind is covered by
// adding it there, plus a StatusOf specialization if its status has a record.
TYPED_TEST_SUITE(StoredDocument, StoredSpecs);

TYPED_TEST(StoredDocument, ReadsLenientlyAndWritesWhatItBinds) {
    // The text "3" reads as the number 3, KIND matches kind, and the unknown metadata must be
    // missing from the strict write below.
    const auto document = DuvranJson::Read<Document<TypeParam>>(
        R"({"v":"3","KIND":"k","metadata":{},"spec":{},"status":[1]})", DuvranJson::Lenient);
    EXPECT_EQ(document.v, 3);
    EXPECT_EQ(document.kind, "k");
    ASSERT_TRUE(document.spec);
    EXPECT_TRUE(*document.spec == TypeParam{});
    ASSERT_TRUE(document.status);
    EXPECT_EQ(json::Write(*document.status), "[1]");
    // The status is kept as raw JSON, so an array is stored without complaint, but it gives no
    // status record of any kind.
    EXPECT_FALSE(StatusAs<typename StatusOf<TypeParam>::type>(document));
    // The expected spec text comes from an empty record, because the kinds differ in which
    // defaults they write.
    const std::string spec = DuvranJson::Write(TypeParam{}, DuvranJson::Strict);
    EXPECT_EQ(
        DuvranJson::Write(document, DuvranJson::Strict),
        std::string(R"({"v":3,"kind":"k",)") + kZeroMoments + R"(,"spec":)" + spec + R"(,"status":[1]})");
}

// A null spec or status is the same as a missing one: neither is written back, not even as null.
TYPED_TEST(StoredDocument, NullSpecIsNone) {
    const auto document =
        DuvranJson::Read<Document<TypeParam>>(R"({"spec":null,"status":null})", DuvranJson::Lenient);
    EXPECT_FALSE(document.spec);
    EXPECT_FALSE(document.status);
    EXPECT_EQ(DuvranJson::Write(document, DuvranJson::Strict),
              std::string(R"({"v":0,)") + kZeroMoments + "}");
}

TYPED_TEST(StoredDocument, ASpecItsRecordRefusesFailsTheDocument) {
    // A spec must be an object. An array fails the whole read instead of leaving the spec empty.
    EXPECT_THROW(DuvranJson::Read<Document<TypeParam>>(R"({"spec":[]})", DuvranJson::Lenient),
                 json::JsonError);
    // Moments in the envelope are strict too: a word that is no date fails the document.
    EXPECT_THROW(DuvranJson::Read<Document<TypeParam>>(R"({"createdAt":"yesterday"})", DuvranJson::Lenient),
                 json::JsonError);
}

TEST(StoredDocuments, VariablesAndSecretsShareTheEnvelope) {
    // The kind says "secret" for both reads, which shows that the record type picks how the spec
    // is read and the kind text is not checked against it.
    constexpr const char* text =
        R"({"v":2,"kind":"secret","id":"i","project":"p","createdAt":"2024-05-01T10:15:00Z","createdBy":"user:a",)"
        R"("updatedAt":"2024-05-02T10:15:00+02:00","updatedBy":"key:b","spec":{"description":"d","keyId":"k",)"
        R"("value":"v"},"uid":"u","status":{"x":1},"origin":{"repository":"r"},"name":"n","environment":"e",)"
        R"("integration":"in","api":"a","version":"1.0.0"})";
    auto variable = DuvranJson::Read<Document<VariableSpec>>(text, DuvranJson::Lenient);
    auto secret = DuvranJson::Read<Document<SecretSpec>>(text, DuvranJson::Lenient);
    EXPECT_EQ(variable.spec->value, "v");
    EXPECT_EQ(secret.spec->value->Reveal(), "v");
    // The specs are dropped after their values were checked, so what is written next is the
    // envelope alone and the two texts can be compared.
    variable.spec.reset();
    secret.spec.reset();
    const std::string envelope = DuvranJson::Write(variable, DuvranJson::Lenient);
    // The members of both moments keep their own offsets: Z becomes +00:00 and +02:00 stays.
    EXPECT_EQ(
        envelope,
        R"({"v":2,"kind":"secret","id":"i","project":"p","createdAt":"2024-05-01T10:15:00+00:00",)"
        R"("createdBy":"user:a","updatedAt":"2024-05-02T10:15:00+02:00","updatedBy":"key:b","uid":"u",)"
        R"("status":{"x":1},"origin":{"repository":"r"},"name":"n","environment":"e","integration":"in",)"
        R"("api":"a","version":"1.0.0"})");
    EXPECT_EQ(DuvranJson::Write(secret, DuvranJson::Lenient), envelope);
}

}  // namespace
}  // namespace duvran::contracts
