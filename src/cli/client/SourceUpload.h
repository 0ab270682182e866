// The client side of source uploads: the hub keeps an integration's files as blobs keyed by the
// digest of their bytes, plus a manifest that lists them. Only blobs the hub lacks are sent, small
// ones in one request streamed from disk, large ones in parts that a later run resumes from where
// the hub stands. Memory stays bounded whatever the file's size: no part is held whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/RequestHeaders.h"
#include "cli/documents/SourceFile.h"
#include "contracts/api/FileRef.h"
#include "contracts/api/SourceListing.h"
#include "platform/http/Message.h"

namespace duvran::cli {

// The digests the hub lacks, in its order, or the failure.
struct MissingBlobs {
    std::vector<std::string> Digests;
    std::optional<CliError> Error;
};

struct SourceUpload {
    // Files up to this size (inclusive) go in one request; larger ones in parts of this size.
    static constexpr std::int64_t kWholeLimit = 33'554'432;
    static constexpr std::int64_t kPartSize = 33'554'432;
    // How often the hub may answer a part with an offset no further on than the part's own before
    // the upload counts as going nowhere (reaching beyond the furthest offset so far starts afresh).
    static constexpr int kMostMovesBack = 3;

    // Which digests of the listing the hub lacks. A reply that is not a JSON array of texts breaks
    // the protocol: the unreadable-reply error.
    static MissingBlobs Missing(DuvranClient& client, std::string_view project, std::string_view integration,
                                std::span<const contracts::FileRef> files, std::stop_token cancel = {});
    // Stores one file's blob: none when it is stored, else the failure.
    static std::optional<CliError> Put(DuvranClient& client, std::string_view project,
                                       std::string_view integration, const SourceFile& file,
                                       std::stop_token cancel = {});
    // Puts the manifest ({"files":[...]} and, when texts are given, "texts"), as a dry run that only
    // plans the change or for real, optionally naming the version to publish.
    static ApiResponse PutManifest(DuvranClient& client, std::string_view project,
                                   std::string_view integration, std::span<const contracts::FileRef> files,
                                   bool dryRun, const std::optional<std::string>& version,
                                   const std::optional<std::vector<contracts::RouteFileText>>& texts,
                                   const RequestHeaders& headers, std::stop_token cancel = {});

    // Where a resumable upload stands: 0 when the hub doesn't say; none when its reply breaks the
    // protocol (not JSON, or an offset that is not a whole number).
    static std::optional<std::int64_t> Offset(DuvranClient& client, std::string_view blobRoute,
                                              std::stop_token cancel = {});
    // One part, `count` bytes from `offset` of a blob of `total` bytes, with its "Content-Range".
    static ApiResponse PutPart(DuvranClient& client, std::string_view blobRoute, const SourceFile& file,
                               std::int64_t offset, std::int64_t count, std::int64_t total,
                               std::stop_token cancel = {});
};

}  // namespace duvran::cli
