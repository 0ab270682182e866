// The registry of bound types by name, group by group: every type the contract binds is on some
// area's list (DUVRAN_BOUND_TYPES, DUVRAN_BOUND_ARRAYS, DUVRAN_BOUND_ENUMS, DUVRAN_BOUND_MAPS and the
// wire lists), so a type dropped from any list, and so from the shared checks, fails here.
//
// Names are spelled as the lists keep them (BoundTypes.h): "array of X" for an array or a read-only
// list, "map of text to X" for a read-only map, "Wire.X" for every wire message, and the raw JSON
// value as "Value". The optional form of an enumeration is checked with the enumeration, and the
// streamed items of a page are read by the binding of the page's element type, so both are named by
// the entries they share. The values and collections of values are bound by the JSON core itself,
// not by a list of records (see DuvranJsonTest.cpp).
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/BoundTypes.h"
#include "platform/json/Writer.h"

namespace duvran::contracts {
namespace {

// Enumerations: 26 entries, less the optional forms (checked with their enumerations) and the
// camel file role, the collector's node kind and scalar style, the dependency outcome and the
// guard, which the readers of sources and collector files use and nothing reads or writes as JSON.
constexpr std::string_view kEnumerations[] = {
    "DesiredState",
    "ForwardingState",
    "LeadershipChangeKind",
    "LeadershipRole",
    "LockStoreState",
    "NoticeLevel",
    "ProducerSupport",
    "RetentionState",
    "RuntimeState",
    "StopDeadlineSource",
    "TelemetryPurgeFaultKind",
    "TelemetryPurgeState",
    "TelemetryPurgeStoreState",
    "WhenHubUnreachable",
    "Wire.ForwardingState",
    "Wire.StoreRetentionState",
};
// Document<T>: 38 entries.
constexpr std::string_view kDocuments[] = {
    "Document<Value>",
    "Document<AcmeAccountSpec>",
    "Document<AgentSpec>",
    "Document<ApiDeploymentSpec>",
    "Document<ApiKeySpec>",
    "Document<ApiSpec>",
    "Document<ApiSubscriptionSpec>",
    "Document<ApiVersionSpec>",
    "Document<AppliedPathSpec>",
    "Document<ClientCertificateSpec>",
    "Document<ConsumerNameKeySpec>",
    "Document<DeploymentSpec>",
    "Document<EntityStorePolicySpec>",
    "Document<EnvironmentSpec>",
    "Document<GatewaySpec>",
    "Document<HubCertificateSpec>",
    "Document<HubNetworksSpec>",
    "Document<IntegrationSpec>",
    "Document<IntegrationVersionSpec>",
    "Document<KameletSpec>",
    "Document<MappingSpec>",
    "Document<MemberSpec>",
    "Document<NoticeSpec>",
    "Document<PlatformAuthoritySpec>",
    "Document<PlatformSecretSpec>",
    "Document<ProjectSpec>",
    "Document<ProviderSpec>",
    "Document<RoleSpec>",
    "Document<SecretSpec>",
    "Document<ServerCertificateSpec>",
    "Document<SettingsSpec>",
    "Document<SigningKeySpec>",
    "Document<SiteCertificateSpec>",
    "Document<TelemetryForwardingSpec>",
    "Document<TelemetryPurgeSpec>",
    "Document<UpgradeHistorySpec>",
    "Document<UserSpec>",
    "Document<VariableSpec>",
};
// Arrays of Document<T>: 8 entries.
constexpr std::string_view kDocumentArrays[] = {
    "array of Document<Value>",
    "array of Document<ApiSpec>",
    "array of Document<EntityStorePolicySpec>",
    "array of Document<EnvironmentSpec>",
    "array of Document<GatewaySpec>",
    "array of Document<IntegrationSpec>",
    "array of Document<ProjectSpec>",
    "array of Document<RoleSpec>",
};
// Page<T>: 35 entries.
constexpr std::string_view kPages[] = {
    "Page<Value>",
    "Page<ActivityItem>",
    "Page<ApimInstanceReport>",
    "Page<AuditRecord>",
    "Page<ChannelRow>",
    "Page<DeadLetter>",
    "Page<Document<AgentSpec> >",
    "Page<Document<ApiDeploymentSpec> >",
    "Page<Document<ApiKeySpec> >",
    "Page<Document<ApiSpec> >",
    "Page<Document<ApiSubscriptionSpec> >",
    "Page<Document<ApiVersionSpec> >",
    "Page<Document<DeploymentSpec> >",
    "Page<Document<EnvironmentSpec> >",
    "Page<Document<GatewaySpec> >",
    "Page<Document<IntegrationSpec> >",
    "Page<Document<IntegrationVersionSpec> >",
    "Page<Document<KameletSpec> >",
    "Page<Document<MappingSpec> >",
    "Page<Document<MemberSpec> >",
    "Page<Document<PlatformSecretSpec> >",
    "Page<Document<ProjectSpec> >",
    "Page<Document<ProviderSpec> >",
    "Page<Document<RoleSpec> >",
    "Page<Document<SecretSpec> >",
    "Page<Document<VariableSpec> >",
    "Page<EntityStorePolicyUsage>",
    "Page<EsEntry>",
    "Page<FleetDeployment>",
    "Page<KameletUse>",
    "Page<LocalKamelet>",
    "Page<ReaderRow>",
    "Page<StoredEvent>",
    "Page<StreamState>",
    "Page<UserRow>",
};
// Renamed<T>: 8 entries.
constexpr std::string_view kRenames[] = {
    "Renamed<Value>",           "Renamed<ApiSpec>",     "Renamed<EntityStorePolicySpec>",
    "Renamed<EnvironmentSpec>", "Renamed<GatewaySpec>", "Renamed<IntegrationSpec>",
    "Renamed<ProjectSpec>",     "Renamed<RoleSpec>",
};
// The hub's error body: 1 entry.
constexpr std::string_view kErrorBody[] = {
    "ApiError",
};
// Shared value records: 29 entries, less the client certificate source: a text or an object read
// by its own converter, not by the record scheme, and checked in CredentialTest.cpp.
constexpr std::string_view kSharedRecords[] = {
    "Actor",
    "AuditRecord",
    "BoundGrant",
    "array of BoundGrant",
    "Capability",
    "array of Capability",
    "CertificateCredential",
    "ConnectionOptions",
    "Credential",
    "DeliverySettings",
    "Grant",
    "array of Grant",
    "JvmSettings",
    "LimitPartition",
    "OidcCredential",
    "OriginRef",
    "RateLimit",
    "ReadStart",
    "array of ReadStart",
    "RecordRef",
    "RoutePublish",
    "array of RoutePublish",
    "RouteRead",
    "array of RouteRead",
    "RouteStore",
    "array of RouteStore",
    "RouteUse",
    "UpstreamAuth",
};
// Integration, project and environment specs: 32 entries.
constexpr std::string_view kSpecs[] = {
    "AppliedMember",
    "array of AppliedMember",
    "AppliedPathSpec",
    "AppliedUpgradeStep",
    "array of AppliedUpgradeStep",
    "Budgets",
    "BundleManifest",
    "BundleRetention",
    "DeletedRecordsStatus",
    "DeploymentSpec",
    "DeploymentStatus",
    "EntityStorePolicySpec",
    "EnvironmentSpec",
    "EnvironmentStatus",
    "FileRef",
    "array of FileRef",
    "IntegrationSpec",
    "IntegrationVersionSpec",
    "JarRef",
    "array of JarRef",
    "KameletRef",
    "array of KameletRef",
    "KameletSpec",
    "NoticeSpec",
    "NoticeStatus",
    "ProjectBudgets",
    "ProjectSpec",
    "ProjectStatus",
    "Protection",
    "SecretSpec",
    "UpgradeHistorySpec",
    "VariableSpec",
};
// Delivery transfer types: 46 entries.
constexpr std::string_view kDelivery[] = {
    "ApplyResult",
    "array of ApplyResult",
    "BlobCommitted",
    "BlobState",
    "CamelLine",
    "array of CamelLine",
    "CamelLines",
    "ConfigurationPrune",
    "ConfigurationPruned",
    "DeploymentEdit",
    "EnvironmentDeletePlan",
    "FileChange",
    "array of FileChange",
    "IntegrationDeletePlan",
    "IntegrationEditing",
    "IntegrationTemplate",
    "IntegrationTemplateFile",
    "array of IntegrationTemplateFile",
    "KameletUse",
    "KameletUser",
    "array of KameletUser",
    "LocalKamelet",
    "array of LocalKamelet",
    "NameReference",
    "array of NameReference",
    "NamingDeployment",
    "array of NamingDeployment",
    "NextStart",
    "PlannedDeletes",
    "PlannedIntegration",
    "PlannedValue",
    "array of PlannedValue",
    "PrunedIntegration",
    "array of PrunedIntegration",
    "PrunedPath",
    "array of PrunedPath",
    "ResolvedConfiguration",
    "ResolvedEntry",
    "array of ResolvedEntry",
    "RouteFileText",
    "array of RouteFileText",
    "SecretWrite",
    "SourceDryRun",
    "SourceListing",
    "VersionCreate",
    "VersionInfo",
};
// Telemetry transfer types: 27 entries.
constexpr std::string_view kTelemetry[] = {
    "ActivityItem",
    "AuditFromRequest",
    "AuditFromResult",
    "MetricChart",
    "MetricMetadata",
    "array of MetricMetadata",
    "MetricNames",
    "MetricSeries",
    "array of MetricSeries",
    "MetricSummary",
    "MetricSummaryRow",
    "array of MetricSummaryRow",
    "Problem",
    "array of Problem",
    "SearchHit",
    "array of SearchHit",
    "SearchResult",
    "ShowingNotice",
    "SpanRow",
    "array of SpanRow",
    "TopError",
    "array of TopError",
    "TopErrors",
    "TracePage",
    "TraceRow",
    "array of TraceRow",
    "TraceSpans",
};
// Events and data transfer types: 36 entries.
constexpr std::string_view kEvents[] = {
    "map of text to ChannelUse",
    "ChannelRow",
    "ChannelUse",
    "DeadLetter",
    "array of DeadLetter",
    "DeadLetterFilter",
    "EntityStorePolicyUsage",
    "EsEntry",
    "EsRevision",
    "array of EsRevision",
    "EventPublisher",
    "EventPurge",
    "EventsPurged",
    "IntegrationChannels",
    "InvokeBody",
    "InvokeEntries",
    "InvokeEntry",
    "array of InvokeEntry",
    "InvokeReply",
    "KeptHistory",
    "array of KeptHistory",
    "ReaderReset",
    "array of ReaderReset",
    "ReaderRow",
    "RecordAddress",
    "RecordOwner",
    "RecordRename",
    "RelatedEntities",
    "RelatedEntity",
    "array of RelatedEntity",
    "StoredEvent",
    "array of StoredEvent",
    "StoreErasure",
    "array of StoreErasure",
    "StreamOwner",
    "StreamState",
};
// Agent transfer types: 37 entries.
constexpr std::string_view kAgents[] = {
    "AgentBundle",
    "AgentDesiredView",
    "AgentDiff",
    "AgentDiffRow",
    "array of AgentDiffRow",
    "AgentEdit",
    "AgentEnrolment",
    "AgentEntrance",
    "array of AgentEntrance",
    "AgentPresenceStatus",
    "AgentReissue",
    "AgentSpec",
    "AgentStatus",
    "Desired",
    "DesiredRuntimeDetail",
    "array of DesiredRuntimeDetail",
    "FleetDeployment",
    "FleetRuntime",
    "array of FleetRuntime",
    "LaunchDefaults",
    "LeaderChange",
    "array of LeaderChange",
    "Leadership",
    "LeadershipChange",
    "array of LeadershipChange",
    "LeadershipLock",
    "array of LeadershipLock",
    "RuntimeInfo",
    "RuntimeMemory",
    "array of RuntimeMemory",
    "RuntimeSpec",
    "array of RuntimeSpec",
    "RuntimeStatus",
    "array of RuntimeStatus",
    "SiteTelemetry",
    "SiteTelemetrySignal",
    "array of SiteTelemetrySignal",
};
// API, gateway and subscription types: 35 entries, of which ApiSubscriptionEdit is
// ApiSubscriptionWrite under another name.
constexpr std::string_view kApis[] = {
    "map of text to GatewayRules",
    "ApiDefinition",
    "ApiDeploymentSpec",
    "ApiDeploymentStatus",
    "ApiDeploymentWrite",
    "ApimEntrance",
    "array of ApimEntrance",
    "ApimInstanceBehind",
    "array of ApimInstanceBehind",
    "ApimInstanceCertificate",
    "array of ApimInstanceCertificate",
    "ApimInstanceEntrance",
    "array of ApimInstanceEntrance",
    "ApimInstanceReport",
    "ApimInstanceStatus",
    "ApimInstanceTable",
    "array of ApimInstanceTable",
    "ApiSpec",
    "ApiSubscriptionSpec",
    "ApiSubscriptionWrite",
    "ApiVersionSpec",
    "CredentialWrite",
    "GatewayClientCertificate",
    "GatewayDifference",
    "array of GatewayDifference",
    "GatewayRules",
    "GatewaySpec",
    "GatewayStatus",
    "GatewayUpstreams",
    "GatewayWrite",
    "RuleClientCertificate",
    "SubscriptionCredential",
    "SubscriptionCredentialRequest",
    "SubscriptionStatus",
};
// Certificate and authority types: 53 entries.
constexpr std::string_view kCertificates[] = {
    "AcmeAccountSpec",
    "AffectedCertificate",
    "array of AffectedCertificate",
    "AuthorityFault",
    "AzureDnsSettings",
    "AzureDnsSettingsWrite",
    "AzureSignIn",
    "CertificateClaim",
    "CertificateList",
    "CertificateSettings",
    "CertificateSettingsWrite",
    "CertificateUpload",
    "ClientCertificateAuthority",
    "array of ClientCertificateAuthority",
    "ClientCertificateSpec",
    "CustomerAuthority",
    "array of CustomerAuthority",
    "CustomerAuthorityRequest",
    "CustomerAuthorityView",
    "array of CustomerAuthorityView",
    "DnsConnection",
    "array of DnsConnection",
    "DnsConnectionRemovePlan",
    "DnsConnectionRequest",
    "DnsConnectionResult",
    "DnsConnectionWrite",
    "array of DnsConnectionWrite",
    "DnsLedgerEntry",
    "array of DnsLedgerEntry",
    "ExternalAccountBinding",
    "HostnameCertificateState",
    "array of HostnameCertificateState",
    "HubAddressNode",
    "array of HubAddressNode",
    "HubAddressStatus",
    "array of HubAddressStatus",
    "HubCertificateSpec",
    "HubNameCertificate",
    "array of HubNameCertificate",
    "ManagedCertificate",
    "array of ManagedCertificate",
    "PlatformAuthorityIssuedCertificate",
    "array of PlatformAuthorityIssuedCertificate",
    "PlatformAuthorityRevokedCertificate",
    "array of PlatformAuthorityRevokedCertificate",
    "PlatformAuthoritySettings",
    "PlatformAuthoritySpec",
    "PlatformAuthorityView",
    "Rfc2136Settings",
    "ServerCertificateSpec",
    "SiteCertificateSpec",
    "UploadedCertificate",
    "array of UploadedCertificate",
};
// Access transfer types: 43 entries.
constexpr std::string_view kAccess[] = {
    "ApiKeySpec",
    "ApiKeyWrite",
    "BreakGlassWindow",
    "CliLoginApproved",
    "CliLoginDetails",
    "CliLoginRedeem",
    "CliLoginStart",
    "CliLoginStarted",
    "ConsumerNameKeySpec",
    "ExternalLogin",
    "array of ExternalLogin",
    "MappedGrant",
    "array of MappedGrant",
    "MappingSpec",
    "MappingWrite",
    "MemberSpec",
    "MemberWrite",
    "MintedApiKey",
    "PasswordLinkTest",
    "PasswordResetLink",
    "PasswordSet",
    "PasswordSignIn",
    "ProviderSpec",
    "RoleSpec",
    "SessionCheck",
    "SessionView",
    "SigningKeySpec",
    "SignInOptions",
    "SignInProvider",
    "array of SignInProvider",
    "SignInResult",
    "TotpSignIn",
    "UserClaims",
    "array of UserClaims",
    "UserClaimValue",
    "array of UserClaimValue",
    "UserEdit",
    "UserEmail",
    "array of UserEmail",
    "UserRow",
    "UserSpec",
    "UserWrite",
    "WhoAmI",
};
// Platform settings and forwarding types: 56 entries.
constexpr std::string_view kPlatform[] = {
    "array of ForwarderReport",
    "array of ForwardingCounter",
    "ForwarderReport",
    "ForwardingAudit",
    "ForwardingCounter",
    "ForwardingEffective",
    "ForwardingStatus",
    "ForwardingStatusReply",
    "HubNetworksSpec",
    "PlatformBatches",
    "array of PlatformBatches",
    "PlatformDataServer",
    "array of PlatformDataServer",
    "PlatformDisk",
    "PlatformGateway",
    "array of PlatformGateway",
    "PlatformHealth",
    "PlatformLink",
    "array of PlatformLink",
    "PlatformMemory",
    "PlatformMessageStorage",
    "PlatformPart",
    "array of PlatformPart",
    "PlatformReceived",
    "PlatformRouteTable",
    "array of PlatformRouteTable",
    "PlatformSecretSpec",
    "PlatformSecretStatus",
    "PlatformSecretUse",
    "array of PlatformSecretUse",
    "PlatformSecretWrite",
    "PlatformSeries",
    "PlatformSeriesCount",
    "array of PlatformSeriesCount",
    "PlatformStore",
    "array of PlatformStore",
    "PlatformStoreUse",
    "array of PlatformStoreUse",
    "PlatformSummary",
    "ProjectTelemetryPurge",
    "ProjectTelemetryPurged",
    "ProjectTelemetryPurgeStore",
    "array of ProjectTelemetryPurgeStore",
    "SettingsSpec",
    "SettingsStatus",
    "SettingsWrite",
    "SiteAddress",
    "array of SiteAddress",
    "TelemetryErasure",
    "TelemetryForwardingSpec",
    "TelemetryPurgeErased",
    "TelemetryPurgeFault",
    "TelemetryPurgeSpec",
    "TelemetryPurgeStore",
    "array of TelemetryPurgeStore",
    "TelemetryRetention",
};
// Site wire messages: 56 entries.
constexpr std::string_view kSiteWire[] = {
    "array of Wire.ForwardingCounter",
    "Wire.AgentConfig",
    "Wire.AgentStatus",
    "Wire.CredentialsGetReply",
    "Wire.CredentialsGetRequest",
    "Wire.Desired",
    "Wire.EsChange",
    "Wire.EsEntry",
    "Wire.EsPut",
    "Wire.ForwardingCheckAnswer",
    "Wire.ForwardingCheckRequest",
    "Wire.ForwardingCounter",
    "Wire.ForwardingNotice",
    "Wire.ForwardingRevisionAnswer",
    "Wire.ForwardingRevisionRequest",
    "Wire.ForwardingStatus",
    "Wire.FrontDoorFault",
    "Wire.HelloReply",
    "Wire.HelloRequest",
    "Wire.InvokeReply",
    "Wire.InvokeRequest",
    "Wire.LaunchDefaults",
    "Wire.Leadership",
    "Wire.LeadershipChange",
    "array of Wire.LeadershipChange",
    "Wire.LeadershipLock",
    "array of Wire.LeadershipLock",
    "Wire.MaterialsFileGetReply",
    "Wire.MaterialsFileGetRequest",
    "Wire.MaterialsGetReply",
    "Wire.MaterialsGetRequest",
    "Wire.MftRun",
    "Wire.NodePresence",
    "Wire.Poke",
    "Wire.PresenceValue",
    "Wire.RcloneRemote",
    "array of Wire.RcloneRemote",
    "Wire.RecordsPutReply",
    "Wire.RecordsPutRequest",
    "Wire.RemovedDeployment",
    "Wire.Revoke",
    "Wire.RuntimeInfo",
    "Wire.RuntimeMemory",
    "array of Wire.RuntimeMemory",
    "Wire.RuntimeSpec",
    "array of Wire.RuntimeSpec",
    "Wire.RuntimeStatus",
    "array of Wire.RuntimeStatus",
    "Wire.ScheduleRun",
    "Wire.SiteTelemetry",
    "Wire.SiteTelemetrySignal",
    "array of Wire.SiteTelemetrySignal",
    "Wire.StoreRetention",
    "Wire.SyncReply",
    "Wire.SyncRequest",
    "Wire.WithdrawalEntry",
};
// Gateway wire messages: 43 entries.
constexpr std::string_view kGatewayWire[] = {
    "Wire.AcmeChallenge",
    "Wire.ApiEntry",
    "array of Wire.ApiEntry",
    "Wire.ApimInstanceCertificate",
    "array of Wire.ApimInstanceCertificate",
    "Wire.ApimInstanceEntrance",
    "array of Wire.ApimInstanceEntrance",
    "Wire.ApimInstancePresence",
    "Wire.ApimInstanceStatus",
    "Wire.ApimInstanceTable",
    "array of Wire.ApimInstanceTable",
    "Wire.ApiVersionEntry",
    "array of Wire.ApiVersionEntry",
    "Wire.ChannelAddress",
    "Wire.GatewayAcmeAccountReply",
    "Wire.GatewayAcmeAccountRequest",
    "Wire.GatewayCertificateGetRequest",
    "Wire.GatewayCertificateOrderReply",
    "Wire.GatewayCertificateOrderRequest",
    "Wire.GatewayClientCertificateOrderRequest",
    "Wire.GatewayDnsChallengeReply",
    "Wire.GatewayDnsChallengeRequest",
    "Wire.GatewayLimitCount",
    "array of Wire.GatewayLimitCount",
    "Wire.GatewayLimitShared",
    "array of Wire.GatewayLimitShared",
    "Wire.GatewayLimitsReply",
    "Wire.GatewayLimitsRequest",
    "Wire.GatewayRevision",
    "array of Wire.GatewayRevision",
    "Wire.GatewaySyncReply",
    "Wire.GatewaySyncRequest",
    "Wire.GatewayTableGetRequest",
    "Wire.HostnameCertificate",
    "array of Wire.HostnameCertificate",
    "Wire.RelayAdmission",
    "array of Wire.RelayAdmission",
    "Wire.RelayTarget",
    "Wire.RouteTable",
    "Wire.ServedCertificate",
    "Wire.SiteAuthority",
    "Wire.SubscriptionEntry",
    "array of Wire.SubscriptionEntry",
};

TEST(BoundRegistry, EveryTypeOfEveryGroupIsOnAList) {
    static_assert(std::size(kEnumerations) == 16 && std::size(kDocuments) == 38 &&
                  std::size(kDocumentArrays) == 8);
    static_assert(std::size(kPages) == 35 && std::size(kRenames) == 8 && std::size(kErrorBody) == 1);
    static_assert(std::size(kSharedRecords) == 28 && std::size(kSpecs) == 32 && std::size(kDelivery) == 46);
    static_assert(std::size(kTelemetry) == 27 && std::size(kEvents) == 36 && std::size(kAgents) == 37);
    static_assert(std::size(kApis) == 34 && std::size(kCertificates) == 53 && std::size(kAccess) == 43);
    static_assert(std::size(kPlatform) == 56 && std::size(kSiteWire) == 56 && std::size(kGatewayWire) == 43);
    const std::pair<const char*, std::span<const std::string_view>> groups[] = {
        {"enumerations", kEnumerations},
        {"documents", kDocuments},
        {"arrays of documents", kDocumentArrays},
        {"pages", kPages},
        {"renames", kRenames},
        {"the error body", kErrorBody},
        {"shared value records", kSharedRecords},
        {"specs", kSpecs},
        {"delivery", kDelivery},
        {"telemetry", kTelemetry},
        {"events and data", kEvents},
        {"agents", kAgents},
        {"APIs, gateways and subscriptions", kApis},
        {"certificates and authorities", kCertificates},
        {"access", kAccess},
        {"platform settings and forwarding", kPlatform},
        {"site wire messages", kSiteWire},
        {"gateway wire messages", kGatewayWire},
    };
    const auto& listed = ListedBoundTypes();
    for (const auto& [group, names] : groups) {
        SCOPED_TRACE(group);
        for (std::string_view name : names) {
            EXPECT_TRUE(listed.contains(std::string(name))) << name << " is on no area's list of bound types";
        }
    }
}

// A reply that drifts from its record loses what goes by a secret's name: the names are those of
// every secret of every listed type, so a record with a secret of a new name fails here.
TEST(BoundRegistry, EverySecretGoesByANameTheRedactionKnows) {
    const auto known = SecretMemberNames();
    for (const auto& [type, names] : ListedSecretNames()) {
        for (std::string_view name : names) {
            EXPECT_NE(std::find(known.begin(), known.end(), name), known.end())
                << type << " holds the secret \"" << name << "\", which SecretMemberNames() does not name";
        }
    }
    for (std::string_view name : known) {
        bool declared = false;
        for (const auto& [type, names] : ListedSecretNames())
            declared = declared || std::find(names.begin(), names.end(), name) != names.end();
        EXPECT_TRUE(declared) << "no listed type holds a secret named \"" << name << "\"";
    }
}


// The members a record does not declare that go by ordinary words, which are no secret's names
// though they end like some: where a record keeps what it does not declare, they stay.
constexpr std::string_view kOrdinaryNames[] = {"setsValue",  "maxValue",    "defaultValue", "statusCode",
                                               "publicKey",  "routingKey",  "partitionKey", "profiles"};

// JSON shaped as a plan says, with a text of its own under every declared member that is no secret
// (and, where undeclared members are kept, under every ordinary name): each text is "KEPT-<n>".
class Planted {
  public:
    json::Value Of(const redaction_detail::Plan& plan) {
        using Shape = redaction_detail::Plan::Shape;
        if (std::find(path_.begin(), path_.end(), &plan) != path_.end()) return json::Value::Null();
        path_.push_back(&plan);
        json::Value made;
        switch (plan.shape) {
            case Shape::Secret:
                made = json::Value::Null();
                break;
            case Shape::Scalar:
                made = Text();
                break;
            case Shape::Bytes:
                // The bytes of "KEPT".
                made = json::Value::String("S0VQVA==");
                ++kept_;
                break;
            case Shape::Raw:
            case Shape::AsSent: {
                json::Object raw;
                raw.Append("note", Text());
                for (std::string_view name : kOrdinaryNames) raw.Append(std::string(name), Text());
                made = json::Value(std::move(raw));
                break;
            }
            case Shape::List:
                made = json::Value(json::Value::Array{Of(plan.element())});
                break;
            case Shape::Map: {
                json::Object map;
                map.Append("entry", Of(plan.element()));
                made = json::Value(std::move(map));
                break;
            }
            case Shape::Record: {
                json::Object record;
                for (const redaction_detail::PlanMember& member : plan.members)
                    record.Append(std::string(member.name), member.revealed ? Text() : Of(member.plan()));
                if (!plan.holdsSecret) {
                    for (std::string_view name : kOrdinaryNames) {
                        if (record.Find(name) == nullptr) record.Append(std::string(name), Text());
                    }
                }
                made = json::Value(std::move(record));
                break;
            }
        }
        path_.pop_back();
        return made;
    }
    std::size_t Kept() const { return kept_; }

