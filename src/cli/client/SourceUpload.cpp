/*
 * Asks the hub which blobs it lacks, sends one file's bytes, and puts the listing that names them.
 * Missing and PutManifest build JSON from the same kind of file list, while Put sends a file in
 * one request or in a loop of parts, depending on its size. That loop starts where Offset says the
 * hub stands, sends through PutPart, and uses OffsetNamedBy to turn a refusal into a new position.
 * Nothing is remembered between calls, so the hub's answers alone decide where a later run
 * resumes.
 */
#include "cli/client/SourceUpload.h"

#include <algorithm>

#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "contracts/api/SourceListing.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

// An absent value keeps its name and is written as null rather than left out.
void WriteText(json::Writer& writer, std::string_view name, const std::optional<std::string>& value) {
    writer.Name(name);
    if (value) {
        writer.String(*value);
    } else {
        writer.Null();
    }
}

// The offset a "range_mismatch" refusal names as where the hub stands: its first detail, when that
// is decimal digits only.
std::optional<std::int64_t> OffsetNamedBy(const ApiResponse& reply) {
    if (reply.Status != 416) return std::nullopt;
    auto refusal = DuvranClient::Refusal(reply.Body);
    // Each check guards the next: the details may be absent, the list empty, or its first entry
    // null, and front() on an empty list is undefined.
    if (!refusal || refusal->code != "range_mismatch" || !refusal->details || refusal->details->empty() ||
        !refusal->details->front()) {
        return std::nullopt;
    }
    return text::ParseInt64(*refusal->details->front(), false);
}

}  // namespace

MissingBlobs SourceUpload::Missing(DuvranClient& client, std::string_view project,
                                   std::string_view integration, std::span<const contracts::FileRef> files,
                                   std::stop_token cancel) {
    json::Writer writer;
    writer.StartArray();
    // A file without a digest is sent as an empty text, so the array has one entry per file.
    for (const auto& file : files) writer.String(file.sha256.value_or(""));
    writer.EndArray();
    // The hub only answers which of the digests it lacks.
    ApiResponse reply = client.Ask(Routes::SourceMissing(project, integration), DuvranClient::Json(writer.Take()),
                                   RequestHeaders{}, cancel);
    if (!reply.Ok()) return {{}, std::move(reply.Error)};

    MissingBlobs missing;
    try {
        json::Value digests = json::Parse(reply.Body);
        if (!digests.IsArray()) return {{}, ApiFailure::UnreadableReply()};
        for (const json::Value& digest : digests.AsArray()) {
            if (digest.IsString()) {
                missing.Digests.emplace_back(digest.AsString());
            } else if (digest.IsNull()) {
                // A null entry becomes an empty digest and keeps its place in the order; any other
                // kind of value discards what was gathered so far.
                missing.Digests.emplace_back();
            } else {
                return {{}, ApiFailure::UnreadableReply()};
            }
        }
    } catch (const json::JsonError&) {
        return {{}, ApiFailure::UnreadableReply()};
    }
    return missing;
}

std::optional<CliError> SourceUpload::Put(DuvranClient& client, std::string_view project,
                                          std::string_view integration, const SourceFile& file,
                                          std::stop_token cancel) {
    // The whole blob and its parts go to this route; the part upload also appends "/offset" and
    // "/complete" to it.
    const std::string blob = Routes::Source(project, integration) + "/blobs/" + file.Sha256;
    if (file.Size <= kWholeLimit) {
        // A negative size is raised to 0 before the cast, which would otherwise turn it into a
        // huge unsigned length.
        RequestBody body{file.OpenSent(0, static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size, 0))),
                         ""};
        return client.Send("PUT", blob, body, RequestHeaders{}, cancel).Error;
    }

    const std::int64_t size = file.Size;
    // An offset at or beyond the size says the hub holds the whole blob: no part is sent, only the
    // completion.
    auto offset = Offset(client, blob, cancel);
    // A negative offset must stop here, since PutPart casts it to unsigned when it opens the file.
    if (!offset || *offset < 0) return ApiFailure::UnreadableReply();
    // A hub that keeps sending the upload back without it ever getting further would loop for ever.
    std::int64_t furthest = *offset;
    int movesBack = 0;
    // From offset 0, a file of 70,000,000 bytes goes as parts of 33,554,432, 33,554,432 and
    // 2,891,136 bytes. A refusal that names an offset moves the loop there, forwards or back, and
    // the next part is read from that point.
    while (*offset < size) {
        std::int64_t count = std::min(size - *offset, kPartSize);
        ApiResponse reply = PutPart(client, blob, file, *offset, count, size, cancel);
        if (reply.Ok()) {
            *offset += count;
        } else {
            auto named = OffsetNamedBy(reply);
            // Only a refusal that names an offset can be recovered from; any other failure ends
            // the upload with its own error.
            if (!named) return std::move(reply.Error);
            // With a limit of 3, the fourth such answer without new ground gives up. An offset
            // equal to the part's own counts too, because the same part would be sent again.
            if (*named <= *offset && ++movesBack > kMostMovesBack) return ApiFailure::UnreadableReply();
            *offset = *named;
        }
        // Progress is measured against the furthest point, not the last one. A hub that accepts a
        // part and then sends the upload back again would otherwise clear the count each time
        // round.
        if (*offset > furthest) {
            furthest = *offset;
            movesBack = 0;
        }
    }
    // Reached only when the offset is at or past the size; the blob counts as stored only if this
    // request succeeds too.
    return client.Send("POST", blob + "/complete", std::nullopt, RequestHeaders{}, cancel).Error;
}

