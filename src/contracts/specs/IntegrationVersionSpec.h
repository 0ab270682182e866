// A built version of an integration as the hub keeps it, with the manifest of its bundle: the
// files, library jars and kamelets the bundle holds and the Camel line it was built for. Only ever
// read from replies.
#pragma once

#include "contracts/api/FileRef.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Capability.h"
#include "contracts/records/RouteUse.h"

namespace duvran::contracts {

struct JarRef {
    // Maven coordinates: group, artifact, version.
    std::optional<std::string> gav;
    std::optional<std::string> sha256;
    std::int64_t size = 0;
    // As the hub reports it.
    std::optional<std::string> kind;
    ExtensionData extra;

    friend bool operator==(const JarRef&, const JarRef&) = default;
};
BOOST_DESCRIBE_STRUCT(JarRef, (), (gav, sha256, size, kind, extra))
DUVRAN_JSON_BOUND_ONCE(JarRef)

struct KameletRef {
    std::optional<std::string> name;
    // Where the kamelet comes from, as the hub reports it.
    std::optional<std::string> source;
    std::optional<std::string> sha256;
    // Whether the bundle's routes reach it.
    bool reached = false;
    ExtensionData extra;

    friend bool operator==(const KameletRef&, const KameletRef&) = default;
};
BOOST_DESCRIBE_STRUCT(KameletRef, (), (name, source, sha256, reached, extra))
DUVRAN_JSON_BOUND_ONCE(KameletRef)

struct BundleManifest {
    // Such as "camel-main".
    std::optional<std::string> runtime;
    // The Camel line the bundle was built for, its kamelet catalogue and its launcher's digest.
    std::optional<std::string> camelVersion;
    std::optional<std::string> kameletsVersion;
    std::optional<std::string> launcherSha256;
    std::optional<std::vector<std::optional<FileRef>>> files;
    std::optional<std::vector<std::optional<JarRef>>> jars;
    std::optional<std::vector<std::optional<KameletRef>>> kamelets;
    // As the integration declares them.
    std::optional<std::vector<std::optional<std::string>>> declaredDependencies;
    // The lowest Java release the bundle runs on.
    std::int32_t javaMin = 0;
    std::int32_t memoryMb = 0;
    // Whether the routes use Camel's master endpoints.
    bool camelMaster = false;
    std::optional<std::vector<std::optional<std::string>>> routes;
    std::optional<std::vector<std::optional<std::string>>> propertyFiles;
    // The lowest agent release that runs the bundle.
    std::optional<std::string> agentMin;
    // Filled by the hub; carried, not read.
    std::optional<std::string> platformSet;
    ExtensionData extra;

    friend bool operator==(const BundleManifest&, const BundleManifest&) = default;
};
BOOST_DESCRIBE_STRUCT(BundleManifest, (),
                      (runtime, camelVersion, kameletsVersion, launcherSha256, files, jars, kamelets,
                       declaredDependencies, javaMin, memoryMb, camelMaster, routes, propertyFiles, agentMin,
                       platformSet, extra))
DUVRAN_JSON_BOUND_ONCE(BundleManifest)

struct IntegrationVersionSpec {
    // Such as 1.4.0.
    std::optional<std::string> version;
    std::optional<std::string> sourceDigest;
    // Stored with the version when it was published.
    std::optional<std::string> note;
    std::optional<std::string> camelVersion;
    // Absent or empty when the build failed: such a version cannot be deployed.
    std::optional<std::string> bundleDigest;
    std::optional<std::string> buildOutput;
    std::optional<BundleManifest> manifest;
    // What an agent must offer to run the version.
    std::optional<std::vector<std::optional<Capability>>> requirements;
    // The values the version reads; a name in ownedNames is defined by the version's own files, so
    // no stored value of that name reaches it. Names compare exactly.
    std::optional<std::vector<std::optional<std::string>>> variableNames;
    std::optional<std::vector<std::optional<std::string>>> secretNames;
    // The channels and stores it publishes to, reads and writes.
    std::optional<RouteUse> endpoints;
    // Filled by the hub; carried, not read.
    std::optional<std::vector<std::optional<std::string>>> localDefaults;
    std::optional<std::vector<std::optional<std::string>>> ownedNames;
    ExtensionData extra;

    friend bool operator==(const IntegrationVersionSpec&, const IntegrationVersionSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationVersionSpec, (),
                      (version, sourceDigest, note, camelVersion, bundleDigest, buildOutput, manifest,
                       requirements, variableNames, secretNames, endpoints, localDefaults, ownedNames, extra))
DUVRAN_JSON_BOUND_ONCE(IntegrationVersionSpec)

}  // namespace duvran::contracts
