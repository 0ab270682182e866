/*
 * Refuses audit exporters and processors whose settings could lose records. Refusals takes the
 * names listed for audit, looks each one up in the collector tree, and puts every defined exporter
 * through the queue rule and then the retry rule. Each rule returns the end of a sentence, which
 * Refusals completes with the exporter's name. The retry rule depends on ReadSeconds, which reads
 * a time limit written as a Go duration or as a plain count of nanoseconds.
 */
#include "contracts/collector/CollectorAuditRules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/text/Numbers.h"

namespace duvran::contracts {
namespace {

constexpr std::string_view kRetryForever =
    "Set retry_on_failure.max_elapsed_time: 0 to retry until the destination accepts the record.";
constexpr std::string_view kUseFileStorage =
    "Set sending_queue.storage to a file_storage extension that service.extensions starts.";

// Other spellings, "yes" or "1" among them, count as not true, so the rules treat the setting as
// turned off.
bool IsTrue(std::string_view text) {
    return text == "true" || text == "True" || text == "TRUE";
}

// The amount of a Go duration piece: digits with an optional fraction, or a fraction alone.
bool ReadAmount(std::string_view text, std::size_t& at, double& amount) {
    // Moves `at` past what it reads, even when it then fails, so a caller must give up on the
    // whole text after a false.
    std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    bool whole = at > start;
    std::size_t fractionStart = at;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (!whole && at == fractionStart + 1) return false;  // "." alone
    } else if (!whole) {
        return false;
    }
    std::string digits(text.substr(start, at - start));
    // Go allows "5." and ".5"; they are rewritten as "5" and "0.5" before the number is parsed. A
    // point alone was refused above, so a digit is left.
    if (digits.back() == '.') digits.pop_back();
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    std::optional<double> value = text::ParseDouble(digits);
    if (!value) return false;
    amount = *value;
    return true;
}

bool ReadUnit(std::string_view text, std::size_t& at, double& seconds) {
    struct Unit {
        std::string_view name;
        double seconds;
    };
    // Longer names before their prefixes: "ms" before "m".
    static constexpr Unit kUnits[] = {{"ns", 1e-9}, {"us", 1e-6}, {"\xC2\xB5s", 1e-6}, {"\xCE\xBCs", 1e-6},
                                      {"ms", 1e-3}, {"s", 1},     {"m", 60},           {"h", 3600}};
    // The first name that matches wins, and `at` moves past it to the next piece.
    for (const Unit& unit : kUnits) {
        if (text.substr(at).starts_with(unit.name)) {
            at += unit.name.size();
            seconds = unit.seconds;
            return true;
        }
    }
    return false;
}

// Every amount-and-unit piece counts: "1m30s" is 90 seconds.
bool ReadGoDuration(std::string_view text, double& seconds) {
    std::size_t at = 0;
    bool negative = false;
    // One sign may stand before the first piece and holds for the sum: "-1m30s" is -90. A sign
    // further on fails in ReadAmount.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at == text.size()) return false;
    double total = 0;
    while (at < text.size()) {
        double amount = 0, unit = 0;
        // A number without a unit fails here, so "300" is no duration to this function;
        // ReadSeconds deals with plain integers and zero itself.
        if (!ReadAmount(text, at, amount) || !ReadUnit(text, at, unit)) return false;
        total += amount * unit;
    }
    seconds = negative ? -total : total;
    return true;
}

// The longest duration the collector holds: 2^63 - 1 nanoseconds.
constexpr double kLongestSeconds = 9223372036.854775807;

// "0.###": at most three decimals, no trailing zeros.
std::string Decimals(double value) {
    // The format always writes a point, so stripping zeros stops there at the latest: 300 goes
    // from "300.000" to "300", and 1.5 from "1.500" to "1.5".
    std::string text = fmt::format("{:.3f}", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A small negative value such as -0.0001 rounds to "-0.000" and would otherwise show as "-0".
    return text == "-0" ? "0" : text;
}

// What the exporter does with a failing record. A time too short to show in seconds, such as a
// plain 300 (nanoseconds), is shown in nanoseconds rather than as "0 seconds".
std::string GivesUp(double seconds) {
    std::string amount = Decimals(seconds);
    std::string unit = seconds == 1 ? "second" : "seconds";
    // A plain 300 arrives as 0.0000003 seconds, which rounds to "0"; multiplied back it reads "300
    // nanoseconds".
    if (amount == "0") {
        double nanoseconds = seconds * 1e9;
        amount = Decimals(nanoseconds);
        unit = nanoseconds == 1 ? "nanosecond" : "nanoseconds";
    }
    return "gives up on a failing record after " + amount + " " + unit + ". " + std::string(kRetryForever);
}

const std::string* TextAt(const CollectorTree& tree, CollectorTree::Path path) {
    const CollectorEntry* entry = tree.At(path);
    return entry == nullptr ? nullptr : entry->Text();
}

// Returns the first fault found, or none when the queue is on and stored on disk. An absent
// sending_queue.enabled counts as on.
std::optional<std::string> QueueRule(const CollectorTree& tree, std::string_view exporter) {
    const std::string* enabled = TextAt(tree, {"exporters", exporter, "sending_queue", "enabled"});
    if (enabled != nullptr && !IsTrue(*enabled))
        return "has its sending queue turned off, so a destination that's down loses records. Leave out "
               "sending_queue.enabled, and " +
               std::string(kUseFileStorage);
    const std::string* storage = TextAt(tree, {"exporters", exporter, "sending_queue", "storage"});
    // The extension must be both defined under extensions and listed in service.extensions, since
    // a definition alone doesn't start it.
    if (storage == nullptr || tree.At({"extensions", *storage}) == nullptr ||
        !tree.Items({"service", "extensions"}).contains(*storage))
        return "keeps audit records only in memory, so a restart loses them. " + std::string(kUseFileStorage);
    if (CollectorRules::TypeOf(*storage) != "file_storage")
        return "keeps its queue in '" + *storage + "', which isn't a file_storage extension. " +
               std::string(kUseFileStorage);
    return std::nullopt;
}

std::optional<std::string> RetryRule(const CollectorTree& tree, std::string_view exporter) {
    const std::string* enabled = TextAt(tree, {"exporters", exporter, "retry_on_failure", "enabled"});
    if (enabled != nullptr && !IsTrue(*enabled))
        return "has retry_on_failure turned off. Leave out retry_on_failure.enabled, and set "
               "retry_on_failure.max_elapsed_time: 0 "
               "to retry until the destination accepts the record.";
    const CollectorEntry* limit = tree.At({"exporters", exporter, "retry_on_failure", "max_elapsed_time"});
    if (limit == nullptr) return GivesUp(300);  // what the collector does without the key
    double seconds = 0;
    const auto reading = CollectorAuditRules::ReadSeconds(limit->node->Followed(), seconds);
    // Zero means no limit and is the one value that passes. A negative duration is read without
    // error but falls through to the message that it isn't a duration.
    if (reading == CollectorAuditRules::SecondsReading::Read && seconds >= 0) {
        if (seconds == 0) return std::nullopt;
        return GivesUp(seconds);
    }
    const std::string* text = limit->Text();
    return "has retry_on_failure.max_elapsed_time '" + (text == nullptr ? std::string() : *text) +
           (reading == CollectorAuditRules::SecondsReading::OutOfRange
                ? "', which is out of range for a duration. "
                : "', which isn't a duration. ") +
           std::string(kRetryForever);
}

std::unordered_map<std::string_view, const CollectorEntry*> Components(const CollectorTree& tree,
                                                                       std::string_view section) {
    // The keys are views, so the map must not outlive the text they point into.
    std::unordered_map<std::string_view, const CollectorEntry*> components;
    for (const auto& [name, entry] : tree.Under({section})) components.emplace(name, entry);
    return components;
}

}  // namespace

CollectorAuditRules::SecondsReading CollectorAuditRules::ReadSeconds(const CollectorNode& node,
                                                                     double& seconds) {
    seconds = 0;
    if (node.kind != CollectorNodeKind::Scalar || !node.value) return SecondsReading::NotADuration;
    const std::string& text = *node.value;
    // Only an unquoted integer is a count of nanoseconds: plain 300 gives 0.0000003 seconds, while
    // a quoted "300" goes on to the duration reader and fails for want of a unit. Plain text with
    // a point or an exponent, such as 1.5, goes the same way.
    if (node.IsPlain()) {
        if (std::optional<std::int64_t> nanoseconds = text::ParseInt64(text, true)) {
            seconds = static_cast<double>(*nanoseconds) / 1e9;
            return SecondsReading::Read;
        }
        // Digits that are no 64-bit number: a count of nanoseconds the collector can't hold.
        if (text::ParseDouble(text) && text.find_first_not_of("+-0123456789") == std::string::npos)
            return SecondsReading::OutOfRange;
    }
    // Zero needs no unit, quoted or not; `seconds` already holds 0.
    if (text == "0" || text == "+0" || text == "-0") return SecondsReading::Read;
    double read = 0;
    if (!ReadGoDuration(text, read)) return SecondsReading::NotADuration;
    // Written as a negated comparison so that a NaN is refused too, along with a sum that has
    // grown to infinity.
    if (!(std::fabs(read) <= kLongestSeconds)) return SecondsReading::OutOfRange;
    seconds = read;
    return SecondsReading::Read;
}

void CollectorAuditRules::Refusals(const CollectorTree& tree, const std::vector<std::string>& exporters,
                                   const std::vector<std::string>& processors, CollectorRefusals& out) {
    auto definedExporters = Components(tree, "exporters");
    std::unordered_set<std::string_view> done;
    for (const std::string& name : exporters) {
        // A name listed twice is checked once, at its first place. The set holds views into the
        // caller's lists, which stay unchanged throughout.
        if (!done.insert(name).second) continue;
        auto found = definedExporters.find(name);
        if (found == definedExporters.end()) {
            // There is no entry in the tree to point at, so the refusal carries no line.
            out.push_back({std::nullopt, "spec.audit.exporters: '" + name +
                                             "' isn't defined under exporters in spec.collector."});
            continue;
        }
        // Both rules run even if the first one objects, so one exporter can yield two refusals,
        // each at the line of its definition.
        for (auto rule : {QueueRule, RetryRule}) {
            if (std::optional<std::string> sentence = rule(tree, name))
                out.push_back({found->second->line, "spec.audit.exporters: '" + name + "' " + *sentence});
        }
    }
    auto definedProcessors = Components(tree, "processors");
    // Cleared because an exporter and a processor may share a name, and each list needs its own
    // check.
    done.clear();
    for (const std::string& name : processors) {
        if (!done.insert(name).second) continue;
        if (!definedProcessors.contains(name)) {
            out.push_back({std::nullopt, "spec.audit.processors: '" + name +
                                             "' isn't defined under processors in spec.collector."});
        } else if (std::find(Acknowledging.begin(), Acknowledging.end(), CollectorRules::TypeOf(name)) !=
                   Acknowledging.end()) {
            out.push_back(
                {std::nullopt,
                 "spec.audit.processors: '" + name +
                     "' acknowledges records before sending them on, so a restart loses them. Remove it "
                     "from spec.audit.processors."});
        }
    }
}

}  // namespace duvran::contracts
