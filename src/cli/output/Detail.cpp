/*
 * Collects keyed rows and titled tables, then lays them out as one block of text. The adding
 * methods return the object so that calls chain, and most of them end in the plain text Add, which
 * drops an empty value and stores a terminal-safe copy. Lists go through a KeyRun that carries its
 * state from one value to the next. Alignment waits for Compose, because the label column depends
 * on the widest key of all the rows.
 */
#include "cli/output/Detail.h"

#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/output/Cells.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

template <typename Values>
std::string JoinKept(const Values& values) {
    std::string joined;
    // One run serves the whole list: a run per value would forget a key begun in an earlier value.
    contracts::KeyRun run;
    for (const auto& value : values) {
        std::string_view text;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<std::string>>) {
            if (!value) continue;
            text = *value;
        } else {
            text = value;
        }
        if (text.empty()) {
            // An empty value leaves no text but is still reported to the run. The values "a", ""
            // and "b" give "a, b".
            run.Pass();
            continue;
        }
        if (!joined.empty()) joined.append(", ");
        joined.append(TerminalText::InRun(run, std::string(text)));
    }
    return joined;
}

}  // namespace

Detail& Detail::Add(std::string_view key, std::string_view value) {
    if (value.empty()) return *this;
    rows_.emplace_back(std::string(key), TerminalText::Visible(value));
    return *this;
}

Detail& Detail::Add(std::string_view key, const std::optional<std::string>& value) {
    return value ? Add(key, std::string_view(*value)) : *this;
}

Detail& Detail::Add(std::string_view key, std::span<const std::string> values) {
    return Add(key, std::string_view(JoinKept(values)));
}

Detail& Detail::Add(std::string_view key, std::span<const std::optional<std::string>> values) {
    return Add(key, std::string_view(JoinKept(values)));
}

Detail& Detail::Add(std::string_view key, std::optional<Moment> moment) {
    if (moment) rows_.emplace_back(std::string(key), Cells::Time(moment));
    return *this;
}

Detail& Detail::AddRows(std::string_view key, std::span<const std::string> values) {
    if (values.empty()) return *this;
    // The first value must pass through the run before the others do, as AddUnder goes on from the
    // state it leaves.
    contracts::KeyRun run;
    Add(key, std::string_view(TerminalText::InRun(run, values.front())));
    return AddUnder(values.subspan(1), run);
}

Detail& Detail::AddUnder(std::span<const std::string> values) {
    contracts::KeyRun run;
    return AddUnder(values, run);
}

Detail& Detail::AddUnder(std::span<const std::string> values, contracts::KeyRun& run) {
    // Unlike Add, this keeps a row for an empty value.
    for (const std::string& value : values)
        rows_.emplace_back(std::string(), TerminalText::Visible(TerminalText::InRun(run, value)));
    return *this;
}

Detail& Detail::AddTable(std::string_view title, Table table) {
    if (table.RowCount() > 0) sections_.emplace_back(std::string(title), std::move(table));
    return *this;
}

std::string Detail::Capitalized(std::string_view key) {
    return Cells::Capitalized(key);
}

std::string Detail::Compose() const {
    std::size_t labelWidth = 0;
    for (const auto& [key, value] : rows_) {
        // The 1 is for the colon. Keys "name" and "created" give 5 and 8, so with the gap of 2
        // added below the values start at column 10.
        labelWidth = std::max(labelWidth, key.empty() ? 0 : TerminalText::Width(key) + 1);
    }
    if (!rows_.empty()) labelWidth += 2;

    std::string text;
    for (const auto& [key, value] : rows_) {
        std::size_t start = text.size();
        if (!key.empty()) text.append(Capitalized(key)).push_back(':');
        std::size_t label = TerminalText::Width(std::string_view(text).substr(start));
        // The width was measured before the key was capitalized; the test keeps the unsigned
        // subtraction from wrapping should the label come out wider. A row without a key is padded
        // in full.
        if (label < labelWidth) text.append(labelWidth - label, ' ');
        text.append(value == "-" && dash_ == Dash::MeansNone ? std::string_view("none")
                                                             : std::string_view(value));
        text.push_back('\n');
    }
    for (const auto& [title, table] : sections_) {
        if (!text.empty()) text.push_back('\n');
        text.append(text::ToUpperInvariant(title)).push_back('\n');
        text.append(table.Compose(false, false));
    }
    return text;
}

void Detail::Write(console::TextWriter& out) const {
    out.Write(Compose());
}

}  // namespace duvran::cli
