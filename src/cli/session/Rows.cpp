/*
 * Turns the rows of a hub write into printed lines or records, and into the exit code and error of
 * the command. For a table the rows go through Told as a whole list, then Line builds the text of
 * each; other formats skip both. Code and SingleDocumentCode print nothing and Write returns
 * nothing, so a caller has to ask for the exit code separately. Outcomes are compared as exact
 * words, and a missing outcome matches none of them.
 */
#include "cli/session/Rows.h"

#include <array>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/output/LineDiff.h"
#include "cli/output/Records.h"
#include "cli/session/Written.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

std::string_view TrimCr(std::string_view line) {
    while (!line.empty() && line.front() == '\r') line.remove_prefix(1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool Is(const std::optional<std::string>& text, std::string_view word) {
    return text && *text == word;
}

// The view points into the map's own string, so it holds only while that entry does.
std::optional<std::string_view> Find(const Rows::Texts* texts, const std::string& key) {
    if (texts == nullptr) return std::nullopt;
    const auto found = texts->find(key);
    if (found == texts->end()) return std::nullopt;
    return std::string_view(found->second);
}

}  // namespace

void Rows::Write(Shell& shell, OutputFormat format, std::span<const Row> rows, bool planned,
                 const Texts* flows, const Texts* summaries) {
    // Records carry the rows alone: the planned wording, the flows and the summaries affect table
    // lines only.
    if (format != OutputFormat::Table) {
        Records::WriteComposed(shell.Out, DuvranClient::WriteArray(rows), format);
        return;
    }
    for (const Row& row : Told(rows)) {
        // Without either map the key stays empty and is never looked up, since Find returns before
        // using it.
        const bool keyed = flows != nullptr || summaries != nullptr;
        const std::string key =
            keyed ? FlowKey(row.kind.value_or(""), row.project, row.name.value_or(""), row.integration)
                  : std::string();
        shell.Out.WriteLine(Line(row, planned, Find(flows, key), Find(summaries, key)));
    }
}

std::vector<Rows::Row> Rows::Told(std::span<const Row> rows) {
    auto shown = Records::ForTable(rows);
    return shown ? std::move(*shown) : std::vector<Row>(rows.begin(), rows.end());
}

std::string Rows::Line(const Row& row, bool planned, std::optional<std::string_view> flow,
                       std::optional<std::string_view> summary) {
    std::string head = row.kind.value_or("");
    const std::string scope = Scope(row);
    if (!scope.empty()) {
        if (!head.empty()) head += ' ';
        head += scope;
    }

    std::vector<std::optional<std::string>> details;
    if (row.integration && !row.integration->empty()) details.emplace_back("integration " + *row.integration);
    // The branches exclude each other: a checked forwarding row has a version too, so it must be
    // tested before the general version case. A flow shows only beside a version, and a summary
    // only on a row with neither version nor error.
    if (IsCheckedForwarding(row)) {
        details.emplace_back("revision " + (row.revision ? std::to_string(*row.revision) : std::string()));
        details.emplace_back("checked by otelcol-contrib " + *row.version);
        if (!planned) details.emplace_back("starting now");
    } else if (row.version && !row.version->empty()) {
        details.push_back(Written::Version(*row.version));
        if (row.buildSeconds)
            details.emplace_back("built in " + text::FormatFixed(*row.buildSeconds, 1) + " s");
        if (flow && !flow->empty()) details.emplace_back(std::string(*flow));
    } else if (summary && !summary->empty() && !row.error) {
        details.emplace_back(std::string(*summary));
    }

    // Withheld while whole: a line alone can't tell that it lies inside a private key.
    const std::string said = TerminalText::Withheld(Said(row));
    const std::vector<std::string_view> lines =
        said.empty() ? std::vector<std::string_view>{} : LineDiff::Split(said);
    const std::string_view outcome = row.outcome ? std::string_view(*row.outcome) : std::string_view();
    // A planned "created" row of kind "variable" in dev/finance named db-url begins "variable
    // dev/finance/db-url would create".
    std::string first =
        head + " " + std::string(planned ? Planned(outcome) : outcome) + Written::DetailsOf(details);
    // Trimmed first, because a leading carriage return would keep NamedOnce from finding its
    // prefix.
    if (!lines.empty()) first += ": " + NamedOnce(row, TrimCr(lines.front()));
    std::string text = TerminalText::Visible(std::move(first));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The break and indent are added outside Visible, which gets each line on its own.
        text += "\n    ";
        text += TerminalText::Visible(TrimCr(lines[i]));
    }
    return text;
}

// No rows at all gives success. A warning counts for neither side: refused with a warning gives
// kRefused, refused with "created" gives kPartly. Any other outcome, "unchanged" or a missing one
// included, counts as written.
int Rows::Code(std::span<const Row> rows) {
    bool refused = false;
    bool written = false;
    for (const Row& row : rows) {
        if (IsRefused(row)) {
            refused = true;
        } else if (!Is(row.outcome, "warning")) {
            written = true;
        }
    }
    if (!refused) return ExitCodes::kSuccess;
    return written ? ExitCodes::kPartly : ExitCodes::kRefused;
}

