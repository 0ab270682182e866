/*
 * Prints one trace as a summary, an indented table of steps, the step where it failed and commands
 * for reading its logs. Write drives it all over one list of spans: Index lets a step find its
 * ancestors, Ordered gives the rows and their depth, and FailedAt picks the span that Where and
 * Why put into words. Index and entries hold pointers and views into the span list, so that list
 * must outlive them. Replies are taken as they come, so repeated ids, missing parents and loops of
 * parents must not keep a walk going.
 */
#include "cli/telemetry/Waterfall.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/views/Figures.h"
#include "contracts/grammars/LogVocabulary.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::SpanRow;

double StartMs(const SpanRow& span) {
    // The cast comes before the division, so fractions of a millisecond are kept.
    return static_cast<double>(span.start.utc.time_since_epoch().count()) / kTicksPerMillisecond;
}

double EndMs(const SpanRow& span) {
    return StartMs(span) + span.durationMs;
}

const std::string* EventValue(const json::OrderedMap<std::optional<std::string>>& event, std::string_view key) {
    return contracts::TextAt(event, key);
}

// Pushes the spans so that the earliest start is popped first and, among equal starts, the later
// in the reply.
void PushByStart(std::vector<Waterfall::Entry>& stack, std::vector<const SpanRow*> spans, std::size_t depth) {
    // The stack gives back its last entry first, hence the descending order. Starts of 10, 20 and
    // 10 are pushed as 20, 10, 10.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const SpanRow* a, const SpanRow* b) { return a->start.utc > b->start.utc; });
    for (const SpanRow* span : spans) stack.push_back({span, depth});
}

}  // namespace

TraceText::SpanIndex Waterfall::Index(std::span<const SpanRow> spans) {
    TraceText::SpanIndex index;
    index.reserve(spans.size());
    for (const SpanRow& span : spans) {
        // The first span of an id stays, as try_emplace leaves an existing key alone. The key is a
        // view of the span's own id; spans without an id can't be looked up.
        if (span.spanId) index.try_emplace(*span.spanId, &span);
    }
    return index;
}

// Walks the tree depth first, so each step is followed by everything below it before its next
// sibling. A root with children at 5 and 8, the first having a child at 9, gives 0, 5, 9, 8.
std::vector<Waterfall::Entry> Waterfall::Ordered(std::span<const SpanRow> spans) {
    std::unordered_set<std::string_view> ids;
    for (const SpanRow& span : spans) {
        if (span.spanId) ids.insert(*span.spanId);
    }
    std::vector<const SpanRow*> roots;
    std::unordered_map<std::string_view, std::vector<const SpanRow*>> children;
    for (const SpanRow& span : spans) {
        if (span.parentSpanId && ids.contains(*span.parentSpanId)) {
            children[*span.parentSpanId].push_back(&span);
        } else {
            // A span whose parent isn't in the reply becomes a root, so part of a trace can still
            // be drawn.
            roots.push_back(&span);
        }
    }

    // Ids repeat and parents loop in hostile replies: a span is pushed at most once and the children
    // of an id are pushed once, so the walk ends after each span at most once.
    std::unordered_set<const SpanRow*> pushed(roots.begin(), roots.end());
    std::unordered_set<std::string_view> expanded;
    std::vector<Entry> stack;
    PushByStart(stack, roots, 0);
    std::vector<Entry> ordered;
    ordered.reserve(spans.size());
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        ordered.push_back(entry);
        // When several spans share an id, the children go under the one that is popped first.
        if (!entry.Span->spanId || !expanded.insert(*entry.Span->spanId).second) continue;
        const auto found = children.find(*entry.Span->spanId);
        if (found == children.end()) continue;
        std::vector<const SpanRow*> fresh;
        for (const SpanRow* child : found->second) {
            if (pushed.insert(child).second) fresh.push_back(child);
        }
        PushByStart(stack, std::move(fresh), entry.Depth + 1);
    }
    return ordered;
}

// A failure tends to be repeated by the spans above it, so a failed span with another failed one
// below it is passed over. With a failed root from 0 to 100 and a failed child from 20 to 90 the
// answer is the child. Null when no span qualifies.
const SpanRow* Waterfall::FailedAt(std::span<const SpanRow> spans, const TraceText::SpanIndex& index) {
    std::unordered_set<std::string_view> causes;
    for (const SpanRow& span : spans) {
        if (!span.failed) continue;
        for (const SpanRow* at = &span; at->parentSpanId;) {
            const auto parent = index.find(*at->parentSpanId);
            // An id already marked had its own ancestors walked before, so the climb can stop;
            // this also ends a loop of parents.
            if (parent == index.end() || !causes.insert(*at->parentSpanId).second) break;
            at = parent->second;
        }
    }
    const SpanRow* last = nullptr;
    for (const SpanRow& span : spans) {
        if (!span.failed || (span.spanId && causes.contains(*span.spanId))) continue;
        // Of several separate failures the one that ended last is taken, and the first in the
        // reply when they end together.
        if (!last || EndMs(span) > EndMs(*last)) last = &span;
    }
    return last;
}

// Names the route first and adds what the step did there: "route orders, call http host/a" for a
// sent message, "route orders, step to-upper" for a processing step. Without a route the step's
// own words stand alone.
std::string Waterfall::Where(const SpanRow& span, const TraceText::SpanIndex& index) {
    const auto ran = TraceText::RanIn(span, index);
    const std::string route = ran ? ran->Text() : "";
    const auto* op = TraceText::Attribute(span, "op");
    const auto* uri = TraceText::Attribute(span, "camel.uri");
    if (op && *op == "EVENT_SENT" && uri) {
        const std::string call = "call " + TraceText::Call(*uri);
        return ran ? route + ", " + call : call;
    }
    if (op && *op == "EVENT_PROCESS" && ran) return route + ", step " + TraceText::Step(span, index);
    return ran ? route : TraceText::Step(span, index);
}

