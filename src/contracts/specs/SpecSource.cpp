/*
 * Looks up named members of an integration spec's raw JSON source and turns them into plain
 * values. The lookups go through MemberOf, which gives null for a source that is no object, so
 * callers end in an empty list, none or a default. Definition alone tests the source itself and
 * hands out a reference where the others return copies.
 */
#include "contracts/specs/SpecSource.h"

#include "platform/json/Writer.h"
#include "platform/text/Numbers.h"

namespace duvran::contracts {

namespace {

const json::Value* MemberOf(const json::Value& object, std::string_view name) {
    return object.IsObject() ? object.AsObject().Find(name) : nullptr;
}

// The member's text when it is a JSON string, else none.
std::optional<std::string_view> TextOf(const json::Value& object, std::string_view name) {
    const json::Value* member = MemberOf(object, name);
    if (member == nullptr || !member->IsString()) return std::nullopt;
    return member->AsString();
}

// A whole number, also from a JSON string of its digits as the bindings read it; else 0.
std::int64_t SizeOf(const json::Value& object) {
    const json::Value* member = MemberOf(object, "size");
    if (member == nullptr) return 0;
    std::optional<std::int64_t> size;
    // Parsed from the number's text, not through a double, so 9007199254740993 keeps its last
    // digit.
    if (member->IsNumber()) size = text::ParseInt64(member->AsNumberText());
    if (member->IsString()) size = text::ParseInt64(member->AsString());
    return size.value_or(0);
}

}  // namespace

std::vector<FileRef> SpecSource::Files(const IntegrationSpec& spec) {
    std::vector<FileRef> files;
    const json::Value* entries = MemberOf(spec.source, "files");
    if (entries == nullptr || !entries->IsArray()) return files;
    for (const json::Value& entry : entries->AsArray()) {
        // Presence alone decides: {"path": 5} is kept with an empty path, while {} or a bare
        // string is skipped.
        if (MemberOf(entry, "path") == nullptr) continue;
        const auto path = TextOf(entry, "path");
        const auto sha256 = TextOf(entry, "sha256");
        files.push_back(
            {std::string(path.value_or("")), std::string(sha256.value_or("")), SizeOf(entry), {}});
    }
    return files;
}

std::optional<std::string> SpecSource::ChannelSink(const IntegrationSpec& spec) {
    const json::Value* sink = MemberOf(spec.source, "type");
    // Must come before the JSON fallback below, which would turn a null into a sink named "null".
    if (sink == nullptr || sink->IsNull() || sink->IsUndefined()) return std::nullopt;
    if (!sink->IsString()) return json::Write(*sink);
    if (sink->AsString().empty()) return std::nullopt;
    return std::string(sink->AsString());
}

std::string SpecSource::ChannelContentMode(const IntegrationSpec& spec) {
    const auto mode = TextOf(spec.source, "cloudEvents");
    return std::string(mode && !mode->empty() ? *mode : "binary");
}

std::vector<std::string> SpecSource::MftFlags(const IntegrationSpec& spec) {
    std::vector<std::string> flags;
    const json::Value* list = MemberOf(spec.source, "flags");
    if (list == nullptr || !list->IsArray()) return flags;
    for (const json::Value& flag : list->AsArray()) {
        // Entries of another type are dropped and the order kept: ["a", 3, "b"] gives a, b.
        if (flag.IsString()) flags.emplace_back(flag.AsString());
    }
    return flags;
}

const json::Value::Object& SpecSource::Definition(const IntegrationSpec& spec) {
    // Static, so the reference returned for a source that is no object stays valid; otherwise it
    // points into the spec, which must outlive it.
    static const json::Value::Object none;
    return spec.source.IsObject() ? spec.source.AsObject() : none;
}

}  // namespace duvran::contracts
