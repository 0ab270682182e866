#include "cli/output/RecordRows.h"

#include <string>

#include "cli/base/YamlText.h"

namespace duvran::cli {

namespace {

// As Records writes JSON: minimal escaping, two spaces per level.
constexpr json::WriterOptions kIndentedRows{.escaping = json::Escaping::Minimal, .indented = true};

}  // namespace

RecordRows::RecordRows(console::TextWriter& out, OutputFormat format)
    : out_(out), format_(format), json_(kIndentedRows) {
    if (format_ == OutputFormat::Yaml) return;
    json_.StartObject();
    json_.Name("items");
    json_.StartArray();
}

void RecordRows::Add(const json::Value& row) {
    if (format_ == OutputFormat::Yaml) {
        std::string text = any_ ? "" : "items:\n";
        YamlText::WriteItem(text, row, 2);
        out_.Write(text);
    } else {
        json_.Write(row);
        out_.Write(json_.Take());
    }
    any_ = true;
}

void RecordRows::End() {
    if (format_ == OutputFormat::Yaml) {
        if (!any_) out_.Write("items: []\n");
        return;
    }
    json_.EndArray();
    json_.EndObject();
    out_.Write(json_.Take() + "\n");
}

}  // namespace duvran::cli