int Rows::SingleDocumentCode(std::span<const Row> rows) {
    const int code = Code(rows);
    if (code != ExitCodes::kRefused) return code;
    for (const Row& row : rows) {
        // One refused row without a validation code is enough to keep kRefused for the whole
        // write.
        if (Is(row.outcome, "refused") && !ApiFailure::IsValidation(ErrorCode(row))) return code;
    }
    return ExitCodes::kBadInput;
}

// The message comes from this row, but the exit code is worked out over all the rows.
CliError Rows::Refusal(const Row& row, std::span<const Row> rows) {
    std::string_view error = row.error ? std::string_view(*row.error) : std::string_view();
    // Drops the code and the two characters after it: for "version_exists" that is 14 + 2 = 16.
    // The error must be at least that long, as remove_prefix past the end is undefined.
    if (const auto code = ErrorCode(row)) error.remove_prefix(code->size() + 2);
    Shell::SaidParts said = Shell::Said(error);
    std::optional<std::vector<std::string>> extra;
    if (!said.Extra.empty()) extra = std::move(said.Extra);
    std::optional<std::vector<std::string>> commands;
    if (!said.Commands.empty()) commands = std::move(said.Commands);
    return CliError(SingleDocumentCode(rows), std::move(said.Message), std::move(extra), std::nullopt,
                    std::move(commands));
}

std::optional<std::string_view> Rows::ErrorCode(const Row& row) {
    return row.ErrorCode();
}

bool Rows::IsRefused(const Row& row) {
    return Is(row.outcome, "refused") || Is(row.outcome, "would-refuse");
}

bool Rows::AnyChange(std::span<const Row> rows) {
    for (const Row& row : rows) {
        // Everything but these two words counts, so a refused row or one with no outcome also
        // makes this true.
        if (!Is(row.outcome, "unchanged") && !Is(row.outcome, "warning")) return true;
    }
    return false;
}

Rows::Row Rows::AsCreated(Row row) {
    if (Is(row.outcome, "updated")) row.outcome = "created";
    return row;
}

bool Rows::BuiltAVersion(const Row& row) {
    if (!row.version || row.version->empty() || row.error || !IsIntegration(row.kind.value_or(""))) {
        return false;
    }
    // "created" is enough by itself, while "updated" needs a build time to show that a build took
    // place.
    return Is(row.outcome, "created") || (Is(row.outcome, "updated") && row.buildSeconds.has_value());
}

bool Rows::IsIntegration(std::string_view kind) {
    static constexpr std::array<std::string_view, 8> kKinds = {
        "integration-version", "integration",    "mft", "schedule", "event-source", "event-channel",
        "event-subscription",  "change-tracking"};
    for (std::string_view known : kKinds) {
        if (kind == known) return true;
    }
    return false;
}

bool Rows::IsCheckedForwarding(const Row& row) {
    return Is(row.kind, "telemetry-forwarding") && row.version && !row.version->empty() && !row.error &&
           (Is(row.outcome, "created") || Is(row.outcome, "updated"));
}

std::string Rows::Said(const Row& row) {
    // Only the bare code matches; an error with more text after it is returned as it stands. The
    // two parts are joined by a line break, so Line puts the fix on an indented line of its own.
    if (Is(row.outcome, "would-refuse") && Is(row.error, "version_exists") && row.version &&
        !row.version->empty()) {
        // The fix keeps "<version>" for the user to fill in: the version named is the taken one.
        return ApiFailure::VersionExists(*row.version).Message + "\n" +
               ApiFailure::VersionExists("<version>").Line;
    }
    return row.error.value_or("");
}

std::string Rows::NamedOnce(const Row& row, std::string_view line) {
    const std::string kind = row.kind.value_or("");
    // This also keeps an empty kind away from prefix[0] below.
    if (kind.size() < 2) return std::string(line);
    std::string prefix = kind;
    // Raises an ASCII letter only, independent of the locale; a kind that starts with anything
    // else is matched unchanged.
    if (prefix[0] >= 'a' && prefix[0] <= 'z') prefix[0] = static_cast<char>(prefix[0] - 'a' + 'A');
    prefix += " '" + Scope(row) + "' ";
    if (!line.starts_with(prefix)) return std::string(line);
    return "This " + kind + " " + std::string(line.substr(prefix.size()));
}

std::string Rows::Scope(const Row& row) {
    std::string scope;
    // Pointers spare copying the optionals. Absent and empty parts leave no stray slash: project
    // "finance" and name "db-url" without an environment give "finance/db-url".
    for (const auto* part : {&row.environment, &row.project, &row.name}) {
        if (!*part || (*part)->empty()) continue;
        if (!scope.empty()) scope += '/';
        scope += **part;
    }
    return scope;
}

std::string_view Rows::Planned(std::string_view outcome) {
    if (outcome == "created" || outcome == "would-create") return "would create";
    if (outcome == "updated") return "would update";
    if (outcome == "deleted") return "would delete";
    if (outcome == "refused" || outcome == "would-refuse") return "would refuse";
    // Words without a planned form, such as "unchanged", pass through. The result is then the
    // caller's own view and lasts no longer than the text behind it.
    return outcome;
}

void Rows::WriteNextStep(Shell& shell, const std::vector<std::string>& commands) {
    shell.Suggest(shell.Out, "Nothing new is running yet. To run it", commands);
}

}  // namespace duvran::cli
