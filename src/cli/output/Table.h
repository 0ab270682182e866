// Tables: a header line and one line per row, columns left-aligned with three spaces between them.
// Every cell is made terminal-safe as it enters, a private key in it shown as TerminalText::kWithheld,
// and so is every cell of a column from one that begins a key it does not end through the one that
// ends it (a key written line by line, one row a line); widths are counted with TerminalText::Width.
// A table without its header line sizes its columns to its rows alone.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/PrivateKeyText.h"
#include "platform/console/ConsoleStreams.h"

namespace duvran::cli {

class Table {
  public:
    struct Cell {
        std::string Text;
        std::size_t Width = 0;
    };
    using Row = std::vector<Cell>;

    explicit Table(std::vector<std::string> headerNames);

    // Printed on standard error, instead of the table, when it has no rows.
    std::optional<std::string> Empty;
    // The column printed by itself when only names are asked for (-q).
    std::size_t NameColumn = 0;

    Table& Add(std::vector<std::string> cells);
    // The row, then its detail lines (printed under it, indented by four spaces); empty lines are
    // dropped.
    Table& Add(std::vector<std::string> cells, std::vector<std::string> detailLines);

    std::size_t RowCount() const { return rows_.size(); }
    const std::vector<std::string>& HeaderNames() const { return headers_; }

    // Exactly `count` cells: each given cell made terminal-safe, "-" for one that is empty or
    // missing; cells beyond the count are dropped. With `runs`, one per column, each cell is that
    // column's next text of its key's run (TerminalText::InRun).
    static Row MakeRow(std::vector<std::string> cells, std::size_t count,
                       std::vector<contracts::KeyRun>* runs = nullptr);

    // The rows on standard output in one call; with no rows, the Empty text on standard error (not
    // with names only), so a script reading the output of an empty listing reads nothing. A long
    // table is laid out before anything is written: a stop that came meanwhile writes nothing.
    void Write(console::TextWriter& out, console::TextWriter& error, bool noHeaders, bool namesOnly,
               const std::stop_token& stop = {}) const;
    std::string Compose(bool noHeaders, bool namesOnly) const;

    // One aligned line: each cell padded to its column's width plus the gap, the last never padded.
    static void Line(std::string& builder, const Row& cells, const std::vector<std::size_t>& widths);
    static Row HeaderRow(const std::vector<std::string>& headerNames);

  private:
    std::vector<std::string> headers_;
    std::vector<contracts::KeyRun> runs_;
    std::vector<Row> rows_;
    std::map<std::size_t, std::vector<std::string>> details_;
};

// A table printed row by row as the rows come (followed streams, long listings); it keeps no rows.
// Widths only grow: a wider row moves the later columns right from its own line on. A key's run in
// a column ends after as many rows as the longest key has lines, so that a stream goes on.
class StreamedTable {
  public:
    StreamedTable(console::TextWriter& out, bool noHeaders, bool namesOnly,
                  std::vector<std::string> headerNames);

    // Raises the widths to fit the row without printing it.
    void Widen(std::vector<std::string> cells);
    // Prints the header line, once.
    void Start();
    void Add(std::vector<std::string> cells);

  private:
    void Raise(const Table::Row& row);

    console::TextWriter& out_;
    bool noHeaders_;
    bool namesOnly_;
    Table::Row header_;
    std::vector<std::size_t> widths_;
    bool started_ = false;
    std::vector<contracts::KeyRun> runs_;
};

}  // namespace duvran::cli
