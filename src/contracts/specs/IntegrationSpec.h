// The spec of every resource of the integration family, one record for the seven kinds: what they
// share is a member, what one kind has alone travels as raw JSON in `source` (read it with
// SpecSource). Also how long built versions are kept, and a project kamelet's spec. Only ever read
// from replies, but BundleRetention, which the installation settings also carry and send.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/json/LabelTexts.h"
#include "contracts/records/Capability.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/specs/WhenHubUnreachable.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct BundleRetention {
    // Built versions of each integration kept.
    std::int32_t keepVersions = 0;
    // Absent: no age limit.
    std::optional<Ticks> maxAge;
    ExtensionData extra;

    friend bool operator==(const BundleRetention&, const BundleRetention&) = default;
};
BOOST_DESCRIBE_STRUCT(BundleRetention, (), (keepVersions, maxAge, extra))
DUVRAN_JSON_BOUND_ONCE(BundleRetention)

struct IntegrationSpec {
    // "integration", "mft", "schedule", "event-channel", "event-source", "event-subscription" or
    // "change-tracking".
    std::optional<std::string> type;
    std::optional<std::string> description;
    std::optional<json::OrderedMap<std::optional<std::string>>> labels;
    // What an agent must offer to run it.
    std::optional<std::vector<std::optional<Capability>>> requirements;
    // The newest built version, kept by the hub.
    std::optional<std::string> latestVersion;
    // The version the resource's own document declares.
    std::optional<std::string> declaredVersion;
    // The kind's own members, kept exactly as sent. Holds nothing when the reply had no "source"
    // (and is then not written), JSON null when it said null.
    json::Value source;
    std::optional<json::OrderedMap<std::optional<std::string>>> variableDefaults;
    // Absent: the installation's default Camel version applies.
    std::optional<std::string> camelVersion;
    bool startOffline = true;
    std::optional<BundleRetention> bundleRetention;
    // The default holds only when the member is missing; JSON null reads absent.
    std::optional<std::string> runtime = "camel-main";
    // As written in the document.
    std::optional<std::vector<std::optional<std::string>>> dependencies;
    std::optional<std::vector<std::optional<std::string>>> kamelets;
    std::optional<JvmSettings> jvm;
    // True: one copy runs at a time; false: one on every placed agent; absent: the kind's default.
    std::optional<bool> singleton;
    // Absent: the kind's default.
    std::optional<WhenHubUnreachable> whenHubUnreachable;
    std::optional<DeliverySettings> delivery;
    bool editableInBrowser = false;
    ExtensionData extra;

    friend bool operator==(const IntegrationSpec&, const IntegrationSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationSpec, (),
                      (type, description, labels, requirements, latestVersion, declaredVersion, source,
                       variableDefaults, camelVersion, startOffline, bundleRetention, runtime, dependencies,
                       kamelets, jvm, singleton, whenHubUnreachable, delivery, editableInBrowser, extra))
DUVRAN_JSON_BOUND_ONCE(IntegrationSpec)

// Its labels are texts as the command line reads them: one the hub holds as another value reads as
// its text.
template <>
struct JsonMarkings<IntegrationSpec> {
    static constexpr JsonOwnConverter converters[] = {{"labels", &LabelTextsConverter}};
};

struct KameletSpec {
    // The kamelet's whole YAML document.
    std::optional<std::string> yaml;
    ExtensionData extra;

    friend bool operator==(const KameletSpec&, const KameletSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(KameletSpec, (), (yaml, extra))
DUVRAN_JSON_BOUND_ONCE(KameletSpec)

}  // namespace duvran::contracts
