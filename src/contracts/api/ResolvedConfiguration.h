// What one deployment receives once the hub has resolved its variables and secrets over all their
// levels; and the shape of a secret's write body, which no command sends (the secret commands send
// the secret spec).
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct ResolvedEntry {
    // The name under which the deployment receives the value.
    std::optional<std::string> name;
    // Plain text: nothing here uses it for a secret entry, which is read through the secret's
    // reveal instead, and no message shows it.
    std::optional<std::string> value;
    // False when the hub leaves it out; absent when it sends null, which reads: a listing keeps such
    // a value masked (HoldsSecret), a local run passes it on as a plain value.
    std::optional<bool> secret = false;
    // "variable:" or "secret:" and an environment or "default", the same after "integration-",
    // "dapr", or the name of one of the integration's ".properties" files.
    std::optional<std::string> source;
    // True for a secret stored as a file, whose revealed value is its bytes in Base64. Absent and
    // false mean the same to every reader.
    std::optional<bool> file;

    // Whether the value may be a secret: only a plain false says it is none, so that a listing
    // never shows a value as plain text on a flag the hub left null.
    bool HoldsSecret() const { return secret != false; }

    friend bool operator==(const ResolvedEntry&, const ResolvedEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(ResolvedEntry, (), (name, value, secret, source, file))
DUVRAN_JSON_BOUND_ONCE(ResolvedEntry)

struct ResolvedConfiguration {
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::vector<std::optional<ResolvedEntry>>> entries;
    // The names of the values a transfer deployment's remotes read, compared exactly.
    std::optional<std::vector<std::optional<std::string>>> remoteNames;

    friend bool operator==(const ResolvedConfiguration&, const ResolvedConfiguration&) = default;
};
BOOST_DESCRIBE_STRUCT(ResolvedConfiguration, (), (environment, project, name, version, entries, remoteNames))
DUVRAN_JSON_BOUND_ONCE(ResolvedConfiguration)

struct SecretWrite {
    std::optional<std::string> description;
    std::optional<Secret> value;
    // The form of the value; absent for text.
    std::optional<std::string> format;

    friend bool operator==(const SecretWrite&, const SecretWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(SecretWrite, (), (description, value, format))
DUVRAN_JSON_BOUND_ONCE(SecretWrite)

}  // namespace duvran::contracts
