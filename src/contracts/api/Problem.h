// One problem the hub has found on the platform or in a project: its kind, severity, title and
// detail, since when it holds, what it concerns and the command lines that deal with it. Read
// from the problems summary and from the platform's health.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct Problem {
    // Lower-case and hyphenated, such as "deployment-names-nothing".
    std::optional<std::string> kind;
    // The hub's word; printed, never compared.
    std::optional<std::string> severity;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    std::optional<DateTimeOffset> since;
    std::optional<std::string> project;
    std::optional<std::string> environment;
    std::optional<std::string> integration;
    std::optional<std::string> deploymentId;
    std::optional<std::string> agentId;
    std::optional<std::string> agentName;
    std::optional<std::string> version;
    std::optional<std::string> keyId;
    // The measured value behind the problem, as display text.
    std::optional<std::string> figure;
    // "project/name", or "project/name@version" for one version.
    std::optional<std::string> api;
    std::optional<std::string> gateway;
    std::optional<std::string> apimInstance;
    std::optional<std::string> projectUid;
    std::optional<std::string> environmentUid;
    std::optional<std::string> integrationUid;
    std::optional<std::string> deploymentUid;
    std::optional<std::string> apiUid;
    std::optional<std::string> gatewayUid;
    std::optional<std::string> hostname;
    std::optional<std::string> authority;
    // What these four hold is the hub's alone; they are only carried.
    std::optional<std::string> read;
    std::optional<std::string> readAddress;
    std::optional<std::string> node;
    std::optional<std::string> named;
    // Whole command lines, in their order. An element may be null, which OneLine shows as ''.
    std::optional<std::vector<std::optional<std::string>>> commands;

    // Folds a text and items into one line: `T 'a', 'b'.`. Without items the text comes back as it
    // is (absent stays absent); an empty or absent text is dropped with its space, while an empty
    // or absent item stays in the list as ''.
    static std::optional<std::string> OneLine(
        const std::optional<std::string>& text,
        const std::optional<std::vector<std::optional<std::string>>>& items);

    friend bool operator==(const Problem&, const Problem&) = default;
};
BOOST_DESCRIBE_STRUCT(Problem, (),
                      (kind, severity, title, detail, since, project, environment, integration, deploymentId,
                       agentId, agentName, version, keyId, figure, api, gateway, apimInstance, projectUid,
                       environmentUid, integrationUid, deploymentUid, apiUid, gatewayUid, hostname, authority,
                       read, readAddress, node, named, commands))
DUVRAN_JSON_BOUND_ONCE(Problem)

}  // namespace duvran::contracts
