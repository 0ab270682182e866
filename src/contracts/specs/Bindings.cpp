// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/json/JsonBinding.h"
#include "contracts/specs/AppliedPathSpec.h"
#include "contracts/specs/DeletedRecordsStatus.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/EntityStorePolicySpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/IntegrationVersionSpec.h"
#include "contracts/specs/LaunchDefaults.h"
#include "contracts/specs/NoticeSpec.h"
#include "contracts/specs/ProjectSpec.h"
#include "contracts/specs/SecretSpec.h"
#include "contracts/specs/UpgradeHistorySpec.h"
#include "contracts/specs/VariableSpec.h"

namespace duvran::contracts {

// One line for each record that its header marks with DUVRAN_JSON_BOUND_ONCE, in the order of the
// includes above and, within a header, in the order of declaration. A record newly marked in one
// of these headers needs its own line here, and exactly one. Holding another record does not
// decide the order: EnvironmentSpec comes before LaunchDefaults, which it has as a member. The
// enums DesiredState and NoticeLevel have no line, since they are only described, and JvmSettings
// or Capability come from headers outside this folder.
DUVRAN_JSON_BINDING(AppliedMember)
DUVRAN_JSON_BINDING(AppliedPathSpec)
DUVRAN_JSON_BINDING(DeletedRecordsStatus)
DUVRAN_JSON_BINDING(DeploymentSpec)
DUVRAN_JSON_BINDING(DeploymentStatus)
DUVRAN_JSON_BINDING(EntityStorePolicySpec)
DUVRAN_JSON_BINDING(Protection)
DUVRAN_JSON_BINDING(Budgets)
DUVRAN_JSON_BINDING(EnvironmentSpec)
DUVRAN_JSON_BINDING(EnvironmentStatus)
DUVRAN_JSON_BINDING(BundleRetention)
DUVRAN_JSON_BINDING(IntegrationSpec)
DUVRAN_JSON_BINDING(KameletSpec)
DUVRAN_JSON_BINDING(JarRef)
DUVRAN_JSON_BINDING(KameletRef)
DUVRAN_JSON_BINDING(BundleManifest)
DUVRAN_JSON_BINDING(IntegrationVersionSpec)
DUVRAN_JSON_BINDING(LaunchDefaults)
DUVRAN_JSON_BINDING(NoticeSpec)
DUVRAN_JSON_BINDING(NoticeStatus)
DUVRAN_JSON_BINDING(ProjectBudgets)
DUVRAN_JSON_BINDING(ProjectSpec)
DUVRAN_JSON_BINDING(ProjectStatus)
DUVRAN_JSON_BINDING(SecretSpec)
DUVRAN_JSON_BINDING(AppliedUpgradeStep)
DUVRAN_JSON_BINDING(UpgradeHistorySpec)
DUVRAN_JSON_BINDING(VariableSpec)

}  // namespace duvran::contracts
