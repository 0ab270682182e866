// The members a kind keeps in its integration spec's raw `source`, read by name: an integration's
// current files, an event channel's sink and content mode, a transfer's flags, and any other kind's
// definition. A source that is not a JSON object (or holds nothing) has none of them, and members
// of the wrong JSON type read as said below, so a reply of a newer hub never fails here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contracts/api/FileRef.h"
#include "contracts/specs/IntegrationSpec.h"

namespace duvran::contracts {

struct SpecSource {
    // Kind "integration": the entries of "files" that are objects holding a "path", each with that
    // path (empty when it is not a text), its "sha256" (empty when it is not a text) and "size" (0
    // when it is not a whole number, which may come as the text of its digits).
    static std::vector<FileRef> Files(const IntegrationSpec& spec);
    // Kind "event-channel": the sink, its "type"; none when that is missing, null or the empty text.
    // A "type" that is no text is still a sink, named by its JSON.
    static std::optional<std::string> ChannelSink(const IntegrationSpec& spec);
    // Kind "event-channel": the CloudEvents content mode, "binary" unless "cloudEvents" says otherwise.
    static std::string ChannelContentMode(const IntegrationSpec& spec);
    // Kind "mft": the texts of "flags".
    static std::vector<std::string> MftFlags(const IntegrationSpec& spec);
    // Every kind but "integration": all members of the source, in the order sent.
    static const json::Value::Object& Definition(const IntegrationSpec& spec);
};

}  // namespace duvran::contracts
