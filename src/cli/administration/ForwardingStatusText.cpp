/*
 * Turns the stored forwarding document and the hub's status reply into the text of the status
 * command. Compose is the entry: Runs words each forwarder's state, ForwardingDestinations adds
 * where the data goes, and Exporters builds a table from the counters and the last log lines. The
 * counter groups hold pointers and views into the reply, so the reply has to outlive the
 * composing. Nothing here is printed or kept between calls. A collector text that isn't YAML makes
 * Compose throw, which its caller has to handle.
 */
#include "cli/administration/ForwardingStatusText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "cli/administration/ForwardingDestinations.h"
#include "cli/base/TerminalText.h"
#include "cli/kit/Arguments.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::ForwardingCounter;
using contracts::ForwardingState;
using contracts::ForwardingStatus;

// The column where values begin: "Forwarding" has 10 letters and gets 3 spaces. A label of 13
// letters or more gets none and would touch its value.
constexpr std::size_t kLabelWidth = 13;
constexpr std::string_view kCollectorWord = "otelcol-contrib ";

// What one log line tells of an error: the component it names and the text.
struct ToldError {
    std::string Component;
    std::string Text;
};

// Accepts a line only when it is a JSON object with a text component id and an "error" member, and
// gives nothing for the rest. With "msg" as "send failed" and "error" as "timeout" the text is
// "send failed: timeout", with the time before it when "ts" can be read.
std::optional<ToldError> Told(std::string_view line) {
    // Sorts out plain text lines before the parser is tried on them.
    if (!text::Trim(line).starts_with('{')) return std::nullopt;
    json::Value root;
    try {
        root = json::Parse(line);
    } catch (const json::JsonError&) {
        // A line that starts like an object but is cut off or malformed is skipped, so one bad
        // line can't fail the whole status.
        return std::nullopt;
    }
    if (!root.IsObject()) return std::nullopt;
    const auto& members = root.AsObject();
    const json::Value* component = members.Find("otelcol.component.id");
    const json::Value* error = members.Find("error");
    if (component == nullptr || !component->IsString() || error == nullptr) return std::nullopt;
    const json::Value* message = members.Find("msg");
    std::string text = message != nullptr && message->IsString() ? message->AsString() : std::string();
    text += ": ";
    // An error that isn't text, such as an object, is shown as compact JSON.
    text += error->IsString() ? error->AsString() : Records::Compact(*error);
    if (const json::Value* ts = members.Find("ts"); ts != nullptr && ts->IsString()) {
        if (const auto moment = Arguments::Date(ts->AsString())) text = Cells::Time(*moment) + " " + text;
    }
    return ToldError{component->AsString(), std::move(text)};
}

// Walks the fixed list of signals and not the counters, so the order is the same in each row and a
// signal with several counters appears once. Counters without a signal add nothing.
std::string SignalsOf(const ForwardingStatusText::Counters& counters) {
    std::string joined;
    for (const auto signal : ForwardingStatusText::Signals) {
        const bool present = std::any_of(counters.begin(), counters.end(),
                                         [&](const ForwardingCounter* c) { return c->signal == signal; });
        if (!present) continue;
        if (!joined.empty()) joined += ',';
        joined += signal;
    }
    return joined;
}

// A whole number written from a double, saturating at the ends of the 64-bit range.
std::int64_t Saturated(double value) {
    // As a double this literal is 2 to the power 63, one above the largest 64-bit integer. Values
    // at or above it must not reach the cast, whose result would be undefined; NaN is turned into
    // 0 for the same reason.
    constexpr double kHigh = 9223372036854775807.0;
    if (std::isnan(value)) return 0;
    if (value >= kHigh) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kHigh) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace

void ForwardingStatusText::Line(std::string& text, std::string_view label, std::string_view value) {
    text += label;
    if (label.size() < kLabelWidth) text.append(kLabelWidth - label.size(), ' ');
    // Only the value passes through TerminalText, as it can hold text from the hub; labels come
    // from the code.
    text += TerminalText::Visible(value);
    text += '\n';
}

// Compares the revision a forwarder reports with the applied one. Reporting 6 while 7 is applied
// reads "running revision 6, behind applied revision 7", or, after a fall back, "running revision
// 6: revision 7 didn't start or kept stopping".
std::string ForwardingStatusText::Runs(const ForwardingStatus& status, std::int64_t applied) {
    // Has to come first: the code below reads the revision without testing it again.
    if (!status.revision || status.state == ForwardingState::idle) return "no revision started yet";
    const std::string revision = std::to_string(*status.revision);
    const std::string appliedText = std::to_string(applied);
    switch (status.state) {
        case ForwardingState::starting:
            return "starting revision " + revision;
        case ForwardingState::stopped:
            return "stopped: revision " + revision + " exited or didn't start";
        case ForwardingState::fellBack:
            if (*status.revision != applied)
                return "running revision " + revision + ": revision " + appliedText +
                       " didn't start or kept stopping";
            // A fall back to the applied revision itself is no difference worth telling, so it
            // reads like a normal run.
            break;
        default:
            break;
    }
    if (*status.revision == applied) {
        const std::string since = Cells::Time(Cells::Stated(status.since));
        return "running revision " + appliedText + (since.empty() ? "" : " since " + since);
    }
    return "running revision " + revision + ", behind applied revision " + appliedText;
}

