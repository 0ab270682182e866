// One row of the hub's answer to a write of resource documents: a document of a configuration
// write, a version build, or a resource a prune deletes; with the next start a write leads to.
#pragma once

#include <string_view>

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct NextStart {
    std::optional<std::string> environment;
    // A version text or "latest".
    std::optional<std::string> version;

    friend bool operator==(const NextStart&, const NextStart&) = default;
};
BOOST_DESCRIBE_STRUCT(NextStart, (), (environment, version))
DUVRAN_JSON_BOUND_ONCE(NextStart)

struct ApplyResult {
    // The hub always sends kind, name and outcome (kind and name empty for a document without a
    // kind); a row that lacks one is still read, with that member absent, rather than refusing
    // the whole reply.
    std::optional<std::string> kind;
    std::optional<std::string> name;
    std::optional<std::string> project;
    std::optional<std::string> environment;
    // "created", "updated", "unchanged", "deleted", "refused", "warning", or for a directory's dry
    // run "would-create" and "would-refuse".
    std::optional<std::string> outcome;
    std::optional<std::int64_t> revision;
    std::optional<std::string> version;
    // Why the document was refused, or the warning of a "warning" row: a bare code, or a code,
    // ": " and a message.
    std::optional<std::string> error;
    std::optional<double> buildSeconds;
    std::optional<std::string> integration;
    // Only carried through to JSON and YAML output.
    std::optional<std::string> id;
    std::optional<NextStart> nextStart;

    // The text of `error` before its first ": ", when that separator stands after at least one
    // character; a bare code such as "version_exists" is no code by this rule.
    std::optional<std::string_view> ErrorCode() const {
        if (!error) return std::nullopt;
        const std::size_t at = error->find(": ");
        if (at == std::string::npos || at == 0) return std::nullopt;
        return std::string_view(*error).substr(0, at);
    }

    // The rows of a reply body, each element of a JSON array read leniently; none when the body is
    // JSON but not an array, which most callers take as no rows while others call the reply
    // unreadable. Throws json::JsonError for text that is not JSON or a row that does not read.
    static std::optional<std::vector<ApplyResult>> RowsOf(std::string_view body);

    friend bool operator==(const ApplyResult&, const ApplyResult&) = default;
};
BOOST_DESCRIBE_STRUCT(ApplyResult, (),
                      (kind, name, project, environment, outcome, revision, version, error, buildSeconds,
                       integration, id, nextStart))
DUVRAN_JSON_BOUND_ONCE(ApplyResult)

}  // namespace duvran::contracts
