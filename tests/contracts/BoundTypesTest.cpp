// Every record type the program binds, checked against the rules all bindings share. A new record
// type is added to the list below.
#include <gtest/gtest.h>

#include "contracts/api/ApiError.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Document.h"
#include "contracts/api/FileRef.h"
#include "contracts/api/NameReference.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/api/RecordOwner.h"
#include "contracts/api/RecordRename.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/SourceListing.h"
#include "contracts/api/UserEmail.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/records/Actor.h"
#include "contracts/records/AuditRecord.h"
#include "contracts/records/Capability.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/Credential.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/Grant.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/records/LimitPartition.h"
#include "contracts/records/OriginRef.h"
#include "contracts/records/RateLimit.h"
#include "contracts/records/ReadStart.h"
#include "contracts/records/RecordRef.h"
#include "contracts/records/RouteUse.h"
#include "contracts/records/UpstreamAuth.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"

namespace duvran::contracts {
namespace {

using BoundRecords = ::testing::Types<
    // Envelopes and the error body.
    Document<json::Value>, Page<json::Value>, Page<AuditRecord>, Renamed<json::Value>, ApiError,
    NameReference, NamingDeployment,
    // Source uploads.
    BlobState, FileRef, RouteFileText, SourceListing,
    // Sign-in and the platform authority.
    CliLoginStart, CliLoginStarted, CliLoginRedeem, MintedApiKey, PlatformAuthorityView,
    // Shared value records.
    Actor, AuditRecord, BoundGrant, Capability, CertificateCredential, ConnectionOptions, Credential,
    DeliverySettings, Grant, JvmSettings, LimitPartition, OidcCredential, OriginRef, RateLimit, ReadStart,
    RecordRef, RoutePublish, RouteRead, RouteStore, RouteUse, UpstreamAuth,
    // Specs and transfer types the command line's core reads.
    Document<EnvironmentSpec>, EnvironmentSpec, Document<IntegrationSpec>, IntegrationSpec,
    Renamed<EnvironmentSpec>, Renamed<IntegrationSpec>, EventPublisher, RecordOwner, VersionInfo,
    // Access transfer types and request bodies the generic verbs read and send.
    RecordRename, SessionView, UserEmail, WhoAmI>;

template <class T>
class BoundType : public ::testing::Test {};
TYPED_TEST_SUITE(BoundType, BoundRecords);

template <class T>
constexpr bool kHasMustAppear = requires {
    JsonMarkings<T>::mustAppear;
};

TYPED_TEST(BoundType, EmptyObjectReadsLenientlyAndWritesStrictly) {
    if constexpr (kHasMustAppear<TypeParam>) {
        EXPECT_THROW(DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient), json::JsonError);
        EXPECT_NO_THROW(DuvranJson::Write(TypeParam{}, DuvranJson::Strict));
    } else {
        const auto value = DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient);
        EXPECT_EQ(value, TypeParam{});
        const std::string written = DuvranJson::Write(value, DuvranJson::Strict);
        EXPECT_EQ(DuvranJson::Read<TypeParam>(written, DuvranJson::Strict), value) << written;
    }
}

TYPED_TEST(BoundType, UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra) {
    constexpr std::string_view unknown = R"({"zzUnknown":1})";
    EXPECT_THROW(DuvranJson::Read<TypeParam>(unknown, DuvranJson::Strict), json::JsonError);
    if constexpr (!kHasMustAppear<TypeParam>) {
        const std::string written =
            DuvranJson::Write(DuvranJson::Read<TypeParam>(unknown, DuvranJson::Lenient), DuvranJson::Lenient);
        const bool kept = written.find(R"("zzUnknown":1)") != std::string::npos;
        EXPECT_EQ(
            kept, requires(TypeParam t) { t.extra; })
            << written;
    }
}

}  // namespace
}  // namespace duvran::contracts
