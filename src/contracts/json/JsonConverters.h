// The converters with messages of their own: durations as duration text (the binding of every
// duration), on/off switches and raw values for the single members that name them.
#pragma once

#include <string>

#include "contracts/json/JsonBinding.h"
#include "platform/json/JsonError.h"

namespace duvran::contracts {

// A read failure that carries the value text it refused.
class FieldFormatError : public json::JsonError {
public:
    FieldFormatError(std::string message, std::string text)
        : JsonError(std::move(message), PathInMessage::Omitted), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Ticks as a JSON string of duration text. Anything but a string fails with
// DurationGrammar::kWrittenAsText, a string that is no duration with a FieldFormatError of
// DurationGrammar::NotADuration. A negative duration cannot be written (std::invalid_argument).
extern const JsonBinding DurationConverter;

// std::optional<bool> read from "on", "off", true, false or null; written as true or false.
extern const JsonBinding OnOffConverter;

// The binding of every json::RawText: a value of any kind (JSON null included) read as the exact
// text it stood as in the document read (JsonOptions::source; read from a value tree, the value's
// tokens written compactly stand in), duplicate member names and all; written back as that text,
// unchanged. Never left out of a record: one that holds nothing cannot be written (JsonError).
extern const JsonBinding RawJsonConverter;

namespace binding_detail {

// JSON null as an element of a list that holds records that must be there.
inline void RefuseNullElements(const json::Value& value) {
    if (!value.IsArray()) return;
    for (const json::Value& element : value.AsArray())
        if (element.IsNull()) throw json::JsonError("An element of the list is null.");
}

// A JSON object that must read as the record S too, less what `Prepare` takes out of the copy read.
template <class S, void (*Prepare)(json::Value::Object&)>
void ReadsAs(const json::Value& value) {
    if (!value.IsObject()) return;
    json::Value copy = value;
    Prepare(copy.AsObject());
    S record{};
    ReadInto(copy, record, JsonOptions{});
}

}  // namespace binding_detail

// The binding of Type, with a check of its own before the read: `Check` throws json::JsonError for
// JSON that Type's binding would take but the member must refuse.
template <class Type, void (*Check)(const json::Value&)>
constexpr JsonBinding Checked(std::string_view name) {
    return JsonBinding{
        [](json::Value& value, void* out, JsonOptions options) {
            Check(value);
            BindingOf<Type>().read(value, out, options);
        },
        [](json::Writer& writer, const void* in, JsonOptions options) {
            BindingOf<Type>().write(writer, in, options);
        },
        [](const void* in) {
            const auto absent = BindingOf<Type>().absent;
            return absent != nullptr && absent(in);
        },
        &typeid(Type),
        name,
    };
}

// An optional list whose elements are records that must be there: JSON null as an element fails the
// read (a page's item that is null is no row), where the list's own binding would read it as none.
template <class List>
constexpr JsonBinding NoNullElements(std::string_view name) {
    return Checked<List, &binding_detail::RefuseNullElements>(name);
}

// An optional raw JSON value that must read as the record S too wherever it is a JSON object: a
// document's status, which its kind declares. It stays raw JSON for those who read it their own
// way, but a status that doesn't read as its record fails the document's read, so that whoever
// reads the document (a table, a printed record, a stored record before a write) refuses it alike.
// A status that is no object names nothing of S, and stays as it is. `Prepare` takes out of the
// copy read as S what other readers read by rules of their own.
template <class S, void (*Prepare)(json::Value::Object&)>
constexpr JsonBinding RawReadAs(std::string_view name) {
    return Checked<std::optional<json::Value>, &binding_detail::ReadsAs<S, Prepare>>(name);
}

}  // namespace duvran::contracts
