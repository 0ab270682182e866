#include "cli/output/Records.h"

#include "cli/base/YamlText.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

constexpr json::WriterOptions kIndented{.escaping = json::Escaping::Minimal, .indented = true};
constexpr json::WriterOptions kCompact{.escaping = json::Escaping::Minimal, .indented = false};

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
    shown(value);
    Write(out, value, format);
}

void Records::Write(console::TextWriter& out, const json::Value& shown, OutputFormat format) {
    if (format == OutputFormat::Yaml) {
        out.Write(YamlText::Write(shown));
        return;
    }
    std::string text = json::Write(shown, kIndented);
    text.push_back('\n');
    out.Write(text);
}

void Records::WriteComposed(console::TextWriter& out, std::string_view json, OutputFormat format) {
    out.Write(Compose(json, format));
}

std::string Records::Compact(const json::Value& value) { return json::Write(value, kCompact); }

}  // namespace duvran::cli
