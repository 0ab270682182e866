/*
 * Turns labels of any JSON kind into texts before the ordinary map binding reads them. The
 * converter's read half rewrites the parsed value in place through LabelText, then hands it to the
 * map's binding; its write half delegates directly, as the map holds only texts by then.
 */
#include "contracts/json/LabelTexts.h"

#include "platform/json/Writer.h"
#include "platform/text/Numbers.h"

namespace duvran::contracts {

namespace {

using LabelMap = std::optional<json::OrderedMap<std::optional<std::string>>>;

}  // namespace

std::string LabelText(const json::Value& value) {
    switch (value.GetKind()) {
        case json::Value::Kind::Undefined:
        case json::Value::Kind::Null:
            return {};
        case json::Value::Kind::String:
            return std::string(value.AsString());
        case json::Value::Kind::Bool:
            return value.AsBool() ? "yes" : "no";
        case json::Value::Kind::Number: {
            const std::string_view number = value.AsNumberText();
            if (!number.starts_with('+')) {
                if (const auto whole = text::ParseInt64(number)) return std::to_string(*whole);
            }
            // Reached by a number with a leading plus or one that does not parse as a 64-bit
            // integer, such as 1.5: it keeps its own spelling.
            return std::string(number);
        }
        default:
            return json::Write(value);
    }
}

constinit const JsonBinding LabelTextsConverter{
    [](json::Value& value, void* out, JsonOptions options) {
        if (value.IsObject()) {
            for (auto& [key, label] : value.AsObject()) {
                // Null is skipped because LabelText would make it an empty text, turning a label
                // without a value into one that has one.
                if (!label.IsString() && !label.IsNull()) label = json::Value::String(LabelText(label));
            }
        }
        BindingOf<LabelMap>().read(value, out, options);
    },
    [](json::Writer& writer, const void* in, JsonOptions options) {
        BindingOf<LabelMap>().write(writer, in, options);
    },
    [](const void* in) { return !static_cast<const LabelMap*>(in)->has_value(); },
    &typeid(LabelMap),
    "LabelTextsConverter",
};

}  // namespace duvran::contracts