  private:
    json::Value Text() { return json::Value::String("KEPT-" + std::to_string(kept_++)); }

    std::vector<const redaction_detail::Plan*> path_;
    std::size_t kept_ = 0;
};

std::size_t KeptIn(const json::Value& value) {
    if (value.IsString()) return std::string_view(value.AsString()).starts_with("KEPT-") || value.AsString() == "S0VQVA==";
    std::size_t count = 0;
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray()) count += KeptIn(element);
    } else if (value.IsObject()) {
        for (const auto& [name, member] : value.AsObject()) count += KeptIn(member);
    }
    return count;
}

// Over-redaction, derived from every listed type: what a type declares, but its secrets, is printed
// whatever it is named (a member called value, key, code, url, files or hash; a document's status
// read as its kind's status record), and so are the undeclared members that go by ordinary words,
// wherever the type keeps what it does not declare.
TEST(BoundRegistry, EveryDeclaredMemberAndEveryOrdinaryNameSurvivesTheRedaction) {
    for (const auto& [type, plan] : ListedPlans()) {
        SCOPED_TRACE(type);
        Planted planted;
        json::Value value = planted.Of(plan());
        const std::string before = json::Write(value);
        ASSERT_TRUE(redaction_detail::Apply(plan(), value, {true, false})) << before;
        EXPECT_EQ(KeptIn(value), planted.Kept()) << before << "\n-- redacted to --\n" << json::Write(value);
    }
}

}  // namespace
}  // namespace duvran::contracts
