// The records of a source upload: the manifest that lists an integration's files (with the texts
// of its route files for a dry run), the hub's state of a resumable blob upload, and a stored blob.
#pragma once

#include "contracts/api/FileRef.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The text of one route file, sent with a dry-run manifest.
struct RouteFileText {
    std::optional<std::string> path;
    std::optional<std::string> text;

    friend bool operator==(const RouteFileText&, const RouteFileText&) = default;
};
BOOST_DESCRIBE_STRUCT(RouteFileText, (), (path, text))
DUVRAN_JSON_BOUND_ONCE(RouteFileText)

// The manifest of an integration's source. This program never sends `readManifest` or `note`.
struct SourceListing {
    std::optional<std::vector<std::optional<FileRef>>> files;
    std::optional<bool> readManifest;
    std::optional<std::string> note;
    std::optional<std::vector<std::optional<RouteFileText>>> texts;

    friend bool operator==(const SourceListing&, const SourceListing&) = default;
};
BOOST_DESCRIBE_STRUCT(SourceListing, (), (files, readManifest, note, texts))
DUVRAN_JSON_BOUND_ONCE(SourceListing)

// How much of a blob the hub holds; the next part of a resumable upload starts at `offset`.
struct BlobState {
    std::int64_t offset = 0;
    std::optional<std::int64_t> total;

    friend bool operator==(const BlobState&, const BlobState&) = default;
};
BOOST_DESCRIBE_STRUCT(BlobState, (), (offset, total))
DUVRAN_JSON_BOUND_ONCE(BlobState)

// One stored blob. Nothing here reads or sends it; it is bound so the contract with the hub is whole.
struct BlobCommitted {
    std::optional<std::string> digest;
    std::int64_t size = 0;

    friend bool operator==(const BlobCommitted&, const BlobCommitted&) = default;
};
BOOST_DESCRIBE_STRUCT(BlobCommitted, (), (digest, size))
DUVRAN_JSON_BOUND_ONCE(BlobCommitted)

}  // namespace duvran::contracts
