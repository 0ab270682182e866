/*
 * Each converter is a table of captureless functions that gets its object as an untyped pointer
 * and casts it to the type named in its `&typeid(...)` entry, so the cast and that entry must
 * change together. Readers report refused JSON by throwing. The tables are `constinit`, so they
 * are ready before any dynamic initializer uses them.
 */
#include "contracts/json/JsonConverters.h"

#include <optional>

#include "contracts/grammars/DurationGrammar.h"

namespace duvran::contracts {

constinit const JsonBinding DurationConverter{
    [](json::Value& value, void* out, JsonOptions) {
        // JSON null is refused here too; an optional's binding handles null before it calls the
        // inner reader.
        if (!value.IsString()) {
            throw json::JsonError(std::string(DurationGrammar::kWrittenAsText), json::JsonError::PathInMessage::Omitted);
        }
        const std::string_view text = value.AsString();
        if (!DurationGrammar::TryRead(text, *static_cast<Ticks*>(out))) {
            // The error gets its own copy, since `text` only views the value's string.
            throw FieldFormatError(DurationGrammar::NotADuration(text), std::string(text));
        }
    },
    [](json::Writer& writer, const void* in, JsonOptions) {
        writer.String(DurationGrammar::Write(*static_cast<const Ticks*>(in)));
    },
    nullptr,
    &typeid(Ticks),
    "DurationConverter",
};

constinit const JsonBinding OnOffConverter{
    [](json::Value& value, void* out, JsonOptions) {
        // Bound to the whole optional, so null and absence are handled here.
        auto& flag = *static_cast<std::optional<bool>*>(out);
        if (value.IsNull()) {
            flag.reset();
        } else if (value.IsBool()) {
            flag = value.AsBool();
        } else if (value.IsString() && (value.AsString() == "on" || value.AsString() == "off")) {
            // The match is exact: "off" gives false, while "Off" or 1 throws.
            flag = value.AsString() == "on";
        } else {
            throw json::JsonError("A switch is written as on or off.", json::JsonError::PathInMessage::Omitted);
        }
    },
    [](json::Writer& writer, const void* in, JsonOptions) {
        const auto& flag = *static_cast<const std::optional<bool>*>(in);
        if (flag) {
            writer.Bool(*flag);
        } else {
            writer.Null();
        }
    },
    [](const void* in) { return !static_cast<const std::optional<bool>*>(in)->has_value(); },
    &typeid(std::optional<bool>),
    "OnOffConverter",
};

constinit const JsonBinding RawJsonConverter{
    [](json::Value& value, void* out, JsonOptions options) {
        auto& raw = *static_cast<json::RawText*>(out);
        std::optional<json::RawText> text;
        // `text` stays empty without a source, and the value's tokens then stand in.
        if (options.source != nullptr) text = options.source->TextOf(value);
        raw = text ? std::move(*text) : json::RawText::Of(value);
    },
    [](json::Writer& writer, const void* in, JsonOptions) {
        writer.Raw(*static_cast<const json::RawText*>(in));
    },
    nullptr,
    &typeid(json::RawText),
    "RawJsonConverter",
};

}  // namespace duvran::contracts
