// The delivery transfer types, checked against the rules all bindings share (see BoundTypes.h),
// with the arrays of them that replies and requests carry; and a check that every spec record and
// delivery transfer type the contract binds is on some area's list.
#include "contracts/BoundTypes.h"

#include <span>
#include <string>
#include <string_view>

#include "contracts/api/ApplyResult.h"
#include "contracts/api/CamelLines.h"
#include "contracts/api/ConfigurationPrune.h"
#include "contracts/api/DeletePlans.h"
#include "contracts/api/DeploymentEdit.h"
#include "contracts/api/IntegrationTemplate.h"
#include "contracts/api/KameletUses.h"
#include "contracts/api/NameReference.h"
#include "contracts/api/Page.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/api/SourceDryRun.h"
#include "contracts/api/SourceListing.h"

// clang-format off
DUVRAN_BOUND_TYPES(Delivery,
    // Apply results and prunes.
    ApplyResult, NextStart, ConfigurationPrune, PrunedPath, PrunedIntegration, ConfigurationPruned,
    // Deployment edits.
    DeploymentEdit,
    // Source uploads and dry runs; the manifest, route texts and blob state are on the core's list.
    SourceDryRun, FileChange, BlobCommitted,
    // Templates and browser editing.
    IntegrationEditing, IntegrationTemplate, IntegrationTemplateFile,
    // Delete plans.
    IntegrationDeletePlan, PlannedIntegration, PlannedDeletes, PlannedValue, EnvironmentDeletePlan,
    // Resolved configuration and secret writes.
    ResolvedConfiguration, ResolvedEntry, SecretWrite,
    // Camel lines and version builds; the hub's version is on the core's list.
    CamelLine, CamelLines, VersionCreate,
    // Kamelet uses and local kamelets, alone and as pages.
    KameletUse, KameletUser, LocalKamelet, Page<KameletUse>, Page<LocalKamelet>)

DUVRAN_BOUND_ARRAYS(Delivery,
    ApplyResult, CamelLine, FileChange, IntegrationTemplateFile, KameletUser, LocalKamelet, NameReference,
    NamingDeployment, PlannedValue, PrunedIntegration, PrunedPath, ResolvedEntry, RouteFileText)
// clang-format on

namespace duvran::contracts {
namespace {

// The contract's bound types of two groups, as it names them: the integration, project and
// environment specs, and the delivery transfer types.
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

TEST(BoundDelivery, EverySpecAndDeliveryTypeIsOnAList) {
    static_assert(std::size(kSpecs) == 32 && std::size(kDelivery) == 46);
    const auto& listed = ListedBoundTypes();
    for (const auto group :
         {std::span<const std::string_view>(kSpecs), std::span<const std::string_view>(kDelivery)}) {
        for (std::string_view name : group) {
            EXPECT_TRUE(listed.contains(std::string(name))) << name << " is on no area's list of bound types";
        }
    }
}

}  // namespace
}  // namespace duvran::contracts
