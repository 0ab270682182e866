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
    std::string text;
    if (format_ == OutputFormat::Yaml) {
        if (!any_) text = "items:\n";
        YamlText::WriteItem(text, row, 2);
    } else {
        json_.Write(row);
        text = json_.Take();
    }
    broken_ = true;
    out_.Write(text);
    broken_ = false;
    any_ = true;
}

void RecordRows::End() {
    if (ended_) return;
    ended_ = true;
    std::string text;
    if (format_ == OutputFormat::Yaml) {
        if (any_) return;
        text = "items: []\n";
    } else {
        json_.EndArray();
        json_.EndObject();
        text = json_.Take() + "\n";
    }
    broken_ = true;
    out_.Write(text);
    broken_ = false;
}

void RecordRows::EndPartWay() noexcept {
    if (broken_ || !any_) return;
    try {
        End();
    } catch (...) {
        // The output went away or the run was stopped before the close could be written: nothing
        // more can be said on it.
    }
}

}  // namespace duvran::cli
