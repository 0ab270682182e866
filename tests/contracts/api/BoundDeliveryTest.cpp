// The delivery transfer types, checked against the rules all bindings share (see BoundTypes.h),
// with the arrays of them that replies and requests carry.
#include "contracts/BoundTypes.h"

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
