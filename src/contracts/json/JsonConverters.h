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

}  // namespace duvran::contracts
