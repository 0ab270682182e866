// The resource spec records, checked against the rules all bindings share (see BoundTypes.h), and
// the arrays of records that specs carry.
#include "contracts/BoundTypes.h"

#include "contracts/api/Document.h"
#include "contracts/api/FileRef.h"
#include "contracts/api/Page.h"
#include "contracts/api/Renamed.h"
#include "contracts/specs/AppliedPathSpec.h"
#include "contracts/specs/EntityStorePolicySpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "contracts/specs/LaunchDefaults.h"
#include "contracts/specs/ProjectSpec.h"
#include "contracts/specs/UpgradeHistorySpec.h"

// clang-format off
DUVRAN_BOUND_TYPES(Specs,
    // Projects.
    ProjectSpec, Document<ProjectSpec>, Page<Document<ProjectSpec>>, Renamed<ProjectSpec>, ProjectBudgets,
    ProjectStatus,
    // Environments and entity-store policies.
    EnvironmentSpec, Document<EnvironmentSpec>, Page<Document<EnvironmentSpec>>, Renamed<EnvironmentSpec>,
    Protection, Budgets, EnvironmentStatus, LaunchDefaults, EntityStorePolicySpec, Document<EntityStorePolicySpec>,
    Renamed<EntityStorePolicySpec>,
    // The integration family, kamelets and built versions.
    IntegrationSpec, Document<IntegrationSpec>, Page<Document<IntegrationSpec>>, Renamed<IntegrationSpec>,
    BundleRetention, KameletSpec, Document<KameletSpec>, Page<Document<KameletSpec>>, IntegrationVersionSpec,
    Document<IntegrationVersionSpec>, Page<Document<IntegrationVersionSpec>>, BundleManifest, JarRef, KameletRef)
// clang-format on

DUVRAN_BOUND_ARRAYS(Specs, AppliedMember, AppliedUpgradeStep, FileRef, JarRef, KameletRef,
                    Document<ProjectSpec>, Document<EnvironmentSpec>, Document<IntegrationSpec>,
                    Document<EntityStorePolicySpec>)