// Gives the tail of the "Failed at" line, with its leading colon, or an empty text when the span
// tells nothing. A message of "Connection refused." with the kind "ConnectException" becomes ":
// Connection refused (ConnectException)".
std::string Waterfall::Why(const SpanRow& span) {
    const json::OrderedMap<std::optional<std::string>>* error = nullptr;
    if (span.events) {
        for (const auto& event : contracts::Present(*span.events)) {
            const auto* name = EventValue(event, "event_name");
            const auto* said = EventValue(event, "event");
            // There is no break, so the last error event of the span is the one used.
            if ((name && *name == "error") || (said && *said == "error")) error = &event;
        }
    }
    std::string message;
    std::string kind;
    if (error) {
        if (const auto* text = EventValue(*error, "message")) message = *text;
        if (const auto* text = EventValue(*error, "error.kind")) kind = *text;
    }
    if (message.empty()) message = span.statusMessage.value_or("");
    // The bare kind "Exception" adds nothing to a message and is left out.
    if (kind == "Exception") kind.clear();
    std::string_view text = text::TrimEnd(message);
    while (text.ends_with('.')) text.remove_suffix(1);
    if (!text.empty()) return ": " + std::string(text) + (kind.empty() ? "" : " (" + kind + ")");
    return kind.empty() ? "" : ": " + kind;
}

std::string Waterfall::NotShown(std::int64_t count) {
    return "These are the earliest steps of the trace, and " +
           (count == 1 ? std::string("1 more step isn't shown here")
                       : Figures::Count(static_cast<double>(count)) + " more steps aren't shown here") +
           ".";
}

void Waterfall::Write(Shell& shell, const contracts::TraceSpans& trace) {
    // This list owns the rows that the index, the entries and the failed span point into, so it
    // has to stay unchanged until the end of the method.
    const std::vector<SpanRow> present = contracts::PresentList(trace.spans);
    const std::span<const SpanRow> spans = present;
    const TraceText::SpanIndex index = Index(spans);
    if (!spans.empty()) {
        const SpanRow* earliest = &spans.front();
        double end = -std::numeric_limits<double>::infinity();
        bool failed = false;
        // A span the reply gives no start is not the earliest while another has one.
        const auto started = [](const SpanRow& span) { return Cells::Stated(span.start).has_value(); };
        for (const SpanRow& span : spans) {
            // When no span states a start, the first in the reply stays the earliest.
            if (started(span) && (!started(*earliest) || span.start.utc < earliest->start.utc))
                earliest = &span;
            end = std::max(end, EndMs(span));
            failed = failed || span.failed;
        }
        // Every start in the table is counted from here. The time taken runs to the latest end of
        // any span, not of the root: spans from 0 to 40 and from 10 to 120 took 120 ms.
        const double start = StartMs(*earliest);
        Detail()
            .Add("trace", trace.traceId)
            .Add("started", Cells::Second(earliest->start))
            .Add("took", Figures::Duration(end - start))
            .Add("result", failed ? "failed" : "ok")
            .Write(shell.Out);
        shell.Out.WriteLine("");
        shell.Out.WriteLine("STEPS");
        Table steps({"start", "took", "step", "in", "result"});
        for (const Entry& entry : Ordered(spans)) {
            const SpanRow& span = *entry.Span;
            const std::string message = span.statusMessage.value_or("");
            steps.Add({Figures::Duration(StartMs(span) - start), Figures::Duration(span.durationMs),
                       std::string(2 * entry.Depth, ' ') + TraceText::Step(span, index),
                       TraceText::Place(span),
                       !span.failed      ? ""
                       : message.empty() ? "failed"
                                         : "failed: " + message});
        }
        steps.Write(shell.Out, shell.Error, false, false);
    }
    // These notes stand outside the block above, so they appear even when the reply holds no
    // spans.
    if (trace.leftOut > 0) shell.Out.WriteLine(NotShown(trace.leftOut));
    if (trace.hidden > 0) {
        shell.Out.WriteLine(trace.hidden == 1 ? std::string("1 step hidden")
                                              : Figures::Count(trace.hidden) + " steps hidden");
    }
    if (const SpanRow* at = FailedAt(spans, index)) {
        // The line is put together from span texts and decoded addresses, so it goes through
        // TerminalText::Visible as a whole.
        shell.Out.WriteLine(TerminalText::Visible("Failed at: " + Where(*at, index) + Why(*at)));
    }

    // Every word taken from a span is quoted for the shell: the ids and names the hub keeps stay bare.
    if (!trace.traceId) return;
    // One command is enough for each pair of service and environment, however many steps ran
    // there.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<std::string> commands;
    for (const SpanRow& span : spans) {
        if (!span.service || *span.service == TraceText::kGateway || !span.project) continue;
        // Only a service that names an integration of the span's project gets a command.
        if (!contracts::LogResource::IntegrationOf(*span.service, *span.project)) continue;
        const std::string environment = span.environment.value_or("");
        if (!seen.emplace(*span.service, environment).second) continue;
        std::vector<std::string> words{"duvran", "logs", *span.service};
        if (!environment.empty()) {
            words.emplace_back("--env");
            words.push_back(environment);
        }
        words.emplace_back("--correlation-id");
        words.push_back(*trace.traceId);
        commands.push_back(ShellWords::Line(words));
    }
    // The commands go to the error stream, which keeps them out of the trace on standard output.
    if (!commands.empty()) shell.Suggest(shell.Error, "To read the log lines of this trace, run:", commands);
}

}  // namespace duvran::cli
