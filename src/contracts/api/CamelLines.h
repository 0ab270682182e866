// The Camel lines the installation offers for building and running integrations, with the line
// used when an integration declares none; and the body that asks the hub to build a version.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct CamelLine {
    // The key by which a line is picked (compared exactly) and its segment in the cluster jar's route.
    std::optional<std::string> version;
    // The kamelets that go with the line; a local run hands them to the launcher.
    std::optional<std::string> kameletsVersion;
    std::optional<std::string> launcherSha256;
    std::int32_t javaMin = 0;

    friend bool operator==(const CamelLine&, const CamelLine&) = default;
};
BOOST_DESCRIBE_STRUCT(CamelLine, (), (version, kameletsVersion, launcherSha256, javaMin))
DUVRAN_JSON_BOUND_ONCE(CamelLine)

// Readers take absent lines as none offered.
struct CamelLines {
    // In the hub's order, which listings keep.
    std::optional<std::vector<std::optional<CamelLine>>> lines;
    // The `version` of the line for integrations that declare none; it may match no line.
    std::optional<std::string> default_;

    friend bool operator==(const CamelLines&, const CamelLines&) = default;
};
BOOST_DESCRIBE_STRUCT(CamelLines, (), (lines, default_))
DUVRAN_JSON_BOUND_ONCE(CamelLines)

struct VersionCreate {
    // The `version` of an offered line.
    std::optional<std::string> camelVersion;
    // Without it the hub publishes the next patch.
    std::optional<std::string> version;
    std::optional<std::string> note;

    friend bool operator==(const VersionCreate&, const VersionCreate&) = default;
};
BOOST_DESCRIBE_STRUCT(VersionCreate, (), (camelVersion, version, note))
DUVRAN_JSON_BOUND_ONCE(VersionCreate)

}  // namespace duvran::contracts
