// The gateway wire messages of an instance's sync and status, the shared limit counts, the route
// table with its APIs and subscriptions, certificates and ACME, checked against the rules all
// bindings share and named for the golden vectors; and the lists of records they carry, against the
// rules of a wire list.
#include <type_traits>

#include "contracts/wire/GatewayAcme.h"
#include "contracts/wire/GatewayCertificates.h"
#include "contracts/wire/GatewayLimits.h"
#include "contracts/wire/GatewayRouteApis.h"
#include "contracts/wire/GatewayRouteTable.h"
#include "contracts/wire/GatewaySync.h"
#include "contracts/wire/WireTypes.h"

// Private keys stay out of whatever a command prints of these records.
static_assert(std::is_same_v<decltype(duvran::contracts::wire::ServedCertificate::key),
                             std::optional<duvran::contracts::Secret>>);
static_assert(std::is_same_v<decltype(duvran::contracts::wire::GatewayAcmeAccountReply::key),
                             std::optional<duvran::contracts::Secret>>);
static_assert(std::is_same_v<decltype(duvran::contracts::wire::AcmeChallenge::key),
                             std::optional<duvran::contracts::Secret>>);

// clang-format off
DUVRAN_WIRE_TYPES(GatewayWire,
    // Sync and instance status.
    wire::GatewaySyncRequest, wire::GatewaySyncReply, wire::GatewayRevision, wire::ApimInstanceStatus,
    wire::ApimInstanceEntrance, wire::ApimInstanceCertificate, wire::ApimInstanceTable, wire::ApimInstancePresence,
    // Shared limit counts.
    wire::GatewayLimitsRequest, wire::GatewayLimitsReply, wire::GatewayLimitCount, wire::GatewayLimitShared,
    // The route table.
    wire::RouteTable, wire::GatewayTableGetRequest, wire::RelayAdmission,
    // Its APIs and subscriptions.
    wire::ApiEntry, wire::ApiVersionEntry, wire::ChannelAddress, wire::RelayTarget, wire::SubscriptionEntry,
    // Certificates.
    wire::GatewayCertificateOrderRequest, wire::GatewayCertificateOrderReply, wire::SiteAuthority,
    wire::GatewayClientCertificateOrderRequest, wire::GatewayCertificateGetRequest, wire::ServedCertificate,
    wire::HostnameCertificate,
    // ACME.
    wire::GatewayAcmeAccountRequest, wire::GatewayAcmeAccountReply, wire::GatewayDnsChallengeRequest,
    wire::GatewayDnsChallengeReply, wire::AcmeChallenge)

DUVRAN_WIRE_LISTS(GatewayWire,
    wire::ApiEntry, wire::ApiVersionEntry, wire::ApimInstanceCertificate, wire::ApimInstanceEntrance,
    wire::ApimInstanceTable, wire::GatewayLimitCount, wire::GatewayLimitShared, wire::GatewayRevision,
    wire::HostnameCertificate, wire::RelayAdmission, wire::SubscriptionEntry)
// clang-format on

namespace duvran::contracts {
namespace {

TEST(GatewayWire, AnApisQualifiedNameIsComputedFromItsProjectAndName) {
    struct Case {
        const char* json;
        const char* qualifiedName;
    } cases[] = {
        {R"({"project":"sales","name":"orders","uid":"u","projectUid":"p"})", "sales/orders"},
        {R"({"name":"orders","uid":"u","projectUid":"p"})", "/orders"},
        {R"({"project":null,"uid":"u","projectUid":"p"})", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DuvranJson::Read<wire::ApiEntry>(c.json, DuvranJson::Strict).QualifiedName(),
                  c.qualifiedName);
    }
}

}  // namespace
}  // namespace duvran::contracts
