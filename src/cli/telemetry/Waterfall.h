// One trace drawn for the terminal: a summary, its steps as an indented tree with their start and
// duration, where and why it failed, and the commands that read its log lines. Spans are outside
// input: ids may repeat and parents may form loops, and every walk here still ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/telemetry/TraceText.h"
#include "contracts/api/Traces.h"

namespace duvran::cli {

class Shell;

struct Waterfall {
    struct Entry {
        const contracts::SpanRow* Span = nullptr;
        std::size_t Depth = 0;
    };

    static TraceText::SpanIndex Index(std::span<const contracts::SpanRow> spans);

    // The summary, the steps and the failure on standard output; the log commands on standard error.
    static void Write(Shell& shell, const contracts::TraceSpans& trace);

    // Depth first, every span followed by its subtree, siblings by start (the later in the reply first
    // among equal starts). Each span is drawn once, where the walk first reaches it; a span whose
    // parents never reach a top step is not drawn.
    static std::vector<Entry> Ordered(std::span<const contracts::SpanRow> spans);
    // The failed step with no failed step below it that ended last; none when nothing failed.
    static const contracts::SpanRow* FailedAt(std::span<const contracts::SpanRow> spans,
                                              const TraceText::SpanIndex& index);
    static std::string Where(const contracts::SpanRow& span, const TraceText::SpanIndex& index);
    // ": message (kind)" from the span's last error event, or nothing.
    static std::string Why(const contracts::SpanRow& span);
    static std::string NotShown(std::int64_t count);
};

}  // namespace duvran::cli
