// The API, gateway and subscription records with their stored documents, pages and renames, checked
// against the rules all bindings share (see BoundTypes.h); and the arrays and maps of them that
// replies and specs carry. ApiSubscriptionEdit is ApiSubscriptionWrite under another name.
#include "contracts/BoundTypes.h"

#include "contracts/api/ApiDeployments.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/api/ApimInstances.h"
#include "contracts/api/Document.h"
#include "contracts/api/GatewayRules.h"
#include "contracts/api/Gateways.h"
#include "contracts/api/Page.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/specs/DocumentList.h"

// clang-format off
DUVRAN_BOUND_TYPES(Apis,
    // APIs, their versions and deployments.
    ApiSpec, ApiVersionSpec, ApiDefinition, ApiDeploymentSpec, ApiDeploymentStatus, ApiDeploymentWrite,
    // Subscriptions and their credentials.
    ApiSubscriptionSpec, ApiSubscriptionWrite, CredentialWrite, SubscriptionCredentialRequest,
    SubscriptionCredential, SubscriptionStatus,
    // Gateways and the rules a deployment sets on one.
    GatewaySpec, GatewayStatus, GatewayClientCertificate, GatewayUpstreams, GatewayDifference, GatewayWrite,
    GatewayRules, RuleClientCertificate,
    // The reports of the API-gateway instances and the hub's entrances.
    ApimInstanceReport, ApimInstanceStatus, ApimInstanceTable, ApimInstanceEntrance, ApimInstanceCertificate,
    ApimInstanceBehind, ApimEntrance,
    // The stored documents, their pages and renames.
    Document<ApiSpec>, Document<ApiVersionSpec>, Document<ApiDeploymentSpec>, Document<ApiSubscriptionSpec>,
    Document<GatewaySpec>, Page<Document<ApiSpec>>, Page<Document<ApiVersionSpec>>,
    Page<Document<ApiDeploymentSpec>>, Page<Document<ApiSubscriptionSpec>>, Page<Document<GatewaySpec>>,
    Page<ApimInstanceReport>, Renamed<ApiSpec>, Renamed<GatewaySpec>)
// clang-format on

DUVRAN_BOUND_ARRAYS(Apis, ApimEntrance, ApimInstanceBehind, ApimInstanceCertificate, ApimInstanceEntrance,
                    ApimInstanceTable, GatewayDifference, Document<ApiSpec>, Document<GatewaySpec>)

DUVRAN_BOUND_MAPS(Apis, GatewayRulesByName)

namespace duvran::contracts {
namespace {

TEST(BoundApis, ArraysOfTables) {
    // A table must name its gateway's uid, so an empty object is no table.
    EXPECT_THROW(DuvranJson::Read<ArrayOf<ApimInstanceTable>>("[{}]", DuvranJson::Lenient), json::JsonError);
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<ArrayOf<ApimInstanceTable>>(
                                    R"([{"gatewayUid":"a"},{"gatewayUid":null}])", DuvranJson::Lenient),
                                DuvranJson::Strict),
              R"([{"gatewayUid":"a","revision":0},{"revision":0}])");
}

TEST(BoundApis, ArraysOfDocuments) {
    for (const char* json : {"[]", "[null]",
                             R"([{"v":1,"createdAt":"0001-01-01T00:00:00+00:00",)"
                             R"("updatedAt":"0001-01-01T00:00:00+00:00","spec":{}}])"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<DocumentList<ApiSpec>>(json, DuvranJson::Strict),
                                    DuvranJson::Strict),
                  json);
    }
    EXPECT_EQ(
        DuvranJson::Write(DuvranJson::Read<DocumentList<GatewaySpec>>("[null,{}]", DuvranJson::Lenient),
                          DuvranJson::Strict),
        R"([null,{"v":0,"createdAt":"0001-01-01T00:00:00+00:00","updatedAt":"0001-01-01T00:00:00+00:00"}])");
    EXPECT_FALSE(DuvranJson::Read<DocumentList<GatewaySpec>>("null", DuvranJson::Lenient));
}

TEST(BoundApis, RulesByGatewayName) {
    const auto rules = DuvranJson::Read<GatewayRulesByName>(R"({"b":{},"a":null})", DuvranJson::Lenient);
    EXPECT_EQ(DuvranJson::Write(rules, DuvranJson::Strict), R"({"b":{},"a":null})");
    for (const char* refused : {"[]", R"({"a":1})", R"({"a":{"zz":1}})"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<GatewayRulesByName>(refused, DuvranJson::Strict), json::JsonError);
    }
}

}  // namespace
}  // namespace duvran::contracts
