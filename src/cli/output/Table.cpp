/*
 * Turns rows of text into aligned lines, either all at once or as they arrive. MakeRow makes the
 * cells for both classes and Line lays them out. Table keeps its rows, so Compose can measure
 * every one before it writes the first line; StreamedTable keeps just the widths and raises them
 * as it goes. Both hold one key run per column that carries over from row to row, so rows must be
 * added in the order they are to be read.
 */
#include "cli/output/Table.h"

#include <algorithm>
#include <stdexcept>

#include "cli/base/Cancellation.h"
#include "cli/base/TerminalText.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kGap = "   ";

// The width is taken from the visible form, as that is what gets printed and padded.
Table::Cell MakeCell(std::string text) {
    std::string visible = TerminalText::Visible(std::move(text));
    const std::size_t width = TerminalText::Width(visible);
    return Table::Cell{std::move(visible), width};
}

std::vector<contracts::KeyRun> Runs(std::size_t columns, std::size_t bound) {
    return std::vector<contracts::KeyRun>(columns, contracts::KeyRun(bound));
}

}  // namespace

Table::Table(std::vector<std::string> headerNames)
    : headers_(std::move(headerNames)), runs_(Runs(headers_.size(), contracts::KeyRun::kWholeList)) {}

// The result has exactly `count` cells even for short input, which lets callers index their widths
// by cell: {"a", ""} with a count of 3 gives a, -, -.
Table::Row Table::MakeRow(std::vector<std::string> cells, std::size_t count,
                          std::vector<contracts::KeyRun>* runs) {
    Row row;
    row.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        contracts::KeyRun* run = runs != nullptr && i < runs->size() ? &(*runs)[i] : nullptr;
        if (i < cells.size() && !cells[i].empty()) {
            row.push_back(MakeCell(run != nullptr ? TerminalText::InRun(*run, std::move(cells[i]))
                                                  : std::move(cells[i])));
        } else {
            // A cell without text is reported too, so the column's run hears of each row.
            if (run != nullptr) run->Pass();
            row.push_back(Cell{"-", 1});
        }
    }
    return row;
}

Table::Row Table::HeaderRow(const std::vector<std::string>& headerNames) {
    Row row;
    row.reserve(headerNames.size());
    for (const std::string& name : headerNames) row.push_back(MakeCell(text::ToUpperInvariant(name)));
    return row;
}

Table& Table::Add(std::vector<std::string> cells) {
    rows_.push_back(MakeRow(std::move(cells), headers_.size(), &runs_));
    return *this;
}

Table& Table::Add(std::vector<std::string> cells, std::vector<std::string> detailLines) {
    Add(std::move(cells));
    std::vector<std::string> kept;
    // Detail lines share a run of their own, new for each row and apart from the columns' runs.
    contracts::KeyRun run;
    for (std::string& line : detailLines) {
        if (line.empty()) continue;
        kept.push_back(TerminalText::Visible(TerminalText::InRun(run, std::move(line))));
    }
    std::size_t index = rows_.size() - 1;
    if (kept.empty()) {
        details_.erase(index);
    } else {
        details_[index] = std::move(kept);
    }
    return *this;
}

void Table::Line(std::string& builder, const Row& cells, const std::vector<std::size_t>& widths) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        builder.append(cells[i].Text);
        if (i + 1 < cells.size()) {
            std::size_t width = i < widths.size() ? widths[i] : 0;
            // The comparison keeps the unsigned subtraction from wrapping. A cell 2 wide in a
            // column of 5 gets 3 spaces, then the gap.
            if (cells[i].Width < width) builder.append(width - cells[i].Width, ' ');
            builder.append(kGap);
        }
    }
    builder.push_back('\n');
}

std::string Table::Compose(bool noHeaders, bool namesOnly) const {
    std::string text;
    if (namesOnly) {
        // Every row has as many cells as there are headers, so this one check covers the indexing
        // below; it throws even when there are no rows.
        if (NameColumn >= headers_.size())
            throw std::logic_error("the name column is not a column of the table");
        for (const Row& row : rows_) text.append(row[NameColumn].Text).push_back('\n');
        return text;
    }
    // Without the header line the columns are as wide as the rows printed, not as the header left out.
    Row header = HeaderRow(headers_);
    // Widths start at 0 and grow to the widest cell: under a header NAME, rows ab and abc give 4,
    // or 3 with the header left out.
    std::vector<std::size_t> widths(headers_.size());
    if (!noHeaders) {
        for (std::size_t c = 0; c < header.size(); ++c) widths[c] = header[c].Width;
    }
    for (const Row& row : rows_) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].Width);
    }
    if (!noHeaders) Line(text, header, widths);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Line(text, rows_[r], widths);
        if (auto details = details_.find(r); details != details_.end()) {
            for (const std::string& line : details->second) text.append("    ").append(line).push_back('\n');
        }
    }
    return text;
}

void Table::Write(console::TextWriter& out, console::TextWriter& error, bool noHeaders, bool namesOnly,
                  const std::stop_token& stop) const {
    if (!rows_.empty()) {
        const std::string text = Compose(noHeaders, namesOnly);
        // Checked after the layout and before the single write, so a stop seen here leaves no part
        // of the table behind.
        ThrowIfCancelled(stop);
        out.Write(text);
        return;
    }
    if (namesOnly || !Empty || Empty->empty()) return;
    error.WriteLine(TerminalText::Visible(*Empty));
}

// The runs are sized from header_, so header_ must stay declared before runs_ in the class.
StreamedTable::StreamedTable(console::TextWriter& out, bool noHeaders, bool namesOnly,
                             std::vector<std::string> headerNames)
    : out_(out),
      noHeaders_(noHeaders),
      namesOnly_(namesOnly),
      header_(Table::HeaderRow(headerNames)),
      runs_(Runs(header_.size(), contracts::KeyRun::kLongestKeyLines)) {
    widths_.reserve(header_.size());
    for (const Table::Cell& cell : header_) widths_.push_back(noHeaders ? 0 : cell.Width);
}

void StreamedTable::Raise(const Table::Row& row) {
    for (std::size_t c = 0; c < row.size(); ++c) widths_[c] = std::max(widths_[c], row[c].Width);
}

// No runs are passed, so measuring a row does not advance them and the same row can still go to
// Add. Call this before Start if the header line is to line up with the row.
void StreamedTable::Widen(std::vector<std::string> cells) {
    Raise(Table::MakeRow(std::move(cells), header_.size()));
}

void StreamedTable::Start() {
    if (started_) return;
    // Set before the write, so a header whose write threw is not tried again.
    started_ = true;
    if (noHeaders_ || namesOnly_) return;
    std::string line;
    Table::Line(line, header_, widths_);
    out_.Write(line);
}

void StreamedTable::Add(std::vector<std::string> cells) {
    Start();
    // The whole row is built even for names only, so the runs of all columns move on together.
    Table::Row row = Table::MakeRow(std::move(cells), header_.size(), &runs_);
    std::string line;
    if (namesOnly_) {
        if (!row.empty()) line.append(row[0].Text);
        line.push_back('\n');
    } else {
        // Raised before the line is laid out, so this row already fits: a cell 9 wide in a column
        // of 4 makes it 9 from here on.
        Raise(row);
        Table::Line(line, row, widths_);
    }
    out_.Write(line);
}

}  // namespace duvran::cli
