#include "cli/output/Records.h"

#include <algorithm>
#include <exception>

#include "cli/base/YamlText.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

constexpr json::WriterOptions kIndented{.escaping = json::Escaping::Minimal, .indented = true};
constexpr json::WriterOptions kCompact{.escaping = json::Escaping::Minimal, .indented = false};

// Whether any text of the value, or any member's name, may hold a private key or a part of one: most
// records hold none and are printed without a copy.
bool AnyTextMayHoldKey(const json::Value& value) {
    if (value.IsString()) return contracts::MayBeginKey(value.AsString());
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray())
            if (AnyTextMayHoldKey(element)) return true;
    } else if (value.IsObject()) {
        for (const auto& [name, member] : value.AsObject())
            if (contracts::MayBeginKey(name.View()) || AnyTextMayHoldKey(member)) return true;
    }
    return false;
}

// What has been through its redaction (which keeps what a record reveals), as the format asks.
void WriteShown(console::TextWriter& out, const json::Value& shown, OutputFormat format) {
    if (format == OutputFormat::Yaml) {
        out.Write(YamlText::Write(shown));
        return;
    }
    std::string text = json::Write(shown, kIndented);
    text.push_back('\n');
    out.Write(text);
}

}  // namespace

std::string Records::Indent(std::string_view json) {
    std::string text = json::Write(json::Parse(json), kIndented);
    text.push_back('\n');
    return text;
}

std::string Records::Compose(std::string_view json, OutputFormat format) {
    if (format == OutputFormat::Yaml) return YamlText::Write(json::Parse(json));
    return Indent(json);
}

void Records::Write(console::TextWriter& out, std::string_view reply, OutputFormat format,
                    contracts::Redaction shown) {
    json::Value value = json::Parse(reply);
    try {
        shown(value);
    } catch (const contracts::RevealedOfUnread&) {
        // What the hub handed out once is shown before the failure: it can't be shown again.
        WriteShown(out, value, format);
        throw;
    }
    WriteShown(out, value, format);
}

void Records::WriteParts(console::TextWriter& out, OutputFormat format, std::initializer_list<Part> parts) {
    json::Object record;
    std::exception_ptr unread;
    for (const Part& part : parts) {
        if (!part.reply) continue;
        json::Value value = json::Parse(*part.reply);
        try {
            part.shown(value);
            record.Append(json::Key(part.name), std::move(value));
        } catch (const contracts::RevealedOfUnread&) {
            if (!unread) unread = std::current_exception();
            record.Append(json::Key(part.name), std::move(value));
        } catch (const json::JsonError&) {
            if (!unread) unread = std::current_exception();
        }
    }
    // The parts that read stand as a whole record beside what was handed out once: a key or a link
    // in one part is never lost to another part that does not read.
    if (!record.empty()) WriteShown(out, json::Value(std::move(record)), format);
    if (unread) std::rethrow_exception(unread);
}

void Records::Write(console::TextWriter& out, const json::Value& shown, OutputFormat format) {
    // What this program composed holds texts of the hub's too (names, outcomes, labels): a private key
    // among them goes, as it goes from every reply. Only a reply's redaction keeps what it reveals.
    if (!AnyTextMayHoldKey(shown)) {
        WriteShown(out, shown, format);
        return;
    }
    json::Value kept = shown;
    contracts::AsStored(kept);
    WriteShown(out, kept, format);
}

void Records::WriteComposed(console::TextWriter& out, std::string_view json, OutputFormat format) {
    Write(out, json::Parse(json), format);
}

std::string Records::Compact(const json::Value& value) { return json::Write(value, kCompact); }

bool Records::MayHoldKey(std::string_view json) {
    return contracts::JsonMayHoldKey(json);
}

std::optional<std::string> Records::ForTable(std::string_view body) {
    if (!MayHoldKey(body)) return std::nullopt;
    json::Value value;
    try {
        value = json::Parse(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    if (contracts::WithholdKeyRuns(value, contracts::KeyWithholding::Mark) == contracts::Withheld::Nothing)
        return std::nullopt;
    return json::Write(value, kCompact);
}

contracts::KeyWithholding Records::Withholding(OutputFormat format) {
    return format == OutputFormat::Table ? contracts::KeyWithholding::Mark : contracts::KeyWithholding::Remove;
}

contracts::KeyStream Records::ListRuns(OutputFormat format) {
    return contracts::KeyStream(Withholding(format), contracts::KeyRun::kWholeList, true);
}

std::optional<json::Value::Array> Records::RunsMarked(std::span<const std::string> written) {
    if (std::none_of(written.begin(), written.end(),
                     [](const std::string& text) { return MayHoldKey(text); }))
        return std::nullopt;
    json::Value::Array read;
    read.reserve(written.size());
    for (const std::string& text : written) read.push_back(json::Parse(text));
    json::Value list(std::move(read));
    if (contracts::WithholdKeyRuns(list, contracts::KeyWithholding::Mark) == contracts::Withheld::Nothing)
        return std::nullopt;
    return std::move(list.AsArray());
}

std::string Records::Readable(json::Value value, bool indented) {
    contracts::WithholdKeys(value, contracts::KeyWithholding::Mark);
    return json::Write(value, indented ? kIndented : kCompact);
}

}  // namespace duvran::cli