// How much a counter grew over the sampled hour. Samples 5 and 8 with a current value of 10 give 5
// + 3 + 2 = 10. With 60 samples the first adds nothing: from 100 up to 160, then 161 now, gives
// 61. A counter without samples gives its value.
double ForwardingStatusText::Rise(const ForwardingCounter& counter) {
    const std::vector<double> none;
    const auto& minutes = counter.minutes ? *counter.minutes : none;
    // With a whole hour of samples the first is the baseline; a younger counter counted all of it
    // within the hour.
    double total = minutes.size() >= 60 ? 0 : (minutes.empty() ? counter.value : minutes.front());
    double previous = minutes.empty() ? counter.value : minutes.front();
    const auto add = [&](double sample) {
        // A sample below the one before means the counter began again at zero, so the whole sample
        // is new: 8 followed by 3 adds 3, not -5.
        total += sample >= previous ? sample - previous : sample;
        previous = sample;
    };
    for (std::size_t i = 1; i < minutes.size(); ++i) add(minutes[i]);
    // The current value is newer than the last stored sample and so comes last.
    if (!minutes.empty()) add(counter.value);
    return total;
}

// Adds the rises of one measure over all signals of an exporter and rounds the sum once, so small
// fractions aren't lost one by one: three rises of 0.4 give 1. No counter of that measure gives 0.
std::string ForwardingStatusText::Hour(const Counters& counters, std::string_view measure) {
    double sum = 0;
    for (const ForwardingCounter* counter : counters)
        if (counter->measure == measure) sum += Rise(*counter);
    // The default rounding mode rounds halves to the even number.
    return text::FormatGrouped(Saturated(std::nearbyint(sum)));
}

// Pairs "waiting" and "capacity" for each signal and shows the pair with the highest share. 50 of
// 100 wins over 200 of 1000 and reads "50/100", although fewer items wait there.
std::optional<std::string> ForwardingStatusText::Fullest(const Counters& counters) {
    struct Queue {
        std::string_view Signal;
        std::optional<double> Waiting;
        std::optional<double> Capacity;
    };
    std::vector<Queue> queues;
    std::unordered_map<std::string_view, std::size_t> bySignal;
    for (const ForwardingCounter* counter : counters) {
        const std::string_view signal =
            counter->signal ? std::string_view(*counter->signal) : std::string_view();
        // The map holds positions and not pointers, because the vector can move its elements when
        // it grows.
        const auto [at, added] = bySignal.try_emplace(signal, queues.size());
        if (added) queues.push_back(Queue{signal, {}, {}});
        Queue* queue = &queues[at->second];
        // The first counter of a measure wins; a second one for the same signal is ignored.
        if (counter->measure == "waiting" && !queue->Waiting) queue->Waiting = counter->value;
        if (counter->measure == "capacity" && !queue->Capacity) queue->Capacity = counter->value;
    }
    // Must run before the sort, since the ratio reads both values without testing them. A signal
    // that has only one of the two can't be compared and drops out.
    std::erase_if(queues, [](const Queue& q) { return !q.Waiting || !q.Capacity; });
    if (queues.empty()) return std::nullopt;
    // A queue that can hold nothing is endlessly full.
    const auto ratio = [](const Queue& q) {
        return *q.Capacity <= 0 ? std::numeric_limits<double>::infinity() : *q.Waiting / *q.Capacity;
    };
    // Equal shares keep the order in which their signals were first met.
    std::stable_sort(queues.begin(), queues.end(),
                     [&](const Queue& a, const Queue& b) { return ratio(a) > ratio(b); });
    return text::FormatFixed(*queues.front().Waiting, 0) + "/" +
           text::FormatFixed(*queues.front().Capacity, 0);
}

std::optional<std::string> ForwardingStatusText::ErrorOf(std::string_view line, std::string_view component) {
    auto told = Told(line);
    // The component must match exactly; an error of another component counts as no error here.
    if (!told || told->Component != component) return std::nullopt;
    return std::move(told->Text);
}

std::optional<std::string> ForwardingStatusText::LastError(
    std::string_view component, const std::optional<std::vector<std::string>>& lines) {
    if (!lines) return std::nullopt;
    // Starts at the end of the list and returns at the first match, so of several errors the one
    // nearest the end is given.
    for (auto line = lines->rbegin(); line != lines->rend(); ++line)
        if (auto error = ErrorOf(*line, component)) return error;
    return std::nullopt;
}

