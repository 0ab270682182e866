// The deployment, value, notice, prune-list and upgrade records with their stored documents, checked
// against the rules all bindings share (see BoundTypes.h); and the lists of stored documents, which
// rename replies carry, against the rules of a list of documents.
#include "contracts/BoundTypes.h"

#include "contracts/api/Page.h"
#include "contracts/specs/AppliedPathSpec.h"
#include "contracts/specs/DeletedRecordsStatus.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/DocumentList.h"
#include "contracts/specs/EntityStorePolicySpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/NoticeSpec.h"
#include "contracts/specs/ProjectSpec.h"
#include "contracts/specs/SecretSpec.h"
#include "contracts/specs/UpgradeHistorySpec.h"
#include "contracts/specs/VariableSpec.h"

// clang-format off
DUVRAN_BOUND_TYPES(DeploymentSpecs,
    // Deployments and the deleted records a stored record names.
    DeploymentSpec, Document<DeploymentSpec>, Page<Document<DeploymentSpec>>, DeploymentStatus, DeletedRecordsStatus,
    // Variables and secrets.
    VariableSpec, Document<VariableSpec>, Page<Document<VariableSpec>>, SecretSpec, Document<SecretSpec>,
    Page<Document<SecretSpec>>,
    // The notice.
    NoticeSpec, Document<NoticeSpec>, NoticeStatus,
    // Prune lists and the upgrade history.
    AppliedPathSpec, Document<AppliedPathSpec>, AppliedMember, UpgradeHistorySpec, Document<UpgradeHistorySpec>,
    AppliedUpgradeStep)
// clang-format on

namespace duvran::contracts {
namespace {

template <class L>
class BoundDocumentList : public ::testing::Test {};
using DocumentLists = ::testing::Types<DocumentList<ProjectSpec>, DocumentList<EnvironmentSpec>,
                                       DocumentList<IntegrationSpec>, DocumentList<EntityStorePolicySpec>>;
TYPED_TEST_SUITE(BoundDocumentList, DocumentLists);

TYPED_TEST(BoundDocumentList, NullElementsStayNull) {
    constexpr std::string_view text = R"([{"v":1,"zzUnknown":1},null])";
    const auto list = DuvranJson::Read<TypeParam>(text, DuvranJson::Lenient);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_FALSE((*list)[1]);
    EXPECT_EQ(
        DuvranJson::Write(list, DuvranJson::Strict),
        R"([{"v":1,"createdAt":"0001-01-01T00:00:00+00:00","updatedAt":"0001-01-01T00:00:00+00:00"},null])");
    EXPECT_THROW(DuvranJson::Read<TypeParam>(text, DuvranJson::Strict), json::JsonError);
}

TYPED_TEST(BoundDocumentList, AbsentEmptyAndRefused) {
    const auto absent = DuvranJson::Read<TypeParam>("null", DuvranJson::Lenient);
    EXPECT_FALSE(absent);
    EXPECT_EQ(DuvranJson::Write(absent, DuvranJson::Strict), "null");
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<TypeParam>("[]", DuvranJson::Lenient), DuvranJson::Strict),
              "[]");
    for (const char* refused : {"{}", "[1]", R"([{"spec":[]}])"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<TypeParam>(refused, DuvranJson::Lenient), json::JsonError);
    }
}

}  // namespace
}  // namespace duvran::contracts