std::optional<std::int64_t> SourceUpload::Offset(DuvranClient& client, std::string_view blobRoute,
                                                 std::stop_token cancel) {
    ApiResponse reply = client.Get(std::string(blobRoute) + "/offset", cancel);
    // A failed request is not reported here: the upload starts from 0, and a failure that persists
    // comes back from the first part.
    if (!reply.Ok()) return 0;
    // Read as the blob's state, as every reply is read: an offset written as its digits' text is the
    // offset, one that is no whole number breaks the protocol; without one the upload starts at 0.
    try {
        json::Value state = json::Parse(reply.Body);
        if (!state.IsObject()) return 0;
        // Read takes the raw body again; the parse above only tells an object from other JSON,
        // which counts as no offset given.
        return DuvranClient::Read<contracts::BlobState>(reply.Body).offset;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

ApiResponse SourceUpload::PutPart(DuvranClient& client, std::string_view blobRoute, const SourceFile& file,
                                  std::int64_t offset, std::int64_t count, std::int64_t total,
                                  std::stop_token cancel) {
    // The range's end is inclusive, hence the -1: offset 67,108,864 with count 2,891,136 of
    // 70,000,000 gives "bytes 67108864-69999999/70000000". The count must be at least 1, or the
    // end would fall before the start; Put's loop condition ensures that.
    RequestBody body{file.OpenSent(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(count)), "",
                     "bytes " + std::to_string(offset) + "-" + std::to_string(offset + count - 1) + "/" +
                         std::to_string(total)};
    return client.Send("PUT", blobRoute, body, RequestHeaders{}, cancel);
}

ApiResponse SourceUpload::PutManifest(DuvranClient& client, std::string_view project,
                                      std::string_view integration, std::span<const contracts::FileRef> files,
                                      bool dryRun, const std::optional<std::string>& version,
                                      const std::optional<std::vector<contracts::RouteFileText>>& texts,
                                      const RequestHeaders& headers, std::stop_token cancel) {
    json::Writer writer;
    writer.StartObject();
    writer.Name("files");
    writer.StartArray();
    for (const auto& file : files) {
        writer.StartObject();
        WriteText(writer, "path", file.path);
        WriteText(writer, "sha256", file.sha256);
        writer.Name("size");
        writer.Int64(file.size);
        writer.EndObject();
    }
    writer.EndArray();
    // Absent texts leave the name out altogether, while an empty list is still written as
    // "texts":[].
    if (texts) {
        writer.Name("texts");
        writer.StartArray();
        for (const auto& text : *texts) {
            writer.StartObject();
            WriteText(writer, "path", text.path);
            WriteText(writer, "text", text.text);
            writer.EndObject();
        }
        writer.EndArray();
    }
    writer.EndObject();

    // A real run passes no value for dryRun rather than "false".
    const QueryPair query[] = {{"dryRun", dryRun ? std::optional<std::string>("true") : std::nullopt},
                               {"version", version}};
    return client.Send("PUT", Routes::WithQuery(Routes::Source(project, integration), query),
                       DuvranClient::Json(writer.Take()), headers, cancel);
}

}  // namespace duvran::cli
