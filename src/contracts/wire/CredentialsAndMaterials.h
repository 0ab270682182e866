// What an agent fetches from the hub beside the sync: its own credentials, and per deployment the
// launch materials (run properties, rclone remotes, launch defaults, the names of its files and of
// the launch keys the environment gives) and each materials file's content. The credentials and
// the ingest token are secrets: a Secret travels as its plain string and has no text form.
#pragma once

#include "contracts/wire/SiteSync.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From an agent: the issue time of the credentials it holds, an instant of the same kind as the
// sync reply's credentialIssuedAt.
struct CredentialsGetRequest {
    DateTimeOffset knownIssuedAt;

    friend bool operator==(const CredentialsGetRequest&, const CredentialsGetRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(CredentialsGetRequest, (), (knownIssuedAt))
DUVRAN_JSON_BOUND_ONCE(CredentialsGetRequest)

// The requesting agent's own credentials: the request names no deployment.
struct CredentialsGetReply {
    // Opaque to the record, whatever its form and length.
    std::optional<Secret> creds;
    DateTimeOffset issuedAt;

    friend bool operator==(const CredentialsGetReply&, const CredentialsGetReply&) = default;
};
BOOST_DESCRIBE_STRUCT(CredentialsGetReply, (), (creds, issuedAt))
DUVRAN_JSON_BOUND_ONCE(CredentialsGetReply)

struct MaterialsGetRequest {
    // Must appear; a JSON null reads as absent.
    std::optional<std::string> deploymentUid;

    friend bool operator==(const MaterialsGetRequest&, const MaterialsGetRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(MaterialsGetRequest, (), (deploymentUid))
DUVRAN_JSON_BOUND_ONCE(MaterialsGetRequest)

// One remote of the rclone tool that a deployment uses.
struct RcloneRemote {
    std::optional<std::string> name;
    // Options that differ only in case ("type" and "Type") are two options.
    TextMap options;

    friend bool operator==(const RcloneRemote&, const RcloneRemote&) = default;
};
BOOST_DESCRIBE_STRUCT(RcloneRemote, (), (name, options))
DUVRAN_JSON_BOUND_ONCE(RcloneRemote)

struct MaterialsGetReply {
    TextMap properties;
    // Absent when the deployment uses no remote.
    ListOf<RcloneRemote> rclone;
    std::optional<LaunchDefaults> launchDefaults;
    // Each fetched with a MaterialsFileGetRequest.
    TextList files;
    std::optional<Secret> ingestToken;
    // Names only: the values come from the environment on the site.
    TextList environmentLaunchKeys;

    friend bool operator==(const MaterialsGetReply&, const MaterialsGetReply&) = default;
};
BOOST_DESCRIBE_STRUCT(MaterialsGetReply, (),
                      (properties, rclone, launchDefaults, files, ingestToken, environmentLaunchKeys))
DUVRAN_JSON_BOUND_ONCE(MaterialsGetReply)

struct MaterialsFileGetRequest {
    // Both must appear; a JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    // One of the reply's files.
    std::optional<std::string> name;

    friend bool operator==(const MaterialsFileGetRequest&, const MaterialsFileGetRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(MaterialsFileGetRequest, (), (deploymentUid, name))
DUVRAN_JSON_BOUND_ONCE(MaterialsFileGetRequest)

struct MaterialsFileGetReply {
    // Must appear: an empty file is "". A reply built without it is written as {}, which its own
    // reader refuses; that is the peers' form, kept as it is.
    std::optional<std::string> content;

    friend bool operator==(const MaterialsFileGetReply&, const MaterialsFileGetReply&) = default;
};
BOOST_DESCRIBE_STRUCT(MaterialsFileGetReply, (), (content))
DUVRAN_JSON_BOUND_ONCE(MaterialsFileGetReply)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::MaterialsGetRequest> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

template <>
struct JsonMarkings<wire::MaterialsFileGetRequest> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid", "name"};
};

template <>
struct JsonMarkings<wire::MaterialsFileGetReply> {
    static constexpr std::string_view mustAppear[] = {"content"};
};

}  // namespace duvran::contracts