// One row for each exporter component, sorted by name because the groups sit in an ordered map. A
// table without rows tells Compose to leave the table out.
Table ForwardingStatusText::Exporters(const ForwardingStatus& status) {
    Table table(
        {"exporter", "signals", "sent (1 h)", "failed (1 h)", "not queued (1 h)", "waiting", "last error"});
    if (!status.counters) return table;
    std::map<std::string_view, Counters, std::less<>> groups;
    for (const ForwardingCounter& counter : contracts::Present(status.counters)) {
        if (counter.kind != "exporter") continue;
        // Counters without a component share a single row with an empty name.
        groups[counter.component ? std::string_view(*counter.component) : std::string_view()].push_back(
            &counter);
    }
    if (groups.empty()) return table;

    // Each line is read once, newest first: the first error told of a component is its last.
    std::map<std::string, std::string, std::less<>> lastErrors;
    if (status.lastLines) {
        for (auto line = status.lastLines->rbegin(); line != status.lastLines->rend(); ++line) {
            // Entries of the line list can be null and are passed over.
            if (!*line) continue;
            if (auto told = Told(**line))
                lastErrors.try_emplace(std::move(told->Component), std::move(told->Text));
        }
    }
    for (const auto& [component, counters] : groups) {
        // Only components that have counters get a row, so an error told of another component
        // isn't shown in the table.
        const auto error = lastErrors.find(component);
        table.Add({std::string(component), SignalsOf(counters), Hour(counters, "sent"),
                   Hour(counters, "failed"), Hour(counters, "notQueued"), Fullest(counters).value_or(""),
                   error != lastErrors.end() ? error->second : std::string()});
    }
    return table;
}

std::string ForwardingStatusText::Compose(
    const contracts::Document<contracts::TelemetryForwardingSpec>& document,
    const contracts::ForwardingStatusReply& reply, bool lines) {
    // A document without a spec is treated as an empty one, so the text can still be composed.
    const contracts::TelemetryForwardingSpec spec =
        document.spec.value_or(contracts::TelemetryForwardingSpec{});
    const std::string destinations = ForwardingDestinations::Compose(spec, reply.auditWaiting);
    const std::string collector = std::string(kCollectorWord) + reply.collector.value_or("");
    std::string text;
    const auto reported = contracts::Present(reply.forwarders);
    // Before the first report only the applied revision and the destinations are known. `lines`
    // has no effect here, as no forwarder has sent lines.
    if (reported.begin() == reported.end()) {
        Line(text, "Forwarding",
             "revision " + std::to_string(spec.revision) + " applied, forwarder hasn't reported");
        Line(text, "Collector", collector);
        return text + destinations;
    }

    const std::string at = Cells::Time(document.updatedAt);
    // Says who applied the document and when; " at " is left out together with an empty time.
    const std::string note =
        "(applied by " + document.updatedBy.value_or("") + (at.empty() ? "" : " at " + at) + ")";
    std::vector<const contracts::ForwarderReport*> forwarders;
    for (const auto& forwarder : reported) forwarders.push_back(&forwarder);
    // Sorted by name, so the blocks keep their places from one watch pass to the next whatever
    // order the hub reports in. Only pointers are moved; the reports stay in the reply.
    std::stable_sort(forwarders.begin(), forwarders.end(), [](const auto* a, const auto* b) {
        return a->name.value_or("") < b->name.value_or("");
    });
    // Stands in for a forwarder that reported no status. It carries no revision, so Runs says that
    // none has started yet.
    const ForwardingStatus none;
    for (std::size_t i = 0; i < forwarders.size(); ++i) {
        const auto& forwarder = *forwarders[i];
        const ForwardingStatus& status = forwarder.status ? *forwarder.status : none;
        if (i > 0) text += '\n';
        Line(text, "Forwarding", Runs(status, spec.revision) + " " + note);
        Line(text, "Collector", collector + " on " + forwarder.name.value_or(""));
        // The destinations come from the document and are the same for all forwarders, so they are
        // written once, under the first.
        if (i == 0) text += destinations;
        const Table exporters = Exporters(status);
        if (exporters.RowCount() > 0) text += "\n" + exporters.Compose(false, false);
    }
    if (lines) {
        for (const auto* forwarder : forwarders) {
            // The heading fills the same 13 columns as the labels above. It is written before the
            // check for lines, so a forwarder without any still shows its name.
            text += "\nLAST LINES   " + TerminalText::Visible(forwarder->name.value_or("")) + "\n";
            if (!forwarder->status || !forwarder->status->lastLines) continue;
            for (const auto& line : contracts::TextsOf(forwarder->status->lastLines))
                text += TerminalText::Visible(line) + "\n";
        }
    }
    return text;
}

}  // namespace duvran::cli
