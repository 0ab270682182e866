// The result rows that hub writes of resource documents answer with (the configuration route,
// source manifests, prunes): one line per row, or the rows as records with json and yaml, worded
// for plans; and the exit codes of an apply and of a one-document write. Holds no state.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/documents/RowKey.h"
#include "cli/output/OutputFormat.h"
#include "contracts/api/ApplyResult.h"

namespace duvran::cli {

class Shell;

struct Rows : RowKey {
    using Row = contracts::ApplyResult;
    using Texts = std::map<std::string, std::string, std::less<>>;

    // Each row's line on standard output, or all rows as one array of records with json and yaml
    // (outcomes kept as the hub gave them).
    static void Write(Shell& shell, OutputFormat format, std::span<const Row> rows, bool planned,
                      const Texts* flows = nullptr, const Texts* summaries = nullptr);
    // The rows as their lines tell them, one after the other: a key written over one member of
    // several rows shows the mark in each (Records::ForTable). What prints rows line by line takes
    // them from here, all of a list at once.
    static std::vector<Row> Told(std::span<const Row> rows);
    // The text of one row: one line, and each further error line indented by four spaces.
    static std::string Line(const Row& row, bool planned, std::optional<std::string_view> flow = std::nullopt,
                            std::optional<std::string_view> summary = std::nullopt);
    // 0 when nothing was refused, 1 when every row was refused or a warning, else 7.
    static int Code(std::span<const Row> rows);
    // As Code, with 8 when every refusal of a wholly refused write carries a validation code.
    static int SingleDocumentCode(std::span<const Row> rows);
    static CliError Refusal(const Row& row, std::span<const Row> rows);
    static std::optional<std::string_view> ErrorCode(const Row& row);
    static bool IsRefused(const Row& row);
    static bool AnyChange(std::span<const Row> rows);
    // An "updated" row as "created": the first version of a new integration.
    static Row AsCreated(Row row);
    static bool BuiltAVersion(const Row& row);
    static bool IsIntegration(std::string_view kind);
    static bool IsCheckedForwarding(const Row& row);
    // The row's error, the refusal of an already published version worded with its fix.
    static std::string Said(const Row& row);
    // "Variable 'dev/finance/db-url' is ..." on that variable's own row reads "This variable is ...".
    static std::string NamedOnce(const Row& row, std::string_view line);
    static std::string Scope(const Row& row);
    static std::string_view Planned(std::string_view outcome);
    static void WriteNextStep(Shell& shell, const std::vector<std::string>& commands);
};

}  // namespace duvran::cli
