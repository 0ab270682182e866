// Labels as the command line reads them: a map of texts, where a label the hub holds as another JSON
// value is read as its text (true and false as "yes" and "no", a whole number in decimal, anything
// else as its JSON text), so that a table shows it, a filter matches it and a write sends it back
// as a text. A null label stays none.
#pragma once

#include <optional>
#include <string>

#include "contracts/json/JsonBinding.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/Value.h"

namespace duvran::contracts {

// A label's value as its text; the empty text for null or nothing.
std::string LabelText(const json::Value& value);

// The binding of a spec's "labels" (std::optional<json::OrderedMap<std::optional<std::string>>>):
// each value read as LabelText, null as none; written as texts.
extern const JsonBinding LabelTextsConverter;

}  // namespace duvran::contracts
