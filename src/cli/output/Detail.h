// One resource as an aligned block of "Key:  value" rows, followed by titled tables: the layout of
// every describe. Each value is made terminal-safe as it enters, a private key in it shown as
// TerminalText::kWithheld, and so is every value of a list from one that begins a key it does not end
// through the one that ends it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output/Table.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Detail {
  public:
    // A value "-" is this program's mark for none and shows as "none"; in a block of the hub's own
    // texts (an event's subject, a dead letter's reason, a record's name) it is the text itself.
    enum class Dash { MeansNone, AsGiven };

    Detail() = default;
    explicit Detail(Dash dash) : dash_(dash) {}

    // The row, unless the value is missing or empty.
    Detail& Add(std::string_view key, std::string_view value);
    Detail& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
    Detail& Add(std::string_view key, const std::string& value) { return Add(key, std::string_view(value)); }
    Detail& Add(std::string_view key, const std::optional<std::string>& value);
    // The values that are not empty, joined with ", "; nothing when none is left.
    Detail& Add(std::string_view key, std::span<const std::string> values);
    Detail& Add(std::string_view key, std::span<const std::optional<std::string>> values);
    // The moment as a cell time, when there is one.
    Detail& Add(std::string_view key, std::optional<Moment> moment);
    // The first value on the key's row (skipped when empty), the others on rows of their own below.
    Detail& AddRows(std::string_view key, std::span<const std::string> values);
    // One row without a key for every value.
    Detail& AddUnder(std::span<const std::string> values);
    // A titled table, when it has rows.
    Detail& AddTable(std::string_view title, Table table);

    void Write(console::TextWriter& out) const;
    std::string Compose() const;

    // The key with its first character upper-cased.
    static std::string Capitalized(std::string_view key);

  private:
    Detail& AddUnder(std::span<const std::string> values, contracts::KeyRun& run);

    Dash dash_ = Dash::MeansNone;
    std::vector<std::pair<std::string, std::string>> rows_;
    std::vector<std::pair<std::string, Table>> sections_;
};

}  // namespace duvran::cli
